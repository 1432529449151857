// The names a series goes by wherever it is shown: the readout, the stack's panels, the
// plotted data table, the figure legend, the status line and the analysis.
#pragma once

#include "qxChartModel.h"

#include <QString>

#include <string>

// The caption a series goes by in panels, tables and the readout: its title, else its
// identifier, else "Series <index>".
std::string SeriesCaption(const TLineSeries &Series, int Index);
// The caption followed by what was done to the values drawn ("Delta T (K) × 10 + 250"), as
// panels, tables and figure legends name a series; on the screen (ToScreenText of the caption).
QString SeriesFigureCaption(const TLineSeries &Series, int Index);
