#!/usr/bin/env bash
# Runs a cartridge headless for 600 frames and writes its last picture to vexo-demo.png and its
# sound to vexo-demo.wav. With no argument it runs the bundled demo cartridge.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/setup.sh
vexo_install_packages
vexo_build build -DCMAKE_BUILD_TYPE=Release >/dev/null

rom=${1:-build/testroms/demo.bin}
build/bin/vexo-run --frames 600 --screenshot vexo-demo.png --wav vexo-demo.wav "$rom"
echo "wrote $(pwd)/vexo-demo.png and $(pwd)/vexo-demo.wav"
