#include "qxChartView.h"

#include "qxControls.h"
#include "qxImageExport.h"
#include "qxSampledCurve.h"
#include "qxSampledGraph.h"
#include "qxScreenText.h"
#include "qxSeriesData.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The range an axis shows over values from Lo to Hi (Have false: no values). A range that would
// be empty or a single value is widened so the axis still has a scale, and a logarithmic
// range is kept above zero.
QCPRange SpanRange(bool Have, double Lo, double Hi, bool Logarithmic)
{
    if (!std::isfinite(Lo) || !std::isfinite(Hi))
        Have = false;
    if (Have && Logarithmic && Hi <= 0.0)
        Have = false;
    if (!Have)
        return Logarithmic ? QCPRange(1.0, 10.0) : QCPRange(-1.0, 1.0);
    if (Hi < Lo)
        std::swap(Lo, Hi);
    if (Logarithmic && Lo <= 0.0)
        Lo = Hi * 1e-3; // as QCPRange::sanitizedForLogScale does
    // Values that differ by no more than the rounding of the arithmetic that derived them
    // (100 against 99.99999999999999) are one value: spread over the whole height, the
    // rounding would be drawn as steps and spikes that are not in the data.
    if (Hi - Lo <= 1e-12 * std::max(std::abs(Lo), std::abs(Hi))) {
        const double Mid = Lo + (Hi - Lo) / 2.0;
        const double D = Mid == 0.0 ? 1.0 : std::abs(Mid) * 0.1;
        Lo = Mid - D;
        Hi = Mid + D;
    }
    return QCPRange(Lo, Hi);
}

// The range an axis shows: an automatic axis spans its data.
QCPRange AxisRange(const TChartAxis &Axis)
{
    double Lo = 0.0, Hi = 0.0;
    bool Have = true;
    if (Axis.Automatic())
        Have = Axis.DataExtent(Lo, Hi);
    else {
        Lo = Axis.Minimum();
        Hi = Axis.Maximum();
    }
    return SpanRange(Have, Lo, Hi, Axis.Logarithmic());
}

// Widens Lo..Hi to take in one coordinate's extent of a series; a logarithmic axis spans the
// values above zero only.
void IncludeExtent(const TValueExtent &E, bool Logarithmic, bool &Any, double &Lo, double &Hi)
{
    if (Logarithmic ? !E.AnyPositive || E.Max <= 0.0 : !E.Any)
        return;
    const double Min = Logarithmic ? E.MinPositive : E.Min;
    Lo = Any ? std::min(Lo, Min) : Min;
    Hi = Any ? std::max(Hi, E.Max) : E.Max;
    Any = true;
}

// A text and its font as the chart styles them, kept on the element (an axis' title, the
// chart's title) so that fitting them into a small figure always starts again from them.
const char *const StyledText = "qxStyledText";
const char *const StyledFont = "qxStyledFont";

void SetAxisTitle(QCPAxis *Axis, const QString &Text, const QFont &Font)
{
    Axis->setProperty(StyledText, Text);
    Axis->setProperty(StyledFont, Font);
    Axis->setLabel(Text);
    Axis->setLabelFont(Font);
}

void SetAxisTitle(QCPAxis *Axis, const QString &Text)
{
    SetAxisTitle(Axis, Text,
                 Axis->property(StyledFont).isValid() ? Axis->property(StyledFont).value<QFont>() : Axis->labelFont());
}

// The styled Text in the styled Font, made to fit Room pixels across (each line): the font
// smaller by a point at a time down to 6 points, then the lines cut short with an ellipsis.
// Gives whether the text or font differs from what Text and Font were before.
bool FitText(const QString &StyledTextValue, const QFont &Styled, double Room, QString &Text, QFont &Font)
{
    const QStringList Lines = StyledTextValue.split(QLatin1Char('\n'));
    auto Widest = [&Lines](const QFont &F) {
        double W = 0.0;
        for (const QString &L : Lines)
            W = std::max(W, QFontMetricsF(F).horizontalAdvance(L));
        return W;
    };
    QFont Fitted = Styled;
    while (Widest(Fitted) > Room && Fitted.pointSizeF() > 6.0)
        Fitted.setPointSizeF(std::max(6.0, Fitted.pointSizeF() - 1.0));
    QString Shown = StyledTextValue;
    if (Widest(Fitted) > Room) {
        QStringList Cut;
        for (const QString &L : Lines)
            Cut << QFontMetrics(Fitted).elidedText(L, Qt::ElideRight, std::max(0, static_cast<int>(Room)));
        Shown = Cut.join(QLatin1Char('\n'));
    }
    const bool Changed = Shown != Text || Fitted != Font;
    Text = Shown;
    Font = Fitted;
    return Changed;
}

// Fits an axis' title into the axis' length (a title longer than its axis would run into the
// chart's title or the other axis' labels at small sizes).
bool FitAxisTitle(QCPAxis *Axis, int Length)
{
    if (!Axis->visible() || !Axis->property(StyledText).isValid() || Length <= 0)
        return false;
    QString Text = Axis->label();
    QFont Font = Axis->labelFont();
    if (!FitText(Axis->property(StyledText).toString(), Axis->property(StyledFont).value<QFont>(), Length, Text, Font))
        return false;
    Axis->setLabel(Text);
    Axis->setLabelFont(Font);
    return true;
}

// The axis property that holds the divisor its ticker labels with (absent: 1).
const char *const LabelDivisorProperty = "icecoreLabelDivisor";

// A ticker that places its ticks as Base does, on the values, and labels each with the value
// divided by a number (1000: years as thousands of years): nice steps stay nice.
template <class Base>
class TDividedTicker : public Base {
public:
    explicit TDividedTicker(double Divisor) : FDivisor(Divisor) {}

protected:
    QString getTickLabel(double Tick, const QLocale &Locale, QChar FormatChar, int Precision) override
    {
        return Base::getTickLabel(Tick / FDivisor, Locale, FormatChar, Precision);
    }

private:
    double FDivisor;
};

void ApplyAxis(QCPAxis *Target, const TChartAxis &Source, bool Visible)
{
    Target->setVisible(Visible);
    Target->grid()->setVisible(Visible && Source.GridVisible());
    SetAxisTitle(Target, ToScreenText(Source.TitleCaption()), ToQFont(Source.TitleFont()));
    Target->setLabelColor(ToQColor(Source.TitleFont().Color));

    const QCPAxis::ScaleType Scale = Source.Logarithmic() ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
    const double Divisor = Source.LabelDivisor();
    if (Target->scaleType() != Scale || Target->property(LabelDivisorProperty).toDouble() != Divisor) {
        Target->setScaleType(Scale);
        Target->setProperty(LabelDivisorProperty, Divisor);
        const int Count = Target->ticker() ? Target->ticker()->tickCount() : 5;
        QSharedPointer<QCPAxisTicker> Ticker;
        if (Scale == QCPAxis::stLogarithmic)
            Ticker = Divisor == 1.0 ? QSharedPointer<QCPAxisTicker>(QSharedPointer<QCPAxisTickerLog>::create())
                                    : QSharedPointer<QCPAxisTicker>(QSharedPointer<TDividedTicker<QCPAxisTickerLog>>::create(Divisor));
        else
            Ticker = Divisor == 1.0 ? QSharedPointer<QCPAxisTicker>::create()
                                    : QSharedPointer<QCPAxisTicker>(QSharedPointer<TDividedTicker<QCPAxisTicker>>::create(Divisor));
        Ticker->setTickCount(Count);
        Target->setTicker(Ticker);
    }
    Target->setRangeReversed(Source.Inverted());
    Target->setRange(AxisRange(Source));
}

// Draws the y value of every point of one plottable as text just above the point. One
// layerable paints all texts of a series, which stays cheap for long series; points outside
// the axis rect are skipped.
class TValueMarks : public QCPLayerable {
public:
    TValueMarks(QCPAbstractPlottable *Plottable, const QColor &Color)
        : QCPLayerable(Plottable->parentPlot()), FPlottable(Plottable), FColor(Color)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *Painter) const override
    {
        applyAntialiasingHint(Painter, mAntialiased, QCP::aeItems);
    }

    QRect clipRect() const override
    {
        if (FPlottable && FPlottable->keyAxis())
            return FPlottable->keyAxis()->axisRect()->rect();
        return QCPLayerable::clipRect();
    }

    void draw(QCPPainter *Painter) override
    {
        if (!FPlottable || !FPlottable->keyAxis() || !FPlottable->valueAxis())
            return;
        QCPPlottableInterface1D *Data = FPlottable->interface1D();
        if (!Data || Data->dataCount() == 0)
            return;

        // Graph data is sorted by x, so only the points within the visible x range are looked at.
        int Begin = 0, End = Data->dataCount();
        if (qobject_cast<QCPGraph *>(FPlottable.data())) {
            const QCPRange Keys = FPlottable->keyAxis()->range();
            Begin = Data->findBegin(Keys.lower);
            End = Data->findEnd(Keys.upper);
        }

        const QRectF Area = FPlottable->keyAxis()->axisRect()->rect();
        const QFont Font = mParentPlot->font();
        const bool Labelled = !FLabels.isEmpty();
        const QFontMetricsF Metrics(Font);
        const double Lift = 4.0;
        Painter->setFont(Font);
        Painter->setPen(FColor);
        for (int I = Begin; I < End; ++I) {
            const double Y = Data->dataMainValue(I);
            const QPointF At = FPlottable->coordsToPixels(Data->dataMainKey(I), Y);
            if (!Area.contains(At))
                continue;
            const QString Text = !Labelled ? QString::number(Y, 'g', 6) : I < FLabels.size() ? FLabels[I] : QString();
            if (Text.isEmpty())
                continue;
            const double Width = Metrics.horizontalAdvance(Text);
            Painter->drawText(QPointF(At.x() - Width / 2.0, At.y() - Lift - Metrics.descent()), Text);
        }
    }

public:
    // The points' own labels, drawn in place of their values (empty: the values); an empty
    // label draws nothing at its point.
    void SetLabels(const std::vector<std::string> &Labels)
    {
        FLabels.clear();
        for (const std::string &L : Labels)
            FLabels.append(ToScreenText(L));
    }

private:
    QPointer<QCPAbstractPlottable> FPlottable;
    QColor FColor;
    QVector<QString> FLabels;
};

// The most ticks an axis asks for: QCustomPlot's own default, which suits a chart of the
// window's designed size.
constexpr int MaxTickCount = 5;

// Asks for as many ticks as keep the labels of an axis Length pixels long apart: the ticker
// is tried with fewer and fewer ticks until the labels it makes leave a gap between
// neighbours (the width of two digits across, a quarter line along a vertical axis). Returns
// whether the count changed.
bool FitTickCount(QCPAxis *Axis, int Length)
{
    const QSharedPointer<QCPAxisTicker> Ticker = Axis->ticker();
    const QCPRange Range = Axis->range();
    if (!Ticker || !Axis->visible() || Length <= 0 || !(Range.upper > Range.lower))
        return false;
    const bool Log = Axis->scaleType() == QCPAxis::stLogarithmic;
    if (Log && !(Range.lower > 0.0))
        return false;
    const bool Horizontal = Axis->orientation() == Qt::Horizontal;
    const QFontMetrics Metrics(Axis->tickLabelFont());
    const double Gap = Horizontal ? Metrics.horizontalAdvance(QStringLiteral("00")) : Metrics.height() / 4.0;
    const QLocale Locale = Axis->parentPlot()->locale();
    const QString Format = Axis->numberFormat();
    const QChar FormatChar = Format.isEmpty() ? QLatin1Char('g') : Format.at(0);
    auto Pixel = [&](double V) {
        return Log ? std::log(V / Range.lower) / std::log(Range.upper / Range.lower) * Length
                   : (V - Range.lower) / (Range.upper - Range.lower) * Length;
    };

    const int Before = Ticker->tickCount();
    int Count = 1;
    for (int C = MaxTickCount; C > 1; --C) {
        Ticker->setTickCount(C);
        QVector<double> Ticks;
        QVector<QString> Labels;
        Ticker->generate(Range, Locale, FormatChar, Axis->numberPrecision(), Ticks, nullptr, &Labels);
        bool Apart = true;
        for (qsizetype I = 1; I < Ticks.size() && I < Labels.size() && Apart; ++I) {
            const double Extent =
                Horizontal ? (Metrics.horizontalAdvance(Labels[I - 1]) + Metrics.horizontalAdvance(Labels[I])) / 2.0
                           : Metrics.height();
            Apart = std::abs(Pixel(Ticks[I]) - Pixel(Ticks[I - 1])) >= Extent + Gap;
        }
        if (Apart) {
            Count = C;
            break;
        }
    }
    Ticker->setTickCount(Count);
    return Count != Before;
}

// The least margin above and below a panel's plot area.
constexpr int PanelGap = 8;
// The least width of a panel's plot area, room for the tick labels of the shared axis.
constexpr int MinPanelWidth = 280;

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

namespace {

// The view's plot. A resize while the view has a drawing pending only lays the plot out at the
// new size (where the axes are is known at once), and the pending drawing draws everything at
// it, once: at the start the window is laid out, shown and kept on the screen before its first
// drawing, each a resize, and each resize of a plain plot draws the whole plot into new
// buffers.
class TPlotWidget : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;
    std::function<bool()> DrawingPending;

protected:
    void resizeEvent(QResizeEvent *Event) override
    {
        if (DrawingPending && DrawingPending()) {
            setViewport(rect());
            updateLayout();
            return;
        }
        QCustomPlot::resizeEvent(Event);
    }
};

} // namespace

TqxChartView::TqxChartView(QWidget *Parent)
    : QWidget(Parent), FModel(std::make_unique<TChart>()), FState(std::make_unique<TDrawState>())
{
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    auto *Plot = new TPlotWidget(this);
    Plot->DrawingPending = [this] {
        if (!FSyncPending)
            return false;
        FState->SizePending = true;
        return true;
    };
    FPlot = Plot;
    // A new QCustomPlot queues a drawing of itself. The view draws the plot (the Sync below, and
    // one after each batch of changes), so that drawing would only draw it once more, at the
    // start, before the chart's series are in it.
    QCoreApplication::removePostedEvents(FPlot, QEvent::MetaCall);
    Layout->addWidget(FPlot);
    FPlot->legend->setVisible(false);
    // The whole plot draws into one buffer: the overlay (the ring of the read-out point) and
    // the series' layer have none of their own. Every buffer is cleared and laid over the
    // widget in each drawing, a pan or zoom frame included, and at the start each is memory
    // touched for the first time; that cost more than a buffer of their own saves when only
    // the ring or the points move.
    if (QCPLayer *Overlay = FPlot->layer(QStringLiteral("overlay")))
        Overlay->setMode(QCPLayer::lmLogical);
    // The legend holds the series of a figure only while it is drawn (BeginFigure).
    FPlot->setAutoAddPlottableToLegend(false);
    FState->Main = FPlot->axisRect();

    // Once the plot is laid out for a drawing, every axis asks for as many ticks as its
    // length keeps readable; where that changes a count, the layout is done again with it.
    connect(FPlot, &QCustomPlot::afterLayout, this, [this] {
        bool Changed = false;
        // Texts are fitted to a plot that is drawn: on the screen, or into a figure. A plot
        // that is neither has no size of its own yet, and keeps its texts as styled.
        const bool Fit = FPlot->isVisible() || FRendering > 0;
        constexpr int Unlimited = 1 << 30;
        // Every plot area: the overlay's, or each panel of the stack. In a small figure the
        // titles of the axes get smaller, then shorter, so that none runs past its axis.
        for (QCPAxisRect *AxisRect : FPlot->axisRects())
            for (QCPAxis *Axis : AxisRect->axes()) {
                const QRect Rect = AxisRect->rect();
                const int Length = Axis->orientation() == Qt::Horizontal ? Rect.width() : Rect.height();
                Changed |= FitTickCount(Axis, Length);
                // A vertical title may reach into the narrow margins above and below its axis.
                Changed |= FitAxisTitle(Axis, !Fit                                    ? Unlimited
                                              : Axis->orientation() == Qt::Horizontal ? Length
                                                                                      : Length + 2 * PanelGap);
            }
        // The first and last labels of a horizontal axis stand out half their width past the
        // ends of the axis: the plot area keeps room for them at its sides, so that a small
        // figure does not cut them off.
        for (QCPAxisRect *AxisRect : FPlot->axisRects()) {
            int Left = 15, Right = 15;
            for (QCPAxis *Axis : AxisRect->axes(QCPAxis::atBottom | QCPAxis::atTop)) {
                if (!Axis->visible() || !Axis->tickLabels())
                    continue;
                const QVector<double> Ticks = Axis->tickVector();
                const QVector<QString> Labels = Axis->tickVectorLabels();
                const QFontMetrics Metrics(Axis->tickLabelFont());
                const QRect Rect = AxisRect->rect();
                for (qsizetype I = 0; I < Ticks.size() && I < Labels.size(); ++I) {
                    if (!Axis->range().contains(Ticks[I]))
                        continue;
                    const double X = Axis->coordToPixel(Ticks[I]);
                    const double Half = Metrics.horizontalAdvance(Labels[I]) / 2.0 + 2.0;
                    Left = std::max(Left, static_cast<int>(std::ceil(Half - (X - Rect.left()))));
                    Right = std::max(Right, static_cast<int>(std::ceil(Half - (Rect.right() - X))));
                }
            }
            const QMargins M = AxisRect->minimumMargins();
            if (M.left() != Left || M.right() != Right) {
                AxisRect->setMinimumMargins(QMargins(Left, M.top(), Right, M.bottom()));
                Changed = true;
            }
        }
        // The chart's title within the figure's width.
        if (QCPTextElement *Title = FState->Title; Title && Title->property(StyledText).isValid()) {
            QString Text = Title->text();
            QFont Font = Title->font();
            if (FitText(Title->property(StyledText).toString(), Title->property(StyledFont).value<QFont>(),
                        Fit ? FPlot->viewport().width() - 8 : Unlimited, Text, Font)) {
                Title->setText(Text);
                Title->setFont(Font);
                Changed = true;
            }
        }
        if (Changed) {
            QCPLayoutGrid *Layout = FPlot->plotLayout();
            Layout->update(QCPLayoutElement::upPreparation);
            Layout->update(QCPLayoutElement::upMargins);
            Layout->update(QCPLayoutElement::upLayout);
        }
    });

    FModel->SetOnChange([this] { ScheduleSync(); });
    Sync();
}

namespace {

// Watches a plot's paint events for the first one that shows its view's model, and then
// queues its task on the view.
class TFirstShowing : public QObject {
public:
    TFirstShowing(TqxChartView *View, QCustomPlot *Plot, std::function<void()> Task)
        : QObject(Plot), FView(View), FTask(std::move(Task))
    {
        Plot->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint && FTask && !FView->SyncPending()) {
            Watched->removeEventFilter(this);
            QMetaObject::invokeMethod(FView, std::move(FTask), Qt::QueuedConnection);
            FTask = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    TqxChartView *FView;
    std::function<void()> FTask;
};

} // namespace

void TqxChartView::AfterShownOnScreen(std::function<void()> Task)
{
    new TFirstShowing(this, FPlot, std::move(Task));
}

TqxChartView::~TqxChartView()
{
    FModel->SetOnChange(nullptr);
    // The overlay's plot area goes with the layout it belongs to.
    const QSignalBlocker Quiet(this);
    if (FState->StackShown)
        RestoreOverlay();
}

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

QSize TqxChartView::PlotLeastSize() const
{
    return static_cast<QWidget *>(FPlot)->minimumSizeHint();
}

void TqxChartView::ReplotNow()
{
    FPlot->replot();
}

void TqxChartView::SetLeastSize(const QSize &Size)
{
    FLeastSize = Size;
    updateGeometry();
}

QSize TqxChartView::minimumSizeHint() const
{
    return FLeastSize.expandedTo(QWidget::minimumSizeHint());
}

void TqxChartView::UpdateMinimumSize()
{
    // The plot's minimum size hint is its layout's: the panels' minimum heights with their
    // axes' margins, and the title.
    FPlot->updateGeometry();
    updateGeometry();
}

void TqxChartView::ScheduleSync()
{
    if (FSyncPending)
        return;
    FSyncPending = true;
    // SyncNow may have drawn the changes before this call comes round; then it has nothing to do.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FSyncPending)
                Sync();
        },
        Qt::QueuedConnection);
}

void TqxChartView::SyncNow()
{
    if (FSyncPending)
        Sync();
}

int TqxChartView::DataUpdateCount() const
{
    return FState->DataUpdates;
}

int TqxChartView::FullRedrawCount() const
{
    return FState->FullRedraws;
}

int TqxChartView::SeriesRedrawCount() const
{
    return FState->PointsRedraws;
}

int TqxChartView::SeriesSamplingCount(int Index) const
{
    const auto *Graph = dynamic_cast<const TSampledGraph *>(SeriesPlottable(Index));
    return Graph ? Graph->Samplings() : 0;
}

QCPAbstractPlottable *TqxChartView::SeriesPlottable(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FState->Series.size()))
        return nullptr;
    return FState->Series[static_cast<std::size_t>(Index)].Plottable.data();
}

void TqxChartView::Sync()
{
    FSyncPending = false;
    const TChart &M = *FModel;
    TDrawState &St = *FState;
    // Anything but the points of series changed, or the plot took a new size meanwhile:
    // everything is styled and drawn again. Otherwise, when only points changed and no axis
    // range moved, the plot is drawn again with nothing restyled.
    const bool StyleChanged = !St.Drawn || M.StyleRevision() != St.StyleRevision;
    bool Full = StyleChanged || St.SizePending;
    St.SizePending = false;

    if (StyleChanged) {
        QStringList Lines;
        for (const std::string &L : M.Title().Lines())
            Lines << ToScreenText(L);
        if (Lines.isEmpty()) {
            if (St.Title) {
                FPlot->plotLayout()->remove(St.Title);
                FPlot->plotLayout()->simplify();
            }
        } else {
            if (!St.Title) {
                auto *Title = new QCPTextElement(FPlot);
                FPlot->plotLayout()->insertRow(0);
                FPlot->plotLayout()->addElement(0, 0, Title);
                St.Title = Title;
            }
            St.Title->setText(Lines.join(QLatin1Char('\n')));
            St.Title->setFont(ToQFont(M.Title().Font()));
            St.Title->setProperty(StyledText, St.Title->text());
            St.Title->setProperty(StyledFont, St.Title->font());
            St.Title->setTextColor(ToQColor(M.Title().Font().Color));
        }
        if (FStacked) {
            // The overlay's axes (and with them their grids) wait hidden for the overlay.
            for (QCPAxis *A : {FPlot->xAxis, FPlot->yAxis, FPlot->xAxis2, FPlot->yAxis2})
                A->setVisible(false);
        } else {
            ApplyAxis(FPlot->xAxis, M.BottomAxis(), true);
            ApplyAxis(FPlot->yAxis, M.LeftAxis(), true);
            ApplyAxis(FPlot->xAxis2, M.TopAxis(), M.TopAxis().InUse());
            ApplyAxis(FPlot->yAxis2, M.RightAxis(), M.RightAxis().InUse());
        }
        St.Background = QBrush(ToQColor(M.BackColor()));
        FPlot->setBackground(St.Background);
    }
    if (!FStacked) {
        // The ranges follow the data of automatic axes; the extents are kept by the model, so
        // this costs nothing per point.
        QCPAxis *const Axes[4] = {FPlot->xAxis, FPlot->yAxis, FPlot->xAxis2, FPlot->yAxis2};
        const TChartAxis *const Sources[4] = {&M.BottomAxis(), &M.LeftAxis(), &M.TopAxis(), &M.RightAxis()};
        for (int I = 0; I < 4; ++I) {
            const QCPRange R = AxisRange(*Sources[I]);
            if (R != St.Ranges[I]) {
                Axes[I]->setRange(R);
                St.Ranges[I] = R;
                Full = true;
            }
        }
    }

    // The arrangement: the overlay's plot area, or one panel per shown series.
    bool Relayout = false;
    if (!FStacked && St.StackShown) {
        RestoreOverlay();
        Relayout = true;
    }
    std::vector<QCPAxisRect *> PanelOf(static_cast<std::size_t>(M.SeriesCount()), nullptr);
    if (FStacked) {
        // A series without points (a record without depth, a file without records) gets no
        // panel: the legend and the status line say why.
        std::vector<int> Rows;
        for (int I = 0; I < M.SeriesCount(); ++I)
            if (M.Series(I)->Active() && M.Series(I)->Count() > 0)
                Rows.push_back(I);
        if (Rows.empty())
            Rows.push_back(-1);
        if (!St.StackShown || Rows != St.PanelSeries) {
            BuildPanels(Rows);
            Relayout = true;
        }
        for (std::size_t P = 0; P < Rows.size(); ++P)
            if (Rows[P] >= 0)
                PanelOf[static_cast<std::size_t>(Rows[P])] = St.Panels[P];
    }
    Full = Full || Relayout;

    // Plottables stay in series order: from the first series that needs a new plottable (a
    // new series, or x no longer sorted or sorted again) on, all are made anew.
    // A series removed from the model moves the ones after it up: they are drawn anew, and
    // the drawings left over at the end go with their layers.
    int FirstNew = M.SeriesCount();
    bool Moved = false;
    for (int I = 0; I < M.SeriesCount(); ++I) {
        const TSeriesDrawing *D =
            I < static_cast<int>(St.Series.size()) ? &St.Series[static_cast<std::size_t>(I)] : nullptr;
        Moved = D && D->Source && D->Source != M.Series(I);
        if (!D || !D->Plottable || Moved || D->IsGraph != M.Series(I)->XNeverDecreases()) {
            FirstNew = I;
            break;
        }
    }
    Moved = Moved || static_cast<int>(St.Series.size()) > M.SeriesCount();
    for (int I = FirstNew; I < static_cast<int>(St.Series.size()); ++I) {
        TSeriesDrawing &D = St.Series[static_cast<std::size_t>(I)];
        delete D.Marks.data();
        if (D.Plottable)
            FPlot->removePlottable(D.Plottable);
        if (Moved)
            D.PanelManual = false;
    }
    while (static_cast<int>(St.Series.size()) > M.SeriesCount()) {
        St.Series.pop_back();
        Full = true;
    }

    bool PointsChanged = false;
    // A new plottable or new marks go to the end of the series' layer: the order of the
    // series is restored after the loop.
    bool Added = false;
    for (int I = 0; I < M.SeriesCount(); ++I) {
        const TLineSeries &S = *M.Series(I);
        if (I >= static_cast<int>(St.Series.size()))
            St.Series.emplace_back();
        TSeriesDrawing &D = St.Series[static_cast<std::size_t>(I)];
        if (!D.Layer) {
            // The series share one layer above the grid, in their order, drawn into the
            // plot's one buffer (see the constructor).
            const QString Name = QStringLiteral("series");
            if (!FPlot->layer(Name)) {
                FPlot->addLayer(Name, FPlot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
                FPlot->layer(Name)->setMode(QCPLayer::lmLogical);
            }
            D.Layer = FPlot->layer(Name);
            Full = true;
        }
        QCPAxis *KeyAxis = S.HorizAxis() == aTopAxis ? FPlot->xAxis2 : FPlot->xAxis;
        QCPAxis *ValueAxis = S.VertAxis() == aRightAxis ? FPlot->yAxis2 : FPlot->yAxis;
        if (QCPAxisRect *Panel = PanelOf[static_cast<std::size_t>(I)]) {
            KeyAxis = Panel->axis(QCPAxis::atBottom);
            ValueAxis = Panel->axis(QCPAxis::atLeft);
        }

        const bool WantGraph = S.XNeverDecreases();
        bool Restyle = StyleChanged || Relayout;
        if (!D.Plottable || D.IsGraph != WantGraph) {
            if (WantGraph) {
                auto *Graph = new TSampledGraph(KeyAxis, ValueAxis);
                Graph->setAdaptiveSampling(true);
                D.Plottable = Graph;
            } else {
                D.Plottable = new TSampledCurve(KeyAxis, ValueAxis);
            }
            D.Plottable->setLayer(D.Layer);
            Added = true;
            D.Source = &S;
            D.IsGraph = WantGraph;
            D.HasData = false;
            Restyle = true;
            Full = true;
        }

        if (!D.HasData || D.DataRevision != S.DataRevision()) {
            const TLineSeriesData &Points = S.Data();
            if (auto *Graph = qobject_cast<QCPGraph *>(D.Plottable.data())) {
                // Sorted x: the graph shares the model's buffer, or reads the columns the
                // model reads; nothing is copied.
                auto *Sampled = dynamic_cast<TSampledGraph *>(Graph);
                if (Sampled)
                    Sampled->SetColumns(Points.Columns);
                if (!Points.Columns.Held())
                    Graph->data()->set(Points.XY, true);
            } else if (auto *Curve = qobject_cast<QCPCurve *>(D.Plottable.data())) {
                // Unsorted x: a curve, which joins the points in the order they are held.
                QVector<QCPCurveData> Data;
                Data.reserve(S.Count());
                for (int J = 0; J < S.Count(); ++J)
                    Data.append(QCPCurveData(static_cast<double>(J), S.XValue(J), S.YValue(J)));
                Curve->data()->set(Data, true);
            }
            if (auto *Marks = dynamic_cast<TValueMarks *>(D.Marks.data()))
                Marks->SetLabels(Points.Labels);
            D.DataRevision = S.DataRevision();
            D.HasData = true;
            ++St.DataUpdates;
            PointsChanged = true;
        }

        if (Restyle) {
            QCPAbstractPlottable *Plottable = D.Plottable;
            Plottable->setKeyAxis(KeyAxis);
            Plottable->setValueAxis(ValueAxis);
            const QColor Color = ToQColor(S.SeriesColor());
            QPen Pen(Color);
            Pen.setWidthF(1.0);
            Pen.setCosmetic(true);
            Plottable->setPen(Pen);
            Plottable->setName(ToScreenText(S.Title()));
            Plottable->setVisible(S.Active());
            const QCPScatterStyle Scatter = S.PointerVisible() ? QCPScatterStyle(QCPScatterStyle::ssCircle, Color, 5.0)
                                                               : QCPScatterStyle(QCPScatterStyle::ssNone);
            if (auto *Graph = qobject_cast<QCPGraph *>(Plottable)) {
                Graph->setScatterStyle(Scatter);
                Graph->setLineStyle(S.LineVisible() ? QCPGraph::lsLine : QCPGraph::lsNone);
            } else if (auto *Curve = qobject_cast<QCPCurve *>(Plottable)) {
                Curve->setScatterStyle(Scatter);
                Curve->setLineStyle(S.LineVisible() ? QCPCurve::lsLine : QCPCurve::lsNone);
            }

            delete D.Marks.data();
            if (S.MarksVisible()) {
                auto *Marks = new TValueMarks(Plottable, Color);
                Marks->SetLabels(S.Data().Labels);
                Marks->setLayer(D.Layer);
                Marks->setVisible(S.Active());
                D.Marks = Marks;
                Added = true;
            }
        }
    }
    if (Added) {
        // Each series' line and marks above those of the series before it.
        QCPLayer *Main = FPlot->layer(QStringLiteral("main"));
        for (TSeriesDrawing &D : St.Series)
            for (QCPLayerable *L : {static_cast<QCPLayerable *>(D.Plottable.data()),
                                    static_cast<QCPLayerable *>(D.Marks.data())})
                if (L && D.Layer) {
                    L->setLayer(Main);
                    L->setLayer(D.Layer);
                }
    }

    if (FStacked && SyncPanels(StyleChanged || Relayout))
        Full = true;

    if (Full) {
        FPlot->replot();
        ++St.FullRedraws;
        if (Relayout || St.MinimumChanged)
            UpdateMinimumSize();
        St.MinimumChanged = false;
    } else if (PointsChanged) {
        // Only points changed and every axis kept its range: nothing is styled or laid out
        // again, and the other series draw from the samplings they kept.
        FPlot->replot();
        ++St.PointsRedraws;
    }
    St.StyleRevision = M.StyleRevision();
    St.Drawn = true;
    ++FRedrawCount;
}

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

QImage TqxChartView::RenderImage(const QSize &Size, const QColor &Background)
{
    SyncNow();
    QImage Image(Size, QImage::Format_RGB32);
    if (Image.isNull())
        return Image;
    Image.fill(Background);

    FPlot->setBackground(QBrush(Background));
    {
        QCPPainter Painter(&Image);
        ++FRendering;
        FPlot->toPainter(&Painter, Size.width(), Size.height());
        --FRendering;
    }
    FPlot->setBackground(FState->Background);
    // Drawing at another size laid the plot out for that size; lay it out again for the widget.
    QCPLayoutGrid *Layout = FPlot->plotLayout();
    Layout->update(QCPLayoutElement::upPreparation);
    Layout->update(QCPLayoutElement::upMargins);
    Layout->update(QCPLayoutElement::upLayout);
    return Image;
}

QImage TqxChartView::RenderImageAt(const QSize &Size, const QColor &Background, double Ratio)
{
    if (!(Ratio > 0.0))
        Ratio = 1.0;
    QImage Image(Size * Ratio, QImage::Format_RGB32);
    if (Image.isNull())
        return Image;
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Background);
    {
        // The painter takes the image's pixel ratio as its scale: the chart draws at Size.
        QCPPainter Painter(&Image);
        RenderTo(Painter, Size, Background);
    }
    return Image;
}

void TqxChartView::RenderTo(QCPPainter &Painter, const QSize &Size, const QColor &Background)
{
    SyncNow();
    FPlot->setBackground(QBrush(Background));
    ++FRendering;
    FPlot->toPainter(&Painter, Size.width(), Size.height());
    --FRendering;
    FPlot->setBackground(FState->Background);
    QCPLayoutGrid *Layout = FPlot->plotLayout();
    Layout->update(QCPLayoutElement::upPreparation);
    Layout->update(QCPLayoutElement::upMargins);
    Layout->update(QCPLayoutElement::upLayout);
}

void TqxChartView::CopyToClipboard()
{
    QGuiApplication::clipboard()->setImage(RenderImage(size(), Qt::white));
}

void TqxChartView::SaveToBitmapFile(const std::string &FileName)
{
    const QImage Image = RenderImage(size(), Qt::white);
    WriteExportFile(FileName, [&](QIODevice &Out) { return !Image.isNull() && Image.save(&Out, "BMP"); });
}
