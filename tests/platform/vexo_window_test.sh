#!/usr/bin/env bash
# Runs the vexo program in its SDL2 window on a private X server, drives it with synthetic
# input and checks that the window shows exactly the device screen the program writes out.
# usage: vexo_window_test.sh VEXO SCREEN_MATCH WORK_DIR
set -euo pipefail
vexo=$1 match=$2 work=$3
rm -rf "$work"
mkdir -p "$work/run" "$work/roms" "$work/config"
chmod 700 "$work/run"
printf 'cartridge' > "$work/roms/game.bin"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
# The X and D-Bus libraries under SDL keep memory to the end; the unit tests check our own leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# A private X server on the first free display, which it names through a pipe.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

"$vexo" --scale 2 --root "$work/root" --dump "$work/screen.ppm" "$work/roms/game.bin" >"$work/vexo.log" 2>&1 &
vexo_pid=$!
pids+=($vexo_pid)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vexo$' | head -n1)
[ -n "$wid" ] || { echo "no vexo window"; exit 1; }
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "480x640" ] || { echo "window is $geometry, expected 480x640"; exit 1; }
xdotool mousemove --window "$wid" 240 100
sleep 0.5

step=0
# Writes the device screen (F10) and a screenshot, and compares them.
check() {
    local rotation=$1 name=$2
    step=$((step + 1))
    rm -f "$work/screen.ppm"
    sleep 0.4
    xdotool key F10
    for _ in $(seq 50); do [ -s "$work/screen.ppm" ] && break; sleep 0.1; done
    sleep 0.4
    import -window "$wid" -depth 8 "ppm:$work/shot-$step-$name.ppm"
    cp "$work/screen.ppm" "$work/device-$step-$name.ppm"
    echo "$name:"
    "$match" "$work/device-$step-$name.ppm" "$work/shot-$step-$name.ppm" 2 "$rotation"
}
tap() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }

# The cartridge given on the command line came back from the file chooser at once.
check 0 chosen-cartridge
xdotool key Return
# Options > Settings... by the soft key and Return; untick "Show grid" by a tap; OK.
xdotool key F2 Return
sleep 0.3
tap 24 160
check 0 settings-dialog
tap 40 614
# File > Start Animation by taps, then a tap pauses it.
tap 40 614
tap 40 418
sleep 0.5
tap 240 300
check 0 paused
# The view turns a quarter clockwise: the window is now landscape.
xdotool key F12
sleep 0.5
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "640x480" ] || { echo "turned window is $geometry, expected 640x480"; exit 1; }
check 1 turned
xdotool key F11

# A second vexo on the same device only brings the first forward and ends.
timeout 20 "$vexo" --root "$work/root" >"$work/second.log" 2>&1 || { echo "second instance failed"; exit 1; }
[ "$(xdotool search --onlyvisible --name '^Vexo$' | wc -l)" -eq 1 ] || { echo "a second window opened"; exit 1; }

# File > Exit by keys: the program ends by itself and keeps the changed setting.
xdotool key F1 Up Return
for _ in $(seq 100); do kill -0 "$vexo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$vexo_pid" 2>/dev/null; then echo "vexo did not exit"; exit 1; fi
wait "$vexo_pid" || { echo "vexo failed"; cat "$work/vexo.log"; exit 1; }
grep -q 'Grid' "$work/config/vexo/registry.txt" || { echo "settings were not saved"; exit 1; }
echo "vexo window test passed"
