# Sourced by run.sh and test.sh: installs what a fresh Debian machine lacks and configures a build.
VEXO_PACKAGES=(g++ cmake make pkg-config zlib1g-dev libminizip-dev libpng-dev libgtest-dev
               binutils-m68k-linux-gnu z80asm
               libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core xvfb xdotool retroarch imagemagick
               x11-apps libgl1-mesa-dri clang libclang-rt-14-dev
               emscripten chromium nodejs)
# npm comes with some builds of nodejs and is a package of its own in others.
command -v npm >/dev/null 2>&1 || VEXO_PACKAGES+=(npm)

vexo_install_packages() {
  local missing=()
  for p in "${VEXO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# vexo_build DIR [cmake options...]
vexo_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
