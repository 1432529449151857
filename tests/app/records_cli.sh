#!/usr/bin/env bash
# Archive records on the command line, as a user or a script uses them without a display:
#
#   icecore /describe FILE         what is read in FILE, one tab-separated line per item;
#                                  status 0, or 1 with the reason on standard error
#   icecore /add FILE /columns L /export out.csv
#                                  the record's columns in the plotted data table, a missing
#                                  value as an empty cell; a file that cannot be read ends
#                                  with status 1 and writes nothing
#
#   records_cli.sh PROGRAM SOURCE_DIR
# The published archive files are tried where they are (../shared/data/archive beside the
# source folder, or ICECORE_ARCHIVE_DATA); without them those checks are left out.
set -u

program="$1"
source_dir="$2"
archive="${ICECORE_ARCHIVE_DATA:-$source_dir/../shared/data/archive}"

# shellcheck source=SCRIPTDIR/cli_common.sh
. "$(dirname "$0")/cli_common.sh"

run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" /ini "$work/none.ini" "$@" >"$work/out.txt" 2>"$work/err.txt")
}
# The line of the output that starts with $1, tab-separated fields and all.
line() { grep -P "^$1" "$work/out.txt" | head -1; }

for name in vostok_icecore_co2.txt vostok_icecore_deutnat.txt vostok_icecore_dustnat.txt Greenland_volcano.txt; do
  cp "$source_dir/data/$name" "$work/"
done

# A small record in the NOAA template layout: a gas age in years CE, CO2 with one missing
# value (-999), a text column.
printf '%s\n' '# Test core CO2' '# Site_Information' '#   Site_Name: Test Dome' \
  '##age_gas	gas age,,,year CE,,,,,N' '##co2	CO2,,,ppm,,,,,N' '##note	note,,,,,,,,C' \
  '# Missing_Values: -999' 'age_gas	co2	note' '1900	290	ok' '1800	-999	gap' '1700	280.5	ok' \
  >"$work/core.txt"

# /describe: every line the record gives, exactly; no display, no data files needed.
run /describe "$work/core.txt"
status=$?
[ "$status" -eq 0 ] || fail "/describe ended with $status: $(cat "$work/err.txt")"
expected=$(printf '%s\n' 'format	NOAA template' 'title	Test core CO2' 'site	Test Dome' \
  'table	1	data	data	3	loaded' \
  'column	1	1	age_gas	year CE	age	3	0	1700	1900' \
  'column	1	2	co2	ppm	value	2	1	280.5	290' \
  'column	1	3	note		text	3	0		')
got=$(grep -v '^note' "$work/out.txt")
[ "$got" = "$expected" ] || fail "/describe printed:
$got
expected:
$expected"

# A file that cannot be read: status 1, the reason naming the file, nothing on standard output.
run /describe "$work/missing.txt"
status=$?
[ "$status" -eq 1 ] || fail "/describe of a missing file ended with $status"
grep -q "missing.txt" "$work/err.txt" || fail "the message does not name the file: $(cat "$work/err.txt")"
[ -s "$work/out.txt" ] && fail "/describe of a missing file printed: $(cat "$work/out.txt")"
printf 'just some words\nand more words\n' >"$work/prose.txt"
run /describe "$work/prose.txt"
[ $? -eq 1 ] || fail "/describe of prose did not end with 1"
grep -q "prose.txt" "$work/err.txt" || fail "the message does not name the prose file: $(cat "$work/err.txt")"

# /add with /export: the record's column in the plotted data table, its gap an empty cell.
run /data "$work" /add "$work/core.txt" /columns co2 /xaxis air /export "$work/fig.csv"
status=$?
[ "$status" -eq 0 ] || fail "/add with /export ended with $status: $(cat "$work/err.txt")"
python3 - "$work/fig.csv" <<'PY' || fail "the plotted data table does not hold the record as drawn"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
head = rows[0]
y = head.index("co2 (ppm) - Test Dome")
assert head[y - 1] == "Age of Air [age_gas] (yr BP) [co2 (ppm) - Test Dome]", head[y - 1]
cells = [(r[y - 1], r[y]) for r in rows[1:4]]
assert cells == [("50", "290"), ("150", ""), ("250", "280.5")], cells
PY

# An age unit the program does not read: the figure draws the values as given and says so on
# standard error and in its legend; /xunit gives the unit, and nothing is said.
printf '%s\n' 'age (foo),v (ppm)' '1,10' '2,20' >"$work/odd.csv"
run /data "$work" /add "$work/odd.csv" /export "$work/odd.png"
status=$?
[ "$status" -eq 0 ] || fail "/add of a record with an unread unit ended with $status: $(cat "$work/err.txt")"
grep -q '^warning: odd.csv: v (ppm) - odd: x unit not read: age unit "foo"' "$work/err.txt" ||
  fail "no warning of the unread unit: $(cat "$work/err.txt")"
run /data "$work" /add "$work/odd.csv" /xunit ka BP /export "$work/odd.csv.csv"
status=$?
[ "$status" -eq 0 ] || fail "/xunit ka BP ended with $status: $(cat "$work/err.txt")"
grep -q "x unit not read" "$work/err.txt" && fail "a unit given is still said to be unread: $(cat "$work/err.txt")"
python3 - "$work/odd.csv.csv" <<'PY' || fail "/xunit ka BP did not convert the ages"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
y = rows[0].index("v (ppm) - odd")
assert rows[0][y - 1] == "Age [age] (yr BP) [v (ppm) - odd]", rows[0][y - 1]
assert [r[y - 1] for r in rows[1:3]] == ["1000", "2000"], rows[1:3]
PY
run /data "$work" /add "$work/odd.csv" /xunit moons /export "$work/none.png"
[ $? -eq 1 ] || fail "/xunit moons did not end with 1"
grep -q 'odd.csv: the x unit "moons" is not one the program reads' "$work/err.txt" ||
  fail "/xunit moons: $(cat "$work/err.txt")"

# /compare of two series on different ages says which x each is on.
run /data "$work" /xaxis air /compare "CO2 (ppmv)" "Delta T (K)"
[ $? -eq 0 ] || fail "/compare on the age of air: $(cat "$work/err.txt")"
grep -q '^warning: "CO2 (ppmv)" is compared on its age of air, "Delta T (K)" on its age of ice$' "$work/err.txt" ||
  fail "/compare does not say which x each series is on: $(cat "$work/err.txt")"

# A record that cannot be read stops the figure: status 1, the file named, nothing written.
run /data "$work" /add "$work/missing.txt" /export "$work/none.png"
status=$?
[ "$status" -eq 1 ] || fail "/add of a missing file ended with $status"
grep -q "missing.txt" "$work/err.txt" || fail "the /add message does not name the file: $(cat "$work/err.txt")"
[ -e "$work/none.png" ] && fail "a figure was written although a record could not be read"
run /data "$work" /columns co2 /export "$work/none.png"
[ $? -eq 1 ] || fail "/columns without /add did not end with 1"
grep -q "/columns chooses columns of the /add before it" "$work/err.txt" || fail "/columns alone: $(cat "$work/err.txt")"

# The published files: one per format is described, and Vostok's data with EPICA Dome C's
# deuterium and the Antarctic CO2 composite makes one stacked figure.
if [ -d "$archive" ]; then
  for file in noaa-template/antarctica2015co2composite.txt noaa-legacy/edc3deuttemp2007_utf8.txt \
    pangaea/neem2011s1_aerosol_sigl2022.tab lipd/Ant-WAIS-Divide.Severinghaus.2012.lpd \
    lipd/plain-jsonld-csv/GISP2.alley.2000; do
    run /describe "$archive/$file"
    [ $? -eq 0 ] || fail "/describe $file: $(cat "$work/err.txt")"
    grep -qP '^column\t1\t1\t' "$work/out.txt" || fail "/describe $file printed no first column"
  done
  run /data "$work" /add "$archive/noaa-legacy/edc3deuttemp2007_utf8.txt" /columns Deuterium \
    /add "$archive/noaa-template/antarctica2015co2composite.txt" /columns co2_ppm \
    /stacked /size 1200x1500 /export "$work/epica.png"
  [ $? -eq 0 ] || fail "the Vostok and EPICA figure: $(cat "$work/err.txt")"
  [ -s "$work/epica.png" ] || fail "the Vostok and EPICA figure was not written"

  # Law Dome's CO2 gives its ages in years of the Common Era: drawn as years before 1950.
  law="$archive/noaa-template/law2018co2.txt"
  run /describe "$law"
  [ $? -eq 0 ] || fail "/describe law2018co2.txt: $(cat "$work/err.txt")"
  grep -qP '^note\tcolumn age_CO2 of table 1: drawn as years before 1950 \(BP\) = 1950 - value' "$work/out.txt" ||
    fail "/describe law2018co2.txt does not say how its gas age is drawn: $(grep '^note' "$work/out.txt")"
  run /data "$work" /xaxis air /add "$law" /columns CO2ppm /export "$work/law.csv"
  [ $? -eq 0 ] || fail "law2018co2.txt as a CSV table: $(cat "$work/err.txt")"
  python3 - "$law" "$work/law.csv" <<'PY' || fail "the Law Dome CO2 is not drawn at 1950 - year"
import csv, sys
lines = [l.rstrip("\r\n") for l in open(sys.argv[1], encoding="utf-8") if not l.startswith("#")]
head = lines[0].split("\t")
age, co2 = head.index("age_CO2"), head.index("CO2ppm")
want = sorted((1950 - float(r.split("\t")[age]), float(r.split("\t")[co2])) for r in lines[1:] if r.strip())
rows = list(csv.reader(open(sys.argv[2], encoding="utf-8")))
y = next(i for i, h in enumerate(rows[0]) if h.startswith("CO2ppm"))
assert rows[0][y - 1].startswith("Age of Air [age_CO2] (yr BP)"), rows[0][y - 1]
got = sorted((float(r[y - 1]), float(r[y])) for r in rows[1:] if r[y - 1] and r[y])
assert len(got) == len(want) and all(abs(a - c) < 1e-9 and abs(b - d) < 1e-9 for (a, b), (c, d) in zip(got, want)), (got[:3], want[:3])
assert min(x for x, _ in got) < 0, "the years after 1950 are not negative ages"
PY
  # Two age columns, raw and calibrated radiocarbon ages: the calibrated one by default, the
  # raw one with /xcolumn; the table's x header names the column used.
  for choice in "" "Age dated"; do
    run /data "$work" /add "$archive/pangaea/md98-2177_radiocarbon_khider2011.tab" /columns "Age e" \
      ${choice:+/xcolumn "$choice"} /export "$work/md98.csv"
    [ $? -eq 0 ] || fail "MD98-2177 with /xcolumn '$choice': $(cat "$work/err.txt")"
    python3 - "$work/md98.csv" "${choice:-Age}" <<'PY' || fail "MD98-2177 drawn against the wrong age ('$choice')"
import csv, sys
head = next(csv.reader(open(sys.argv[1], encoding="utf-8")))
x = [h for h in head if h.endswith("[Age e (\u00b1) - MD98-2177]") or "[Age e" in h][0]
assert x.split(" (yr BP)")[0].endswith("[" + sys.argv[2] + "]"), x
PY
  done
else
  echo "the published archive files are not at $archive: their checks are left out"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
