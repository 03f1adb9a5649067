#!/usr/bin/env bash
# Builds everything and runs every test: first an optimised build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/setup.sh
vexo_install_packages

vexo_build build -DCMAKE_BUILD_TYPE=Release
vexo_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON

status=0
# The fuzz targets are built (with clang) into build/fuzz and run by the optimised build's ctest.
if [ -x build/fuzz/fuzz_cartridge ]; then
  echo "Fuzz smoke tests: each target runs its seeds and a fixed number of mutations (label fuzz)"
else
  echo "Fuzz smoke tests skipped: clang with its libFuzzer runtime is not installed"
fi
# Which folder may include which.
tools/scripts/check_layers.sh || status=1
# Where machine state lives outside the machine record.
echo "Mutable data of the core's libraries:"
tools/scripts/machine_symbols.sh build
(cd build && ctest --output-on-failure -j "$(nproc)") || status=1
# The CP/M exercisers run billions of instructions: once, in the optimised build, is enough.
(cd build-sanitize && ctest --output-on-failure -j "$(nproc)" -LE exerciser) || status=1
# The web page: built once with emscripten, then driven in headless Chromium against vexo-run.
if command -v emcc >/dev/null && command -v chromium >/dev/null && command -v npm >/dev/null; then
  echo "Web page tests: the core in WebAssembly, in headless Chromium"
  tools/scripts/web.sh test || status=1
else
  echo "Web page tests skipped: emscripten (emcc), chromium or npm is not installed"
fi
exit $status
