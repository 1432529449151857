// A record file's bytes as the archive readers get them: the whole file read, mapped, or read
// a piece at a time; what the bytes are; the older files' code page converted to UTF-8.
#include "TestUtil.h"
#include "qxRecord.h"
#include "qxRecordFile.h"
#include "qxRecordText.h"

#include <QFileInfo>

#include <algorithm>

// Qt Test cases for reading a record file's bytes and deciding what text they hold. Most tests
// write a file to a temporary folder, read it back and compare it with the string it was written
// from; the conversion and classification tests work on byte strings alone. The large-file test
// computes its expected answers with the in-memory functions and holds the piecewise reader to
// them. Each _data function fills the rows that the test of the same name fetches, and each test
// makes its own folder, so they share no state and need no order.
class TestRecordFile : public QObject {
    Q_OBJECT
private slots:
    void textToUtf8_data();
    void textToUtf8();
    void textToUtf8_movesValidBytes();
    void readBytes_errors_data();
    void readBytes_errors();
    void readBytes_wholeFile();
    void textBytesClassified_data();
    void textBytesClassified();
    void largeFile_classifiedAndCommentsFound_data();
    void largeFile_classifiedAndCommentsFound();
};

void TestRecordFile::textToUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ASCII") << QByteArray("Vostok\tCO2\n") << QByteArray("Vostok\tCO2\n");
    QTest::newRow("valid UTF-8 kept") << QByteArray("L\xC3\xBCthi \xE2\x80\xB0")
                                      << QByteArray("L\xC3\xBCthi \xE2\x80\xB0");
    QTest::newRow("Latin-1 letter") << QByteArray("P\xE9pin") << QByteArray("P\xC3\xA9pin");
    QTest::newRow("per mille 0x89") << QByteArray("-438 \x89") << QByteArray("-438 \xE2\x80\xB0");
    QTest::newRow("en dash 0x96") << QByteArray("Column 2 \x96 dust") << QByteArray("Column 2 \xE2\x80\x93 dust");
    // Windows-1252 gives 0x81 no character, so it becomes the code point of the same value,
    // U+0081, which UTF-8 writes as C2 81.
    QTest::newRow("undefined 0x81 as its C1 control") << QByteArray("a\x81") << QByteArray("a\xC2\x81");
    // A lead byte without its continuation makes the text invalid UTF-8, so C3 is read as a code
    // page letter, U+00C3, and written as C3 83.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("x\xC3") << QByteArray("x\xC3\x83");
    // C0 AF would be a two-byte spelling of "/", which UTF-8 forbids, so the two bytes are
    // converted one by one.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QByteArray("\xC3\x80\xC2\xAF");
    // ED A0 80 would encode U+D800, which is not a valid character. Taken singly, 0x80 is the euro
    // sign in Windows-1252, hence the three bytes E2 82 AC at the end.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    // Long enough for the eight-byte ASCII runs, with the Latin-1 byte after them.
    QTest::newRow("long ASCII then Latin-1")
        << QByteArray("0123456789abcdef\xB1") << QByteArray("0123456789abcdef\xC2\xB1");
}

void TestRecordFile::textToUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, utf8);
    const std::string In(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string Want(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The view and the owned string take different overloads, and both must give the same text.
    // The second call gets a temporary copy, so In stays intact.
    QCOMPARE(RecordTextToUtf8(std::string_view(In)), Want);
    QCOMPARE(RecordTextToUtf8(std::string(In)), Want);
}

void TestRecordFile::textToUtf8_movesValidBytes()
{
    // One MiB is far beyond any small-string buffer, so the text is on the heap and a move keeps
    // its address. A short string could change address even when moved.
    std::string Bytes(1 << 20, 'x');
    const char *Data = Bytes.data();
    const std::string Text = RecordTextToUtf8(std::move(Bytes));
    QCOMPARE(Text.size(), std::size_t(1) << 20);
    QCOMPARE(Text.data(), Data); // held once, not copied
}

void TestRecordFile::readBytes_errors_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing"
                                  << "No such file or directory";
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
}

void TestRecordFile::readBytes_errors()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir Dir;
    const QString Path = what == "folder" ? Dir.path() : Dir.filePath("no such record.txt");
    try {
        ReadRecordBytes(Path.toStdString());
        // Reached only if nothing was thrown; QFAIL records the failure and leaves the function.
        QFAIL("no error");
    } catch (const ERecordError &E) {
        QCOMPARE(QString::fromUtf8(E.what()), "cannot read " + Path + ": " + reason);
    }
    // The mapped bytes fail the same way.
    try {
        TRecordFileBytes Mapped(Path.toStdString());
        QFAIL("no error from the mapped bytes");
    } catch (const ERecordError &E) {
        QCOMPARE(QString::fromUtf8(E.what()), "cannot read " + Path + ": " + reason);
    }
}

void TestRecordFile::readBytes_wholeFile()
{
    QTemporaryDir Dir;
    std::string Bytes;
    for (int I = 0; I < 100000; ++I)
        Bytes += std::to_string(I) + (I % 7 ? '\t' : '\n');
    // The explicit length keeps the leading NUL; built from the bare literal, the string would end
    // there and be empty.
    Bytes += std::string("\0end", 4);
    testutil::WriteFile(Dir.filePath("r.txt"), Bytes);
    QCOMPARE(ReadRecordBytes(Dir.filePath("r.txt").toStdString()), Bytes);
    testutil::WriteFile(Dir.filePath("empty.txt"), std::string());
    QCOMPARE(ReadRecordBytes(Dir.filePath("empty.txt").toStdString()), std::string());
    // Mapped: the same bytes, a NUL inside and no line end at the end included; an empty
    // file and a file the system gives no size for (read instead of mapped).
    QCOMPARE(std::string(TRecordFileBytes(Dir.filePath("r.txt").toStdString()).View()), Bytes);
    QCOMPARE(std::string(TRecordFileBytes(Dir.filePath("empty.txt").toStdString()).View()), std::string());
    // A large file (read into memory of its own rather than mapped), to its last byte.
    std::string Large;
    // Whole copies are added until the text reaches 9 MiB, so it ends up somewhat larger. The
    // "last" after them shows whether the final bytes arrive.
    while (Large.size() < (std::size_t(9) << 20))
        Large += Bytes;
    Large += "last";
    testutil::WriteFile(Dir.filePath("large.txt"), Large);
    QVERIFY(std::string(TRecordFileBytes(Dir.filePath("large.txt").toStdString()).View()) == Large);
    // Only systems with a Linux-style /proc have this file; elsewhere the check is skipped.
    if (QFileInfo::exists("/proc/self/status")) {
        const std::string Status(TRecordFileBytes("/proc/self/status").View());
        QVERIFY2(Status.find("VmRSS") != std::string::npos, Status.c_str());
    }
}

void TestRecordFile::textBytesClassified_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    // Kinds travel as int, which Qt Test can store in a column and print without a metatype
    // declaration for the enum.
    const int Utf8 = int(TTextBytes::Utf8), Other = int(TTextBytes::OtherText), Binary = int(TTextBytes::Binary);
    const QByteArray Ascii = QByteArray("12.5\t-3\n").repeated(5);
    QTest::newRow("empty") << QByteArray() << Utf8;
    QTest::newRow("ASCII") << Ascii << Utf8;
    // The literal is split before "C" because a hex escape takes every hex digit that follows, so
    // \xB0C would be read as one number.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF\xC2\xB0" "C d\xCE\xB4") + Ascii << Utf8;
    QTest::newRow("Windows-1252") << Ascii + "\xB0" "C" << Other;
    QTest::newRow("cut UTF-8 at the end") << Ascii + "\xC2" << Other;
    // Built by count and value, since a QByteArray made from a C string stops at the first NUL.
    QTest::newRow("NUL first") << QByteArray(1, '\0') + Ascii << Binary;
    QTest::newRow("NUL inside a block") << Ascii + QByteArray(1, '\0') + Ascii << Binary;
    QTest::newRow("NUL after UTF-8") << "\xC2\xB0" + Ascii + QByteArray(1, '\0') << Binary;
    // A NUL decides for binary even after an earlier byte has already ruled out UTF-8.
    QTest::newRow("NUL after a Windows-1252 byte") << "\xB0" + Ascii + QByteArray(1, '\0') + "x" << Binary;
}

void TestRecordFile::textBytesClassified()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QCOMPARE(int(ClassifyTextBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))), kind);
}

void TestRecordFile::largeFile_classifiedAndCommentsFound_data()
{
    // A file large enough to be read a piece at a time, with something odd at a place (a
    // fraction of the file): what it is and where its comment lines are, as the whole text
    // in memory tells.
    QTest::addColumn<QByteArray>("odd");
    QTest::addColumn<double>("place");
    QTest::newRow("comments only") << QByteArray("#c\n") << 0.5;
    QTest::newRow("Windows-1252 late") << QByteArray("5\xB0" "C\n") << 0.9;
    QTest::newRow("UTF-8 early") << QByteArray("\xC2\xB0" "C\n#c\n") << 0.1;
    QTest::newRow("NUL early") << QByteArray("1\t\0\n") << 0.05;
    QTest::newRow("NUL after Windows-1252") << QByteArray("\xB0\n#c\n1\0\n") << 0.7;
    QTest::newRow("a line longer than a piece") << QByteArray(1'500'000, '7') + "\n#c\n" << 0.3;
    QTest::newRow("CR LF lines, last without an end") << QByteArray("1\r\n#c\r\n2") << 1.0;
    QTest::newRow("a lone CR") << QByteArray("1\r2\r\n#c\n") << 0.6;
    QTest::newRow("a CR at the end") << QByteArray("1\r\n#c\r") << 1.0;
}

void TestRecordFile::largeFile_classifiedAndCommentsFound()
{
    QFETCH(QByteArray, odd);
    QFETCH(double, place);
    std::string Text = "#head\n#more\nd\tv\n";
    const std::string Row = "123.25\t-0.5\n";
    constexpr std::size_t Rows = 800'000; // about 10 MB
    const std::size_t OddRow = static_cast<std::size_t>(place * Rows);
    Text.reserve(Rows * Row.size() + static_cast<std::size_t>(odd.size()) + 64);
    std::vector<std::size_t> Starts{0}; // some line starts to search from
    // Runs one step past the last row so that a place of 1.0, where OddRow equals Rows, still
    // inserts the odd bytes, after all the rows.
    for (std::size_t I = 0; I <= Rows; ++I) {
        if (I == OddRow) {
            Starts.push_back(Text.size());
            Text.append(odd.constData(), static_cast<std::size_t>(odd.size()));
            // If the odd bytes end a line, the next line starts here. Otherwise their last line is
            // still open, and its start is found behind the last line feed.
            if (Text.back() == '\n')
                Starts.push_back(Text.size());
            else
                Starts.push_back(Text.rfind('\n') + 1);
        }
        if (I % 100'003 == 0)
            Starts.push_back(Text.size());
        if (I < Rows)
            Text += Row;
    }
    // The end of the text is a start too: a search from there has nothing left to read.
    Starts.push_back(Text.size());
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("large.txt"), Text);
    TRecordFileBytes File(Dir.filePath("large.txt").toStdString());
    // The checks below are meant for piecewise reading, so the file must have been large enough to
    // get it.
    QVERIFY(File.Pieces());
    QVERIFY(File.View() == Text);
    QCOMPARE(int(File.Classify()), int(ClassifyTextBytes(Text)));
    for (const std::size_t Pos : Starts) {
        std::size_t WantLines = 0, Lines = 0;
        const std::size_t Want = FindCommentLine(Text, Pos, WantLines);
        QCOMPARE(File.FindCommentLine(Pos, Lines), Want);
        QCOMPARE(Lines, WantLines);
    }
    // Line ends counted by the line feeds, where no line ends in a lone CR.
    std::size_t LoneCrs = 0;
    // A CR counts as lone at the end of the text or before anything but a line feed: "1\r2\r\n"
    // has one, "1\r\n" none.
    for (std::size_t I = 0; I < Text.size(); ++I)
        LoneCrs += Text[I] == '\r' && (I + 1 == Text.size() || Text[I + 1] != '\n');
    for (const std::size_t From : {std::size_t(0), Starts[1], Starts[Starts.size() / 2]}) {
        std::size_t Ends = 0;
        // The count is refused, by returning false, when a lone CR lies ahead; Ends is compared
        // only when the count was made.
        QCOMPARE(File.CountLineEnds(From, Text.size(), Ends), LoneCrs == 0);
        if (LoneCrs == 0)
            QCOMPARE(Ends, static_cast<std::size_t>(std::count(Text.begin() + static_cast<std::ptrdiff_t>(From), Text.end(), '\n')));
    }
    // Pieces of whole lines that together are the text.
    TTextPieces Pieces(File, 3, Text.size());
    std::string Joined;
    while (Pieces.Next()) {
        // The pieces begin at byte 3, inside the first line, so the joined length plus 3 is the
        // file offset where the next piece must start, with no gap or overlap.
        QCOMPARE(Pieces.Offset(), Joined.size() + 3);
        Joined.append(Pieces.Begin(), Pieces.End());
        // Only the piece that reaches the end of the text may stop without a line feed.
        QVERIFY(Joined.size() + 3 == Text.size() || Joined.back() == '\n');
    }
    QVERIFY(Joined == Text.substr(3));
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
