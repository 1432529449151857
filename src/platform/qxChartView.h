// The chart view: a widget that draws a chart model with QCustomPlot and exports it.
//
// The view owns its model. Model changes are drawn batched: the first change after a
// redraw schedules one redraw from the event loop, so filling a series of thousands of
// points costs one redraw, not one per point.
//
// A redraw touches only what changed: the graph of a series takes the series' points (sharing
// the model's buffer) only when they changed, and each series draws on a buffered layer of its
// own, so when only points changed and no axis range moved, just those layers are drawn again.
#pragma once

#include "qxChartModel.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>
#include <string>

class QCPAbstractPlottable;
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
    // How often the view handed a series' points to its drawing: once per series whose
    // points changed, never for a change of a title, an axis or a colour.
    int DataUpdateCount() const;
    // How often everything was drawn again, and how often the layer of one series alone was
    // (when only points changed and no axis range moved).
    int FullRedrawCount() const;
    int SeriesRedrawCount() const;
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
    // Writes the chart, drawn at the widget's size over white, as a Windows bitmap file.
    // Raises EqxError "Cannot create file <name>" when the file cannot be written.
    void SaveToBitmapFile(const std::string &FileName);

    // The drawing component, for inspection.
    QCustomPlot *Plot() const { return FPlot; }

private:
    void ScheduleSync();
    void Sync();

    std::unique_ptr<TChart> FModel;
    QCustomPlot *FPlot = nullptr;
    bool FSyncPending = false;
    int FRedrawCount = 0;
    struct TDrawState;
    std::unique_ptr<TDrawState> FState;
};
