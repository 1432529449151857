/*
 * Tests of the chart model alone, with no application object: point order, colours, change
 * notices, captions, and the extents and order that a series keeps about its points. Each test
 * makes its own TChart and takes its series from AddLineSeries. The largest one stores the same
 * points in up to three ways, one by one, in bulk and as shared columns, and compares what the
 * series and axes report with a plain walk over the points.
 */
#include "qxChartModel.h"
#include "qxSeriesCaption.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <utility>
#include <limits>

class TestChartModel : public QObject {
    Q_OBJECT
private slots:
    void series_keepsPointsInOrderAdded();
    void series_ascendingOrderInsertsSorted();
    void series_pointColourFollowsSeries();
    void newSeries_getDistinctAutomaticColours();
    void changes_reachTheListener();
    void keptExtentsAndOrder_matchThePoints_data();
    void keptExtentsAndOrder_matchThePoints();
    void captions_nameTheSeries_data();
    void captions_nameTheSeries();
};

void TestChartModel::series_keepsPointsInOrderAdded()
{
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    // Set before the first point, because a new series sorts by x.
    S->SetXValuesOrder(loNone);
    // AddXY returns the index at which the point landed; without sorting that is the end of the
    // list.
    QCOMPARE(S->AddXY(3, 30), 0);
    QCOMPARE(S->AddXY(1, 10, "a", clRed), 1);
    QCOMPARE(S->AddXY(2, 20), 2);
    QCOMPARE(S->XValue(0), 3.0);
    QCOMPARE(S->XValue(1), 1.0);
    QCOMPARE(S->Point(1).Label, std::string("a"));
    QVERIFY(!S->XNeverDecreases());
    S->Clear();
    QCOMPARE(S->Count(), 0);
}

void TestChartModel::series_ascendingOrderInsertsSorted()
{
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    QCOMPARE(S->XValuesOrder(), loAscending);
    S->AddXY(3, 30);
    // 1 goes in front of 3, at index 0; then 2 goes between them, at index 1.
    QCOMPARE(S->AddXY(1, 10), 0);
    QCOMPARE(S->AddXY(2, 20), 1);
    QVERIFY(S->XNeverDecreases());
}

void TestChartModel::series_pointColourFollowsSeries()
{
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    S->SetXValuesOrder(loNone);
    // Added without a colour, so it takes the series colour of the moment it is asked, while the
    // green point keeps its own.
    S->AddXY(1, 1);
    S->AddXY(2, 2, "", clGreen);
    S->SetSeriesColor(clBlue);
    QCOMPARE(S->PointColor(0), clBlue);
    QCOMPARE(S->PointColor(1), clGreen);
}

void TestChartModel::newSeries_getDistinctAutomaticColours()
{
    TChart Chart;
    std::vector<TColor> Colours;
    for (int I = 0; I < 7; ++I)
        Colours.push_back(Chart.AddLineSeries()->SeriesColor());
    // Sorting brings equal colours side by side, where adjacent_find sees them.
    std::sort(Colours.begin(), Colours.end());
    QVERIFY(std::adjacent_find(Colours.begin(), Colours.end()) == Colours.end());
    QCOMPARE(Chart.SeriesCount(), 7);
}

void TestChartModel::changes_reachTheListener()
{
    TChart Chart;
    int Calls = 0;
    Chart.SetOnChange([&] { ++Calls; });
    TLineSeries *S = Chart.AddLineSeries();
    // Adding a series may itself call the listener, so the later counts are taken relative to this
    // one.
    const int AfterAdd = Calls;
    S->SetActive(true); // unchanged: no call
    QCOMPARE(Calls, AfterAdd);
    S->SetActive(false);
    QCOMPARE(Calls, AfterAdd + 1);
    S->AddXY(1, 1);
    QCOMPARE(Calls, AfterAdd + 2);
}

void TestChartModel::keptExtentsAndOrder_matchThePoints_data()
{
    QTest::addColumn<QList<double>>("Xs");
    QTest::addColumn<QList<double>>("Ys");
    // The order travels as a plain int, which needs no metatype declaration, and is cast back in
    // the test.
    QTest::addColumn<int>("Order");
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    QTest::newRow("rising") << QList<double>{1, 2, 3} << QList<double>{-2, 5, 0.5} << int(loNone);
    QTest::newRow("equal x") << QList<double>{1, 1, 1} << QList<double>{3, 3, 3} << int(loNone);
    QTest::newRow("back once") << QList<double>{1, 3, 2, 4} << QList<double>{1, 2, 3, 4} << int(loNone);
    // A comparison with NaN is false, so such a series does not count as never decreasing. The
    // extents skip it: x spans 1 to 2 and y spans -1 to 1.
    QTest::newRow("not a number first") << QList<double>{NaN, 1, 2} << QList<double>{NaN, -1, 1} << int(loNone);
    // Both infinities are skipped, leaving 2 as the least and greatest y.
    QTest::newRow("not a number later") << QList<double>{1, NaN, 2} << QList<double>{Inf, 2, -Inf} << int(loNone);
    // A logarithmic axis can use none of these values, so DataExtent must return false there.
    QTest::newRow("nothing above zero") << QList<double>{-3, -2} << QList<double>{0, -1} << int(loNone);
    QTest::newRow("ascending inserts") << QList<double>{5, 1, 3} << QList<double>{0.1, 10, 0.01} << int(loAscending);
    QTest::newRow("descending inserts") << QList<double>{1, 5, 3} << QList<double>{1, 2, 3} << int(loDescending);
    // Long enough that shared columns are looked at in two halves: what lies in one half
    // only, and a step back right where the second half starts.
    constexpr int Long = 1'200'000;
    QList<double> X(Long), Y(Long);
    for (int I = 0; I < Long; ++I) {
        X[I] = 0.5 * I;
        // Runs from 100 to 349.75, so the values planted below lie outside it.
        Y[I] = 100.0 + (I % 1000) * 0.25;
    }
    QList<double> LateLow = Y;
    // Two low values near the end: -7 is the least on a linear axis, but a logarithmic one skips
    // it and must find 0.125.
    LateLow[Long - 3] = 0.125;
    LateLow[Long - 2] = -7.0;
    QTest::newRow("long, least values in the second half") << X << LateLow << int(loNone);
    QList<double> Back = X;
    // Index 600000 gets 299999.5 - 1 = 299998.5. Each half still rises by itself, so only a
    // comparison across the boundary finds the step back.
    Back[Long / 2] = Back[Long / 2 - 1] - 1.0;
    QList<double> EarlyHigh = Y;
    // The infinity must be passed over, which makes 1e9, in the first half only, the greatest y.
    EarlyHigh[3] = Inf;
    EarlyHigh[4] = 1e9;
    QTest::newRow("long, back once where the second half starts") << Back << EarlyHigh << int(loNone);
}

void TestChartModel::keptExtentsAndOrder_matchThePoints()
{
    QFETCH(QList<double>, Xs);
    QFETCH(QList<double>, Ys);
    QFETCH(int, Order);
    // The same points one by one and all at once give the same series.
    TChart Chart;
    TLineSeries *One = Chart.AddLineSeries();
    TLineSeries *All = Chart.AddLineSeries();
    One->SetXValuesOrder(TChartValueOrder(Order));
    All->SetXValuesOrder(TChartValueOrder(Order));
    for (qsizetype I = 0; I < Xs.size(); ++I)
        One->AddXY(Xs[I], Ys[I]);
    All->AddXYs(Xs.constData(), Ys.constData(), static_cast<int>(Xs.size()));
    // Inactive series do not count towards an axis' extent, so One is measured alone at first.
    All->SetActive(false);
    // The same points read where they lie.
    TLineSeries *Shared = nullptr;
    // Shared columns are read in place and not rearranged, so only the unsorted rows have a shared
    // variant.
    if (Order == loNone) {
        auto Columns = std::make_shared<std::pair<QList<double>, QList<double>>>(Xs, Ys);
        TSharedColumns C;
        C.X = Columns->first.constData();
        C.Y = Columns->second.constData();
        C.Count = Xs.size();
        // The shared pointer keeps both lists alive for as long as the series holds it; C.X and
        // C.Y are bare pointers into them.
        C.Owner = Columns;
        Shared = Chart.AddLineSeries();
        Shared->ShareColumns(C);
        Shared->SetActive(false);
    }

    for (TLineSeries *S : {One, All, Shared}) {
        if (!S)
            continue;
        QCOMPARE(S->Count(), Xs.size());
        bool Rising = true;
        // Equal neighbours count as rising; a NaN on either side does not.
        for (int I = 1; I < S->Count(); ++I)
            Rising = Rising && S->XValue(I) >= S->XValue(I - 1);
        QCOMPARE(S->XNeverDecreases(), Rising);
        for (int I = 0; I < S->Count(); ++I) {
            // Some rows hold NaN and infinities. QCOMPARE takes two NaNs as equal, as it does two
            // infinities of the same sign.
            QCOMPARE(One->XValue(I), S->XValue(I));
            QCOMPARE(One->YValue(I), S->YValue(I));
        }
    }
    // What an axis spans, from the kept extents, against a look at every point.
    for (bool Log : {false, true}) {
        for (TAxisKind Kind : {TAxisKind::Bottom, TAxisKind::Left}) {
            TChartAxis &Axis = Chart.Axis(Kind);
            Axis.SetLogarithmic(Log);
            bool Any = false;
            double Lo = 0, Hi = 0;
            for (int I = 0; I < One->Count(); ++I) {
                const double V = Axis.Horizontal() ? One->XValue(I) : One->YValue(I);
                if (!std::isfinite(V) || (Log && V <= 0.0))
                    continue;
                // The first usable value sets both ends. Starting from 0 would give a wrong
                // minimum for data that lies wholly above zero.
                Lo = Any ? std::min(Lo, V) : V;
                Hi = Any ? std::max(Hi, V) : V;
                Any = true;
            }
            double Min = 0, Max = 0;
            // The result tells whether any value could be used; Min and Max are compared only when
            // one could.
            QCOMPARE(Axis.DataExtent(Min, Max), Any);
            if (Any) {
                QCOMPARE(Min, Lo);
                QCOMPARE(Max, Hi);
            }
            // Each series alone.
            for (TLineSeries *S : {All, Shared}) {
                if (!S)
                    continue;
                // One and S trade places so that the axis sees S alone, and are put back before
                // the next series is tried.
                One->SetActive(false);
                S->SetActive(true);
                QCOMPARE(Axis.DataExtent(Min, Max), Any);
                if (Any) {
                    QCOMPARE(Min, Lo);
                    QCOMPARE(Max, Hi);
                }
                S->SetActive(false);
                One->SetActive(true);
            }
        }
    }
}

void TestChartModel::captions_nameTheSeries_data()
{
    // Titles and captions are raw bytes, which need not be UTF-8; the figure caption is decoded
    // text.
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("identifier");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QString>("figureCaption");
    QTest::newRow("title") << QByteArray("CO2 (ppmv)") << QByteArray("co2") << 1.0 << QByteArray("CO2 (ppmv)")
                           << "CO2 (ppmv)";
    // The scale appears in the figure caption only, and the rows with scale 1 show that it is then
    // left out.
    QTest::newRow("identifier without a title")
        << QByteArray() << QByteArray("co2") << 2.0 << QByteArray("co2") << QString("co2 \u00d7 2");
    QTest::newRow("neither: the index") << QByteArray() << QByteArray() << 1.0 << QByteArray("Series 3") << "Series 3";
    // A title read from a file in a single-byte code page is decoded on its own: the transform's
    // UTF-8 "×" after it stays one sign.
    const QByteArray Degrees("T (\xB0"
                             "C)");
    // The plain caption keeps the single byte, while the figure caption decodes it to the degree
    // sign.
    QTest::newRow("code page title, transform")
        << Degrees << QByteArray() << 10.0 << Degrees << QString("T (\u00b0C) \u00d7 10");
}

void TestChartModel::captions_nameTheSeries()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, identifier);
    QFETCH(double, scale);
    QFETCH(QByteArray, caption);
    QFETCH(QString, figureCaption);
    TChart Chart;
    // Three series come first, so the one under test really has the index 3 that is passed to the
    // caption functions.
    for (int I = 0; I < 3; ++I)
        Chart.AddLineSeries();
    TLineSeries *S = Chart.AddLineSeries();
    S->SetTitle(title.toStdString());
    S->SetIdentifier(identifier.toStdString());
    // Only the scale varies; the other two parts of the transform stay zero and add nothing to the
    // caption.
    S->SetTransform({scale, 0.0, 0.0});
    QCOMPARE(SeriesCaption(*S, 3), caption.toStdString());
    QCOMPARE(SeriesFigureCaption(*S, 3), figureCaption);
}

QTEST_APPLESS_MAIN(TestChartModel)
#include "tst_chartmodel.moc"
