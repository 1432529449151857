// The chart view: a widget that draws a chart model with QCustomPlot and exports it.
//
// The view owns its model. Model changes are drawn batched: the first change after a
// redraw schedules one redraw from the event loop, so filling a series of thousands of
// points costs one redraw, not one per point.
//
// A redraw touches only what changed: the graph of a series takes the series' points (sharing
// the model's buffer) only when they changed, and when only points changed and no axis range
// moved, nothing is styled or laid out again and the other series draw from their samplings.
//
// The view draws the chart in one of two arrangements. The overlay (the default) draws every
// series in one plot area against the chart's four axes. The stack draws one panel per shown
// series, top to bottom in series order, each with a left axis of its own titled with the
// series' caption in the series' colour and spanning that series' values; all panels share
// one horizontal axis, styled and ranged as the chart's bottom axis, labelled once at the
// bottom. Leaving the stack gives the overlay back exactly as it was.
#pragma once

#include "qxChartModel.h"
#include "qxSeriesCaption.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCustomPlot;
class QCPPainter;

class TqxChartView : public QWidget {
    Q_OBJECT
public:
    explicit TqxChartView(QWidget *Parent = nullptr);
    ~TqxChartView() override;

    TChart &Model() { return *FModel; }
    const TChart &Model() const { return *FModel; }

    // Draws pending model changes at once instead of waiting for the event loop.
    void SyncNow();
    // How often the view has brought its drawing up to date with the model.
    int RedrawCount() const { return FRedrawCount; }
    // Whether changes to the model wait for their drawing.
    bool SyncPending() const { return FSyncPending; }
    // Calls Task once, queued from the first painting of the plot on the screen that shows
    // what the model holds (dropped if the view goes first).
    void AfterShownOnScreen(std::function<void()> Task);
    // How often the view handed a series' points to its drawing: once per series whose
    // points changed, never for a change of a title, an axis or a colour.
    int DataUpdateCount() const;
    // How often everything was styled and drawn again, and how often the plot was drawn for
    // changed points alone (no style changed and no axis range moved).
    int FullRedrawCount() const;
    int SeriesRedrawCount() const;
    // How often the line of series Index was sampled down from its points to what the plot's
    // width can show. A graph keeps its sampling while its points, its visible part and its
    // horizontal axis' scale stay the same: a change of vertical range (another series
    // scaled, a zoom of the value axis) draws it again from the sampling alone.
    int SeriesSamplingCount(int Index) const;
    // The QCustomPlot plottable that draws series Index, or null before it is drawn.
    QCPAbstractPlottable *SeriesPlottable(int Index) const;

    // The chart drawn into a new image of the given size over the given background.
    QImage RenderImage(const QSize &Size, const QColor &Background);
    // As RenderImage, with Ratio device pixels to each logical pixel: the image has
    // Size x Ratio pixels and the chart is laid out as at Size, so text and lines come out
    // as sharp as on a high-DPI screen.
    QImage RenderImageAt(const QSize &Size, const QColor &Background, double Ratio);
    // Draws the chart laid out at Size into an active painter over Background, then lays the
    // plot out for the widget again. On a vector painter (PDF, SVG) lines and text stay shapes.
    void RenderTo(QCPPainter &Painter, const QSize &Size, const QColor &Background);
    // Puts the chart, drawn at the widget's size over white, on the clipboard.
    void CopyToClipboard();
    // Writes the chart, drawn at the widget's size over white, as a Windows bitmap file through
    // the export's checked writer (see WriteExportFile). Raises EqxError "Cannot create file
    // <name>[: <reason>]" when the file cannot be written.
    void SaveToBitmapFile(const std::string &FileName);

    // The drawing component, for inspection.
    QCustomPlot *Plot() const { return FPlot; }
    // The least size the plot's own layout asks for as it is laid out now (axes, titles,
    // panels); a figure smaller than this would run its parts into each other.
    QSize PlotLeastSize() const;
    // Lays the plot out at the widget's size and draws it, now.
    void ReplotNow();

    // The least size the chart is readable at, whatever it shows; the minimum size hint is
    // this or, when the stack's panels need more, theirs.
    void SetLeastSize(const QSize &Size);
    QSize minimumSizeHint() const override;

    // The stack: one panel per shown series with a shared horizontal axis (see above).
    void SetStacked(bool Value);
    bool Stacked() const { return FStacked; }
    // A panel's plot area keeps at least this height, and at least the length of its axis
    // title; the widget's minimum height grows with the number of panels.
    static constexpr int MinPanelHeight = 56;
    // The panels as drawn, top to bottom; none in the overlay. With no series shown the
    // stack has one empty panel, whose series is -1.
    int PanelCount() const;
    QCPAxisRect *Panel(int Index) const;
    int PanelSeries(int Index) const;
    // The panel whose outer rectangle (plot area and axes) holds Pos; -1 for none.
    int PanelAt(const QPoint &Pos) const;
    // The panel an axis belongs to; -1 for an axis of no panel.
    int PanelOfAxis(const QCPAxis *Axis) const;
    // Sets the vertical range of a panel's series (a zoom or a pan); it stays until
    // ResetPanelRanges, also while the series is hidden or the overlay is shown.
    void SetPanelRange(int Index, double Lo, double Hi);
    // Every panel's vertical axis back to the extent of its series.
    void ResetPanelRanges();

    // Figures of the overlay (exports and copies of the chart) carry a legend inside the plot:
    // the caption, with what was done to its values, and the colour of each series drawn,
    // in the corner where it hides the least of the lines. On by default; the window shows
    // its own legend beside the chart and never this one. The stack needs none: its panels
    // are titled.
    void SetFigureLegend(bool Value) { FFigureLegend = Value; }
    bool FigureLegend() const { return FFigureLegend; }
    // Brackets the drawing of one figure: BeginFigure shows the figure legend (when it is on
    // and the overlay is drawn) for the drawings until EndFigure; TqxFigureScope does both.
    void BeginFigure();
    void EndFigure();
    // The figure legend's rectangle in the plot's pixels while a figure is drawn; empty when
    // it is not shown.
    QRect FigureLegendRect() const;

    // Names the x quantity of a series for the plotted data table ("Age of Ice (yr BP)");
    // without a handler, or for an empty name, the table names it by the horizontal axis'
    // title, else "x".
    std::function<std::string(int SeriesIndex)> SeriesXCaption;
    // What a figure's legend says under a series' caption (that it is drawn on another x than
    // the axis names, say); nothing without a handler or for an empty text.
    std::function<std::string(int SeriesIndex)> SeriesFigureNote;

signals:
    // The panels were made anew, or the overlay came back: axes drawn before may be gone.
    void PanelsChanged();

private:
    void ScheduleSync();
    // Brings the drawing up to date with the model, in the steps below, in this order; only
    // what changed is done again, and the plot is drawn once at the end.
    void Sync();
    // The chart's title, the overlay's axes (hidden in the stack) and the background, after
    // anything but the points changed.
    void SyncStyle();
    // The overlay's axis ranges, which follow the data of automatic axes; true when one moved.
    bool SyncOverlayRanges();
    // The arrangement: the overlay's plot area back, or the stack's panels made anew when the
    // series shown changed; PanelOf gets each series' panel (null: none). True when the plot
    // was laid out anew.
    bool SyncArrangement(std::vector<QCPAxisRect *> &PanelOf);
    // Drops the drawings of series removed from the model, and every drawing from the first
    // series that needs a new plottable on; true when drawings at the end went.
    bool DropOutdatedDrawings();
    // Each series' plottable (made where missing), its points (handed over where they
    // changed, setting PointsChanged) and its style and axes (where RestyleAll or the
    // plottable is new); true when anything new was added that needs the whole plot drawn.
    bool SyncSeriesDrawings(const std::vector<QCPAxisRect *> &PanelOf, bool RestyleAll, bool &PointsChanged);
    // Draws the plot: everything (Full), or only the points (PointsChanged), counting each;
    // the widget's minimum size follows a new layout.
    void Redraw(bool Full, bool PointsChanged, bool Relayout);
    // Makes the panels for the series in Shown (one empty panel for none), dropping the old.
    void BuildPanels(const std::vector<int> &Shown);
    // Takes the stack's panels out of the layout, the plottables back to the overlay's axes.
    void RemovePanels();
    // Drops the panels and puts the overlay's plot area back in its place.
    void RestoreOverlay();
    // Styles the panels' axes (Restyle) and brings their ranges up to date; true when
    // anything changed that needs the whole plot drawn again.
    bool SyncPanels(bool Restyle);
    // Lets the widget layouts take up the minimum size the plot layout needs now.
    void UpdateMinimumSize();

    std::unique_ptr<TChart> FModel;
    QCustomPlot *FPlot = nullptr;
    bool FSyncPending = false;
    bool FStacked = false;
    bool FFigureLegend = true;
    bool FFigureLegendShown = false;
    // Set while a figure or a picture is drawn (texts are fitted to its size).
    int FRendering = 0;
    QSize FLeastSize;
    int FRedrawCount = 0;
    struct TDrawState;
    std::unique_ptr<TDrawState> FState;
};

// Shows the figure legend while it lives (see TqxChartView::BeginFigure).
class TqxFigureScope {
public:
    explicit TqxFigureScope(TqxChartView &Chart) : FChart(Chart) { FChart.BeginFigure(); }
    ~TqxFigureScope() { FChart.EndFigure(); }
    TqxFigureScope(const TqxFigureScope &) = delete;
    TqxFigureScope &operator=(const TqxFigureScope &) = delete;

private:
    TqxChartView &FChart;
};
