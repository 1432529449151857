// Texts from files on their way to the screen and into messages.
#include "qxScreenText.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Checks how bytes of uncertain encoding become readable text, which byte order marks are named,
// and how a path that is not a regular file is described. QtTest runs each slot ending in _data
// first to fill a table, then calls the slot of the same name once for each row, where QFETCH
// reads the columns by name and type. The std::string columns need the metatype declared here. The
// file kind test has no table and builds its entries in a temporary folder, so the tests share no
// state.
Q_DECLARE_METATYPE(std::string)

class TestScreenText : public QObject {
    Q_OBJECT
private slots:
    void toScreenText_data();
    void toScreenText();
    void readableBytes_data();
    void readableBytes();
    void unicodeBomName_data();
    void unicodeBomName();
    void nonRegularFileKind();
};

void TestScreenText::toScreenText_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << std::string("CO2 (ppmv)") << QString("CO2 (ppmv)");
    // The literal is split before C because a hex escape takes in every hex digit that follows,
    // and C is one.
    QTest::newRow("utf-8 degree") << std::string("\xCE\x94T (\xC2\xB0" "C)") << QString::fromUtf8("ΔT (°C)");
    QTest::newRow("latin-1 degree") << std::string("T (\xB0" "C)") << QString::fromUtf8("T (°C)");
    // Bytes 0x80, 0x93 and 0x94 are control codes in Latin-1, so this row passes only if the
    // fallback reads them as Windows-1252.
    QTest::newRow("windows-1252 quotes and euro")
        << std::string("\x93" "Vostok\x94 \x80") << QString::fromUtf8("“Vostok” €");
    QTest::newRow("latin-1 umlaut") << std::string("M\xFCller") << QString::fromUtf8("Müller");
    // 0xC3 opens a two-byte UTF-8 sequence that the end of the text cuts short, so it is read as
    // the single-byte character Ã.
    QTest::newRow("truncated utf-8 falls back") << std::string("a\xC3") << QString::fromUtf8("aÃ");
}

void TestScreenText::toScreenText()
{
    QFETCH(std::string, bytes);
    QFETCH(QString, text);
    QCOMPARE(ToScreenText(bytes), text);
}

void TestScreenText::readableBytes_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<std::string>("readable");
    QTest::newRow("plain") << std::string("284.7 x") << std::string("284.7 x");
    // The explicit length keeps the zero byte, where a plain C string would end after "12".
    QTest::newRow("nul") << std::string("12\0" "3", 4) << std::string("12\\03");
    QTest::newRow("ctrl-z and tab") << std::string("a\x1a\tb") << std::string("a\\x1a\\tb");
    QTest::newRow("invalid utf-8") << std::string("\xFF\xFE" "1") << std::string("\\xff\\xfe1");
    QTest::newRow("valid utf-8 kept") << std::string("\xC2\xB0" "C") << std::string("\xC2\xB0" "C");
    QTest::newRow("backslash") << std::string("a\\b") << std::string("a\\\\b");
    // The limit counts the kept bytes only: 100 become 80 plus the three-byte ellipsis, 83 in all,
    // while exactly 80 stay unmarked.
    QTest::newRow("cut after 80") << std::string(100, 'x') << std::string(80, 'x') + "\xE2\x80\xA6";
    QTest::newRow("exactly 80") << std::string(80, 'x') << std::string(80, 'x');
}

void TestScreenText::readableBytes()
{
    QFETCH(std::string, bytes);
    QFETCH(std::string, readable);
    QCOMPARE(ReadableBytes(bytes), readable);
}

void TestScreenText::unicodeBomName_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<std::string>("name");
    QTest::newRow("utf-16 le") << std::string("\xFF\xFE" "1\0", 4) << std::string("UTF-16");
    QTest::newRow("utf-16 be") << std::string("\xFE\xFF\0" "1", 4) << std::string("UTF-16");
    // This mark begins with FF FE, the whole UTF-16 little-endian mark, so the longer one has to
    // be recognised first.
    QTest::newRow("utf-32 le") << std::string("\xFF\xFE\0\0", 4) << std::string("UTF-32");
    QTest::newRow("utf-32 be") << std::string("\0\0\xFE\xFF", 4) << std::string("UTF-32");
    QTest::newRow("utf-8 bom") << std::string("\xEF\xBB\xBF" "1") << std::string();
    QTest::newRow("plain") << std::string("1 2 3") << std::string();
    QTest::newRow("empty") << std::string() << std::string();
}

void TestScreenText::unicodeBomName()
{
    QFETCH(std::string, bytes);
    QFETCH(std::string, name);
    QCOMPARE(UnicodeBomName(bytes.data(), bytes.size()), name);
}

void TestScreenText::nonRegularFileKind()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Base = Dir.path().toStdString() + "/";
    QFile Regular(QString::fromStdString(Base + "regular.txt"));
    QVERIFY(Regular.open(QIODevice::WriteOnly));
    Regular.close();
    QVERIFY(::mkfifo((Base + "fifo").c_str(), 0600) == 0);
    QVERIFY(QDir().mkdir(QString::fromStdString(Base + "folder")));

    QCOMPARE(NonRegularFileKind(Base + "regular.txt"), std::string());
    // A missing path gives the same empty answer as a regular file, so an empty result does not
    // show that the file exists.
    QCOMPARE(NonRegularFileKind(Base + "missing.txt"), std::string());
    QCOMPARE(NonRegularFileKind(Base + "folder"), std::string("a folder"));
    QCOMPARE(NonRegularFileKind(Base + "fifo"), std::string("a named pipe (FIFO)"));
    QCOMPARE(NonRegularFileKind("/dev/null"), std::string("a device"));

    const std::string SocketPath = Base + "sock";
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(Fd >= 0);
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    // The strict comparison leaves room for the closing zero, which comes from the zeroed
    // structure since the copy brings none. With a longer temporary path the socket case is left
    // out.
    if (SocketPath.size() < sizeof Addr.sun_path) {
        std::copy(SocketPath.begin(), SocketPath.end(), Addr.sun_path);
        // Binding is what creates the socket's entry in the folder; the descriptor alone has no
        // path to examine.
        QVERIFY(::bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) == 0);
        QCOMPARE(NonRegularFileKind(SocketPath), std::string("a socket"));
    }
    ::close(Fd);
}

QTEST_GUILESS_MAIN(TestScreenText)
#include "tst_screentext.moc"
