#include "TestUtil.h"
#include "qxErrors.h"
#include "qxTextFile.h"

Q_DECLARE_METATYPE(std::string)
using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void readsFileBytesUnchanged();
    void lineNumberCountsDeliveredLines();
    void missingFile_raisesFileNotFound();
    void notOpen_raisesFileNotOpen();
};

void TestTextFile::lineEnds_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("CR") << std::string("a\rb\r") << Lines{"a", "b"};
    QTest::newRow("LF") << std::string("a\nb\n") << Lines{"a", "b"};
    QTest::newRow("CR LF") << std::string("a\r\nb\r\n") << Lines{"a", "b"};
    QTest::newRow("LF CR is two line ends") << std::string("a\n\rb") << Lines{"a", "", "b"};
    QTest::newRow("last line without end") << std::string("a\nb") << Lines{"a", "b"};
    QTest::newRow("empty lines at the end") << std::string("a\n\n\n") << Lines{"a", "", ""};
    QTest::newRow("Ctrl-Z ends the text") << std::string("a\nb\x1a"
                                                         "c\nd\n")
                                          << Lines{"a", "b"};
    QTest::newRow("Ctrl-Z at start") << std::string("\x1a"
                                                    "a")
                                     << Lines{};
    QTest::newRow("empty") << std::string() << Lines{};
    QTest::newRow("tabs and high bytes kept") << std::string("\t\xe9\x96 \n") << Lines{"\t\xe9\x96 "};
}

void TestTextFile::lineEnds()
{
    QFETCH(std::string, text);
    QFETCH(Lines, lines);
    QCOMPARE(SplitTextLines(text), lines);
}

void TestTextFile::readsFileBytesUnchanged()
{
    QTemporaryDir Dir;
    const std::string Long(200000, 'x');
    testutil::WriteFile(Dir.filePath("f.txt"), "one\r\n" + Long + "\nthree");
    TTextFileReader R;
    R.Open(Dir.filePath("f.txt").toStdString());
    QCOMPARE(R.ReadLine(), std::string("one"));
    QCOMPARE(R.ReadLine(), Long);
    QVERIFY(!R.Eof());
    QCOMPARE(R.ReadLine(), std::string("three"));
    QVERIFY(R.Eof());
}

void TestTextFile::lineNumberCountsDeliveredLines()
{
    TTextFileReader R;
    R.OpenText("a\nb\r\nc");
    R.ReadLine();
    R.ReadLine();
    QCOMPARE(R.LineNumber(), 2);
    R.ReadLine();
    QCOMPARE(R.LineNumber(), 3);
}

void TestTextFile::missingFile_raisesFileNotFound()
{
    QTemporaryDir Dir;
    TTextFileReader R;
    try {
        R.Open(Dir.filePath("absent.txt").toStdString());
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(E.ErrorCode(), 2);
        QCOMPARE(E.Message(), std::string("File not found"));
    }
    try {
        R.Open(Dir.path().toStdString());
        QFAIL("a folder opened as a file");
    } catch (const EInOutError &E) {
        QCOMPARE(E.ErrorCode(), 5);
    }
}

void TestTextFile::notOpen_raisesFileNotOpen()
{
    TTextFileReader R;
    try {
        (void)R.Eof();
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(E.ErrorCode(), 103);
    }
}

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
