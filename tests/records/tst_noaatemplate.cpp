// The NOAA template reader: over the published template files (their tables, columns,
// units, roles, counts and ranges as the files show them, and their header facts), and over
// small fixtures of each quirk the published files have.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace recordtest;

// The file's path goes to the reader as well as its text, since the reader copies it into the
// record as FileName and publishedHeader compares that with the path. This way goes round
// ReadRecordFile, which the large-file tests call to have a file read in pieces. Text is gone once
// the function returns, so the record has to hold its own strings.
TRecord ReadFile(const QString &Path)
{
    const std::string Text = FileText(Path);
    return ReadNoaaTemplateText(Path.toStdString(), Text);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Before a test it calls the slot
// of the same name ending in _data, then runs the test once for each row that slot added, so a
// renamed test loses its rows unless the _data slot is renamed with it. The published tests need
// the archive folder and skip without it; the others need just the fixtures or text they build
// themselves.
class TestNoaaTemplate : public QObject {
    Q_OBJECT
private slots:
    void publishedColumns_data();
    void publishedColumns();
    void publishedHeader_data();
    void publishedHeader();
    void publishedTextColumns();
    void publishedChronologyTable();

    void bomAndCrLf();
    void trailingTabAndLeadingTab();
    void shortRow();
    void largeTableReadAsSmall_data();
    void largeTableReadAsSmall();
    void largeFile_textColumnFoundLate();
    void lineEnds_data();
    void lineEnds();
    void tabRows_readAsTheirCells_data();
    void tabRows_readAsTheirCells();
    void textColumns();
    void spaceAfterName();
    void missingValueLabels_data();
    void missingValueLabels();
    void chronologyTableBeforeData();
    void recognised_data();
    void recognised();
    void errors_data();
    void errors();
};

void TestNoaaTemplate::publishedColumns_data()
{
    // The values streamed into a row are matched to these columns by position and type, while the
    // test fetches them by name. A new column therefore has to be added at the same place in every
    // row below. "table" is the index of the table to look in and "tables" the number the file
    // should give. "count" and "missing" add up to "rows", as 1120 + 45 = 1165 for d13CcarbVPDB.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("kind"); // TAgeKind
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // The kinds travel as int, a type Qt Test stores and prints with no further declaration. The
    // kind is compared for columns of the age role alone, so U in a depth, value or text row is
    // just a filler.
    const int U = int(TAgeKind::Unknown), I = int(TAgeKind::Ice), G = int(TAgeKind::Gas);
    // The return type has to be spelt out: left to deduction it would be a copy, and a QTestData
    // can't be copied. The values must also land in the object that the test table owns.
    const auto Row = [](const char *Name) -> QTestData & { return QTest::newRow(Name); };
    const QString Comp = "antarctica2015co2composite.txt";
    // Years before present count back from 1950, so the least age, -51.03, is a date of about
    // 2001. A negative age is a real value here and must not be taken for a missing one.
    Row("composite age") << Comp << 0 << 1 << 1901 << "age_gas_calBP"
                         << "calendar years before present"
                         << "age" << G << 1901 << 0 << -51.03 << 805668.87;
    Row("composite co2") << Comp << 0 << 1 << 1901 << "co2_ppm"
                         << "ppmv"
                         << "value" << U << 1901 << 0 << 173.71 << 368.02;
    Row("composite sigma") << Comp << 0 << 1 << 1901 << "co2_1s_ppm"
                           << "ppmv"
                           << "value" << U << 1901 << 0 << 0.01 << 9.96;
    const QString Wais = "antarctica2015co2wais.txt";
    // Line 248 holds only tabs: a row of missing cells.
    Row("wais depth") << Wais << 0 << 1 << 433 << "depth_m"
                      << "m"
                      << "depth" << U << 432 << 1 << 78.97 << 2600.32;
    Row("wais age") << Wais << 0 << 1 << 433 << "age_gas_calBP"
                    << "calendar years before present"
                    << "age" << G << 432 << 1 << 10.1 << 23029.98;
    Row("wais co2") << Wais << 0 << 1 << 433 << "co2_ppm"
                    << "ppmv"
                    << "value" << U << 432 << 1 << 188.88 << 311.58;
    // A text column has no least or greatest value. The NaNs fill the last two places and are not
    // compared. Its empty cell counts as missing just as an empty number cell does: 432 + 1 = 433.
    Row("wais notes") << Wais << 0 << 1 << 433 << "notes"
                      << ""
                      << "text" << U << 432 << 1 << qQNaN() << qQNaN();
    const QString Edc3 = "edc3-composite-co2-2008-noaa_bom-crlf.txt";
    Row("edc3 age") << Edc3 << 0 << 1 << 1096 << "gas_ageBP"
                    << "calendar year before present"
                    << "age" << G << 1096 << 0 << 137.0 << 798512.0;
    Row("edc3 co2") << Edc3 << 0 << 1 << 1096 << "CO2"
                    << "parts per million"
                    << "value" << U << 1096 << 0 << 171.6 << 298.6;
    const QString Khider = "khider2011_md98-2177.txt";
    Row("khider depth") << Khider << 0 << 2 << 1165 << "depth_top"
                        << "cm"
                        << "depth" << U << 1165 << 0 << 0.0 << 96.0;
    Row("khider bottom") << Khider << 0 << 2 << 1165 << "depth_bottom"
                         << "cm"
                         << "depth" << U << 1165 << 0 << 1.0 << 98.0;
    // An age whose name and unit speak of neither gas nor ice stays of unknown kind.
    Row("khider age") << Khider << 0 << 2 << 1165 << "age_ADbot"
                      << "years AD"
                      << "age" << U << 1165 << 0 << 704.0 << 1843.0;
    // The 45 missing cells keep their rows, so the column is still 1165 long and lines up with the
    // depths beside it.
    Row("khider d13C") << Khider << 0 << 2 << 1165 << "d13CcarbVPDB"
                       << "per mil VPDB"
                       << "value" << U << 1120 << 45 << -0.524 << 2.111;
    Row("khider weight") << Khider << 0 << 2 << 1165 << "wgt-ind"
                         << "micro-grams"
                         << "value" << U << 1165 << 0 << 9.0 << 87.0;
    Row("khider chronology depth") << Khider << 1 << 2 << 6 << "Depth"
                                   << "cm"
                                   << "depth" << U << 6 << 0 << 0.0 << 130.0;
    // This column has no unit, so its role can't have come from one. The next row shows the limit
    // of that: Calib_14C_sigma also has 14C in its name, but it is an uncertainty and has to come
    // out as a plain value.
    Row("khider chronology age") << Khider << 1 << 2 << 6 << "Calib.14C"
                                 << ""
                                 << "age" << U << 5 << 1 << 98.0 << 1782.0;
    Row("khider chronology sigma") << Khider << 1 << 2 << 6 << "Calib_14C_sigma"
                                   << ""
                                   << "value" << U << 5 << 1 << 51.0 << 135.5;
    Row("khider chronology lab") << Khider << 1 << 2 << 6 << "Labcode"
                                 << ""
                                 << "text" << U << 6 << 0 << qQNaN() << qQNaN();
    const QString Law12 = "law2012d18o.txt";
    Row("law2012 age") << Law12 << 0 << 1 << 1823 << "age_CE"
                       << "year CE"
                       << "age" << U << 1823 << 0 << 173.0 << 1995.0;
    Row("law2012 d18O") << Law12 << 0 << 1 << 1823 << "d18O"
                        << "per mil SMOW"
                        << "value" << U << 1823 << 0 << -24.711 << -18.8025;
    const QString Law18 = "law2018co2.txt";
    Row("law2018 sample") << Law18 << 0 << 1 << 321 << "SampleID"
                          << ""
                          << "text" << U << 321 << 0 << qQNaN() << qQNaN();
    // The 22 missing ice ages are why the ice and gas ages of one file differ in count, 299
    // against 321. The two age columns also show that the kind belongs to the column and not to
    // the file.
    Row("law2018 ice age") << Law18 << 0 << 1 << 321 << "age_ice"
                           << "year Common Era"
                           << "age" << I << 299 << 22 << 94.0 << 1948.0;
    Row("law2018 gas age") << Law18 << 0 << 1 << 321 << "age_CO2"
                           << "year Common Era"
                           << "age" << G << 321 << 0 << 154.0 << 1996.0;
    Row("law2018 co2") << Law18 << 0 << 1 << 321 << "CO2ppm"
                       << "parts per million"
                       << "value" << U << 321 << 0 << 271.2 << 359.87;
    Row("law2018 error") << Law18 << 0 << 1 << 321 << "CO2err"
                         << "parts per million"
                         << "value" << U << 321 << 0 << 0.0 << 6.4;
}

void TestNoaaTemplate::publishedColumns()
{
    // An empty result means that the archive is not set up here. The test is then skipped and not
    // failed, so the suite can run on a machine without the published files.
    const QString Dir = ArchiveDir("noaa-template");
    if (Dir.isEmpty())
        QSKIP("the published archive files are not on this machine (set ICECORE_ARCHIVE_DATA)");
    QFETCH(QString, file);
    QFETCH(int, table);
    QFETCH(int, tables);
    QFETCH(int, rows);
    QFETCH(QString, column);
    QFETCH(QString, unit);
    QFETCH(QString, role);
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, missing);
    QFETCH(double, min);
    QFETCH(double, max);
    // ArchiveDir is asked for a folder that holds "noaa-template" but gives back the one above it,
    // so the sub-folder is added again here.
    const TRecord R = ReadFile(Dir + "/noaa-template/" + file);
    // The number of tables is compared before one is picked by index. A failed QCOMPARE returns
    // from the test, so the index below is not used on a record with fewer tables than expected.
    QCOMPARE(int(R.Tables.size()), tables);
    const TRecordTable &T = R.Tables[static_cast<std::size_t>(table)];
    QCOMPARE(int(T.Rows), rows);
    const TRecordColumn *C = FindColumn(T, column);
    // A null pointer means that no column has this name. The test stops before using it, and the
    // message lists the names the table does have, which shows a changed spelling at once.
    QVERIFY2(C, qPrintable(Names(T).join(", ")));
    QCOMPARE(QString::fromStdString(C->Unit), unit);
    QCOMPARE(QString(RoleName(C->Role)), role);
    if (C->Role == TRecordRole::Age)
        QCOMPARE(int(C->AgeKind), kind);
    QCOMPARE(int(C->Count()), count);
    QCOMPARE(int(C->Missing()), missing);
    if (C->Numeric()) {
        QCOMPARE(int(C->Values.size()), rows);
        // The expected extremes are finite even where cells are missing, so MinOf and MaxOf have
        // to pass over NaN. QCOMPARE allows doubles a tiny relative difference, which shrinks to
        // nothing at zero: an expected 0.0, as for depth_top, is met by zero alone.
        QCOMPARE(MinOf(*C), min);
        QCOMPARE(MaxOf(*C), max);
    } else {
        QCOMPARE(int(C->Texts.size()), rows);
        QVERIFY(C->Values.empty());
    }
}

void TestNoaaTemplate::publishedHeader_data()
{
    // The columns hold facts of the whole record, in the order the rows stream them.
    // "citationPart" is a fragment to be found somewhere in the citation; the other texts have to
    // match from end to end.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("site");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<QString>("timeUnit");
    QTest::addColumn<QString>("citationPart");
    QTest::newRow("composite") << "antarctica2015co2composite.txt"
                               << "NOAA template"
                               << "Antarctic Ice Cores Revised 800KYr CO2 Data"
                               << "EPICA Dome C" << -75.1011 << 123.3478 << "10.1002/2014GL061957"
                               << "Cal. Year BP"
                               << "Revision of the EPICA Dome C CO2 record from 800 to 600\u2009kyr before present";
    QTest::newRow("wais") << "antarctica2015co2wais.txt"
                          << "NOAA template"
                          << "Antarctic Ice Cores Revised 800KYr CO2 Data"
                          << "WAIS" << -79.4676 << -112.08 << "10.1002/2014GL061957"
                          << "Cal. Year BP"
                          << "Geophysical Research Letters";
    // Dataset_DOI rather than the publications'; the box's mid-point.
    QTest::newRow("edc3 4.0") << "edc3-composite-co2-2008-noaa_bom-crlf.txt"
                              << "NOAA template 4.0"
                              << "EPICA Dome C - 800KYr CO2 Data"
                              << "EPICA Dome C and Vostok" << (-75.1 - 78.47) / 2 << (123.4 + 106.8) / 2
                              << "10.25921/xgzs-gd10"
                              << "cal yr BP"
                              << "High-resolution carbon dioxide concentration record 650,000-800,000 years";
    // The first line is "# " with nothing after it: the study name is the title.
    QTest::newRow("khider") << "khider2011_md98-2177.txt"
                            << "NOAA template"
                            << "Makassar Strait - Single specimens of P. obliquiloculata d18O and d13C from 704-1851 AD"
                            << "MD98-2177" << 1.4 << 119.078 << "10.1029/2011PA002139"
                            << "years AD"
                            << "Assessing El Nino Southern Oscillation variability during the past millennium";
    // The time unit is the header's own and is not taken from a column: it is "AD" here, while the
    // age column of the same file has the unit "year CE".
    QTest::newRow("law2012") << "law2012d18o.txt"
                             << "NOAA template 3.0"
                             << "Law Dome Ice Core 1,800 Year Oxygen Isotope Data"
                             << "Law Dome" << -66.77 << 112.807 << "10.5194/cp-8-1929-2012"
                             << "AD"
                             << "Plummer";
    // The commas in this title are part of it. Commas part the fields of a "##" variable line, but
    // a title must not be cut at them.
    QTest::newRow("law2018") << "law2018co2.txt"
                             << "NOAA template 3.0"
                             << "Law Dome, Antarctica 2000 Year Ice Core CO2, CH4, N2O and d13C-CO2 Data"
                             << "Law Dome" << -66.73 << 112.83 << "10.5194/essd-2018-146"
                             << "Years CE"
                             << "Rubino";
}

void TestNoaaTemplate::publishedHeader()
{
    const QString Dir = ArchiveDir("noaa-template");
    if (Dir.isEmpty())
        QSKIP("the published archive files are not on this machine (set ICECORE_ARCHIVE_DATA)");
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, title);
    QFETCH(QString, site);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, doi);
    QFETCH(QString, timeUnit);
    QFETCH(QString, citationPart);
    const QString Path = Dir + "/noaa-template/" + file;
    // The text is loaded once and given to both the recogniser and the reader, so the two are
    // tested on the same bytes.
    const std::string Text = FileText(Path);
    QVERIFY(IsNoaaTemplateText(Text));
    const TRecord R = ReadNoaaTemplateText(Path.toStdString(), Text);
    QCOMPARE(QString::fromStdString(R.FileName), Path);
    QCOMPARE(QString::fromStdString(R.Format), format);
    QCOMPARE(QString::fromStdString(R.Title), title);
    QCOMPARE(QString::fromStdString(R.Site), site);
    QCOMPARE(R.Latitude, latitude);
    QCOMPARE(R.Longitude, longitude);
    QCOMPARE(QString::fromStdString(R.Doi), doi);
    QCOMPARE(QString::fromStdString(R.TimeUnit), timeUnit);
    QVERIFY2(QString::fromStdString(R.Citation).contains(citationPart), R.Citation.c_str());
    // The data table comes first and is named "data", whatever other tables the file has. Code
    // that wants the measurements can take the front table.
    QCOMPARE(QString::fromStdString(R.Tables.front().Name), QString("data"));
}

void TestNoaaTemplate::publishedTextColumns()
{
    const QString Dir = ArchiveDir("noaa-template");
    if (Dir.isEmpty())
        QSKIP("the published archive files are not on this machine (set ICECORE_ARCHIVE_DATA)");
    // Sample names with spaces in them, kept whole; "firn" in the ice ages read as missing.
    const TRecord Law = ReadFile(Dir + "/noaa-template/law2018co2.txt");
    const TRecordTable &T = Law.Tables.front();
    // The space inside "DSSW20K 15.8" belongs to the name. Were cells parted at blanks as well as
    // tabs, this row would have a cell too many and its ages would shift by one column.
    QCOMPARE(QString::fromStdString(FindColumn(T, "SampleID")->Texts.front()), QString("DSSW20K 15.8"));
    QCOMPARE(QString::fromStdString(FindColumn(T, "SampleID")->Texts.back()), QString("DSS 135"));
    QVERIFY(std::isnan(FindColumn(T, "age_ice")->Values.front()));
    QCOMPARE(FindColumn(T, "age_ice")->Values.back(), 94.0);
    // A word turned into a missing value leaves a trace: the note quotes it, so a user can learn
    // why the value is gone.
    QVERIFY(AnyNoteHas(Law, "\"firn\""));
    // The empty row of the WAIS file keeps its place: the row after it is line 249's.
    const TRecord Wais = ReadFile(Dir + "/noaa-template/antarctica2015co2wais.txt");
    const TRecordColumn *Depth = FindColumn(Wais.Tables.front(), "depth_m");
    QVERIFY(std::isnan(Depth->Values[248 - 139]));
    QCOMPARE(Depth->Values[249 - 139], 1698.17);
    QCOMPARE(QString::fromStdString(FindColumn(Wais.Tables.front(), "notes")->Texts[248 - 139]), QString());
}

void TestNoaaTemplate::publishedChronologyTable()
{
    const QString Dir = ArchiveDir("noaa-template");
    if (Dir.isEmpty())
        QSKIP("the published archive files are not on this machine (set ICECORE_ARCHIVE_DATA)");
    const TRecord R = ReadFile(Dir + "/noaa-template/khider2011_md98-2177.txt");
    // The data table first, under the "##" names; the chronology left outside the comments
    // after it, with its own column names and the descriptions of its comment lines.
    QCOMPARE(Names(R.Tables[0]), (QStringList{"depth_top", "depth_bottom", "age_ADbot", "age_ADtop", "d13CcarbVPDB",
                                              "d18OcarbVPDB", "wgt-ind"}));
    const TRecordTable &Chron = R.Tables[1];
    // Name and Kind are separate facts: the full word "chronology" names the table, and the short
    // "chron" is its kind.
    QCOMPARE(QString::fromStdString(Chron.Name), QString("chronology"));
    QCOMPARE(QString::fromStdString(Chron.Kind), QString("chron"));
    QCOMPARE(Names(Chron), (QStringList{"Depth", "14C.raw", "14C.raw_err", "Labcode", "Calib.14C", "Calib_14C_sigma",
                                        "calib_method", "reservoir", "Reservoir_err"}));
    // The unit stays inside the description here, in brackets, although the column's Unit is "cm"
    // as well, as publishedColumns checks. Finding the unit must not cut the description.
    QCOMPARE(QString::fromStdString(FindColumn(Chron, "Depth")->Description),
             QString("Mid-Depth of the interval (cm)"));
    QCOMPARE(QString::fromStdString(FindColumn(Chron, "Labcode")->Texts[1]), QString("OS-38302"));
    // This is the same row as the lab code above: an age that is no number loses its value, but
    // its row and the other cells stay. It is the one missing age of the six that publishedColumns
    // counts.
    QVERIFY(std::isnan(FindColumn(Chron, "Calib.14C")->Values[1])); // ">modern"
    QVERIFY(AnyNoteHas(R, "chronology"));
}

void TestNoaaTemplate::bomAndCrLf()
{
    // The test gives the reader what the dispatcher does: the text after the byte order mark.
    const std::string Bytes = ReadRecordBytes(Fixture("noaa_bom_crlf.txt").toStdString());
    QVERIFY(Bytes.rfind("\xEF\xBB\xBF", 0) == 0 && Bytes.find("\r\n") != std::string::npos);
    const TRecord R = ReadFile(Fixture("noaa_bom_crlf.txt"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Firn air test record"));
    QCOMPARE(QString::fromStdString(R.Site), QString("Test Dome"));
    QCOMPARE(R.Latitude, -76.0);
    QCOMPARE(R.Longitude, 122.0);
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"age_gas_calBP", "co2_ppm"}));
    QCOMPARE(T.Rows, std::size_t(3));
    // A column without gaps can be compared as a whole. The next one can't: it holds a NaN, which
    // is unequal even to itself, so its values are checked one at a time.
    QCOMPARE(T.Columns[0].Values, (TColumnValues{-51.03, 120, 2500.5}));
    QCOMPARE(T.Columns[1].Values[0], 368.02);
    QVERIFY(std::isnan(T.Columns[1].Values[1])); // an empty cell under an empty token
    QCOMPARE(T.Columns[1].Values[2], 280.1);
    QCOMPARE(T.Columns[0].AgeKind, TAgeKind::Gas);
}

void TestNoaaTemplate::trailingTabAndLeadingTab()
{
    const TRecord R = ReadFile(Fixture("noaa_trailing_tab.txt"));
    QCOMPARE(QString::fromStdString(R.Format), QString("NOAA template 3.0"));
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1234/test-doi"));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"depth_m", "d18O"})); // no empty third column
    QCOMPARE(T.Columns[0].Values, (TColumnValues{1.5, 2.5, 3.5}));
    QCOMPARE(T.Columns[1].Values[0], -35.2);
    // The missing value is compared as a number and not as text, so "-999.0" and "-999" are the
    // same token.
    QVERIFY(std::isnan(T.Columns[1].Values[1])); // "-999.0" under the token "-999"
    QCOMPARE(T.Columns[1].Values[2], -34.1);
    QCOMPARE(QString::fromStdString(T.Columns[1].Unit), QString("per mil SMOW"));
    // The tab at the end of a row must not count as the start of another cell, or a file written
    // this way would draw a note about rows with too many cells.
    QVERIFY(!AnyNoteHas(R, "more cells"));
}

void TestNoaaTemplate::shortRow()
{
    // The lineEnds test reads this fixture too, with its line ends replaced, so a change to its
    // title, names or values has to be made in both tests.
    const TRecord R = ReadFile(Fixture("noaa_short_row.txt"));
    const TRecordTable &T = R.Tables.front();
    // The row that ends early still counts, and the cells it does have are kept. Just the cell
    // after its end is missing, which is the one that Missing() reports for the third column
    // below.
    QCOMPARE(T.Rows, std::size_t(3));
    QCOMPARE(T.Columns[1].Values[1], 110.0);
    QVERIFY(std::isnan(T.Columns[2].Values[1])); // the cell the row lacks
    QVERIFY(std::isnan(T.Columns[1].Values[2])); // "nan"
    // The cell after "nan" in the same row still has its number: one missing cell does not end the
    // reading of a row.
    QCOMPARE(T.Columns[2].Values[2], -40.3);
    QCOMPARE(int(T.Columns[2].Missing()), 1);
}

void TestNoaaTemplate::largeFile_textColumnFoundLate()
{
    // A file large enough that the text it has read is given back while its rows are read,
    // whose "sample" column holds numbers in its first rows and words in most of the others:
    // it turns out to be text only at the end, and its early cells are read a second time,
    // as they stand in the file ("0012.50", not a number's text).
    const std::string Head = "# Late words\n##depth\tdepth,,,m,,,,,N\n##sample\tsample label,,,,,,,,C\n"
                             "depth\tsample\n";
    // The first two fifths, 480,000 rows, have numbers under "sample" and the other 720,000 have
    // "ash". Words are thus in the majority, but a reader that goes from the top meets the first
    // one only after many megabytes-worth of numbers have been parsed.
    constexpr std::size_t Rows = 1'200'000; // about 20 MB
    std::string Text = Head;
    // A row takes at most 17 bytes here, so 20 a row is enough for the whole text to be built
    // without moving it.
    Text.reserve(Rows * 20);
    for (std::size_t I = 0; I < Rows; ++I)
        Text += std::to_string(I) + ".5\t" + (I < Rows * 2 / 5 ? "00" + std::to_string(I % 90 + 10) + ".50" : "ash") + "\n";
    QTemporaryDir Dir;
    const std::string Path = Dir.filePath("late.txt").toStdString();
    {
        // Binary mode keeps the line feeds as they are on every platform, so the file has the same
        // bytes as Text. The file is closed before it is read, because until then part of it may
        // still be in the stream's buffer.
        std::FILE *F = std::fopen(Path.c_str(), "wb");
        QVERIFY(F);
        QCOMPARE(std::fwrite(Text.data(), 1, Text.size(), F), Text.size());
        std::fclose(F);
    }
    // The same bytes are read in both ways, from the file and from memory. The in-memory reader
    // has the whole text at hand throughout, which makes its result the measure for the other.
    const TRecord FromFile = ReadRecordFile(Path);
    const TRecord InMemory = ReadNoaaTemplateText(Path, Text);
    QCOMPARE(FromFile.Tables.size(), std::size_t(1));
    const TRecordTable &T = FromFile.Tables.front();
    QCOMPARE(T.Rows, Rows);
    QCOMPARE(T.Columns[1].Role, TRecordRole::Text);
    // Row 0 gives 0 % 90 + 10 = 10, so its cell is "0010.50". Had the text been made again from
    // the parsed number, the zeros at both ends would be lost.
    QCOMPARE(T.Columns[1].Texts.front(), std::string("0010.50"));
    // Rows / 3 is row 400,000, still among the numbers. 400,000 % 90 is 40, so the cell should
    // read "0050.50".
    QCOMPARE(T.Columns[1].Texts[Rows / 3], std::string("00") + std::to_string(Rows / 3 % 90 + 10) + ".50");
    QCOMPARE(T.Columns[1].Texts.back(), std::string("ash"));
    QVERIFY(T.Columns[1].Texts == InMemory.Tables.front().Columns[1].Texts);
    // Plain equality will do for the depths, as no cell of that column is missing and so no NaN
    // can spoil it. The last depth is 1199999.5.
    QVERIFY(T.Columns[0].Values == InMemory.Tables.front().Columns[0].Values);
    QCOMPARE(T.Columns[0].Values.back(), double(Rows - 1) + 0.5);
}

void TestNoaaTemplate::largeTableReadAsSmall_data()
{
    // Where the odd rows go, in tenths of the rows (10: the last row); the large table is
    // read by two threads, each half from a line start.
    QTest::addColumn<std::vector<int>>("places");
    QTest::addColumn<std::string>("extra"); // one more odd row
    // With 1,100,000 rows, the places 0, 5 and 10 are the normal rows 0, 550,000 and 1,099,999.
    // The odd rows go in just before the normal row at that place, so the large text still ends
    // with a normal row.
    QTest::newRow("start, middle and end") << std::vector<int>{0, 5, 10} << std::string();
    QTest::newRow("late only") << std::vector<int>{9} << std::string();
    // A line longer than the pieces a large file is read in.
    QTest::newRow("a very long row") << std::vector<int>{3} << std::string(1'500'000, 'x') + "\t1\t2\n";
    // A row ending in a lone CR: the rows are no longer counted by their line feeds.
    QTest::newRow("a lone CR") << std::vector<int>{2, 7} << std::string("5\t6\t7\r");
}

void TestNoaaTemplate::largeTableReadAsSmall()
{
    QFETCH(std::vector<int>, places);
    QFETCH(std::string, extra);
    // A large table (the fast way for its common rows, its buffers on huge pages) with odd
    // rows (a word, a row longer and one shorter than the header, the missing-value token, a
    // comment line among the rows). It reads as the same odd rows in a file of a few lines
    // do: the same notes, counts and values, the rows in order.
    const std::string Head = "# Large core\n##depth\tdepth,,,m,,,,,N\n##co2\tCO2,,,ppm,,,,,N\n"
                             "##err\tCO2 1s,,,ppm,,,,,N\n# Missing_Values: -999\ndepth\tco2\terr\n";
    // Each set gives four rows and costs each column one value: "abc" the depth, "7\t8" the err it
    // lacks, and -999 the co2. The comment line gives no row. Values are read from the small table
    // too, where no normal rows outweigh the words, so each column there needs enough numbers to
    // stay numeric; with the very long row, depth has three numbers to two words.
    std::vector<std::string> Odd = {"abc\t1.5\t2\n", "1\t2\t3\t4\n", "7\t8\n", "9\t-999\t0.5\n",
                                    "# a comment among the rows\n"};
    if (!extra.empty())
        Odd.push_back(extra);
    // The depth of a normal row is its own number, which lets the order be checked later. Row 123
    // is "123\t223.25\t0.3".
    const auto Normal = [](std::size_t I) {
        return std::to_string(I) + "\t" + std::to_string(200 + I % 100) + ".25\t0." + std::to_string(I % 10) + "\n";
    };
    // The odd rows at each place (tenths of the rows: 0 the first row, 10 the last), in the
    // large table as in the small one.
    std::string Small = Head;
    // One set is added for each place, so the odd rows of the small table stand in the same order
    // as those of the large one and can be matched by counting.
    for (std::size_t Times = 0; Times < places.size(); ++Times)
        for (const std::string &O : Odd)
            Small += O;
    const TRecord SmallRead = ReadNoaaTemplateText("small.txt", Small);

    constexpr std::size_t Rows = 1'100'000; // about 19 MB
    std::string Large = Head;
    Large.reserve(Rows * 20);
    // A comment line is entered as -1, cast to the greatest size_t. It has no row to look up, and
    // that value equals no row index.
    std::vector<std::size_t> OddAt; // the row index of each odd row in the large table
    std::size_t Row = 0;
    for (std::size_t I = 0; I < Rows; ++I) {
        if (std::any_of(places.begin(), places.end(),
                        [&](int Tenths) { return I == std::min(Rows - 1, Rows * std::size_t(Tenths) / 10); })) {
            for (const std::string &O : Odd) {
                Large += O;
                OddAt.push_back(O[0] == '#' ? std::size_t(-1) : Row++);
            }
        }
        Large += Normal(I);
        ++Row;
    }
    const TRecord LargeRead = ReadNoaaTemplateText("large.txt", Large);
    // The notes have to be equal although the odd rows stand at other places and the texts have
    // other names. A note that gave a row number or the file name would fail here.
    QCOMPARE(LargeRead.Notes, SmallRead.Notes);
    const TRecordTable &L = LargeRead.Tables.front();
    const TRecordTable &S = SmallRead.Tables.front();
    // For three places the small table has 12 rows, so the large one must have 1,100,012. A row
    // lost or read twice where the halves meet would show in this sum.
    QCOMPARE(L.Rows, Rows + S.Rows);
    for (std::size_t C = 0; C < 3; ++C) {
        QCOMPARE(L.Columns[C].Missing(), S.Columns[C].Missing());
        // SmallRow steps through the small table while At jumps through the large one. The comment
        // entries are passed over before the step, or the two would drift apart.
        std::size_t SmallRow = 0;
        for (const std::size_t At : OddAt) {
            if (At == std::size_t(-1))
                continue;
            const double Want = S.Columns[C].Values[SmallRow++];
            const double Got = L.Columns[C].Values[At];
            // The comparison is exact, unlike QCOMPARE: the quick and the general way have to give
            // the same double. Two missing cells count as equal, which a plain == on NaN would
            // deny.
            QVERIFY2(std::isnan(Want) ? std::isnan(Got) : Got == Want, qPrintable(QString("column %1 row %2").arg(C).arg(At)));
        }
    }
    // The normal rows keep their order across the halves.
    std::size_t Next = 0;
    for (std::size_t I = 0; I < L.Rows; ++I) {
        // OddAt has at most 15 entries, three places of five lines, so a plain search for each of
        // the million rows is cheap enough.
        if (std::find(OddAt.begin(), OddAt.end(), I) != OddAt.end())
            continue;
        // The message is built just for a row that fails. Next moves on over normal rows alone, so
        // a row out of order shows up as a depth that is not the next number.
        if (L.Columns[0].Values[I] != double(Next))
            QFAIL(qPrintable(QString("row %1 holds depth %2, want %3").arg(I).arg(L.Columns[0].Values[I]).arg(Next)));
        ++Next;
    }
    // The loop above shows that the normal rows are in order, but not that they are all there: a
    // table cut off at its end would pass it. This compares their number.
    QCOMPARE(Next, Rows);

    // The same from a file, which is read a piece at a time.
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("large.txt"), Large);
    const TRecord FromFile = ReadRecordFile(Dir.filePath("large.txt").toStdString());
    QCOMPARE(FromFile.Notes, LargeRead.Notes);
    const TRecordTable &F = FromFile.Tables.front();
    QCOMPARE(F.Rows, L.Rows);
    for (std::size_t C = 0; C < 3; ++C) {
        QCOMPARE(F.Columns[C].Missing(), L.Columns[C].Missing());
        // The lengths are compared first, since the loop below indexes both columns by the row.
        QCOMPARE(F.Columns[C].Values.size(), L.Columns[C].Values.size());
        for (std::size_t I = 0; I < F.Rows; ++I) {
            const double Want = L.Columns[C].Values[I], Got = F.Columns[C].Values[I];
            // The condition is true when the values differ: where a missing cell is wanted,
            // anything but NaN is wrong, and otherwise any unequal number is, a NaN included.
            if (std::isnan(Want) ? !std::isnan(Got) : Got != Want)
                QFAIL(qPrintable(QString("from the file: column %1 row %2 holds %3, want %4").arg(C).arg(I).arg(Got).arg(Want)));
        }
    }
}

void TestNoaaTemplate::lineEnds_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("mixed");
    // The ends under test are applied to the header lines as well as the rows, so title, variable
    // lines and data must all be split in the same way.
    QTest::newRow("LF") << "\n" << false;
    QTest::newRow("CR LF") << "\r\n" << false;
    QTest::newRow("CR alone") << "\r" << false;
    QTest::newRow("CR LF and LF") << "\r\n" << true;
    QTest::newRow("CR and LF") << "\r" << true;
}

void TestNoaaTemplate::lineEnds()
{
    QFETCH(QString, lineEnd);
    QFETCH(bool, mixed);
    // The short-row fixture with other line ends: every other line keeps its LF when mixed.
    const std::string Lf = testutil::ReadFile(Fixture("noaa_short_row.txt"));
    std::string Text;
    int Line = 0;
    for (const char C : Lf) {
        if (C != '\n')
            Text += C;
        else
            Text += mixed && ++Line % 2 ? std::string("\n") : lineEnd.toStdString();
    }
    const TRecord R = ReadNoaaTemplateText("ends.txt", Text);
    QCOMPARE(QString::fromStdString(R.Title), QString("Short row test"));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"depth", "age", "d18O"}));
    QCOMPARE(QString::fromStdString(T.Columns[2].Unit), QString("permil"));
    QCOMPARE(T.Columns[0].Values, (TColumnValues{10, 11, 12}));
    QCOMPARE(T.Columns[2].Values[0], -40.1);
    QVERIFY(std::isnan(T.Columns[2].Values[1]));
    QCOMPARE(T.Columns[2].Values[2], -40.3);
}

// Rows of three tab-parted cells in every shape a number takes, with empty cells, the file's
// missing value written several ways, every line end and a last row with or without one:
// each column holds, bit for bit, what the row's own cells say (std::from_chars of the cell;
// missing for an empty cell or the missing value), and every row is counted once. Rows the
// quick way declines (a blank around a number, a plus sign) sit among those it takes.
void TestNoaaTemplate::tabRows_readAsTheirCells_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("lastEnded");
    // 9007199254740993 is 2^53 + 1, which a double can't hold: it lies midway between two doubles
    // and rounds to 9007199254740992. -0 has to keep its sign. -999.5 and 999 are near the missing
    // value and must stay numbers, while -999, -999.0 and -999.00 are all missing.
    const QStringList Shapes = {"-51.03\t277.82\t0.12",
                                "5.\t.5\t-.25",
                                "0\t-0\t-0.0",
                                "00012.500\t1234567.1234567\t12345678",
                                "123456789012345\t1234567890123456\t9007199254740993",
                                "1.5e3\t-2E-2\t0.000000000000001",
                                "10099.999\t805668.87\t1",
                                "1\t\t3",
                                "\t2\t",
                                "-999\t-999.0\t-999.00",
                                "4\t-999.5\t999",
                                " 7\t8 \t+9",
                                "11\t12\t13"};
    for (const char *End : {"\n", "\r\n", "\r"}) {
        // The test names spell the ends out, as a raw CR or LF in a name would break up the test
        // log.
        const QString Name = QString(End) == "\n" ? "LF" : QString(End) == "\r" ? "CR" : "CR LF";
        QTest::addRow("%s, last row ended", qPrintable(Name)) << Shapes << QString(End) << true;
        // Without an end after the last row the text stops right behind the final "13", so the
        // reader must finish that number at the end of the text and not look beyond it.
        QTest::addRow("%s, last row not ended", qPrintable(Name)) << Shapes << QString(End) << false;
    }
    // A long run of rows with one the quick way leaves to the general way (a trailing tab)
    // in the middle: the rows after it are still read the quick way, each where it belongs.
    QStringList Many;
    for (int I = 0; I < 700; ++I)
        Many << QString("%1.%2\t%3\t-%4.25").arg(I).arg(I % 1000, 3, 10, QChar('0')).arg(I * 7).arg(I % 13);
    // This row has four cells, 1, -999 and two empty ones, of which the test compares the first
    // three: a number and two missing. It makes 701 rows in all, and those after it sit one index
    // higher than their I.
    Many.insert(350, "1\t-999\t\t");
    QTest::newRow("700 rows, one with a trailing tab") << Many << "\n" << false;
}

void TestNoaaTemplate::tabRows_readAsTheirCells()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, lineEnd);
    QFETCH(bool, lastEnded);
    const std::string Eol = lineEnd.toStdString();
    std::string Text = "# Tab rows" + Eol + "## depth\tdepth, , , m, , , , ,N" + Eol + "## age\tage, , , yr BP, , , , ,N" +
                       Eol + "## d18O\tdelta 18O, , , permil, , , , ,N" + Eol + "# Missing_Values: -999" + Eol +
                       "depth\tage\td18O" + Eol;
    for (int I = 0; I < rows.size(); ++I)
        Text += rows[I].toStdString() + (I + 1 < rows.size() || lastEnded ? Eol : std::string());
    // The table has to take its missing value from the header line built above, which the expected
    // values below repeat as -999.
    const TRecord R = ReadNoaaTemplateText("tabs.txt", Text);
    QCOMPARE(int(R.Tables.size()), 1);
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(int(T.Rows), int(rows.size()));
    QCOMPARE(int(T.Columns.size()), 3);
    for (int I = 0; I < rows.size(); ++I) {
        // split keeps empty parts, so "1\t\t3" gives three cells and the 3 stays in the third
        // column.
        const QStringList Cells = rows[I].split('\t');
        for (int C = 0; C < 3; ++C) {
            const std::string Cell = C < Cells.size() ? Cells[C].trimmed().toStdString() : std::string();
            double Want = NAN;
            if (!Cell.empty()) {
                // std::from_chars accepts a minus sign but no plus, so the plus is stepped over.
                // The reader is expected to take "+9" as 9.
                const char *B = Cell.data() + (Cell[0] == '+' ? 1 : 0);
                const auto Read = std::from_chars(B, Cell.data() + Cell.size(), Want);
                // This checks the test's own row: a cell that from_chars could not use to its last
                // character would give a wrong expectation, and the reader would be blamed for it.
                QVERIFY2(Read.ec == std::errc() && Read.ptr == Cell.data() + Cell.size(), Cell.c_str());
                if (Want == -999.0)
                    Want = NAN;
            }
            const double Got = T.Columns[C].Values[static_cast<std::size_t>(I)];
            // The bytes are compared because == finds 0.0 and -0.0 equal. NaN is dealt with first,
            // as a missing cell may be any of several bit patterns.
            const bool Same = std::isnan(Want) ? std::isnan(Got) : std::memcmp(&Got, &Want, sizeof Got) == 0;
            // Seventeen significant digits are enough to tell any two doubles apart, so a
            // difference in the last bit shows in the message. Rows and columns are counted from 1
            // there.
            QVERIFY2(Same, qPrintable(QString("row %1, column %2 (\"%3\"): read %4")
                                          .arg(I + 1)
                                          .arg(C + 1)
                                          .arg(QString::fromStdString(Cell))
                                          .arg(Got, 0, 'g', 17)));
        }
    }
}

void TestNoaaTemplate::textColumns()
{
    const TRecord R = ReadFile(Fixture("noaa_text_column.txt"));
    const TRecordTable &T = R.Tables.front();
    const TRecordColumn *Sample = FindColumn(T, "SampleID");
    // The role follows what the cells hold and not the declared type alone. The fixture has a
    // column for each case: declared text and read as text, declared numbers but read as text, and
    // declared text but read as ages.
    QCOMPARE(Sample->Role, TRecordRole::Text);
    QCOMPARE(Sample->Texts, (std::vector<std::string>{"DSS 15.8", "DE08 2", "DSS 132", "DSS 134"}));
    // Declared numeric, but words: text, with its empty cell missing.
    const TRecordColumn *Lab = FindColumn(T, "lab");
    QCOMPARE(Lab->Role, TRecordRole::Text);
    QCOMPARE(Lab->Texts, (std::vector<std::string>{"CSIRO", "CSIRO", "Bern", ""}));
    QCOMPARE(int(Lab->Missing()), 1);
    // Declared text, but numbers but for "firn": numbers, "firn" missing.
    const TRecordColumn *Ice = FindColumn(T, "age_ice");
    QCOMPARE(Ice->Role, TRecordRole::Age);
    QCOMPARE(Ice->AgeKind, TAgeKind::Ice);
    QVERIFY(std::isnan(Ice->Values[0]));
    QCOMPARE(Ice->Values[3], 115.0);
    // Overruling the file's declaration is noted under the column's name, so the change can be
    // seen by the user.
    QVERIFY(AnyNoteHas(R, "age_ice is declared as text"));
    QCOMPARE(FindColumn(T, "age_CO2")->AgeKind, TAgeKind::Gas);
}

void TestNoaaTemplate::spaceAfterName()
{
    const TRecord R = ReadFile(Fixture("noaa_space_after_name.txt"));
    const TRecordTable &T = R.Tables.front();
    // The space between the name and the rest of its variable line must go into neither. Left on
    // the name, it would keep the description from being matched to the column, and unit and
    // description would be empty.
    QCOMPARE(QString::fromStdString(T.Columns[0].Unit), QString("cm"));
    QCOMPARE(QString::fromStdString(T.Columns[0].Description), QString("depth"));
    QCOMPARE(QString::fromStdString(T.Columns[1].Unit), QString("years AD"));
    QCOMPARE(QString::fromStdString(T.Columns[2].Unit), QString("ppm"));
    QCOMPARE(T.Columns[0].Role, TRecordRole::Depth);
    QCOMPARE(T.Columns[1].Role, TRecordRole::Age);
    QVERIFY(std::isnan(T.Columns[1].Values[0])); // "firn" in a number column
    QVERIFY(std::isnan(T.Columns[2].Values[1])); // "NaN"
    QCOMPARE(T.Columns[2].Values[2], 281.5);
    QVERIFY(AnyNoteHas(R, "\"firn\""));
}

void TestNoaaTemplate::missingValueLabels_data()
{
    QTest::addColumn<QString>("file");
    // Each row is named after the label and token in its fixture. The spellings differ in
    // underscore, case and singular or plural, and all have to be known as the same setting.
    QTest::newRow("Missing_Values: -999") << "noaa_missing_underscore.txt";
    QTest::newRow("Missing Values: -9999") << "noaa_missing_space.txt";
    QTest::newRow("Missing_Value: -99") << "noaa_missing_singular.txt";
    QTest::newRow("Missing values: -999.0, cell -999") << "noaa_missing_lower.txt";
    QTest::newRow("empty token, empty cell") << "noaa_missing_empty.txt";
}

void TestNoaaTemplate::missingValueLabels()
{
    QFETCH(QString, file);
    const TRecord R = ReadFile(Fixture(file));
    const TRecordColumn &Ch4 = R.Tables.front().Columns[1];
    // The token is a number: read as a value, were the label not known.
    QCOMPARE(Ch4.Values[0], 700.5);
    // The middle cell holds the file's own missing value. The numbers on both sides of it show
    // that the label has not swallowed a neighbour.
    QVERIFY(std::isnan(Ch4.Values[1]));
    QCOMPARE(Ch4.Values[2], 650.0);
    QCOMPARE(int(Ch4.Count()), 2);
    QCOMPARE(int(Ch4.Missing()), 1);
    // A cell marked by the file's own missing value is expected, so it gives no note. A word such
    // as "firn", which the header does not announce, does give one.
    QVERIFY(R.Notes.empty());
}

void TestNoaaTemplate::chronologyTableBeforeData()
{
    const TRecord R = ReadFile(Fixture("noaa_chronology_table.txt"));
    QCOMPARE(int(R.Tables.size()), 2);
    // The data table is put first although the chronology stands before it in the file: the order
    // of Tables is by purpose, not by place. A reader that took the first table it met for the
    // data would fail here.
    QCOMPARE(Names(R.Tables[0]), (QStringList{"depth_top", "d18O"}));
    QCOMPARE(R.Tables[0].Rows, std::size_t(4));
    QVERIFY(std::isnan(R.Tables[0].Columns[1].Values[1]));
    const TRecordTable &Chron = R.Tables[1];
    QCOMPARE(QString::fromStdString(Chron.Name), QString("chronology"));
    QCOMPARE(Names(Chron), (QStringList{"Depth", "age14C", "Labcode"}));
    QCOMPARE(QString::fromStdString(Chron.Columns[0].Unit), QString("cm"));
    QCOMPARE(QString::fromStdString(Chron.Columns[1].Unit), QString("years before 1950"));
    QCOMPARE(Chron.Columns[1].Role, TRecordRole::Age);
    // The age is missing but the table keeps its row, so the third lab code is still at index 2.
    QVERIFY(std::isnan(Chron.Columns[1].Values[1])); // ">modern"
    QCOMPARE(Chron.Columns[2].Role, TRecordRole::Text);
    QCOMPARE(QString::fromStdString(Chron.Columns[2].Texts[2]), QString("CAMS-3"));
}

void TestNoaaTemplate::recognised_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isTemplate");
    // One telling line is enough: a variable line, a version, a missing-value label or the remark
    // about data lines. It may follow blank lines or even a table, but the first line with text
    // has to begin with "#". A bare "#" comment proves nothing, as CSV files have those too, and
    // neither do "##" lines with no name on them.
    QTest::newRow("variable line") << QByteArray("# Title\n##age\tage,,,yr BP,,,,,N\nage\n1\n") << true;
    QTest::newRow("version line") << QByteArray("# Title\n# Template Version 2.0\n") << true;
    QTest::newRow("missing values line") << QByteArray("\n\n# T\n# Missing Values: nan\na\tb\n") << true;
    QTest::newRow("table before the signs")
        << QByteArray("# T\nDepth age\n1 2\n# Data lines follow (have no #)\n") << true;
    QTest::newRow("commented CSV") << QByteArray("# exported\na,b\n1,2\n") << false;
    QTest::newRow("prose") << QByteArray("Vostok ice core\n## not at the start\n") << false;
    QTest::newRow("hashes only") << QByteArray("#\n##\n## \n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestNoaaTemplate::recognised()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isTemplate);
    // The length is passed along with the pointer, so the view does not depend on a closing zero,
    // and the empty case is a view of length 0.
    QCOMPARE(IsNoaaTemplateText(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))), isTemplate);
}

void TestNoaaTemplate::errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // The message starts with the name given to the reader, here "noaa.txt". The text has header
    // lines alone, so there is no line to point at and the message gives no number.
    QTest::newRow("no table") << QByteArray("# T\n## age\tage,,,yr,,,,,N\n# Missing_Values: nan\n")
                              << "noaa.txt: no data table: the \"#\" header lines are not followed by a line of column "
                                 "names and rows of data";
    QTest::newRow("header, no rows") << QByteArray("# T\n## age\tage,,,yr,,,,,N\nage\n\n")
                                     << "noaa.txt: line 3: no data rows under the line of column names";
}

void TestNoaaTemplate::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // ErrorOf runs the call and hands back the message of the error it raised, or nothing if the
    // reading went through. The record itself is not wanted.
    const std::optional<QString> What = ErrorOf([&] {
        ReadNoaaTemplateText("noaa.txt", std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    });
    QVERIFY2(What.has_value(), "no error");
    // The whole message is compared, so a change of wording in the reader has to be repeated in
    // the rows above.
    QCOMPARE(*What, message);
}

// The guiless main sets up a core application without a display, so the test can run on a machine
// with no screen. The generated .moc file is included below because the Q_OBJECT class is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNoaaTemplate)
#include "tst_noaatemplate.moc"
