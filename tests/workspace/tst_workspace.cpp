// The workspace without a window: the values it holds and the signals it gives for what
// changed, and the view keys read from and written into a store of keys.
#include "TestUtil.h"
#include "qxErrors.h"
#include "qxViewKeys.h"
#include "qxWorkspace.h"

#include <QSignalSpy>

#include <map>

namespace {

// A store of keys in memory, as the settings component holds them for the view keys.
class TMapKeys : public TViewKeyStore {
public:
    std::map<std::pair<std::string, std::string>, std::pair<std::string, bool>> Keys;
    const std::string *Find(const std::string &Section, const std::string &Key) const override
    {
        const auto It = Keys.find({Section, Key});
        return It == Keys.end() ? nullptr : &It->second.first;
    }
    void Write(const std::string &Section, const std::string &Key, const std::string &Value, bool AddOnSave) override
    {
        Keys[{Section, Key}] = {Value, AddOnSave};
    }
    std::string Place(const std::string &Section, const std::string &Key) const override
    {
        return "view.ini: [" + Section + "] " + Key;
    }
};

std::shared_ptr<const TRecord> SomeRecord(const std::string &Name)
{
    auto R = std::make_shared<TRecord>();
    R->FileName = Name;
    return R;
}

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private slots:
    void axisChoiceAndKa_signalOnChangeOnly();
    void addedColumns_followTheChartsSeriesIndices();
    void savedView_andAnalysisRequests();
    void viewKeys_readWithPlaceWrittenWhereTheyDiffer();
};

void TestWorkspace::axisChoiceAndKa_signalOnChangeOnly()
{
    TWorkspace W;
    QSignalSpy Axis(&W, &TWorkspace::XAxisChanged);
    QSignalSpy Ka(&W, &TWorkspace::AgeInKaChanged);
    // Before a choice the series are drawn against the age of the ice.
    QCOMPARE(W.XAxisItem(), -1);
    QCOMPARE(W.XQuantity(), std::string("Age_of_Ice"));
    const struct {
        int Item;
        int Held;
        const char *Quantity;
    } Cases[] = {{0, 0, "Depth"}, {2, 2, "Age_of_Air"}, {2, 2, "Age_of_Air"}, {7, -1, "Age_of_Ice"}, {1, 1, "Age_of_Ice"}};
    for (const auto &C : Cases) {
        W.SetXAxisItem(C.Item);
        QCOMPARE(W.XAxisItem(), C.Held);
        QCOMPARE(W.XQuantity(), std::string(C.Quantity));
    }
    // The repeated 2 is no change.
    QCOMPARE(Axis.count(), 4);
    QCOMPARE(Axis.at(3).at(0).toInt(), 1);

    W.SetAgeInKa(true);
    W.SetAgeInKa(true);
    QCOMPARE(Ka.count(), 1);
    QVERIFY(W.BottomAxisInKa());
    W.SetXAxisItem(0); // depth is not labelled in ka
    QVERIFY(W.AgeInKa());
    QVERIFY(!W.BottomAxisInKa());
}

void TestWorkspace::addedColumns_followTheChartsSeriesIndices()
{
    TWorkspace W;
    QSignalSpy Added(&W, &TWorkspace::ColumnAdded);
    QSignalSpy Removed(&W, &TWorkspace::ColumnRemoved);
    const auto A = SomeRecord("a.txt"), B = SomeRecord("b.csv");
    W.AddColumn({A, {0, 1}, {}, 7});
    W.AddColumn({A, {0, 2}, {"age_gas", ""}, 8});
    W.AddColumn({B, {1, 0}, {}, 9});
    QCOMPARE(Added.count(), 3);
    QCOMPARE(Added.at(2).at(0).toInt(), 9);
    // The seven series are no added columns.
    QVERIFY(!W.AddedColumnOfSeries(3));
    QVERIFY(!W.RemoveColumnOfSeries(3));
    QCOMPARE(Removed.count(), 0);
    // Removing series 7 moves the later ones up, as the chart's series do.
    QVERIFY(W.RemoveColumnOfSeries(7));
    QCOMPARE(Removed.count(), 1);
    QCOMPARE(W.AddedColumns().size(), std::size_t(2));
    const TAddedColumn *Gas = W.AddedColumnOfSeries(7);
    QVERIFY(Gas);
    QVERIFY(Gas->Ref == (TRecordColumnRef{0, 2}));
    QCOMPARE(Gas->X.Column, std::string("age_gas"));
    QCOMPARE(W.AddedColumnOfSeries(8)->Record->FileName, std::string("b.csv"));
    QVERIFY(!W.AddedColumnOfSeries(9));
}

void TestWorkspace::savedView_andAnalysisRequests()
{
    TWorkspace W;
    QSignalSpy Saved(&W, &TWorkspace::ViewSaved);
    QSignalSpy Requests(&W, &TWorkspace::AnalysisRequestsChanged);
    W.SetStartView("Chart\x1fTitle\x1f" "a\n");
    W.SetSavedView("Chart\x1fTitle\x1f" "b\n");
    QCOMPARE(Saved.count(), 1);
    QCOMPARE(W.StartView(), std::string("Chart\x1fTitle\x1f" "a\n"));
    QVERIFY(!W.ViewDiffersFromSaved("Chart\x1fTitle\x1f" "b\n"));
    QVERIFY(W.ViewDiffersFromSaved("Chart\x1fTitle\x1f" "a\n"));

    TCompareSetup Setup;
    Setup.Step = 500;
    W.SetCompareRequest("CO2 (ppmv)", "Delta T (K)", Setup);
    TSpectrumChoice Choice;
    Choice.Surrogates = 200;
    W.SetSpectrumRequest("Dust (ppm)", Choice);
    QCOMPARE(Requests.count(), 2);
    const TAnalysisRequests &R = W.AnalysisRequests();
    QCOMPARE(R.CompareA, std::string("CO2 (ppmv)"));
    QCOMPARE(R.CompareB, std::string("Delta T (K)"));
    QCOMPARE(*R.Choices.Compare.Step, 500.0);
    QCOMPARE(R.SpectrumOf, std::string("Dust (ppm)"));
    QCOMPARE(R.Choices.Spectrum.Surrogates, std::size_t(200));
}

void TestWorkspace::viewKeys_readWithPlaceWrittenWhereTheyDiffer()
{
    TMapKeys Store;
    Store.Write("Chart", "Stacked", "Yes", false);
    Store.Write("Chart", "XAxis", "AIR", false);
    Store.Write("Axis Left", "Minimum", "1e3", false);
    Store.Write("Axis Left", "Maximum", "lots", false);
    {
        const TViewKeyReader Chart(Store, "Chart");
        bool Stacked = false;
        QVERIFY(Chart.YesNo("Stacked", Stacked) && Stacked);
        int Item = -1;
        QVERIFY(Chart.Choice("XAxis", {"depth", "ice", "air"}, Item));
        QCOMPARE(Item, 2);
        bool Absent = false;
        QVERIFY(!Chart.YesNo("FigureLegend", Absent));
        const TViewKeyReader Axis(Store, "Axis Left");
        double Min = 0;
        QVERIFY(Axis.Number("Minimum", Min));
        QCOMPARE(Min, 1000.0);
        double Max = 0;
        // A value that cannot be used names where it is.
        try {
            Axis.Number("Maximum", Max);
            QFAIL("no error for a number that is none");
        } catch (const EConvertError &E) {
            QCOMPARE(E.Message(), std::string("view.ini: [Axis Left] Maximum: 'lots' is not a number"));
        }
    }
    // Writing: a key said the same in other words stays as written; a key the store lacks is
    // set only where the view differs from what the program takes without it.
    TViewKeyWriter W(Store, false);
    W.Put("Chart", "Stacked", true, false);
    W.Put("Chart", "StackUnscaled", true, true);
    W.Put("Chart", "FigureLegend", false, true);
    W.Put("Axis Left", "Minimum", 1000.0, 0.0);
    QCOMPARE(Store.Find("Chart", "Stacked")->c_str(), "Yes");
    QVERIFY(!Store.Find("Chart", "StackUnscaled"));
    QCOMPARE(Store.Find("Chart", "FigureLegend")->c_str(), "no");
    QVERIFY((Store.Keys[{"Chart", "FigureLegend"}].second));
    QCOMPARE(Store.Find("Axis Left", "Minimum")->c_str(), "1e3");

    // The fingerprint holds every key, the store left alone.
    std::string Text;
    const std::size_t Before = Store.Keys.size();
    TViewKeyWriter F(Store, true, &Text);
    F.Put("Chart", "Stacked", true, false);
    F.Put("Axis Left", "Minimum", 0.1, 0.0);
    QCOMPARE(Text, std::string("Chart\x1fStacked\x1fyes\nAxis Left\x1fMinimum\x1f" "0.1\n"));
    QCOMPARE(Store.Keys.size(), Before);
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
