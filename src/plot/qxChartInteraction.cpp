/*
 * Turns the mouse, wheel and key events of a chart's drawing widget into new axis ranges and into
 * a text about the place under the cursor. The event filter passes events to handlers, which pick
 * the axes meant by the position; pans and zooms then all go through SetAxisPixels, which stores
 * ranges in the chart model or in the view's panels. Pixels are converted against the drawn axes,
 * so the view is synchronised before a conversion and again after ranges were set. The readout
 * also finds the nearest point and marks it with a ring that is placed anew after each replot.
 */
#include "qxChartInteraction.h"

#include "qxControls.h"
#include "qxDialogs.h"
#include "qxScreenText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A negative Precision asks for the shortest digits that read back as the same double; otherwise
// it is the count of decimals. With two decimals -0.004 comes out as "-0.00" and is returned as
// "0.00". The callers use the fixed form only for values PlainRange accepts, which keeps the text
// far below the buffer's size.
std::string CharsText(double Value, std::chars_format Format, int Precision = -1)
{
    char Buffer[400];
    const std::to_chars_result R = Precision < 0
                                       ? std::to_chars(Buffer, Buffer + sizeof Buffer, Value, Format)
                                       : std::to_chars(Buffer, Buffer + sizeof Buffer, Value, Format, Precision);
    if (R.ec != std::errc())
        return "?";
    std::string Text(Buffer, R.ptr);
    // A value that rounds to zero is written without its sign.
    if (Text.size() > 1 && Text[0] == '-' && Text.find_first_not_of("-0.") == std::string::npos)
        Text.erase(0, 1);
    return Text;
}

// Zero is tested by itself because it lies below the lower bound and yet reads best as "0".
// 0.00001 is still written out, while 1e15 becomes "1e+15".
bool PlainRange(double Value)
{
    const double A = std::abs(Value);
    return A == 0.0 || (A >= 1e-5 && A < 1e15);
}

// The value one pixel step covers at a pixel position along an axis.
double PixelStep(const QCPAxis *Axis, double Pixel)
{
    // Measured at the pixel in question because the step changes along a logarithmic axis. The
    // sign is dropped since values on a vertical axis usually fall as pixels grow.
    return std::abs(Axis->pixelToCoord(Pixel + 1.0) - Axis->pixelToCoord(Pixel));
}

} // namespace

std::string ShortestFloatText(double Value)
{
    if (!std::isfinite(Value))
        return std::isnan(Value) ? "NaN" : (Value > 0 ? "INF" : "-INF");
    return CharsText(Value, PlainRange(Value) ? std::chars_format::fixed : std::chars_format::scientific);
}

std::string FloatTextToStep(double Value, double Step)
{
    if (!std::isfinite(Value) || !std::isfinite(Step) || Step <= 0.0 || !PlainRange(Value))
        return ShortestFloatText(Value);
    // As many decimals as it takes to tell neighbouring pixels apart. A step of 0.02 gives -log10
    // = 1.7, rounded up to 2 decimals, so 3.14159 reads "3.14"; a step of 25 gives -1.4 and is
    // clamped to none.
    const int Decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(Step))), 0, 15);
    return CharsText(Value, std::chars_format::fixed, Decimals);
}

// The ring around the point read out. It is a small widget of its own above the plot rather
// than an item of the plot, so that a move of the cursor repaints the ring's few pixels over
// the plot's finished drawing and never draws the series again (ten million points of a
// series in x order take far longer to draw than a mouse move may).
class TqxReadoutRing : public QWidget {
public:
    explicit TqxReadoutRing(QWidget *Plot) : QWidget(Plot)
    {
        // Without this the ring would take the mouse events under it, and they would not reach the
        // plot and its event filter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Puts the ring round Centre (in the plot's pixels), drawn only inside Area.
    void Place(const QPointF &Centre, const QRect &Area, const QColor &Color)
    {
        // A point far outside the view, or one without a finite pixel, has no ring. The bound also
        // keeps the rounding to int below within range.
        if (!std::isfinite(Centre.x()) || !std::isfinite(Centre.y()) || std::abs(Centre.x()) > 1e6 ||
            std::abs(Centre.y()) > 1e6) {
            hide();
            return;
        }
        // 5.5 + 2.0 rounds up to 8, so the box is 17 pixels wide. The circle with half its pen
        // reaches 6.5 from the centre, which leaves room for the rounded centre and the smoothed
        // edge.
        const int Reach = static_cast<int>(std::ceil(Radius + PenWidth));
        const QRect Box = QRect(static_cast<int>(std::lround(Centre.x())) - Reach,
                                static_cast<int>(std::lround(Centre.y())) - Reach, 2 * Reach + 1, 2 * Reach + 1)
                              .intersected(Area);
        if (Box.isEmpty()) {
            hide();
            return;
        }
        // Placing runs after every replot as well as on cursor moves, so an unchanged ring is not
        // painted again. The hidden state is part of the test because hide leaves the old centre
        // and box in place.
        if (Centre == FCentre && Color == FColor && Box == geometry() && !isHidden())
            return;
        FCentre = Centre;
        FColor = Color;
        setGeometry(Box);
        show();
        raise();
        update();
    }

    static constexpr double Radius = 5.5;
    static constexpr double PenWidth = 2.0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        Painter.setRenderHint(QPainter::Antialiasing);
        QPen Pen(FColor);
        Pen.setWidthF(PenWidth);
        Painter.setPen(Pen);
        Painter.setBrush(Qt::NoBrush);
        // FCentre is in the plot's pixels, but painting starts at the box's corner. With the
        // centre at 100 and the area starting at 97, the box starts at 97 instead of 92 and the
        // circle is drawn round 3, cut off at the area's edge.
        Painter.drawEllipse(FCentre - QPointF(geometry().topLeft()), Radius, Radius);
    }

private:
    QPointF FCentre;
    QColor FColor;
};

TqxChartInteraction::TqxChartInteraction(TqxChartView *View) : QObject(View), FView(View), FPlot(View->Plot())
{
    QCustomPlot *Plot = FView->Plot();
    // Without tracking, Qt reports moves only while a button is held, and there would be no
    // readout for a free cursor.
    Plot->setMouseTracking(true);
    Plot->setFocusPolicy(Qt::StrongFocus);
    Plot->installEventFilter(this);
    FBand = new QRubberBand(QRubberBand::Rectangle, Plot);
    FBand->hide();
    connect(FView, &TqxChartView::PanelsChanged, this, [this] { PanelsChanged(); });
    FMarker = new TqxReadoutRing(Plot);
    connect(Plot, &QCustomPlot::afterReplot, this, [this] { PlaceMarker(); });
}

const QWidget *TqxChartInteraction::MarkerRing() const
{
    return FMarker;
}

// The marked point is kept in axis values and turned into pixels on each call, so the ring stays
// on its point when a replot changes the ranges or the layout. A point that has left the plot area
// gives an empty box, and Place hides the ring.
void TqxChartInteraction::PlaceMarker()
{
    if (FMarkedSeries < 0 || !FMarkKey || !FMarkValue) {
        FMarker->hide();
        return;
    }
    const TChart &M = FView->Model();
    const QColor Color =
        FMarkedSeries < M.SeriesCount() ? ToQColor(M.Series(FMarkedSeries)->SeriesColor()) : QColor(Qt::black);
    FMarker->Place(QPointF(FMarkKey->coordToPixel(FMarkCoords.x()), FMarkValue->coordToPixel(FMarkCoords.y())),
                   FMarkKey->axisRect()->rect(), Color);
}

void TqxChartInteraction::HideMarker()
{
    // The marks are cleared and not just the ring hidden, or the next replot would bring it back.
    FMarkedSeries = FMarkedPoint = -1;
    FMarkKey = FMarkValue = nullptr;
    FMarker->hide();
}

// A drag and the ring hold plain pointers to axes, which must not be used once the panels are
// others. A drag in progress therefore ends here, and later moves only update the readout until a
// button is pressed again.
void TqxChartInteraction::PanelsChanged()
{
    FDrag = TDrag::None;
    FDragAxes.clear();
    FBand->hide();
    HideMarker();
}

// Answers only inside a plot area, unlike AxesAt, which also knows the strips beside it. For
// panels the horizontal axis comes first and the vertical second; UpdateReadout and KeyPress index
// the list in that order. When no panel is hit, Area and Axes stay as they were.
bool TqxChartInteraction::AreaAt(const QPoint &Pos, QRect &Area, QList<QCPAxis *> &Axes) const
{
    if (!FView->Stacked()) {
        Area = FView->Plot()->axisRect()->rect();
        Axes = ShownAxes();
        return Area.contains(Pos);
    }
    QCPAxisRect *Panel = FView->Panel(FView->PanelAt(Pos));
    if (!Panel || !Panel->rect().contains(Pos))
        return false;
    Area = Panel->rect();
    Axes = {Panel->axis(QCPAxis::atBottom), Panel->axis(QCPAxis::atLeft)};
    return true;
}

// Qt drops the event filter with this object; the drawing widget may be gone already.
TqxChartInteraction::~TqxChartInteraction() = default;

QList<QCPAxis *> TqxChartInteraction::ShownAxes() const
{
    QCustomPlot *Plot = FView->Plot();
    QList<QCPAxis *> Axes;
    for (QCPAxis *A : {Plot->xAxis, Plot->yAxis, Plot->xAxis2, Plot->yAxis2})
        if (A->visible())
            Axes << A;
    return Axes;
}

// The position decides what a pan or a wheel step moves: inside the plot area all axes shown
// there, beside it the one axis on that side. An empty list means that there is nothing to move,
// and the callers then leave the event alone.
QList<QCPAxis *> TqxChartInteraction::AxesAt(const QPoint &Pos) const
{
    QCustomPlot *Plot = FView->Plot();
    if (FView->Stacked()) {
        // A panel's plot area: the shared axis and the panel's own; beside it, the panel's
        // vertical axis; under the bottom panel, the shared axis.
        QCPAxisRect *Panel = FView->Panel(FView->PanelAt(Pos));
        if (!Panel)
            return {};
        QCPAxis *X = Panel->axis(QCPAxis::atBottom);
        QCPAxis *Y = Panel->axis(QCPAxis::atLeft);
        const QRect Inner = Panel->rect();
        if (Inner.contains(Pos))
            return {X, Y};
        if (Pos.y() >= Inner.top() && Pos.y() <= Inner.bottom() && Pos.x() < Inner.left())
            return {Y};
        // Whether the panel's horizontal axis has tick labels decides if the space below it counts
        // as the shared axis.
        if (Pos.x() >= Inner.left() && Pos.x() <= Inner.right() && Pos.y() > Inner.bottom() && X->tickLabels())
            return {X};
        return {};
    }
    QCPAxisRect *Rect = Plot->axisRect();
    const QRect Inner = Rect->rect();
    const QRect Outer = Rect->outerRect();
    if (Inner.contains(Pos))
        return ShownAxes();
    if (!Outer.contains(Pos))
        return {};
    QCPAxis *Axis = nullptr;
    // A corner lies in neither the column nor the row, so it belongs to no axis.
    const bool InColumn = Pos.x() >= Inner.left() && Pos.x() <= Inner.right();
    const bool InRow = Pos.y() >= Inner.top() && Pos.y() <= Inner.bottom();
    if (InRow && Pos.x() < Inner.left())
        Axis = Plot->yAxis;
    else if (InRow && Pos.x() > Inner.right())
        Axis = Plot->yAxis2;
    else if (InColumn && Pos.y() > Inner.bottom())
        Axis = Plot->xAxis;
    else if (InColumn && Pos.y() < Inner.top())
        Axis = Plot->xAxis2;
    if (!Axis || !Axis->visible())
        return {};
    return {Axis};
}

// Knows the plot's own four axes only, and anything it does not recognise counts as the bottom
// axis. SetAxisPixels therefore deals with panel axes before it comes here.
TChartAxis &TqxChartInteraction::ModelAxis(const QCPAxis *Axis) const
{
    QCustomPlot *Plot = FView->Plot();
    TChart &M = FView->Model();
    if (Axis == Plot->xAxis2)
        return M.TopAxis();
    if (Axis == Plot->yAxis)
        return M.LeftAxis();
    if (Axis == Plot->yAxis2)
        return M.RightAxis();
    return M.BottomAxis();
}

// Makes the values now shown at two pixels the new ends of the axis. The pixels may come in either
// order, as they do on a vertical axis, where they grow downwards. A range that is refused leaves
// the axis as it was, with no word to the caller.
void TqxChartInteraction::SetAxisPixels(QCPAxis *Axis, double Pixel1, double Pixel2)
{
    const double V1 = Axis->pixelToCoord(Pixel1);
    const double V2 = Axis->pixelToCoord(Pixel2);
    const double Lo = std::min(V1, V2);
    const double Hi = std::max(V1, V2);
    // Too narrow a range for the doubles to resolve, or one beyond their reach, is not taken.
    if (!std::isfinite(Lo) || !std::isfinite(Hi) || !QCPRange::validRange(Lo, Hi))
        return;
    if (Axis->scaleType() == QCPAxis::stLogarithmic && !(Lo > 0.0 && Hi / Lo > 1.0 + 1e-9))
        return;
    // The smallest span taken grows with the values: around 1000000 the ends must lie more than
    // 0.000001 apart. Logarithmic axes are tested by ratio above, since a difference says little
    // there.
    if (Axis->scaleType() == QCPAxis::stLinear && !(Hi - Lo > 1e-12 * std::max(std::abs(Lo), std::abs(Hi))))
        return;
    // A panel's horizontal axis is the shared one, which the chart's bottom axis holds; its
    // vertical axis the view keeps.
    const int Panel = FView->PanelOfAxis(Axis);
    if (Panel >= 0 && Axis->orientation() == Qt::Vertical)
        FView->SetPanelRange(Panel, Lo, Hi);
    else if (Panel >= 0)
        FView->Model().BottomAxis().SetMinMax(Lo, Hi);
    else
        ModelAxis(Axis).SetMinMax(Lo, Hi);
}

// Moves both ends towards or away from Centre, whose value keeps its place on the screen. With the
// centre at 300 and ends at 100 and 500, a factor of 0.5 takes the values at 200 and 400 as the
// new ends; a factor above 1 zooms out. Working in pixels makes this hold for logarithmic axes
// too.
void TqxChartInteraction::ZoomAround(const QList<QCPAxis *> &Axes, const QPointF &Centre, double Factor)
{
    FView->SyncNow();
    for (QCPAxis *A : Axes) {
        const double C = A->orientation() == Qt::Horizontal ? Centre.x() : Centre.y();
        const double P1 = A->coordToPixel(A->range().lower);
        const double P2 = A->coordToPixel(A->range().upper);
        SetAxisPixels(A, C + (P1 - C) * Factor, C + (P2 - C) * Factor);
    }
    FView->SyncNow();
}

// Delta is how far the drawing moves, in pixels. With ends at 100 and 500 and a move of 40, the
// values at 60 and 460 become the ends. An axis without a share in the move is not set at all.
void TqxChartInteraction::PanBy(const QList<QCPAxis *> &Axes, const QPointF &Delta)
{
    FView->SyncNow();
    for (QCPAxis *A : Axes) {
        const double D = A->orientation() == Qt::Horizontal ? Delta.x() : Delta.y();
        if (D == 0.0)
            continue;
        // The content follows the cursor: the new ends are the values now shown D pixels back.
        SetAxisPixels(A, A->coordToPixel(A->range().lower) - D, A->coordToPixel(A->range().upper) - D);
    }
    FView->SyncNow();
}

// Brings the values that lay under the cursor at the button press back under it. The distance is
// measured afresh from those values on each call, so rounding does not add up over a long drag.
// The passes are limited because labels that change width to and fro might never settle, and
// because a refused range still counts as moved.
void TqxChartInteraction::PanToAnchors(const QPoint &Pos)
{
    // A pan can widen or narrow the tick labels and so move the plot area's edges; the next
    // pass then puts the values held back under the cursor.
    for (int Pass = 0; Pass < 3; ++Pass) {
        FView->SyncNow();
        bool Moved = false;
        for (qsizetype I = 0; I < FDragAxes.size(); ++I) {
            QCPAxis *A = FDragAxes[I];
            const double Want = A->orientation() == Qt::Horizontal ? Pos.x() : Pos.y();
            // An anchor now drawn at 200 with the cursor at 230 gives 30, so both ends are read 30
            // pixels further back.
            const double D = Want - A->coordToPixel(FDragAnchors[I]);
            if (!std::isfinite(D) || std::abs(D) < 1e-6)
                continue;
            SetAxisPixels(A, A->coordToPixel(A->range().lower) - D, A->coordToPixel(A->range().upper) - D);
            Moved = true;
        }
        if (!Moved)
            break;
    }
    FView->SyncNow();
}

void TqxChartInteraction::ZoomToRectangle(const QRect &Rect, const QList<QCPAxis *> &Axes)
{
    FView->SyncNow();
    for (QCPAxis *A : Axes) {
        if (A->orientation() == Qt::Horizontal)
            SetAxisPixels(A, Rect.left(), Rect.right());
        else
            SetAxisPixels(A, Rect.top(), Rect.bottom());
    }
    FView->SyncNow();
}

// The ranges are kept in two places, the model's four axes and the view's panels, and both have to
// be released. The readout follows because a cursor at rest now lies over other values.
void TqxChartInteraction::ResetRanges()
{
    TChart &M = FView->Model();
    for (TAxisKind K : {TAxisKind::Bottom, TAxisKind::Left, TAxisKind::Top, TAxisKind::Right})
        M.Axis(K).SetAutomatic(true);
    FView->ResetPanelRanges();
    FView->SyncNow();
    UpdateReadout();
}

// Listeners hear of a text only when it differs from the last one, however often the cursor moves.
void TqxChartInteraction::SetReadout(const QString &Text)
{
    if (Text == FReadout)
        return;
    FReadout = Text;
    emit ReadoutChanged(FReadout);
}

void TqxChartInteraction::ClearReadout()
{
    HideMarker();
    SetReadout(QString());
}

// Builds the whole readout from the last known cursor position, so it also serves after a wheel
// step or a key, when the ranges moved and the cursor did not. Outside the plot areas both the
// text and the ring go.
void TqxChartInteraction::UpdateReadout()
{
    QCustomPlot *Plot = FView->Plot();
    FView->SyncNow();
    QRect Area;
    QList<QCPAxis *> AreaAxes;
    if (!FCursorIn || !AreaAt(FCursor, Area, AreaAxes)) {
        ClearReadout();
        return;
    }
    const QPointF At(FCursor);
    const TChart &M = FView->Model();

    // Where the cursor is, in the units of each axis in use.
    std::string Text;
    auto AddPosition = [&](const std::string &Name, const QCPAxis *Axis) {
        const double Pixel = Axis->orientation() == Qt::Horizontal ? At.x() : At.y();
        if (!Text.empty())
            Text += "   ";
        Text += Name + " = " + FloatTextToStep(Axis->pixelToCoord(Pixel), PixelStep(Axis, Pixel));
    };
    // The series looked at for the nearest point, with the axes each is drawn against.
    struct TTarget {
        int Series;
        QCPAxis *Key;
        QCPAxis *Value;
    };
    std::vector<TTarget> Targets;
    if (FView->Stacked()) {
        // A panel: the shared x, and the y of the panel's series, named.
        const int Panel = FView->PanelAt(FCursor);
        // A negative index means a panel without a series: its axis is then named plainly "y", and
        // no nearest point is looked for.
        const int Index = FView->PanelSeries(Panel);
        AddPosition("x", AreaAxes[0]);
        AddPosition(Index >= 0 ? SeriesCaption(*M.Series(Index), Index) + ": y" : std::string("y"), AreaAxes[1]);
        if (Index >= 0)
            Targets.push_back({Index, AreaAxes[0], AreaAxes[1]});
    } else {
        AddPosition("x", Plot->xAxis);
        AddPosition("y", Plot->yAxis);
        if (Plot->xAxis2->visible())
            AddPosition("top x", Plot->xAxis2);
        if (Plot->yAxis2->visible())
            AddPosition("right y", Plot->yAxis2);
        for (int I = 0; I < M.SeriesCount(); ++I) {
            const TLineSeries &S = *M.Series(I);
            Targets.push_back({I, S.HorizAxis() == aTopAxis ? Plot->xAxis2 : Plot->xAxis,
                               S.VertAxis() == aRightAxis ? Plot->yAxis2 : Plot->yAxis});
        }
    }

    // The nearest point of a shown series. What is kept of series no longer in the chart goes.
    if (FNearest.size() > static_cast<std::size_t>(M.SeriesCount())) {
        // The indexes are keyed by the series' address and moved over, not built again. If one of
        // three series was replaced, the search adds a fourth entry, and the next call drops the
        // one no longer in the chart.
        std::unordered_map<const TLineSeries *, TqxNearestPoint> Kept;
        for (int I = 0; I < M.SeriesCount(); ++I)
            if (auto It = FNearest.find(M.Series(I)); It != FNearest.end())
                Kept.emplace(It->first, std::move(It->second));
        FNearest.swap(Kept);
    }
    int BestSeries = -1, BestPoint = -1;
    const TTarget *Best = nullptr;
    // Distances are squared pixels. One limit is handed from series to series, starting at the
    // square of NearRadius.
    double BestDistance = NearRadius * NearRadius;
    for (const TTarget &T : Targets) {
        const TLineSeries &S = *M.Series(T.Series);
        // Skipped before FNearest is touched, so a hidden or empty series gets no index here.
        if (!S.Active() || S.Count() == 0)
            continue;
        // The points are looked at where they are held, never copied: a move over a long
        // series costs about the blocks of points near the cursor.
        TqxNearestPoint &Index = FNearest[&S];
        Index.Follow(S);
        int Point = -1;
        if (Index.Search(S, T.Key, T.Value, At.x(), At.y(), NearRadius, BestDistance, Point)) {
            BestSeries = T.Series;
            BestPoint = Point;
            // The pointer stays good because Targets is not changed after this loop begins.
            Best = &T;
        }
    }

    if (BestSeries >= 0) {
        const TLineSeries &S = *M.Series(BestSeries);
        const TChartPoint &P = S.Point(BestPoint);
        // The name of the x quantity is optional: without a callback, or when it returns an empty
        // text, "x" is used. The point's own values are written in full, while the cursor's
        // position is rounded to what a pixel can show.
        std::string XName = XQuantityName ? XQuantityName(BestSeries) : std::string();
        if (XName.empty())
            XName = "x";
        Text += "   |   " + SeriesCaption(S, BestSeries) + ": " + XName + " = " + ShortestFloatText(P.X) +
                ", y = " + ShortestFloatText(P.Y);

        // PlaceMarker reads these fields, so they are set together before the call.
        FMarkedSeries = BestSeries;
        FMarkedPoint = BestPoint;
        FMarkKey = Best->Key;
        FMarkValue = Best->Value;
        FMarkCoords = QPointF(P.X, P.Y);
        PlaceMarker();
    } else {
        HideMarker();
    }
    SetReadout(ToScreenText(Text));
}

// The right button, or the left with Ctrl, starts a zoom rectangle inside a plot area. Ctrl with
// the left button outside it falls through to the pan, so over an axis it pans that axis. The
// result says whether the event was used; one that was is kept from the plot.
bool TqxChartInteraction::MousePress(QMouseEvent *Event)
{
    const QPoint Pos = Event->position().toPoint();
    FView->SyncNow();
    const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
    QRect Area;
    QList<QCPAxis *> AreaAxes;
    if ((Event->button() == Qt::RightButton || (Event->button() == Qt::LeftButton && Ctrl)) &&
        AreaAt(Pos, Area, AreaAxes)) {
        FDrag = TDrag::Rectangle;
        FDragStart = Pos;
        // The area of the press is remembered so that the rectangle stays within the panel it
        // began in, even when the cursor goes over another.
        FDragArea = Area;
        FDragAxes = AreaAxes;
        FBand->setGeometry(QRect(Pos, QSize()));
        FBand->show();
        return true;
    }
    if (Event->button() == Qt::LeftButton) {
        FDragAxes = AxesAt(Pos);
        if (FDragAxes.isEmpty())
            return false;
        FDrag = TDrag::Pan;
        FDragStart = Pos;
        // One anchor for each drag axis, in the same order; PanToAnchors pairs the two lists by
        // index.
        FDragAnchors.clear();
        for (const QCPAxis *A : FDragAxes)
            FDragAnchors << A->pixelToCoord(A->orientation() == Qt::Horizontal ? Pos.x() : Pos.y());
        return true;
    }
    return false;
}

bool TqxChartInteraction::MouseMove(QMouseEvent *Event)
{
    const QPoint Pos = Event->position().toPoint();
    FCursorIn = true;
    FCursor = Pos;
    if (FDrag == TDrag::Pan) {
        PanToAnchors(Pos);
    } else if (FDrag == TDrag::Rectangle) {
        // Dragging up or to the left gives a rectangle of negative size, which has to be
        // normalised before it can be clipped.
        FBand->setGeometry(QRect(FDragStart, Pos).normalized().intersected(FDragArea));
    }
    UpdateReadout();
    // A move without a drag is left to the plot too.
    return FDrag != TDrag::None;
}

bool TqxChartInteraction::MouseRelease(QMouseEvent *Event)
{
    const TDrag Was = FDrag;
    if (Was == TDrag::None)
        return false;
    if (Was == TDrag::Pan)
        PanToAnchors(Event->position().toPoint());
    FDrag = TDrag::None;
    // The axes are copied and the drag is ended before any zoom, so the zoom works on a list that
    // PanelsChanged cannot clear under it.
    const QList<QCPAxis *> Axes = FDragAxes;
    FDragAxes.clear();
    if (Was == TDrag::Rectangle) {
        FBand->hide();
        // Both sides must be at least 5 pixels, so a drag of 200 by 3 changes nothing.
        const QRect Rect = QRect(FDragStart, Event->position().toPoint()).normalized().intersected(FDragArea);
        // A click, or a rectangle too thin to mean a range, zooms nothing.
        if (Rect.width() > 4 && Rect.height() > 4)
            ZoomToRectangle(Rect, Axes);
        UpdateReadout();
    }
    return true;
}

bool TqxChartInteraction::Wheel(QWheelEvent *Event)
{
    const QPointF Pos = Event->position();
    FView->SyncNow();
    const QList<QCPAxis *> Axes = AxesAt(Pos.toPoint());
    // Qt counts 120 for one notch of a common wheel. Using the steps as an exponent makes two
    // notches equal to one notch twice, a notch back its exact inverse, and lets a touchpad's 30
    // count as a quarter step.
    const double Steps = Event->angleDelta().y() / 120.0;
    if (Axes.isEmpty() || Steps == 0.0)
        return false;
    ZoomAround(Axes, Pos, std::pow(WheelFactor, Steps));
    UpdateReadout();
    return true;
}

// In a plain chart the keys act on all shown axes wherever the cursor is; with panels they act on
// the one under the cursor. The axes are settled before the key is looked at, and a key without a
// meaning here returns false with no range changed.
bool TqxChartInteraction::KeyPress(QKeyEvent *Event)
{
    FView->SyncNow();
    QRect Area;
    QList<QCPAxis *> All;
    QCPAxis *CentreX = FView->Plot()->xAxis;
    QCPAxis *CentreY = FView->Plot()->yAxis;
    if (!FView->Stacked()) {
        Area = FView->Plot()->axisRect()->rect();
        All = ShownAxes();
    } else if (!FCursorIn || !AreaAt(FCursor, Area, All)) {
        // Away from the panels the keys move the shared axis only.
        QCPAxisRect *Bottom = FView->Panel(FView->PanelCount() - 1);
        if (!Bottom)
            return false;
        Area = Bottom->rect();
        All = {Bottom->axis(QCPAxis::atBottom)};
        CentreX = All[0];
        // Needed only to work out the centre below; All holds no vertical axis in this case, so Up
        // and Down move nothing although they count as handled.
        CentreY = Bottom->axis(QCPAxis::atLeft);
    } else {
        CentreX = All[0];
        CentreY = All[1];
    }
    QList<QCPAxis *> Horizontal, Vertical;
    for (QCPAxis *A : All)
        (A->orientation() == Qt::Horizontal ? Horizontal : Vertical) << A;
    // An arrow moves the view by a tenth of the plot area. Centre is halfway between the ends in
    // pixels, so on a logarithmic axis from 1 to 100 it lies at 10.
    const double StepX = Area.width() / 10.0;
    const double StepY = Area.height() / 10.0;
    // The middle of the ranges shown, in pixels.
    const QPointF Centre(
        (CentreX->coordToPixel(CentreX->range().lower) + CentreX->coordToPixel(CentreX->range().upper)) / 2.0,
        (CentreY->coordToPixel(CentreY->range().lower) + CentreY->coordToPixel(CentreY->range().upper)) / 2.0);
    switch (Event->key()) {
    case Qt::Key_Home:
        ResetRanges();
        return true;
    case Qt::Key_Plus:
    // On many keyboards "=" is the plus key without Shift, so both zoom alike.
    case Qt::Key_Equal:
        ZoomAround(All, Centre, KeyFactor);
        break;
    case Qt::Key_Minus:
        ZoomAround(All, Centre, 1.0 / KeyFactor);
        break;
    // An arrow brings into view what lies that way on the screen.
    case Qt::Key_Left:
        // The drawing goes right to show what lies left: a linear range of 0 to 100 becomes -10 to
        // 90.
        PanBy(Horizontal, QPointF(StepX, 0.0));
        break;
    case Qt::Key_Right:
        PanBy(Horizontal, QPointF(-StepX, 0.0));
        break;
    case Qt::Key_Up:
        // Pixels grow downwards, so a positive step lowers the drawing and brings in what lay
        // above.
        PanBy(Vertical, QPointF(0.0, StepY));
        break;
    case Qt::Key_Down:
        PanBy(Vertical, QPointF(0.0, -StepY));
        break;
    default:
        return false;
    }
    UpdateReadout();
    return true;
}

bool TqxChartInteraction::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FPlot)
        return QObject::eventFilter(Watched, Event);
    // While the view is being destroyed (its plot with it), it is a view no longer: the plot's
    // last events are left alone.
    if (!qobject_cast<TqxChartView *>(FPlot->parentWidget()))
        return QObject::eventFilter(Watched, Event);
    // Stays false unless a handler reports that it used the event; a used event stops here, any
    // other goes on to the base class and the plot.
    bool Handled = false;
    Guarded(
        [&] {
            switch (Event->type()) {
            case QEvent::MouseButtonPress:
                Handled = MousePress(static_cast<QMouseEvent *>(Event));
                break;
            case QEvent::MouseMove:
                Handled = MouseMove(static_cast<QMouseEvent *>(Event));
                break;
            case QEvent::MouseButtonRelease:
                Handled = MouseRelease(static_cast<QMouseEvent *>(Event));
                break;
            case QEvent::MouseButtonDblClick:
                // Qt sends a press and a release before the double click, so the pan begun by the
                // first click is already over. The release that follows finds no drag and is left
                // alone.
                if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
                    ResetRanges();
                    Handled = true;
                }
                break;
            case QEvent::Wheel:
                Handled = Wheel(static_cast<QWheelEvent *>(Event));
                break;
            case QEvent::KeyPress:
                Handled = KeyPress(static_cast<QKeyEvent *>(Event));
                break;
            case QEvent::Leave:
                // While a button is held, Qt goes on sending moves from outside the widget, so a
                // drag keeps its readout, and its next move sets FCursorIn again.
                FCursorIn = false;
                if (FDrag == TDrag::None)
                    ClearReadout();
                break;
            default:
                break;
            }
        },
        FPlot->window());
    return Handled || QObject::eventFilter(Watched, Event);
}
