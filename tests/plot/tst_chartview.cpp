/*
 * Checks that what is set on a chart model reaches the plot, how often it is drawn, and what
 * exported pictures contain. Tests change the model, then call SyncNow or run the event loop so
 * that pending changes are drawn, and compare the plot's objects, counters or pixels. The counters
 * matter as much as the pictures: they tell a copied point buffer, a full redraw and a fresh
 * sampling apart. Figure legends are read between BeginFigure and EndFigure, and then looked for
 * in an exported file.
 */
#include "qxChartView.h"
#include "qxSampledCurve.h"
#include "qxErrors.h"
#include "qxImageExport.h"
#include "qxSeriesData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <functional>

using TChartChange = std::function<void(TChart &)>;
// Makes the function type storable in a test data column, so that a row can carry a change to
// apply to the model.
Q_DECLARE_METATYPE(TChartChange)

namespace {

// Ys needs at least as many values as Xs, since both are read by the same index. The points stay
// in the order given, also where x falls.
TLineSeries *AddSeries(TChart &Chart, const QList<double> &Xs, const QList<double> &Ys)
{
    TLineSeries *S = Chart.AddLineSeries();
    S->SetXValuesOrder(loNone);
    for (qsizetype I = 0; I < Xs.size(); ++I)
        S->AddXY(Xs[I], Ys[I]);
    return S;
}

// Returns the first text element anywhere in the layout, or null where there is none. Axis labels
// are not layout elements, so the chart's title is what is found; empty cells come as null and are
// passed over by the cast.
QCPTextElement *TitleElement(QCustomPlot *Plot)
{
    const QList<QCPLayoutElement *> All = Plot->plotLayout()->elements(true);
    for (QCPLayoutElement *E : All)
        if (auto *T = qobject_cast<QCPTextElement *>(E))
            return T;
    return nullptr;
}

int CountPixels(const QImage &Image, const std::function<bool(const QColor &)> &Match)
{
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Match(Image.pixelColor(X, Y)))
                ++N;
    return N;
}

bool Reddish(const QColor &C)
{
    // The margin of 80 admits smoothed edges but not the background. Red at half strength on
    // white, 255, 128, 128, counts; a faint 255, 200, 200 does not, and neither do white or grey.
    return C.red() > 200 && C.red() - C.green() > 80 && C.red() - C.blue() > 80;
}

// Seven series as the main window has them: five long ones from one file and two short
// ones. Series 0 has Long points.
void FillSeven(TChart &Chart, int Long)
{
    for (int S = 0; S < 7; ++S) {
        TLineSeries *Series = Chart.AddLineSeries();
        Series->SetXValuesOrder(loNone);
        // Series 1 to 4 get 1000 points, and series 5 and 6 get 305 and 306.
        const int N = S == 0 ? Long : (S < 5 ? 1000 : 300 + S);
        Series->Reserve(N);
        // x rises throughout, so each series is drawn as a graph, and each one swings around its
        // own index by at most 1.
        for (int I = 0; I < N; ++I)
            Series->AddXY(0.5 * I, std::sin(I * 1e-3) + S);
    }
}

// Where the drawing's copy of each series' points starts; the same address means the same
// container, untouched.
QList<const void *> DataAddresses(const TqxChartView &View)
{
    QList<const void *> Result;
    for (int I = 0; I < View.Model().SeriesCount(); ++I) {
        // A curve or an empty graph gives null. Tests that rely on the addresses check first that
        // there is no null, as two nulls would compare equal and prove nothing.
        const auto *Graph = qobject_cast<QCPGraph *>(View.SeriesPlottable(I));
        Result << (Graph && !Graph->data()->isEmpty() ? static_cast<const void *>(&*Graph->data()->constBegin())
                                                      : nullptr);
    }
    return Result;
}

bool Bluish(const QColor &C)
{
    return C.blue() > 200 && C.blue() - C.red() > 80 && C.blue() - C.green() > 80;
}

} // namespace

// Slots run in the order declared here, so the legend tests come first although they are defined
// last. Each test makes views of its own, and the class has no fields to share.
class TestChartView : public QObject {
    Q_OBJECT
private slots:
    void figureLegend_namesEachDrawnSeriesInItsColour_data();
    void figureLegend_namesEachDrawnSeriesInItsColour();
    void figureLegend_carriesWhatTheSeriesNoteSays();
    void figureLegend_hidesTheLeastOfTheLines();
    void figureLegend_absentWhenOffOrStackedAndNeverOnScreen();
    void figureLegend_drawsBelowTheBaseline_data();
    void figureLegend_drawsBelowTheBaseline();
    void changesAreDrawnOnceFromEventLoop();
    void syncNowDrawsPendingChanges();
    void plottableKindFollowsXOrder_data();
    void plottableKindFollowsXOrder();
    void seriesAxesAndVisibility_data();
    void seriesAxesAndVisibility();
    void titleLinesReachPlot();
    void axisSettingsReachPlot_data();
    void axisSettingsReachPlot();
    void labelDivisorLabelsTicksOnly_data();
    void labelDivisorLabelsTicksOnly();
    void textTicks_labelTheTopAxisAtTheirPlaces();
    void automaticRangeCoversData_data();
    void automaticRangeCoversData();
    void fixedRangeIsShown();
    void backColorPaintsPlot();
    void renderImageSizeAndBackground_data();
    void renderImageSizeAndBackground();
    void renderImageDrawsSeriesColour();
    void valueMarksAreDrawn();
    void saveToBitmapFileWritesBmp();
    void saveToBitmapFileUnwritableThrows();
    void copyToClipboardPutsImage();
    void refillReplacesOnlyThatSeriesData_data();
    void refillReplacesOnlyThatSeriesData();
    void changesBesidePointsCopyNoPoints_data();
    void changesBesidePointsCopyNoPoints();
    void longCurve_drawsThePixelsOfEveryPoint_data();
    void longCurve_drawsThePixelsOfEveryPoint();
    void readingPointsKeepsTheSharedBuffer();
    void pointsOnlyChangeRedrawsWithoutRestyle();
    void resizeWithDrawingPendingDrawsOnce();
    void valueRangeMoveSamplesOnlyTheRefilledSeries();
    void kindChangeKeepsPlottablesInSeriesOrder();
};

void TestChartView::changesAreDrawnOnceFromEventLoop()
{
    TqxChartView View;
    View.SyncNow();
    // Counters are compared with a starting value, so drawing done while the view is set up does
    // not matter.
    const int Before = View.RedrawCount();

    TLineSeries *S = View.Model().AddLineSeries();
    for (int I = 0; I < 5000; ++I)
        S->AddXY(I, I % 17);
    // 5001 changes so far and no drawing: a change to the model only asks for one.
    QCOMPARE(View.RedrawCount(), Before);

    QCoreApplication::processEvents();
    QCOMPARE(View.RedrawCount(), Before + 1);
    // The second pass shows that the many changes left a single drawing in the queue, not one for
    // each point.
    QCoreApplication::processEvents();
    QCOMPARE(View.RedrawCount(), Before + 1);

    QCOMPARE(View.Plot()->plottableCount(), 1);
    QCPGraph *Graph = qobject_cast<QCPGraph *>(View.Plot()->plottable(0));
    QVERIFY(Graph);
    QCOMPARE(Graph->dataCount(), 5000);
}

void TestChartView::syncNowDrawsPendingChanges()
{
    TqxChartView View;
    View.SyncNow();
    const int Before = View.RedrawCount();

    // With nothing changed, SyncNow returns without drawing, so calling it too often costs no
    // redraw.
    View.SyncNow();
    QCOMPARE(View.RedrawCount(), Before);

    AddSeries(View.Model(), {1, 2}, {3, 4});
    View.SyncNow();
    QCOMPARE(View.RedrawCount(), Before + 1);
    QCOMPARE(View.Plot()->plottableCount(), 1);

    // The call queued by the change finds nothing left to draw.
    QCoreApplication::processEvents();
    QCOMPARE(View.RedrawCount(), Before + 1);
}

void TestChartView::plottableKindFollowsXOrder_data()
{
    QTest::addColumn<QList<double>>("Xs");
    QTest::addColumn<bool>("AsGraph");

    QTest::newRow("rising") << QList<double>{0, 1, 2, 5} << true;
    // Equal neighbours still count as rising. A graph keeps its points sorted by x, and sorting
    // leaves these as they are.
    QTest::newRow("repeated x") << QList<double>{1, 1, 2, 2} << true;
    // A graph would sort these to rise and so reverse them, so falling x needs a curve, which
    // keeps points in their own order.
    QTest::newRow("falling") << QList<double>{5, 3, 2, 0} << false;
    QTest::newRow("back and forth") << QList<double>{0, 2, 1, 3} << false;
}

void TestChartView::plottableKindFollowsXOrder()
{
    QFETCH(QList<double>, Xs);
    QFETCH(bool, AsGraph);

    TqxChartView View;
    QList<double> Ys;
    // The values 0, 10, 20 and so on number the points, so a reordering shows in the values even
    // where x repeats.
    for (qsizetype I = 0; I < Xs.size(); ++I)
        Ys << 10.0 * static_cast<double>(I);
    AddSeries(View.Model(), Xs, Ys);
    View.SyncNow();

    QCOMPARE(View.Plot()->plottableCount(), 1);
    QCPAbstractPlottable *P = View.Plot()->plottable(0);
    QCOMPARE(qobject_cast<QCPGraph *>(P) != nullptr, AsGraph);
    QCOMPARE(qobject_cast<QCPCurve *>(P) != nullptr, !AsGraph);

    // Either way the points are joined in the order the series holds them.
    QCPPlottableInterface1D *Data = P->interface1D();
    QCOMPARE(Data->dataCount(), static_cast<int>(Xs.size()));
    for (int I = 0; I < Data->dataCount(); ++I) {
        QCOMPARE(Data->dataMainKey(I), Xs[I]);
        QCOMPARE(Data->dataMainValue(I), Ys[I]);
    }
}

void TestChartView::seriesAxesAndVisibility_data()
{
    // Axes are passed as plain integers and cast back in the test, which saves registering the
    // enumerations as column types.
    QTest::addColumn<int>("Vert");
    QTest::addColumn<int>("Horiz");
    QTest::addColumn<bool>("Active");
    QTest::addColumn<bool>("RightShown");
    QTest::addColumn<bool>("TopShown");
    QTest::addColumn<bool>("OnRight");
    QTest::addColumn<bool>("OnTop");

    QTest::newRow("left bottom") << int(aLeftAxis) << int(aBottomAxis) << true << false << false << false << false;
    QTest::newRow("right") << int(aRightAxis) << int(aBottomAxis) << true << true << false << true << false;
    QTest::newRow("top") << int(aLeftAxis) << int(aTopAxis) << true << false << true << false << true;
    // A plottable has exactly one key and one value axis. A series on both sides therefore stays
    // with the left and bottom ones, while the right and top axes are merely shown.
    QTest::newRow("both") << int(aBothVertAxis) << int(aBothHorizAxis) << true << true << true << false << false;
    // A hidden series does not bring up the right or top axis, yet its plottable is attached to
    // them all the same.
    QTest::newRow("right inactive") << int(aRightAxis) << int(aTopAxis) << false << false << false << true << true;
}

void TestChartView::seriesAxesAndVisibility()
{
    QFETCH(int, Vert);
    QFETCH(int, Horiz);
    QFETCH(bool, Active);
    QFETCH(bool, RightShown);
    QFETCH(bool, TopShown);
    QFETCH(bool, OnRight);
    QFETCH(bool, OnTop);

    TqxChartView View;
    TLineSeries *S = AddSeries(View.Model(), {1, 2, 3}, {4, 5, 6});
    S->SetVertAxis(static_cast<TVertAxis>(Vert));
    S->SetHorizAxis(static_cast<THorizAxis>(Horiz));
    S->SetActive(Active);
    View.SyncNow();

    QCustomPlot *Plot = View.Plot();
    // The left and bottom axes are shown in each row, even when no active series uses them.
    QVERIFY(Plot->xAxis->visible());
    QVERIFY(Plot->yAxis->visible());
    QCOMPARE(Plot->yAxis2->visible(), RightShown);
    QCOMPARE(Plot->xAxis2->visible(), TopShown);

    QCPAbstractPlottable *P = Plot->plottable(0);
    QCOMPARE(P->visible(), Active);
    QCOMPARE(P->valueAxis(), OnRight ? Plot->yAxis2 : Plot->yAxis);
    QCOMPARE(P->keyAxis(), OnTop ? Plot->xAxis2 : Plot->xAxis);
}

void TestChartView::titleLinesReachPlot()
{
    TqxChartView View;
    QCOMPARE(TitleElement(View.Plot()), nullptr);

    TChartFont Font;
    Font.Name = "DejaVu Sans";
    Font.Size = 14;
    Font.Bold = true;
    Font.Italic = true;
    // Three different bytes, so a swap of red and blue on the way to the plot would be noticed.
    Font.Color = RGBColor(0x12, 0x34, 0x56);
    View.Model().Title().SetFont(Font);
    View.Model().Title().SetLines({"Vostok", "CO2 and temperature"});
    View.SyncNow();

    QCPTextElement *Title = TitleElement(View.Plot());
    QVERIFY(Title);
    // The lines of the title become one text, joined by line breaks.
    QCOMPARE(Title->text(), QString("Vostok\nCO2 and temperature"));
    QCOMPARE(Title->font().pointSize(), 14);
    QVERIFY(Title->font().bold());
    QVERIFY(Title->font().italic());
    QCOMPARE(Title->textColor(), QColor(0x12, 0x34, 0x56));
    // The title sits above the axis rect.
    QCOMPARE(View.Plot()->plotLayout()->element(0, 0), Title);

    View.Model().Title().SetLines({});
    View.SyncNow();
    QCOMPARE(TitleElement(View.Plot()), nullptr);
    // The title's row is removed with it, which leaves the plot area as the only row.
    QCOMPARE(View.Plot()->plotLayout()->rowCount(), 1);
}

void TestChartView::axisSettingsReachPlot_data()
{
    QTest::addColumn<int>("Kind");
    QTest::newRow("left") << int(TAxisKind::Left);
    QTest::newRow("right") << int(TAxisKind::Right);
    QTest::newRow("top") << int(TAxisKind::Top);
    QTest::newRow("bottom") << int(TAxisKind::Bottom);
}

void TestChartView::axisSettingsReachPlot()
{
    QFETCH(int, Kind);
    const auto K = static_cast<TAxisKind>(Kind);

    TqxChartView View;
    // A series on every axis, so all four are shown.
    TLineSeries *S = AddSeries(View.Model(), {1, 10, 100}, {2, 20, 200});
    S->SetVertAxis(aBothVertAxis);
    S->SetHorizAxis(aBothHorizAxis);
    TChartAxis &Axis = View.Model().Axis(K);
    TChartFont Font;
    Font.Size = 13;
    Font.Underline = true;
    Font.Color = clBlue;
    Axis.SetTitleCaption("Depth (m)");
    Axis.SetTitleFont(Font);
    Axis.SetLogarithmic(true);
    Axis.SetInverted(true);
    Axis.SetGridVisible(false);
    View.SyncNow();

    QCustomPlot *Plot = View.Plot();
    // The other three axes are left at their defaults, so a setting sent to the wrong axis leaves
    // this one without it.
    QCPAxis *Target = K == TAxisKind::Left    ? Plot->yAxis
                      : K == TAxisKind::Right ? Plot->yAxis2
                      : K == TAxisKind::Top   ? Plot->xAxis2
                                              : Plot->xAxis;
    QVERIFY(Target->visible());
    QCOMPARE(Target->label(), QString("Depth (m)"));
    QCOMPARE(Target->labelFont().pointSize(), 13);
    QVERIFY(Target->labelFont().underline());
    QCOMPARE(Target->labelColor(), QColor(0, 0, 255));
    QCOMPARE(Target->scaleType(), QCPAxis::stLogarithmic);
    // The scale and the ticker have to change together: a linear ticker on a logarithmic axis
    // would crowd its ticks at one end. Tickers are no QObjects, hence dynamic_cast.
    QVERIFY(dynamic_cast<QCPAxisTickerLog *>(Target->ticker().data()));
    QVERIFY(Target->rangeReversed());
    QVERIFY(!Target->grid()->visible());

    // Each setting is taken back as well, to show that the plot is restyled from the model and
    // keeps nothing from before.
    Axis.SetLogarithmic(false);
    Axis.SetInverted(false);
    Axis.SetGridVisible(true);
    View.SyncNow();
    QCOMPARE(Target->scaleType(), QCPAxis::stLinear);
    QVERIFY(!dynamic_cast<QCPAxisTickerLog *>(Target->ticker().data()));
    QVERIFY(!Target->rangeReversed());
    QVERIFY(Target->grid()->visible());
}

void TestChartView::labelDivisorLabelsTicksOnly_data()
{
    QTest::addColumn<bool>("log");
    QTest::newRow("linear") << false;
    QTest::newRow("logarithmic") << true;
}

void TestChartView::labelDivisorLabelsTicksOnly()
{
    // Years labelled in thousands: the ticks stand where they stood, each label is the tick's
    // value over 1000; the range is untouched; divisor 1 gives the plain labels back.
    QFETCH(bool, log);
    TqxChartView View;
    View.resize(600, 400);
    AddSeries(View.Model(), {1000, 50000, 420000}, {1, 2, 3});
    TChartAxis &Bottom = View.Model().BottomAxis();
    Bottom.SetLogarithmic(log);
    // Zero and NaN cannot divide a label. They are refused with false, and the divisor stays at 1.
    QVERIFY(!Bottom.SetLabelDivisor(0.0));
    QVERIFY(!Bottom.SetLabelDivisor(std::nan("")));
    QCOMPARE(Bottom.LabelDivisor(), 1.0);
    View.SyncNow();
    QCPAxis *X = View.Plot()->xAxis;
    const QCPRange Range = X->range();
    QVector<double> Ticks, Subticks;
    QVector<QString> Plain, Divided;
    // The view fits the tick count to the axis' length, which is tiny unshown: ask for five.
    X->ticker()->setTickCount(5);
    // The labels are taken from the ticker itself with the same range and format each time, so
    // nothing depends on what fits into the unshown window.
    X->ticker()->generate(Range, X->parentPlot()->locale(), 'g', 6, Ticks, &Subticks, &Plain);
    // With no ticks at all the comparisons below would pass without checking anything.
    QVERIFY2(Ticks.size() >= 2, qPrintable(QString("range %1..%2, tick count %3").arg(Range.lower).arg(Range.upper).arg(X->ticker()->tickCount())));

    QVERIFY(Bottom.SetLabelDivisor(1000.0));
    View.SyncNow();
    QCOMPARE(X->range(), Range);
    QVector<double> Ticks2;
    // Asked for again after each SyncNow, so that all three lists are generated with the same
    // count.
    X->ticker()->setTickCount(5);
    X->ticker()->generate(Range, X->parentPlot()->locale(), 'g', 6, Ticks2, &Subticks, &Divided);
    QCOMPARE(Ticks2, Ticks);
    QCOMPARE(X->scaleType(), log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    // A tick at 200000, for instance, has to read 200 while it still stands at 200000.
    for (int I = 0; I < Ticks.size(); ++I)
        QCOMPARE(Divided[I], QLocale::c().toString(Ticks[I] / 1000.0, 'g', 6));

    QVERIFY(Bottom.SetLabelDivisor(1.0));
    View.SyncNow();
    X->ticker()->setTickCount(5);
    X->ticker()->generate(Range, X->parentPlot()->locale(), 'g', 6, Ticks2, &Subticks, &Divided);
    QCOMPARE(Divided, Plain);
}

// Labels at given places on the top axis (a core's depths at their ages): the axis shows
// without a series on it, with those labels and no grid; gone, the numbers come back.
void TestChartView::textTicks_labelTheTopAxisAtTheirPlaces()
{
    TqxChartView View;
    View.resize(600, 400);
    AddSeries(View.Model(), {0, 50000, 400000}, {1, 2, 3});
    TChartAxis &Top = View.Model().TopAxis();
    View.SyncNow();
    QCPAxis *X2 = View.Plot()->xAxis2;
    // No series uses the top axis, so it is hidden until it gets labels of its own.
    QVERIFY(!X2->visible());
    Top.SetTextTicks({{0, "0"}, {37000, "500"}, {118000, "1000"}, {400000, "3000"}});
    // The range is fixed to cover all four places, so that each of them is among the ticks
    // generated below.
    Top.SetMinMax(0, 400000);
    View.SyncNow();
    QVERIFY(X2->visible());
    QVERIFY(!X2->grid()->visible());
    QVector<double> Ticks;
    QVector<QString> Labels;
    X2->ticker()->generate(X2->range(), X2->parentPlot()->locale(), 'g', 6, Ticks, nullptr, &Labels);
    // The places are unevenly spaced, which no computed ticks would be: they have to come from the
    // list.
    QCOMPARE(Ticks, (QVector<double>{0, 37000, 118000, 400000}));
    QCOMPARE(Labels, (QVector<QString>{"0", "500", "1000", "3000"}));
    // The bottom axis keeps its numbers and its grid.
    QVERIFY(!View.Plot()->xAxis->ticker().dynamicCast<QCPAxisTickerText>());
    QVERIFY(View.Plot()->xAxis->grid()->visible());

    // An empty list is how the labels are taken away, and with them goes the only reason to show
    // the axis.
    Top.SetTextTicks({});
    View.SyncNow();
    QVERIFY(!X2->visible());
    QVERIFY(!X2->ticker().dynamicCast<QCPAxisTickerText>());
}

void TestChartView::automaticRangeCoversData_data()
{
    QTest::addColumn<QList<double>>("Ys");
    QTest::addColumn<bool>("Log");

    QTest::newRow("spread") << QList<double>{3, -2, 7} << false;
    // A single value has no spread, yet the axis needs a range of some width around it.
    QTest::newRow("one value") << QList<double>{5, 5} << false;
    QTest::newRow("all zero") << QList<double>{0, 0} << false;
    QTest::newRow("no points") << QList<double>{} << false;
    QTest::newRow("log spread") << QList<double>{0.5, 40, 3} << true;
    // A logarithmic axis has no place for -1 and 0; the range has to come from 10 and 100 alone.
    QTest::newRow("log with non-positive") << QList<double>{-1, 0, 10, 100} << true;
    QTest::newRow("log one value") << QList<double>{8} << true;
    // Without any positive point there is nothing to fit, and the range must still be positive and
    // not empty.
    QTest::newRow("log no points") << QList<double>{} << true;
}

void TestChartView::automaticRangeCoversData()
{
    QFETCH(QList<double>, Ys);
    QFETCH(bool, Log);

    TqxChartView View;
    QList<double> Xs;
    for (qsizetype I = 0; I < Ys.size(); ++I)
        Xs << static_cast<double>(I);
    AddSeries(View.Model(), Xs, Ys);
    View.Model().LeftAxis().SetLogarithmic(Log);
    View.SyncNow();

    const QCPRange R = View.Plot()->yAxis->range();
    // Strictly less: a range of no width could not be drawn.
    QVERIFY2(R.lower < R.upper, qPrintable(QString("%1 .. %2").arg(R.lower).arg(R.upper)));
    if (Log)
        QVERIFY(R.lower > 0.0);
    // On a logarithmic axis only positive values are required to be in the range; on a linear one,
    // all of them.
    for (double Y : Ys)
        if (!Log || Y > 0.0)
            QVERIFY2(R.contains(Y), qPrintable(QString("%1 outside %2 .. %3").arg(Y).arg(R.lower).arg(R.upper)));
}

void TestChartView::fixedRangeIsShown()
{
    TqxChartView View;
    AddSeries(View.Model(), {0, 50, 100}, {-30, 0, 30});
    // Narrower than the data, which go from -30 to 30, so an axis still fitted to its points would
    // fail the comparison. The call returns true when the range was accepted.
    QVERIFY(View.Model().LeftAxis().SetMinMax(-5, 20));
    QVERIFY(View.Model().BottomAxis().SetMinMax(10, 60));
    View.SyncNow();

    QCOMPARE(View.Plot()->yAxis->range(), QCPRange(-5, 20));
    QCOMPARE(View.Plot()->xAxis->range(), QCPRange(10, 60));
}

void TestChartView::backColorPaintsPlot()
{
    TqxChartView View;
    View.Model().SetBackColor(RGBColor(0x20, 0x40, 0xC0));
    View.SyncNow();
    // The pixel in the corner lies in the margin, where neither axes nor series are drawn.
    const QImage Image = View.Plot()->toPixmap(60, 40).toImage();
    QCOMPARE(Image.pixelColor(0, 0), QColor(0x20, 0x40, 0xC0));

    // An exported image takes its own background, and the chart keeps the model's.
    QCOMPARE(View.RenderImage(QSize(60, 40), Qt::white).pixelColor(0, 0), QColor(Qt::white));
    // Asked again after the export, to show that the white background was put back to the model's.
    QCOMPARE(View.Plot()->toPixmap(60, 40).toImage().pixelColor(0, 0), QColor(0x20, 0x40, 0xC0));
}

void TestChartView::renderImageSizeAndBackground_data()
{
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<QColor>("Background");

    QTest::newRow("wide, yellow") << QSize(841, 466) << QColor(255, 255, 0);
    // Neither size has the shape or size of the 300 by 200 view, so the picture has to be laid out
    // for the size asked for.
    QTest::newRow("small, dark") << QSize(90, 60) << QColor(10, 20, 30);
}

void TestChartView::renderImageSizeAndBackground()
{
    QFETCH(QSize, Size);
    QFETCH(QColor, Background);

    TqxChartView View;
    View.resize(300, 200);
    const QImage Image = View.RenderImage(Size, Background);
    QCOMPARE(Image.size(), Size);
    // A format without transparency, so the background given is what ends up in the picture.
    QCOMPARE(Image.format(), QImage::Format_RGB32);
    QCOMPARE(Image.pixelColor(0, 0), Background);
    // The opposite corner shows that the whole picture was painted, not only the part the view
    // would cover.
    QCOMPARE(Image.pixelColor(Size.width() - 1, Size.height() - 1), Background);
}

void TestChartView::renderImageDrawsSeriesColour()
{
    TqxChartView View;
    TLineSeries *S = AddSeries(View.Model(), {0, 1, 9, 10}, {0, 5, 5, 10});
    S->SetSeriesColor(clRed);
    // Not yet drawn: the image must still show the series.
    const QImage Image = View.RenderImage(QSize(400, 300), Qt::white);
    QVERIFY(CountPixels(Image, Reddish) > 50);
    // No blue at all: the count of red pixels comes from the series' own colour, not from a
    // default one.
    QCOMPARE(CountPixels(Image, Bluish), 0);
}

void TestChartView::valueMarksAreDrawn()
{
    TqxChartView View;
    TLineSeries *S = AddSeries(View.Model(), {0, 1, 2, 3, 4}, {1.25, 2.5, 1.75, 3.125, 2});
    S->SetSeriesColor(RGBColor(0, 0, 255));
    // Fixed ranges hold the line at the same pixels in both pictures, so the difference comes from
    // the marks. The room from -1 to 5 leaves space beside the first and last point.
    View.Model().LeftAxis().SetMinMax(0, 4);
    View.Model().BottomAxis().SetMinMax(-1, 5);
    const int Plain = CountPixels(View.RenderImage(QSize(500, 300), Qt::white), Bluish);

    // Marks show in the series' colour, which is why counting bluish pixels finds them.
    S->SetMarksVisible(true);
    const int Marked = CountPixels(View.RenderImage(QSize(500, 300), Qt::white), Bluish);
    QVERIFY2(Marked > Plain + 40, qPrintable(QString("%1 vs %2").arg(Marked).arg(Plain)));

    // Marks go with their series.
    S->SetActive(false);
    QCOMPARE(CountPixels(View.RenderImage(QSize(500, 300), Qt::white), Bluish), 0);
}

void TestChartView::saveToBitmapFileWritesBmp()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    TqxChartView View;
    View.resize(320, 240);
    AddSeries(View.Model(), {0, 1}, {0, 1});
    const QString Path = Dir.filePath("chart.bmp");
    View.SaveToBitmapFile(Path.toStdString());

    QImageReader Reader(Path);
    // The reader looks at the file's content, so the name ending in .bmp cannot satisfy the check.
    Reader.setDecideFormatFromContent(true);
    QCOMPARE(Reader.format(), QByteArray("bmp"));
    const QImage Image = Reader.read();
    QVERIFY2(!Image.isNull(), qPrintable(Reader.errorString()));
    // The file has the size of the view, although the view was never shown.
    QCOMPARE(Image.size(), QSize(320, 240));
}

void TestChartView::saveToBitmapFileUnwritableThrows()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    TqxChartView View;
    // The folder does not exist, which makes the file impossible to create whatever rights the
    // test runs with.
    const std::string Name = Dir.filePath("missing/chart.bmp").toStdString();
    try {
        View.SaveToBitmapFile(Name);
        // Reached only if the call returned; it fails the test and leaves it.
        QFAIL("no error raised");
    } catch (const EqxError &E) {
        QCOMPARE(QString::fromStdString(E.Message()),
                 QString::fromStdString("Cannot create file " + Name + ": its folder does not exist"));
    }
}

void TestChartView::copyToClipboardPutsImage()
{
    TqxChartView View;
    View.resize(280, 190);
    View.CopyToClipboard();
    const QImage Image = QGuiApplication::clipboard()->image();
    // Some platforms offer no clipboard images; the test is then skipped, not failed.
    if (Image.isNull())
        QSKIP("this platform's clipboard holds no images");
    QCOMPARE(Image.size(), QSize(280, 190));
}

void TestChartView::refillReplacesOnlyThatSeriesData_data()
{
    QTest::addColumn<int>("Index");
    QTest::addColumn<int>("Count");

    // The same number of points as before the refill, so a change cannot be recognised by the
    // count alone.
    QTest::newRow("the 1M-point series") << 0 << 1000000;
    // The series grows from 306 to 522 points, while the one with a million points beside it must
    // not be copied.
    QTest::newRow("a short series beside it") << 6 << 522;
}

void TestChartView::refillReplacesOnlyThatSeriesData()
{
    QFETCH(int, Index);
    QFETCH(int, Count);
    TqxChartView View;
    TChart &M = View.Model();
    FillSeven(M, 1000000);
    View.SyncNow();
    const QList<const void *> Before = DataAddresses(View);
    const int Updates = View.DataUpdateCount();
    // Each series has to be a graph with points, otherwise its address says nothing.
    QVERIFY(!Before.contains(nullptr));

    // Refill one series as a reader does: clear, then one point per record.
    TLineSeries *S = M.Series(Index);
    S->Clear();
    S->Reserve(Count);
    for (int I = 0; I < Count; ++I)
        S->AddXY(0.25 * I, 100.0 - I);
    View.SyncNow();

    // Clearing, reserving and adding the points one at a time still amount to a single update for
    // one series.
    QCOMPARE(View.DataUpdateCount(), Updates + 1);
    const QList<const void *> After = DataAddresses(View);
    // The addresses tell which buffers were replaced: only the refilled one may differ.
    for (int I = 0; I < 7; ++I) {
        if (I == Index)
            QVERIFY2(After[I] != Before[I], "the refilled series has new data");
        else
            QVERIFY2(After[I] == Before[I], qPrintable(QString("series %1 was left alone").arg(I)));
    }
    auto *Graph = qobject_cast<QCPGraph *>(View.SeriesPlottable(Index));
    QVERIFY(Graph);
    QCOMPARE(Graph->dataCount(), Count);
    // The last point is checked along with the count: for a million points its x is 0.25 * 999999.
    QCOMPARE(Graph->data()->at(Count - 1)->key, 0.25 * (Count - 1));
    QCOMPARE(Graph->data()->at(Count - 1)->value, 100.0 - (Count - 1));
    // The drawing shares the series' points instead of holding a copy of its own.
    QCOMPARE(After[Index], static_cast<const void *>(&M.Series(Index)->Data().XY.constFirst()));

    // Drawing the chart does not copy them either.
    View.resize(400, 300);
    const QImage Image = View.RenderImage(QSize(400, 300), Qt::white);
    QVERIFY(!Image.isNull());
    QCOMPARE(DataAddresses(View), After);
}

void TestChartView::changesBesidePointsCopyNoPoints_data()
{
    // Each row holds a function that changes something other than points, so the same checks serve
    // them all.
    QTest::addColumn<TChartChange>("Change");

    QTest::newRow("title") << TChartChange([](TChart &M) { M.Title().SetLines({"Other"}); });
    QTest::newRow("axis caption") << TChartChange([](TChart &M) { M.LeftAxis().SetTitleCaption("ppmv"); });
    QTest::newRow("axis range") << TChartChange([](TChart &M) { M.BottomAxis().SetMinMax(100.0, 2000.0); });
    QTest::newRow("logarithmic axis") << TChartChange([](TChart &M) { M.LeftAxis().SetLogarithmic(true); });
    QTest::newRow("series colour") << TChartChange([](TChart &M) { M.Series(0)->SetSeriesColor(clGreen); });
    QTest::newRow("series hidden") << TChartChange([](TChart &M) { M.Series(2)->SetActive(false); });
    // The plottable moves to another axis; it is not built anew with a copy of its points.
    QTest::newRow("series to right axis") << TChartChange([](TChart &M) { M.Series(3)->SetVertAxis(aRightAxis); });
    QTest::newRow("value marks") << TChartChange([](TChart &M) { M.Series(6)->SetMarksVisible(true); });
    QTest::newRow("background") << TChartChange([](TChart &M) { M.SetBackColor(clBlack); });
}

void TestChartView::changesBesidePointsCopyNoPoints()
{
    QFETCH(TChartChange, Change);
    TqxChartView View;
    FillSeven(View.Model(), 100000);
    View.SyncNow();
    const QList<const void *> Before = DataAddresses(View);
    // Data updates and redraws are counted apart: the change must add one to the redraws and
    // nothing to the updates.
    const int Updates = View.DataUpdateCount();
    const int Redraws = View.RedrawCount();

    Change(View.Model());
    View.SyncNow();

    QCOMPARE(View.RedrawCount(), Redraws + 1);
    QCOMPARE(View.DataUpdateCount(), Updates);
    QCOMPARE(DataAddresses(View), Before);
}

namespace {

// The pixels of Picture darker than its background.
std::vector<bool> Ink(const QImage &Picture)
{
    // One flag per pixel, row after row, so pixel X, Y is at Y * width + X. Anything with a grey
    // value below 200 counts as drawn.
    std::vector<bool> Result(static_cast<std::size_t>(Picture.width() * Picture.height()));
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Result[static_cast<std::size_t>(Y * Picture.width() + X)] = qGray(Picture.pixel(X, Y)) < 200;
    return Result;
}

// How many inked pixels of A have no inked pixel of B within one pixel.
int Unmatched(const std::vector<bool> &A, const std::vector<bool> &B, int Width, int Height)
{
    // The count works one way only: ink that B has and A lacks is not seen. The caller asks twice
    // with the two swapped, to find both missing and extra pixels.
    int Count = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            if (!A[static_cast<std::size_t>(Y * Width + X)])
                continue;
            bool Near = false;
            // Looks at the pixel and its eight neighbours and stops at the first match, so a line
            // shifted by one pixel still matches.
            for (int DY = -1; DY <= 1 && !Near; ++DY)
                for (int DX = -1; DX <= 1 && !Near; ++DX) {
                    const int NX = X + DX, NY = Y + DY;
                    // The bounds come first, so that at the picture's edge no index outside the
                    // vector is read.
                    Near = NX >= 0 && NY >= 0 && NX < Width && NY < Height &&
                           B[static_cast<std::size_t>(NY * Width + NX)];
                }
            Count += !Near;
        }
    return Count;
}

} // namespace

void TestChartView::longCurve_drawsThePixelsOfEveryPoint_data()
{
    QTest::addColumn<bool>("line");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<double>("jitter"); // how far x goes back and forth
    // The whole curve spans 620 units on fewer than 400 pixels, so a pixel covers more than 1.5
    // units. A swing of 0.3 to either side can stay within one pixel column, while one of 3
    // crosses several.
    QTest::newRow("line, back and forth within a pixel") << true << false << false << 0.3;
    QTest::newRow("line, back and forth across pixels") << true << false << false << 3.0;
    QTest::newRow("line, zoomed in: segments cut far off") << true << false << true << 3.0;
    QTest::newRow("symbols") << false << true << false << 0.3;
    // Zoomed in, 20 units fill the width, so even the small swing of 0.3 to either side runs over
    // several pixels.
    QTest::newRow("line and symbols, zoomed in") << true << true << true << 0.3;
}

void TestChartView::longCurve_drawsThePixelsOfEveryPoint()
{
    // A long curve whose x goes back and forth, with a gap (missing values) and a spike far
    // off the plot, drawn one pixel column's run at a time and point by point: the same
    // pixels, to a pixel.
    QFETCH(bool, line);
    QFETCH(bool, symbols);
    QFETCH(bool, zoomed);
    QFETCH(double, jitter);
    QCustomPlot Plot;
    Plot.resize(400, 300);
    // The plot takes ownership of a plottable made on its axes, so the curve is not deleted here.
    auto *Curve = new TSampledCurve(Plot.xAxis, Plot.yAxis);
    QVector<QCPCurveData> Data;
    constexpr int N = 60000;
    for (int I = 0; I < N; ++I) {
        // x advances by 0.01 per point and ends near 600; the sine on top of it sends it back and
        // forth.
        double X = I * 0.01 + std::sin(I * 0.7) * jitter;
        double Y = std::sin(I * 0.002) * 50.0 + std::sin(I * 1.3) * 5.0;
        // 40 missing points near x = 200 break the line: neither way of drawing may join its two
        // ends.
        if (I >= 20000 && I < 20040)
            Y = std::numeric_limits<double>::quiet_NaN();
        // The spike is at about x = 400, in the middle of the zoomed range. Its neighbours lie
        // just below that view, so the lines to and from it run through the whole height and have
        // to be cut at the edges.
        if (I == 40000)
            Y = 1e12;
        if (I == 45000)
            X = -1e9;
        Data.append(QCPCurveData(I, X, Y));
    }
    // The points are already sorted, as a curve orders its points by their first number, the
    // running index, and not by x.
    Curve->data()->set(Data, true);
    // Width 0 gives a line one pixel wide, and with smoothing switched off below, a pixel is
    // either drawn or not.
    Curve->setPen(QPen(Qt::black, 0));
    Curve->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
    Curve->setScatterStyle(symbols ? QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, 5.0)
                                   : QCPScatterStyle(QCPScatterStyle::ssNone));
    Curve->setAntialiased(false);
    Curve->setAntialiasedScatters(false);
    Plot.xAxis->setRange(zoomed ? QCPRange(390.0, 410.0) : QCPRange(-10.0, 610.0));
    Plot.yAxis->setRange(zoomed ? QCPRange(-40.0, 0.0) : QCPRange(-60.0, 60.0));
    // Draws the same curve twice, changing only the number of points from which it is reduced.
    auto Draw = [&](int ReducedFrom) {
        Curve->SetReducedFrom(ReducedFrom);
        Plot.replot();
        return Plot.toPixmap(400, 300).toImage();
    };
    const QImage Sampled = Draw(TSampledCurve::DefaultReducedFrom);
    // No curve has as many points as the largest int, so this picture is drawn point by point and
    // serves as the reference.
    const QImage Every = Draw(std::numeric_limits<int>::max());
    const std::vector<bool> A = Ink(Sampled), B = Ink(Every);
    // Two blank pictures would also match, so the reference has to show a good amount of ink
    // first.
    QVERIFY(std::count(B.begin(), B.end(), true) > 500);
    const int Missing = Unmatched(B, A, 400, 300), Extra = Unmatched(A, B, 400, 300);
    QVERIFY2(Missing == 0 && Extra == 0,
             qPrintable(QString("%1 pixels only point by point, %2 only sampled").arg(Missing).arg(Extra)));
}

void TestChartView::readingPointsKeepsTheSharedBuffer()
{
    // The drawing of a series in x order shares the model's points; reading them (the readout,
    // the exports) leaves them shared instead of copying them all.
    TqxChartView View;
    TLineSeries *S = View.Model().AddLineSeries();
    S->SetXValuesOrder(loNone);
    for (int I = 0; I < 1000; ++I)
        S->AddXY(I, I % 7);
    View.SyncNow();
    const QList<const void *> Drawn = DataAddresses(View);
    QVERIFY(Drawn[0]);
    // The model's first point and the drawing's first point are at the same address, so there is
    // one buffer for both.
    QCOMPARE(static_cast<const void *>(S->Data().XY.constData()), Drawn[0]);
    double Sum = 0.0;
    // Goes through each way of reading single points; the whole list is read after the loop.
    for (int I = 0; I < S->Count(); ++I)
        Sum += S->XValue(I) + S->YValue(I) + S->Point(I).X;
    Sum += S->Points().back().Y;
    // x is added twice per point, which gives 999 * 1000. The values 0 to 6 repeat 142 times for
    // 2982, and the last six points add 15, making 2997. The final 5 is the last point's value,
    // 999 % 7.
    QCOMPARE(Sum, 999.0 * 1000.0 + 2997.0 + 5.0);
    // Had any of the reads copied the points, the model's buffer would now be at another address
    // than the drawing's.
    QCOMPARE(static_cast<const void *>(S->Data().XY.constData()), Drawn[0]);
    QCOMPARE(DataAddresses(View), Drawn);
}

void TestChartView::pointsOnlyChangeRedrawsWithoutRestyle()
{
    TqxChartView View;
    TChart &M = View.Model();
    FillSeven(M, 10000);
    // Fixed ranges: changed points move no axis.
    M.BottomAxis().SetMinMax(0.0, 6000.0);
    // The new values of -1 below and x up to 999 lie inside both fixed ranges.
    M.LeftAxis().SetMinMax(-10.0, 10.0);
    View.resize(400, 300);
    View.show();
    View.SyncNow();
    // Full redraws and redraws of the series' layer are counted separately, so the cheaper path
    // can be told from the full one.
    const int Full = View.FullRedrawCount();
    const int Layers = View.SeriesRedrawCount();

    TLineSeries *S = M.Series(1);
    S->Clear();
    for (int I = 0; I < 1000; ++I)
        S->AddXY(I, -1.0);
    View.SyncNow();
    // With the axes where they were, only the series' layer needs drawing; the title, axes and
    // grid are kept.
    QCOMPARE(View.FullRedrawCount(), Full);
    QCOMPARE(View.SeriesRedrawCount(), Layers + 1);
    // The series' layer holds the series, in their order; the axes are on another. The plot
    // draws into one buffer.
    QCPLayer *Series = View.SeriesPlottable(1)->layer();
    // The layer holds the series and nothing else, so redrawing it cannot draw an axis or a title
    // a second time.
    QCOMPARE(Series->children().size(), M.SeriesCount());
    for (int I = 0; I < M.SeriesCount(); ++I)
        QCOMPARE(Series->children().at(I), View.SeriesPlottable(I));
    QVERIFY(View.Plot()->xAxis->layer() != Series);
    for (int I = 0; I < View.Plot()->layerCount(); ++I)
        QCOMPARE(View.Plot()->layer(I)->mode(), QCPLayer::lmLogical);

    // With an automatic axis the new points move the range: everything is drawn again.
    M.LeftAxis().SetAutomatic(true);
    View.SyncNow();
    // Counted after the switch to an automatic range, since that switch may draw everything by
    // itself.
    const int FullAuto = View.FullRedrawCount();
    // Far below all other values, so the lower bound has to move; x = 1000 is still inside the
    // fixed bottom range.
    S->AddXY(1000, -50.0);
    View.SyncNow();
    QCOMPARE(View.FullRedrawCount(), FullAuto + 1);
    // The bound is the lowest value itself, with no margin below it.
    QCOMPARE(View.Plot()->yAxis->range().lower, -50.0);
}

void TestChartView::resizeWithDrawingPendingDrawsOnce()
{
    // At the start the window is resized more than once before the event loop draws the
    // filled chart: each resize lays the plot out at once but draws nothing, and the pending
    // drawing draws everything at the last size.
    TqxChartView View;
    View.resize(400, 300);
    View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    View.SyncNow();
    QCustomPlot *Plot = View.Plot();
    int Replots = 0;
    // Counts the plot's own replots, so a drawing that went past the view's counters would be
    // noticed too.
    connect(Plot, &QCustomPlot::afterReplot, this, [&Replots] { ++Replots; });
    // Filling the model leaves a drawing pending, which is the state the resizes below are meant
    // for.
    FillSeven(View.Model(), 1000);
    const int Full = View.FullRedrawCount();
    for (const QSize Size : {QSize(500, 350), QSize(640, 420)}) {
        View.resize(Size);
        // The plot takes the new size at once, before any drawing, so its layout can be measured
        // right after the resize.
        QCOMPARE(Plot->size(), Size);
        QCOMPARE(Plot->viewport(), QRect(QPoint(0, 0), Size));
        // Laid out: the plot area fills the new size but for the axes' margins.
        QVERIFY(Plot->axisRect()->outerRect().right() >= Size.width() - 1);
    }
    // Neither resize drew anything; the drawing is left to the one already pending.
    QCOMPARE(Replots, 0);
    QCoreApplication::processEvents();
    QCOMPARE(Replots, 1);
    QCOMPARE(View.FullRedrawCount(), Full + 1);
    // What is drawn is what a plot drawn afresh at that size shows.
    const QImage Shown = Plot->grab().toImage();
    // A forced replot gives the reference picture: if the single drawing had used the layout of an
    // earlier size, the two would differ.
    Plot->replot();
    QCOMPARE(Plot->grab().toImage(), Shown);

    // Nothing pending: a resize draws at once, as a plain plot does.
    const int Before = Replots;
    View.resize(600, 400);
    // The count rises within the resize itself, with no event loop in between.
    QCOMPARE(Replots, Before + 1);
}

void TestChartView::valueRangeMoveSamplesOnlyTheRefilledSeries()
{
    // Series 1 scaled up, as from the dialog: the automatic left axis grows (its labels keep
    // their width, so the plot area stays where it is), everything is drawn again, but only
    // series 1 is sampled again from its points.
    auto Scale = [](TChart &M) {
        // The same refill is applied to both views, so they end with the same points. Values now
        // reach 8.5, above the former top of about 6.3, and so move the left axis. x ends at
        // 24999.5, well inside the 99999.5 of series 0, so the bottom axis stays.
        TLineSeries *S = M.Series(1);
        S->Clear();
        for (int I = 0; I < 50000; ++I)
            S->AddXY(0.5 * I, 1.5 * std::sin(I * 1e-3) + 7.0);
    };
    TqxChartView View;
    TChart &M = View.Model();
    FillSeven(M, 200000);
    View.resize(400, 300);
    View.show();
    View.SyncNow();
    QVector<int> Before;
    for (int I = 0; I < 7; ++I) {
        Before << View.SeriesSamplingCount(I);
        // Each series must have been sampled at least once, or there would be no kept sampling to
        // reuse.
        QVERIFY(Before[I] > 0);
    }
    const int Full = View.FullRedrawCount();
    const QCPRange LeftBefore = View.Plot()->yAxis->range();
    Scale(M);
    View.SyncNow();
    // The new vertical range needs a full redraw, which is exactly when keeping the other
    // samplings pays off.
    QCOMPARE(View.FullRedrawCount(), Full + 1);
    // Makes sure that the range did move; otherwise the sampling counts below would show nothing
    // new.
    QVERIFY(View.Plot()->yAxis->range() != LeftBefore);
    for (int I = 0; I < 7; ++I)
        QCOMPARE(View.SeriesSamplingCount(I), Before[I] + (I == 1 ? 1 : 0));

    // What the kept samplings draw is what sampling everything afresh draws.
    TqxChartView Fresh;
    // This view gets the scaled points before it first draws, so it has no older sampling to fall
    // back on.
    FillSeven(Fresh.Model(), 200000);
    Scale(Fresh.Model());
    Fresh.resize(400, 300);
    Fresh.SyncNow();
    QCOMPARE(View.RenderImage(QSize(400, 300), Qt::white), Fresh.RenderImage(QSize(400, 300), Qt::white));

    // A new horizontal range moves every point along the key axis: all are sampled again.
    for (int I = 0; I < 7; ++I)
        Before[I] = View.SeriesSamplingCount(I);
    // Samplings belong to the pixel columns of one horizontal range, so unlike the vertical move
    // this one makes them all useless.
    M.BottomAxis().SetMinMax(100.0, 5000.0);
    View.SyncNow();
    // Only a rise is asked for, as the number of samplings per drawing is not what this checks.
    for (int I = 0; I < 7; ++I)
        QVERIFY2(View.SeriesSamplingCount(I) > Before[I], qPrintable(QString("series %1").arg(I)));
}

void TestChartView::kindChangeKeepsPlottablesInSeriesOrder()
{
    TqxChartView View;
    TChart &M = View.Model();
    AddSeries(M, {0, 1, 2}, {1, 1, 1});
    AddSeries(M, {0, 1, 2}, {2, 2, 2});
    AddSeries(M, {0, 1, 2}, {3, 3, 3});
    View.SyncNow();

    // Series 0 goes back in x: it becomes a curve, and still comes first.
    M.Series(0)->AddXY(-1, 1);
    View.SyncNow();
    QCOMPARE(View.Plot()->plottableCount(), 3);
    // A graph cannot turn into a curve, so the plottable is replaced. QCustomPlot appends new
    // plottables at the end, and without reordering this one would be last.
    QVERIFY(qobject_cast<QCPCurve *>(View.Plot()->plottable(0)));
    for (int I = 0; I < 3; ++I) {
        // Plottables are drawn in this order, so it decides which line lies on top where two
        // cross.
        QCOMPARE(View.Plot()->plottable(I), View.SeriesPlottable(I));
        // Series 0 has four points now and the others three, so the counts also show that the
        // right points came along.
        QCOMPARE(View.SeriesPlottable(I)->interface1D()->dataCount(), M.Series(I)->Count());
    }
}

// The main function needs only the class declaration; the legend tests defined below belong to the
// same run.
QTEST_MAIN(TestChartView)
namespace {

// Pixels of Image within Rect whose colour is near C (lines are drawn smoothed).
int PixelsNear(const QImage &Image, const QRect &Rect, const QColor &C)
{
    // The three channel differences are added up. Pure red blended with a tenth of white, about
    // 255, 25, 25, is 50 away and counts; a paler blend does not. Rect must lie inside the image,
    // and its last row and column are included.
    int Count = 0;
    for (int Y = Rect.top(); Y <= Rect.bottom(); ++Y)
        for (int X = Rect.left(); X <= Rect.right(); ++X) {
            const QColor P = Image.pixelColor(X, Y);
            if (std::abs(P.red() - C.red()) + std::abs(P.green() - C.green()) + std::abs(P.blue() - C.blue()) < 60)
                ++Count;
        }
    return Count;
}

// Three series in red, green and blue, the green one hidden; the blue one drawn doubled.
void FillLegendChart(TqxChartView &View)
{
    // The three lines lie in separate bands, around 0, 10 and 20 with a swing of 3, so none covers
    // another.
    const TColor Colours[] = {clRed, clGreen, clBlue};
    const char *Names[] = {"CO2 (ppmv)", "Hidden (x)", "Delta T (K)"};
    for (int S = 0; S < 3; ++S) {
        TLineSeries *Series = View.Model().AddLineSeries();
        Series->SetIdentifier(Names[S]);
        Series->SetSeriesColor(Colours[S]);
        for (int I = 0; I < 50; ++I)
            Series->AddXY(I, S * 10 + std::sin(I * 0.4) * 3);
    }
    // The hidden series stands between the two shown ones, so a legend that mixed up series
    // indices and its own entries would be caught.
    View.Model().Series(1)->SetActive(false);
    // The factor of 2 has to appear in the legend's caption, as × 2.
    View.Model().Series(2)->SetTransform({2.0, 0.0, 0.0});
}

} // namespace

void TestChartView::figureLegend_namesEachDrawnSeriesInItsColour_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("png") << ".png";
    QTest::newRow("bmp") << ".bmp";
}

void TestChartView::figureLegend_namesEachDrawnSeriesInItsColour()
{
    QFETCH(QString, ext);
    TqxChartView View;
    FillLegendChart(View);
    View.resize(600, 400);
    View.SyncNow();
    // The legend's place, as the figure lays it out.
    View.BeginFigure();
    // The rectangle is read while the figure is laid out and kept for the file written later. That
    // works because the export uses the view's own size, 600 by 400.
    const QRect Rect = View.FigureLegendRect();
    QCustomPlot *Plot = View.Plot();
    // Three series but two entries: the hidden one is not listed.
    QCOMPARE(Plot->legend->itemCount(), 2);
    // The names are set for the figure only, which is why they are compared before EndFigure.
    QCOMPARE(static_cast<QCPPlottableLegendItem *>(Plot->legend->item(0))->plottable()->name(), QString("CO2 (ppmv)"));
    QCOMPARE(static_cast<QCPPlottableLegendItem *>(Plot->legend->item(1))->plottable()->name(),
             QString("Delta T (K) \u00d7 2"));
    View.EndFigure();
    QVERIFY(!Rect.isEmpty());
    // The legend lies within the plot area, so it takes no room from it.
    QVERIFY(Plot->axisRect()->rect().contains(Rect));

    QTemporaryDir Dir;
    const std::string Name = Dir.filePath("figure" + ext).toStdString();
    ExportChart(View, Name, Qt::white);
    QImage Picture(QString::fromStdString(Name));
    QVERIFY(!Picture.isNull());
    QCOMPARE(Picture.size(), QSize(600, 400));
    // Each drawn series' colour is in the legend's box; the hidden one's is not.
    QVERIFY(PixelsNear(Picture, Rect, Qt::red) >= 10);
    QVERIFY(PixelsNear(Picture, Rect, Qt::blue) >= 10);
    // The hidden series' green. The size of the box alone would not tell an unwanted entry from a
    // long caption, but its colour does.
    QCOMPARE(PixelsNear(Picture, Rect, QColor(0, 128, 0)), 0);
    // Its captions are dark text on white.
    QVERIFY(PixelsNear(Picture, Rect, Qt::black) >= 20);
    // After the figure, the series' names and the screen are as before.
    QCOMPARE(View.SeriesPlottable(0)->name(), QString());
    // EndFigure and the export both ran before this, so each has to have put the screen's state
    // back.
    QVERIFY(!Plot->legend->visible());
}

void TestChartView::figureLegend_carriesWhatTheSeriesNoteSays()
{
    // A series drawn on another x than the axis names says so under its caption; the others
    // keep their caption alone.
    TqxChartView View;
    FillLegendChart(View);
    // The note is asked for by series index, and an empty answer means there is none. Series 2 is
    // the legend's second entry, because series 1 is hidden.
    View.SeriesFigureNote = [](int Index) {
        return Index == 2 ? std::string("on ice age: no air age in its file") : std::string();
    };
    View.resize(600, 400);
    View.SyncNow();
    View.BeginFigure();
    QCustomPlot *Plot = View.Plot();
    QCOMPARE(Plot->legend->itemCount(), 2);
    QCOMPARE(static_cast<QCPPlottableLegendItem *>(Plot->legend->item(0))->plottable()->name(), QString("CO2 (ppmv)"));
    // The note becomes a second line of the same entry, so the number of entries stays the same.
    QCOMPARE(static_cast<QCPPlottableLegendItem *>(Plot->legend->item(1))->plottable()->name(),
             QString("Delta T (K) \u00d7 2\non ice age: no air age in its file"));
    View.EndFigure();
}

void TestChartView::figureLegend_hidesTheLeastOfTheLines()
{
    // A line from the bottom left to the top right corner, and one along the top: the legend
    // goes where neither passes, at the bottom right.
    TqxChartView View;
    TLineSeries *Diagonal = View.Model().AddLineSeries();
    TLineSeries *Top = View.Model().AddLineSeries();
    for (int I = 0; I <= 100; ++I) {
        Diagonal->AddXY(I, I);
        // Jumps between 95 and 100, which fills a band along the whole top. Together with the
        // diagonal that leaves the lower right as the one corner without a line.
        Top->AddXY(I, 95 + (I % 2) * 5);
    }
    View.resize(600, 400);
    View.SyncNow();
    View.BeginFigure();
    // Legend and plot area are both read within the same figure, so the two rectangles belong to
    // one layout.
    const QRect Rect = View.FigureLegendRect();
    const QRect Plot = View.Plot()->axisRect()->rect();
    View.EndFigure();
    QVERIFY(!Rect.isEmpty());
    QVERIFY(Rect.center().x() > Plot.center().x());
    // Pixel rows are counted from the top, so a larger y means the lower half.
    QVERIFY(Rect.center().y() > Plot.center().y());
}

void TestChartView::figureLegend_drawsBelowTheBaseline_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    // Three sizes for the same caption, as the room below the baseline could be lost by rounding
    // at one size and not at another.
    QTest::newRow("underscores, small") << "___" << QSize(300, 200);
    QTest::newRow("underscores") << "___" << QSize(600, 400);
    QTest::newRow("underscores, large") << "___" << QSize(1800, 1200);
    QTest::newRow("g_y") << "g_y" << QSize(600, 400);
    QTest::newRow("co2_ppm, large") << "co2_ppm" << QSize(1800, 1200);
}

// What a caption draws under its baseline (an underscore, the tails of g, p, y) is on the
// figure: the rows of the legend's last entry below the baseline hold dark text pixels.
void TestChartView::figureLegend_drawsBelowTheBaseline()
{
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    TqxChartView View;
    for (int S = 0; S < 2; ++S) {
        TLineSeries *Series = View.Model().AddLineSeries();
        // The caption under test is the last entry, so the only thing below its text is the
        // legend's own edge.
        Series->SetIdentifier(S == 0 ? "Above" : caption.toStdString());
        Series->SetSeriesColor(S == 0 ? clRed : clBlue);
        for (int I = 0; I < 50; ++I)
            Series->AddXY(I, S * 10 + std::sin(I * 0.4) * 3);
    }
    View.resize(size);
    View.SyncNow();
    View.BeginFigure();
    QCustomPlot *Plot = View.Plot();
    QCOMPARE(Plot->legend->itemCount(), 2);
    QCPAbstractLegendItem *Item = Plot->legend->item(1);
    // Entry, font and legend are read before EndFigure, because they describe the layout made for
    // the figure.
    const QRect Entry = Item->rect();
    const QRect Legend = View.FigureLegendRect();
    const QFontMetrics Metrics(Item->font());
    // The caption starts after the colour sample and the gap beside it, so the sample's line is
    // not counted as text.
    const int Left = Entry.left() + Plot->legend->iconSize().width() + Plot->legend->iconTextPadding();
    // The baseline lies one ascent below the top of the text, which starts at the top of the
    // entry.
    const int Baseline = Entry.top() + Metrics.ascent();
    View.EndFigure();

    QTemporaryDir Dir;
    const std::string Name = Dir.filePath("figure.png").toStdString();
    ExportChart(View, Name, Qt::white);
    const QImage Picture(QString::fromStdString(Name));
    QCOMPARE(Picture.size(), size);
    int Dark = 0;
    // From the row after the baseline to just short of the legend's bottom and right edges, so
    // that its frame is not taken for text.
    for (int Y = Baseline + 1; Y < Legend.bottom() - 1; ++Y)
        for (int X = Left; X < Legend.right() - 1; ++X)
            Dark += qGray(Picture.pixel(X, Y)) < 110;
    // Even a thin underscore gives more than three pixels; a caption cut off at the baseline gives
    // none.
    QVERIFY2(Dark >= 3, qPrintable(QString("%1 dark pixels under the baseline").arg(Dark)));
}

void TestChartView::figureLegend_absentWhenOffOrStackedAndNeverOnScreen()
{
    TqxChartView View;
    FillLegendChart(View);
    View.resize(600, 400);
    View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    View.SyncNow();
    // The window as it is without a figure, to be compared while one is being prepared.
    const QImage Screen = View.grab().toImage();
    {
        // A scope object takes the place of the two calls: the legend is looked at only while it
        // exists, and the block ends it before the next setting is changed.
        const TqxFigureScope Figure(View);
        QVERIFY(!View.FigureLegendRect().isEmpty());
        // The window's chart does not show it.
        QCOMPARE(View.grab().toImage(), Screen);
    }
    // Switched off, the figure is still prepared but has no legend, which shows as an empty
    // rectangle.
    View.SetFigureLegend(false);
    {
        const TqxFigureScope Figure(View);
        QVERIFY(View.FigureLegendRect().isEmpty());
    }
    // Switched on again first, so that the stacked view alone is the reason for the missing legend
    // below.
    View.SetFigureLegend(true);
    View.SetStacked(true);
    {
        const TqxFigureScope Figure(View);
        // In the stack each panel's axis title already names its series, in the series' colour.
        QVERIFY(View.FigureLegendRect().isEmpty());
    }
}

#include "tst_chartview.moc"
