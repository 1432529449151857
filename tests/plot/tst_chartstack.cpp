// The stacked view: one panel per shown series under a shared horizontal axis, its zoom, pan
// and readout, and the plotted data as a table.
#include "TestInput.h"
#include "qxChartInteraction.h"
#include "qxChartView.h"
#include "qxControls.h"
#include "qxErrors.h"
#include "qxImageExport.h"
#include "qxPlottedData.h"
#include "qxSeriesData.h"

#include "TestUtil.h"

#include <QApplication>
#include <QBuffer>
#include <QtTest>

#include <qcustomplot.h>

#include <charconv>
#include <cmath>

namespace {

using testutil::HoverAt;
using testutil::SendWheel;

// Three series of different sizes and scales, as the records have them: a few hundred near
// 250, a few near 1, and a long one with negative values.
void FillThree(TChart &M)
{
    // Series 2 steps x by 700 and the others by 1000, so the series end at 39000, 24000 and 41300.
    // No two share an extent, which lets a test tell a shared axis from one fitted to a single
    // series.
    const char *Names[] = {"CO2 (ppmv)", "d-Depth (cm/yr)", "Delta T (K)"};
    const int Counts[] = {40, 25, 60};
    for (int S = 0; S < 3; ++S) {
        TLineSeries *Series = M.AddLineSeries();
        Series->SetIdentifier(Names[S]);
        Series->SetXValuesOrder(loNone);
        for (int I = 0; I < Counts[S]; ++I) {
            const double X = 1000.0 * I * (S == 2 ? 0.7 : 1.0);
            // Series 0 swings between about 220 and 280, series 1 between 0.9 and 1.1, and series
            // 2 climbs from -5 to 0.9. On one common vertical axis series 1 would look flat, so a
            // panel range taken from the wrong series shows at once.
            const double Y = S == 0 ? 250 + 30 * std::sin(I * 0.3) : (S == 1 ? 1 + 0.1 * std::cos(I) : -5 + I * 0.1);
            Series->AddXY(X, Y);
        }
    }
}

// A view filled with the three series, titled and already drawn once. Tests that send mouse or
// wheel events, or measure the laid out window, take it shown; those that only compare the model
// with the plot pass false and skip the wait for a window.
struct TStackFixture {
    TqxChartView View;
    TqxChartInteraction *Interaction;
    explicit TStackFixture(bool Show = true)
    {
        FillThree(View.Model());
        View.Model().Title().SetLines({"Stack"});
        Interaction = new TqxChartInteraction(&View);
        View.resize(640, 520);
        if (Show) {
            View.show();
            // The wait's result is kept only to satisfy the compiler: if the window is not exposed
            // in time the test goes on, and its own checks decide.
            [[maybe_unused]] const bool Exposed = QTest::qWaitForWindowExposed(&View);
        }
        // Drawing here leaves nothing pending, so whatever a test then sees change comes from its
        // own steps.
        View.SyncNow();
    }
    // P counts panels from the top and must name an existing one. The axis is looked up on each
    // call instead of being kept, because hiding or showing a series changes which panels there
    // are.
    QCPAxis *PanelX(int P) { return View.Panel(P)->axis(QCPAxis::atBottom); }
    QCPAxis *PanelY(int P) { return View.Panel(P)->axis(QCPAxis::atLeft); }
};

// Everything of the overlay a user could see differ: the layout's plot areas, the axes with
// their titles, ranges and visibility, the series' axes and the picture itself.
struct TOverlayState {
    // Compared as pointers: equality means the same plot area objects are back in the layout, not
    // new ones that look alike.
    QList<QCPAxisRect *> Rects;
    QStringList Labels;
    QList<QCPRange> Ranges;
    // Three flags per axis, axis line, grid and tick labels, so twelve entries in the order x, y,
    // x2, y2.
    QList<bool> Visible;
    // Two entries per series, key axis then value axis, in series order.
    QList<QCPAxis *> SeriesAxes;
    QImage Picture;

    static TOverlayState Of(TqxChartView &View)
    {
        // Pending changes are drawn first. A caller may therefore switch the view and call this at
        // once, without a SyncNow of its own.
        View.SyncNow();
        TOverlayState S;
        QCustomPlot *Plot = View.Plot();
        S.Rects = Plot->axisRects();
        for (QCPAxis *A : {Plot->xAxis, Plot->yAxis, Plot->xAxis2, Plot->yAxis2}) {
            S.Labels << A->label();
            S.Ranges << A->range();
            S.Visible << A->visible() << A->grid()->visible() << A->tickLabels();
        }
        for (int I = 0; I < View.Model().SeriesCount(); ++I)
            S.SeriesAxes << View.SeriesPlottable(I)->keyAxis() << View.SeriesPlottable(I)->valueAxis();
        // A fixed size keeps the picture independent of the window, so two states can be compared
        // pixel by pixel.
        S.Picture = View.RenderImage(QSize(500, 400), Qt::white);
        return S;
    }
};

// Reads a cell back as a double, whatever the locale. The whole text must be a number: an empty
// cell, or one such as "5 m", gives NaN, which then fails the comparison with the expected number.
double ReadNumber(const QString &Text)
{
    const QByteArray B = Text.toLatin1();
    double V = 0.0;
    const auto R = std::from_chars(B.constData(), B.constData() + B.size(), V);
    if (R.ec != std::errc() || R.ptr != B.constData() + B.size())
        return std::nan("");
    return V;
}

// The fields of one comma-separated line, quotes removed and doubled quotes made single.
QStringList CsvFields(const QString &Line)
{
    // Starting with one empty field makes N separating commas give N + 1 fields, so an empty line
    // is one empty field. As an example, "a, ""b""",c gives the two fields a, "b" and c.
    QStringList Fields{QString()};
    bool Quoted = false;
    for (qsizetype I = 0; I < Line.size(); ++I) {
        const QChar C = Line[I];
        // The doubled quote has to be tested before the single one. Otherwise its two characters
        // would end and reopen the quoted part, and the quote itself would be lost from the field.
        if (Quoted && C == '"' && I + 1 < Line.size() && Line[I + 1] == '"')
            Fields.last() += C, ++I;
        else if (C == '"')
            Quoted = !Quoted;
        else if (C == ',' && !Quoted)
            Fields << QString();
        else
            Fields.last() += C;
    }
    return Fields;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the rows
// which its namesake then fetches one at a time. The class has no fields, so no chart or setting
// carries over between tests or rows.
class TestChartStack : public QObject {
    Q_OBJECT
private slots:
    void stack_onePanelPerShownSeries_data();
    void stack_onePanelPerShownSeries();
    void stack_valuesEqualButForRoundingDrawnFlat_data();
    void stack_valuesEqualButForRoundingDrawnFlat();
    void stack_hidingAndRecolouringFollowTheLegend();
    void stack_refillRedrawsOnlyItsPanel();
    void stack_switchingBackRestoresOverlayExactly_data();
    void stack_switchingBackRestoresOverlayExactly();
    void stack_panelsKeepMinimumHeight();
    void stack_exportsDrawTheStack();
    void stackZoom_wheelOverPanelZoomsItAndSharedAxis();
    void stackZoom_resetReturnsEveryAxisToAutomatic();
    void stackReadout_namesPanelSeries();
    void titles_sayWhatWasDoneToTheValues_data();
    void titles_sayWhatWasDoneToTheValues();
    void stack_seriesWithoutPointsGetsNoPanel();
    void table_columnNamesAreUnique();
    void table_headerCellsAndExactValues();
    void table_fieldsAreQuotedWhereNeeded_data();
    void table_fieldsAreQuotedWhereNeeded();
    void table_exportByExtension();
};

void TestChartStack::stack_onePanelPerShownSeries_data()
{
    QTest::addColumn<QList<bool>>("Shown");
    // The series index expected in each panel from the top down, with -1 standing for a panel that
    // shows no series.
    QTest::addColumn<QList<int>>("Panels");
    QTest::newRow("all shown") << QList<bool>{true, true, true} << QList<int>{0, 1, 2};
    QTest::newRow("middle hidden") << QList<bool>{true, false, true} << QList<int>{0, 2};
    QTest::newRow("one shown") << QList<bool>{false, true, false} << QList<int>{1};
    QTest::newRow("none shown: one empty panel") << QList<bool>{false, false, false} << QList<int>{-1};
}

void TestChartStack::stack_onePanelPerShownSeries()
{
    QFETCH(QList<bool>, Shown);
    QFETCH(QList<int>, Panels);
    TStackFixture F(false);
    TChart &M = F.View.Model();
    // Activity is set before the first stacked drawing, so the panels are built once for the row's
    // choice of series.
    for (int I = 0; I < 3; ++I)
        M.Series(I)->SetActive(Shown[I]);
    M.BottomAxis().SetTitleCaption("Age of Ice");
    F.View.SetStacked(true);
    F.View.SyncNow();

    QCustomPlot *Plot = F.View.Plot();
    QCOMPARE(F.View.PanelCount(), static_cast<int>(Panels.size()));
    // axisRectCount counts the plot areas within the layout. Equal counts therefore also show that
    // the overlay's own plot area is out of the layout while the stack is up.
    QCOMPARE(Plot->axisRectCount(), static_cast<int>(Panels.size()));
    // The title stays above the stack.
    QVERIFY(qobject_cast<QCPTextElement *>(Plot->plotLayout()->element(0, 0)));
    for (int P = 0; P < F.View.PanelCount(); ++P) {
        QCOMPARE(F.View.PanelSeries(P), Panels[P]);
        // Row 0 holds the title, so panel P stands in row P + 1.
        QCOMPARE(Plot->plotLayout()->element(P + 1, 0), F.View.Panel(P));
        QCPAxis *X = F.PanelX(P);
        QCPAxis *Y = F.PanelY(P);
        // With two panels, P = 1 is the bottom one; with a single panel, P = 0 is both top and
        // bottom and carries the labels.
        const bool Bottom = P + 1 == F.View.PanelCount();
        // One horizontal axis, labelled once under the bottom panel; the same range everywhere.
        QCOMPARE(X->tickLabels(), Bottom);
        QCOMPARE(X->label(), Bottom ? QString("Age of Ice") : QString());
        QCOMPARE(X->range(), F.PanelX(0)->range());
        // The panel without a series has no caption, and its index of -1 must not reach M.Series
        // below.
        if (Panels[P] < 0) {
            QCOMPARE(Y->label(), QString());
            continue;
        }
        const TLineSeries &S = *M.Series(Panels[P]);
        // Long captions run on two lines, broken before the unit.
        QCOMPARE(QString(Y->label()).replace('\n', ' '), QString::fromStdString(S.Identifier()));
        QVERIFY(Y->label().count('\n') <= 1);
        QCOMPARE(Y->labelColor(), ToQColor(S.SeriesColor()));
        // Automatic: the panel spans its series' values, and the shared axis every shown series.
        QCOMPARE(Y->range().lower, S.Extent(false).Min);
        // Extent(false) spans the y values and Extent(true) the x values. The vertical range is
        // compared with the extent itself, so a margin added around the data would fail here.
        QCOMPARE(Y->range().upper, S.Extent(false).Max);
        QVERIFY(X->range().lower <= S.Extent(true).Min && X->range().upper >= S.Extent(true).Max);
        QCPAbstractPlottable *Plottable = F.View.SeriesPlottable(Panels[P]);
        // A plottable hangs on the axes of its own panel, so its points are scaled by that panel
        // alone.
        QCOMPARE(Plottable->keyAxis(), X);
        QCOMPARE(Plottable->valueAxis(), Y);
        QVERIFY(Plottable->visible());
    }
    // The overlay's axes wait hidden.
    QVERIFY(!Plot->xAxis->visible() && !Plot->yAxis->visible());
}

void TestChartStack::stack_valuesEqualButForRoundingDrawnFlat_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("rangeLow");
    QTest::addColumn<double>("rangeHigh");
    // A rate derived as 100 everywhere, some points a last digit below.
    QTest::newRow("rounding below 100") << 99.99999999999999 << 100.0 << 90.0 << 110.0;
    // A flat series gets a tenth of its value on either side, here 100 - 10 and 100 + 10.
    QTest::newRow("one value") << 100.0 << 100.0 << 90.0 << 110.0;
    // The tenth is taken from the magnitude, so the lower bound stays the lower one: -2 gives -2.2
    // to -1.8. The two values differ by a single step of a double.
    QTest::newRow("negative") << -2.0000000000000004 << -2.0 << -2.2 << -1.8;
    // A tenth of zero would leave a range of no width, so zero gets one unit on either side.
    QTest::newRow("zero") << 0.0 << 0.0 << -1.0 << 1.0;
    // A real spread, however small against the values, is the panel's range.
    QTest::newRow("a millionth apart") << 100.0 << 100.0001 << 100.0 << 100.0001;
}

void TestChartStack::stack_valuesEqualButForRoundingDrawnFlat()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, rangeLow);
    QFETCH(double, rangeHigh);
    TStackFixture F(false);
    TLineSeries *S = F.View.Model().Series(1);
    S->Clear();
    // Points 1, 4 and 7 get the low value and the other seven the high one, so the two values
    // alternate along the series instead of forming one step.
    for (int I = 0; I < 10; ++I)
        S->AddXY(I * 1000.0, I % 3 == 1 ? low : high);
    F.View.SetStacked(true);
    F.View.SyncNow();
    QCPAxis *Y = F.PanelY(1);
    // The tolerance of 1e-9 forgives rounding in the computed bounds, yet is far finer than the
    // 0.0001 spread of the last row.
    QVERIFY2(std::abs(Y->range().lower - rangeLow) < 1e-9 && std::abs(Y->range().upper - rangeHigh) < 1e-9,
             qPrintable(QString("%1..%2").arg(Y->range().lower, 0, 'g', 17).arg(Y->range().upper, 0, 'g', 17)));
}

void TestChartStack::stack_hidingAndRecolouringFollowTheLegend()
{
    TStackFixture F(false);
    TChart &M = F.View.Model();
    F.View.SetStacked(true);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 3);

    // Hiding the middle series shows whether the panels close up: the third series has to move
    // from panel 2 to panel 1.
    M.Series(1)->SetActive(false);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 2);
    QCOMPARE(F.View.Plot()->axisRectCount(), 2);
    QCOMPARE(F.PanelY(0)->label(), QString("CO2\n(ppmv)"));
    QCOMPARE(F.PanelY(1)->label(), QString("Delta T\n(K)"));
    // The hidden series keeps its plottable, only invisible, so SeriesPlottable still answers for
    // its index.
    QVERIFY(!F.View.SeriesPlottable(1)->visible());

    M.Series(2)->SetSeriesColor(clBlue);
    F.View.SyncNow();
    QCOMPARE(F.PanelY(1)->labelColor(), ToQColor(clBlue));
    // SeriesPlottable takes a series index while PanelY takes a panel index. With series 1 hidden
    // they part ways: series 2 stands in panel 1.
    QCOMPARE(F.View.SeriesPlottable(2)->pen().color(), ToQColor(clBlue));

    M.Series(1)->SetActive(true);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 3);
    // The series returns to the middle, not to the end: panels follow the order of the series, not
    // the order in which they were shown.
    QCOMPARE(F.View.PanelSeries(1), 1);
    QCOMPARE(F.View.SeriesPlottable(1)->valueAxis(), F.PanelY(1));
}

void TestChartStack::stack_refillRedrawsOnlyItsPanel()
{
    TStackFixture F(false);
    TChart &M = F.View.Model();
    F.View.SetStacked(true);
    F.View.SyncNow();
    // Taken before the refill, these ranges must come out unchanged: the x values stay the same
    // and the other two series are not touched.
    const QCPRange X0 = F.PanelX(0)->range();
    const QCPRange Y0 = F.PanelY(0)->range();
    const QCPRange Y2 = F.PanelY(2)->range();
    const int Updates = F.View.DataUpdateCount();

    // The series refilled scaled by ten, as the dialog's scaling does.
    TLineSeries &S = *M.Series(1);
    // The points are copied out first, because Clear empties the series they are read from.
    std::vector<double> Xs, Ys;
    for (int I = 0; I < S.Count(); ++I) {
        Xs.push_back(S.XValue(I));
        Ys.push_back(S.YValue(I) * 10.0);
    }
    S.Clear();
    S.AddXYs(Xs.data(), Ys.data(), static_cast<int>(Xs.size()));
    F.View.SyncNow();

    // Clearing and refilling are two changes to the model, but only one data update by the time
    // SyncNow has drawn them.
    QCOMPARE(F.View.DataUpdateCount(), Updates + 1);
    QCOMPARE(F.View.PanelCount(), 3);
    QCOMPARE(F.PanelY(1)->range().lower, S.Extent(false).Min);
    QCOMPARE(F.PanelY(1)->range().upper, S.Extent(false).Max);
    QCOMPARE(F.PanelY(0)->range(), Y0);
    QCOMPARE(F.PanelY(2)->range(), Y2);
    QCOMPARE(F.PanelX(0)->range(), X0);
    QCPPlottableInterface1D *Data = F.View.SeriesPlottable(1)->interface1D();
    QCOMPARE(Data->dataCount(), S.Count());
    // Point 3 goes from about 0.901 to about 9.01, so this tells whether the plottable holds the
    // new values and not just the right number of points.
    QCOMPARE(Data->dataMainValue(3), Ys[3]);
}

void TestChartStack::stack_switchingBackRestoresOverlayExactly_data()
{
    QTest::addColumn<bool>("RightAxis");
    QTest::addColumn<bool>("Title");
    QTest::addColumn<bool>("FixedLeft");
    QTest::newRow("plain") << false << true << false;
    QTest::newRow("no title") << false << false << false;
    QTest::newRow("series on the right axis") << true << true << false;
    QTest::newRow("fixed left range") << false << true << true;
}

void TestChartStack::stack_switchingBackRestoresOverlayExactly()
{
    QFETCH(bool, RightAxis);
    QFETCH(bool, Title);
    QFETCH(bool, FixedLeft);
    TStackFixture F(false);
    TChart &M = F.View.Model();
    // This brings the overlay's right axis into use, which must come back with its series attached
    // to it.
    if (RightAxis)
        M.Series(2)->SetVertAxis(aRightAxis);
    if (!Title)
        M.Title().SetLines({});
    if (FixedLeft)
        M.LeftAxis().SetMinMax(-3, 7);
    M.BottomAxis().SetTitleCaption("Depth");
    M.LeftAxis().SetTitleCaption("Numbers");
    // Taken after all settings of the row, so that the only thing between the two states is the
    // trip to the stack and back.
    const TOverlayState Before = TOverlayState::Of(F.View);

    F.View.SetStacked(true);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 3);
    F.View.SetStacked(false);
    const TOverlayState After = TOverlayState::Of(F.View);

    // Panels are counted only while the view is stacked; the overlay reports none, although it has
    // a plot area of its own.
    QCOMPARE(F.View.PanelCount(), 0);
    QCOMPARE(After.Rects, Before.Rects);
    QCOMPARE(After.Labels, Before.Labels);
    QCOMPARE(After.Ranges, Before.Ranges);
    QCOMPARE(After.Visible, Before.Visible);
    QCOMPARE(After.SeriesAxes, Before.SeriesAxes);
    QVERIFY(After.Picture == Before.Picture);
}

void TestChartStack::stack_panelsKeepMinimumHeight()
{
    TStackFixture F;
    // The overlay's need as its layout stands now.
    F.View.Plot()->updateGeometry();
    const int Overlay = F.View.minimumSizeHint().height();
    F.View.SetStacked(true);
    F.View.SyncNow();
    const int Stack = F.View.minimumSizeHint().height();
    // Three panels need at least three times the panel minimum; title, axis labels and margins
    // come on top, hence no exact figure.
    QVERIFY2(Stack >= 3 * TqxChartView::MinPanelHeight, qPrintable(QString::number(Stack)));
    QVERIFY(Stack > Overlay);

    // At the least height the layout allows, every panel keeps its height and none overlaps.
    F.View.resize(400, Stack);
    // Lets the window deliver the resize before the layout is measured.
    QCoreApplication::processEvents();
    F.View.SyncNow();
    // The replot runs the layout again, so the rectangles read below belong to the new size.
    F.View.Plot()->replot();
    for (int P = 0; P < 3; ++P) {
        QVERIFY(F.View.Panel(P)->rect().height() >= TqxChartView::MinPanelHeight);
        if (P > 0)
            QVERIFY(F.View.Panel(P)->outerRect().top() >= F.View.Panel(P - 1)->outerRect().bottom());
    }

    F.View.SetStacked(false);
    F.View.SyncNow();
    QCOMPARE(F.View.minimumSizeHint().height(), Overlay);
}

void TestChartStack::stack_exportsDrawTheStack()
{
    TStackFixture F(false);
    F.View.SetStacked(true);
    F.View.SyncNow();
    QTemporaryDir Dir;
    const std::string Name = Dir.filePath("stack.svg").toStdString();
    ExportChart(F.View, Name, Qt::white);
    // Each panel's axis title is drawn, once.
    const std::string Svg = testutil::ReadFile(QString::fromStdString(Name));
    // Captions are broken before the unit, so name and unit are looked for separately. The
    // brackets around CO2 make it match a whole text element of the SVG and not a part of a longer
    // text.
    for (const char *Caption : {">CO2<", "d-Depth", "Delta T", "(ppmv)", "(cm/yr)", "(K)"}) {
        const std::size_t At = Svg.find(Caption);
        QVERIFY2(At != std::string::npos, Caption);
        QVERIFY(Svg.find(Caption, At + 1) == std::string::npos);
    }
    // The picture is the same as the one drawn for the screen.
    const QImage Picture = F.View.RenderImage(F.View.size(), Qt::white);
    F.View.SetStacked(false);
    // No SyncNow is needed after the switch: RenderImage brings the plot up to date before it
    // draws.
    QVERIFY(F.View.RenderImage(F.View.size(), Qt::white) != Picture);
}

void TestChartStack::stackZoom_wheelOverPanelZoomsItAndSharedAxis()
{
    TStackFixture F;
    TChart &M = F.View.Model();
    F.View.SetStacked(true);
    F.View.SyncNow();
    const QCPRange X = F.PanelX(1)->range();
    const QCPRange Y0 = F.PanelY(0)->range();
    const QCPRange Y1 = F.PanelY(1)->range();
    const QCPRange Y2 = F.PanelY(2)->range();

    // 240 is two notches of a usual wheel, which reports 120 for each.
    SendWheel(F.View.Plot(), F.View.Panel(1)->rect().center(), 240);
    F.View.SyncNow();
    // The middle panel zoomed in on both its axes; the others share only the horizontal zoom.
    QVERIFY(F.PanelY(1)->range().size() < Y1.size() * 0.9);
    QVERIFY(F.PanelX(1)->range().size() < X.size() * 0.9);
    for (int P = 0; P < 3; ++P)
        QCOMPARE(F.PanelX(P)->range(), F.PanelX(1)->range());
    QCOMPARE(F.PanelY(0)->range(), Y0);
    QCOMPARE(F.PanelY(2)->range(), Y2);
    // The shared range is the chart's bottom axis; the overlay's left axis is untouched.
    QVERIFY(!M.BottomAxis().Automatic());
    // The panels have no horizontal range of their own to keep: the zoom is written to the model's
    // bottom axis, and each panel is drawn from there.
    QCOMPARE(M.BottomAxis().Minimum(), F.PanelX(0)->range().lower);
    QVERIFY(M.LeftAxis().Automatic());

    // Beside a panel, the wheel zooms that panel's vertical axis alone.
    const QRect Inner = F.View.Panel(2)->rect();
    // Read after the first zoom, since the second wheel turn must leave the horizontal range at
    // this already zoomed state.
    const QCPRange XZoomed = F.PanelX(2)->range();
    // Ten pixels left of the plot area lies over the axis' labels, and the height picks the panel.
    SendWheel(F.View.Plot(), QPoint(Inner.left() - 10, Inner.center().y()), 240);
    F.View.SyncNow();
    QVERIFY(F.PanelY(2)->range().size() < Y2.size() * 0.9);
    QCOMPARE(F.PanelX(2)->range(), XZoomed);

    // A pan by drag over the top panel moves the shared axis and the top panel's values.
    const QPoint Start = F.View.Panel(0)->rect().center();
    QTest::mousePress(F.View.Plot(), Qt::LeftButton, Qt::NoModifier, Start);
    // The content follows the mouse. Moving it right brings smaller x into view, and moving it
    // down brings larger values into view, so the lower x bound falls and the lower y bound rises.
    QTest::mouseMove(F.View.Plot(), Start + QPoint(40, 20));
    QTest::mouseRelease(F.View.Plot(), Qt::LeftButton, Qt::NoModifier, Start + QPoint(40, 20));
    F.View.SyncNow();
    QVERIFY(F.PanelX(0)->range().lower < XZoomed.lower);
    QVERIFY(F.PanelY(0)->range().lower > Y0.lower);
    // A pan shifts a range without scaling it. The size can be compared with the starting one
    // because both wheel turns were over other panels.
    QCOMPARE(F.PanelY(0)->range().size(), Y0.size());
}

void TestChartStack::stackZoom_resetReturnsEveryAxisToAutomatic()
{
    TStackFixture F;
    TChart &M = F.View.Model();
    F.View.SetStacked(true);
    F.View.SyncNow();
    const QCPRange X = F.PanelX(0)->range();
    QList<QCPRange> Ys;
    for (int P = 0; P < 3; ++P) {
        Ys << F.PanelY(P)->range();
        // Each panel is zoomed in turn, so a reset that cleared only the panel under the mouse
        // would leave two of them changed.
        SendWheel(F.View.Plot(), F.View.Panel(P)->rect().center(), 360);
    }
    F.View.SyncNow();
    // Without this check the comparisons after the reset would also pass if the wheel had done
    // nothing.
    QVERIFY(F.PanelY(1)->range() != Ys[1]);

    // The double click is on the middle panel, yet it has to reset the shared axis and the
    // vertical axes of all three.
    QTest::mouseDClick(F.View.Plot(), Qt::LeftButton, Qt::NoModifier, F.View.Panel(1)->rect().center());
    F.View.SyncNow();
    QVERIFY(M.BottomAxis().Automatic());
    QCOMPARE(F.PanelX(2)->range(), X);
    for (int P = 0; P < 3; ++P)
        QCOMPARE(F.PanelY(P)->range(), Ys[P]);

    // A zoom kept while the overlay is shown is still there in the stack, until a reset.
    SendWheel(F.View.Plot(), F.View.Panel(2)->rect().center(), 240);
    F.View.SetStacked(false);
    F.View.SyncNow();
    F.View.SetStacked(true);
    F.View.SyncNow();
    QVERIFY(F.PanelY(2)->range() != Ys[2]);
    // The Home key gives the same reset as the double click, with no mouse position involved.
    QTest::keyClick(F.View.Plot(), Qt::Key_Home);
    F.View.SyncNow();
    QCOMPARE(F.PanelY(2)->range(), Ys[2]);
}

void TestChartStack::stackReadout_namesPanelSeries()
{
    TStackFixture F;
    TChart &M = F.View.Model();
    F.Interaction->XQuantityName = [](int) { return std::string("Age of Ice"); };
    F.View.SetStacked(true);
    F.View.SyncNow();

    // On the point of the d-Depth series: the panel's series is named, its point marked.
    const TLineSeries &S = *M.Series(1);
    // Point 7 lies at x = 7000 and y of about 1.0754. Rounding to whole pixels puts the mouse up
    // to half a pixel beside it, so the readout's first part is checked for its wording only.
    const QPoint At(qRound(F.PanelX(1)->coordToPixel(S.XValue(7))), qRound(F.PanelY(1)->coordToPixel(S.YValue(7))));
    HoverAt(F.View.Plot(), At);
    const QString Text = F.Interaction->ReadoutText();
    QVERIFY2(Text.startsWith("x = ") && Text.contains("   d-Depth (cm/yr): y = "), qPrintable(Text));
    // The last part gives the point itself, not the mouse position, so it can be compared digit
    // for digit.
    QVERIFY2(Text.endsWith("   |   d-Depth (cm/yr): Age of Ice = " + QString::number(S.XValue(7)) +
                           ", y = " + QString::fromStdString(ShortestFloatText(S.YValue(7)))),
             qPrintable(Text));
    QCOMPARE(F.Interaction->MarkedSeries(), 1);
    QCOMPARE(F.Interaction->MarkedPoint(), 7);

    // Between panels there is nothing to read.
    const QRect Top = F.View.Panel(0)->outerRect();
    // One pixel below the top panel's outer rectangle, which includes its margins. The readout may
    // be empty or speak of something else, but it must not name the top panel's series.
    HoverAt(F.View.Plot(), QPoint(F.View.Panel(0)->rect().center().x(), Top.bottom() + 1));
    QVERIFY2(F.Interaction->ReadoutText().isEmpty() || !F.Interaction->ReadoutText().contains("CO2"),
             qPrintable(F.Interaction->ReadoutText()));

    // The panels made anew drop the mark.
    M.Series(0)->SetActive(false);
    F.View.SyncNow();
    QCOMPARE(F.Interaction->MarkedSeries(), -1);
}

void TestChartStack::table_headerCellsAndExactValues()
{
    TChart M;
    TLineSeries *A = M.AddLineSeries();
    A->SetIdentifier("CO2 (ppmv)");
    A->SetXValuesOrder(loNone);
    // Values that are hard to write exactly: fractions without a finite binary form, very small
    // and very large magnitudes, many digits, and a negative zero.
    const double Values[] = {0.1, 1.0 / 3.0, -2.5e-300, 123456789.123456789, 6.02214076e23, -0.0, 284.7};
    for (double V : Values)
        A->AddXY(V * 7.0, V);
    TLineSeries *Hidden = M.AddLineSeries();
    Hidden->AddXY(1, 1);
    Hidden->SetActive(false);
    TLineSeries *B = M.AddLineSeries();
    B->SetXValuesOrder(loNone);
    B->AddXY(5, 6);
    B->AddXY(7, 8);

    QBuffer Out;
    QVERIFY(Out.open(QIODevice::WriteOnly));
    // The function is asked by series index. It has a name for series 0 only; the empty answer for
    // the other one leads to the plain "x" in the header.
    QVERIFY(WritePlottedData(Out, M, [](int I) { return I == 0 ? std::string("Age of Ice (yr BP)") : std::string(); }));
    const QStringList Lines = QString::fromLatin1(Out.data()).split('\n');
    QCOMPARE(Lines.size(), 1 + 7 + 1); // header, points, the final line break
    QCOMPARE(Lines.last(), QString());
    // The hidden series has no columns; an unnamed x and caption get their stand-ins.
    QCOMPARE(Lines[0], QString("Age of Ice (yr BP) [CO2 (ppmv)],CO2 (ppmv),x [Series 2],Series 2"));
    for (int I = 0; I < 7; ++I) {
        const QStringList Cells = Lines[I + 1].split(',');
        // A plain split is enough here, as none of these cells contains a comma or a quote.
        QCOMPARE(Cells.size(), 4);
        // Every value reads back as the same double.
        QCOMPARE(ReadNumber(Cells[0]), Values[I] * 7.0);
        QCOMPARE(ReadNumber(Cells[1]), Values[I]);
        // Negative zero equals zero in a comparison, so the sign has to be looked at by itself.
        QVERIFY(std::signbit(ReadNumber(Cells[1])) == std::signbit(Values[I]));
        // 24 characters suffice for any finite double: sign, 17 digits, point, and an exponent
        // such as e-308.
        QVERIFY(Cells[1].size() <= 24);
        if (I < 2) {
            QCOMPARE(ReadNumber(Cells[2]), B->XValue(I));
            QCOMPARE(ReadNumber(Cells[3]), B->YValue(I));
        } else {
            // The table is as long as its longest series. The shorter one ends after two points
            // and leaves its cells empty, which keeps later columns in their place.
            QCOMPARE(Cells[2], QString());
            QCOMPARE(Cells[3], QString());
        }
    }
    // 0.1 times 7 is not the double nearest to 0.7, so the longer text is the exact one, while
    // 0.1, 5 and 6 stay short.
    QCOMPARE(Lines[1], QString("0.7000000000000001,0.1,5,6"));
}

void TestChartStack::table_fieldsAreQuotedWhereNeeded_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Field");
    QTest::newRow("plain") << "Delta T (K)"
                           << "Delta T (K)";
    QTest::newRow("comma") << "Dust * 100 + 200, scaled"
                           << "\"Dust * 100 + 200, scaled\"";
    // Quotes within a field are doubled and the whole field is put in quotes.
    QTest::newRow("quote") << "the \"old\" core"
                           << "\"the \"\"old\"\" core\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    // The blank at the end is quoted so that a reader which trims its fields still gets the same
    // caption.
    QTest::newRow("trailing blank") << "Age of Air (yr BP) CO2 "
                                    << "\"Age of Air (yr BP) CO2 \"";
    // An empty text stays an empty cell, without a pair of quotes.
    QTest::newRow("empty") << ""
                           << "";
}

void TestChartStack::table_fieldsAreQuotedWhereNeeded()
{
    QFETCH(QString, Text);
    QFETCH(QString, Field);
    QCOMPARE(QString::fromStdString(CsvField(Text.toStdString())), Field);
}

void TestChartStack::table_exportByExtension()
{
    TStackFixture F(false);
    F.View.Model().BottomAxis().SetTitleCaption("Years BP (yr)");
    QTemporaryDir Dir;
    // The capital letters are on purpose: the extension chooses the table format whatever its
    // case.
    const QString Name = Dir.filePath("Plotted.CSV");
    // Without a handler the x quantity is the horizontal axis' title.
    ExportChart(F.View, Name.toStdString(), Qt::white);
    const QStringList Lines = QString::fromStdString(testutil::ReadFile(Name)).split('\n', Qt::SkipEmptyParts);
    // 60 rows for the longest series, plus the header. Skipping empty parts drops only the piece
    // after the last line break, since rows with empty cells still contain commas.
    QCOMPARE(Lines.size(), 1 + 60);
    QCOMPARE(Lines[0], QString("Years BP (yr) [CO2 (ppmv)],CO2 (ppmv),Years BP (yr) [d-Depth (cm/yr)],d-Depth (cm/yr),"
                               "Years BP (yr) [Delta T (K)],Delta T (K)"));
    QCOMPARE(Lines[41].split(',').mid(0, 4), QStringList({"", "", "", ""}));

    F.View.SeriesXCaption = [](int) { return std::string("Depth (m)"); };
    ExportChart(F.View, Name.toStdString(), Qt::white);
    // Finding the text at position 0 means the file starts with it. The second export went to the
    // same name, so this also shows that the old table was replaced.
    QVERIFY(testutil::ReadFile(Name).rfind("Depth (m) [CO2 (ppmv)],CO2 (ppmv),", 0) == 0);

    // A folder that is not there: the message names the file, and nothing is left behind.
    const std::string Missing = Dir.filePath("no/such/plotted.csv").toStdString();
    QVERIFY_THROWS_EXCEPTION(EqxError, ExportChart(F.View, Missing, Qt::white));
    // The macro above checks the type only; the export is repeated to read the message.
    try {
        ExportChart(F.View, Missing, Qt::white);
    } catch (const EqxError &E) {
        QCOMPARE(std::string(E.what()), "Cannot create file " + Missing + ": its folder does not exist");
    }
    // A table is no picture of a window.
    try {
        ExportPicture(QImage(10, 10, QImage::Format_RGB32), Dir.filePath("window.csv").toStdString());
        QFAIL("no error");
    } catch (const EqxError &E) {
        // The message names the file asked for and an extension that would have worked.
        QVERIFY2(QString(E.what()).contains("window.csv") && QString(E.what()).contains(".png"), E.what());
    }
    QVERIFY(!QFile::exists(Dir.filePath("window.csv")));
}

// The main function needs only the class declaration, so member functions may still be defined
// below it.
QTEST_MAIN(TestChartStack)
#include "tst_chartstack.moc"

void TestChartStack::titles_sayWhatWasDoneToTheValues_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("shift");
    QTest::addColumn<QString>("title");
    // A scale of 1 and offsets of 0 change nothing, and each such part is left out of the title.
    QTest::newRow("none") << 1.0 << 0.0 << 0.0 << "Delta T (K)";
    QTest::newRow("built-in stretch") << 10.0 << 250.0 << 0.0 << "Delta T (K) \u00d7 10 + 250";
    // A negative offset is written with a minus sign, - 4, and not as + -4.
    QTest::newRow("dialog scale and offset") << 2.5 << -4.0 << 0.0 << "Delta T (K) \u00d7 2.5 - 4";
    QTest::newRow("offset only") << 1.0 << 0.125 << 0.0 << "Delta T (K) + 0.125";
    // The shift belongs to x, so it follows after a comma. That comma is also what makes the
    // header field need quotes in the table.
    QTest::newRow("shift only") << 1.0 << 0.0 << 1500.0 << "Delta T (K), x + 1500";
    QTest::newRow("stretch, scale, shift") << 20.0 << 505.0 << -100.0 << "Delta T (K) \u00d7 20 + 505, x - 100";
}

void TestChartStack::titles_sayWhatWasDoneToTheValues()
{
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(double, shift);
    QFETCH(QString, title);
    TStackFixture F(false);
    F.View.Model().Series(2)->SetTransform({scale, offset, shift});
    F.View.SetStacked(true);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 3);
    // The panel's axis title, perhaps broken into lines.
    QCOMPARE(F.PanelY(2)->label().replace('\n', ' '), title);
    QCOMPARE(SeriesFigureCaption(*F.View.Model().Series(2), 2), title);
    // The table's columns say the same.
    QBuffer Out;
    QVERIFY(Out.open(QIODevice::WriteOnly));
    QVERIFY(WritePlottedData(Out, F.View.Model(), [](int) { return std::string("Age (yr)"); }));
    // Titles with a shift contain a comma, in both header fields of the series. A plain split at
    // commas would cut them apart, so the quotes have to be honoured.
    const QStringList Header = CsvFields(QString::fromUtf8(Out.data()).split('\n').first());
    // Three series with an x and a y column each, so fields 4 and 5 belong to series 2.
    QCOMPARE(Header.size(), 6);
    QCOMPARE(Header[5], title);
    QCOMPARE(Header[4], "Age (yr) [" + title + "]");
}

void TestChartStack::stack_seriesWithoutPointsGetsNoPanel()
{
    TStackFixture F(false);
    TLineSeries *Empty = F.View.Model().Series(1);
    Empty->Clear();
    Empty->SetEmptyReason("no depth in this record");
    F.View.SetStacked(true);
    F.View.SyncNow();
    // The cleared series is still active; it is the lack of points that costs it its panel.
    QCOMPARE(F.View.PanelCount(), 2);
    QCOMPARE(F.View.PanelSeries(0), 0);
    QCOMPARE(F.View.PanelSeries(1), 2);
    // Points again: the panel comes back in its place.
    Empty->AddXY(0, 1);
    Empty->AddXY(1, 2);
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 3);
    QCOMPARE(F.View.PanelSeries(1), 1);
    // Nothing with points: one empty panel, as with nothing shown.
    for (int I = 0; I < 3; ++I)
        F.View.Model().Series(I)->Clear();
    F.View.SyncNow();
    QCOMPARE(F.View.PanelCount(), 1);
    QCOMPARE(F.View.PanelSeries(0), -1);
}

void TestChartStack::table_columnNamesAreUnique()
{
    // The table is written from the model alone, so no view is needed.
    TChart M;
    for (int I = 0; I < 3; ++I) {
        TLineSeries *S = M.AddLineSeries();
        S->SetIdentifier("CO2 (ppmv)");
        S->AddXY(1, 2);
    }
    // The transform already makes this caption differ, with a × 2 at its end, so it needs no
    // number although the identifier is the same.
    M.Series(2)->SetTransform({2.0, 0.0, 0.0});
    TLineSeries *NoPoints = M.AddLineSeries();
    NoPoints->SetIdentifier("Dust (ppm)");
    QBuffer Out;
    QVERIFY(Out.open(QIODevice::WriteOnly));
    // With the same x quantity for every series, only the caption in brackets tells the x columns
    // apart, so it has to carry the number too.
    QVERIFY(WritePlottedData(Out, M, [](int) { return std::string("Depth (m)"); }));
    const QStringList Header = QString::fromUtf8(Out.data()).split('\n').first().split(',');
    // The series without points has no columns; a caption two series share gets a number.
    QCOMPARE(Header, (QStringList{"Depth (m) [CO2 (ppmv)]", "CO2 (ppmv)", "Depth (m) [CO2 (ppmv) #2]", "CO2 (ppmv) #2",
                                  "Depth (m) [CO2 (ppmv) \u00d7 2]", "CO2 (ppmv) \u00d7 2"}));
}
