/*
 * Checks the chart model without drawing anything: each test builds its own TChart, takes a series
 * from it and looks at the points, colours or notifications that result. The chart hands out the
 * series pointer, so the chart has to stay in scope while the series is used.
 */
#include "qxChartModel.h"

#include <QtTest>

class TestChartModel : public QObject {
    Q_OBJECT
private slots:
    void series_keepsPointsInOrderAdded();
    void series_ascendingOrderInsertsSorted();
    void series_pointColourFollowsSeries();
    void newSeries_getDistinctAutomaticColours();
    void changes_reachTheListener();
};

void TestChartModel::series_keepsPointsInOrderAdded()
{
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    // A new series sorts by x; without this the second point would land at index 0, not 1.
    S->SetXValuesOrder(loNone);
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
    // The returned index is the place after sorting: 1 goes before 3, then 2 goes between them.
    QCOMPARE(S->AddXY(1, 10), 0);
    QCOMPARE(S->AddXY(2, 20), 1);
    QVERIFY(S->XNeverDecreases());
}

void TestChartModel::series_pointColourFollowsSeries()
{
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    S->SetXValuesOrder(loNone);
    S->AddXY(1, 1);
    // Only this point has a colour of its own, so it alone keeps it when the series turns blue.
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
    // Sorting puts equal colours side by side, where adjacent_find sees them.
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
    // Adding the series may itself notify, so later counts are taken relative to this one.
    const int AfterAdd = Calls;
    S->SetActive(true); // unchanged: no call
    QCOMPARE(Calls, AfterAdd);
    S->SetActive(false);
    QCOMPARE(Calls, AfterAdd + 1);
    S->AddXY(1, 1);
    QCOMPARE(Calls, AfterAdd + 2);
}

QTEST_APPLESS_MAIN(TestChartModel)
#include "tst_chartmodel.moc"
