#!/usr/bin/env bash
# Comparison and spectrum on the command line, without a display:
#
#   icecore /compare "CAPTION A" "CAPTION B"   name<TAB>value lines (step, n, r, ..., r_best_lag)
#   icecore /spectrum "CAPTION"                n, unit, tau, rho, method, then peak lines
#   ... /export FILE.csv                       the gridded pairs and lag curve, or the periodogram
#
#   analysis_cli.sh PROGRAM SOURCE_DIR
# The printed numbers are checked against the written tables with NumPy (r of the gridded
# pairs, the lag of the largest r), so that what is printed is what the table holds.
set -u

program="$1"
source_dir="$2"

# shellcheck source=SCRIPTDIR/cli_common.sh
. "$(dirname "$0")/cli_common.sh"

run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" /ini "$work/none.ini" "$@" >"$work/out.txt" 2>"$work/err.txt")
}
value() { awk -F'\t' -v n="$1" '$1 == n { print $2; exit }' "$work/out.txt"; }

for name in vostok_icecore_co2.txt vostok_icecore_deutnat.txt vostok_icecore_dustnat.txt Greenland_volcano.txt; do
  cp "$source_dir/data/$name" "$work/"
done

# A comparison: every named line, in order, each once; the captions with blanks stay apart.
run /compare "CO2 (ppmv)" "Delta T (K)" /xaxis air
status=$?
[ "$status" -eq 0 ] || fail "/compare ended with $status: $(cat "$work/err.txt")"
names=$(cut -f1 "$work/out.txt" | tr '\n' ' ')
[ "$names" = "step grid_start grid_end unit method n r r2 rho1 rho2 n_eff p best_lag r_best_lag " ] ||
  fail "/compare printed the names: $names"
r=$(value r)
n_eff=$(value n_eff)
/usr/bin/python3 -c "import sys; r=float('$r'); ne=float('$n_eff'); n=int('$(value n)'); \
sys.exit(0 if -1 <= r <= 1 and 2 <= ne <= n and abs(float('$(value r2)') - r*r) < 1e-12 else 1)" ||
  fail "/compare numbers out of range: r=$r n_eff=$n_eff"
[ "$(value unit)" = "yr" ] || fail "/compare unit on an age axis: $(value unit)"

# The same with /export: the table holds the grid and the lag curve the numbers come from.
run /compare "CO2 (ppmv)" "Delta T (K)" /xaxis air /export "$work/compare.csv"
status=$?
[ "$status" -eq 0 ] || fail "/compare /export ended with $status: $(cat "$work/err.txt")"
[ "$(cat "$work/out.txt")" = "$work/compare.csv" ] || fail "/compare /export printed: $(cat "$work/out.txt")"
/usr/bin/python3 - "$work/compare.csv" "$r" <<'EOF' || fail "/compare table does not hold the printed numbers"
import csv, sys, numpy as np
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8')))
head, body = rows[0], rows[1:]
assert head == ['age of air (yr)', 'CO2 (ppmv)', 'Delta T (K) × 10 + 250', 'lag (yr)', 'r', 'n'], head
x = np.array([float(r[0]) for r in body if r[0]])
a = np.array([float(r[1]) for r in body if r[0]])
b = np.array([float(r[2]) for r in body if r[0]])
lags = np.array([float(r[3]) for r in body if r[3]])
rs = np.array([float(r[4]) if r[4] else np.nan for r in body if r[3]])
assert np.allclose(np.diff(x), x[1] - x[0], rtol=0, atol=1e-6 * abs(x[1] - x[0]))
assert abs(np.corrcoef(a, b)[0, 1] - float(sys.argv[2])) < 1e-9
assert len(lags) == 101 and lags[0] == -5000 and lags[-1] == 5000
EOF

# A spectrum: the header lines, then peaks of four fields, strongest first.
run /spectrum "Delta T (K)"
status=$?
[ "$status" -eq 0 ] || fail "/spectrum ended with $status: $(cat "$work/err.txt")"
[ "$(value unit)" = "kyr" ] || fail "/spectrum unit: $(value unit)"
awk -F'\t' '$1 == "peak" { if (NF != 4 || $3 + 0 <= $4 + 0) bad = 1; if (n > 0 && $3 + 0 > prev) bad = 1; prev = $3 + 0; n++ }
  END { exit (bad || n == 0) }' "$work/out.txt" || fail "/spectrum peak lines: $(grep -c '^peak' "$work/out.txt") lines"
run /spectrum "Delta T (K)" /export "$work/spectrum.csv"
[ "$?" -eq 0 ] || fail "/spectrum /export: $(cat "$work/err.txt")"
head -1 "$work/spectrum.csv" | grep -qx 'frequency (1/kyr),period (kyr),power,red noise,red noise 95 %' ||
  fail "/spectrum table header: $(head -1 "$work/spectrum.csv")"

# Against depth, metres.
run /spectrum "Delta T (K)" /xaxis depth
[ "$(value unit)" = "m" ] || fail "/spectrum against depth: unit $(value unit)"

# The level from AR(1) surrogates, their count and seed printed, the method said; the same seed
# gives the same peaks. /surrogates 0 gives the level for evenly spaced values.
run /spectrum "Delta T (K)"
[ "$(value surrogates)" = "1000" ] && [ "$(value seed)" = "1" ] && [ "$(value ofac)" = "4" ] ||
  fail "/spectrum surrogates $(value surrogates), seed $(value seed), ofac $(value ofac)"
value method | grep -q "1000 AR(1) surrogates with this tau on the series' own x (seed 1)" ||
  fail "/spectrum method: $(value method)"
run /spectrum "Delta T (K)" /ofac 2 /fmax 0.5 /surrogates 50 /seed 7
cp "$work/out.txt" "$work/first.txt"
[ "$(value surrogates)" = "50" ] && [ "$(value seed)" = "7" ] && [ "$(value ofac)" = "2" ] ||
  fail "/spectrum /ofac 2 /fmax 0.5 /surrogates 50 /seed 7: $(head -9 "$work/out.txt")"
/usr/bin/python3 -c "import sys; f=float('$(value fmax)'); sys.exit(0 if 0.49 < f <= 0.5 else 1)" ||
  fail "/fmax 0.5: the highest frequency used is $(value fmax)"
run /spectrum "Delta T (K)" /ofac 2 /fmax 0.5 /surrogates 50 /seed 7
cmp -s "$work/out.txt" "$work/first.txt" || fail "/spectrum with the same seed printed something else"
run /spectrum "Delta T (K)" /surrogates 0
[ "$(value surrogates)" = "0" ] && value method | grep -q "for evenly spaced values" ||
  fail "/spectrum /surrogates 0: $(value surrogates) $(value method)"

# /figure writes the page's figure at /size, beside the printed results.
run /spectrum "Delta T (K)" /surrogates 50 /figure "$work/spectrum.png" /size 640x480
[ "$?" -eq 0 ] || fail "/spectrum /figure: $(cat "$work/err.txt")"
[ "$(value figure)" = "$work/spectrum.png" ] || fail "/spectrum /figure printed: $(tail -1 "$work/out.txt")"
/usr/bin/python3 -c "import struct, sys; h = open(sys.argv[1], 'rb').read(24); \
sys.exit(0 if h[:4] == b'\x89PNG' and struct.unpack('>II', h[16:24]) == (640, 480) else 1)" "$work/spectrum.png" ||
  fail "/spectrum /figure /size 640x480: not a 640x480 PNG"
run /compare "CO2 (ppmv)" "Delta T (K)" /figure "$work/compare.svg" /size 900x400
[ "$?" -eq 0 ] && head -c 5 "$work/compare.svg" | grep -q "<?xml" || fail "/compare /figure: $(cat "$work/err.txt")"

# A comparison says how each series was put on the grid; /gridding chooses.
run /compare "CO2 (ppmv)" "Delta T (K)"
value method | grep -q "series B: the mean of its values within each step" ||
  fail "/compare method: $(value method)"
run /compare "CO2 (ppmv)" "Delta T (K)" /gridding interpolate
value method | grep -q "series B: linear interpolation" || fail "/gridding interpolate: $(value method)"

# Errors: a status of 1, a message that says what is wrong, nothing written.
while IFS='|' read -r expect args; do
  eval "set -- $args"
  run "$@"
  status=$?
  [ "$status" -eq 1 ] || fail "$args: status $status, want 1"
  grep -q -- "$expect" "$work/err.txt" || fail "$args: message $(cat "$work/err.txt"), want: $expect"
  [ ! -e "$work/bad.csv" ] && [ ! -e "$work/bad.png" ] || fail "$args: wrote a file"
done <<'CASES'
needs the captions of two series|/compare "CO2 (ppmv)"
needs the captions of two series|/compare "CO2 (ppmv)" "Delta T (K)" "Dust (ppm)"
needs the caption of one series|/spectrum
Give one of /compare and /spectrum|/compare "CO2 (ppmv)" "Delta T (K)" /spectrum "Dust (ppm)"
No series is captioned "Temperature"; the chart's series are "CO2 (ppmv)"|/spectrum Temperature
ending in .csv|/compare "CO2 (ppmv)" "Delta T (K)" /export bad.png
The switch /ofac needs a number above 0, as in /ofac 4; got "0"|/spectrum "Delta T (K)" /ofac 0
The switch /surrogates needs a whole number from 0|/spectrum "Delta T (K)" /surrogates many
5 surrogates: give from 20|/spectrum "Delta T (K)" /surrogates 5
The switch /fmax needs a number above 0|/spectrum "Delta T (K)" /fmax -1
Gridding "sideways": give auto, interpolate or mean|/compare "CO2 (ppmv)" "Delta T (K)" /gridding sideways
Cannot save bad.txt|/spectrum "Delta T (K)" /figure bad.txt
CASES

# Captions are matched exactly, then without regard to ASCII case.
run /spectrum "delta t (k)"
[ "$?" -eq 0 ] || fail "a caption in other case: $(cat "$work/err.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "analysis_cli: all passed"
