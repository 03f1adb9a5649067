#!/usr/bin/env bash
# The desktop window under an X server of its own: started to fill the desktop, switched back
# with Alt+Return, resized, and tapped where the picture now lies. Screenshots of each step are
# checked (and kept in FOLDER when one is given).
# usage: desktop_window.sh VEXO DEMO.BIN [FOLDER]
set -euo pipefail
vexo=$1 rom=$2 keep=${3:-}
source "$(dirname "$0")/../common/x_server.sh"

start_x 800x720x24
program_home "$rom"

"$vexo" --root "$work/dev" --scale 2 --fullscreen "$work/games/demo.bin" &
vpid=$!
wait_for_window

shot() {
  find_window
  rm -f "$work/$1.png"
  xwd -silent -id "$wid" 2>/dev/null | convert xwd:- "$work/$1.png" 2>/dev/null || return 1
  [ -n "$keep" ] && mkdir -p "$keep" && cp "$work/$1.png" "$keep/"
  return 0
}
size() { identify -format "%wx%h" "$work/$1.png"; }
rgb() { convert "$work/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
key() { find_window; xdotool key --window "$wid" --delay 80 "$@"; sleep 0.5; }
patience=40
eventually() {
  local what=$1; shift
  for _ in $(seq $patience); do "$@" && return 0; sleep 0.25; done
  fail "$what"
}
# The picture of WxH at (X, Y): black bands around it, the game inside it.
fitted() {  # NAME WINDOW X Y W H
  shot "$1" || return 1
  [ "$(size "$1")" = "$2" ] || return 1
  [ "$3" -gt 0 ] && { [ "$(rgb "$1" $(($3 - 1)) $(($4 + $6 / 2)))" = 0,0,0 ] || return 1; }
  [ "$(rgb "$1" $(($3 + $5 / 2)) $(($4 + $6 / 4)))" != 0,0,0 ]
}
menu_bar=214,219,231

sleep 1.5
# 480 x 640 at twice the size fits the 800 x 720 desktop once, centred.
eventually "not filling the desktop with the picture centred" fitted fullscreen 800x720 160 40 480 640
key alt+Return
eventually "Alt+Return: not back to the 480 x 640 window" fitted window 480x640 0 0 480 640
find_window
xdotool windowmove "$wid" 0 0 windowsize "$wid" 700 700
sleep 0.5
eventually "resized: the picture is not at 2x in the middle" fitted resized 700x700 110 30 480 640
# F5 saves quick state 1 beside the cartridge, and says so over the picture.
key F5
[ -s "$work/games/demo.1.mds" ] || fail "F5 wrote no demo.1.mds beside the cartridge"
shot note
# A tap on the picture pauses: the menu bar then shows along the bottom of the device screen.
find_window
xdotool mousemove --window "$wid" 350 200 click 1
sleep 0.5
paused() { shot paused || return 1; [ "$(rgb paused 150 650)" = $menu_bar ]; }
eventually "the tap on the resized window did not land on the screen" paused
kill "$vpid"; wait "$vpid" 2>/dev/null || true
vpid=
echo "desktop window: full screen, window, resized and tapped as expected"
