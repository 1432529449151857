#include "qxChartView_Axes.h"

#include "qxControls.h"
#include "qxScreenText.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace qxChartViewParts;

namespace {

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
template <class Base> class TDividedTicker : public Base {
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

} // namespace

namespace qxChartViewParts {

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

void ApplyAxis(QCPAxis *Target, const TChartAxis &Source, bool Visible)
{
    Target->setVisible(Visible);
    // Labels at given places draw no grid: it would run across the other axis' grid.
    Target->grid()->setVisible(Visible && Source.GridVisible() && Source.TextTicks().empty());
    SetAxisTitle(Target, ToScreenText(Source.TitleCaption()), ToQFont(Source.TitleFont()));
    Target->setLabelColor(ToQColor(Source.TitleFont().Color));

    const QCPAxis::ScaleType Scale = Source.Logarithmic() ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
    const double Divisor = Source.LabelDivisor();
    if (!Source.TextTicks().empty()) {
        // Labels at given places: a text ticker of them, made anew when they change. The
        // numbers' ticker is made again once they are gone (the divisor mark no longer fits).
        auto Text = Target->ticker().dynamicCast<QCPAxisTickerText>();
        QMap<double, QString> Ticks;
        for (const TAxisTextTick &T : Source.TextTicks())
            Ticks.insert(T.Position, ToScreenText(T.Label));
        if (!Text || Text->ticks() != Ticks) {
            Text = QSharedPointer<QCPAxisTickerText>::create();
            Text->setTicks(Ticks);
            Target->setTicker(Text);
        }
        Target->setScaleType(Scale);
        Target->setProperty(LabelDivisorProperty, QVariant());
    } else if (Target->scaleType() != Scale || Target->property(LabelDivisorProperty).toDouble() != Divisor ||
               Target->ticker().dynamicCast<QCPAxisTickerText>()) {
        Target->setScaleType(Scale);
        Target->setProperty(LabelDivisorProperty, Divisor);
        const int Count = Target->ticker() ? Target->ticker()->tickCount() : 5;
        QSharedPointer<QCPAxisTicker> Ticker;
        if (Scale == QCPAxis::stLogarithmic)
            Ticker =
                Divisor == 1.0
                    ? QSharedPointer<QCPAxisTicker>(QSharedPointer<QCPAxisTickerLog>::create())
                    : QSharedPointer<QCPAxisTicker>(QSharedPointer<TDividedTicker<QCPAxisTickerLog>>::create(Divisor));
        else
            Ticker =
                Divisor == 1.0
                    ? QSharedPointer<QCPAxisTicker>::create()
                    : QSharedPointer<QCPAxisTicker>(QSharedPointer<TDividedTicker<QCPAxisTicker>>::create(Divisor));
        Ticker->setTickCount(Count);
        Target->setTicker(Ticker);
    }
    Target->setRangeReversed(Source.Inverted());
    Target->setRange(AxisRange(Source));
}

void FitToLayout(QCustomPlot &Plot, QCPTextElement *Title, bool Fit, int VerticalTitleReach)
{
    bool Changed = false;
    constexpr int Unlimited = 1 << 30;
    // Every plot area: the overlay's, or each panel of the stack. In a small figure the
    // titles of the axes get smaller, then shorter, so that none runs past its axis.
    for (QCPAxisRect *AxisRect : Plot.axisRects())
        for (QCPAxis *Axis : AxisRect->axes()) {
            const QRect Rect = AxisRect->rect();
            const int Length = Axis->orientation() == Qt::Horizontal ? Rect.width() : Rect.height();
            Changed |= FitTickCount(Axis, Length);
            // A vertical title may reach into the narrow margins above and below its axis.
            Changed |= FitAxisTitle(Axis, !Fit                                    ? Unlimited
                                          : Axis->orientation() == Qt::Horizontal ? Length
                                                                                  : Length + VerticalTitleReach);
        }
    // The first and last labels of a horizontal axis stand out half their width past the
    // ends of the axis: the plot area keeps room for them at its sides, so that a small
    // figure does not cut them off.
    for (QCPAxisRect *AxisRect : Plot.axisRects()) {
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
    if (Title && Title->property(StyledText).isValid()) {
        QString Text = Title->text();
        QFont Font = Title->font();
        if (FitText(Title->property(StyledText).toString(), Title->property(StyledFont).value<QFont>(),
                    Fit ? Plot.viewport().width() - 8 : Unlimited, Text, Font)) {
            Title->setText(Text);
            Title->setFont(Font);
            Changed = true;
        }
    }
    if (Changed) {
        QCPLayoutGrid *Layout = Plot.plotLayout();
        Layout->update(QCPLayoutElement::upPreparation);
        Layout->update(QCPLayoutElement::upMargins);
        Layout->update(QCPLayoutElement::upLayout);
    }
}

} // namespace qxChartViewParts
