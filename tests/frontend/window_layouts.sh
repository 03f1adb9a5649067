#!/usr/bin/env bash
# The program in its window under an X server of its own, on each device in each layout, running
# a cartridge whose picture is 240 lines tall (lines 0-7 red, 232-239 white): every window shows
# both bands, so the first and last lines of such a game reach the player.
# usage: window_layouts.sh VEXO TALL240.BIN [FOLDER for the screenshots]
set -euo pipefail
vexo=$1 rom=$2 keep=${3:-}
source "$(dirname "$0")/../common/x_server.sh"

start_x 1280x1024x24
export SDL_AUDIODRIVER=dummy
cp "$rom" "$work/tall.bin"

# Pixels of the red and of the white band (the keypad's labels are pure white, the band is not).
bands() {
  convert "$1" -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): *\( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/' |
    awk '$2 >= 180 && $3 <= 70 && $4 <= 70 { red += $1 }
         $2 >= 190 && $2 < 250 && $3 >= 190 && $3 < 250 && $4 >= 190 && $4 < 250 { white += $1 }
         END { print red + 0, white + 0 }'
}

for device in ppc240 ppc480 sp176; do
  for layout in "portrait 0 0 0" "portrait-large 0 0 1" "landscape-left 1 1 0" "landscape-right 1 0 0"; do
    set -- $layout
    run=$work/$device-$1
    mkdir -p "$run/cfg/vexo" "$run/rt" && chmod 700 "$run/rt"
    cat >"$run/cfg/vexo/registry.txt" <<REG
Vexo registry 1

[HKEY_LOCAL_MACHINE]

[HKEY_LOCAL_MACHINE\\SOFTWARE]

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps]

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]
"EnableSound"=dword:00000000
"Landscape"=dword:0000000$2
"LandscapeLeft"=dword:0000000$3
"PortraitLarge"=dword:0000000$4
end
REG
    XDG_CONFIG_HOME=$run/cfg XDG_RUNTIME_DIR=$run/rt "$vexo" --device "$device" --root "$run/dev" "$work/tall.bin" \
      >"$run/log" 2>&1 &
    vpid=$!
    wid=
    for _ in $(seq 100); do
      wid=$(xdotool search --onlyvisible --name '^Vexo v0.047 - tall' 2>/dev/null | head -1 || true)
      [ -n "$wid" ] && break
      sleep 0.1
    done
    [ -n "$wid" ] || { cat "$run/log"; fail "$device $1: no window"; }
    ls "$run/cfg/vexo" | grep -q damaged && fail "$device $1: the settings written for the run were not read"
    sleep 1.5
    xwd -silent -id "$wid" | convert xwd:- "$run/shot.png"
    [ -n "$keep" ] && mkdir -p "$keep" && cp "$run/shot.png" "$keep/$device-$1.png"
    read -r red white < <(bands "$run/shot.png")
    width=$(identify -format %w "$run/shot.png")
    echo "$device $1: $(identify -format %wx%h "$run/shot.png"), red band $red pixels, white band $white"
    [ "$red" -gt "$width" ] || fail "$device $1: the first lines (red) are not shown"
    [ "$white" -gt "$width" ] || fail "$device $1: the last lines (white) are not shown"
    kill "$vpid"; wait "$vpid" 2>/dev/null || true
    vpid=
  done
done
echo "every layout of every device shows the first and last lines"
