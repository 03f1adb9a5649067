#!/usr/bin/env bash
# Checks which folder may include which project header; prints every include that breaks a rule
# and fails if there is one. Usage: check_layers.sh [project root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$root"

core_libs='^(core|cpu68k|z80|video|sound)/'

# The rule an include of $2 from a file in $1 breaks, or nothing.
broken_rule() {
    local file=$1 header=$2
    case $file in
    cpu68k/*) [[ $header == cpu68k/* ]] || echo "the 68000 core includes only itself" ;;
    z80/*) [[ $header == z80/* ]] || echo "the Z80 core includes only itself" ;;
    sound/ym2612* | sound/sn76496*)
        if [[ $header == core/* || $header == sound/sound_step.h ]]; then
            echo "chip files include no core header and not the mixer's: the bus catches the sound up"
        fi ;;&
    video/* | sound/*)
        if [[ $header == core/* && $header != core/state.h && $header != core/core_types.h ]]; then
            echo "video and sound see the core only through core/state.h"
        fi ;;&
    core/* | video/* | sound/*)
        if [[ $header =~ ^(frontend|platform|libretro)/ ]]; then
            echo "the core knows nothing of the programs above it"
        fi ;;
    platform/*)
        if [[ $header == sdl:* ]]; then
            # SDL2 is the SDL2 backend's; the portable part draws text with SDL2_ttf and knows
            # SDL2's key codes only as the window's key map.
            case $file in
            platform/sdl2/*) ;;
            platform/font.cpp) [[ $header == sdl:SDL_ttf.h ]] || echo "the portable platform includes no SDL header but SDL_ttf.h for text" ;;
            *) echo "the portable platform and the headless backend include no SDL header" ;;
            esac
        elif [[ $header != platform/* ]]; then
            echo "the platform layer knows nothing of the emulator"
        elif [[ $file == platform/headless/* && $header == platform/sdl2/* ]] ||
             [[ $file == platform/sdl2/* && $header == platform/headless/* ]]; then
            echo "the two platform backends know nothing of each other"
        elif [[ $file != platform/sdl2/* && $file != platform/headless/* && $header =~ ^platform/(sdl2|headless)/ ]]; then
            echo "the portable platform reaches its backend only through platform/backend.h"
        fi ;;
    frontend/* | libretro/* | tools/run/* | tools/common/* | web/*)
        if [[ $header =~ $core_libs && $header != core/vexo_core.h ]]; then
            echo "programs above the core include only core/vexo_core.h"
        fi ;;&
    frontend/*)
        # The host program chooses the backend; the frontend runs on either.
        if [[ $header =~ ^platform/(sdl2|headless)/ || $header == sdl:* ]]; then
            echo "the frontend knows no platform backend"
        fi ;;
    esac
}

failures=0
while IFS= read -r -d '' file; do
    file=${file#./}
    dir=$(dirname "$file")
    lineno=0
    while IFS= read -r line; do
        lineno=$((lineno + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
        header=${BASH_REMATCH[1]}
        if [[ $header =~ ^(SDL2/)?(SDL[A-Za-z_]*\.h)$ ]]; then
            header=sdl:${BASH_REMATCH[2]}
        fi
        # A header named from the including file's folder counts as the file it resolves to.
        if [[ $header == sdl:* ]]; then
            :
        elif [[ -e $dir/$header ]]; then
            header=$(realpath -m --relative-to="$root" "$dir/$header")
        elif [[ ! -e $header ]]; then
            continue  # a system or library header
        fi
        [[ $header == sdl:* ]] || header=$(realpath -m --relative-to="$root" "$header")
        rule=$(broken_rule "$file" "$header")
        if [[ -n $rule ]]; then
            echo "$file:$lineno: includes $header: $rule"
            failures=$((failures + 1))
        fi
    done <"$file"
done < <(find core cpu68k z80 video sound platform frontend libretro tools/run tools/common web \
    -path web/node_modules -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.inc' \) \
    -print0 2>/dev/null)

if ((failures > 0)); then
    echo "$failures include(s) break the layering"
    exit 1
fi
echo "layering: ok"
