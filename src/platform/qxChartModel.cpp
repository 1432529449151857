/*
 * Keeps a chart's points and settings and reports changes to one handler. Points enter through
 * TLineSeries::AddXY, and an axis in automatic range works out its ends afresh from the active
 * series assigned to it whenever it is asked. Series, axes and title hold a plain pointer back to
 * their chart, which must outlive them; their change notices end in TChart::Changed, which raises
 * the revision and then calls the handler.
 */
#include "qxChartModel.h"

#include "qxTextFile.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- TLineSeries

TLineSeries::TLineSeries(TChart *Chart) : FChart(Chart) {}

void TLineSeries::Changed()
{
    // A series built with a null chart works alone and tells nobody.
    if (FChart)
        FChart->Changed();
}

void TLineSeries::Clear()
{
    // Clearing an empty series leaves the revision as it is and causes no redraw.
    if (FPoints.empty())
        return;
    FPoints.clear();
    Changed();
}

int TLineSeries::AddXY(double X, double Y, const std::string &Label, TColor Color)
{
    TChartPoint P{X, Y, Label, Color};
    std::size_t Index = FPoints.size();
    // The binary search relies on the points held already following this order, so the order has
    // to be set before points are added. Equal x values keep the order they were added in: adding
    // 2 to 1, 2, 2, 3 gives index 3, behind both twos. The descending case differs only in the
    // comparison.
    if (FXOrder == loAscending) {
        auto It =
            std::upper_bound(FPoints.begin(), FPoints.end(), X, [](double V, const TChartPoint &Q) { return V < Q.X; });
        Index = static_cast<std::size_t>(It - FPoints.begin());
    } else if (FXOrder == loDescending) {
        auto It =
            std::upper_bound(FPoints.begin(), FPoints.end(), X, [](double V, const TChartPoint &Q) { return V > Q.X; });
        Index = static_cast<std::size_t>(It - FPoints.begin());
    }
    // The place is kept as an index because the insertion may move the buffer and invalidate
    // iterators. Points behind it shift up by one, so indexes returned earlier can go stale.
    FPoints.insert(FPoints.begin() + static_cast<std::ptrdiff_t>(Index), std::move(P));
    Changed();
    return static_cast<int>(Index);
}

TColor TLineSeries::PointColor(int Index) const
{
    const TColor C = Point(Index).Color;
    // The series colour is looked up on reading, so a later SetSeriesColor also recolours the
    // points that have no colour of their own.
    return C == clTeeColor ? FColor : C;
}

void TLineSeries::SetXValuesOrder(TChartValueOrder Order)
{
    // Changing the order does not re-sort points already held.
    FXOrder = Order;
}

void TLineSeries::SetActive(bool Value)
{
    // Setting the value already held raises no change, here and in the other setters that compare
    // first.
    if (FActive == Value)
        return;
    FActive = Value;
    Changed();
}

void TLineSeries::SetSeriesColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Changed();
}

void TLineSeries::SetTitle(const std::string &Value)
{
    FTitle = Value;
    Changed();
}

void TLineSeries::SetMarksVisible(bool Value)
{
    if (FMarksVisible == Value)
        return;
    FMarksVisible = Value;
    Changed();
}

void TLineSeries::SetPointerVisible(bool Value)
{
    if (FPointerVisible == Value)
        return;
    FPointerVisible = Value;
    Changed();
}

void TLineSeries::SetVertAxis(TVertAxis Value)
{
    if (FVertAxis == Value)
        return;
    FVertAxis = Value;
    Changed();
}

void TLineSeries::SetHorizAxis(THorizAxis Value)
{
    if (FHorizAxis == Value)
        return;
    FHorizAxis = Value;
    Changed();
}

bool TLineSeries::XNeverDecreases() const
{
    // Equal neighbours pass. The negated comparison also makes a NaN beside another point give
    // false, which a plain "less than" test would let through. With no points or one point the
    // answer is true.
    for (std::size_t I = 1; I < FPoints.size(); ++I)
        if (!(FPoints[I].X >= FPoints[I - 1].X))
            return false;
    return true;
}

// ---------------------------------------------------------------- TChartAxis

TChartAxis::TChartAxis(TChart *Chart, TAxisKind Kind) : FChart(Chart), FKind(Kind) {}

void TChartAxis::Changed()
{
    if (FChart)
        FChart->Changed();
}

bool TChartAxis::UsesSeries(const TLineSeries &Series) const
{
    // A series set to both axes of a direction counts for each of the two, so it widens both
    // ranges.
    switch (FKind) {
    case TAxisKind::Left:
        return Series.VertAxis() == aLeftAxis || Series.VertAxis() == aBothVertAxis;
    case TAxisKind::Right:
        return Series.VertAxis() == aRightAxis || Series.VertAxis() == aBothVertAxis;
    case TAxisKind::Top:
        return Series.HorizAxis() == aTopAxis || Series.HorizAxis() == aBothHorizAxis;
    case TAxisKind::Bottom:
        return Series.HorizAxis() == aBottomAxis || Series.HorizAxis() == aBothHorizAxis;
    }
    return false;
}

bool TChartAxis::InUse() const
{
    for (int I = 0; I < FChart->SeriesCount(); ++I) {
        const TLineSeries &S = *FChart->Series(I);
        if (S.Active() && UsesSeries(S))
            return true;
    }
    return false;
}

// Min and Max are written only when a value is found; on false they keep what the caller put in.
bool TChartAxis::DataExtent(double &Min, double &Max) const
{
    bool Any = false;
    const bool H = Horizontal();
    for (int I = 0; I < FChart->SeriesCount(); ++I) {
        const TLineSeries &S = *FChart->Series(I);
        if (!S.Active() || !UsesSeries(S))
            continue;
        for (const TChartPoint &P : S.Points()) {
            const double V = H ? P.X : P.Y;
            // NaN points, which mark gaps, and infinities would spoil the range, and a logarithmic
            // axis cannot show zero or less. Values 0, 5, NaN and 100 give 5 to 100 on a
            // logarithmic axis, 0 to 100 on a linear one.
            if (!std::isfinite(V) || (FLogarithmic && V <= 0.0))
                continue;
            if (!Any) {
                Min = Max = V;
                Any = true;
            } else {
                Min = std::min(Min, V);
                Max = std::max(Max, V);
            }
        }
    }
    return Any;
}

void TChartAxis::SetAutomatic(bool Value)
{
    if (FAutomatic == Value)
        return;
    if (!Value) {
        // Keep what the axis shows now.
        FMinimum = Minimum();
        FMaximum = Maximum();
    }
    // The flag changes only after both ends are stored, since Minimum and Maximum read the data
    // only while it is still true.
    FAutomatic = Value;
    Changed();
}

double TChartAxis::Minimum() const
{
    if (!FAutomatic)
        return FMinimum;
    // Every call in automatic range walks all points of the axis's active series, so keep the
    // result when it is needed repeatedly. Without usable values both ends are 0.
    double Min = 0.0, Max = 0.0;
    return DataExtent(Min, Max) ? Min : 0.0;
}

double TChartAxis::Maximum() const
{
    if (!FAutomatic)
        return FMaximum;
    double Min = 0.0, Max = 0.0;
    return DataExtent(Min, Max) ? Max : 0.0;
}

bool TChartAxis::SetMinimum(double Value)
{
    if (Value > Maximum())
        return false;
    if (FAutomatic)
        FMaximum = Maximum();
    FMinimum = Value;
    Changed();
    return true;
}

bool TChartAxis::SetMaximum(double Value)
{
    if (Value < Minimum())
        return false;
    if (FAutomatic)
        FMinimum = Minimum();
    FMaximum = Value;
    Changed();
    return true;
}

bool TChartAxis::SetMinMax(double Min, double Max)
{
    // The new ends are checked against each other and not against the current range, so the range
    // can move anywhere in one call. Equal ends are accepted.
    if (Min > Max)
        return false;
    FMinimum = Min;
    FMaximum = Max;
    FAutomatic = false;
    Changed();
    return true;
}

void TChartAxis::SetLogarithmic(bool Value)
{
    if (FLogarithmic == Value)
        return;
    // In automatic range this can also move the ends, as DataExtent skips values of zero or less
    // on a logarithmic axis.
    FLogarithmic = Value;
    Changed();
}

void TChartAxis::SetInverted(bool Value)
{
    if (FInverted == Value)
        return;
    FInverted = Value;
    Changed();
}

void TChartAxis::SetGridVisible(bool Value)
{
    if (FGridVisible == Value)
        return;
    FGridVisible = Value;
    Changed();
}

void TChartAxis::SetTitleCaption(const std::string &Value)
{
    if (FTitleCaption == Value)
        return;
    FTitleCaption = Value;
    Changed();
}

void TChartAxis::SetTitleFont(const TChartFont &Value)
{
    if (FTitleFont == Value)
        return;
    FTitleFont = Value;
    Changed();
}

// ---------------------------------------------------------------- TChartTitle

void TChartTitle::SetLines(const std::vector<std::string> &Lines)
{
    FLines = Lines;
    FChart->Changed();
}

std::string TChartTitle::Text() const
{
    std::string Result;
    for (const std::string &L : FLines)
        Result += L + "\n";
    return Result;
}

void TChartTitle::SetText(const std::string &Text)
{
    SetLines(SplitTextLines(Text));
}

void TChartTitle::SetFont(const TChartFont &Value)
{
    FFont = Value;
    FChart->Changed();
}

// ---------------------------------------------------------------- TChart

TChart::TChart()
    : FTitle(this), FLeft(this, TAxisKind::Left), FRight(this, TAxisKind::Right), FTop(this, TAxisKind::Top),
      FBottom(this, TAxisKind::Bottom)
{
}

TChart::~TChart() = default;

TChartAxis &TChart::Axis(TAxisKind Kind)
{
    switch (Kind) {
    case TAxisKind::Left:
        return FLeft;
    case TAxisKind::Right:
        return FRight;
    case TAxisKind::Top:
        return FTop;
    case TAxisKind::Bottom:
        break;
    }
    return FBottom;
}

TColor TChart::AutomaticColor(int Index)
{
    // Distinct colours that read well on a white background.
    static const TColor Palette[] = {
        RGBColor(0xD6, 0x27, 0x28), RGBColor(0x1F, 0x77, 0xB4), RGBColor(0x2C, 0xA0, 0x2C), RGBColor(0xFF, 0x7F, 0x0E),
        RGBColor(0x94, 0x67, 0xBD), RGBColor(0x8C, 0x56, 0x4B), RGBColor(0xE3, 0x77, 0xC2), RGBColor(0x7F, 0x7F, 0x7F),
        RGBColor(0xBC, 0xBD, 0x22), RGBColor(0x17, 0xBE, 0xCF), RGBColor(0x00, 0x00, 0x80), RGBColor(0x80, 0x00, 0x00),
    };
    constexpr int N = static_cast<int>(sizeof Palette / sizeof Palette[0]);
    // The twelve colours repeat, and adding N keeps a negative index inside the table: 12 gives
    // entry 0, and -1 gives -1 + 12 = 11.
    return Palette[((Index % N) + N) % N];
}

TLineSeries *TChart::AddLineSeries()
{
    auto Series = std::make_unique<TLineSeries>(this);
    // The count is taken before the series joins the list, so the first series gets colour 0. This
    // call already notifies the handler, which does not find the series in the chart yet; the
    // Changed after the insertion announces it.
    Series->SetSeriesColor(AutomaticColor(SeriesCount()));
    FSeries.push_back(std::move(Series));
    Changed();
    // The chart keeps ownership. The pointer stays valid as more series are added, because the
    // list moves only its unique_ptr entries and not the series.
    return FSeries.back().get();
}

void TChart::SetBackColor(TColor Value)
{
    FBackColor = Value;
    Changed();
}

void TChart::Changed()
{
    // The revision rises first, so a handler that reads it sees the new number. The handler runs
    // inside the call that made the change.
    ++FRevision;
    if (FOnChange)
        FOnChange();
}
