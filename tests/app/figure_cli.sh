#!/usr/bin/env bash
# The program run as a user runs it to make figures, on a machine without a display.
#
# First, on the sample data, what a mistake on the command line or in a path prints: the
# reason on standard error (above the help for a switch it does not know), a warning for a
# switch given twice, and the exit status; a settings file with a byte order mark.
#
# Then on a folder holding the published records under the program's file names,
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

# shellcheck source=SCRIPTDIR/cli_common.sh
. "$(dirname "$0")/cli_common.sh"

# No display, and no platform chosen for the program: it must choose one itself. The
# settings file named is empty, so the built-in settings are in force whatever lies
# beside the program.
: >"$work/none.ini"
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" /ini "$work/none.ini" "$@" >"$work/out.txt" 2>"$work/err.txt")
}
# The same without the /ini of run, for the cases that name the settings file themselves.
run_own_ini() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" "$@" >"$work/out.txt" 2>"$work/err.txt")
}

# expect_error NAME STATUS LINE... : the run ended with STATUS, standard error begins with
# the LINEs, nothing was printed on standard output and no figure was written.
expect_error() {
  local name="$1" status="$2" code="$3"
  shift 3
  [ "$code" -eq "$status" ] || fail "$name: exit status $code, not $status"
  local expected
  expected="$(printf '%s\n' "$@")"
  [ "$(head -n $# "$work/err.txt")" = "$expected" ] ||
    fail "$name: standard error was '$(cat "$work/err.txt")', not beginning with '$expected'"
  [ ! -s "$work/out.txt" ] || fail "$name: printed '$(cat "$work/out.txt")'"
  [ ! -e "$work/cli.png" ] || fail "$name: a figure was written"
  rm -f "$work/cli.png"
}

sample="$source_dir/data"
ln -s "$work/loop" "$work/loop"
ln -s "$work/loop.ini" "$work/loop.ini"
mkdir "$work/folder.ini"

# A value that starts with "/" after a switch that needs one: what is wrong, how to write
# it, then the help.
run_own_ini /data "$sample" /export cli.png /ini /x.ini
expect_error "/ini /x.ini" 1 $? "unknown switch /x.ini" \
  'to give /ini a value that starts with "/", write --ini=/x.ini' "" "Command line options:"
run /export cli.png /data /tmp
expect_error "/data /tmp" 1 $? "unknown switch /tmp" \
  'to give /data a value that starts with "/", write --data=/tmp' "" "Command line options:"
# Without /export: the same before the help, with the status of a start with the window.
run /data "$sample" /bogus
expect_error "unknown switch" 2 $? "unknown switch /bogus" "" "Command line options:"

# Folders of /data that cannot be used, and data and settings files behind a symbolic link
# loop or in a folder's place.
run --data="$sample/Greenland_volcano.txt" /export cli.png
expect_error "/data a file" 1 $? "/data: $sample/Greenland_volcano.txt is a file, not a folder"
run /data "$work/none" /export cli.png
expect_error "/data missing" 1 $? "/data: $work/none does not exist"
run /data "$work/loop" /export cli.png
expect_error "/data loop" 1 $? "/data: $work/loop: too many levels of symbolic links"
run_own_ini /ini "$work/loop.ini" /data "$sample" /export cli.png
expect_error "/ini loop" 1 $? "cannot read settings file $work/loop.ini: too many levels of symbolic links"
run_own_ini /ini "$work/folder.ini" /data "$sample" /export cli.png
expect_error "/ini folder" 1 $? "cannot read settings file $work/folder.ini: is a folder"
mkdir "$work/loopdata"
cp "$sample"/*.txt "$work/loopdata/"
rm "$work/loopdata/vostok_icecore_co2.txt"
ln -s "$work/loopdata/vostok_icecore_co2.txt" "$work/loopdata/vostok_icecore_co2.txt"
run /data "$work/loopdata" /export cli.png
expect_error "data file loop" 1 $? \
  "$work/loopdata/vostok_icecore_co2.txt: Too many levels of symbolic links (looked for in the folder $work/loopdata)"

# A switch given twice: its first value is used, and standard error says so.
run /data "$sample" /export twice.svg /xaxis depth /xaxis ice
code=$?
[ "$code" -eq 0 ] || fail "twice: exit status $code: $(cat "$work/err.txt")"
[ "$(head -n 1 "$work/err.txt")" = "warning: /xaxis given twice; the first value, depth, is used" ] ||
  fail "twice: standard error was '$(cat "$work/err.txt")'"
grep -q ">Depth (m)<" "$work/twice.svg" || fail "twice: the figure is not drawn against depth"

# A settings file that begins with a UTF-8 byte order mark: its first section counts.
printf '\357\273\277[Chart]\r\nTitle = Title after the mark\r\n' >"$work/bom.ini"
run_own_ini /ini "$work/bom.ini" /data "$sample" /export bom.svg
code=$?
[ "$code" -eq 0 ] || fail "byte order mark: exit status $code: $(cat "$work/err.txt")"
grep -q ">Title after the mark<" "$work/bom.svg" || fail "byte order mark: the title of [Chart] is not drawn"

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
  echo "SKIP: the command-line checks passed; the figures of the published records need them on this machine"
  echo "(set ICECORE_REAL_DATA to their folder)"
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
