#include "qxChartView.h"

#include "qxChartView_State.h"
#include "qxScreenText.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A figure legend's entry whose text may reach below its row: an underscore or a descender
// lies at the bottom of the line or under it (more so as the drawing rounds a font size),
// and an entry cut at its row's edge would write "co2_ppm" as "co2 ppm". The entry's text
// is drawn as its own; only the cut lies lower, within the legend's bottom margin.
class TFigureLegendItem : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    QRect clipRect() const override
    {
        const int Reach = QFontMetrics(getFont()).descent() + 2;
        return mOuterRect.adjusted(0, -Reach, 0, Reach);
    }
};

// How many of the lines drawn pass through Rect (in pixels): each segment between two points
// of a plottable that crosses the rectangle counts once. Long series are looked at with a
// stride, so that a figure of a million points still places its legend at once.
long SegmentsThrough(QCPAbstractPlottable *Plottable, const QRectF &Rect)
{
    QCPPlottableInterface1D *Data = Plottable ? Plottable->interface1D() : nullptr;
    if (!Data || Data->dataCount() == 0)
        return 0;
    const int Count = Data->dataCount();
    const int Stride = std::max(1, Count / 20000);
    long Crossing = 0;
    QPointF Prev;
    bool HavePrev = false;
    for (int I = 0; I < Count; I += Stride) {
        const double V = Data->dataMainValue(I);
        const double K = Data->dataMainKey(I);
        if (!std::isfinite(V) || !std::isfinite(K)) {
            HavePrev = false;
            continue;
        }
        const QPointF P = Plottable->coordsToPixels(K, V);
        if (Rect.contains(P)) {
            ++Crossing;
        } else if (HavePrev) {
            const QLineF Segment(Prev, P);
            const QLineF Edges[4] = {
                QLineF(Rect.topLeft(), Rect.topRight()), QLineF(Rect.topRight(), Rect.bottomRight()),
                QLineF(Rect.bottomRight(), Rect.bottomLeft()), QLineF(Rect.bottomLeft(), Rect.topLeft())};
            for (const QLineF &E : Edges) {
                if (Segment.intersects(E, nullptr) == QLineF::BoundedIntersection) {
                    ++Crossing;
                    break;
                }
            }
        }
        Prev = P;
        HavePrev = true;
    }
    return Crossing;
}

} // namespace

void TqxChartView::BeginFigure()
{
    ++FRendering;
    SyncNow();
    if (!FFigureLegend || FStacked || FFigureLegendShown)
        return;
    const TChart &M = *FModel;
    QCPLegend *Legend = FPlot->legend;
    Legend->clearItems();
    std::vector<QCPAbstractPlottable *> Drawn;
    std::vector<int> DrawnIndex;
    for (int I = 0; I < M.SeriesCount() && I < static_cast<int>(FState->Series.size()); ++I) {
        const TLineSeries &S = *M.Series(I);
        QCPAbstractPlottable *P = FState->Series[static_cast<std::size_t>(I)].Plottable;
        if (!P || !S.Active() || S.Count() == 0)
            continue;
        Drawn.push_back(P);
        DrawnIndex.push_back(I);
    }
    if (Drawn.empty())
        return;

    // The plot laid out at the figure's size (the widget's), as the drawing will lay it out.
    FPlot->setViewport(QRect(QPoint(0, 0), size()));
    QCPLayoutGrid *Layout = FPlot->plotLayout();
    Layout->setOuterRect(FPlot->viewport());
    Layout->update(QCPLayoutElement::upPreparation);
    Layout->update(QCPLayoutElement::upMargins);
    Layout->update(QCPLayoutElement::upLayout);
    QCPAxisRect *Area = FPlot->axisRect();
    QCPLayoutInset *Inset = Area->insetLayout();
    Legend->setBrush(QBrush(QColor(255, 255, 255, 235)));
    Legend->setBorderPen(QPen(QColor(150, 150, 150)));
    Legend->setIconSize(22, 10);
    Legend->setRowSpacing(0);
    // The legend's text as the tick labels', smaller where the plot is too small for it; a
    // plot too small for it even then shows no legend rather than one that hides it.
    QFont Font = FPlot->xAxis->tickLabelFont();
    const QRect Plot = Area->rect();
    // Entries that cannot fit even in the least font leave the legend out before any is made:
    // the legend lays out each entry it is given, thousands of them at some cost.
    QFont Least = Font;
    Least.setPointSizeF(6.0);
    if (static_cast<double>(Drawn.size()) * QFontMetricsF(Least).height() > Plot.height() * 0.9)
        return;
    for (std::size_t J = 0; J < Drawn.size(); ++J) {
        QString Name = SeriesFigureCaption(*M.Series(DrawnIndex[J]), DrawnIndex[J]);
        if (SeriesFigureNote)
            if (const std::string Note = SeriesFigureNote(DrawnIndex[J]); !Note.empty())
                Name += QLatin1Char('\n') + ToScreenText(Note);
        Drawn[J]->setName(Name);
        Legend->addItem(new TFigureLegendItem(Legend, Drawn[J]));
    }
    QSize Size;
    for (double Points = Font.pointSizeF() > 0 ? Font.pointSizeF() : 9.0;; Points -= 1.0) {
        Font.setPointSizeF(Points);
        Legend->setFont(Font);
        for (int I = 0; I < Legend->itemCount(); ++I)
            Legend->item(I)->setFont(Font);
        Size = Legend->minimumOuterSizeHint();
        if ((Size.width() <= Plot.width() * 0.6 && Size.height() <= Plot.height() * 0.7) || Points <= 6.0)
            break;
    }
    if (Size.width() > Plot.width() * 0.9 || Size.height() > Plot.height() * 0.9) {
        Legend->clearItems();
        return;
    }

    // The place where the fewest lines pass under the legend: a corner, else the middle of a
    // side or of the plot; the first of those in this order when several tie.
    const QMargins Gap = Inset->margins();
    const Qt::Alignment Places[9] = {
        Qt::AlignTop | Qt::AlignRight,   Qt::AlignTop | Qt::AlignLeft,       Qt::AlignBottom | Qt::AlignRight,
        Qt::AlignBottom | Qt::AlignLeft, Qt::AlignVCenter | Qt::AlignRight,  Qt::AlignVCenter | Qt::AlignLeft,
        Qt::AlignTop | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignVCenter | Qt::AlignHCenter};
    long Best = -1;
    Qt::Alignment Chosen = Places[0];
    for (Qt::Alignment Place : Places) {
        const int X = (Place & Qt::AlignRight)  ? Plot.right() - Gap.right() - Size.width()
                      : (Place & Qt::AlignLeft) ? Plot.left() + Gap.left()
                                                : Plot.center().x() - Size.width() / 2;
        const int Y = (Place & Qt::AlignBottom) ? Plot.bottom() - Gap.bottom() - Size.height()
                      : (Place & Qt::AlignTop)  ? Plot.top() + Gap.top()
                                                : Plot.center().y() - Size.height() / 2;
        const QRectF Rect(X, Y, Size.width(), Size.height());
        long Hidden = 0;
        for (QCPAbstractPlottable *P : Drawn)
            Hidden += SegmentsThrough(P, Rect);
        if (Best < 0 || Hidden < Best) {
            Best = Hidden;
            Chosen = Place;
        }
    }
    Inset->setInsetAlignment(0, Chosen);
    Legend->setVisible(true);
    FFigureLegendShown = true;
}

void TqxChartView::EndFigure()
{
    if (FRendering > 0)
        --FRendering;
    if (!FFigureLegendShown)
        return;
    FPlot->legend->setVisible(false);
    FPlot->legend->clearItems();
    const TChart &M = *FModel;
    for (int I = 0; I < M.SeriesCount() && I < static_cast<int>(FState->Series.size()); ++I)
        if (QCPAbstractPlottable *P = FState->Series[static_cast<std::size_t>(I)].Plottable)
            P->setName(ToScreenText(M.Series(I)->Title()));
    FFigureLegendShown = false;
}

QRect TqxChartView::FigureLegendRect() const
{
    if (!FFigureLegendShown)
        return QRect();
    QCPLegend *Legend = FPlot->legend;
    // The legend's place as the inset lays it out in the plot area at its current size.
    FPlot->axisRect()->insetLayout()->update(QCPLayoutElement::upLayout);
    return Legend->outerRect();
}
