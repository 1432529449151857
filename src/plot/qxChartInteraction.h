// Zoom, pan and a value readout for a chart view.
//
// The controller watches the view's drawing widget. Every zoom and pan is carried out on the
// chart model, by setting an axis' minimum and maximum together (which turns its automatic
// range off), so the model stays the one place that holds the ranges and the chart
// properties dialog shows them; the view redraws from the model.
//
// Mouse: the wheel zooms around the cursor, both axes' directions inside the plot area and
// only the axis under the cursor over an axis; a left drag pans; a right drag, or a left
// drag with Ctrl held, zooms to the rectangle dragged; a double-click returns every axis to
// automatic range. Keys: Home resets, "+" and "-" zoom around the centre, the arrow keys pan
// by a tenth of the range.
//
// The readout tells where the cursor is in the units of the axes in use and which point of a
// shown series lies nearest to it (within a few pixels); that point is marked on the chart.
//
// In the stacked view the horizontal axis is shared: zooming and panning it acts on all
// panels at once (through the chart's bottom axis), while a panel's vertical axis zooms and
// pans when the cursor is over that panel, and is kept by the view. The readout then gives
// the panel's series by name and looks for the nearest point of that series only.
#pragma once

#include "qxChartView.h"
#include "qxNearestPoint.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <unordered_map>

class QCPAxis;
class QRubberBand;
class TqxReadoutRing;

// The shortest text that reads back as the same double, with "." as the decimal separator;
// plain digits from 1E-5 up to below 1E15, exponent form outside.
std::string ShortestFloatText(double Value);
// Value written with enough decimals to tell apart values Step apart (Step > 0), with "."
// as the decimal separator.
std::string FloatTextToStep(double Value, double Step);

class TqxChartInteraction : public QObject {
    Q_OBJECT
public:
    // Attaches to View's drawing widget; lives as a child of View.
    explicit TqxChartInteraction(TqxChartView *View);
    ~TqxChartInteraction() override;

    // Names the x quantity of the series with the given index for the readout ("Age of Ice");
    // without a handler, or for an empty name, the readout writes "x".
    std::function<std::string(int SeriesIndex)> XQuantityName;

    // How far (in pixels) a point may lie from the cursor to count as its nearest point.
    static constexpr double NearRadius = 6.0;
    // The range factor of one wheel step (zooming in) and of the "+" key.
    static constexpr double WheelFactor = 0.85;
    static constexpr double KeyFactor = 0.8;

    // The readout as shown: empty while the cursor is not over the plot area.
    const QString &ReadoutText() const { return FReadout; }
    // The series and point marked as nearest to the cursor; -1 when none.
    int MarkedSeries() const { return FMarkedSeries; }
    int MarkedPoint() const { return FMarkedPoint; }
    // The ring drawn around the marked point: a small widget above the plot, hidden while no
    // point is marked.
    const QWidget *MarkerRing() const;

    // Every axis back to automatic range.
    void ResetRanges();

signals:
    void ReadoutChanged(const QString &Text);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    enum class TDrag { None, Pan, Rectangle };

    // The drawing widget's axes that are shown, for a cursor at Pos: all of them inside the
    // plot area, the one under the cursor over an axis, none elsewhere.
    QList<QCPAxis *> AxesAt(const QPoint &Pos) const;
    QList<QCPAxis *> ShownAxes() const;
    // The plot area under Pos (the overlay's, or a panel's in the stack) with the axes a
    // rectangle or key zoom there acts on; false when Pos lies in none.
    bool AreaAt(const QPoint &Pos, QRect &Area, QList<QCPAxis *> &Axes) const;
    TChartAxis &ModelAxis(const QCPAxis *Axis) const;
    // Drops what refers to axes that the view has taken away.
    void PanelsChanged();
    // Sets an axis of the model to the range between the values at two pixel positions
    // along it; refused for an empty or unusable range.
    void SetAxisPixels(QCPAxis *Axis, double Pixel1, double Pixel2);
    void ZoomAround(const QList<QCPAxis *> &Axes, const QPointF &Centre, double Factor);
    void PanBy(const QList<QCPAxis *> &Axes, const QPointF &Delta);
    // Pans the axes of the drag so that the values under the cursor where it started lie
    // under Pos.
    void PanToAnchors(const QPoint &Pos);
    void ZoomToRectangle(const QRect &Rect, const QList<QCPAxis *> &Axes);
    void UpdateReadout();
    void ClearReadout();
    void SetReadout(const QString &Text);

    bool MousePress(QMouseEvent *Event);
    bool MouseMove(QMouseEvent *Event);
    bool MouseRelease(QMouseEvent *Event);
    bool Wheel(QWheelEvent *Event);
    bool KeyPress(QKeyEvent *Event);

    TqxChartView *FView;
    // The plot watched, kept apart from the view: the plot still receives events while the
    // view is being destroyed, when the view may no longer be called.
    QWidget *FPlot;
    TDrag FDrag = TDrag::None;
    QPoint FDragStart;
    QRect FDragArea;
    QList<QCPAxis *> FDragAxes;
    QList<double> FDragAnchors;
    QRubberBand *FBand = nullptr;
    bool FCursorIn = false;
    QPoint FCursor;
    QString FReadout;
    int FMarkedSeries = -1;
    int FMarkedPoint = -1;
    // The ring, and the point it stands on with the axes that point is drawn against, so
    // that it follows when the plot is drawn anew (a pan, a zoom, a new size).
    TqxReadoutRing *FMarker = nullptr;
    QPointer<QCPAxis> FMarkKey, FMarkValue;
    QPointF FMarkCoords;
    void PlaceMarker();
    void HideMarker();
    // The block boxes of the long series, by series (their data revisions tell them apart).
    std::unordered_map<const TLineSeries *, TqxNearestPoint> FNearest;
};
