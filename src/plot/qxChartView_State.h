// What the chart view keeps of its drawing, shared by the view's parts (qxChartView.cpp,
// the stack in qxChartView_Stack.cpp, the figure legend in qxChartView_FigureLegend.cpp). For
// the view's own files only.
#pragma once

#include "qxChartView.h"
#include "qxValueMarks.h"

#include <QBrush>
#include <QPointer>

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

namespace qxChartViewParts {

// The least margin above and below a panel's plot area.
constexpr int PanelGap = 8;
// The least width of a panel's plot area, room for the tick labels of the shared axis.
constexpr int MinPanelWidth = 280;

} // namespace qxChartViewParts

// What the view has drawn of one series: its plottable (a graph while x never decreases,
// else a curve) on a layer of its own, and the data revision it shows.
struct TSeriesDrawing {
    // The series drawn, to know when one was removed before it.
    const TLineSeries *Source = nullptr;
    QPointer<QCPLayer> Layer;
    QPointer<QCPAbstractPlottable> Plottable;
    QPointer<TValueMarks> Marks;
    std::uint64_t DataRevision = 0;
    bool HasData = false;
    bool IsGraph = false;
    // The vertical range of the series' panel in the stack, once zoomed or panned.
    bool PanelManual = false;
    QCPRange PanelRange;
};

struct TqxChartView::TDrawState {
    // The title row at the top of the plot layout; null while the chart has no title lines.
    QPointer<QCPTextElement> Title;
    std::vector<TSeriesDrawing> Series;
    QBrush Background;
    // The model's style revision at the last redraw; 0 before the first.
    std::uint64_t StyleRevision = 0;
    bool Drawn = false;
    QCPRange Ranges[4];
    int DataUpdates = 0;
    int FullRedraws = 0;
    int PointsRedraws = 0;
    // The overlay's plot area, kept out of the layout while the stack is shown.
    QPointer<QCPAxisRect> Main;
    // The stack's panels top to bottom and the series of each (-1 for the empty panel).
    bool StackShown = false;
    std::vector<QPointer<QCPAxisRect>> Panels;
    std::vector<int> PanelSeries;
    QPointer<QCPMarginGroup> Margins;
    // A panel's least height changed: the widget's minimum size follows.
    bool MinimumChanged = false;
    // The plot took a new size while a drawing was pending: that drawing draws everything.
    bool SizePending = false;
};
