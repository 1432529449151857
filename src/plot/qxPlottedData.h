// The plotted data of a chart as a table: the shown series, as they are drawn (scaled values
// included), side by side in comma-separated text that spreadsheets and data tools read as it
// is.
//
// The header line names two columns per shown series, in series order: its x quantity with the
// series in brackets ("Age of Ice (yr BP) [CO2 (ppmv)]") and its caption followed by what was
// done to the values ("Delta T (K) × 10 + 250"). Every name is unique: a caption that two
// series share gets " #2", " #3", ... Then one line per point index follows; a series with fewer points leaves its two
// cells empty. Numbers are written with "." and the shortest digits that read back as the same
// double (at most 17 significant digits); texts holding a comma, a quote, a line break or
// blanks at either end are quoted, with quotes doubled.
#pragma once

#include <QIODevice>

#include "qxCsvText.h"
#include "qxNumText.h"

#include <functional>
#include <string>

class TChart;
class TqxChartView;

// The table's numbers are RoundTripNumberText (qxNumText.h), its names CsvField (qxCsvText.h).

// Writes the table of Chart's shown series to Out; XCaption names the x quantity of a series
// by index. False when Out refuses the bytes.
bool WritePlottedData(QIODevice &Out, const TChart &Chart, const std::function<std::string(int)> &XCaption);

// Writes the table of the series the view shows to FileName through the export's checked
// writer (see WriteExportFile): a temporary file renamed over it when complete. The x quantity
// of a series comes from the view's SeriesXCaption, else the title of the horizontal axis the
// series is drawn against, else "x". Raises EqxError "Cannot create file <name>[: <reason>]"
// when the file cannot be written, and the export's refusal for a target that is no file.
void SavePlottedData(TqxChartView &Chart, const std::string &FileName);
