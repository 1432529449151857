#include "qxChartView.h"

#include "qxChartView_Axes.h"
#include "qxChartView_State.h"
#include "qxControls.h"
#include "qxScreenText.h"

#include <QFontMetricsF>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace qxChartViewParts;

namespace {

// A panel's axis title: the caption, on two lines when it is longer than a low panel is high,
// broken before its unit ("Delta AgeIce" over "(yr)"), else at the blank nearest its middle;
// what was done to the values ("× 10 + 250") on a line of its own below, when it does not fit.
QString PanelCaption(const QString &Caption, const QString &Transform, const QFont &Font)
{
    const double Room = TqxChartView::MinPanelHeight - 8;
    const QFontMetricsF Metrics(Font);
    if (Metrics.horizontalAdvance(Caption + Transform) <= Room)
        return Caption + Transform;
    QString Text = Caption;
    if (Metrics.horizontalAdvance(Caption) > Room) {
        qsizetype Break = -1;
        const qsizetype Unit = Caption.lastIndexOf(QLatin1String(" ("));
        if (Unit > 0)
            Break = Unit;
        else {
            for (qsizetype I = 0; I < Caption.size(); ++I)
                if (Caption[I] == QLatin1Char(' ') &&
                    (Break < 0 || std::abs(I - Caption.size() / 2) < std::abs(Break - Caption.size() / 2)))
                    Break = I;
        }
        if (Break > 0)
            Text = Caption.left(Break) + QLatin1Char('\n') + Caption.mid(Break + 1);
    }
    // The transform on a line of its own; a shift that follows the caption directly (", x +
    // 100") leaves its comma at the end of the caption's line.
    if (Transform.startsWith(QLatin1String(", ")))
        Text += QLatin1String(",\n") + Transform.mid(2);
    else if (!Transform.isEmpty())
        Text += QLatin1Char('\n') + Transform.trimmed();
    return Text;
}

} // namespace

void TqxChartView::SetStacked(bool Value)
{
    if (FStacked == Value)
        return;
    FStacked = Value;
    // Everything is styled again for the other arrangement.
    FState->Drawn = false;
    ScheduleSync();
}

int TqxChartView::PanelCount() const
{
    return static_cast<int>(FState->Panels.size());
}

QCPAxisRect *TqxChartView::Panel(int Index) const
{
    if (Index < 0 || Index >= PanelCount())
        return nullptr;
    return FState->Panels[static_cast<std::size_t>(Index)].data();
}

int TqxChartView::PanelSeries(int Index) const
{
    if (Index < 0 || Index >= PanelCount())
        return -1;
    return FState->PanelSeries[static_cast<std::size_t>(Index)];
}

int TqxChartView::PanelAt(const QPoint &Pos) const
{
    for (int I = 0; I < PanelCount(); ++I)
        if (QCPAxisRect *R = Panel(I); R && R->outerRect().contains(Pos))
            return I;
    return -1;
}

int TqxChartView::PanelOfAxis(const QCPAxis *Axis) const
{
    for (int I = 0; Axis && I < PanelCount(); ++I)
        if (Panel(I) == Axis->axisRect())
            return I;
    return -1;
}

void TqxChartView::SetPanelRange(int Index, double Lo, double Hi)
{
    const int Series = PanelSeries(Index);
    if (Series < 0 || Series >= static_cast<int>(FState->Series.size()) || !(Lo < Hi))
        return;
    TSeriesDrawing &D = FState->Series[static_cast<std::size_t>(Series)];
    D.PanelManual = true;
    D.PanelRange = QCPRange(Lo, Hi);
    ScheduleSync();
}

void TqxChartView::ResetPanelRanges()
{
    for (TSeriesDrawing &D : FState->Series)
        D.PanelManual = false;
    ScheduleSync();
}

void TqxChartView::RemovePanels()
{
    TDrawState &St = *FState;
    // The plottables leave the panels' axes before those go.
    for (TSeriesDrawing &D : St.Series) {
        if (D.Plottable) {
            D.Plottable->setKeyAxis(FPlot->xAxis);
            D.Plottable->setValueAxis(FPlot->yAxis);
        }
    }
    for (const QPointer<QCPAxisRect> &R : St.Panels)
        if (R)
            FPlot->plotLayout()->remove(R);
    St.Panels.clear();
}

void TqxChartView::BuildPanels(const std::vector<int> &Rows)
{
    TDrawState &St = *FState;
    QCPLayoutGrid *Layout = FPlot->plotLayout();
    RemovePanels();
    if (St.Main && St.Main->layout() == Layout)
        Layout->take(St.Main);
    Layout->simplify();
    if (!St.Margins)
        St.Margins = new QCPMarginGroup(FPlot);

    // Below the title, when there is one.
    int Row = Layout->rowCount();
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        auto *R = new QCPAxisRect(FPlot);
        Layout->addElement(Row++, 0, R);
        R->setMarginGroup(QCP::msLeft | QCP::msRight, St.Margins);
        R->setMinimumSize(MinPanelWidth, MinPanelHeight);
        // Narrow gaps between the panels, each side at least PanelGap high.
        R->setMinimumMargins(QMargins(15, PanelGap, 15, PanelGap));
        St.Panels.emplace_back(R);
    }
    St.PanelSeries = Rows;
    St.StackShown = true;
    emit PanelsChanged();
}

void TqxChartView::RestoreOverlay()
{
    TDrawState &St = *FState;
    QCPLayoutGrid *Layout = FPlot->plotLayout();
    RemovePanels();
    St.PanelSeries.clear();
    Layout->simplify();
    if (St.Main && !St.Main->layout())
        Layout->addElement(Layout->rowCount(), 0, St.Main);
    St.StackShown = false;
    emit PanelsChanged();
}

bool TqxChartView::SyncPanels(bool Restyle)
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
    // The shared horizontal range: the bottom axis' own when set, else the extent of every
    // shown series, whichever horizontal axis it has in the overlay.
    const TChartAxis &Bottom = M.BottomAxis();
    QCPRange XRange;
    if (Bottom.Automatic()) {
        bool Any = false;
        double Lo = 0.0, Hi = 0.0;
        for (int I = 0; I < M.SeriesCount(); ++I)
            if (M.Series(I)->Active())
                IncludeExtent(M.Series(I)->Extent(true), Bottom.Logarithmic(), Any, Lo, Hi);
        XRange = SpanRange(Any, Lo, Hi, Bottom.Logarithmic());
    } else {
        XRange = AxisRange(Bottom);
    }

    bool Changed = false;
    // The least height of the panels: the same for all, so that they share the height equally.
    int Need = MinPanelHeight;
    const std::size_t Count = St.Panels.size();
    for (std::size_t P = 0; P < Count; ++P) {
        QCPAxisRect *Panel = St.Panels[P];
        if (!Panel)
            continue;
        const int Index = St.PanelSeries[P];
        const TLineSeries *S = Index >= 0 ? M.Series(Index) : nullptr;
        // A panel's vertical axis takes the scale, direction and grid of the chart axis its
        // series is drawn against in the overlay.
        const TChartAxis &YSource = S && S->VertAxis() == aRightAxis ? M.RightAxis() : M.LeftAxis();
        QCPAxis *X = Panel->axis(QCPAxis::atBottom);
        QCPAxis *Y = Panel->axis(QCPAxis::atLeft);
        if (Restyle) {
            ApplyAxis(X, Bottom, true);
            // The shared axis is labelled once, under the bottom panel.
            const bool Last = P + 1 == Count;
            X->setTickLabels(Last);
            if (!Last)
                SetAxisTitle(X, QString());
            ApplyAxis(Y, YSource, true);
            if (S) {
                const std::string Transform = TransformText(S->Transform());
                SetAxisTitle(Y,
                             PanelCaption(ToScreenText(SeriesCaption(*S, Index)),
                                          QString::fromUtf8(Transform.data(), static_cast<qsizetype>(Transform.size())),
                                          Y->labelFont()));
            } else {
                SetAxisTitle(Y, QString());
            }
            if (S)
                Y->setLabelColor(ToQColor(S->SeriesColor()));
            // Low panels: fewer ticks, so that the tick labels do not crowd.
            Y->ticker()->setTickCount(3);
            // The caption runs up the panel's side, centred on it: the panel is high enough for
            // it to reach at most into its own margins, so that captions of neighbouring panels
            // never run into each other.
            double Longest = 0.0;
            for (const QString &Line : Y->label().split(QLatin1Char('\n')))
                Longest = std::max(Longest, QFontMetricsF(Y->labelFont()).horizontalAdvance(Line));
            Need = std::max(Need, static_cast<int>(std::ceil(Longest)) + 2 - 2 * PanelGap);
            Changed = true;
        }
        if (X->range() != XRange) {
            X->setRange(XRange);
            Changed = true;
        }
        QCPRange YRange;
        const TSeriesDrawing *D = Index >= 0 && Index < static_cast<int>(St.Series.size())
                                      ? &St.Series[static_cast<std::size_t>(Index)]
                                      : nullptr;
        if (D && D->PanelManual) {
            YRange = D->PanelRange;
        } else {
            bool Any = false;
            double Lo = 0.0, Hi = 0.0;
            if (S)
                IncludeExtent(S->Extent(false), YSource.Logarithmic(), Any, Lo, Hi);
            YRange = SpanRange(Any, Lo, Hi, YSource.Logarithmic());
        }
        if (Y->range() != YRange) {
            Y->setRange(YRange);
            Changed = true;
        }
    }
    if (Restyle) {
        for (const QPointer<QCPAxisRect> &Panel : St.Panels) {
            if (Panel && Panel->minimumSize().height() != Need) {
                Panel->setMinimumSize(MinPanelWidth, Need);
                St.MinimumChanged = true;
            }
        }
    }
    return Changed;
}
