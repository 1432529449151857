#include "qxChartView.h"

#include "qxChartView_Axes.h"
#include "qxChartView_State.h"
#include "qxControls.h"
#include "qxImageExport.h"
#include "qxSampledCurve.h"
#include "qxSampledGraph.h"
#include "qxScreenText.h"
#include "qxSeriesData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <vector>

using namespace qxChartViewParts;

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

    // Once the plot is laid out for a drawing, its axes and titles are fitted to its size.
    connect(FPlot, &QCustomPlot::afterLayout, this, [this] {
        // Texts are fitted to a plot that is drawn: on the screen, or into a figure. A plot
        // that is neither has no size of its own yet, and keeps its texts as styled.
        FitToLayout(*FPlot, FState->Title, FPlot->isVisible() || FRendering > 0, 2 * PanelGap);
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

    if (StyleChanged)
        SyncStyle();
    if (!FStacked && SyncOverlayRanges())
        Full = true;
    std::vector<QCPAxisRect *> PanelOf(static_cast<std::size_t>(M.SeriesCount()), nullptr);
    const bool Relayout = SyncArrangement(PanelOf);
    Full = Full || Relayout;
    if (DropOutdatedDrawings())
        Full = true;
    bool PointsChanged = false;
    if (SyncSeriesDrawings(PanelOf, StyleChanged || Relayout, PointsChanged))
        Full = true;
    if (FStacked && SyncPanels(StyleChanged || Relayout))
        Full = true;
    Redraw(Full, PointsChanged, Relayout);

    St.StyleRevision = M.StyleRevision();
    St.Drawn = true;
    ++FRedrawCount;
}

void TqxChartView::SyncStyle()
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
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
        ApplyAxis(FPlot->xAxis2, M.TopAxis(), M.TopAxis().InUse() || !M.TopAxis().TextTicks().empty());
        ApplyAxis(FPlot->yAxis2, M.RightAxis(), M.RightAxis().InUse());
    }
    St.Background = QBrush(ToQColor(M.BackColor()));
    FPlot->setBackground(St.Background);
}

bool TqxChartView::SyncOverlayRanges()
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
    bool Moved = false;
    // The ranges follow the data of automatic axes; the extents are kept by the model, so
    // this costs nothing per point.
    QCPAxis *const Axes[4] = {FPlot->xAxis, FPlot->yAxis, FPlot->xAxis2, FPlot->yAxis2};
    const TChartAxis *const Sources[4] = {&M.BottomAxis(), &M.LeftAxis(), &M.TopAxis(), &M.RightAxis()};
    for (int I = 0; I < 4; ++I) {
        const QCPRange R = AxisRange(*Sources[I]);
        if (R != St.Ranges[I]) {
            Axes[I]->setRange(R);
            St.Ranges[I] = R;
            Moved = true;
        }
    }
    return Moved;
}

bool TqxChartView::SyncArrangement(std::vector<QCPAxisRect *> &PanelOf)
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
    // The arrangement: the overlay's plot area, or one panel per shown series.
    bool Relayout = false;
    if (!FStacked && St.StackShown) {
        RestoreOverlay();
        Relayout = true;
    }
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
    return Relayout;
}

bool TqxChartView::DropOutdatedDrawings()
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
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
    bool Dropped = false;
    while (static_cast<int>(St.Series.size()) > M.SeriesCount()) {
        St.Series.pop_back();
        Dropped = true;
    }
    return Dropped;
}

bool TqxChartView::SyncSeriesDrawings(const std::vector<QCPAxisRect *> &PanelOf, bool RestyleAll, bool &PointsChanged)
{
    const TChart &M = *FModel;
    TDrawState &St = *FState;
    bool Full = false;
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
        bool Restyle = RestyleAll;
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
            for (QCPLayerable *L :
                 {static_cast<QCPLayerable *>(D.Plottable.data()), static_cast<QCPLayerable *>(D.Marks.data())})
                if (L && D.Layer) {
                    L->setLayer(Main);
                    L->setLayer(D.Layer);
                }
    }
    return Full;
}

void TqxChartView::Redraw(bool Full, bool PointsChanged, bool Relayout)
{
    TDrawState &St = *FState;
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
