#!/usr/bin/env bash
# Holds the source folders to what each may use, on the sources and on built programs.
#
#   layout_check.sh SOURCE_DIR QTWIDGETS_HEADER_DIR --no-widgets PROGRAM... --no-qcustomplot PROGRAM...
#                   [--no-qt PROGRAM...]
#
# 1. No file in the folders below the widgets (common, platform, chartmodel, datafiles, records,
#    chronology and analysis) nor in the workspace includes a Qt Widgets header: a name from
#    QTWIDGETS_HEADER_DIR ("QWidget", "qwidget.h") or one under "QtWidgets/". The analysis
#    folder includes no Qt header at all.
# 2. qcustomplot.h is included only by the plotting folder and by the chart model's point
#    storage (src/chartmodel/qxSeriesData.h), and that header only by the chart model's
#    sources and the plotting folder. The chart view's own headers for its parts
#    (src/plot/qxChartView_*.h) are included only by the view's files (src/plot/qxChartView*).
#    Likewise the LiPD reader's parts (src/records/qxLipd_*.h) only by the reader's files
#    (src/records/qxLipd*), the records folder's byte count (qxLaneCount.h) only inside that
#    folder, and libzip's zip.h only by the LiPD reader's file access (qxLipd_Files.cpp).
# 3. The programs after --no-widgets load no Qt Widgets, Qt Gui, Print Support or QCustomPlot
#    library (ldd, so libraries pulled in by other libraries count too); the programs after
#    --no-qcustomplot load no QCustomPlot library; the programs after --no-qt load no Qt library.
set -uo pipefail

src="$1/src"
widgets_headers="$2"
shift 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -d "$widgets_headers" ] || { echo "no Qt Widgets header folder at $widgets_headers"; exit 1; }
[ -d "$src/chartmodel" ] || { echo "no source folder at $src"; exit 1; }

# 1. Qt Widgets headers below the widgets.
widget_names=$(ls "$widgets_headers")
for folder in common platform chartmodel datafiles records chronology analysis workspace; do
  [ -d "$src/$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    rest="${line#*:}"
    lineno="${rest%%:*}"
    header=$(sed -E 's/^[^#]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"${rest#*:}")
    if [[ "$header" == QtWidgets/* || "$header" == QtWidgets ]] ||
      { [[ "$header" != */* ]] && grep -qxF "$header" <<<"$widget_names"; }; then
      fail "$file:$lineno includes the Qt Widgets header <$header>"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$src/$folder" --include='*.h' --include='*.cpp')
done
# No Qt header at all in the analysis folder: a "Q..." name, one under "Qt.../", or a
# lower-case "q....h" that is not one of the folder's own files.
if [ -d "$src/analysis" ]; then
  while IFS= read -r line; do
    file="${line%%:*}"
    rest="${line#*:}"
    lineno="${rest%%:*}"
    header=$(sed -E 's/^[^#]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"${rest#*:}")
    [ -f "$src/analysis/$header" ] && continue
    if [[ "$header" =~ ^Q[A-Za-z]*$ || "$header" == Qt*/* || "$header" =~ ^q[a-z_]+\.h$ ]]; then
      fail "$file:$lineno includes the Qt header <$header> in the analysis folder"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$src/analysis" --include='*.h' --include='*.cpp')
fi

# 2. qcustomplot.h and the point storage.
while IFS= read -r file; do
  case "$file" in
    "$src/plot/"* | "$src/chartmodel/qxSeriesData.h") ;;
    *) fail "$file includes qcustomplot.h outside the plotting folder" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]qcustomplot\.h[>"]' "$src")
while IFS= read -r file; do
  case "$file" in
    "$src/plot/"* | "$src/chartmodel/"*.cpp) ;;
    *) fail "$file includes the point storage qxSeriesData.h" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*"qxSeriesData\.h"' "$src")
while IFS= read -r file; do
  case "$file" in
    "$src/plot/qxChartView"*) ;;
    *) fail "$file includes a header of the chart view's parts (qxChartView_*.h)" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]qxChartView_[A-Za-z]+\.h[>"]' "$src")
while IFS= read -r file; do
  case "$file" in
    "$src/records/qxLipd"*) ;;
    *) fail "$file includes a header of the LiPD reader's parts (qxLipd_*.h)" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]qxLipd_[A-Za-z]+\.h[>"]' "$src")
while IFS= read -r file; do
  case "$file" in
    "$src/records/"*) ;;
    *) fail "$file includes the records folder's own qxLaneCount.h" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]qxLaneCount\.h[>"]' "$src")
while IFS= read -r file; do
  case "$file" in
    "$src/records/qxLipd_Files.cpp") ;;
    *) fail "$file includes libzip's zip.h outside the LiPD reader's file access" ;;
  esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]zip\.h[>"]' "$src")

# 3. Libraries the built programs load.
forbidden=""
for arg in "$@"; do
  case "$arg" in
    --no-widgets) forbidden='libQt6Widgets|libQt6Gui|libQt6PrintSupport|libQCustomPlot' ;;
    --no-qcustomplot) forbidden='libQCustomPlot' ;;
    --no-qt) forbidden='libQt6|libQCustomPlot' ;;
    *)
      [ -n "$forbidden" ] || { echo "a program before --no-widgets, --no-qcustomplot or --no-qt: $arg"; exit 1; }
      if ! libs=$(ldd "$arg" 2>&1); then
        fail "ldd $arg: $libs"
        continue
      fi
      if grep -q 'not found' <<<"$libs"; then
        fail "$arg: a library is not found: $(grep 'not found' <<<"$libs" | head -1)"
      fi
      loaded=$(grep -oE "($forbidden)[^ ]*" <<<"$libs" | sort -u | tr '\n' ' ')
      if [ -n "$loaded" ]; then
        fail "$(basename "$arg") loads $loaded"
      else
        echo "ok: $(basename "$arg") loads none of ${forbidden//|/, }"
      fi
      ;;
  esac
done

if [ "$failures" -gt 0 ]; then
  echo "$failures layout rule(s) broken"
  exit 1
fi
echo "layout rules hold"
