#!/usr/bin/env bash
# The program in its window under an X server of its own, driven by synthetic taps and keys as a
# player would: run, pause, each dialog, resume, save and load a state, grab the screen, quit.
# After each step the window's picture, the files and the registry file are checked.
# usage: e2e_window.sh VEXO DEMO.BIN [FOLDER for the layout pictures]
set -euo pipefail
vexo=$1 rom=$2 keep=${3:-}
source "$(dirname "$0")/../common/x_server.sh"

start_x 800x720x24
program_home "$rom"
registry=$work/cfg/vexo/registry.txt

"$vexo" --root "$work/dev" --scale 2 "$work/games/demo.bin" 2>"$work/vexo.log" &
vpid=$!
wait_for_window

# xwd reads the window without grabbing anything, so the window keeps its focus.
shot() { find_window; xwd -silent -id "$wid" | convert xwd:- "$work/$1.png"; }
rgb() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != "0" ]; }
key() { find_window; xdotool key --window "$wid" --delay 80 "$@"; sleep 0.4; }
tap() { find_window; xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.4; }
menu_bar=214,219,231  # the menu bar colour through the 5-6-5 screen
# Checks are retried for a while, so a loaded machine only makes the test slower, not red.
patience=40
running_now() {
  shot a; sleep 0.3; shot b
  differ "$work/a.png" "$work/b.png" && [ "$(rgb "$work/b.png" 20 620)" != $menu_bar ]
}
paused_now() {
  shot a; sleep 0.3; shot b
  ! differ "$work/a.png" "$work/b.png" && [ "$(rgb "$work/b.png" 20 620)" = $menu_bar ]
}
eventually() {
  local what=$1; shift
  for _ in $(seq $patience); do "$@" && return 0; sleep 0.25; done
  fail "$what"
}
expect_running() { eventually "$1: not running (the picture does not move, or the menu bar shows)" running_now; }
expect_paused() { eventually "$1: not paused (the picture moves, or no menu bar)" paused_now; }
dialog_shown() { shot dialog; [ "$(rgb "$work/dialog.png" 40 26)" = 0,48,99 ]; }
file_size_is() { [ -e "$1" ] && [ "$(stat -c %s "$1")" = "$2" ]; }
file_nonempty() { [ -s "$1" ]; }
has() { grep -q "$2" "$1" || fail "$1 lacks $2"; }

sleep 1.5
expect_running "start"
tap 240 300
expect_paused "tap"

key F2 Return                     # Options > Display...
eventually "no Display dialog" dialog_shown
tap 38 208                        # Smooth Stretch: greyed on this screen, stays on
key F1
key F2 Down Return                # Options > Sound...
tap 38 220                        # Stereo Sound off
key F1
key F2 Down Down Return           # Options > Keys...
tap 68 168                        # Up: capture the next key
key v                             # application button 4
key F1
expect_paused "after the dialogs"

tap 240 300
expect_running "resume"
tap 240 300
key F1 Down Down Down Down Return  # File > Save State...
key Return                         # the chooser's default name, the cartridge's: demo.mds
eventually "no state file beside the cartridge" file_nonempty "$work/games/demo.mds"
expect_running "after saving"
tap 240 300
key F1 Down Down Down Return       # File > Load State...
key Down Return                    # demo.mds
expect_running "after loading"
# Save As takes a typed name, device-button letters and signs included.
tap 240 300
key F1 Down Down Down Down Return  # File > Save State...
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --window "$wid" --delay 80 cave1.mds; sleep 0.4
key Return
eventually "typing cave1.mds in Save As did not give that name" file_nonempty "$work/games/cave1.mds"
expect_running "after saving by name"
# A file that is no cartridge leaves the running game running.
printf '' > "$work/games/broken.bin"
tap 240 300
key F1 Return                      # File > Load Rom...
key Down Return                    # broken.bin, above demo.bin
sleep 0.5
key Return                         # the message box
expect_running "after a failed Load Rom"
# The mouse wheel scrolls the chooser's list: five notches down from "..", past broken.bin and
# demo.bin, to w03.bin.
for i in $(seq -w 1 20); do printf '' > "$work/games/w$i.bin"; done
tap 240 300
key F1 Return                      # File > Load Rom...
xdotool mousemove --window "$wid" 240 200 click --repeat 5 --delay 80 5; sleep 0.4
key Return
sleep 0.5
key Return                         # the message box
eventually "the wheel did not move the chooser to w03.bin" grep -q 'w03.bin: not a cartridge' "$work/vexo.log"
expect_running "after the wheel"
tap 240 300
key F1 Down Down Down Down Down Return  # File > Grab Image
eventually "no whole-screen TGA" file_size_is "$work/dev/Screen000.tga" 230418
expect_paused "after the grab"

# The four layouts, each resumed from the Display dialog.
for layout in "Portrait-Large 266 118" "Landscape-Left 38 158" "Landscape-Right 266 158" "Portrait 38 118"; do
  set -- $layout
  key F2 Return
  tap "$2" "$3"
  key F1
  tap 240 300
  sleep 0.8
  expect_running "$1"
  [ -n "$keep" ] && mkdir -p "$keep" && cp "$work/b.png" "$keep/layout-$1.png"
  tap 240 300
  expect_paused "$1 paused"
  [ -n "$keep" ] && cp "$work/b.png" "$keep/paused-$1.png"
done

key F1 Down Down Down Down Down Down  # File > Exit
# The window may be gone before xdotool has sent the key's release: the exit below is the check.
xdotool key --window "$wid" Return 2>/dev/null || true
for _ in $(seq 300); do kill -0 "$vpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vpid" 2>/dev/null && fail "still running after Exit"
wait "$vpid" || fail "exit status $?"
vpid=
[ -e "$work/games/demo.srm" ] && fail "a cartridge-RAM file for a game that never wrote its RAM"
has "$registry" '"SmoothStretch"=dword:00000001'
has "$registry" '"SoundStereo"=dword:00000000'
has "$registry" '"KEY_UP"=dword:000000c4'
has "$registry" '"Landscape"=dword:00000000'
has "$registry" 'RomInitDir.*Storage Card'
echo "window run: every step as expected"
