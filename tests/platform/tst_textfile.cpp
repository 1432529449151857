/*
 * Runs the text reader against small texts and temporary files and checks the lines, counts and
 * errors that come back. Methods ending in _data fill a table, and Qt Test runs the method of the
 * same name once for each row, fetching the columns by name. Tests that touch the disk work in a
 * QTemporaryDir of their own, so no files pass between them. Error tests rely on the call
 * throwing: the QFAIL after it catches a call that returns normally.
 */
#include "TestUtil.h"
#include "qxErrors.h"
#include "qxTextFile.h"

#include <cerrno>
#include <cstring>
#include <memory>

// Test table columns hold their values as QVariant, which needs the type made known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(std::string)
using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void readsFileBytesUnchanged();
    void fileBuffer_holdsEveryByte_data();
    void fileBuffer_holdsEveryByte();
    void lineNumberCountsDeliveredLines();
    void missingFile_raisesFileNotFound();
    void notOpen_raisesFileNotOpen();
    void systemErrors_readableTexts_data();
    void systemErrors_readableTexts();
    void symbolicLinkLoop_saysSo();
};

void TestTextFile::lineEnds_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("CR") << std::string("a\rb\r") << Lines{"a", "b"};
    QTest::newRow("LF") << std::string("a\nb\n") << Lines{"a", "b"};
    QTest::newRow("CR LF") << std::string("a\r\nb\r\n") << Lines{"a", "b"};
    // Only CR followed by LF is one end: here LF closes "a", CR closes an empty line, and "b" is
    // left as the last line.
    QTest::newRow("LF CR is two line ends") << std::string("a\n\rb") << Lines{"a", "", "b"};
    QTest::newRow("last line without end") << std::string("a\nb") << Lines{"a", "b"};
    // Three ends give three lines; the last end does not open a fourth, empty one.
    QTest::newRow("empty lines at the end") << std::string("a\n\n\n") << Lines{"a", "", ""};
    // The literal is split because c is a hex digit and would otherwise be read into the \x1a
    // escape. The unfinished "b" before Ctrl-Z still counts as a line.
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
    // The last line has no end of its own, so Eof must still be false before it is read.
    QVERIFY(!R.Eof());
    QCOMPARE(R.ReadLine(), std::string("three"));
    QVERIFY(R.Eof());
}

void TestTextFile::fileBuffer_holdsEveryByte_data()
{
    QTest::addColumn<int>("size");
    // Around the page and the sizes from which the room is readied in advance (16 pages, four
    // huge pages), with a start and an end that are no page boundary.
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("a page less one") << 4095;
    QTest::newRow("a page") << 4096;
    QTest::newRow("a page and one") << 4097;
    QTest::newRow("sixteen pages and three") << 16 * 4096 + 3;
    QTest::newRow("over four huge pages") << 9 * 1024 * 1024 + 17;
}

void TestTextFile::fileBuffer_holdsEveryByte()
{
    QFETCH(int, size);
    QTemporaryDir Dir;
    std::string Bytes(static_cast<std::size_t>(size), '\0');
    // The page number is added in so that neighbouring pages differ: byte 0 is 0, while byte 4096
    // is (536576 + 1) % 251 = 190. A page left zero or put in its neighbour's place then shows in
    // the comparison.
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<char>((I * 131 + I / 4096) % 251);
    testutil::WriteFile(Dir.filePath("f.bin"), Bytes);
    // A value no row uses, so a call that leaves Size unset fails, also for the empty file, where
    // memcmp compares nothing.
    std::size_t Size = 12345;
    const std::unique_ptr<char[]> Got = TTextFileReader::ReadFileBuffer(Dir.filePath("f.bin").toStdString(), Size);
    QCOMPARE(Size, Bytes.size());
    QVERIFY(std::memcmp(Got.get(), Bytes.data(), Size) == 0);
}

void TestTextFile::lineNumberCountsDeliveredLines()
{
    TTextFileReader R;
    R.OpenText("a\nb\r\nc");
    R.ReadLine();
    R.ReadLine();
    // CR LF counts once, so two reads give 2; the third line counts although it has no end.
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
        // The folder exists, so the expected code is not 2 but 5, which the table below also gives
        // for EISDIR.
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

// The texts of the errors met while opening a file, whole and as the reason in a longer
// message ("cannot read settings file a.ini: permission denied").
void TestTextFile::systemErrors_readableTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<std::string>("message");
    QTest::addColumn<std::string>("reason");
    QTest::newRow("ENOENT") << ENOENT << 2 << std::string("File not found") << std::string("file not found");
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << std::string("A part of the path is not a folder")
                             << std::string("a part of the path is not a folder");
    // EACCES, EPERM and EISDIR share code 5, so only the text tells them apart.
    QTest::newRow("EACCES") << EACCES << 5 << std::string("Permission denied") << std::string("permission denied");
    QTest::newRow("EPERM") << EPERM << 5 << std::string("Operation not permitted")
                           << std::string("operation not permitted");
    QTest::newRow("EISDIR") << EISDIR << 5 << std::string("Is a folder") << std::string("is a folder");
    QTest::newRow("ELOOP") << ELOOP << ELOOP << std::string("Too many levels of symbolic links")
                           << std::string("too many levels of symbolic links");
    QTest::newRow("EIO keeps its abbreviation")
        << EIO << EIO << std::string("Input/output error") << std::string("input/output error");
    // Here the reason keeps the capital of "I/O", unlike the rows above, whose first letter turns
    // small.
    QTest::newRow("an error without a text of its own")
        << EXDEV << EXDEV << "I/O error " + std::to_string(EXDEV) << "I/O error " + std::to_string(EXDEV);
}

void TestTextFile::systemErrors_readableTexts()
{
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(std::string, message);
    QFETCH(std::string, reason);
    const EInOutError E = EInOutError::FromErrno(error);
    QCOMPARE(E.ErrorCode(), code);
    QCOMPARE(E.Message(), message);
    QCOMPARE(E.Reason(), reason);
}

void TestTextFile::symbolicLinkLoop_saysSo()
{
    QTemporaryDir Dir;
    const QString Loop = Dir.filePath("loop.txt");
    QVERIFY(QFile::link(Dir.filePath("other.txt"), Loop));
    // A link may name a target that does not exist yet, so the first one can point to other.txt
    // before this one closes the circle.
    QVERIFY(QFile::link(Loop, Dir.filePath("other.txt")));
    TTextFileReader R;
    try {
        R.Open(Loop.toStdString());
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(E.Message(), std::string("Too many levels of symbolic links"));
    }
}

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
