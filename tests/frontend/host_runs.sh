#!/usr/bin/env bash
# The host program's headless runs as a user starts them: --frames counts emulated frames (600
# frames of a 50 Hz game are 12 s of sound), and a device folder that cannot be written runs
# with a warning that nothing can be saved there.
# usage: host_runs.sh VEXO PAL_CARTRIDGE
set -euo pipefail
vexo=$1 pal=$2
work=$(mktemp -d)
trap 'umount "$work/ro" 2>/dev/null || true; chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_CONFIG_HOME=$work/config

"$vexo" --headless --frames 600 --wav "$work/pal.wav" --root "$work/dev" "$pal" 2>"$work/log" || fail "$(cat "$work/log")"
rate=$(od -An -tu4 -j24 -N4 "$work/pal.wav" | tr -d ' ')
block=$(od -An -tu2 -j32 -N2 "$work/pal.wav" | tr -d ' ')
bytes=$(( $(stat -c %s "$work/pal.wav") - 44 ))
ms=$(( bytes / block * 1000 / rate ))
echo "600 frames of a 50 Hz game: $ms ms of sound"
# The ring plays at least a pacing frame per emulated frame; 50 Hz frames are longer than that.
[ "$ms" -ge 11900 ] && [ "$ms" -le 12100 ] || fail "600 emulated 50 Hz frames gave $ms ms of sound, not 12 s"

# A read-only device folder: a read-only mount where we may mount (root), else a folder without
# write permission (which root would write all the same).
mkdir -p "$work/ro"
if [ "$(id -u)" = 0 ]; then
  mount -t tmpfs -o ro,size=64k tmpfs "$work/ro" 2>/dev/null || { echo "cannot mount a read-only folder: skipped"; exit 0; }
else
  chmod 555 "$work/ro"
fi
"$vexo" --headless --frames 5 --root "$work/ro" 2>"$work/log" || fail "a read-only device folder did not run: $(cat "$work/log")"
grep -q "the device folder .* is read-only: nothing can be saved there" "$work/log" || fail "no warning: $(cat "$work/log")"
echo "host runs: as expected"
