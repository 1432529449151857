#!/usr/bin/env bash
# Views written as settings and made again from them: for each state of a table (a log axis
# with a fixed range, an inverted axis, scaling, the stack, an added record, ka labels, the
# axis choice),
#   icecore /ini A.ini SWITCHES /write-settings B.ini
#   icecore /ini B.ini /export b.png
# gives the same PNG, byte for byte, as
#   icecore /ini A.ini SWITCHES /export a.png
# and B.ini is a settings file a person can read. Then what /write-settings says when it
# cannot write (a folder in the way, a missing folder, a full disk where one can be mounted),
# relative names on both sides, a symbolic link, the file's mode, and that it needs a name.
#
#   settings_cli.sh PROGRAM SOURCE_DIR
set -u

program="$1"
source_dir="$2"
# shellcheck source=SCRIPTDIR/cli_common.sh
. "$(dirname "$0")/cli_common.sh"
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" "$@" >"$work/out.txt" 2>"$work/err.txt")
}

data="$source_dir/data"
cat >"$work/core.txt" <<'REC'
# Test core
# Variables
##depth	depth,,,m,,,,,N
##age	age,,,yr BP,,,,,N
##co2	CO2,,,ppm,,,,,N
# Data:
# Missing_Values: -999
depth	age	co2
100	2000	290
200	9000	-999
300	40000	280
400	90000	275
REC

# name | settings text | switches
cases=(
  "built-in||"
  "log axis, fixed range|[Axis Left]\nLogarithmic = yes\nAutomatic = no\nMinimum = 150\nMaximum = 320|"
  "inverted axis, no grid|[Axis Bottom]\nInverted = yes\nGrid = no\n[Axis Left]\nTitle = CO2 and more|"
  "scaling|[Series CO2]\nScaling = yes\nScale = 1.5\nOffset = -200\nShift = 5000\n[Series dust]\nMarkers = yes|"
  "stack, depth|[Chart]\nStackUnscaled = no|/stacked /xaxis depth"
  "added record|[Chart]\nTitle = Vostok and a test core|/add $work/core.txt /columns co2"
  "ka labels, air, no legend|[Chart]\nTitleFont = DejaVu Sans, 16, italic, \$00AA00|/ka /xaxis air /legend no"
)

n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  IFS='|' read -r name text switches <<<"$c"
  printf '%b\n' "$text" >"$work/a$n.ini"
  # shellcheck disable=SC2086
  if ! run /ini "$work/a$n.ini" /data "$data" $switches /export "$work/a$n.png"; then
    fail "$name: the figure from A: $(cat "$work/err.txt")"
    continue
  fi
  # shellcheck disable=SC2086
  if ! run /ini "$work/a$n.ini" /data "$data" $switches /write-settings "$work/b$n.ini"; then
    fail "$name: /write-settings: $(cat "$work/err.txt")"
    continue
  fi
  [ "$(cat "$work/out.txt")" = "$work/b$n.ini" ] || fail "$name: /write-settings printed $(cat "$work/out.txt")"
  [ -e "$work/b$n.png" ] && fail "$name: /write-settings alone wrote a figure"
  grep -q '^\[Chart\]$' "$work/b$n.ini" && grep -q '^XAxis *= ' "$work/b$n.ini" ||
    fail "$name: B.ini lacks the chart's keys: $(head -20 "$work/b$n.ini")"
  if ! run /ini "$work/b$n.ini" /data "$data" /export "$work/b$n.png"; then
    fail "$name: the figure from B: $(cat "$work/err.txt")"
    continue
  fi
  cmp -s "$work/a$n.png" "$work/b$n.png" || fail "$name: the figure from B.ini differs from the one from A.ini"
done

# Cases that must differ from the built-in view, so that the comparison means something.
for k in 2 3 4 5 6 7; do
  cmp -s "$work/a1.png" "$work/a$k.png" && fail "case $k draws the same figure as the built-in view"
done

# /write-settings and /export in one run write both.
run /data "$data" /ka /write-settings "$work/both.ini" /export "$work/both.png"
[ $? -eq 0 ] && [ -s "$work/both.ini" ] && [ -s "$work/both.png" ] || fail "/write-settings with /export: $(cat "$work/err.txt")"

# A file that cannot be written: status 1, the reason on standard error, nothing left behind.
mkdir "$work/folder.ini"
run /data "$data" /write-settings "$work/folder.ini"
status=$?
[ $status -eq 1 ] || fail "/write-settings onto a folder ended with $status"
grep -q "folder.ini" "$work/err.txt" || fail "/write-settings onto a folder said: $(cat "$work/err.txt")"
run /data "$data" /write-settings "$work/no/such/folder/b.ini"
[ $? -eq 1 ] || fail "/write-settings into a missing folder did not fail"
# A full disk (a small file system of its own, where this machine lets the test mount one):
# status 1, the reason said, the file there before left as it was, no temporary file left.
if mkdir "$work/full" && mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
  printf '[Chart]\nStacked = no\n' >"$work/full/old.ini"
  dd if=/dev/zero of="$work/full/filler" bs=1k count=1000 2>/dev/null
  run /data "$data" /write-settings "$work/full/old.ini"
  status=$?
  [ $status -eq 1 ] || fail "/write-settings onto a full disk ended with $status"
  grep -qi "space" "$work/err.txt" || fail "/write-settings onto a full disk said: $(cat "$work/err.txt")"
  [ "$(cat "$work/full/old.ini")" = "$(printf '[Chart]\nStacked = no')" ] ||
    fail "the file on the full disk changed: $(cat "$work/full/old.ini")"
  ls "$work/full" | grep -v -x -e old.ini -e filler | grep -q . && fail "left behind on the full disk: $(ls "$work/full")"
  umount "$work/full"
else
  echo "note: no file system could be mounted here; the full-disk case is left out"
fi
# A relative name: /write-settings writes in the current folder and prints the full path;
# /ini looks for a name without a folder beside the program, and says where it looked when
# the file is not there.
program_dir="$(cd "$(dirname "$program")" && pwd -P)"
mkdir "$work/rel"
(cd "$work/rel" && "$program" /data "$data" /stacked /write-settings rel.ini >"$work/out.txt" 2>"$work/err.txt")
[ $? -eq 0 ] || fail "/write-settings rel.ini: $(cat "$work/err.txt")"
[ "$(cat "$work/out.txt")" = "$work/rel/rel.ini" ] || fail "/write-settings rel.ini printed $(cat "$work/out.txt")"
if [ ! -e "$program_dir/rel.ini" ]; then
  (cd "$work/rel" && "$program" /ini rel.ini /data "$data" /export "$work/rel/f.png" >"$work/out.txt" 2>"$work/err.txt")
  [ $? -eq 0 ] || fail "/ini rel.ini: $(cat "$work/err.txt")"
  grep -qxF "warning: settings file $program_dir/rel.ini not found (a name without a folder is looked for in the program's folder); the built-in settings are used" "$work/err.txt" ||
    fail "/ini rel.ini, not beside the program, said: $(cat "$work/err.txt")"
fi

# Through a symbolic link: the file it leads to is replaced (its backup beside it), the link
# stays.
mkdir "$work/links" "$work/target"
printf '[Chart]\nStacked = no\n' >"$work/target/real.ini"
ln -s ../target/real.ini "$work/links/link.ini"
run /data "$data" /stacked /write-settings "$work/links/link.ini"
[ $? -eq 0 ] || fail "/write-settings through a link: $(cat "$work/err.txt")"
[ -L "$work/links/link.ini" ] || fail "/write-settings replaced the link by a file"
grep -q '^Stacked *= yes' "$work/target/real.ini" || fail "the link's target was not written: $(cat "$work/target/real.ini")"
[ "$(ls "$work/links")" = "link.ini" ] || fail "left beside the link: $(ls "$work/links")"
[ "$(ls "$work/target" | tr '\n' ' ')" = "real.bak real.ini " ] || fail "beside the target: $(ls "$work/target")"

# The file's mode stays; a file its owner may not write is refused, whoever runs this.
for mode in 600 640 644; do
  printf '[Chart]\nStacked = no\n' >"$work/m$mode.ini"
  chmod "$mode" "$work/m$mode.ini"
  run /data "$data" /write-settings "$work/m$mode.ini"
  [ $? -eq 0 ] || fail "/write-settings onto mode $mode: $(cat "$work/err.txt")"
  [ "$(stat -c %a "$work/m$mode.ini")" = "$mode" ] || fail "mode $mode became $(stat -c %a "$work/m$mode.ini")"
done
printf '[Chart]\nStacked = no\n' >"$work/ro.ini"
chmod 444 "$work/ro.ini"
run /data "$data" /stacked /write-settings "$work/ro.ini"
status=$?
[ $status -eq 1 ] || fail "/write-settings onto a write-protected file ended with $status"
grep -qF "$work/ro.ini is write-protected (mode 444)" "$work/err.txt" ||
  fail "/write-settings onto a write-protected file said: $(cat "$work/err.txt")"
[ "$(cat "$work/ro.ini")" = "$(printf '[Chart]\nStacked = no')" ] || fail "the write-protected file changed"
[ -s "$work/out.txt" ] && fail "/write-settings onto a write-protected file printed $(cat "$work/out.txt")"

# Without a name.
run /data "$data" /write-settings
[ $? -eq 1 ] && grep -q "/write-settings needs the name" "$work/err.txt" ||
  fail "/write-settings without a name: $(cat "$work/err.txt")"

finish
