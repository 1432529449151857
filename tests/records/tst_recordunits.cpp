// The conversions of x columns to the chart's units: depths to metres, ages to years before
// 1950. Each case converts two values, so that both the scale and the offset are checked.
#include "qxRecordUnits.h"

#include <QtTest>

#include <cmath>

// Checks the conversion of depth and age columns from the units archives write to metres and years
// before 1950. Most tables give a unit, a column name and the expected result of one number; the
// slot asks DepthToMetres or AgeToYearsBP for a conversion and applies its scale, then its offset.
// Known tells whether the unit was understood, and Note reports when something had to be inferred
// or could not be read. The later tables run through many spellings and the units of real files.
// The slots share no state, so rows can be added independently.
class TestRecordUnits : public QObject {
    Q_OBJECT
private slots:
    void depth_data();
    void depth();
    void age_data();
    void age();
    void unknownUnits_data();
    void unknownUnits();
    void spelledOut_data();
    void spelledOut();
    void unitsOfTheFiles_data();
    void unitsOfTheFiles();
};

namespace {

// A value converted as the chart does it.
double Convert(const TUnitConversion &C, double V)
{
    // Scaling comes first and the offset is already in the chart's unit. For ka before 2000, 1
    // becomes 1000 and then 950; adding the offset before scaling would move it by 50,000 years.
    return V * C.Scale + C.Offset;
}

} // namespace

// The factors are checked on 100 of each unit, so 100 cm is 1 and 100 ft is 30.48. The name
// matters only in the last rows, where the unit is empty.
void TestRecordUnits::depth_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("metresOf100"); // what 100 in the unit is in metres
    // True where the unit was taken from the column's name: that is an inference, and the user is
    // to be told of it. A unit that was given leaves no note.
    QTest::addColumn<bool>("noted");         // the conversion says how it read the unit

    QTest::newRow("m") << "m"
                       << "depth" << 100.0 << false;
    QTest::newRow("meters") << "meters"
                            << "depth" << 100.0 << false;
    QTest::newRow("metres") << "Metres"
                            << "depth" << 100.0 << false;
    // The unit cell may hold a whole title; the part in square brackets is then the unit. The name
    // is empty here, so it cannot help.
    QTest::newRow("PANGAEA header") << "Depth ice/snow [m]"
                                    << "" << 100.0 << false;
    QTest::newRow("bracketed") << "[m]"
                               << "" << 100.0 << false;
    // Depths below a reference level, here and in the next row, are plain metres as far as the
    // scale goes.
    QTest::newRow("mbsf") << "mbsf"
                          << "depth" << 100.0 << false;
    QTest::newRow("m.c.d.") << "m.c.d."
                            << "depth" << 100.0 << false;
    QTest::newRow("cm") << "cm"
                        << "depth" << 1.0 << false;
    QTest::newRow("centimetres") << "centimetres"
                                 << "depth" << 1.0 << false;
    QTest::newRow("mm") << "mm"
                        << "depth" << 0.1 << false;
    QTest::newRow("km") << "km"
                        << "depth" << 100000.0 << false;
    QTest::newRow("ft") << "ft"
                        << "depth" << 30.48 << false;
    QTest::newRow("unit from name _m") << ""
                                       << "depth_m" << 100.0 << true;
    QTest::newRow("unit from name _cm") << ""
                                        << "top_depth_cm" << 1.0 << true;
    // The unit is found at the end of the name even with no underscore before it.
    QTest::newRow("unit from name depthcm") << ""
                                            << "depthcm" << 1.0 << true;
}

void TestRecordUnits::depth()
{
    QFETCH(QString, unit);
    QFETCH(QString, name);
    QFETCH(double, metresOf100);
    QFETCH(bool, noted);
    const TUnitConversion C = DepthToMetres(unit.toStdString(), name.toStdString());
    QVERIFY(C.Known);
    // A depth conversion has no offset: 0 stays 0 in every unit. Together with the value at 100
    // this fixes the whole line.
    QCOMPARE(Convert(C, 0.0), 0.0);
    // The tolerance grows with the result but never drops below 1e-9: for km it is 1e-4 on
    // 100,000, for mm it stays 1e-9 on 0.1. Exact equality would fail on factors that a double
    // cannot hold.
    QVERIFY2(std::fabs(Convert(C, 100.0) - metresOf100) < 1e-9 * std::max(1.0, metresOf100),
             qPrintable(QString::number(Convert(C, 100.0))));
    QCOMPARE(!C.Note.empty(), noted);
}

// The rows differ in three things a unit has to settle: the size of the step (a, ka, Ma), the year
// counted from (1950 or 2000) and the direction (back in time, or calendar years forward).
void TestRecordUnits::age_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("yearsBP"); // what value is in years before 1950
    QTest::addColumn<QString>("note");   // a part of the note, or empty when there is none

    // Years before 1950, written every way the files write them.
    QTest::newRow("yr BP") << "yr BP"
                           << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("written out, 1950") << "years before year 1950"
                                       << "Age" << 1234.0 << 1234.0 << "";
    QTest::newRow("before present") << "years before present"
                                    << "Age" << 1234.0 << 1234.0 << "";
    // The "AD" belongs to the reference year and must not turn the column into calendar years.
    // 1234 years before 2000 is 1184 before 1950; read as a calendar year it would come out as
    // 716.
    QTest::newRow("written out, 2000") << "yr before 2000 AD"
                                       << "Age" << 1234.0 << 1184.0 << "";
    QTest::newRow("cal BP") << "cal BP"
                            << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("calBP") << "calBP"
                           << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("cal yr BP") << "cal yr BP"
                               << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("a BP") << "a BP"
                          << "Age" << 1234.0 << 1234.0 << "";
    QTest::newRow("BP") << "BP"
                        << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("bp") << "bp"
                        << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("B.P.") << "yr B.P."
                          << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("years BP") << "years BP"
                              << "age" << 1234.0 << 1234.0 << "";
    QTest::newRow("years before present") << "years before present"
                                          << "age" << 1234.0 << 1234.0 << "";
    // Thousands and millions of years.
    QTest::newRow("ka") << "ka"
                        << "age" << 12.5 << 12500.0 << "";
    QTest::newRow("ka BP") << "ka BP"
                           << "Age" << 12.5 << 12500.0 << "";
    QTest::newRow("kyr BP") << "kyr BP"
                            << "age" << 12.5 << 12500.0 << "";
    QTest::newRow("ky BP") << "ky BP"
                           << "age" << 12.5 << 12500.0 << "";
    QTest::newRow("kyr") << "kyr"
                         << "age" << 12.5 << 12500.0 << "";
    QTest::newRow("cal ka BP") << "cal ka BP"
                               << "age" << 12.5 << 12500.0 << "";
    QTest::newRow("Ma") << "Ma"
                        << "age" << 1.5 << 1.5e6 << "";
    // Years before 2000: 50 years more than before 1950.
    QTest::newRow("b2k") << "b2k"
                         << "age" << 1000.0 << 950.0 << "";
    QTest::newRow("yr b2k") << "yr b2k"
                            << "age" << 1000.0 << 950.0 << "";
    // The 50 years between the two reference years are taken off after the thousands are
    // multiplied out: 1.0 * 1000 - 50 = 950.
    QTest::newRow("ka b2k") << "ka b2k"
                            << "Age" << 1.0 << 950.0 << "";
    QTest::newRow("kyr b2k") << "kyr b2k"
                             << "age" << 0.0669 << 16.9 << "";
    // Calendar years: BP = 1950 - year.
    QTest::newRow("a AD/CE") << "a AD/CE"
                             << "Age" << 1852.0 << 98.0 << "";
    // Years after 1950 come out negative, 1950 - 2007 = -57, and must not be clamped to 0 or lose
    // their sign.
    QTest::newRow("AD") << "AD"
                        << "year" << 2007.0 << -57.0 << "";
    QTest::newRow("CE") << "CE"
                        << "age" << 173.0 << 1777.0 << "";
    QTest::newRow("yr AD") << "yr AD"
                           << "age" << 1950.0 << 0.0 << "";
    QTest::newRow("year CE") << "year CE"
                             << "age" << 1000.0 << 950.0 << "";
    // A negative calendar year goes through the same formula: 1950 - (-500) = 2450.
    QTest::newRow("years AD") << "years AD"
                              << "age" << -500.0 << 2450.0 << "";
    // "year" in the singular is read as a calendar year, without a note. "yr" and "years" are not:
    // further down they count back from 1950 unless the name says otherwise.
    QTest::newRow("year") << "year"
                          << "time" << 1900.0 << 50.0 << "";
    // Radiocarbon years are years BP, uncalibrated, and the note says so.
    QTest::newRow("yr14C BP") << "yr14C BP"
                              << "age14C" << 1265.0 << 1265.0 << "radiocarbon";
    QTest::newRow("14C ka BP") << "14C ka BP"
                               << "age" << 1.2 << 1200.0 << "radiocarbon";
    // No unit, or only "years": the column's name says from when.
    QTest::newRow("name age_CE") << ""
                                 << "age_CE" << 1995.0 << -45.0 << "age_CE";
    QTest::newRow("name age_calBP") << ""
                                    << "age_calBP" << 805669.0 << 805669.0 << "age_calBP";
    QTest::newRow("name gas_ageBP") << ""
                                    << "gas_ageBP" << 137.0 << 137.0 << "gas_ageBP";
    // The era is found in the name although "bot" is attached to it: 1950 - 1100 = 850. The note
    // has to quote the name, since that is where the reading came from.
    QTest::newRow("name age_ADbot") << ""
                                    << "age_ADbot" << 1100.0 << 850.0 << "age_ADbot";
    QTest::newRow("name ageBP") << ""
                                << "ageBP" << 10.0 << 10.0 << "ageBP";
    QTest::newRow("name year") << ""
                               << "year" << 1993.0 << -43.0 << "year";
    QTest::newRow("name age_ka") << ""
                                 << "age_ka" << 2.0 << 2000.0 << "age_ka";
    QTest::newRow("name age_b2k") << ""
                                  << "age_b2k" << 122950.0 << 122900.0 << "age_b2k";
    // The unit gives only the step, and the name "year" makes these calendar years. The same unit
    // beside the name "age" counts back from 1950, as the row for it below shows.
    QTest::newRow("yr with name year") << "yr"
                                       << "year" << 1990.0 << -40.0 << "calendar years";
    QTest::newRow("years with name age_AD") << "years"
                                            << "age_AD" << 1990.0 << -40.0 << "age_AD";
    // Each cell supplies one half: ka sets the factor 1000, b2k in the name sets the offset of
    // -50.
    QTest::newRow("ka with name age_b2k") << "ka"
                                          << "age_b2k" << 1.0 << 950.0 << "age_b2k";
    // Neither cell says from when. 1950 is assumed, and because it is an assumption the note has
    // to say so.
    QTest::newRow("yr with name age") << "yr"
                                      << "age" << 500.0 << 500.0 << "before 1950";
    QTest::newRow("a with name EDC3_gas_a") << ""
                                            << "EDC3_gas_a" << 500.0 << 500.0 << "before 1950";
}

void TestRecordUnits::age()
{
    QFETCH(QString, unit);
    QFETCH(QString, name);
    QFETCH(double, value);
    QFETCH(double, yearsBP);
    QFETCH(QString, note);
    const TUnitConversion C = AgeToYearsBP(unit.toStdString(), name.toStdString());
    // The note goes along as the failure message, since for an unknown unit it holds the reason.
    QVERIFY2(C.Known, C.Note.c_str());
    // The floor of 1 keeps the tolerance usable where the expected age is 0, as for the calendar
    // year 1950; a purely relative one would then demand exact equality.
    QVERIFY2(std::fabs(Convert(C, value) - yearsBP) < 1e-9 * std::max(1.0, std::fabs(yearsBP)),
             qPrintable(QString::number(Convert(C, value), 'g', 15)));
    // Apply and the open formula with Scale and Offset have to give the same number, so that
    // callers may use either.
    QCOMPARE(C.Apply(value), Convert(C, value));
    // An empty entry means that there must be no note at all, not that the note is left unchecked.
    // A clear unit should not raise a message.
    if (note.isEmpty())
        QVERIFY2(C.Note.empty(), C.Note.c_str());
    else
        QVERIFY2(QString::fromStdString(C.Note).contains(note), C.Note.c_str());
}

// Units that cannot be converted, or are not given in either cell. The note must quote a unit it
// did not understand, and say that there is none where the cell is empty.
void TestRecordUnits::unknownUnits_data()
{
    QTest::addColumn<bool>("depth");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");

    QTest::newRow("depth in permil") << true << "permil"
                                     << "depth"
                                     << "\"permil\"";
    // The leading "m" must not be enough: metres of water equivalent are not metres of depth, and
    // reading them as such would shift the record without a word.
    QTest::newRow("water-equivalent depth") << true << "m w.e."
                                            << "depth"
                                            << "\"m w.e.\"";
    QTest::newRow("depth without unit") << true << ""
                                        << "ztop"
                                        << "no depth unit";
    QTest::newRow("depth, name without unit") << true << ""
                                              << "depth"
                                              << "no depth unit";
    QTest::newRow("age in degC") << false << "degC"
                                 << "age"
                                 << "\"degC\"";
    QTest::newRow("age in days") << false << "days"
                                 << "age"
                                 << "\"days\"";
    // The name "age" alone does not settle the unit, though with "yr" it does in the table above.
    // An empty unit could as well be thousands of years, so nothing is assumed.
    QTest::newRow("age without unit") << false << ""
                                      << "age"
                                      << "no age unit";
    QTest::newRow("age, neither") << false << ""
                                  << "Gas age"
                                  << "no age unit";
}

void TestRecordUnits::unknownUnits()
{
    QFETCH(bool, depth);
    QFETCH(QString, unit);
    QFETCH(QString, name);
    QFETCH(QString, note);
    const TUnitConversion C = depth ? DepthToMetres(unit.toStdString(), name.toStdString())
                                    : AgeToYearsBP(unit.toStdString(), name.toStdString());
    // The identity matters as much as the flag: a caller that applies the conversion without
    // looking at Known still gets the file's own numbers.
    QVERIFY(!C.Known);
    // Drawn as given: the identity.
    QCOMPARE(C.Scale, 1.0);
    QCOMPARE(C.Offset, 0.0);
    const QString Note = QString::fromStdString(C.Note);
    QVERIFY2(Note.contains(note), qPrintable(Note));
    QVERIFY2(Note.contains("drawn as given"), qPrintable(Note));
}

void TestRecordUnits::spelledOut_data()
{
    // Every way the archives spell a time unit out, each converting 1000 of it. "expected" is
    // the years before 1950 of 1000.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("expected");

    // Two of these are 950 by different sums: the calendar year is 1950 - 1000, the other 1000 -
    // 50. They are named apart so that each row shows which reading it expects.
    const double Ce = 950;  // AD/CE 1000
    const double B2k = 950; // 1000 years before 2000
    const double Ka = 1e6;  // 1000 ka
    const double Ka2k = Ka - 50;
    // The BC rows expect 2949 and not 2950 because there is no year 0: 1 BC comes right before AD
    // 1, so 1000 BC lies 999 years before 1 BC and counts as -999, and 1950 + 999 = 2949. "BCE/CE"
    // is a signed calendar axis and is read like AD.
    const std::pair<const char *, double> Cases[] = {
        {"yr BP", 1000},
        {"years BP", 1000},
        {"a BP", 1000},
        {"cal. yr BP", 1000},
        {"cal a BP", 1000},
        {"Cal. Year BP", 1000},
        {"calendar year before present", 1000},
        {"calendar years before present", 1000},
        {"years before 1950", 1000},
        {"years before present (1950)", 1000},
        {"years BP (AD 1950)", 1000},
        {"age (yr BP)", 1000},
        {"Age [yr BP]", 1000},
        {"ka", Ka},
        {"kyr BP", Ka},
        {"ka BP", Ka},
        {"thousands of years before present", Ka},
        {"ka b2k", Ka2k},
        {"yr b2k", B2k},
        {"years before 2000 AD", B2k},
        {"years before 2000", B2k},
        {"year AD", Ce},
        {"years AD", Ce},
        {"years A.D.", Ce},
        {"AD", Ce},
        {"CE", Ce},
        {"C.E.", Ce},
        {"BCE/CE", Ce},
        {"CE/BCE", Ce},
        {"yr CE", Ce},
        {"Years CE", Ce},
        {"calendar year AD", Ce},
        {"year Common Era", Ce},
        {"years Anno Domini", Ce},
        {"years BC", 2949},
        {"BCE", 2949},
        {"Ma", 1e9},
    };
    // The unit text doubles as the row's name, so a failure shows the spelling that was misread.
    for (const auto &[Unit, Expected] : Cases)
        QTest::newRow(Unit) << QString::fromUtf8(Unit) << Expected;
}

void TestRecordUnits::spelledOut()
{
    QFETCH(QString, unit);
    QFETCH(double, expected);
    // The name is a bare "age", which carries no era, so the reference year and the direction have
    // to come from the unit's words alone.
    const TUnitConversion C = AgeToYearsBP(unit.toStdString(), "age");
    QVERIFY2(C.Known, C.Note.c_str());
    // A purely relative tolerance is enough here, because no expected value in the table is 0; the
    // smallest is 950.
    QVERIFY2(std::fabs(C.Apply(1000) - expected) < 1e-9 * std::fabs(expected),
             qPrintable(QString::number(C.Apply(1000), 'g', 15)));
    // A spelling that says everything must not leave a note, or the user would be told of a guess
    // that was never made.
    QVERIFY2(C.Note.empty(), C.Note.c_str());
}

void TestRecordUnits::unitsOfTheFiles_data()
{
    // The x units of the published files (../shared/data) as their readers give them, and of
    // the files the tests and benchmarks make, each with the file's time unit where its header
    // gives one: what 2000 in the column is on the chart (m, or years before 1950).
    QTest::addColumn<bool>("depth");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("timeUnit");
    QTest::addColumn<double>("expected");

    // A plain aggregate, so that a row of the table below can be written as one braced list in the
    // order of these members. The texts are literals and outlive the loop that copies them into
    // QStrings.
    struct TCase {
        const char *Row;
        bool Depth;
        const char *Unit;
        const char *Name;
        const char *TimeUnit;
        double Expected;
    };
    // 2000 keeps the readings apart: it gives 2000 for years before 1950, 1950 for years before
    // 2000, -50 for calendar years, 2e6 for ka and 20 for cm. In the row with unit ka and time
    // unit "years AD" both cells count: the step is 1000 and the direction forward, so 1950 - 2e6
    // is expected.
    const TCase Cases[] = {
        // NOAA template files: the "##" line's unit, the header's Time_Unit.
        {"law2018co2 age_ice", false, "year Common Era", "age_ice", "Years CE", -50},
        {"law2018co2 age_CO2", false, "year Common Era", "age_CO2", "Years CE", -50},
        {"law2012d18o age_CE", false, "year CE", "age_CE", "AD", -50},
        {"khider2011 age_ADbot", false, "", "age_ADbot", "years AD", -50},
        {"khider2011 depth_top", true, "cm", "depth_top", "", 20},
        {"antarctica2015 composite age", false, "calendar years before present", "age_gas_calBP", "Cal. Year BP", 2000},
        {"antarctica2015 WAIS depth", true, "m", "depth_m", "", 2000},
        {"edc3 composite gas_ageBP", false, "calendar year before present", "gas_ageBP", "cal yr BP", 2000},
        // Older NOAA text files.
        {"edc3deuttemp2007 depth", true, "m", "Depth", "", 2000},
        {"edc3deuttemp2007 age", false, "years before 1950", "EDC3 age", "", 2000},
        {"gisp2 alley2000 age", false, "kyr BP", "Age", "", 2e6},
        {"ngrip2004 depth", true, "m", "Depth", "", 2000},
        {"ngrip2004 age", false, "yr b2k", "Age", "", 1950},
        {"vostok 1999 depth", true, "m", "Depth", "", 2000},
        {"vostok 1999 ice age", false, "yr BP", "Ice age (GT4)", "", 2000},
        // PANGAEA exports.
        {"PANGAEA ka BP", false, "ka BP", "Age", "", 2e6},
        {"PANGAEA a AD/CE", false, "a AD/CE", "Age", "", -50},
        {"PANGAEA ka b2k", false, "ka b2k", "Age", "", 2e6 - 50},
        {"PANGAEA ka", false, "ka", "Age dated", "", 2e6},
        {"PANGAEA depth ice/snow", true, "m", "Depth ice/snow", "", 2000},
        {"PANGAEA depth sed", true, "m", "Depth sed", "", 2000},
        // LiPD records.
        {"LiPD year AD", false, "AD", "year", "", -50},
        {"LiPD age BP", false, "BP", "age", "", 2000},
        {"LiPD age bp", false, "bp", "age", "", 2000},
        {"LiPD age yr BP", false, "yr BP", "age", "", 2000},
        {"LiPD age14C", false, "yr14C BP", "age14C", "", 2000},
        {"LiPD depth mbsf", true, "mbsf", "depth", "", 2000},
        {"LiPD depth cm", true, "cm", "depth", "", 20},
        // The Vostok records and the targets (the AICC2023 chronology tables give no units).
        {"Vostok co2 depth", true, "m", "Depth", "", 2000},
        {"Vostok co2 ice age", false, "yr BP", "Age of the ice", "", 2000},
        {"LR04 time", false, "ka", "Time", "", 2e6},
        {"LR04 MIS boundaries", false, "ka", "Age", "", 2e6},
        // Where the column's unit does not say from when, the file's time unit does.
        {"Time_Unit Years CE, unit yr", false, "yr", "age", "Years CE", -50},
        {"Time_Unit cal yr BP, no unit", false, "", "depth_age", "cal yr BP", 2000},
        {"Time_Unit years AD, unit ka", false, "ka", "age", "years AD", 1950 - 2e6},
        // Made by the tests and benchmarks, and the fixtures of the tests.
        {"bench_records composite gas age", false, "calendar years before present", "age_gas_calBP", "", 2000},
        {"bench_goals record depth", true, "meters", "depth_m", "", 2000},
        {"bench_goals record ice age", false, "calendar years before present", "age_ice_calBP", "", 2000},
        {"bench_goals Vostok age", false, "yr BP", "Age of the ice", "", 2000},
        {"bench_goals volcano age", false, "yr", "age", "", 2000},
        {"test core year CE", false, "year CE", "age_gas", "", -50},
        {"fixture year Common Era", false, "year Common Era", "age_CO2", "", -50},
        {"fixture years AD", false, "years AD", "age_ADbot", "", -50},
        {"fixture thousand years before present", false, "thousand years before present", "Age", "", 2e6},
        {"fixture years before 2000 AD", false, "years before 2000 AD", "Age", "", 1950},
        {"fixture years before 1950", false, "years before 1950", "Ice age", "", 2000},
        {"fixture a BP", false, "a BP", "Alter", "", 2000},
        {"fixture age_ka", false, "", "age_ka", "", 2e6},
        {"fixture depth_m", true, "", "depth_m", "", 2000},
        {"test column window age_calBP", false, "", "age_calBP", "", 2000},
    };
    for (const TCase &C : Cases)
        QTest::newRow(C.Row) << C.Depth << QString::fromUtf8(C.Unit) << QString::fromUtf8(C.Name)
                             << QString::fromUtf8(C.TimeUnit) << C.Expected;
}

// Like the age and depth slots, but with the third source for an age, the file's time unit. It
// settles the reading where the column's unit is empty or only "yr", so that "yr" with "Years CE"
// gives -50 instead of 2000.
void TestRecordUnits::unitsOfTheFiles()
{
    QFETCH(bool, depth);
    QFETCH(QString, unit);
    QFETCH(QString, name);
    QFETCH(QString, timeUnit);
    QFETCH(double, expected);
    // The time unit goes to the age conversion only; a depth has no use for it. The other slots
    // call AgeToYearsBP without it.
    const TUnitConversion C = depth ? DepthToMetres(unit.toStdString(), name.toStdString())
                                    : AgeToYearsBP(unit.toStdString(), name.toStdString(), timeUnit.toStdString());
    QVERIFY2(C.Known, C.Note.c_str());
    // The result is printed with 15 digits on failure, because the default of 6 would show 1999950
    // as 1.99995e+06 and hide small differences.
    QVERIFY2(std::fabs(C.Apply(2000) - expected) < 1e-9 * std::max(1.0, std::fabs(expected)),
             qPrintable(QString::number(C.Apply(2000), 'g', 15)));
}

// The conversions need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRecordUnits)
#include "tst_recordunits.moc"
