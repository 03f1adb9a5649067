#!/usr/bin/env bash
# With a display: opens the handheld in a window and starts the cartridge (the bundled demo when
# none is given). Without one: runs it headless for 600 frames and writes its last picture to
# vexo-demo.png and its sound to vexo-demo.wav.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/setup.sh
vexo_install_packages
vexo_build build -DCMAKE_BUILD_TYPE=Release >/dev/null

rom=${1:-build/testroms/demo.bin}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/vexo "$rom"
fi
build/bin/vexo-run --frames 600 --screenshot vexo-demo.png --wav vexo-demo.wav "$rom"
echo "wrote $(pwd)/vexo-demo.png and $(pwd)/vexo-demo.wav"
