// The chart model: a chart with a title, four axes and a list of line series. It holds no
// drawing; a chart view draws it and follows its changes.
//
// Colours are 32-bit integers with red in the low byte, green in the second and blue in the
// third (so "$0000FF" is pure red). Every mutation tells the chart's change listener; the
// view coalesces these into one redraw, so filling thousands of points costs one redraw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
// A point appended with this colour takes the colour of its series.
constexpr TColor clTeeColor = static_cast<TColor>(0x80000000u);

constexpr int RedOf(TColor C)
{
    return C & 0xFF;
}
constexpr int GreenOf(TColor C)
{
    return (C >> 8) & 0xFF;
}
constexpr int BlueOf(TColor C)
{
    return (C >> 16) & 0xFF;
}
constexpr TColor RGBColor(int R, int G, int B)
{
    return (R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16);
}

struct TChartFont {
    std::string Name = "Arial";
    int Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = clBlack;

    bool operator==(const TChartFont &) const = default;
};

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

class TChart;

class TLineSeries {
public:
    explicit TLineSeries(TChart *Chart);
    TLineSeries(const TLineSeries &) = delete;
    TLineSeries &operator=(const TLineSeries &) = delete;

    TChart *ParentChart() const { return FChart; }

    // Removes all points.
    void Clear();
    // Appends a point and gives its index. With an ascending or descending x order the point
    // is inserted at its sorted place; with loNone it goes to the end.
    int AddXY(double X, double Y, const std::string &Label = std::string(), TColor Color = clTeeColor);
    int Count() const { return static_cast<int>(FPoints.size()); }
    const TChartPoint &Point(int Index) const { return FPoints[static_cast<std::size_t>(Index)]; }
    const std::vector<TChartPoint> &Points() const { return FPoints; }
    double XValue(int Index) const { return Point(Index).X; }
    double YValue(int Index) const { return Point(Index).Y; }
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

    bool MarksVisible() const { return FMarksVisible; }
    void SetMarksVisible(bool Value);
    bool PointerVisible() const { return FPointerVisible; }
    void SetPointerVisible(bool Value);

    TVertAxis VertAxis() const { return FVertAxis; }
    void SetVertAxis(TVertAxis Value);
    THorizAxis HorizAxis() const { return FHorizAxis; }
    void SetHorizAxis(THorizAxis Value);

    // True when the x values never decrease in the order the points are held.
    bool XNeverDecreases() const;

private:
    void Changed();

    TChart *FChart;
    std::vector<TChartPoint> FPoints;
    TChartValueOrder FXOrder = loAscending;
    bool FActive = true;
    TColor FColor = clRed;
    std::string FIdentifier;
    std::string FTitle;
    bool FMarksVisible = false;
    bool FPointerVisible = false;
    TVertAxis FVertAxis = aLeftAxis;
    THorizAxis FHorizAxis = aBottomAxis;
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
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    TLineSeries *Series(int Index) const { return FSeries.at(static_cast<std::size_t>(Index)).get(); }

    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);

    // The automatic colour of the n-th series (0-based).
    static TColor AutomaticColor(int Index);

    // Called after every change of the chart, its title, axes or series.
    void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }
    void Changed();
    // Counts changes; a view compares it to know whether it is up to date.
    std::uint64_t Revision() const { return FRevision; }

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
};
