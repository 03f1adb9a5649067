# Sourced by the window tests: a work folder removed at exit, `fail`, and `start_x SIZE`, which
# starts an X server of the test's own on a display it picks itself (no race with another test's
# server) and exports DISPLAY. The test sets `vpid` to the program it starts, killed at exit.
work=$(mktemp -d)
xpid= vpid=
cleanup() {
  [ -n "$vpid" ] && kill "$vpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_x() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
  xpid=$!
  local n=
  for _ in $(seq 100); do
    n=$(head -1 "$work/display" 2>/dev/null || true)
    [ -n "$n" ] && [ -e /tmp/.X11-unix/X$n ] && break
    kill -0 $xpid 2>/dev/null || { xpid=; break; }
    sleep 0.1
  done
  [ -n "$n" ] && [ -n "$xpid" ] || fail "no X server: $(cat "$work/xvfb.log")"
  export DISPLAY=:$n
}

# A home of the test's own for the program: settings, data and runtime folders under the work
# folder, the cartridge ROM copied to games/demo.bin, and no sound device.
program_home() {
  mkdir -p "$work/games" "$work/run" && chmod 700 "$work/run"
  cp "$1" "$work/games/demo.bin"
  export XDG_CONFIG_HOME=$work/cfg XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
  export SDL_AUDIODRIVER=dummy
}

# The program's window (its title starts with "Vexo"). Looked up again before each use: the
# first window X reports may be one that SDL replaces while it starts.
find_window() { wid=$(xdotool search --onlyvisible --name '^Vexo( |$)' 2>/dev/null | tail -1 || true); }
wait_for_window() {
  wid=
  for _ in $(seq 300); do
    find_window
    [ -n "$wid" ] && return 0
    sleep 0.1
  done
  fail "no window"
}
