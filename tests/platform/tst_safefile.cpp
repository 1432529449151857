#include "TestUtil.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxSafeFile.h"

#include <QIODevice>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::string)

namespace {

// Writes Text through the safe writer.
void WriteText(const std::string &Path, const std::string &Text,
               const std::function<std::string(const std::string &)> &Backup = {})
{
    WriteFileSafely(
        Path,
        [&](QIODevice &Out) { return Out.write(Text.data(), static_cast<qint64>(Text.size())) == qint64(Text.size()); },
        Backup);
}

// The message WriteFileSafely raises for Path, or empty when it wrote.
std::string WriteError(const std::string &Path, const std::string &Text = "new")
{
    try {
        WriteText(Path, Text);
    } catch (const EqxError &E) {
        return E.Message();
    }
    return {};
}

std::string Read(const std::string &Path)
{
    return testutil::ReadFile(QString::fromStdString(Path));
}

// The names in Folder, hidden ones included.
QStringList Entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string BakOf(const std::string &Path)
{
    return ChangeFileExt(Path, ".bak");
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void notRegular_refusedAndNothingWritten_data();
    void notRegular_refusedAndNothingWritten();
    void symbolicLink_followedAndKept();
    void writeProtectedTarget_replacedKeepingItsMode();
    void backup_holdsThePreviousContent();
    void failedWrite_leavesOldFileWhole();
    void fileTooLarge_saysWhyAndLeavesOldFileWhole();
    void namedTemporaryFile_data();
    void namedTemporaryFile();
};

void TestSafeFile::notRegular_refusedAndNothingWritten_data()
{
    // Each row makes its own thing in the folder under the name "target" ("%1" is the folder).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("named pipe") << "fifo"
                                << "Cannot save %1/target: it is a named pipe, not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Cannot save %1/target: it is a folder, not a regular file";
    QTest::newRow("socket") << "socket"
                            << "Cannot save %1/target: it is a socket, not a regular file";
    QTest::newRow("link to a device")
        << "device"
        << "Cannot save %1/target: it is a symbolic link to /dev/null, a character device, not a regular file";
    QTest::newRow("link to nothing") << "dangling"
                                     << "Cannot save %1/target: it is a symbolic link to %1/gone, which does not exist";
    QTest::newRow("links in a loop") << "loop"
                                     << "Cannot save %1/target: its symbolic links go round in a loop";
}

void TestSafeFile::notRegular_refusedAndNothingWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("target").toStdString();
    const std::string Folder = Dir.path().toStdString();
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(Target.c_str(), 0644), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir(Dir.path()).mkdir("target"));
    } else if (kind == "socket") {
        const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(Fd >= 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        if (Target.size() >= sizeof Address.sun_path)
            QSKIP("the temporary folder's name is too long for a socket");
        std::strcpy(Address.sun_path, Target.c_str());
        QCOMPARE(::bind(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof Address), 0);
        ::close(Fd);
    } else if (kind == "device") {
        QCOMPARE(::symlink("/dev/null", Target.c_str()), 0);
    } else if (kind == "dangling") {
        QCOMPARE(::symlink("gone", Target.c_str()), 0);
    } else if (kind == "loop") {
        QCOMPARE(::symlink("other", Target.c_str()), 0);
        QCOMPARE(::symlink("target", Dir.filePath("other").toStdString().c_str()), 0);
    }
    const QStringList Before = Entries(Dir.path());
    const std::string Expected = message.arg(Dir.path()).toStdString();
    QCOMPARE(WriteError(Target), Expected);
    // The check alone says the same, before anything is made.
    try {
        CheckWriteTarget(Target);
        QFAIL("the target was accepted");
    } catch (const EqxError &E) {
        QCOMPARE(E.Message(), Expected);
    }
    QCOMPARE(Entries(Dir.path()), Before);
    QVERIFY(!QFileInfo::exists(Dir.filePath("gone")));
}

void TestSafeFile::symbolicLink_followedAndKept()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(QDir(Dir.path()).mkdir("real"));
    testutil::WriteFile(Dir.filePath("real/data.csv"), "old");
    // A relative link counts from the folder it lies in; a chain of links is followed.
    const std::string Link = Dir.filePath("link.csv").toStdString();
    QCOMPARE(::symlink("real/data.csv", Dir.filePath("first.csv").toStdString().c_str()), 0);
    QCOMPARE(::symlink("first.csv", Link.c_str()), 0);
    WriteText(Link, "new", BakOf);
    QCOMPARE(Read(Dir.filePath("real/data.csv").toStdString()), std::string("new"));
    QVERIFY(QFileInfo(QString::fromStdString(Link)).isSymLink());
    QVERIFY(QFileInfo(Dir.filePath("first.csv")).isSymLink());
    // The backup lies beside the file the links lead to.
    QCOMPARE(Read(Dir.filePath("real/data.bak").toStdString()), std::string("old"));
    QCOMPARE(Entries(Dir.path()), QStringList({"first.csv", "link.csv", "real"}));
    QCOMPARE(Entries(Dir.filePath("real")), QStringList({"data.bak", "data.csv"}));
}

void TestSafeFile::writeProtectedTarget_replacedKeepingItsMode()
{
    // The writer replaces the file's name, not its bytes in place: a file without write
    // permission in a writable folder gets the new contents (the caller has asked the user)
    // and keeps its mode; the settings refuse such a file before they come here.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("figure.svg").toStdString();
    testutil::WriteFile(QString::fromStdString(Target), "old");
    QCOMPARE(::chmod(Target.c_str(), 0440), 0);
    WriteText(Target, "new");
    QCOMPARE(Read(Target), std::string("new"));
    struct stat Info {};
    QCOMPARE(::stat(Target.c_str(), &Info), 0);
    QCOMPARE(Info.st_mode & 07777, mode_t(0440));
    QCOMPARE(Entries(Dir.path()), QStringList({"figure.svg"}));
}

void TestSafeFile::backup_holdsThePreviousContent()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("settings.ini").toStdString();
    // A new file has nothing to back up.
    WriteText(Target, "first", BakOf);
    QCOMPARE(Entries(Dir.path()), QStringList({"settings.ini"}));
    // Each save's backup holds the file as it was before it, replacing an older backup.
    WriteText(Target, "second", BakOf);
    WriteText(Target, "third", BakOf);
    QCOMPARE(Read(Target), std::string("third"));
    QCOMPARE(Read(BakOf(Target)), std::string("second"));
    // A backup name equal to the file's own keeps none.
    WriteText(Target, "fourth", [](const std::string &Path) { return Path; });
    QCOMPARE(Read(Target), std::string("fourth"));
    QCOMPARE(Read(BakOf(Target)), std::string("second"));
    QCOMPARE(Entries(Dir.path()), QStringList({"settings.bak", "settings.ini"}));
}

void TestSafeFile::failedWrite_leavesOldFileWhole()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("chart.png").toStdString();
    const std::string Old(100000, 'o');
    testutil::WriteFile(QString::fromStdString(Target), Old);
    // Contents that could not be made: a part was written, then the producer gave up.
    try {
        WriteFileSafely(Target, [](QIODevice &Out) {
            Out.write(std::string(200000, 'n').c_str(), 200000);
            return false;
        });
        QFAIL("a failed write was accepted");
    } catch (const EqxError &E) {
        QCOMPARE(E.Message(), "Cannot create file " + Target);
    }
    QCOMPARE(Read(Target), Old);
    // An error of the producer passes through, the old file as it was.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, WriteFileSafely(Target, [](QIODevice &Out) -> bool {
                                 Out.write("partial", 7);
                                 throw std::runtime_error("no picture");
                             }));
    QCOMPARE(Read(Target), Old);
    // A target in a folder that does not exist.
    QCOMPARE(WriteError(Dir.filePath("none/chart.png").toStdString()),
             "Cannot create file " + Dir.filePath("none/chart.png").toStdString() + ": its folder does not exist");
    // No temporary file is left behind.
    QCOMPARE(Entries(Dir.path()), QStringList({"chart.png"}));
}

void TestSafeFile::fileTooLarge_saysWhyAndLeavesOldFileWhole()
{
    // A write the system refuses half way (here a file size limit, as a full disk would):
    // the reason is named and the old file stays.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("table.csv").toStdString();
    testutil::WriteFile(QString::fromStdString(Target), "old");
    rlimit Saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &Saved), 0);
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Saved;
    Small.rlim_cur = 100000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    const std::string Message = WriteError(Target, std::string(300000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);
    QCOMPARE(Message, "Cannot create file " + Target + ": file too large");
    QCOMPARE(Read(Target), std::string("old"));
    QCOMPARE(Entries(Dir.path()), QStringList({"table.csv"}));
}

// The sequence with a temporary file of a given name, as the settings writer uses it: a file
// left under that name goes first, the new one is complete and closed when it is put in place,
// and a failure removes it unless the caller keeps it for whoever looks.
void TestSafeFile::namedTemporaryFile_data()
{
    QTest::addColumn<bool>("produced"); // Write gives the contents
    QTest::addColumn<bool>("replaceFails");
    QTest::addColumn<bool>("keep");      // KeepTempIfReplaceFails
    QTest::addColumn<QString>("raised"); // empty: none
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<std::string>("target");
    QTest::newRow("replaced") << true << false << false << QString() << QStringList{"a.ini"} << std::string("new");
    QTest::newRow("replacement fails, kept")
        << true << true << true << "replace" << QStringList{"a.ini", "a.qxb"} << std::string("old");
    QTest::newRow("replacement fails, removed")
        << true << true << false << "replace" << QStringList{"a.ini"} << std::string("old");
    QTest::newRow("contents not produced, kept or not")
        << false << false << true << "failed 0" << QStringList{"a.ini"} << std::string("old");
}

void TestSafeFile::namedTemporaryFile()
{
    QFETCH(bool, produced);
    QFETCH(bool, replaceFails);
    QFETCH(bool, keep);
    QFETCH(QString, raised);
    QFETCH(QStringList, entries);
    QFETCH(std::string, target);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const std::string Target = Dir.filePath("a.ini").toStdString();
    const std::string Temp = Dir.filePath("a.qxb").toStdString();
    testutil::WriteFile(QString::fromStdString(Target), "old");
    testutil::WriteFile(QString::fromStdString(Temp), "left by a save that was cut off");
    TqxSafeWriteSteps Steps;
    Steps.Target = CheckWriteTarget(Target);
    Steps.TempName = Temp;
    Steps.KeepTempIfReplaceFails = keep;
    std::string Written;
    Steps.Write = [&](int Fd, const std::string &Path) {
        Written = Path;
        return ::write(Fd, "new", 3) == 3 && produced;
    };
    Steps.Fail = [](int Error, const std::string &) { throw std::runtime_error("failed " + std::to_string(Error)); };
    std::string SeenBeforeReplace;
    Steps.Replace = [&](const std::string &Path) {
        SeenBeforeReplace = Read(Path);
        if (replaceFails || ::rename(Path.c_str(), Target.c_str()) != 0)
            throw std::runtime_error("replace");
    };
    QString Raised;
    try {
        WriteThroughTemporaryFile(Steps);
    } catch (const std::runtime_error &E) {
        Raised = E.what();
    }
    QCOMPARE(Raised, raised);
    QCOMPARE(Written, Temp);
    QCOMPARE(SeenBeforeReplace, std::string(produced ? "new" : ""));
    QCOMPARE(Entries(Dir.path()), entries);
    QCOMPARE(Read(Target), target);
    if (entries.contains("a.qxb"))
        QCOMPARE(Read(Temp), std::string("new"));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
