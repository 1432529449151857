#!/usr/bin/env bash
# Figures say what they draw, run as a user runs the program (on the bundled sample data):
#   - a series the figure cannot draw is named on standard error with the reason, as a
#     "warning: ..." line, and the status stays 0 (a record without depth, a data file
#     without records, a title line in another language, a SeriesType no reader knows);
#   - rows a data file's reading ignored for their field count are counted the same way;
#   - an overlay figure carries a legend of the series drawn, with what was done to their
#     values, as text in PDF and SVG; "/legend no" and the settings key leave it out.
#
#   figure_truth.sh PROGRAM SOURCE_DIR
set -u

program="$1"
source_dir="$2"

# shellcheck source=SCRIPTDIR/cli_common.sh
. "$(dirname "$0")/cli_common.sh"

# A fresh copy of the sample data in "$work/d".
fresh() {
  rm -rf "$work/d"
  mkdir "$work/d"
  cp "$source_dir"/data/*.txt "$work/d/"
}

# Runs the program without a display on the data in "$work/d", the settings file given in
# INI (default: an empty one, the built-in settings).
: >"$work/none.ini"
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" /ini "${INI:-$work/none.ini}" /data "$work/d" "$@" >"$work/out.txt" 2>"$work/err.txt")
}

# expect_warning NAME WARNING ARGS...: status 0, the figure written, the warning on stderr.
expect_warning() {
  local name="$1" warning="$2"
  shift 2
  run "$@"
  local code=$?
  [ "$code" -eq 0 ] || fail "$name: exit status $code: $(cat "$work/err.txt")"
  grep -qxF "warning: $warning" "$work/err.txt" || fail "$name: standard error was '$(cat "$work/err.txt")'"
}

dust_title="Ice age (GT4)\\tDust Conc (ppm)"
deut_title="Depth corrected\\tIce age (GT4)\\tdeut\\tdeltaTS"

fresh
expect_warning "dust on depth" "Dust (ppm) is not drawn: no depth in this record" /export f.png /xaxis depth
run /export f.png
grep -q "warning" "$work/err.txt" && fail "age of ice: a warning where all is drawn: $(cat "$work/err.txt")"

fresh
: >"$work/d/vostok_icecore_dustnat.txt"
expect_warning "empty file" \
  "Dust (ppm) is not drawn: vostok_icecore_dustnat.txt gave no records (its column title line \"$dust_title\" was not found)" \
  /export f.png

fresh
printf 'Vostok dust\r\n\r\nIce age (GT4)\tDust Conc (ppm)\r\n' >"$work/d/vostok_icecore_dustnat.txt"
expect_warning "header only" "Dust (ppm) is not drawn: vostok_icecore_dustnat.txt gave no records" /export f.png

fresh
sed -i 's/^Depth corrected\tIce age (GT4)\tdeut\tdeltaTS$/Profondeur corrig\xe9e\t\xc2ge glace (GT4)\tdeut\tdeltaTS/' \
  "$work/d/vostok_icecore_deutnat.txt"
expect_warning "title in another language" \
  "Delta T (K) is not drawn: vostok_icecore_deutnat.txt gave no records (its column title line \"$deut_title\" was not found)" \
  /export f.png

fresh
printf '[Series CO2]\nSeriesType = CO3\n' >"$work/unknown.ini"
INI="$work/unknown.ini" expect_warning "unknown SeriesType" \
  "CO2 (ppmv) is not drawn: SeriesType \"CO3\" is not a quantity of vostok_icecore_co2.txt" /export f.png

fresh
lines=$(wc -l <"$work/d/vostok_icecore_co2.txt")
printf '3000 200000 199000\n3001 200010 199010 250 7\n' >>"$work/d/vostok_icecore_co2.txt"
expect_warning "ignored rows" \
  "vostok_icecore_co2.txt: 2 rows with another number of fields than 4 were ignored (lines $((lines + 1)), $((lines + 2)))" \
  /export f.png

# The legend of an overlay figure, as text in a PDF and an SVG.
fresh
run /export legend.pdf
[ $? -eq 0 ] || fail "legend pdf: $(cat "$work/err.txt")"
text="$(pdftotext -enc UTF-8 "$work/legend.pdf" - 2>&1 | tr '\n' '|')"
for caption in "CO2 (ppmv)" "d-Depth (cm/yr)" "Delta AgeIce (yr)" "Delta AgeAir (yr)" "Delta T (K) × 10 + 250" \
  "Dust (ppm) × 100 + 200"; do
  case "$text" in
    *"$caption"*) ;;
    *) fail "legend pdf: no '$caption' in: $text" ;;
  esac
done
case "$text" in
  *"Delta Air (yr)"*) fail "legend pdf: the hidden series is in the legend: $text" ;;
esac
run /export legend.svg
[ $? -eq 0 ] || fail "legend svg: $(cat "$work/err.txt")"
grep -q "Delta T (K) × 10 + 250" "$work/legend.svg" || fail "legend svg: no legend text"
run /export nolegend.pdf /legend no
text="$(pdftotext -enc UTF-8 "$work/nolegend.pdf" - 2>&1 | tr '\n' '|')"
case "$text" in
  *"CO2 (ppmv)"*) fail "/legend no: a legend in: $text" ;;
esac
printf '[Chart]\nFigureLegend = no\n' >"$work/nolegend.ini"
INI="$work/nolegend.ini" run /export nolegend2.pdf
text="$(pdftotext -enc UTF-8 "$work/nolegend2.pdf" - 2>&1 | tr '\n' '|')"
case "$text" in
  *"CO2 (ppmv)"*) fail "FigureLegend = no: a legend in: $text" ;;
esac
# The stack has titled panels and no legend; in it deltaT is drawn as measured.
run /export stack.pdf /stacked
text="$(pdftotext -enc UTF-8 "$work/stack.pdf" - 2>&1 | tr '\n' ' ')"
case "$text" in
  *"× 10 + 250"*) fail "stack: deltaT drawn stretched: $text" ;;
esac
printf '[Chart]\nStackUnscaled = no\n' >"$work/stretched.ini"
INI="$work/stretched.ini" run /export stack2.pdf /stacked
text="$(pdftotext -enc UTF-8 "$work/stack2.pdf" - 2>&1 | tr '\n' ' ')"
case "$text" in
  *"× 10 + 250"*) ;;
  *) fail "StackUnscaled = no: the stretch is not in the panel's title: $text" ;;
esac

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "PASS"
