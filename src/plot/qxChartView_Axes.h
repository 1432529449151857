// The chart view's axes on QCustomPlot, shared by the view's parts (the overlay in
// qxChartView.cpp, the stack's panels in qxChartView_Stack.cpp): the range an axis shows, an
// axis styled as a chart axis of the model, and the texts and tick counts fitted to the size
// the plot is drawn at. For the view's own files only.
#pragma once

#include "qxChartModel.h"

#include <QFont>
#include <QString>

#include <qcustomplot.h>

namespace qxChartViewParts {

// The range an axis shows over values from Lo to Hi (Have false: no values). A range that would
// be empty or a single value is widened so the axis still has a scale, and a logarithmic
// range is kept above zero.
QCPRange SpanRange(bool Have, double Lo, double Hi, bool Logarithmic);

// The range an axis shows: an automatic axis spans its data.
QCPRange AxisRange(const TChartAxis &Axis);

// Widens Lo..Hi to take in one coordinate's extent of a series; a logarithmic axis spans the
// values above zero only.
void IncludeExtent(const TValueExtent &E, bool Logarithmic, bool &Any, double &Lo, double &Hi);

// A text and its font as the chart styles them, kept on the element (an axis' title, the
// chart's title) so that fitting them into a small figure always starts again from them.
inline constexpr const char *StyledText = "qxStyledText";
inline constexpr const char *StyledFont = "qxStyledFont";

// An axis' title as styled, in Font, or in the font it was styled in before.
void SetAxisTitle(QCPAxis *Axis, const QString &Text, const QFont &Font);
void SetAxisTitle(QCPAxis *Axis, const QString &Text);

// Styles Target as the chart's axis Source: shown or not, its grid, its title, its scale and
// tick labels (divided by the axis' label divisor), its direction and its range.
void ApplyAxis(QCPAxis *Target, const TChartAxis &Source, bool Visible);

// Fits a plot that was just laid out to its size: every axis asks for as many ticks as its
// length keeps readable, the axes' titles (a vertical one may reach VerticalTitleReach pixels
// into its margins) and the chart's Title get smaller, then shorter, so that none runs past
// its room, and each plot area keeps room at its sides for the end labels of its horizontal
// axes. Fit false (a plot neither on the screen nor drawn into a figure) keeps the titles as
// styled. Where anything changed, the layout is done again with it.
void FitToLayout(QCustomPlot &Plot, QCPTextElement *Title, bool Fit, int VerticalTitleReach);

} // namespace qxChartViewParts
