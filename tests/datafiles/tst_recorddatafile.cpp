// A column of an archive record drawn as a series: the x column each axis choice takes, the
// units converted to the chart's, gaps for missing values, the dialog's scaling, and what
// the legend is told.
#include "TestUtil.h"
#include "qxErrors.h"
#include "qxRecordDatafile.h"

#include <cmath>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

TRecordColumn Column(const std::string &Name, const std::string &Unit, TRecordRole Role, TColumnValues Values,
                     TAgeKind Kind = TAgeKind::Unknown)
{
    TRecordColumn C;
    C.Name = Name;
    C.Unit = Unit;
    C.Role = Role;
    C.AgeKind = Kind;
    C.Values = std::move(Values);
    return C;
}

// A record of one table from Columns, rows as many as the first column's values.
std::shared_ptr<const TRecord> Record(std::vector<TRecordColumn> Columns, const std::string &Site = "Law Dome")
{
    auto R = std::make_shared<TRecord>();
    R->FileName = "/tmp/law.txt";
    R->Site = Site;
    TRecordTable T;
    T.Name = "data";
    T.Rows = Columns.empty() ? 0 : Columns.front().Values.size();
    T.Columns = std::move(Columns);
    R->Tables.push_back(std::move(T));
    return R;
}

// The points as "x:y" with "gap" for a point without a value, for comparisons that hold
// for NaN too.
QString PointsText(const TLineSeries &S)
{
    QStringList Out;
    for (int I = 0; I < S.Count(); ++I) {
        const double Y = S.YValue(I);
        Out << QString::number(S.XValue(I), 'g', 10) + ":" +
                   (std::isnan(Y) ? QString("gap") : QString::number(Y, 'g', 10));
    }
    return Out.join(' ');
}

const double Nan = std::nan("");

} // namespace

class TestRecordDatafile : public QObject {
    Q_OBJECT
private slots:
    void fillsAgainstEachAxis_data();
    void fillsAgainstEachAxis();
    void scalingIsAppliedAndSaid();
    void columnsReadWhereTheyAre_data();
    void columnsReadWhereTheyAre();
    void sameFillLeavesTheSeries();
    void badColumnIsRefused();
    void captionNamesColumnUnitAndRecord();
    void xColumnChosenOrCalibratedFirst_data();
    void xColumnChosenOrCalibratedFirst();
    void otherXIsSaid_data();
    void otherXIsSaid();
    void xUnitGivenWhereUnread_data();
    void xUnitGivenWhereUnread();
};

void TestRecordDatafile::fillsAgainstEachAxis_data()
{
    QTest::addColumn<QString>("xType");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("note");
    // Depth in cm becomes m; the ice age in ka BP becomes yr BP; the gas age is in years CE.
    // The third value is missing: one gap point, not joined over; a row without x (the last
    // depth) is left out.
    QTest::newRow("depth") << "Depth"
                           << "0.1:1 0.2:2 0.3:gap 0.4:4"
                           << "against depth";
    QTest::newRow("ice age") << "Age_of_Ice"
                             << "1000:1 2000:2 3000:gap 4000:4 5000:5"
                             << "against age_ice (ice age)";
    QTest::newRow("air age") << "Age_of_Air"
                             << "-50:1 -40:2 -30:gap -20:4 -10:5"
                             << "against age_gas (gas age)";
}

void TestRecordDatafile::fillsAgainstEachAxis()
{
    QFETCH(QString, xType);
    QFETCH(QString, points);
    QFETCH(QString, note);
    auto R = Record({Column("depth", "cm", TRecordRole::Depth, {10, 20, 30, 40, Nan}),
                     Column("age_ice", "ka BP", TRecordRole::Age, {1, 2, 3, 4, 5}, TAgeKind::Ice),
                     Column("age_gas", "year CE", TRecordRole::Age, {2000, 1990, 1980, 1970, 1960}, TAgeKind::Gas),
                     Column("d18O", "permil", TRecordRole::Value, {1, 2, Nan, 4, 5})});
    TqxRecordDatafile File(R, 0, 3);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    File.FillSeries(S, "", xType.toStdString());
    QCOMPARE(PointsText(*S), points);
    QCOMPARE(QString::fromStdString(File.FillNote(xType.toStdString())), note);
    QVERIFY(S->EmptyReason().empty());
}

void TestRecordDatafile::scalingIsAppliedAndSaid()
{
    // One age column that does not say which age: both age choices draw against it.
    auto R = Record({Column("age", "yr BP", TRecordRole::Age, {100, 200, 300}),
                     Column("co2", "ppm", TRecordRole::Value, {280, Nan, Nan})});
    TqxRecordDatafile File(R, 0, 1);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    File.YScale = 2.0;
    File.YOffset = -5.0;
    File.XOffset = 100.0;
    File.FillSeries(S, "", "Age_of_Air");
    // The series reads the columns as they are: each row a point, each missing value a gap.
    QCOMPARE(PointsText(*S), QString("200:555 300:gap 400:gap"));
    QCOMPARE(S->Transform(), (TValueTransform{2.0, -5.0, 100.0}));
    QCOMPARE(File.FillNote("Age_of_Ice"), std::string("against age (age)"));

    // Against depth there is nothing: the series says why.
    File.FillSeries(S, "", "Depth");
    QCOMPARE(S->Count(), 0);
    QCOMPARE(S->EmptyReason(), std::string("no depth in this record"));

    // A column without a value where its x has one draws nothing either.
    auto Empty = Record(
        {Column("age", "yr BP", TRecordRole::Age, {100, 200}), Column("co2", "ppm", TRecordRole::Value, {Nan, Nan})});
    TqxRecordDatafile EmptyFile(Empty, 0, 1);
    EmptyFile.FillSeries(S, "", "Age_of_Ice");
    QCOMPARE(S->Count(), 0);
    QCOMPARE(S->EmptyReason(), std::string("co2 has no values where age has one"));

    // An age unit that cannot be read: the values are drawn as given, and the note says so.
    auto Odd = Record({Column("age", "moons", TRecordRole::Age, {1, 2}), Column("v", "", TRecordRole::Value, {3, 4})});
    TqxRecordDatafile OddFile(Odd, 0, 1);
    OddFile.FillSeries(S, "", "Age_of_Ice");
    QCOMPARE(PointsText(*S), QString("1:3 2:4"));
    QVERIFY2(OddFile.FillNote("Age_of_Ice").find("against age (age): ") == 0, OddFile.FillNote("Age_of_Ice").c_str());
}

void TestRecordDatafile::columnsReadWhereTheyAre_data()
{
    QTest::addColumn<std::vector<double>>("ages");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("points");
    QTest::addColumn<double>("top"); // the greatest value drawn
    const std::vector<double> Rising{1, 2, 2, 4};
    // Columns the series can read as they are: no copy; each row a point.
    QTest::newRow("rising ages") << Rising << "ka BP" << true << "1000:6 2000:gap 2000:gap 4000:14" << 14.0;
    QTest::newRow("one row") << std::vector<double>{7} << "yr BP" << true << "7:6" << 6.0;
    QTest::newRow("ages from before 1950") << std::vector<double>{-30, 0, 3, 12} << "yr BP" << true
                                            << "-30:6 0:gap 3:gap 12:14" << 14.0;
    // Otherwise the points are copied: rows without an age left out, gaps joined, the order
    // as held.
    QTest::newRow("age missing") << std::vector<double>{1, Nan, 3, 4} << "yr BP" << false << "1:6 3:gap 4:14" << 14.0;
    QTest::newRow("ages fall") << std::vector<double>{4, 3, 2, 1} << "yr BP" << false << "4:6 3:gap 1:14" << 14.0;
    QTest::newRow("years CE (reversed)") << std::vector<double>{1990, 1991, 1992, 1993} << "year CE" << false
                                         << "-40:6 -41:gap -43:14" << 14.0;
}

void TestRecordDatafile::columnsReadWhereTheyAre()
{
    QFETCH(std::vector<double>, ages);
    QFETCH(QString, unit);
    QFETCH(bool, shared);
    QFETCH(QString, points);
    QFETCH(double, top);
    auto R = Record({Column("age", unit.toStdString(), TRecordRole::Age, TColumnValues(ages.begin(), ages.end())),
                     Column("v", "", TRecordRole::Value, {3, Nan, Nan, 7})});
    TqxRecordDatafile File(R, 0, 1);
    File.YScale = 2.0;
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    File.FillSeries(S, "", "Age_of_Ice");
    QCOMPARE(PointsText(*S), points);
    QCOMPARE(S->SharesColumns(), shared);
    // One copy of the numbers: a series reading the columns holds no points of its own.
    QCOMPARE(S->HeldBytes() == 0, shared);
    QVERIFY(S->Extent(false).Any);
    QCOMPARE(S->Extent(false).Max, top);
    // The extents, however found, are those of the points one by one.
    const auto ExtentsAsPoints = [S] {
        for (const bool IsX : {true, false}) {
            TValueExtent Points;
            for (int I = 0; I < S->Count(); ++I)
                Points.Include(IsX ? S->XValue(I) : S->YValue(I));
            const TValueExtent &E = S->Extent(IsX);
            QCOMPARE(E.Any, Points.Any);
            QCOMPARE(E.Min, Points.Min);
            QCOMPARE(E.Max, Points.Max);
            QCOMPARE(E.AnyPositive, Points.AnyPositive);
            QCOMPARE(E.MinPositive, Points.MinPositive);
        }
    };
    ExtentsAsPoints();

    // Another scale maps the same columns again; the extent follows.
    File.YScale = -1.0;
    File.FillSeries(S, "", "Age_of_Ice");
    QCOMPARE(S->SharesColumns(), shared);
    QCOMPARE(S->Extent(false).Min, -top / 2.0);
    QCOMPARE(S->Extent(false).Max, -3.0);
    ExtentsAsPoints();

    // A point added by hand makes the series' own copy first; the points stay as they were.
    const int Before = S->Count();
    S->AddXY(1e6, 1.0);
    QVERIFY(!S->SharesColumns());
    QCOMPARE(S->Count(), Before + 1);
    QVERIFY(S->HeldBytes() > 0);
    QCOMPARE(S->YValue(0), -3.0);
}

void TestRecordDatafile::sameFillLeavesTheSeries()
{
    // The axis choice refills every series after the load has filled them: a fill that would
    // give a series the points it holds leaves it as it is (its data unchanged, so nothing is
    // looked at or drawn again); anything else fills it again.
    for (const bool Shared : {true, false}) {
        const TColumnValues Ages = Shared ? TColumnValues{1, 2, 3} : TColumnValues{3, 2, 1};
        auto R = Record({Column("depth", "m", TRecordRole::Depth, {1, 2, 3}),
                         Column("age", "ka BP", TRecordRole::Age, Ages),
                         Column("v", "", TRecordRole::Value, {5, Nan, 7})});
        TqxRecordDatafile File(R, 0, 2);
        TChart Chart;
        TLineSeries *S = Chart.AddLineSeries();
        File.FillSeries(S, "", "Age_of_Ice");
        QCOMPARE(S->SharesColumns(), Shared);
        const QString Points = PointsText(*S);
        std::uint64_t Revision = S->DataRevision();
        File.FillSeries(S, "", "Age_of_Ice");
        QCOMPARE(S->DataRevision(), Revision);
        // Both ages are the one age column: the same points again.
        File.FillSeries(S, "", "Age_of_Air");
        QCOMPARE(S->DataRevision(), Revision);
        QCOMPARE(PointsText(*S), Points);

        const auto Refilled = [&](const char *What, const QString &Expected) {
            QVERIFY2(S->DataRevision() != Revision, What);
            QCOMPARE(PointsText(*S), Expected);
            Revision = S->DataRevision();
        };
        File.FillSeries(S, "", "Depth");
        Refilled("another x column", "1:5 2:gap 3:7");
        File.YScale = 2.0;
        File.FillSeries(S, "", "Depth");
        Refilled("a new scale", "1:10 2:gap 3:14");
        File.XOffset = 1.0;
        File.FillSeries(S, "", "Depth");
        Refilled("a new x offset", "2:10 3:gap 4:14");
        // Points changed by another hand are not the fill's: the same fill gives its own back.
        S->Clear();
        Revision = S->DataRevision();
        File.FillSeries(S, "", "Depth");
        Refilled("the series cleared meanwhile", "2:10 3:gap 4:14");
        // Another series of the same file is filled in its own right.
        TLineSeries *Other = Chart.AddLineSeries();
        File.FillSeries(Other, "", "Depth");
        QCOMPARE(PointsText(*Other), QString("2:10 3:gap 4:14"));
    }
}

void TestRecordDatafile::badColumnIsRefused()
{
    auto R = Record({Column("age", "yr BP", TRecordRole::Age, {1}), Column("lab", "", TRecordRole::Text, {})});
    for (const auto &[Table, Col] : std::vector<std::pair<int, int>>{{1, 0}, {0, 2}, {0, 1}, {-1, 0}}) {
        try {
            TqxRecordDatafile File(R, Table, Col);
            QFAIL("a column that cannot be drawn was taken");
        } catch (const EqxError &E) {
            QVERIFY2(std::string(E.what()).find("/tmp/law.txt") != std::string::npos, E.what());
        }
    }
}

void TestRecordDatafile::captionNamesColumnUnitAndRecord()
{
    auto R = Record({Column("age", "yr BP", TRecordRole::Age, {1}), Column("d18O", "permil", TRecordRole::Value, {1})});
    QCOMPARE(TqxRecordDatafile(R, 0, 1).DefaultCaption(), std::string("d18O (permil) - Law Dome"));
    // Without a site, the file's name without its extension.
    auto NoSite = Record({Column("age", "", TRecordRole::Age, {1}), Column("T", "", TRecordRole::Value, {1})}, "");
    QCOMPARE(TqxRecordDatafile(NoSite, 0, 1).DefaultCaption(), std::string("T - law"));
    // A unit spelled out in words is carried by its symbol; a sentence is left out.
    for (const auto &[Unit, Caption] : std::vector<std::pair<std::string, std::string>>{
             {"parts per million", "CO2 (ppm) - Law Dome"},
             {"Parts per billion by volume", "CO2 (ppbv) - Law Dome"},
             {"per mil", "CO2 (\u2030) - Law Dome"},
             {"per mille with respect to SMOW", "CO2 - Law Dome"}}) {
        auto Spelled =
            Record({Column("age", "yr BP", TRecordRole::Age, {1}), Column("CO2", Unit, TRecordRole::Value, {1})});
        QCOMPARE(TqxRecordDatafile(Spelled, 0, 1).DefaultCaption(), Caption);
    }
}

QTEST_MAIN(TestRecordDatafile)
#include "tst_recorddatafile.moc"

namespace {

// A core dated by radiocarbon: the raw age in ka (14C) before the calibrated age in years CE,
// two depths, and a value.
std::shared_ptr<const TRecord> DatedRecord()
{
    auto Raw = Column("Age dated", "ka", TRecordRole::Age, {0.5, 1.0, 2.0});
    Raw.Description = "METHOD/DEVICE: Age, 14C AMS";
    auto Calibrated = Column("Age", "a AD/CE", TRecordRole::Age, {1850, 1350, 700});
    Calibrated.Description = "METHOD/DEVICE: Age, 14C calibrated";
    return Record({Column("Depth sed", "m", TRecordRole::Depth, {0.1, 0.5, 0.9}), Raw, Calibrated,
                   Column("Depth top", "cm", TRecordRole::Depth, {5, 45, 85}),
                   Column("d18O", "permil", TRecordRole::Value, {-3, -2, -1})});
}

} // namespace

void TestRecordDatafile::xColumnChosenOrCalibratedFirst_data()
{
    QTest::addColumn<QString>("choice"); // the x column's name, empty for none
    QTest::addColumn<QString>("ice");    // the xs against each x quantity
    QTest::addColumn<QString>("air");
    QTest::addColumn<QString>("depth");
    // By default the calibrated age, though the raw one comes first; depth its first column.
    QTest::newRow("default") << "" << "100 600 1250" << "100 600 1250" << "0.1 0.5 0.9";
    // A chosen age serves both ages; depth keeps its column.
    QTest::newRow("raw age chosen") << "age DATED" << "500 1000 2000" << "500 1000 2000" << "0.1 0.5 0.9";
    // A chosen depth serves the depth; the ages keep theirs.
    QTest::newRow("depth chosen") << "Depth top" << "100 600 1250" << "100 600 1250" << "0.05 0.45 0.85";
}

void TestRecordDatafile::xColumnChosenOrCalibratedFirst()
{
    QFETCH(QString, choice);
    QFETCH(QString, ice);
    QFETCH(QString, air);
    QFETCH(QString, depth);
    TqxRecordDatafile File(DatedRecord(), 0, 4);
    if (!choice.isEmpty()) {
        const int Named = File.NumericColumnNamed(choice.toStdString());
        QVERIFY(Named >= 0);
        File.SetXChoice(Named);
    }
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    auto XsAgainst = [&](const char *XType) {
        File.FillSeries(S, "", XType);
        QStringList Xs;
        for (int I = 0; I < S->Count(); ++I)
            Xs << QString::number(S->XValue(I), 'g', 10);
        return Xs.join(' ');
    };
    QCOMPARE(XsAgainst("Age_of_Ice"), ice);
    QCOMPARE(XsAgainst("Age_of_Air"), air);
    QCOMPARE(XsAgainst("Depth"), depth);
    // A column that is not a numeric column of the table is refused, naming the file.
    QVERIFY_THROWS_EXCEPTION(EqxError, File.SetXChoice(9));
}

void TestRecordDatafile::otherXIsSaid_data()
{
    QTest::addColumn<QString>("ages");   // "ice", "gas" or "both"
    QTest::addColumn<QString>("choice"); // the x column chosen, empty for none
    QTest::addColumn<QString>("xType");
    QTest::addColumn<QString>("note");
    QTest::newRow("gas age only, age of ice") << "gas" << "" << "Age_of_Ice"
                                              << "on gas age (age_gas): no ice age in its file";
    QTest::newRow("gas age only, age of air") << "gas" << "" << "Age_of_Air" << "against age_gas (gas age)";
    QTest::newRow("ice age only, age of air") << "ice" << "" << "Age_of_Air"
                                              << "on ice age (age_ice): no gas age in its file";
    QTest::newRow("gas age chosen, age of ice") << "both" << "age_gas" << "Age_of_Ice"
                                                << "on gas age (age_gas): the x column chosen";
    QTest::newRow("both, each its own") << "both" << "" << "Age_of_Ice" << "against age_ice (ice age)";
    QTest::newRow("a value chosen as x") << "both" << "v" << "Age_of_Air" << "on v, the x column chosen";
    QTest::newRow("depth chosen, on depth") << "both" << "depth" << "Depth" << "against depth";
}

void TestRecordDatafile::otherXIsSaid()
{
    QFETCH(QString, ages);
    QFETCH(QString, choice);
    QFETCH(QString, xType);
    QFETCH(QString, note);
    std::vector<TRecordColumn> Columns{Column("depth", "m", TRecordRole::Depth, {1, 2})};
    if (ages != "gas")
        Columns.push_back(Column("age_ice", "yr BP", TRecordRole::Age, {10, 20}, TAgeKind::Ice));
    if (ages != "ice")
        Columns.push_back(Column("age_gas", "yr BP", TRecordRole::Age, {5, 15}, TAgeKind::Gas));
    Columns.push_back(Column("v", "ka", TRecordRole::Value, {7, 8}));
    TqxRecordDatafile File(Record(std::move(Columns)), 0, static_cast<int>(ages == "both" ? 3 : 2));
    if (!choice.isEmpty())
        File.SetXChoice(File.NumericColumnNamed(choice.toStdString()));
    QCOMPARE(QString::fromStdString(File.FillNote(xType.toStdString())), note);
}

void TestRecordDatafile::xUnitGivenWhereUnread_data()
{
    QTest::addColumn<QString>("fileUnit");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("xs");
    QTest::addColumn<bool>("read");
    QTest::newRow("not read, none given") << "foo" << "" << "1 2" << false;
    QTest::newRow("ka BP given") << "foo" << "ka BP" << "1000 2000" << true;
    QTest::newRow("years CE given") << "foo" << "years CE" << "1949 1948" << true;
    QTest::newRow("no unit, yr BP given") << "" << "yr BP" << "1 2" << true;
    // The file's unit, where it is read, wins over the one given.
    QTest::newRow("file's unit read") << "ka" << "years CE" << "1000 2000" << true;
}

void TestRecordDatafile::xUnitGivenWhereUnread()
{
    QFETCH(QString, fileUnit);
    QFETCH(QString, given);
    QFETCH(QString, xs);
    QFETCH(bool, read);
    auto R = Record({Column("when", fileUnit.toStdString(), TRecordRole::Age, {1, 2}),
                     Column("v", "", TRecordRole::Value, {3, 4})});
    TqxRecordDatafile File(R, 0, 1);
    File.SetXUnit(given.toStdString());
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    File.FillSeries(S, "", "Age_of_Ice");
    QCOMPARE(QString("%1 %2").arg(S->XValue(0), 0, 'g', 10).arg(S->XValue(1), 0, 'g', 10), xs);
    QCOMPARE(File.XUnitProblem("Age_of_Ice").empty(), read);
    const std::string Note = File.FillNote("Age_of_Ice");
    QVERIFY2((Note.find("x unit not read") != std::string::npos) == !read, Note.c_str());
    // A unit the program cannot read either is refused, naming the file and the unit.
    try {
        File.SetXUnit("moons");
        QFAIL("an unreadable unit was taken");
    } catch (const EqxError &E) {
        const std::string Message = E.what();
        QVERIFY2(Message.find("/tmp/law.txt") != std::string::npos && Message.find("\"moons\"") != std::string::npos,
                 E.what());
    }
}
