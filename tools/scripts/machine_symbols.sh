#!/usr/bin/env bash
# Lists the mutable data objects (.data/.bss) of the core's libraries, largest first, so that
# machine state living outside the machine record shows up. Prints; never fails the build.
# Usage: machine_symbols.sh [build dir]
set -euo pipefail
build=${1:-build}
libs=(core/libvexo_core.a core/libvexo_state.a cpu68k/libvexo_cpu68k.a z80/libvexo_z80.a
      video/libvexo_video.a sound/libvexo_sound.a)
list=$(for lib in "${libs[@]}"; do
    [ -f "$build/$lib" ] || { echo "machine_symbols: $build/$lib not built" >&2; continue; }
    nm -C -S -t d --size-sort "$build/$lib" 2>/dev/null |
        awk -v lib="$(basename "$lib")" 'NF >= 4 && $3 ~ /^[bBdD]$/ {
            name = $4; for (i = 5; i <= NF; i++) name = name " " $i
            printf "%8d  %-22s %s\n", $2 + 0, lib, name }'
done | sort -rn)
echo "$list"
echo "$list" | awk 'NF {n++; b += $1} END {printf "%d mutable objects, %d bytes\n", n, b}'
