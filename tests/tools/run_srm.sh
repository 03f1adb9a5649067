#!/usr/bin/env bash
# vexo-run keeps a game's battery-backed memory beside the cartridge as the handheld does: a
# file only for a game that wrote its RAM, what a longer file holds beyond the RAM kept, and a
# file that cannot be replaced reported with a non-zero exit and left as it was.
# usage: run_srm.sh VEXO_RUN CART_RAM.BIN DEMO.BIN
set -euo pipefail
run=$1 saver=$2 demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$saver" "$work/saver.bin"
cp "$demo" "$work/demo.bin"

"$run" --quiet --frames 5 "$work/demo.bin"
[ -e "$work/demo.srm" ] && fail "a file for a game that never wrote its RAM"
"$run" --quiet --frames 5 "$work/saver.bin"
[ "$(head -c 8 "$work/saver.srm" | od -An -c | tr -s ' ')" = " \0 S \0 A \0 V \0 E" ] || fail "the game's bytes are not in saver.srm"
[ "$(stat -c %s "$work/saver.srm")" = 16384 ] || fail "saver.srm is not the RAM's 16 KB"

# 64 KB for a 16 KB RAM: the first 16 KB are the game's, the rest comes back unchanged.
head -c 65536 /dev/zero | tr '\0' 'x' >"$work/saver.srm"
"$run" --quiet --frames 5 "$work/saver.bin"
[ "$(stat -c %s "$work/saver.srm")" = 65536 ] || fail "the longer file was cut"
[ "$(tail -c 49152 "$work/saver.srm" | tr -d x | wc -c)" = 0 ] || fail "the bytes beyond the RAM changed"
[ "$(head -c 2 "$work/saver.srm" | od -An -c | tr -s ' ')" = " x S" ] || fail "the game's write is missing"

head -c 16384 /dev/zero | tr '\0' 'x' >"$work/saver.srm"
"$run" --quiet --no-srm --frames 5 "$work/saver.bin"
[ "$(tr -d x <"$work/saver.srm" | wc -c)" = 0 ] || fail "--no-srm wrote the file"
rm "$work/saver.srm" && mkdir "$work/saver.srm"
if "$run" --quiet --frames 5 "$work/saver.bin" 2>"$work/err"; then fail "a failed save exited 0"; fi
grep -q "cannot save the game's memory to '.*saver.srm' (the file there is unchanged)" "$work/err" || fail "no message: $(cat "$work/err")"
[ -d "$work/saver.srm" ] || fail "the folder in the way was touched"
ls "$work" | grep -q '\.new' && fail "a temporary file was left"
echo "vexo-run cartridge RAM: every case as expected"
