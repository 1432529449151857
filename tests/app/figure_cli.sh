#!/usr/bin/env bash
# The program run as a user runs it to make figures, on a machine without a display: on a
# folder holding the published records under the program's file names,
#   icecore /data DIR /export fig.pdf   writes a PDF that pdftoppm renders,
#   icecore /data DIR /export fig.png   a PNG of exactly 1200 x 800 pixels,
# each printing the file's name and ending with status 0; a missing data file ends with
# status 1, its message on standard error and no file written. On the sample data, which is
# always there: a figure onto a named pipe ends with status 1, the message naming the pipe,
# and the pipe left as it was.
#
#   figure_cli.sh PROGRAM SOURCE_DIR
# Ends with 77 (skipped) after the checks on the sample data when the published records are
# not on this machine.
set -u

program="$1"
source_dir="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# No display, and no platform chosen for the program: it must choose one itself. The
# settings file named does not exist, so the built-in settings are in force whatever
# lies beside the program.
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" /ini "$work/none.ini" "$@" >"$work/out.txt" 2>"$work/err.txt")
}

# A figure onto a named pipe, on the sample data: refused before anything is written, with
# status 1 and a message naming the pipe on standard error; the pipe stays a pipe. (A program
# that opened the pipe to write would wait for a reader: the run is given a minute.)
sample="$work/sample"
mkdir "$sample"
cp "$source_dir"/data/vostok_icecore_*.txt "$source_dir/data/Greenland_volcano.txt" "$sample/"
mkfifo "$work/pipe.png"
(cd "$work" && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$program" /ini "$work/none.ini" /data "$sample" /export "$work/pipe.png" /size 320x240 \
  >"$work/out.txt" 2>"$work/err.txt")
code=$?
[ "$code" -eq 1 ] || fail "named pipe: exit status $code: $(cat "$work/err.txt")"
grep -qF "Cannot save $work/pipe.png: it is a named pipe, not a regular file" "$work/err.txt" ||
  fail "named pipe: standard error was '$(cat "$work/err.txt")'"
[ -p "$work/pipe.png" ] || fail "named pipe: it is no longer a named pipe"
[ ! -s "$work/out.txt" ] || fail "named pipe: printed '$(cat "$work/out.txt")'"
[ -z "$(find "$work" -maxdepth 1 -name '.pipe.png*')" ] || fail "named pipe: a temporary file was left"

real=""
for candidate in "${ICECORE_REAL_DATA:-}" "$source_dir/../shared/data/real" /work/shared/data/real; do
  if [ -n "$candidate" ] && [ -f "$candidate/vostok.icecore.co2" ]; then
    real="$candidate"
    break
  fi
done
if [ -z "$real" ]; then
  if [ "$failures" -gt 0 ]; then
    exit 1
  fi
  echo "SKIP: the published records are not on this machine (set ICECORE_REAL_DATA to their folder)"
  exit 77
fi

data="$work/records"
mkdir "$data"
cp "$real/vostok.icecore.co2" "$data/vostok_icecore_co2.txt"
cp "$real/deutnat.txt" "$data/vostok_icecore_deutnat.txt"
cp "$real/dustnat.txt" "$data/vostok_icecore_dustnat.txt"
cp "$source_dir/data/Greenland_volcano.txt" "$data/Greenland_volcano.txt"

# PDF, rendered by a program that is not ours.
run /data "$data" /export fig.pdf
code=$?
[ "$code" -eq 0 ] || fail "pdf: exit status $code: $(cat "$work/err.txt")"
[ "$(cat "$work/out.txt")" = "fig.pdf" ] || fail "pdf: printed '$(cat "$work/out.txt")'"
if pdftoppm -png -r 30 "$work/fig.pdf" "$work/page" 2>"$work/pdftoppm.txt" && [ -s "$work/page-1.png" ]; then
  :
else
  fail "pdf: pdftoppm cannot render it: $(cat "$work/pdftoppm.txt")"
fi

# PNG at the default size, measured by ImageMagick.
run --data "$data" --export fig.png
code=$?
[ "$code" -eq 0 ] || fail "png: exit status $code: $(cat "$work/err.txt")"
[ "$(cat "$work/out.txt")" = "fig.png" ] || fail "png: printed '$(cat "$work/out.txt")'"
size="$(identify -format '%w x %h' "$work/fig.png" 2>&1)"
[ "$size" = "1200 x 800" ] || fail "png: size '$size'"

# A size and an axis given; a JPEG read by djpeg.
run /data "$data" /export fig.jpg /size 640x480 /xaxis depth
code=$?
[ "$code" -eq 0 ] || fail "jpg: exit status $code: $(cat "$work/err.txt")"
size="$(identify -format '%w x %h' "$work/fig.jpg" 2>&1)"
[ "$size" = "640 x 480" ] || fail "jpg: size '$size'"
djpeg "$work/fig.jpg" >/dev/null 2>&1 || fail "jpg: djpeg cannot read it"

# The stack as a PDF: one panel per shown series with points, each titled with its caption,
# which pdftotext finds as text (a caption may be broken before its unit). The dust record has
# no depth: it gets no panel, and standard error says so.
run /data "$data" /export stack.pdf /stacked /xaxis depth
code=$?
[ "$code" -eq 0 ] || fail "stacked pdf: exit status $code: $(cat "$work/err.txt")"
text="$(pdftotext "$work/stack.pdf" - 2>&1 | tr '\n' ' ')"
for caption in "CO2" "d-Depth" "Delta AgeIce" "Delta AgeAir" "Delta T" "Depth (m)"; do
  case "$text" in
    *"$caption"*) ;;
    *) fail "stacked pdf: no panel titled '$caption' in: $text" ;;
  esac
done
case "$text" in
  *Dust*) fail "stacked pdf: a panel for the dust record, which has no depth: $text" ;;
esac
grep -q "^warning: Dust (ppm) is not drawn: no depth in this record$" "$work/err.txt" ||
  fail "stacked pdf: standard error was '$(cat "$work/err.txt")'"

# The plotted data as CSV: two columns per shown series, the CO2 record's 363 points.
run /data "$data" /export table.csv
code=$?
[ "$code" -eq 0 ] || fail "csv: exit status $code: $(cat "$work/err.txt")"
python3 - "$work/table.csv" <<'PY' || fail "csv: not the plotted table"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
header, body = rows[0], rows[1:]
assert len(header) == 12, header
assert len(set(header)) == len(header), header
assert header[0] == "Age of Ice (yr BP) [CO2 (ppmv)]" and header[1] == "CO2 (ppmv)", header
assert header[8:10] == ["Age of Ice (yr BP) [Delta T (K) \u00d7 10 + 250]", "Delta T (K) \u00d7 10 + 250"], header
co2 = [r[1] for r in body if r[1] != ""]
assert len(co2) == 363, len(co2)
assert all(abs(float(v)) < 1e6 for v in co2)
PY

# Without a display and without /export: the help is printed all the same; a start says
# that it needs a display instead of failing in the window system.
run /?
code=$?
[ "$code" -eq 0 ] || fail "help without a display: exit status $code: $(cat "$work/err.txt")"
grep -q "^Command line options:" "$work/out.txt" || fail "help without a display: printed '$(cat "$work/out.txt")'"
run /data "$data"
code=$?
[ "$code" -eq 1 ] || fail "start without a display: exit status $code"
grep -q "needs a display" "$work/err.txt" || fail "start without a display: standard error was '$(cat "$work/err.txt")'"

# A missing data file: status 1, the message naming the file on standard error, no figure.
rm "$data/vostok_icecore_dustnat.txt"
run /data "$data" /export missing.png
code=$?
[ "$code" -eq 1 ] || fail "missing file: exit status $code"
grep -q "vostok_icecore_dustnat.txt: File not found (looked for in the folder $data)" "$work/err.txt" ||
  fail "missing file: standard error was '$(cat "$work/err.txt")'"
[ ! -e "$work/missing.png" ] || fail "missing file: a figure was written"
[ ! -s "$work/out.txt" ] || fail "missing file: printed '$(cat "$work/out.txt")'"

# A bad size: status 1, nothing written.
run /data "$data" /export bad.png /size 1200by800
code=$?
[ "$code" -eq 1 ] || fail "bad size: exit status $code"
grep -q "The switch /size needs" "$work/err.txt" || fail "bad size: standard error was '$(cat "$work/err.txt")'"
[ ! -e "$work/bad.png" ] || fail "bad size: a figure was written"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "PASS"
