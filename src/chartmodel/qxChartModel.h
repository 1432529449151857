// The chart model: a chart with a title, four axes and a list of line series. It holds no
// drawing; a chart view draws it and follows its changes.
//
// A series keeps one compact copy of its points (x and y; labels and per-point colours only
// once a point has one), in the form the view draws from, so the view shares it instead of
// holding a second copy. A series whose points are two columns a reader holds keeps no copy
// at all: it reads the columns, mapped, where they are (TSharedColumns). The extents of the points are kept as they are
// added, so automatic axis ranges cost nothing per point.
//
// Every mutation tells the chart's change listener; the view coalesces these into one
// redraw, so filling thousands of points costs one redraw.
#pragma once

#include "qxGraphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The largest magnitude the drawing can place on an axis (QCustomPlot's range limit).
constexpr double MaxDrawableMagnitude = 1e250;

enum TChartValueOrder { loNone, loAscending, loDescending };
enum TVertAxis { aLeftAxis, aRightAxis, aBothVertAxis };
enum THorizAxis { aTopAxis, aBottomAxis, aBothHorizAxis };
enum class TAxisKind { Left, Right, Top, Bottom };

struct TChartPoint {
    double X = 0.0;
    double Y = 0.0;
    std::string Label;
    TColor Color = clTeeColor;
};

// What was done to the values a series draws, so that titles and tables can say it: the y
// drawn is the quantity's value × Scale + Offset, the x drawn the quantity's x + XShift.
struct TValueTransform {
    double Scale = 1.0;
    double Offset = 0.0;
    double XShift = 0.0;

    bool Identity() const { return Scale == 1.0 && Offset == 0.0 && XShift == 0.0; }
    bool operator==(const TValueTransform &) const = default;
};

// The transform as it follows a caption: " × 10 + 250", " × 2, x + 100"; empty for the
// identity. Numbers with up to six significant digits and "." (UTF-8 text).
std::string TransformText(const TValueTransform &Transform);

// Points that are two columns of numbers a reader holds, read where they are: point I is
// x = (X[I * XStride] * XScale + XShift) + XOffset, y = Y[I * YStride] * YScale + YOffset (the same sums, in the same
// order, as a filler copying them would make). Owner keeps the columns alive.
struct TSharedColumns {
    std::shared_ptr<const void> Owner;
    const double *X = nullptr;
    const double *Y = nullptr;
    std::ptrdiff_t Count = 0;
    // The distance from one point's number to the next's: 1 for a column of its own, the
    // record's width for a column of rows held one after the other.
    std::ptrdiff_t XStride = 1, YStride = 1;
    double XScale = 1.0, XShift = 0.0, XOffset = 0.0;
    double YScale = 1.0, YOffset = 0.0;

    bool Held() const { return X != nullptr; }
    double Key(std::ptrdiff_t I) const { return X[I * XStride] * XScale + XShift + XOffset; }
    double Value(std::ptrdiff_t I) const { return Y[I * YStride] * YScale + YOffset; }
};

class TChart;
// The points of a series as the drawing keeps them (defined in qxSeriesData.h).
struct TLineSeriesData;

// The extent of the finite values of one coordinate of a series, and of its values above zero
// (which a logarithmic axis spans).
struct TValueExtent {
    bool Any = false;
    double Min = 0.0;
    double Max = 0.0;
    bool AnyPositive = false;
    double MinPositive = 0.0;

    void Include(double V);
    // Takes in another extent, as if its values were included one by one.
    void Include(const TValueExtent &Other);
};

class TLineSeries {
public:
    explicit TLineSeries(TChart *Chart);
    TLineSeries(const TLineSeries &) = delete;
    TLineSeries &operator=(const TLineSeries &) = delete;
    ~TLineSeries();

    TChart *ParentChart() const { return FChart; }

    // Removes all points.
    void Clear();
    // Makes room for Count points in all, so a fill of known length allocates once.
    void Reserve(int Count);
    // Appends a point and gives its index. With an ascending or descending x order the point
    // is inserted at its sorted place; with loNone it goes to the end.
    int AddXY(double X, double Y, const std::string &Label = std::string(), TColor Color = clTeeColor);
    // Adds Count points as AddXY would, without labels or own colours, telling the chart once.
    void AddXYs(const double *X, const double *Y, int Count);
    // Replaces the points by Columns, read where they are instead of copied. Adding a point
    // later copies them first. Only for the order loNone (the columns are not sorted here).
    void ShareColumns(TSharedColumns Columns);
    int Count() const;
    // The bytes the series holds for its points itself (shared columns are not its own).
    std::size_t HeldBytes() const;
    // Whether the points are columns a reader holds, read where they are.
    bool SharesColumns() const;
    // A copy of one point, with its label and own colour.
    TChartPoint Point(int Index) const;
    // Copies of all points; for inspection; XValue and YValue read without copying.
    std::vector<TChartPoint> Points() const;
    double XValue(int Index) const;
    double YValue(int Index) const;
    // The colour a point is drawn in: its own, or the series colour for clTeeColor.
    TColor PointColor(int Index) const;

    TChartValueOrder XValuesOrder() const { return FXOrder; }
    void SetXValuesOrder(TChartValueOrder Order);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TColor SeriesColor() const { return FColor; }
    void SetSeriesColor(TColor Value);
    // A free text kept with the series; not drawn.
    const std::string &Identifier() const { return FIdentifier; }
    void SetIdentifier(const std::string &Value) { FIdentifier = Value; }
    const std::string &Title() const { return FTitle; }
    void SetTitle(const std::string &Value);

    // What the filler did to the values drawn (see TValueTransform); the identity unless set.
    const TValueTransform &Transform() const { return FTransform; }
    void SetTransform(const TValueTransform &Value);
    // Why the series holds no points, when its filler knows ("no depth in this record");
    // empty while it has points or no reason is known.
    const std::string &EmptyReason() const { return FEmptyReason; }
    void SetEmptyReason(const std::string &Value) { FEmptyReason = Value; }

    bool MarksVisible() const { return FMarksVisible; }
    void SetMarksVisible(bool Value);
    bool PointerVisible() const { return FPointerVisible; }
    void SetPointerVisible(bool Value);
    // Whether the points are joined by lines (true by default); without, with the pointers
    // shown, the series is a scatter of points.
    bool LineVisible() const { return FLineVisible; }
    void SetLineVisible(bool Value);

    TVertAxis VertAxis() const { return FVertAxis; }
    void SetVertAxis(TVertAxis Value);
    THorizAxis HorizAxis() const { return FHorizAxis; }
    void SetHorizAxis(THorizAxis Value);

    // True when the x values never decrease in the order the points are held. Kept up to
    // date as points are added.
    bool XNeverDecreases() const;
    // The extent of the x (Horizontal) or y values, kept up to date as points are added.
    const TValueExtent &Extent(bool Horizontal) const { return Horizontal ? FXExtent : FYExtent; }

    // Counts changes of the points; a view compares it to know whether its copy is current.
    std::uint64_t DataRevision() const { return FDataRevision; }
    // The points as held, for the view, which shares them instead of copying.
    const TLineSeriesData &Data() const { return *FData; }

private:
    void Changed();
    void DataChanged();
    // Shared columns become a copy of their own (before points are added).
    void CopyColumns();

    TChart *FChart;
    std::unique_ptr<TLineSeriesData> FData;
    TValueExtent FXExtent;
    TValueExtent FYExtent;
    std::uint64_t FDataRevision = 0;
    TChartValueOrder FXOrder = loAscending;
    bool FActive = true;
    TColor FColor = clRed;
    std::string FIdentifier;
    std::string FTitle;
    TValueTransform FTransform;
    std::string FEmptyReason;
    bool FMarksVisible = false;
    bool FPointerVisible = false;
    bool FLineVisible = true;
    TVertAxis FVertAxis = aLeftAxis;
    THorizAxis FHorizAxis = aBottomAxis;
};

// A label at a place of an axis, instead of the axis' own number there.
struct TAxisTextTick {
    double Position = 0;
    std::string Label;
    bool operator==(const TAxisTextTick &) const = default;
};

class TChartAxis {
public:
    TChartAxis(TChart *Chart, TAxisKind Kind);
    TChartAxis(const TChartAxis &) = delete;
    TChartAxis &operator=(const TChartAxis &) = delete;

    TAxisKind Kind() const { return FKind; }
    bool Horizontal() const { return FKind == TAxisKind::Top || FKind == TAxisKind::Bottom; }

    // In automatic range the axis spans the values of the active series drawn against it.
    bool Automatic() const { return FAutomatic; }
    // Turning automatic range off keeps the range the axis shows at that moment.
    void SetAutomatic(bool Value);

    double Minimum() const;
    double Maximum() const;
    // Refused (returns false, nothing changes) when Value lies above the maximum.
    bool SetMinimum(double Value);
    // Refused (returns false, nothing changes) when Value lies below the minimum.
    bool SetMaximum(double Value);
    // Sets both ends and turns automatic range off; refused when Min lies above Max.
    bool SetMinMax(double Min, double Max);

    // The extent of the active series drawn against this axis; false when there is none.
    bool DataExtent(double &Min, double &Max) const;
    // True when an active series is drawn against this axis.
    bool InUse() const;

    bool Logarithmic() const { return FLogarithmic; }
    void SetLogarithmic(bool Value);
    bool Inverted() const { return FInverted; }
    void SetInverted(bool Value);
    bool GridVisible() const { return FGridVisible; }
    void SetGridVisible(bool Value);
    // The tick labels show each value divided by this (1000: years labelled in thousands of
    // years, "ka"); the values themselves, ranges included, stay as they are. 1 by default;
    // a value that is not finite and above zero is refused (false, nothing changes).
    double LabelDivisor() const { return FLabelDivisor; }
    bool SetLabelDivisor(double Value);

    // Labels at given places instead of the axis' numbers (a core's round depths at the ages
    // they have, on the top axis over an age axis); empty, the default: the numbers. An axis
    // with them is shown though no series is drawn against it.
    const std::vector<TAxisTextTick> &TextTicks() const { return FTextTicks; }
    void SetTextTicks(std::vector<TAxisTextTick> Ticks);

    const std::string &TitleCaption() const { return FTitleCaption; }
    void SetTitleCaption(const std::string &Value);
    const TChartFont &TitleFont() const { return FTitleFont; }
    void SetTitleFont(const TChartFont &Value);

private:
    void Changed();
    bool UsesSeries(const TLineSeries &Series) const;

    TChart *FChart;
    TAxisKind FKind;
    bool FAutomatic = true;
    double FMinimum = 0.0;
    double FMaximum = 0.0;
    bool FLogarithmic = false;
    bool FInverted = false;
    bool FGridVisible = true;
    double FLabelDivisor = 1.0;
    std::vector<TAxisTextTick> FTextTicks;
    std::string FTitleCaption;
    TChartFont FTitleFont;
};

class TChartTitle {
public:
    explicit TChartTitle(TChart *Chart) : FChart(Chart) {}

    const std::vector<std::string> &Lines() const { return FLines; }
    void SetLines(const std::vector<std::string> &Lines);
    // The lines as one text, each followed by a line break.
    std::string Text() const;
    // Replaces all lines by the lines of Text (a final line break adds no empty line).
    void SetText(const std::string &Text);
    const TChartFont &Font() const { return FFont; }
    void SetFont(const TChartFont &Value);

private:
    TChart *FChart;
    std::vector<std::string> FLines;
    TChartFont FFont;
};

class TChart {
public:
    TChart();
    TChart(const TChart &) = delete;
    TChart &operator=(const TChart &) = delete;
    ~TChart();

    TChartTitle &Title() { return FTitle; }
    const TChartTitle &Title() const { return FTitle; }
    TChartAxis &LeftAxis() { return FLeft; }
    TChartAxis &RightAxis() { return FRight; }
    TChartAxis &TopAxis() { return FTop; }
    TChartAxis &BottomAxis() { return FBottom; }
    const TChartAxis &LeftAxis() const { return FLeft; }
    const TChartAxis &RightAxis() const { return FRight; }
    const TChartAxis &TopAxis() const { return FTop; }
    const TChartAxis &BottomAxis() const { return FBottom; }
    TChartAxis &Axis(TAxisKind Kind);

    // Creates a line series owned by the chart, attached as its last series, coloured with
    // the next automatic colour.
    TLineSeries *AddLineSeries();
    // Removes series Index (the series after it move up by one) and frees it.
    void DeleteSeries(int Index);
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    TLineSeries *Series(int Index) const { return FSeries.at(static_cast<std::size_t>(Index)).get(); }

    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);

    // The automatic colour of the n-th series (0-based).
    static TColor AutomaticColor(int Index);

    // Called after every change of the chart, its title, axes or series.
    void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }
    // A change of anything but the points of a series.
    void Changed();
    // A change of the points of a series only.
    void DataChanged();
    // Counts changes; a view compares it to know whether it is up to date.
    std::uint64_t Revision() const { return FRevision; }
    // Counts the changes of anything but points: while it stands still, only the points of
    // series (see TLineSeries::DataRevision) need drawing again.
    std::uint64_t StyleRevision() const { return FStyleRevision; }
    // Counts the changes of the series' colours (an added or removed series counts as one), so
    // that what was worked out from the colours in use can tell whether it still holds.
    std::uint64_t ColourRevision() const { return FColourRevision; }

private:
    TChartTitle FTitle;
    TChartAxis FLeft;
    TChartAxis FRight;
    TChartAxis FTop;
    TChartAxis FBottom;
    std::vector<std::unique_ptr<TLineSeries>> FSeries;
    TColor FBackColor = clWhite;
    std::function<void()> FOnChange;
    std::uint64_t FRevision = 0;
    std::uint64_t FStyleRevision = 0;
    std::uint64_t FColourRevision = 0;
    friend class TLineSeries;
};
