// What every reader does alike with the cells and lines of its format, each read from a file
// in a temporary folder as the program opens it: infinite numbers are missing values the
// notes count, text columns count their non-empty cells, lines are read whatever their
// length, and a record is named by a name that is not empty.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordReader.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <string>

class TestRecordCells : public QObject {
    Q_OBJECT
private slots:
    void infiniteValues_data();
    void infiniteValues();
    void textColumnsCountTheirCells_data();
    void textColumnsCountTheirCells();
    void commentIsNoUnit_data();
    void commentIsNoUnit();
    void longLines_data();
    void longLines();
    void recordIsNamed_data();
    void recordIsNamed();
    void notesNameTheirColumn();
};

namespace {

using namespace recordtest;

// The JSON-LD of an unzipped LiPD record with one table, FILE, of the columns depth (m) and v.
std::string LipdJson(const std::string &Name, const std::string &Csv, const std::string &Unit = "ppm")
{
    return R"({"dataSetName": ")" + Name + R"(", "paleoData": [{"measurementTable": [{"filename": ")" + Csv +
           R"(", "missingValue": "nan", "columns": [{"number": 1, "variableName": "depth", "units": "m"},
              {"number": 2, "variableName": "v", "units": ")" +
           Unit + R"("}]}]}]})";
}

// The files of a record in one format whose second column, v, holds Cells (one per row) beside
// a depth of 1, 2, 3 ...: the name of the file to open and each file's text.
struct TFormatFiles {
    QString Open;
    std::vector<std::pair<QString, std::string>> Files;
};

TFormatFiles RecordOf(const QString &Format, const std::vector<std::string> &Cells, const std::string &Unit = "ppm")
{
    std::string Rows;
    const auto Lines = [&](const std::string &Sep) {
        std::string Out;
        for (std::size_t I = 0; I < Cells.size(); ++I)
            Out += std::to_string(I + 1) + Sep + Cells[I] + "\n";
        return Out;
    };
    if (Format == "NOAA template")
        return {"r.txt",
                {{"r.txt", "# Test record\n#------\n##depth\tdepth,,,m,,,,,N\n##v\tvalue,,," + Unit +
                               ",,,,,N\n"
                               "#------\n# Missing_Values: -999\ndepth\tv\n" +
                               Lines("\t")}}};
    if (Format == "NOAA text")
        return {"r.txt",
                {{"r.txt", "Test record, older text layout\n\nDATA:\n\nDepth     v\n  (m)   (" + Unit + ")\n" +
                               Lines("      ")}}};
    if (Format == "PANGAEA")
        return {"r.tab",
                {{"r.tab", "/* DATA DESCRIPTION:\nCitation:\tDoe, J (2024): Test\n*/\nDepth ice/snow [m]\tv [" + Unit +
                               "]\n" + Lines("\t")}}};
    if (Format == "LiPD")
        return {"r.jsonld", {{"r.jsonld", LipdJson("r", "r.csv", Unit)}, {"r.csv", Lines(",")}}};
    if (Format == "CSV")
        return {"r.csv", {{"r.csv", "depth (m),v (" + Unit + ")\n" + Lines(",")}}};
    return {"r.tsv", {{"r.tsv", "depth (m)\tv (" + Unit + ")\n" + Lines("\t")}}};
}

TRecord ReadIn(const QTemporaryDir &Dir, const TFormatFiles &F)
{
    for (const auto &[Name, Text] : F.Files)
        testutil::WriteFile(Dir.filePath(Name), Text);
    try {
        return ReadRecordFile(Dir.filePath(F.Open).toStdString());
    } catch (const ERecordError &E) {
        qWarning("%s", E.what());
        return {};
    }
}

const QStringList Formats = {"NOAA template", "NOAA text", "PANGAEA", "LiPD", "CSV", "TSV"};

} // namespace

void TestRecordCells::infiniteValues_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("infinite"); // the cell in the middle row
    const QStringList Spellings = {"1e400", "-1e400", "inf", "-inf", "Infinity", "-Infinity"};
    for (const QString &Format : Formats)
        for (const QString &S : Spellings)
            QTest::addRow("%s %s", qPrintable(Format), qPrintable(S)) << Format << S;
}

void TestRecordCells::infiniteValues()
{
    QFETCH(QString, format);
    QFETCH(QString, infinite);
    // Enough rows that every reader takes them for a table; one infinite and one NaN cell.
    const std::vector<std::string> Cells = {"1.5", "2.5", "nan", infinite.toStdString(), "0.5", "3.5", "4.5"};
    QTemporaryDir Dir;
    const TRecord R = ReadIn(Dir, RecordOf(format, Cells));
    QVERIFY(!R.Tables.empty());
    const TRecordColumn *V = FindColumn(R.Tables.front(), "v");
    QVERIFY2(V, qPrintable(Names(R.Tables.front()).join(", ")));
    QVERIFY(V->Numeric());
    QCOMPARE(V->Values.size(), Cells.size());
    QVERIFY(std::isnan(V->Values[2]));
    QVERIFY(std::isnan(V->Values[3]));
    QCOMPARE(V->Count(), std::size_t(5));
    QCOMPARE(V->Missing(), std::size_t(2));
    double Lo = 0, Hi = 0;
    QVERIFY(V->Range(Lo, Hi));
    QCOMPARE(Lo, 0.5);
    QCOMPARE(Hi, 4.5);
    // The note names the column and counts the one infinite cell (the NaN is a missing value).
    QVERIFY2(AnyNoteHas(R, "1 cell") && AnyNoteHas(R, "infinite") && AnyNoteHas(R, infinite), qPrintable(AllNotes(R)));
    const auto Note = std::find_if(R.Notes.begin(), R.Notes.end(),
                                   [](const std::string &N) { return N.find("infinite") != std::string::npos; });
    QVERIFY(Note->find("v") != std::string::npos);
}

void TestRecordCells::textColumnsCountTheirCells_data()
{
    QTest::addColumn<QString>("format");
    for (const QString &Format : Formats)
        if (Format != "NOAA text") // its tables are rows of two or more numbers
            QTest::newRow(qPrintable(Format)) << Format;
}

void TestRecordCells::textColumnsCountTheirCells()
{
    QFETCH(QString, format);
    // A column of words with one empty cell: six cells of seven are there.
    const std::vector<std::string> Cells = {"clean", "bubbly", "clear", "", "dusty", "clean", "cracked"};
    QTemporaryDir Dir;
    const TRecord R = ReadIn(Dir, RecordOf(format, Cells));
    QVERIFY(!R.Tables.empty());
    const TRecordColumn *V = FindColumn(R.Tables.front(), "v");
    QVERIFY(V);
    QCOMPARE(V->Role, TRecordRole::Text);
    QCOMPARE(V->Count(), std::size_t(6));
    QCOMPARE(V->Missing(), std::size_t(1));
}

void TestRecordCells::commentIsNoUnit_data()
{
    QTest::addColumn<QString>("format");
    for (const QString &Format : Formats)
        QTest::newRow(qPrintable(Format)) << Format;
}

void TestRecordCells::commentIsNoUnit()
{
    QFETCH(QString, format);
    QTemporaryDir Dir;
    const TRecord R = ReadIn(Dir, RecordOf(format, {"1", "2", "3", "4", "5"}, "tentative"));
    QVERIFY(!R.Tables.empty());
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(T.Columns.size(), std::size_t(2));
    QVERIFY2(QString::fromStdString(T.Columns[1].Name).startsWith("v"), T.Columns[1].Name.c_str());
    QCOMPARE(QString::fromStdString(T.Columns[1].Unit), QString());
    QCOMPARE(QString::fromStdString(T.Columns[0].Unit), QString("m"));
}

void TestRecordCells::longLines_data()
{
    // A header line of 11,000 columns is some 80 KB long; one long "##" line in the NOAA
    // header, long rows too.
    QTest::addColumn<QString>("format");
    for (const QString &Format : Formats)
        if (Format != "LiPD") // the LiPD CSV has no header line; its rows are read as the CSV's
            QTest::newRow(qPrintable(Format)) << Format;
}

void TestRecordCells::longLines()
{
    QFETCH(QString, format);
    constexpr int Columns = 11000;
    const bool Tab = format != "CSV" && format != "NOAA text";
    const std::string Sep = format == "CSV" ? "," : Tab ? "\t" : "  ";
    std::string Header;
    std::string Row1;
    std::string Row2;
    // The older text layout is read by the columns' places: each cell under its title.
    const auto Cell = [&](std::string Value, const std::string &Name) {
        if (format == "NOAA text")
            Value.insert(0, Name.size() - std::min(Name.size(), Value.size()), ' ');
        return Value;
    };
    for (int C = 1; C <= Columns; ++C) {
        const std::string Name = "sample_" + std::to_string(C);
        Header += (C > 1 ? Sep : "") + (format == "PANGAEA" ? Name + " [ppm]" : Name);
        Row1 += (C > 1 ? Sep : "") + Cell(std::to_string(C), Name);
        Row2 += (C > 1 ? Sep : "") + Cell(std::to_string(C) + ".5", Name);
    }
    std::string Text;
    if (format == "NOAA template")
        Text = "# Wide record\n##sample_1\t" + std::string(70000, 'w') + ",,,m,,,,,N\n# Missing_Values: -999\n";
    else if (format == "NOAA text")
        Text = "Wide record\n\n";
    else if (format == "PANGAEA")
        Text = "/* DATA DESCRIPTION:\nCitation:\tDoe, J (2024): Wide\n*/\n";
    Text += Header + "\n" + Row1 + "\n" + Row2 + "\n" + Row1 + "\n";
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("wide.txt"), Text);
    TRecord R;
    try {
        R = ReadRecordFile(Dir.filePath("wide.txt").toStdString());
    } catch (const ERecordError &E) {
        QFAIL(E.what());
    }
    QCOMPARE(R.Tables.size(), std::size_t(1));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(T.Columns.size(), std::size_t(Columns));
    QCOMPARE(T.Rows, std::size_t(3));
    QCOMPARE(QString::fromStdString(T.Columns.back().Name), QString("sample_11000"));
    QCOMPARE(T.Columns.back().Values[1], 11000.5);
    if (format == "NOAA template")
        QCOMPARE(QString::fromStdString(T.Columns.front().Unit), QString("m"));
}

void TestRecordCells::recordIsNamed_data()
{
    // However a record is opened, its name (what the warnings put before its notes) is the
    // file's or the folder's own.
    QTest::addColumn<QString>("open"); // relative to the temporary folder
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << "rec"
                            << "rec";
    QTest::newRow("folder/") << "rec/"
                             << "rec";
    QTest::newRow("folder//") << "rec//"
                              << "rec";
    QTest::newRow("jsonld") << "rec/r.jsonld"
                            << "r.jsonld";
}

void TestRecordCells::recordIsNamed()
{
    QFETCH(QString, open);
    QFETCH(QString, name);
    QTemporaryDir Dir;
    QDir().mkpath(Dir.filePath("rec"));
    // A CSV with fewer columns than declared: the record has a note to show.
    testutil::WriteFile(Dir.filePath("rec/r.jsonld"), LipdJson("r", "r.csv"));
    testutil::WriteFile(Dir.filePath("rec/r.csv"), "1\n2\n3\n");
    const TRecord R = ReadRecordFile(Dir.filePath(open).toStdString());
    QCOMPARE(QFileInfo(QString::fromStdString(R.FileName)).fileName(), name);
    QVERIFY(!R.Notes.empty());
    for (const std::string &Note : R.Notes)
        QVERIFY2(Note.rfind(": ", 0) != 0, Note.c_str());
}

void TestRecordCells::notesNameTheirColumn()
{
    // A column without a name in the header line, with a word among its numbers: the note
    // names it by its place, as its name in the table does.
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("r.tsv"), "depth (m)\t\tv\n1\t5\t2\n2\tx\t3\n3\t6\t4\n");
    const TRecord R = ReadIn(Dir, {"r.tsv", {}});
    QVERIFY(!R.Tables.empty());
    QCOMPARE(QString::fromStdString(R.Tables[0].Columns[1].Name), QString("column 2"));
    QVERIFY2(AnyNoteHas(R, "column 2: 1 cell is not a number"), qPrintable(AllNotes(R)));
}

QTEST_GUILESS_MAIN(TestRecordCells)
#include "tst_recordcells.moc"
