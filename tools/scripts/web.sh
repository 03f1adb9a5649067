#!/usr/bin/env bash
# The web page. `web.sh` builds it into build/web/ (static files: the core in WebAssembly, the
# page and its module); `web.sh serve [PORT]` builds it and serves it on http://127.0.0.1:PORT/
# (default 8029); `web.sh test` builds it and runs the browser tests in headless Chromium
# (they need the native build's vexo-run and test cartridges in build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# Debian's emscripten finds its JavaScript packages (acorn) there when node is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

build_page() {
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
  fi
  # The core alone: the page draws, plays and unzips through the browser, so no port is needed.
  emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DVEXO_ZIP=OFF \
    -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_FRONTEND=OFF -DVEXO_BUILD_LIBRETRO=OFF \
    -DVEXO_BUILD_TESTROMS=OFF -DVEXO_BUILD_TOOLS=OFF >/dev/null
  cmake --build build/web-cmake -j "${VEXO_JOBS:-$(nproc)}"
  mkdir -p build/web
  cp web/index.html web/vexo.css web/vexo.js web/audio.js build/web-cmake/bin/vexo_core.js \
     build/web-cmake/bin/vexo_core.wasm build/web/
  cp web/node_modules/fflate/esm/browser.js build/web/fflate.js
}

case "${1:-build}" in
build) build_page; echo "built $root/build/web/ (tools/scripts/web.sh serve serves it)" ;;
serve) build_page; exec node web/serve.mjs build/web "${2:-8029}" ;;
test) build_page; exec node --test tests/web/test_page.mjs ;;
*) echo "usage: web.sh [build | serve [PORT] | test]" >&2; exit 2 ;;
esac
