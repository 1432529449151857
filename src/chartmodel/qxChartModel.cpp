/*
 * Holds a chart's points, looks and axis ranges, and tells a listener when they change. A series
 * keeps its points either in a buffer of its own or as shared columns, and adding points first
 * turns shared columns into its own buffer. Value extents are updated as points arrive, so an
 * automatic axis finds its range by merging the extents of its active series without reading
 * points. Edits of points end in the chart's DataChanged and changes of look in its Changed; both
 * raise revision counters before they call the change handler.
 */
#include "qxChartModel.h"

#include "qxSeriesData.h"
#include "qxSideTask.h"
#include "qxTextFile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

// ---------------------------------------------------------------- TValueExtent

void TValueExtent::Include(double V)
{
    // A NaN taken as the first value would stay as Min and Max for good, since no later comparison
    // with it is true.
    if (!std::isfinite(V))
        return;
    if (!Any) {
        Min = Max = V;
        Any = true;
    } else if (V < Min) {
        Min = V;
    } else if (V > Max) {
        Max = V;
    }
    if (V > 0.0) {
        // The least value above zero is kept apart from Min because a logarithmic axis starts
        // there: -2, 0, 5 and 0.1 give Min -2, Max 5 and MinPositive 0.1.
        if (!AnyPositive || V < MinPositive)
            MinPositive = V;
        AnyPositive = true;
    }
}

// Gives the same result as including each value behind Other one by one, so a batch can be scanned
// apart and merged once. An empty Other changes nothing.
void TValueExtent::Include(const TValueExtent &Other)
{
    if (Other.Any) {
        Min = Any ? std::min(Min, Other.Min) : Other.Min;
        Max = Any ? std::max(Max, Other.Max) : Other.Max;
        Any = true;
    }
    if (Other.AnyPositive) {
        MinPositive = AnyPositive ? std::min(MinPositive, Other.MinPositive) : Other.MinPositive;
        AnyPositive = true;
    }
}

namespace {

// The extent of many values in one pass: plain comparisons the compiler keeps in registers.
class TExtentScan {
public:
    // Starting from opposite infinities spares the test for a first value that
    // TValueExtent::Include makes: the first finite value replaces both ends.
    void Add(double V)
    {
        if (!std::isfinite(V))
            return;
        FMin = V < FMin ? V : FMin;
        FMax = V > FMax ? V : FMax;
        if (V > 0.0 && V < FMinPositive)
            FMinPositive = V;
        FAny = true;
    }
    TValueExtent Extent() const
    {
        // The infinities the scan starts from stay inside it: without a finite value the extent
        // returned is the default, empty one.
        TValueExtent E;
        if (FAny) {
            E.Any = true;
            E.Min = FMin;
            E.Max = FMax;
        }
        // Infinity can stand for "no positive value" because Add never lets an infinite value in.
        if (FMinPositive < std::numeric_limits<double>::infinity()) {
            E.AnyPositive = true;
            E.MinPositive = FMinPositive;
        }
        return E;
    }

private:
    double FMin = std::numeric_limits<double>::infinity();
    double FMax = -std::numeric_limits<double>::infinity();
    double FMinPositive = std::numeric_limits<double>::infinity();
    bool FAny = false;
};

// Whether a stretch of shared columns has its keys in order, and the extent of its values
// that are finite (values that are not become NaN, which every comparison passes by). No
// branch per point, so that a column of its own is read a vector at a time.
struct TColumnScan {
    // These starting values are also the answer for an empty stretch: in order, and YMin above
    // YMax, which ShareColumns reads as no finite value.
    bool Sorted = true;
    double YMin = std::numeric_limits<double>::infinity();
    double YMax = -std::numeric_limits<double>::infinity();
    double YMinPositive = std::numeric_limits<double>::infinity();
};

// Scans From up to but not including To. With UnitStride the steps are the constant 1, known when
// compiling, which lets the loops read neighbouring values as vectors. The key at From is not
// compared with the one before it, so a caller that splits a series must check that pair itself.
template <bool UnitStride>
TColumnScan ScanColumnRange(const TSharedColumns &C, std::ptrdiff_t From, std::ptrdiff_t To)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Largest = std::numeric_limits<double>::max();
    const double *const X = C.X;
    const double *const Y = C.Y;
    const std::ptrdiff_t XStep = UnitStride ? 1 : C.XStride;
    const std::ptrdiff_t YStep = UnitStride ? 1 : C.YStride;
    const double XScale = C.XScale, XShift = C.XShift, XOffset = C.XOffset;
    const double YScale = C.YScale, YOffset = C.YOffset;
    // Keys as TSharedColumns::Key makes them, to the last bit.
    const auto Key = [&](std::ptrdiff_t I) { return X[I * XStep] * XScale + XShift + XOffset; };
    unsigned Unsorted = 0;
    // Written as "not at least" rather than "less than", so that a NaN key also counts as out of
    // order. The flag is gathered without leaving the loop early, which keeps it free of branches.
    for (std::ptrdiff_t I = From + 1; I < To; ++I)
        Unsorted |= !(Key(I) >= Key(I - 1));
    double YMin = Inf, YMax = -Inf, YMinPositive = Inf;
    for (std::ptrdiff_t I = From; I < To; ++I) {
        const double V = Y[I * YStep] * YScale + YOffset;
        const double F = std::fabs(V) <= Largest ? V : NaN;
        YMin = F < YMin ? F : YMin;
        YMax = YMax < F ? F : YMax;
        // Zero, negative values and NaN all become infinity here, which can never lower the
        // minimum.
        const double Positive = F > 0.0 ? F : Inf;
        YMinPositive = Positive < YMinPositive ? Positive : YMinPositive;
    }
    TColumnScan S;
    S.Sorted = Unsorted == 0;
    S.YMin = YMin;
    S.YMax = YMax;
    S.YMinPositive = YMinPositive;
    return S;
}

TColumnScan ScanColumns(const TSharedColumns &C, std::ptrdiff_t From, std::ptrdiff_t To)
{
    return C.XStride == 1 && C.YStride == 1 ? ScanColumnRange<true>(C, From, To)
                                            : ScanColumnRange<false>(C, From, To);
}

} // namespace

// ---------------------------------------------------------------- TLineSeries

namespace {
// Each series counts its data revisions from its own base, so a revision never repeats
// across series (a reader may compare a revision with one it saw for another series).
std::atomic<std::uint64_t> NextSeriesBase{1};
} // namespace

// The base fills the upper 32 bits: the first series starts at 1 << 32 = 4294967296 and the next
// at 2 << 32, leaving each about four thousand million changes before it would reach the next
// one's range. The atomic counter hands out different bases even to series made on different
// threads.
TLineSeries::TLineSeries(TChart *Chart)
    : FChart(Chart), FData(std::make_unique<TLineSeriesData>()), FDataRevision(NextSeriesBase++ << 32)
{
}

// Defined where TLineSeriesData is a complete type, which the unique_ptr needs to delete it.
TLineSeries::~TLineSeries() = default;

// For changes of look only: the series' own data revision stays, so a reader comparing it sees
// that the points are the same. A series without a chart tells nobody.
void TLineSeries::Changed()
{
    if (FChart)
        FChart->Changed();
}

void TLineSeries::DataChanged()
{
    // Raised before the chart is told, so that a change handler already reads the new revision.
    ++FDataRevision;
    if (FChart)
        FChart->DataChanged();
}

void TLineSeries::Clear()
{
    // Clearing an empty series is no change: neither the revision nor the listener is touched.
    if (FData->XY.isEmpty() && !FData->Columns.Held())
        return;
    // A fresh buffer: the view may still share the old one until it is brought up to date.
    FData->XY = QVector<QCPGraphData>();
    FData->Columns = {};
    FData->Labels = {};
    FData->Colors = {};
    // No points count as sorted. AddXY and AddXYs only ever turn this flag off, so it has to be
    // set again here.
    FData->XSorted = true;
    FXExtent = {};
    FYExtent = {};
    DataChanged();
}

// Makes room for Count points in all, not Count more, and never shrinks the buffer. Shared columns
// are copied first whatever Count is, which counts as a data change.
void TLineSeries::Reserve(int Count)
{
    CopyColumns();
    if (Count > FData->XY.size())
        FData->XY.reserve(Count);
}

int TLineSeries::Count() const
{
    return static_cast<int>(FData->Columns.Held() ? FData->Columns.Count : FData->XY.size());
}

// Counts capacity rather than size, so reserved room is included. Shared columns are not counted.
std::size_t TLineSeries::HeldBytes() const
{
    const TLineSeriesData &D = *FData;
    // The label texts' own heap memory is left out: series of many points have no labels.
    return static_cast<std::size_t>(D.XY.capacity()) * sizeof(QCPGraphData) + D.Colors.capacity() * sizeof(TColor) +
           D.Labels.capacity() * sizeof(std::string);
}

bool TLineSeries::SharesColumns() const
{
    return FData->Columns.Held();
}

// Turns shared columns into points of the series' own; does nothing when none are held. Each
// method that adds points calls it first, as they write to XY alone. The extents and XSorted stay
// valid because the copied keys and values are those they were found from.
void TLineSeries::CopyColumns()
{
    TLineSeriesData &D = *FData;
    if (!D.Columns.Held())
        return;
    // Moved to a local that lives to the end of the method, so the columns stay held while the
    // loop reads them; the member is then reset so that Held() no longer reports them.
    const TSharedColumns Columns = std::move(D.Columns);
    D.Columns = {};
    QVector<QCPGraphData> XY;
    XY.resize(Columns.Count, PointXY(0.0, 0.0));
    for (std::ptrdiff_t I = 0; I < Columns.Count; ++I)
        XY[I] = PointXY(Columns.Key(I), Columns.Value(I));
    // The view may still share nothing of these: the points are the same, only where they are
    // held changes.
    D.XY = std::move(XY);
    DataChanged();
}

// Replaces everything the series held, labels and point colours included, by columns read in
// place. The points are scanned once here, so that later questions about order and extent need no
// pass.
void TLineSeries::ShareColumns(TSharedColumns Columns)
{
    TLineSeriesData &D = *FData;
    D.XY = QVector<QCPGraphData>();
    D.Labels = {};
    D.Colors = {};
    D.Columns = std::move(Columns);
    // Columns with no points are dropped, so that an empty series is not taken for one that shares
    // columns.
    if (!D.Columns.Held() || D.Columns.Count <= 0)
        D.Columns = {};
    // The extents and the order, as AddXYs would find them. Sorted finite x (the usual case)
    // have their extent at the ends and their least positive value found by halving.
    // A long series is looked at in two halves, the second on a worker.
    const TSharedColumns &C = D.Columns;
    // 1 << 20 is 1048576 points; shorter series are scanned on the calling thread alone.
    constexpr std::ptrdiff_t TwoThreadsFrom = std::ptrdiff_t(1) << 20;
    TColumnScan Scan;
    if (C.Count >= TwoThreadsFrom) {
        const std::ptrdiff_t Mid = C.Count / 2;
        TColumnScan Second;
        // The two threads write to different results and only read C. Second may be read only
        // after Join.
        TSideTask Worker([&] { Second = ScanColumns(C, Mid, C.Count); });
        Scan = ScanColumns(C, 0, Mid);
        Worker.Join();
        // An error on the worker is passed on to the caller here, before the unfinished Second
        // could be merged.
        if (Worker.Error())
            std::rethrow_exception(Worker.Error());
        // Neither half compares the pair across the split. Keys 1, 5 and 3, 4 are each in order,
        // yet 3 after 5 is not, which only this last test finds.
        Scan.Sorted = Scan.Sorted && Second.Sorted && C.Key(Mid) >= C.Key(Mid - 1);
        Scan.YMin = std::min(Scan.YMin, Second.YMin);
        Scan.YMax = std::max(Scan.YMax, Second.YMax);
        Scan.YMinPositive = std::min(Scan.YMinPositive, Second.YMinPositive);
    } else if (C.Count > 0) {
        Scan = ScanColumns(C, 0, C.Count);
    }
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const bool Sorted = Scan.Sorted;
    const double YMin = Scan.YMin, YMax = Scan.YMax, YMinPositive = Scan.YMinPositive;
    D.XSorted = Sorted;
    FYExtent = {};
    // True only if a finite value was met, since the scan starts with YMin at infinity and YMax at
    // minus infinity.
    if (YMin <= YMax) {
        FYExtent.Any = true;
        FYExtent.Min = YMin;
        FYExtent.Max = YMax;
    }
    if (YMinPositive < Inf) {
        FYExtent.AnyPositive = true;
        FYExtent.MinPositive = YMinPositive;
    }
    FXExtent = {};
    // Keys in order between two finite ends are all finite, so the ends are the extent. An
    // infinite end, or a single NaN key, which counts as sorted, goes to the full pass below,
    // which skips such values.
    if (Sorted && C.Count > 0 && std::isfinite(C.Key(0)) && std::isfinite(C.Key(C.Count - 1))) {
        FXExtent.Include(C.Key(0));
        FXExtent.Include(C.Key(C.Count - 1));
        // Finds the first key above zero. For -2, 0, 3, 7: Mid 2 holds 3, so Hi becomes 2; Mid 1
        // holds 0, so Lo becomes 2 and the search ends. Including 3 then lowers MinPositive from
        // the 7 of the last key. Lo reaching Count means that no key is positive.
        std::ptrdiff_t Lo = 0, Hi = C.Count;
        while (Lo < Hi) {
            const std::ptrdiff_t Mid = Lo + (Hi - Lo) / 2;
            if (C.Key(Mid) > 0.0)
                Hi = Mid;
            else
                Lo = Mid + 1;
        }
        if (Lo < C.Count)
            FXExtent.Include(C.Key(Lo));
    } else {
        TExtentScan XScan;
        for (std::ptrdiff_t I = 0; I < C.Count; ++I)
            XScan.Add(C.Key(I));
        FXExtent = XScan.Extent();
    }
    DataChanged();
}

// Adds one point and returns the index it got, which in an ordered series need not be the last.
// Each call is a data change of its own.
int TLineSeries::AddXY(double X, double Y, const std::string &Label, TColor Color)
{
    CopyColumns();
    TLineSeriesData &D = *FData;
    QVector<QCPGraphData> &XY = D.XY;
    qsizetype Index = XY.size();
    // upper_bound puts a point after those with the same x, so equal keys keep the order they were
    // added in: adding 2 to 1, 2, 2, 3 gives index 3.
    if (FXOrder == loAscending) {
        auto It =
            std::upper_bound(XY.cbegin(), XY.cend(), X, [](double V, const QCPGraphData &Q) { return V < Q.key; });
        Index = It - XY.cbegin();
    } else if (FXOrder == loDescending) {
        auto It =
            std::upper_bound(XY.cbegin(), XY.cend(), X, [](double V, const QCPGraphData &Q) { return V > Q.key; });
        Index = It - XY.cbegin();
    }
    // Sorted x stays sorted when the new point fits between its neighbours.
    if (D.XSorted) {
        // XSorted means never decreasing, so a descending series loses it with its first smaller
        // x. The negated comparisons also clear it for a NaN.
        if (Index > 0 && !(X >= XY[Index - 1].key))
            D.XSorted = false;
        else if (Index < XY.size() && !(XY[Index].key >= X))
            D.XSorted = false;
    }
    const std::size_t At = static_cast<std::size_t>(Index);
    if (Index == XY.size())
        XY.append(PointXY(X, Y));
    else
        XY.insert(Index, PointXY(X, Y));
    // Labels exist only once some point has one. XY already holds the new point, hence the minus
    // one: if the fourth point is the first with a label, three empty ones are made and the insert
    // brings them to four, in step with the points.
    if (!Label.empty() && D.Labels.empty())
        D.Labels.resize(static_cast<std::size_t>(XY.size()) - 1);
    if (!D.Labels.empty())
        D.Labels.insert(D.Labels.begin() + static_cast<std::ptrdiff_t>(At), Label);
    // clTeeColor means "no colour of its own"; the list is made on the first other colour, in the
    // same way as the labels.
    if (Color != clTeeColor && D.Colors.empty())
        D.Colors.resize(static_cast<std::size_t>(XY.size()) - 1, clTeeColor);
    if (!D.Colors.empty())
        D.Colors.insert(D.Colors.begin() + static_cast<std::ptrdiff_t>(At), Color);
    // Adding can only widen an extent, so the other points need not be read again.
    FXExtent.Include(X);
    FYExtent.Include(Y);
    DataChanged();
    return static_cast<int>(Index);
}

// Adds a batch at the end as one data change. In an ordered series each point goes through AddXY
// instead, with its own search, insertion and notification.
void TLineSeries::AddXYs(const double *X, const double *Y, int Count)
{
    if (Count <= 0)
        return;
    CopyColumns();
    if (FXOrder != loNone) {
        // Each point goes to its sorted place.
        for (int I = 0; I < Count; ++I)
            AddXY(X[I], Y[I]);
        return;
    }
    TLineSeriesData &D = *FData;
    const qsizetype Old = D.XY.size();
    D.XY.resize(Old + Count, PointXY(0.0, 0.0));
    // Taken after the resize, which may move the buffer. Going through one plain pointer also
    // spares the check for sharing that a non-const QVector access makes.
    QCPGraphData *Out = D.XY.data() + Old;
    bool Sorted = D.XSorted;
    TExtentScan XScan, YScan;
    for (int I = 0; I < Count; ++I) {
        const double Xi = X[I];
        const double Yi = Y[I];
        Out[I].key = Xi;
        Out[I].value = Yi;
        // For I = 0 this reads Out[-1], the last point held before the batch, so the join is
        // checked too; Old + I > 0 rules it out when there is none.
        if (Sorted && Old + I > 0 && !(Xi >= Out[I - 1].key))
            Sorted = false;
        XScan.Add(Xi);
        YScan.Add(Yi);
    }
    FXExtent.Include(XScan.Extent());
    FYExtent.Include(YScan.Extent());
    D.XSorted = Sorted;
    // The new points get empty labels, and below no colour of their own, so lists in use stay as
    // long as the points. Unused lists stay empty.
    if (!D.Labels.empty())
        D.Labels.resize(static_cast<std::size_t>(D.XY.size()));
    if (!D.Colors.empty())
        D.Colors.resize(static_cast<std::size_t>(D.XY.size()), clTeeColor);
    DataChanged();
}

double TLineSeries::XValue(int Index) const
{
    // Read through a const vector: the drawing shares the buffer, and a non-const access would
    // copy all the points first.
    return FData->Columns.Held() ? FData->Columns.Key(Index) : std::as_const(FData->XY)[Index].key;
}

double TLineSeries::YValue(int Index) const
{
    return FData->Columns.Held() ? FData->Columns.Value(Index) : std::as_const(FData->XY)[Index].value;
}

// Index must be from 0 to Count() - 1. The colour is given as stored, so it may be clTeeColor;
// PointColor puts the series colour in its place.
TChartPoint TLineSeries::Point(int Index) const
{
    const TLineSeriesData &D = *FData;
    const std::size_t I = static_cast<std::size_t>(Index);
    return {XValue(Index), YValue(Index), D.Labels.empty() ? std::string() : D.Labels[I],
            D.Colors.empty() ? clTeeColor : D.Colors[I]};
}

std::vector<TChartPoint> TLineSeries::Points() const
{
    std::vector<TChartPoint> Result;
    Result.reserve(static_cast<std::size_t>(Count()));
    for (int I = 0; I < Count(); ++I)
        Result.push_back(Point(I));
    return Result;
}

TColor TLineSeries::PointColor(int Index) const
{
    const TColor C = FData->Colors.empty() ? clTeeColor : FData->Colors[static_cast<std::size_t>(Index)];
    return C == clTeeColor ? FColor : C;
}

// Set the order before adding points, or while those held already follow it: the binary search in
// AddXY relies on it.
void TLineSeries::SetXValuesOrder(TChartValueOrder Order)
{
    // Changing the order does not re-sort points already held.
    FXOrder = Order;
}

// An unchanged value returns early and so causes no revision and no notification; most setters
// below follow the same rule.
void TLineSeries::SetActive(bool Value)
{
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
    // Counted apart from other changes so that TqxRecordColours can skip reading the colours while
    // it stays the same. It must rise before Changed, whose handler may ask for a colour.
    if (FChart)
        ++FChart->FColourRevision;
    Changed();
}

void TLineSeries::SetTitle(const std::string &Value)
{
    FTitle = Value;
    Changed();
}

void TLineSeries::SetTransform(const TValueTransform &Value)
{
    if (FTransform == Value)
        return;
    FTransform = Value;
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

void TLineSeries::SetLineVisible(bool Value)
{
    if (FLineVisible == Value)
        return;
    FLineVisible = Value;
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

// True for an empty series. Once false it stays so until Clear or ShareColumns, even if later
// points are in order.
bool TLineSeries::XNeverDecreases() const
{
    return FData->XSorted;
}

// ---------------------------------------------------------------- TChartAxis

TChartAxis::TChartAxis(TChart *Chart, TAxisKind Kind) : FChart(Chart), FKind(Kind) {}

void TChartAxis::Changed()
{
    if (FChart)
        FChart->Changed();
}

// A series set to both axes of a direction counts for each of the two.
bool TChartAxis::UsesSeries(const TLineSeries &Series) const
{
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

// Hidden series do not count, as in DataExtent.
bool TChartAxis::InUse() const
{
    for (int I = 0; I < FChart->SeriesCount(); ++I) {
        const TLineSeries &S = *FChart->Series(I);
        if (S.Active() && UsesSeries(S))
            return true;
    }
    return false;
}

// Merges the extents of the active series on this axis, x for a horizontal axis and y for a
// vertical one. When it returns false, Min and Max are left as the caller set them.
bool TChartAxis::DataExtent(double &Min, double &Max) const
{
    bool Any = false;
    const bool H = Horizontal();
    for (int I = 0; I < FChart->SeriesCount(); ++I) {
        const TLineSeries &S = *FChart->Series(I);
        if (!S.Active() || !UsesSeries(S))
            continue;
        // Each series keeps its extent as points are added; a logarithmic axis spans the
        // values above zero only.
        const TValueExtent &E = S.Extent(H);
        const bool Has = FLogarithmic ? E.AnyPositive : E.Any;
        if (!Has || (FLogarithmic && E.Max <= 0.0))
            continue;
        // With values from -2 to 5 and 0.1 the least above zero, a logarithmic axis spans 0.1 to 5
        // and a linear one -2 to 5.
        const double Lo = FLogarithmic ? E.MinPositive : E.Min;
        if (!Any) {
            Min = Lo;
            Max = E.Max;
            Any = true;
        } else {
            Min = std::min(Min, Lo);
            Max = std::max(Max, E.Max);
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
    // Switched only after both ends are stored: Minimum() and Maximum() give the data's range only
    // while the axis is still automatic.
    FAutomatic = Value;
    Changed();
}

// An automatic end is worked out anew on each call, so it follows the data without being stored;
// with no data it is 0.
double TChartAxis::Minimum() const
{
    if (!FAutomatic)
        return FMinimum;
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

// Sets both ends together and makes the axis manual. Moving a fixed range of 0 to 10 to 20 to 30
// needs this: SetMinimum(20) on its own is refused because 20 is above 10. Equal ends are
// accepted.
bool TChartAxis::SetMinMax(double Min, double Max)
{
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

bool TChartAxis::SetLabelDivisor(double Value)
{
    // The finite test is needed for NaN, for which Value <= 0.0 is false. The result tells whether
    // the value is valid, so setting the same divisor again still returns true.
    if (!std::isfinite(Value) || Value <= 0.0)
        return false;
    if (FLabelDivisor != Value) {
        FLabelDivisor = Value;
        Changed();
    }
    return true;
}

void TChartAxis::SetTextTicks(std::vector<TAxisTextTick> Ticks)
{
    if (Ticks == FTextTicks)
        return;
    FTextTicks = std::move(Ticks);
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

// Each line ends in a line feed, the last one too, so no lines give an empty text.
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
    // The remainder of a negative number is negative in C++, so N is added and the remainder taken
    // again. With 12 colours, index 12 gives colour 0 and index -1 gives colour 11.
    return Palette[((Index % N) + N) % N];
}

TLineSeries *TChart::AddLineSeries()
{
    auto Series = std::make_unique<TLineSeries>(this);
    // Done before the series joins the list, so SeriesCount() is still its index. A handler called
    // from here does not find the series yet; the Changed below announces it.
    Series->SetSeriesColor(AutomaticColor(SeriesCount()));
    FSeries.push_back(std::move(Series));
    Changed();
    // The chart owns the series. The pointer stays good while the list grows, as only the
    // unique_ptr moves, and ends with DeleteSeries or the chart.
    return FSeries.back().get();
}

// Destroys the series, so pointers to it end here, and moves the later ones down by one index. An
// index out of range is ignored.
void TChart::DeleteSeries(int Index)
{
    if (Index < 0 || Index >= SeriesCount())
        return;
    FSeries.erase(FSeries.begin() + Index);
    ++FColourRevision;
    Changed();
}

void TChart::SetBackColor(TColor Value)
{
    FBackColor = Value;
    Changed();
}

// Raises both revisions, while DataChanged raises only FRevision: if FStyleRevision is unchanged,
// only points have changed.
void TChart::Changed()
{
    ++FStyleRevision;
    DataChanged();
}

void TChart::DataChanged()
{
    // The handler runs inside the call that made the change, once per change, and finds the new
    // revision in place.
    ++FRevision;
    if (FOnChange)
        FOnChange();
}

namespace {

// A number of a transform: up to six significant digits, "." whatever the locale.
std::string ShortNumber(double Value)
{
    char Buffer[64];
    // to_chars writes no closing zero, so the text ends at R.ptr. Six digits turn 1234567 into
    // 1.23457e+06.
    const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, 6);
    return R.ec == std::errc() ? std::string(Buffer, R.ptr) : std::string();
}

// " + 250" or " - 250".
std::string SignedTerm(double Value)
{
    // The sign is taken off the number and written as the operator, which avoids "+ -250".
    return Value < 0.0 ? " - " + ShortNumber(-Value) : " + " + ShortNumber(Value);
}

} // namespace

// Names only the parts that change something, so an identity transform gives an empty text. Scale
// 2, Offset -250 and XShift 5 give " × 2 - 250, x + 5". The text starts with a space or a comma,
// ready to follow a caption.
std::string TransformText(const TValueTransform &T)
{
    std::string Text;
    if (T.Scale != 1.0)
        Text += " \xC3\x97 " + ShortNumber(T.Scale);
    if (T.Offset != 0.0)
        Text += SignedTerm(T.Offset);
    if (T.XShift != 0.0)
        Text += ", x" + SignedTerm(T.XShift);
    return Text;
}
