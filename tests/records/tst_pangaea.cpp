// The reader of PANGAEA tab-delimited exports: the published exports in the shared archive
// folder (expectations read off the files themselves), small fixtures of each quirk, and
// broken files.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordReader.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>

// Checks ReadPangaeaText and IsPangaeaText by comparing the records they build with expected
// names, units, roles, counts and values. Qt Test runs each slot once per row of the matching
// _data slot, and QFETCH picks the row's cells by column name and type. Tests on published exports
// take their text from PublishedText and skip when it comes back empty, while fixture tests go
// through ReadFixture, which throws instead. The remaining tests build their input inline. Each
// test reads its own record, so the order of the slots does not matter.
class TestPangaea : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots through the meta-object. A slot whose name ends in _data is not a
    // test itself but fills the table for the slot named before the suffix, so the two names have
    // to change together.
    void blankLinesAmongRows();
    void recognises_data();
    void recognises();
    void publishedFiles_data();
    void publishedFiles();
    void publishedColumns_data();
    void publishedColumns();
    void lineEndsAndByteOrderMarkDoNotMatter();
    void repeatedNamesStayApart();
    void emptyCellsAndTextColumns();
    void eventsAndContinuationLines();
    void citationFields_data();
    void citationFields();
    void brokenFiles_data();
    void brokenFiles();
};

namespace {

using namespace recordtest;

// The published export, read as the program reads it, or a skip when it is not here.
std::string PublishedText(const QString &Name)
{
    const QString Dir = ArchiveDir("pangaea");
    // Both early returns give an empty string, which callers take as the sign to skip. A file that
    // exists but reads as empty therefore also leads to a skip, not to a failure.
    if (Dir.isEmpty())
        return {};
    // The result of ArchiveDir is used as the parent folder, so the subfolder name is added here
    // as well.
    const QString Path = Dir + "/pangaea/" + Name;
    if (!QFileInfo::exists(Path))
        return {};
    return testutil::ReadFile(Path);
}

// Reads a small fixture through the same entry point as the published files. Unlike PublishedText,
// it throws when there is no text, so a lost fixture cannot pass unnoticed as a skipped test.
TRecord ReadFixture(const QString &Name)
{
    const QString Path = Fixture(Name);
    const std::string Text = testutil::ReadFile(Path);
    if (Text.empty())
        throw ERecordError("fixture missing: " + Path.toStdString());
    return ReadPangaeaText(Path.toStdString(), Text);
}

// Every column of a loaded table has one value (or text) per row.
void CheckShape(const TRecordTable &T)
{
    // A failed QCOMPARE or QVERIFY by default returns only from this helper. The calling test is
    // then marked as failed but goes on with its next line.
    for (const TRecordColumn &C : T.Columns) {
        if (C.Numeric()) {
            // An empty number cell still takes a place in Values, as NaN, so the size equals the
            // row count even in columns with gaps.
            QCOMPARE(C.Values.size(), T.Rows);
            QVERIFY(C.Texts.empty());
        } else {
            // In a text column an empty cell is an empty string, again one entry per row.
            QCOMPARE(C.Texts.size(), T.Rows);
            QVERIFY(C.Values.empty());
        }
    }
}

} // namespace

void TestPangaea::recognises_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pangaea");
    QTest::newRow("export") << "/* DATA DESCRIPTION:\nCitation:\tx\n*/\n" << true;
    QTest::newRow("CR LF") << "/* DATA DESCRIPTION:\r\nCitation:\tx\r\n*/\r\n" << true;
    QTest::newRow("blank lines first") << "\n\n  /* DATA DESCRIPTION:\n*/\n" << true;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF/* DATA DESCRIPTION:\n*/\n" << true;
    // A comment opening that is only similar is not enough: "DATA:" without "DESCRIPTION" must be
    // refused.
    QTest::newRow("another comment") << "/* DATA:\n*/\n" << false;
    QTest::newRow("NOAA template") << "# Title\n#-----\n" << false;
    // A plain tab-delimited table is refused too, since it is the header comment and not the tabs
    // that marks an export.
    QTest::newRow("tab table") << "depth\tage\n1\t2\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPangaea::recognises()
{
    QFETCH(QString, text);
    QFETCH(bool, pangaea);
    QCOMPARE(IsPangaeaText(text.toStdString()), pangaea);
}

// One row per published export. The lists for names, units and roles run in parallel in file
// order, so entry 3 of each describes the same column, and a column without a unit has an empty
// string in its place.
void TestPangaea::publishedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<int>("missing"); // empty cells in the whole table
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<QString>("site");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    const QString Permil = "‰ SMOW";
    // Five columns are called δ18O H2O and three MAAT. The first of each group keeps the bare
    // name, and the later ones carry a text in brackets.
    QTest::newRow("Agassiz: one name, told apart by comments")
        << "agassiz_d18o_lecavalier2017.tab" << 481
        << QStringList{"Age",
                       "δ18O H2O",
                       "MAAT",
                       "MAAT (2 sigma upper)",
                       "MAAT (2 sigma lower)",
                       "δ18O H2O (Agassiz alt cor)",
                       "δ18O H2O (filter)",
                       "δ18O H2O (upper corrected)",
                       "δ18O H2O (lower corrected)"}
        << QStringList{"ka BP", Permil, "°C", "°C", "°C", Permil, Permil, Permil, Permil}
        << QStringList{"age", "value", "value", "value", "value", "value", "value", "value", "value"} << 0
        << "Oxygen isotope ratio and reconstructed temperature record from the Agassiz ice cap, Greenland"
        << "10.1594/PANGAEA.904113"
        << "Agassiz_IceCap" << 80.66667 << -73.5;
    // The asterisks in g/cm**2/a belong to the unit and must come through whole, although " * "
    // also separates fields in the header lines.
    QTest::newRow("GRIP: ** in a unit") << "grip_accumulation_hammer1999.tab" << 5425
                                        << QStringList{"Depth ice/snow", "Age", "Acc rate", "Thickness"}
                                        << QStringList{"m", "ka BP", "g/cm**2/a", "m"}
                                        << QStringList{"depth", "age", "value", "value"} << 0
                                        << "GRIP Accumulation Rates"
                                        << "10.1594/PANGAEA.55084"
                                        << "GRIP" << 72.58722 << -37.64222;
    // A column of errors in the unit ± has the role value even when it belongs to an age: "Age" in
    // a AD/CE is an age, "Age e" next to it is not. The 5 missing cells are counted over text and
    // number columns together.
    QTest::newRow("MD98-2177: text columns, >modern")
        << "md98-2177_radiocarbon_khider2011.tab" << 6
        << QStringList{"Depth sed", "Lab", "Lab label", "Age dated", "Age dated std dev", "Age", "Age e", "Comm"}
        << QStringList{"m", "", "", "ka", "±", "a AD/CE", "±", ""}
        << QStringList{"depth", "text", "text", "age", "value", "age", "value", "text"} << 5
        << "(Table 2) Age determination of sediment core MD98-2177 [dataset]"
        << "10.1594/PANGAEA.830587"
        << "MD98-2177 (MD982177)" << 1.4 << 119.08;
    // The brackets of [NH4]+ and [NO3]- stay in the name, while the unit µmol/l is taken off it.
    // The 17286 missing cells are out of 14 columns of 20545 rows, and publishedColumns_data
    // splits off some of them, such as 1422 for Cond.
    QTest::newRow("NEEM: CR LF, empty cells, brackets in names")
        << "neem2011s1_aerosol_sigl2022.tab" << 20545 << QStringList{"Depth ice/snow",
                                                                     "Age",
                                                                     "Cond",
                                                                     "[NH4]+",
                                                                     "[NO3]-",
                                                                     "BC",
                                                                     "Acidity",
                                                                     "Na",
                                                                     "Mg",
                                                                     "S",
                                                                     "Ca",
                                                                     "Mn",
                                                                     "Sr",
                                                                     "Ce"}
        << QStringList{"m",     "a AD/CE", "µS/m",  "µmol/l", "µmol/l", "µg/kg", "µeq/l",
                       "µg/kg", "µg/kg",   "µg/kg", "µg/kg",  "µg/kg",  "µg/kg", "µg/kg"}
        << QStringList{"depth", "age",   "value", "value", "value", "value", "value",
                       "value", "value", "value", "value", "value", "value", "value"}
        << 17286
        << "NEEM-2011-S1 ice-core aerosol record (conductivity, NH4, NO3, BC, acidity, Na, Mg, S, Ca, Mn, Sr, Ce) in "
           "NW-Greenland at 2 cm resolution from 86-1997 CE on the annual-layer counted NS1-2011 chronology [dataset]"
        << "10.1594/PANGAEA.940553"
        << "NEEM-2011-S1 (NEEMS1)" << 77.45 << -51.06;
    // Ages counted back from 2000 (b2k) get the role age just as those in ka BP or a AD/CE do, and
    // the unit is kept as written.
    QTest::newRow("NGRIP: ka b2k") << "ngrip_accumulation_gkinis2014.tab" << 3227
                                   << QStringList{"Depth ice/snow", "Age", "Acc rate ice per year", "Ann layer thick"}
                                   << QStringList{"m", "ka b2k", "m/a", "m"}
                                   << QStringList{"depth", "age", "value", "value"} << 0
                                   << "Accumulation reconstruction using a DJ model for the NorthGRIP site"
                                   << "10.1594/PANGAEA.871564"
                                   << "NGRIP" << 75.1 << -42.32;
}

void TestPangaea::publishedFiles()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(QStringList, names);
    QFETCH(QStringList, units);
    QFETCH(QStringList, roles);
    QFETCH(int, missing);
    QFETCH(QString, title);
    QFETCH(QString, doi);
    QFETCH(QString, site);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const std::string Text = PublishedText(file);
    // Without the archive the row is skipped, so a run on a machine that lacks it checks the
    // reader only against fixtures and inline texts.
    if (Text.empty())
        QSKIP(qPrintable("the published export " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));

    const TRecord R = ReadPangaeaText(file.toStdString(), Text);
    QCOMPARE(QString::fromStdString(R.Format), QString("PANGAEA"));
    QCOMPARE(QString::fromStdString(R.FileName), file);
    QCOMPARE(QString::fromStdString(R.Title), title);
    QCOMPARE(QString::fromStdString(R.Doi), doi);
    QCOMPARE(QString::fromStdString(R.Site), site);
    // QCOMPARE on doubles allows a tiny relative difference, so coordinates need not match to the
    // last bit.
    QCOMPARE(R.Latitude, latitude);
    QCOMPARE(R.Longitude, longitude);
    QVERIFY(QString::fromStdString(R.Citation).contains(doi));
    QCOMPARE(R.Tables.size(), std::size_t(1));
    const TRecordTable &T = R.Tables[0];
    QCOMPARE(QString::fromStdString(T.Kind), QString("data"));
    QVERIFY(T.Loaded);
    // QCOMPARE is strict about types, so the int from the data table is cast to the type of Rows.
    QCOMPARE(T.Rows, std::size_t(rows));
    // The lists are compared whole, so a column that is lost, added or out of order fails here
    // before the per-column checks.
    QCOMPARE(Names(T), names);
    QCOMPARE(Units(T), units);
    QCOMPARE(Roles(T), roles);
    CheckShape(T);
    std::size_t Missing = 0;
    for (const TRecordColumn &C : T.Columns) {
        // Missing() counts empty text cells as well as NaN values, and the sum must match the
        // table-wide number of the data row.
        Missing += C.Missing();
        QVERIFY2(!C.Description.empty(), C.Name.c_str()); // each has its parameter line
    }
    QCOMPARE(Missing, std::size_t(missing));
}

// Each row picks one column by its index from 0. List number columns only: a text column has an
// empty Values, and publishedColumns reads the first and last entry of it. Count and missing must
// add up to the rows of the file, as in 19123 + 1422 = 20545 for NEEM Cond.
void TestPangaea::publishedColumns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");

    // As first or last value, NaN stands for an empty cell in that row, as at both ends of the
    // NEEM chemistry columns listed here.
    const double NaN = std::nan("");
    QTest::newRow("Agassiz age") << "agassiz_d18o_lecavalier2017.tab" << 0 << 481 << 0 << 0.0 << 12.0 << 0.0 << 12.0;
    QTest::newRow("Agassiz MAAT (2 sigma upper)")
        << "agassiz_d18o_lecavalier2017.tab" << 3 << 481 << 0 << -18.553 << 9.39 << 3.865 << -10.41;
    QTest::newRow("Agassiz d18O (lower corrected)")
        << "agassiz_d18o_lecavalier2017.tab" << 8 << 481 << 0 << -37.667678 << -25.044403 << -26.38 << -34.281918;
    // BP counts back from 1950, so -0.039 ka BP is 39 years later, in 1989. Negative ages are
    // valid data and must not be taken for missing cells.
    QTest::newRow("GRIP negative ages") << "grip_accumulation_hammer1999.tab" << 1 << 5425 << 0 << -0.039 << 248.763
                                        << -0.039 << 248.763;
    QTest::newRow("GRIP depth") << "grip_accumulation_hammer1999.tab" << 0 << 5425 << 0 << 0.0 << 2983.2 << 0.0
                                << 2983.2;
    QTest::newRow("GRIP acc rate") << "grip_accumulation_hammer1999.tab" << 2 << 5425 << 0 << 0.047 << 0.268 << 0.249
                                   << 0.19;
    QTest::newRow("MD98 depth") << "md98-2177_radiocarbon_khider2011.tab" << 0 << 6 << 0 << 0.0 << 1.3 << 0.0 << 1.3;
    // The minimum 0.0 is neither the first value (1852) nor the last (168), so it can only come
    // from looking at the rows between.
    QTest::newRow("MD98 age AD") << "md98-2177_radiocarbon_khider2011.tab" << 5 << 6 << 0 << 0.0 << 1852.0 << 1852.0
                                 << 168.0;
    QTest::newRow("MD98 age error") << "md98-2177_radiocarbon_khider2011.tab" << 6 << 6 << 0 << 0.0 << 136.0 << 51.0
                                    << 100.0;
    // Calendar years fall as depth grows, from 2007.957 to 86.542. The first and last values show
    // that rows stay in file order and are not sorted by age.
    QTest::newRow("NEEM age, descending")
        << "neem2011s1_aerosol_sigl2022.tab" << 1 << 20545 << 0 << 86.542 << 2007.957 << 2007.957 << 86.542;
    QTest::newRow("NEEM Cond") << "neem2011s1_aerosol_sigl2022.tab" << 2 << 19123 << 1422 << 0.45 << 13.895 << NaN
                               << NaN;
    QTest::newRow("NEEM [NH4]+") << "neem2011s1_aerosol_sigl2022.tab" << 3 << 19127 << 1418 << -0.688 << 19.225 << NaN
                                 << NaN;
    QTest::newRow("NEEM Acidity") << "neem2011s1_aerosol_sigl2022.tab" << 6 << 18186 << 2359 << -0.651 << 33.179 << NaN
                                  << NaN;
    QTest::newRow("NEEM Ce") << "neem2011s1_aerosol_sigl2022.tab" << 13 << 19239 << 1306 << 0.0001 << 0.66321 << NaN
                             << NaN;
    QTest::newRow("NGRIP age") << "ngrip_accumulation_gkinis2014.tab" << 1 << 3227 << 0 << 0.0669 << 16.0052 << 0.0669
                               << 16.0052;
    QTest::newRow("NGRIP layer") << "ngrip_accumulation_gkinis2014.tab" << 3 << 3227 << 0 << 0.0198 << 0.303 << 0.303
                                 << 0.0242;
}

void TestPangaea::publishedColumns()
{
    QFETCH(QString, file);
    QFETCH(int, column);
    QFETCH(int, count);
    QFETCH(int, missing);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, first);
    QFETCH(double, last);
    const std::string Text = PublishedText(file);
    if (Text.empty())
        QSKIP(qPrintable("the published export " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));
    const TRecord R = ReadPangaeaText(file.toStdString(), Text);
    // C refers into R, so R has to stay alive as a named object until the last check. The at()
    // calls throw on a wrong index instead of reading past the end.
    const TRecordColumn &C = R.Tables.at(0).Columns.at(static_cast<std::size_t>(column));
    QCOMPARE(C.Count(), std::size_t(count));
    QCOMPARE(C.Missing(), std::size_t(missing));
    // The expected minimum and maximum are ordinary numbers even for columns with gaps, so they
    // are taken over the filled cells only. An expected 0.0 has to be met exactly, because the
    // tolerance of QCOMPARE is relative.
    QCOMPARE(MinOf(C), min);
    QCOMPARE(MaxOf(C), max);
    // The first and last rows, NaN where the cell is empty.
    QCOMPARE(std::isnan(C.Values.front()), std::isnan(first));
    // The line above has settled that both are NaN or neither is, so the number is compared only
    // when there is one.
    if (!std::isnan(first))
        QCOMPARE(C.Values.front(), first);
    QCOMPARE(std::isnan(C.Values.back()), std::isnan(last));
    if (!std::isnan(last))
        QCOMPARE(C.Values.back(), last);
}

void TestPangaea::lineEndsAndByteOrderMarkDoNotMatter()
{
    // The NGRIP export has LF line ends and no byte order mark; the same with CR LF and a
    // byte order mark reads the same.
    const std::string Text = PublishedText("ngrip_accumulation_gkinis2014.tab");
    if (Text.empty())
        QSKIP("the published NGRIP export is not here (set ICECORE_ARCHIVE_DATA)");
    // Guards the premise of the test: with carriage returns already in the text, the two readings
    // would no longer stand for two kinds of line end.
    QVERIFY(Text.find('\r') == std::string::npos);
    const TRecord Lf = ReadPangaeaText("lf.tab", Text);
    const TRecord CrLf = ReadPangaeaText("crlf.tab", "\xEF\xBB\xBF" + testutil::ToCrLf(Text)); // and a BOM
    // A carriage return that stayed on a line would show in strings taken from its end, which is
    // why texts are compared here and not only numbers.
    QCOMPARE(CrLf.Title, Lf.Title);
    QCOMPARE(CrLf.Citation, Lf.Citation);
    QCOMPARE(CrLf.Tables.at(0).Rows, Lf.Tables.at(0).Rows);
    for (std::size_t C = 0; C < Lf.Tables[0].Columns.size(); ++C) {
        QCOMPARE(CrLf.Tables[0].Columns[C].Name, Lf.Tables[0].Columns[C].Name);
        QCOMPARE(CrLf.Tables[0].Columns[C].Unit, Lf.Tables[0].Columns[C].Unit);
        QCOMPARE(CrLf.Tables[0].Columns[C].Description, Lf.Tables[0].Columns[C].Description);
        // NaN never equals NaN, so a plain == suits this export because it has no empty cells (0
        // missing in publishedFiles_data). An export with gaps would need a comparison that treats
        // two NaN cells as equal.
        QVERIFY(CrLf.Tables[0].Columns[C].Values == Lf.Tables[0].Columns[C].Values);
    }
}

void TestPangaea::repeatedNamesStayApart()
{
    // Three columns share one short name, two of them with the same comment; two more share
    // another name with no comment at all.
    const TRecord R = ReadFixture("pangaea_repeated_names.tab");
    const TRecordTable &T = R.Tables.at(0);
    // A comment is added in brackets first, and a number only if the name is still taken. The
    // second and third δ18O H2O both become "δ18O H2O (corrected)", so the later one gets " #2",
    // while TTT has no comment and goes straight to "TTT #2".
    QCOMPARE(Names(T), (QStringList{"Depth ice/snow", "δ18O H2O", "δ18O H2O (corrected)", "δ18O H2O (corrected) #2",
                                    "TTT", "TTT #2"}));
    QCOMPARE(Units(T), (QStringList{"m", "‰ SMOW", "‰ SMOW", "‰ SMOW", "°C", "°C"}));
    QCOMPARE(Roles(T), (QStringList{"depth", "value", "value", "value", "value", "value"}));
    // Each column keeps its own values and its own parameter line.
    QCOMPARE(T.Columns[2].Values, (TColumnValues{-40.02, -41.20, -39.77}));
    QCOMPARE(T.Columns[3].Values, (TColumnValues{-40.05, -41.22, -39.80}));
    QCOMPARE(T.Columns[5].Values, (TColumnValues{-51.0, -52.5, -50.7}));
    // The description leaves out unit and short name, which the column holds in its own fields,
    // and joins the remaining parts with "; ".
    QCOMPARE(QString::fromStdString(T.Columns[1].Description), QString("δ18O, water; PI: Doe, Jane"));
    QCOMPARE(QString::fromStdString(T.Columns[3].Description),
             QString("δ18O, water; COMMENT: corrected; PI: Doe, Jane"));
    QCOMPARE(QString::fromStdString(T.Columns[0].Description), QString("DEPTH, ice/snow"));
    // A year with a letter ("2020a") still marks where the title starts.
    QCOMPARE(QString::fromStdString(R.Title), QString("Stable isotopes of a test firn core"));
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1594/PANGAEA.000001"));
    QCOMPARE(R.Latitude, -75.1);
    QCOMPARE(R.Longitude, 123.35);
}

void TestPangaea::emptyCellsAndTextColumns()
{
    // CR LF; a lab name with a comma; labels that are numbers in one row; ">modern" in a
    // numeric age column; empty cells; a line holding only a tab; a row longer than the header.
    const TRecord R = ReadFixture("pangaea_empty_cells_text.tab");
    const TRecordTable &T = R.Tables.at(0);
    // The line with only a tab adds no row, and the extra cells of the overlong row add no column,
    // as the six names below show.
    QCOMPARE(T.Rows, std::size_t(4));
    CheckShape(T);
    QCOMPARE(Names(T), (QStringList{"Depth sed", "Lab", "Sample label", "Age dated", "Age dated std dev", "Comm"}));
    QCOMPARE(Roles(T), (QStringList{"depth", "text", "text", "age", "value", "text"}));
    // Only tabs separate cells, so the comma stays inside the text.
    QCOMPARE(T.Columns[1].Texts.at(0), std::string("University of Somewhere, Radiocarbon Lab"));
    // One label that is not a number makes the whole column text, so "1002" is kept as a string
    // and the empty third cell as an empty string.
    QCOMPARE(T.Columns[2].Texts, (std::vector<std::string>{"T2-001", "1002", "", "T2-004"}));
    QCOMPARE(T.Columns[2].Missing(), std::size_t(1));
    // ">modern" is no age: missing, and a note says so.
    QCOMPARE(T.Columns[3].Count(), std::size_t(3));
    QVERIFY(std::isnan(T.Columns[3].Values[1]));
    QCOMPARE(T.Columns[3].Values[3], 1.25);
    QCOMPARE(T.Columns[4].Missing(), std::size_t(1));
    // In a text column ">modern" is ordinary content and is kept. Only the empty strings of the
    // first and third rows count as missing.
    QCOMPARE(T.Columns[5].Texts, (std::vector<std::string>{"", ">modern", "", "reworked"}));
    QCOMPARE(T.Columns[5].Missing(), std::size_t(2));
    const QString Notes = AllNotes(R);
    // The note names the column, the number of cells and one example, so a user can find the value
    // that was left out. On failure qPrintable shows the notes that were there instead.
    QVERIFY2(Notes.contains("column Age dated: 1 cell is not a number (such as \">modern\")"), qPrintable(Notes));
    QVERIFY2(Notes.contains("1 row has more cells than there are column names"), qPrintable(Notes));
    // The citation goes on over its continuation line; title and DOI come from its first.
    QVERIFY(QString::fromStdString(R.Citation)
                .endsWith("In supplement to: Roe, R et al. (2017): A paper. Journal, 1, 1-2, "
                          "https://doi.org/10.1000/xyz"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Radiocarbon dates of core TEST-2 [dataset]"));
    // The citation also holds the DOI of the paper it supplements, 10.1000/xyz, which must not
    // replace that of the data set.
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1594/PANGAEA.000002"));
    QCOMPARE(QString::fromStdString(R.Site), QString("TEST-2 (T2)"));
}

void TestPangaea::eventsAndContinuationLines()
{
    // Two events; an Event column that no parameter line lists (the parameters are matched to
    // the columns by name); date/time texts; a gas age; keys that go on over two lines.
    const TRecord R = ReadFixture("pangaea_events_continuation.tab");
    const TRecordTable &T = R.Tables.at(0);
    QCOMPARE(T.Rows, std::size_t(3));
    CheckShape(T);
    QCOMPARE(Names(T), (QStringList{"Event", "Date/Time", "Depth ice/snow", "Gas age", "δD"}));
    // "Gas age" has the same role as any other age. What sets it apart is AgeKind, checked next.
    QCOMPARE(Roles(T), (QStringList{"text", "text", "depth", "age", "value"}));
    QCOMPARE(T.Columns[3].AgeKind, TAgeKind::Gas);
    // A date stays text exactly as written, although it starts with digits that could be read as
    // the number 2003.
    QCOMPARE(T.Columns[1].Texts.at(2), std::string("2003-12-01T10:30"));
    // With one parameter fewer than columns, matching by position would give Event the text of
    // Date/Time and shift the rest. Matching by name leaves Event without a description and the
    // others right.
    QCOMPARE(T.Columns[0].Description, std::string());
    QCOMPARE(QString::fromStdString(T.Columns[1].Description), QString("DATE/TIME"));
    QCOMPARE(QString::fromStdString(T.Columns[3].Description),
             QString("AGE, gas; COMMENT: age of the air in the bubbles"));
    QCOMPARE(QString::fromStdString(T.Columns[4].Description),
             QString("δD; METHOD/DEVICE: Mass spectrometer; PI: Poe, Anna"));
    QCOMPARE(T.Columns[4].Values, (TColumnValues{-420.5, -421.0, -380.2}));
    // The first event gives site and position; a note says there are more.
    QCOMPARE(QString::fromStdString(R.Site), QString("CORE-A"));
    QCOMPARE(R.Latitude, -72.0);
    QCOMPARE(R.Longitude, 5.0);
    const QString Notes = AllNotes(R);
    QVERIFY2(Notes.contains("2 events"), qPrintable(Notes));
    QVERIFY2(Notes.contains("4 parameters for 5 columns"), qPrintable(Notes));
    // "DOI:" instead of a doi.org address; no "PANGAEA" after the title.
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1594/PANGAEA.000003"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Deuterium of two test cores"));
}

void TestPangaea::citationFields_data()
{
    QTest::addColumn<QString>("header"); // the lines between the opening line and "*/"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<double>("latitude");

    // The title normally starts after the year in brackets. Without one there is no place to cut,
    // so the citation is taken whole, and the DOI stays empty.
    QTest::newRow("no year: the whole citation") << "Citation:\tA collection of test values"
                                                 << "A collection of test values"
                                                 << "" << std::nan("");
    // "(ed.)" is in brackets but is no year, so the title starts only after "(1999):". It ends
    // before ". PANGAEA".
    QTest::newRow("brackets before the year")
        << "Citation:\tX, Y (ed.) (1999): Title here. PANGAEA, https://doi.org/10.1594/P.1"
        << "Title here"
        << "10.1594/P.1" << std::nan("");
    // The title may not end at the first full stop, or "e.g." would cut it short.
    QTest::newRow("full stop inside the title") << "Citation:\tX (2001): Ages, e.g. of ice. PANGAEA, doi:10.1594/P.2"
                                                << "Ages, e.g. of ice"
                                                << "10.1594/P.2" << std::nan("");
    // With no event line, the position comes from the coverage line.
    QTest::newRow("coverage gives the position")
        << "Citation:\tX (2001): T. PANGAEA\nCoverage:\tLATITUDE: -12.500000 * LONGITUDE: 45.000000"
        << "T"
        << "" << -12.5;
    // A latitude must lie within -90 to 90, so 123.0 is dropped and the field stays NaN, without
    // an error.
    QTest::newRow("position out of range left out") << "Event(s):\tE * LATITUDE: 123.0 * LONGITUDE: 5.0"
                                                    << ""
                                                    << "" << std::nan("");
    // A missing citation is no error either: title and DOI stay empty and the table is still read.
    QTest::newRow("no citation") << "License:\tCC-BY-4.0"
                                 << ""
                                 << "" << std::nan("");
}

void TestPangaea::citationFields()
{
    QFETCH(QString, header);
    QFETCH(QString, title);
    QFETCH(QString, doi);
    QFETCH(double, latitude);
    // Wraps the header lines in the smallest export that reads without error, one row under two
    // columns. The line breaks around them are added here, so a data row must not end with its
    // own.
    const QString Text = "/* DATA DESCRIPTION:\n" + header + "\n*/\nDepth [m]\tValue\n1\t2\n";
    const TRecord R = ReadPangaeaText("fields.tab", Text.toStdString());
    QCOMPARE(QString::fromStdString(R.Title), title);
    QCOMPARE(QString::fromStdString(R.Doi), doi);
    QCOMPARE(std::isnan(R.Latitude), std::isnan(latitude));
    if (!std::isnan(latitude))
        QCOMPARE(R.Latitude, latitude);
    // Whatever the header lacks, the one data row must still arrive.
    QCOMPARE(R.Tables.at(0).Rows, std::size_t(1));
}

// The rows hold fragments and not full messages, so the wording may change around them. Each asks
// for the file name, and a line number is listed only where the test insists on one.
void TestPangaea::brokenFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("message"); // parts the message holds

    QTest::newRow("no closing line") << "/* DATA DESCRIPTION:\nCitation:\tx\nDepth [m]\n1\n"
                                     << QStringList{"broken.tab, line 1", "\"*/\""};
    QTest::newRow("nothing after the header") << "\n/* DATA DESCRIPTION:\nCitation:\tx\n*/\n\n"
                                              << QStringList{"broken.tab", "no column header line"};
    QTest::newRow("another file") << "depth,age\n1,2\n" << QStringList{"broken.tab, line 1", "not a PANGAEA export"};
    // An empty text gets the same answer as a foreign file, but no line is asked for, since it has
    // none to point to.
    QTest::newRow("empty file") << "" << QStringList{"broken.tab", "not a PANGAEA export"};
}

void TestPangaea::brokenFiles()
{
    QFETCH(QString, text);
    QFETCH(QStringList, message);
    // ErrorOf runs the reading and hands back the message of the error, or no value when nothing
    // was thrown.
    const std::optional<QString> What = ErrorOf([&] { ReadPangaeaText("broken.tab", text.toStdString()); });
    // This has to come before the loop: it leaves the test when there is no message, and What must
    // not be dereferenced then.
    QVERIFY2(What.has_value(), "no error");
    for (const QString &Part : message)
        QVERIFY2(What->contains(Part), qPrintable(*What));
}

void TestPangaea::blankLinesAmongRows()
{
    // A line of tabs only among the rows is no row, for the number columns as for a text
    // column: every column keeps one cell per row (found by fuzzing).
    const std::string Text = "/* DATA DESCRIPTION:\nCitation:\tX (2001): T.\n"
                             "Parameter(s):\tDEPTH [m] (Depth) * GEOCODE\n\tLab label (Lab label)\n"
                             "\tValue [%] (V)\n*/\nDepth [m]\tLab label\tV [%]\n"
                             "1.0\tA-1\t5\n\t\t\n2.0\t1002\t\n3.0\t\t7.5\n";
    // Of the four lines under the column header, the second holds two tabs and nothing else. The
    // last two each have one empty cell, in different columns, and must stay rows.
    const TRecord R = ReadPangaeaText("blank.tab", Text);
    QCOMPARE(R.Tables.size(), std::size_t(1));
    const TRecordTable &T = R.Tables[0];
    QCOMPARE(T.Rows, std::size_t(3));
    QCOMPARE(T.Columns[1].Role, TRecordRole::Text);
    // If the tab-only line counted for one kind of column and not the other, this list would have
    // four entries against three numbers, and later rows would no longer line up.
    QCOMPARE(T.Columns[1].Texts, (std::vector<std::string>{"A-1", "1002", ""}));
    QCOMPARE(T.Columns[0].Values, (TColumnValues{1.0, 2.0, 3.0}));
    // The values are 5 and 7.5. The row of depth 2.0 ends in a tab, so its last cell is empty and
    // counts as missing.
    QCOMPARE(T.Columns[2].Count(), std::size_t(2));
    QCOMPARE(T.Columns[2].Missing(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestPangaea)
#include "tst_pangaea.moc"
