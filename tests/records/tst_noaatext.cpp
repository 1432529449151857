// The reader of older NOAA and CDIAC text files: over the published files (tables, columns,
// units, roles, counts and ranges as the files show them), small fixtures of their quirks,
// and texts that hold no table.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace recordtest;

// The path is handed over beside the text because the reader puts it in front of its error
// messages, as noTable() checks; a file that fails to parse is thus named in the test output.
TRecord ReadFile(const QString &Path)
{
    return ReadNoaaPlainText(Path.toStdString(), FileText(Path));
}

// A published file: "archive/noaa-legacy/x" or "real/x"; empty when not on this machine.
QString PublishedPath(const QString &File)
{
    // The mid(4) drops "real" but keeps the slash: "real/co2nat.txt" becomes the directory
    // followed by "/co2nat.txt". Names without that prefix are bare file names in the archive, and
    // the archive directory comes back without its "noaa-legacy" part, so that part is added again
    // when the path is built.
    if (File.startsWith("real/")) {
        const QString Real = testutil::RealDataDir();
        return Real.isEmpty() ? QString() : Real + File.mid(4);
    }
    const QString Archive = ArchiveDir("noaa-legacy");
    return Archive.isEmpty() ? QString() : Archive + "/noaa-legacy/" + File;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data
// before the test of the same name, which then runs once for each row. The pairing is by name
// alone, so both have to be renamed together. The published tests skip themselves when their
// directory is not found; the fixture and noTable tests need nothing from outside the test data.
class TestNoaaText : public QObject {
    Q_OBJECT
private slots:
    void publishedColumns_data();
    void publishedColumns();
    void publishedHeader_data();
    void publishedHeader();
    void blankMiddleCellOfPublishedFile();

    void latin1Header();
    void thousandsSeparators();
    void fixedWidthBlankMiddleCell();
    void stackedTitles();
    void twoTables();
    void sideBySideTables();
    void headedTables_data();
    void headedTables();
    void noTable_data();
    void noTable();
};

// Each row expects one column of one table in one published file. The values after Row() have to
// follow the order of the addColumn calls, and their types have to match too: the ranges are
// written 1.0 and not 1, because an int streamed into a double column stops the test. In each row
// count plus missing equals rows, for example 5785 + 15 = 5800 for the deuterium of Dome C.
void TestNoaaText::publishedColumns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("kind"); // TAgeKind
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // The kinds travel as int to match the "kind" column. The test looks at them only for columns
    // with the age role, so U in a depth or value row is a filler and not an expectation.
    const int U = int(TAgeKind::Unknown), I = int(TAgeKind::Ice), G = int(TAgeKind::Gas);
    // The return type is spelled out because a plain lambda would return QTestData by value, and
    // that class cannot be copied; the values have to be streamed into the row Qt Test holds.
    const auto Row = [](const char *Name) -> QTestData & { return QTest::newRow(Name); };
    // Units the title line does not give come from the "Column N:" lines above it.
    const QString Edc = "edc3deuttemp2007_utf8.txt";
    Row("edc3 bag") << Edc << 0 << 1 << 5800 << 0 << "Bag"
                    << ""
                    << "value" << U << 5800 << 0 << 1.0 << 5800.0;
    Row("edc3 ztop") << Edc << 0 << 1 << 5800 << 1 << "ztop"
                     << "m"
                     << "depth" << U << 5800 << 0 << 0.0 << 3189.45;
    // Ages count back from 1950, so the minimum of -50 is the year 2000 and negative ages have to
    // survive reading. The title says neither ice nor gas, hence the unknown kind.
    Row("edc3 age") << Edc << 0 << 1 << 5800 << 2 << "Age"
                    << "years before year 1950"
                    << "age" << U << 5800 << 0 << -50.0 << 801662.0;
    Row("edc3 deuterium") << Edc << 0 << 1 << 5800 << 3 << "Deuterium"
                          << "per mille with respect to SMOW"
                          << "value" << U << 5785 << 15 << -449.5 << -361.2;
    Row("edc3 temperature") << Edc << 0 << 1 << 5800 << 4 << "Temperature"
                            << ""
                            << "value" << U << 5788 << 12 << -10.58 << 5.46;
    const QString Gisp = "gisp2_temp_accum_alley2000.txt";
    // This file holds two tables that both start with a column named "Age", so only the table
    // index tells the rows apart: 1632 rows in table 0, 1697 in table 1. The ages stay in
    // thousands of years as printed (49.981) and are not scaled to match their unit.
    Row("gisp2 age 1") << Gisp << 0 << 2 << 1632 << 0 << "Age"
                       << "thousand years before present"
                       << "age" << U << 1632 << 0 << 0.0951409 << 49.981;
    Row("gisp2 temperature") << Gisp << 0 << 2 << 1632 << 1 << "Temperature"
                             << "C"
                             << "value" << U << 1632 << 0 << -53.5933 << -28.702;
    Row("gisp2 age 2") << Gisp << 1 << 2 << 1697 << 0 << "Age"
                       << "thousand years before present"
                       << "age" << U << 1697 << 0 << 0.144043 << 49.0034;
    Row("gisp2 accumulation") << Gisp << 1 << 2 << 1697 << 1 << "Accumulation"
                              << "m. ice/year"
                              << "value" << U << 1697 << 0 << 0.0455016 << 0.252083;
    const QString Ngrip = "ngrip2004_d18o.txt";
    Row("ngrip age") << Ngrip << 0 << 1 << 4918 << 0 << "Age"
                     << "years before 2000 AD"
                     << "age" << U << 4918 << 0 << 0.0 << 122950.0;
    Row("ngrip d18O") << Ngrip << 0 << 1 << 4918 << 1 << "d18O"
                      << "permille"
                      << "value" << U << 4918 << 0 << -45.82 << -32.15;
    const QString Vostok = "vostok.1999.temp.dat";
    Row("vostok depth") << Vostok << 0 << 1 << 3311 << 0 << "Depth"
                        << "m"
                        << "depth" << U << 3311 << 0 << 0.0 << 3310.0;
    // "Age of the ice" is expected as an ice age, while the bare "Age" of the files above stays
    // unknown.
    Row("vostok age") << Vostok << 0 << 1 << 3311 << 1 << "Age of the ice"
                      << "yr BP"
                      << "age" << I << 3311 << 0 << 0.0 << 422766.0;
    Row("vostok deuterium") << Vostok << 0 << 1 << 3311 << 2 << "Deuterium content of the ice"
                            << "delta D"
                            << "value" << U << 3311 << 0 << -488.3 << -414.8;
    Row("vostok temperature") << Vostok << 0 << 1 << 3311 << 3 << "Temperature Variation"
                              << "deg C"
                              << "value" << U << 3311 << 0 << -9.39 << 3.23;
    // The four deutnat columns have the same counts and ranges as those of vostok.1999.temp.dat,
    // but other titles and units. If only one of the two sets fails, look at how titles are read
    // before looking at the numbers.
    Row("deutnat depth") << "real/deutnat.txt" << 0 << 1 << 3311 << 0 << "Depth corrected"
                         << "m"
                         << "depth" << U << 3311 << 0 << 0.0 << 3310.0;
    Row("deutnat age") << "real/deutnat.txt" << 0 << 1 << 3311 << 1 << "Ice age"
                       << "GT4"
                       << "age" << I << 3311 << 0 << 0.0 << 422766.0;
    Row("deutnat deut") << "real/deutnat.txt" << 0 << 1 << 3311 << 2 << "deut"
                        << "\u2030 SMOW"
                        << "value" << U << 3311 << 0 << -488.3 << -414.8;
    Row("deutnat deltaTS") << "real/deutnat.txt" << 0 << 1 << 3311 << 3 << "deltaTS"
                           << ""
                           << "value" << U << 3311 << 0 << -9.39 << 3.23;
    Row("co2nat gas age") << "real/co2nat.txt" << 0 << 1 << 283 << 0 << "Gas age"
                          << ""
                          << "age" << G << 283 << 0 << 2342.0 << 414085.0;
    Row("co2nat co2") << "real/co2nat.txt" << 0 << 1 << 283 << 1 << "CO2"
                      << "ppmv"
                      << "value" << U << 283 << 0 << 182.2 << 298.7;
    Row("dustnat age") << "real/dustnat.txt" << 0 << 1 << 522 << 0 << "Ice age"
                       << "GT4"
                       << "age" << I << 522 << 0 << 4509.0 << 421761.0;
    Row("dustnat dust") << "real/dustnat.txt" << 0 << 1 << 522 << 1 << "Dust Conc"
                        << "ppm"
                        << "value" << U << 522 << 0 << 0.005 << 1.745;
    Row("vostok co2 depth") << "real/vostok.icecore.co2" << 0 << 1 << 363 << 0 << "Depth"
                            << "m"
                            << "depth" << U << 363 << 0 << 149.1 << 3304.4;
    // This table has two age columns side by side, one for the ice and one for the air. The kind
    // is what separates them: "Mean age of the air" has to come out as a gas age although it does
    // not contain the word gas.
    Row("vostok co2 ice age") << "real/vostok.icecore.co2" << 0 << 1 << 363 << 1 << "Age of the ice"
                              << "yr BP"
                              << "age" << I << 363 << 0 << 5679.0 << 419328.0;
    Row("vostok co2 air age") << "real/vostok.icecore.co2" << 0 << 1 << 363 << 2 << "Mean age of the air"
                              << "yr BP"
                              << "age" << G << 363 << 0 << 2342.0 << 417160.0;
    Row("vostok co2 co2") << "real/vostok.icecore.co2" << 0 << 1 << 363 << 3 << "CO2 concentration"
                          << "ppmv"
                          << "value" << U << 363 << 0 << 182.2 << 298.7;
}

void TestNoaaText::publishedColumns()
{
    QFETCH(QString, file);
    QFETCH(int, table);
    QFETCH(int, tables);
    QFETCH(int, rows);
    QFETCH(int, column);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, role);
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, missing);
    QFETCH(double, min);
    QFETCH(double, max);
    const QString Path = PublishedPath(file);
    // QSKIP leaves the function, so the empty path never reaches FileText. It is decided row by
    // row: with only one of the two directories present, the rows of that one still run.
    if (Path.isEmpty())
        QSKIP("the published files are not on this machine (set ICECORE_ARCHIVE_DATA and ICECORE_REAL_DATA)");
    const std::string Text = FileText(Path);
    // Not taken for the other text formats.
    QVERIFY(!IsNoaaTemplateText(Text));
    QVERIFY(!IsDelimitedText(Text));
    const TRecord R = ReadNoaaPlainText(Path.toStdString(), Text);
    QCOMPARE(QString::fromStdString(R.Format), QString("NOAA text"));
    QCOMPARE(int(R.Tables.size()), tables);
    // A failed QCOMPARE returns from the function, so this index is reached only when the number
    // of tables is the expected one.
    const TRecordTable &T = R.Tables[static_cast<std::size_t>(table)];
    QCOMPARE(int(T.Rows), rows);
    const TRecordColumn &C = T.Columns[static_cast<std::size_t>(column)];
    QCOMPARE(QString::fromStdString(C.Name), name);
    QCOMPARE(QString::fromStdString(C.Unit), unit);
    QCOMPARE(QString(RoleName(C.Role)), role);
    // Only an age column has a kind worth comparing; for the other roles the row's kind is
    // ignored.
    if (C.Role == TRecordRole::Age)
        QCOMPARE(int(C.AgeKind), kind);
    // Missing cells keep their place in the column, so its length equals the row count even where
    // Count() is smaller: 5800 values for deuterium, of which 5785 are numbers.
    QCOMPARE(int(C.Values.size()), rows);
    QCOMPARE(int(C.Count()), count);
    QCOMPARE(int(C.Missing()), missing);
    // QCOMPARE allows doubles a tiny relative difference, which shrinks to nothing at zero: an
    // expected 0.0 is met only by exactly 0. A missing cell must not leak into the range, since a
    // NaN here would not match the expected number.
    QCOMPARE(MinOf(C), min);
    QCOMPARE(MaxOf(C), max);
}

// The site is compared exactly, so an empty string demands an empty site. The citation is only
// compared by its start, and since every text starts with the empty string, the vostok row leaves
// its citation unchecked. "table 1" is the name expected for a table that gets none from the file;
// the two gisp2 tables have names of their own.
void TestNoaaText::publishedHeader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("citationStart");
    QTest::addColumn<QStringList>("tableNames");
    QTest::newRow("edc3") << "edc3deuttemp2007_utf8.txt"
                          << "EPICA Dome C Ice Core 800KYr Deuterium Data and Temperature Estimates"
                          << "Antarctica"
                          << "Jouzel, J., et al.  2007. EPICA Dome C" << QStringList{"table 1"};
    QTest::newRow("gisp2") << "gisp2_temp_accum_alley2000.txt"
                           << "GISP2 Ice Core Temperature and Accumulation Data"
                           << "Greenland"
                           << "Alley, R.B..  2004."
                           << QStringList{"Temperature in central Greenland", "Accumulation rate in central Greenland"};
    QTest::newRow("ngrip") << "ngrip2004_d18o.txt"
                           << "North Greenland Ice Core Project Oxygen Isotope Data"
                           << "Greenland"
                           << "North Greenland Ice Core Project members. 2004." << QStringList{"table 1"};
    // The first line of the starred box.
    QTest::newRow("vostok") << "vostok.1999.temp.dat"
                            << "Historical Isotopic Temperature Record from the Vostok Ice Core"
                            << ""
                            << "" << QStringList{"table 1"};
    QTest::newRow("deutnat") << "real/deutnat.txt"
                             << "Vostok Ice Core Data for 420,000 Years"
                             << "Antarctica"
                             << "Petit, J.R., et al., 2001, Vostok Ice Core Data for 420,000 Years"
                             << QStringList{"table 1"};
}

void TestNoaaText::publishedHeader()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, site);
    QFETCH(QString, citationStart);
    QFETCH(QStringList, tableNames);
    const QString Path = PublishedPath(file);
    if (Path.isEmpty())
        QSKIP("the published files are not on this machine (set ICECORE_ARCHIVE_DATA and ICECORE_REAL_DATA)");
    const TRecord R = ReadFile(Path);
    QCOMPARE(QString::fromStdString(R.Title), title);
    QCOMPARE(QString::fromStdString(R.Site), site);
    // The citation itself is the failure message, because QVERIFY2 would otherwise report only
    // that the condition was false.
    QVERIFY2(QString::fromStdString(R.Citation).startsWith(citationStart), R.Citation.c_str());
    // Comparing the whole list checks the number of tables, their order and their names in one
    // step.
    QStringList Got;
    for (const TRecordTable &T : R.Tables)
        Got << QString::fromStdString(T.Name);
    QCOMPARE(Got, tableNames);
}

void TestNoaaText::blankMiddleCellOfPublishedFile()
{
    const QString Path = PublishedPath("edc3deuttemp2007_utf8.txt");
    if (Path.isEmpty())
        QSKIP("the published files are not on this machine (set ICECORE_ARCHIVE_DATA)");
    // The table is copied out because the record is a temporary that ends with this statement; a
    // reference to its front table would dangle.
    const TRecordTable T = ReadFile(Path).Tables.front();
    // " 170        92.95       2219.39380                      0.20": no deuterium value, the
    // temperature under its own title.
    QCOMPARE(T.Columns[0].Values[169], 170.0);
    QVERIFY(std::isnan(T.Columns[3].Values[169]));
    QCOMPARE(T.Columns[4].Values[169], 0.20);
    // The first twelve rows give neither; the thirteenth gives both.
    QVERIFY(std::isnan(T.Columns[3].Values[11]) && std::isnan(T.Columns[4].Values[11]));
    QCOMPARE(T.Columns[3].Values[12], -390.9);
    QCOMPARE(T.Columns[4].Values[12], 0.88);
}

void TestNoaaText::latin1Header()
{
    const std::string Bytes = ReadRecordBytes(Fixture("noaa_text_latin1.txt").toStdString());
    // This guards the fixture: if an editor saved it as UTF-8, the single byte E9 would become two
    // bytes and the test would pass without any conversion. The escape ends at the "p" because
    // that is not a hex digit; a letter from a to f there would be swallowed into it.
    QVERIFY(Bytes.find("P\xE9pin") != std::string::npos); // Windows-1252 bytes in the file
    const TRecord R = ReadFile(Fixture("noaa_text_latin1.txt"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Vostok test record, P\u00e9pin et al."));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"Depth", "Ice age", "deut"}));
    // The per mille sign is byte 89 in Windows-1252 but a control character in strict Latin-1, so
    // this also tells the two encodings apart.
    QCOMPARE(Units(T), (QStringList{"m", "years before 1950", "\u2030 SMOW"}));
    // The description keeps the whole phrase, while the name "deut" and the unit are held
    // separately.
    QCOMPARE(QString::fromStdString(T.Columns[2].Description), QString("Deuterium content in \u2030 SMOW"));
    QCOMPARE(T.Columns[1].AgeKind, TAgeKind::Ice);
    QCOMPARE(T.Columns[2].Values, (TColumnValues{-438, -438.5, -437.9, -440}));
}

void TestNoaaText::thousandsSeparators()
{
    const TRecord R = ReadFile(Fixture("noaa_text_thousands.txt"));
    QCOMPARE(int(R.Tables.size()), 1); // the header's "122,950" makes no table
    const TRecordTable &T = R.Tables.front();
    // A comma between digits groups them: "122,950" has to become one cell of 122950, not the two
    // cells 122 and 950, which would also push the second column out of place.
    QCOMPARE(T.Columns[0].Values, (TColumnValues{950, 1000, 122900, 122950}));
    QCOMPARE(T.Columns[1].Values.back(), -32.60);
    QCOMPARE(Units(T), (QStringList{"years before 2000 AD", "permille"}));
}

void TestNoaaText::fixedWidthBlankMiddleCell()
{
    // A small counterpart of blankMiddleCellOfPublishedFile() that runs on every machine. The
    // table is copied for the same reason as there: the record does not outlive the statement.
    const TRecordTable T = ReadFile(Fixture("noaa_text_fixed_blank.txt")).Tables.front();
    QCOMPARE(Names(T), (QStringList{"Bag", "ztop", "Age", "Deuterium", "Temperature"}));
    QCOMPARE(T.Rows, std::size_t(5));
    // A row that stops early is filled up with missing cells, so that index i means the same row
    // in every column.
    QVERIFY(std::isnan(T.Columns[3].Values[0]) && std::isnan(T.Columns[4].Values[0])); // short rows
    QCOMPARE(T.Columns[3].Values[2], -390.9);
    // NaN is unequal even to itself, so missing cells are tested with isnan. The next check
    // matters as much: 0.20 has to stay under Temperature and not slide into the gap.
    QVERIFY(std::isnan(T.Columns[3].Values[3])); // the blank middle cell
    QCOMPARE(T.Columns[4].Values[3], 0.20);
    QCOMPARE(T.Columns[3].Values[4], -391.2);
    QCOMPARE(T.Columns[1].Role, TRecordRole::Depth);
    QCOMPARE(T.Columns[2].Role, TRecordRole::Age);
}

void TestNoaaText::stackedTitles()
{
    const TRecord R = ReadFile(Fixture("noaa_text_stacked.txt"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Vostok stacked title test"));
    const TRecordTable &T = R.Tables.front();
    // The pieces of a title that stand above each other have to be joined per column, and the unit
    // must not end up in the name: "Age of the ice" with "yr BP" beside it.
    QCOMPARE(Names(T),
             (QStringList{"Depth", "Age of the ice", "Deuterium content of the ice", "Temperature Variation"}));
    QCOMPARE(Units(T), (QStringList{"m", "yr BP", "delta D", "deg C"}));
    // Three rows are the fewest the reader accepts as a table, as its error text in noTable()
    // says, so this fixture cannot lose a line.
    QCOMPARE(T.Columns[1].Values, (TColumnValues{0, 17, 422135}));
}

void TestNoaaText::twoTables()
{
    const TRecord R = ReadFile(Fixture("noaa_text_two_tables.txt"));
    QCOMPARE(int(R.Tables.size()), 2);
    QCOMPARE(QString::fromStdString(R.Tables[0].Name), QString("Temperature in central Greenland"));
    QCOMPARE(QString::fromStdString(R.Tables[1].Name), QString("Accumulation rate in central Greenland"));
    QCOMPARE(Names(R.Tables[0]), (QStringList{"Age", "Temperature"}));
    QCOMPARE(Units(R.Tables[0]), (QStringList{"thousand years before present", "C"}));
    QCOMPARE(Names(R.Tables[1]), (QStringList{"Age", "Accumulation"}));
    QCOMPARE(Units(R.Tables[1]), (QStringList{"thousand years before present", "m. ice/year"}));
    // The differing row counts show where the split falls: tables run together would give 7 rows,
    // and a row assigned to the wrong side would give 2 and 5 or 4 and 3.
    QCOMPARE(R.Tables[0].Rows, std::size_t(3));
    QCOMPARE(R.Tables[1].Rows, std::size_t(4));
    QCOMPARE(R.Tables[1].Columns[0].Values.front(), 0.144043);
}

void TestNoaaText::sideBySideTables()
{
    const TRecord R = ReadFile(Fixture("noaa_text_side_by_side.txt"));
    // Both tables share the same lines and the same three titles, so a reader that only looks for
    // a run of number rows would return one table of six columns.
    QCOMPARE(int(R.Tables.size()), 2);
    QCOMPARE(QString::fromStdString(R.Tables[0].Name), QString("Dome C"));
    QCOMPARE(QString::fromStdString(R.Tables[1].Name), QString("Vostok"));
    QCOMPARE(Names(R.Tables[0]), (QStringList{"Depth", "Age", "CO2"}));
    QCOMPARE(Names(R.Tables[1]), (QStringList{"Depth", "Age", "CO2"}));
    QCOMPARE(R.Tables[0].Rows, std::size_t(4));
    // The left table is one row longer. On the line where only it goes on, the right table must
    // end instead of gaining a row of NaN, hence 4 rows against 3.
    QCOMPARE(R.Tables[1].Rows, std::size_t(3)); // no row of missing cells where the table ended
    QCOMPARE(R.Tables[0].Columns[2].Values.back(), 275.3);
    QCOMPARE(R.Tables[1].Columns[0].Values, (TColumnValues{149.1, 173.1, 177.4}));
}

// Both fixtures have to give the same result, so the expectations stand once in headedTables() and
// only the separator differs.
void TestNoaaText::headedTables_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("tab-separated") << "noaa_text_headed_tabs.txt";
    QTest::newRow("blank-aligned") << "noaa_text_headed_blanks.txt";
}

// Tables under numbered headings and a "DATA:" label: the headings name the tables, and the
// columns get their titles and units from the title line alone (not CO2 taken for an age).
void TestNoaaText::headedTables()
{
    QFETCH(QString, fixture);
    const TRecord R = ReadFile(Fixture(fixture));
    QCOMPARE(int(R.Tables.size()), 2);
    QCOMPARE(QString::fromStdString(R.Tables[0].Name), QString("Dome C (0-22 kyr BP)"));
    QCOMPARE(QString::fromStdString(R.Tables[1].Name), QString("Vostok (22-393 kyr BP)"));
    // Both tables repeat the same titles, so one set of checks serves for each. The roles are
    // checked because a heading such as "0-22 kyr BP" speaks of ages and must not colour the
    // columns below it.
    for (const TRecordTable &T : R.Tables) {
        QCOMPARE(Names(T), (QStringList{"Depth", "EDC3_gas_a", "CO2"}));
        QCOMPARE(Units(T), (QStringList{"m", "yr", "ppmv"}));
        QCOMPARE(T.Columns[0].Role, TRecordRole::Depth);
        QCOMPARE(T.Columns[1].Role, TRecordRole::Age);
        QCOMPARE(T.Columns[2].Role, TRecordRole::Value);
    }
    QCOMPARE(R.Tables[1].Columns[2].Values, (TColumnValues{284.7, 272.8, 268.1}));
}

// Several rows miss being a table by one condition. "prose with numbers" has three lines with two
// or more numbers each, but mixed with words; "two rows only" has titles but one row too few; "one
// column of numbers" has four rows but a single number in each.
void TestNoaaText::noTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("prose") << QByteArray("This file describes the record.\nIt has no data.\n");
    QTest::newRow("prose with numbers") << QByteArray("Drilled in 1996, 1997 and 1998 to 3085 m.\n"
                                                      "Accuracy 0.07 permille, 61100 samples.\n"
                                                      "75.10 N 42.32 W, elevation 2917 m.\n");
    QTest::newRow("two rows only") << QByteArray("Depth Age\n1 2\n3 4\n");
    QTest::newRow("one column of numbers") << QByteArray("Pages\n12\n13\n14\n15\n");
    // QByteArray built from a literal stops at the first zero byte. This one has none, so all of
    // it is tested; a zero byte added here would cut off the rest unless the size is given too.
    QTest::newRow("binary bytes") << QByteArray("\x01\x02\xff\xfe\x7f\x80 \x90\x10\r\r\n\x1b[0m\x05");
    QTest::newRow("empty") << QByteArray();
}

void TestNoaaText::noTable()
{
    QFETCH(QByteArray, text);
    // The reader is given UTF-8, so raw bytes go through the conversion first, which therefore
    // also has to get through the binary row. Passing the size explicitly keeps the view to the
    // bytes of the row, and gives an empty view for the empty one.
    const std::string Text =
        RecordTextToUtf8(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    try {
        ReadNoaaPlainText("/data/unknown.txt", Text);
        // Reached only when the reader returned without throwing, which would mean it found a
        // table in the text.
        QFAIL("no error");
    } catch (const ERecordError &E) {
        // The message is compared whole, with the path in front, so rewording it in the reader
        // means changing it here too. It also states the limits that the rows above are built
        // around: 3 lines, two numbers each, a title line.
        QCOMPARE(QString::fromUtf8(E.what()),
                 QString("/data/unknown.txt: no table found: looked for at least 3 lines of two or more numbers each, "
                         "under a line of column titles"));
    }
}

// This main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in a .cpp file, and its generated
// code needs to see that declaration.
QTEST_GUILESS_MAIN(TestNoaaText)
#include "tst_noaatext.moc"
