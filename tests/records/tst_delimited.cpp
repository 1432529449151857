// The CSV and TSV reader: which texts it takes, quoting as RFC 4180 has it, units in the
// header's names, text columns, semicolon files with decimal commas, and its errors.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <cmath>

namespace {

using namespace recordtest;

// Runs the delimited-text reader over two kinds of input and compares the resulting record cell by
// cell. Fixture files pass through ReadFile, which converts the bytes to UTF-8 and leaves a byte
// order mark where it is, while texts written in the tests pass through View, which lends their
// bytes without a copy. The tests ask first whether a text counts as a table at all, then how its
// cells, names, units and roles come out, and last which message a text that is refused gives.
TRecord ReadFile(const QString &Path)
{
    const std::string Text = RecordTextToUtf8(ReadRecordBytes(Path.toStdString()));
    return ReadDelimitedText(Path.toStdString(), Text);
}

// The view borrows the array's memory, so the array has to outlive it. The length is passed along
// so that a NUL byte in the text would not cut it short.
std::string_view View(const QByteArray &B)
{
    return std::string_view(B.constData(), static_cast<std::size_t>(B.size()));
}

} // namespace

// Qt Test runs the private slots in this order. A slot ending in _data is not a test itself: it
// fills the table of rows for the slot of the same name.
class TestDelimited : public QObject {
    Q_OBJECT
private slots:
    void recognised_data();
    void recognised();
    void quotedFields();
    void semicolonsAndDecimalCommas();
    void repeatedNames_toldApartAsInEveryFormat();
    void tabsAfterComments();
    void rowsOfOtherLengths();
    void headerOfNumbers();
    void errors_data();
    void errors();
};

void TestDelimited::recognised_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("delimited");
    QTest::newRow("comma") << QByteArray("depth,age\n1,2\n3,4\n") << true;
    QTest::newRow("tab") << QByteArray("depth\tage\n1\t2\n") << true;
    // Split at commas, the header would have one field and the row three; split at semicolons,
    // both have two.
    QTest::newRow("semicolon, decimal comma") << QByteArray("a;b\n1,5;2,5\n") << true;
    QTest::newRow("quoted header") << QByteArray("\"a, b\",c\n1,2\n") << true;
    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << true;
    QTest::newRow("one column") << QByteArray("depth\n1\n2\n") << false;
    // The three lines split at commas into 3, 2 and 1 fields, so no steady width shows up.
    QTest::newRow("prose with commas") << QByteArray("Jouzel, J., et al. 2007.\nEPICA Dome C, 800 kyr.\nNOAA\n")
                                       << false;
    QTest::newRow("rows unlike the header") << QByteArray("a,b,c\n1\n2,3,4,5,6\n7\n") << false;
    // Every line has two fields here, so it is the lack of a numeric cell that rules the text out.
    QTest::newRow("no number") << QByteArray("name,site\nA,B\nC,D\n") << false;
    QTest::newRow("header only") << QByteArray("a,b\n") << false;
    QTest::newRow("open quote") << QByteArray("a,\"b\n1,2\n") << false;
    QTest::newRow("whitespace table") << QByteArray("Depth   Age\n 1   2\n 3   4\n") << false;
}

void TestDelimited::recognised()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, delimited);
    QCOMPARE(IsDelimitedText(View(text)), delimited);
}

void TestDelimited::quotedFields()
{
    const TRecord R = ReadFile(Fixture("csv_quoted.csv"));
    QCOMPARE(QString::fromStdString(R.Format), QString("CSV"));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"sample", "Depth", "age", "note"}));
    QCOMPARE(Units(T), (QStringList{"", "m", "yr BP", ""}));
    QCOMPARE(Roles(T), (QStringList{"text", "depth", "age", "text"}));
    QCOMPARE(T.Rows, std::size_t(4)); // one record spans two lines
    QCOMPARE(T.Columns[0].Texts, (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
    // The third text keeps the CR LF that stood inside its quotes, and an empty cell stays an
    // empty text.
    QCOMPARE(T.Columns[3].Texts,
             (std::vector<std::string>{"plain", "with \"quotes\", and a comma", "two\r\nlines", ""}));
    QCOMPARE(T.Columns[1].Values, (TColumnValues{10.5, 11, 11.5, 12}));
    // A missing number becomes NaN and still takes up its row, which keeps the 1500 of the next
    // sample at index 3.
    QVERIFY(std::isnan(T.Columns[2].Values[2]));
    QCOMPARE(T.Columns[2].Values[3], 1500.0);
}

void TestDelimited::semicolonsAndDecimalCommas()
{
    const TRecord R = ReadFile(Fixture("csv_semicolon.csv"));
    QCOMPARE(QString::fromStdString(R.Format), QString("CSV (semicolon)"));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"Tiefe", "Alter", "d18O"}));
    QCOMPARE(Units(T), (QStringList{"m", "a BP", ""}));
    QCOMPARE(Roles(T), (QStringList{"depth", "age", "value"}));
    QCOMPARE(T.Columns[0].Values, (TColumnValues{1.5, 2.5, 3.5}));
    QCOMPARE(T.Columns[2].Values[1], -35.4);
    QVERIFY(std::isnan(T.Columns[2].Values[2]));
}

void TestDelimited::repeatedNames_toldApartAsInEveryFormat()
{
    // The first of a repeated name keeps it, the others get the first free " #k" (as in the
    // PANGAEA, LiPD and NOAA readers); an empty name is named by its place.
    const std::string Text = "depth,d18O,d18O,,d18O,d18O #2\n1,2,3,4,5,6\n";
    const TRecord R = ReadDelimitedText("repeated.csv", Text);
    // The last column's own name already is "d18O #2", so that number is not free: the second d18O
    // becomes #3 and the fifth column #4.
    QCOMPARE(Names(R.Tables.front()),
             (QStringList{"depth", "d18O", "d18O #3", "column 4", "d18O #4", "d18O #2"}));
}

void TestDelimited::tabsAfterComments()
{
    const TRecord R = ReadFile(Fixture("csv_tab.tsv"));
    QCOMPARE(QString::fromStdString(R.Format), QString("TSV"));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(Names(T), (QStringList{"depth_m", "age_ka", "CH4", "site"}));
    QCOMPARE(Units(T), (QStringList{"", "", "ppb", ""}));
    QCOMPARE(Roles(T), (QStringList{"depth", "age", "value", "text"}));
    QVERIFY(std::isnan(T.Columns[2].Values[1])); // "NA"
    // Three rows less the one "NA": Count leaves missing cells out.
    QCOMPARE(int(T.Columns[2].Count()), 2);
    QCOMPARE(T.Columns[3].Texts, (std::vector<std::string>{"EDML", "EDML", "EDML"}));
}

void TestDelimited::rowsOfOtherLengths()
{
    // Against a header of three, row 2 lacks a cell, row 3 has one too many, and row 4 ends in a
    // comma that opens an empty fourth cell.
    const QByteArray Text("depth,age,co2\n1,100,280\n2,200\n3,300,290,extra\n4,400,300,\n,,\n");
    const TRecord R = ReadDelimitedText("short.csv", View(Text));
    const TRecordTable &T = R.Tables.front();
    QCOMPARE(T.Rows, std::size_t(5)); // ",," is a row of missing cells
    QVERIFY(std::isnan(T.Columns[2].Values[1]));
    QCOMPARE(T.Columns[2].Values[2], 290.0);
    QCOMPARE(T.Columns[2].Values[3], 300.0);
    QVERIFY(std::isnan(T.Columns[0].Values[4]));
    // The extra cell is noted; a trailing empty one is not.
    QCOMPARE(int(R.Notes.size()), 1);
    QVERIFY(QString::fromStdString(R.Notes.front()).startsWith("1 row has more cells"));
}

void TestDelimited::headerOfNumbers()
{
    const QByteArray Text("1.0,100\n2.0,200\n3.0,300\n");
    QVERIFY(IsDelimitedText(View(Text)));
    const TRecord R = ReadDelimitedText("numbers.csv", View(Text));
    QCOMPARE(Names(R.Tables.front()), (QStringList{"column 1", "column 2"}));
    // All three lines are data: the first, 1.0,100, is kept as a row and not used up as a header.
    QCOMPARE(R.Tables.front().Columns[1].Values, (TColumnValues{100, 200, 300}));
}

void TestDelimited::errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // The quote opens on line 4, after the comment line, the header and a row.
    QTest::newRow("quote not closed") << QByteArray("# note\na,b\n1,2\n3,\"open\n5,6\n")
                                      << "table.csv: line 4: a quoted field is not closed";
    const QString NotTable = "table.csv: not a CSV or TSV table: looked for a header line and rows of fields "
                             "separated by commas, tabs or semicolons";
    QTest::newRow("header, no rows") << QByteArray("# note\ndepth,age\n\n") << NotTable;
    QTest::newRow("prose") << QByteArray("Some prose.\nMore prose.\n") << NotTable;
}

void TestDelimited::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const std::optional<QString> What = ErrorOf([&] { ReadDelimitedText("table.csv", View(text)); });
    // This has to come before the dereference below: a failed QVERIFY2 returns from the test, so
    // an empty optional is not read.
    QVERIFY2(What.has_value(), "no error");
    QCOMPARE(*What, message);
}

// The main function made here needs no display, as it creates a QCoreApplication. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDelimited)
#include "tst_delimited.moc"
