#!/usr/bin/env bash
# RetroArch plays the demo through the core under a virtual X server of its own, and the
# screenshot it takes after the last frame is vexo-run's picture of that frame: once as the frame
# the core handed over (exact), once as the GL driver put it on the screen (scaled to the window).
# Then save states through RetroArch itself, started as the README says: a run saves its state at
# the end, the next loads it at the start, and its last frame is vexo-run's after the same file.
# usage: retroarch.sh CORE.so ROM VEXO_RUN PNG_COMPARE WORK_DIR
set -euo pipefail
core=$1 rom=$2 vexo_run=$3 compare=$4 work=$5
frames=150

for program in retroarch Xvfb; do
  command -v "$program" >/dev/null || { echo "$program is not installed (tools/scripts/setup.sh installs it)"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
"$vexo_run" --quiet --frames "$frames" --screenshot "$work/reference.png" "$rom"

# -displayfd: the server takes the first free display and says which.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=:$(head -n 1 "$work/display")

# A core built with the sanitizers needs their runtimes loaded before anything else.
preload=$(ldd "$core" | awk '/lib(asan|ubsan)\.so/ { print $3 }' | paste -sd: -)

# retroarch NAME GPU_SCREENSHOT FRAMES EXTRA_CONFIG [ARGUMENTS...]: one run into $work/NAME.
retroarch_run() {
  local name=$1 gpu=$2 run_frames=$3 extra=$4 dir=$work/$1
  shift 4
  mkdir -p "$dir"
  cat >"$dir/retroarch.cfg" <<EOF
video_driver = "gl"
video_gpu_screenshot = "$gpu"
video_smooth = "false"
video_vsync = "false"
video_threaded = "false"
video_fullscreen = "false"
video_font_enable = "false"
audio_driver = "null"
audio_enable = "false"
input_driver = "x"
input_joypad_driver = "null"
menu_driver = "rgui"
pause_nonactive = "false"
config_save_on_exit = "false"
gamemode_enable = "false"
suspend_screensaver_enable = "false"
core_info_cache_enable = "false"
screenshot_directory = "$dir"
savefile_directory = "$dir"
savestate_directory = "$dir"
system_directory = "$dir"
cache_directory = "$dir"
playlist_directory = "$dir"
core_options_path = "$dir/core-options.cfg"
$extra
EOF
  # No session bus: the frontend's optional D-Bus users must fail quietly, not abort.
  if ! HOME="$dir" XDG_CONFIG_HOME="$dir/config" DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS=disabled: \
       DBUS_FATAL_WARNINGS=0 LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
       timeout 120 retroarch --config="$dir/retroarch.cfg" "$@" -L "$core" "$rom" --max-frames="$run_frames" \
       --max-frames-ss --max-frames-ss-path="$dir/shot.png" --verbose >"$dir/retroarch.log" 2>&1; then
    echo "$name: retroarch failed"
    tail -n 40 "$dir/retroarch.log"
    return 1
  fi
  [ -s "$dir/shot.png" ] || { echo "$name: no screenshot"; tail -n 40 "$dir/retroarch.log"; return 1; }
}

play() {
  local name=$1 gpu=$2 allowed=$3 dir=$work/$1
  retroarch_run "$name" "$gpu" "$frames" "libretro_info_path = \"$(dirname "$core")\""
  # The frontend keeps the cartridge RAM (the demo has the default 16 KB window) in a save file.
  local srm="$dir/$(basename "${rom%.*}").srm"
  [ "$(stat -c %s "$srm" 2>/dev/null)" = 16384 ] || { echo "$name: no 16 KB save file $srm"; return 1; }
  echo -n "$name: "
  "$compare" "$dir/shot.png" "$work/reference.png" "$allowed"
}

play frame false 0
play screen true 0.01

# The README's command: the core's own configuration file appended, nothing else set up.
readme=(--appendconfig="$(dirname "$core")/vexo_retroarch.cfg")
state=$(basename "${rom%.*}").state.auto
# Uncompressed, so that vexo-run reads the very state RetroArch took from the core.
retroarch_run save false 100 'savestate_auto_save = "true"
savestate_file_compression = "false"' "${readme[@]}"
[ -s "$work/save/$state" ] || { echo "RetroArch saved no state"; grep -i state "$work/save/retroarch.log"; exit 1; }
mkdir -p "$work/load"
cp "$work/save/$state" "$work/load/$state"
retroarch_run load false 50 'savestate_auto_load = "true"' "${readme[@]}"
grep -qi "auto-loading save state.*succeeded" "$work/load/retroarch.log" ||
  { echo "RetroArch loaded no state"; grep -i state "$work/load/retroarch.log"; exit 1; }
# RetroArch keeps the core's bytes in the MEM block of its container: "RASTATE", a version
# byte, then blocks of a four-letter name and a 32-bit little-endian size.
[ "$(head -c 7 "$work/save/$state")" = RASTATE ] && [ "$(head -c 12 "$work/save/$state" | tail -c 4)" = "MEM " ] ||
  { echo "not a RetroArch state with a MEM block first"; exit 1; }
size=$(od -An -tu4 -j12 -N4 "$work/save/$state" | tr -d ' ')
tail -c +17 "$work/save/$state" | head -c "$size" >"$work/core.state"
# Of its 50 frames RetroArch spends the first on loading the state: 49 are emulated after it.
"$vexo_run" --quiet --load-state "$work/core.state" --frames 49 --screenshot "$work/after-state.png" "$rom"
echo -n "state saved and loaded by RetroArch: "
"$compare" "$work/load/shot.png" "$work/after-state.png" 0
