// Files read where they lie (mapped into memory) while another program cuts them short or
// rewrites them: the reading ends with "the file changed while it was read" naming the file,
// or with the whole file read, and never with a bus error that ends the program.
#include "Read_vostok_icecore_co2.h"
#include "TestUtil.h"
#include "qxMappingGuard.h"
#include "qxRecord.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether the process has Path mapped: a reader has opened it, taken its size and mapped it.
bool ProcessHasMapped(const std::string &Path)
{
    std::ifstream Maps("/proc/self/maps");
    std::string Line;
    while (std::getline(Maps, Line))
        if (Line.size() > Path.size() && Line.compare(Line.size() - Path.size(), Path.size(), Path) == 0)
            return true;
    return false;
}

// Cuts Path to NewSize once the process has it mapped, Delay after that; gives up when the
// reading is done first.
class TCutter {
public:
    TCutter(const std::string &Path, off_t NewSize, std::chrono::microseconds Delay)
        : FThread([this, Path, NewSize, Delay] {
              while (!ProcessHasMapped(Path))
                  if (FDone.load())
                      return;
              std::this_thread::sleep_for(Delay);
              if (::truncate(Path.c_str(), NewSize) == 0)
                  FCut.store(true);
          })
    {
    }
    ~TCutter() { Finish(); }
    // Waits for the cut (or for the thread to give up); whether the file was cut.
    bool Finish()
    {
        FDone.store(true);
        if (FThread.joinable())
            FThread.join();
        return FCut.load();
    }

private:
    std::atomic<bool> FDone{false};
    std::atomic<bool> FCut{false};
    std::thread FThread;
};

// Writes Bytes[From..] back at From, so that a cut file is whole again without writing all of it.
void Restore(const std::string &Path, const std::string &Bytes, std::size_t From)
{
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    QVERIFY(Fd >= 0);
    std::size_t Done = From;
    while (Done < Bytes.size()) {
        const ssize_t N = ::pwrite(Fd, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Done));
        QVERIFY(N > 0);
        Done += static_cast<std::size_t>(N);
    }
    QVERIFY(::ftruncate(Fd, static_cast<off_t>(Bytes.size())) == 0);
    ::close(Fd);
}

// A NOAA template record of about Rows * 20 bytes.
std::string NoaaTemplate(std::size_t Rows)
{
    std::string Text = "# Cut core\n##depth\tdepth,,,m,,,,,N\n##co2\tCO2,,,ppm,,,,,N\n# Missing_Values: -999\n"
                       "depth\tco2\n";
    Text.reserve(Rows * 20);
    for (std::size_t I = 0; I < Rows; ++I)
        Text += std::to_string(I) + "\t" + std::to_string(200 + I % 100) + ".25\n";
    return Text;
}

std::string CsvTable(std::size_t Rows)
{
    std::string Text = "depth (m),co2 (ppm)\n";
    for (std::size_t I = 0; I < Rows; ++I)
        Text += std::to_string(I) + "," + std::to_string(200 + I % 100) + ".5\n";
    return Text;
}

// A CO2 data file of the four-column layout.
std::string Co2File(std::size_t Rows)
{
    std::string Text = "Synthetic CO2 record\n\nDepth  Ice age  Air age  CO2 (ppmv)\n";
    Text.reserve(Rows * 32);
    for (std::size_t I = 0; I < Rows; ++I)
        Text += std::to_string(100 + I) + ".5\t" + std::to_string(5000 + 3 * I) + "\t" + std::to_string(3000 + 3 * I) +
                "\t" + std::to_string(200 + I % 90) + ".1\n";
    return Text;
}

// Reads Path with the reader of Kind; the rows read.
std::size_t ReadRows(int Kind, const std::string &Path)
{
    if (Kind == 2) {
        TqxVostok_icecore_co2_file File;
        File.LoadFromFile(Path);
        return static_cast<std::size_t>(File.RecordCount());
    }
    return ReadRecordFile(Path).Tables.front().Rows;
}

sigjmp_buf ForeignFault;
std::atomic<bool> ForeignFaultExpected{false};
std::atomic<int> ForeignFaults{0};
struct sigaction TestFrameHandler {};

// A bus error handler of the test's own, there before the watch: faults outside the watched
// mappings must reach it. One not expected goes on to the test frame's handler, which
// reports the crash.
void OnForeignBusError(int Signal, siginfo_t *Info, void *Context)
{
    ++ForeignFaults;
    if (ForeignFaultExpected.exchange(false))
        siglongjmp(ForeignFault, 1);
    if (TestFrameHandler.sa_flags & SA_SIGINFO)
        TestFrameHandler.sa_sigaction(Signal, Info, Context);
    // The fault comes again and ends the program.
    ::signal(SIGBUS, SIG_DFL);
}

// A file of Size bytes mapped; its name in Path.
struct TMappedFile {
    std::string Path;
    int Fd = -1;
    char *Begin = nullptr;
    std::size_t Size = 0;
    TMappedFile(const QTemporaryDir &Dir, const char *Name, std::size_t Bytes) : Size(Bytes)
    {
        Path = Dir.filePath(Name).toStdString();
        testutil::WriteFile(QString::fromStdString(Path), std::string(Size, 'x'));
        Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        void *P = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, Fd, 0);
        Begin = P == MAP_FAILED ? nullptr : static_cast<char *>(P);
    }
    ~TMappedFile()
    {
        if (Begin)
            ::munmap(Begin, Size);
        ::close(Fd);
    }
};

} // namespace

class TestMappedRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void guard_lostPagesReadAsZeros();
    void guard_otherFaultsPassedOn();
    void fileBytes_changeNoticed_data();
    void fileBytes_changeNoticed();
    void cutUnderReader_data();
    void cutUnderReader();
};

void TestMappedRead::initTestCase()
{
    // The test's own handler comes first, as a sanitizer's does: the watch, installed with
    // the first guard, must pass on to it what is not its own.
    struct sigaction Action {};
    Action.sa_sigaction = OnForeignBusError;
    Action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&Action.sa_mask);
    QVERIFY(::sigaction(SIGBUS, &Action, &TestFrameHandler) == 0);
}

void TestMappedRead::guard_lostPagesReadAsZeros()
{
    QTemporaryDir Dir;
    const std::size_t Page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    TMappedFile F(Dir, "cut.bin", 4 * Page);
    QVERIFY(F.Begin);
    TMappingGuard Guard(F.Begin, F.Size);
    QVERIFY(Guard.Watched());
    QVERIFY(!Guard.Broken());
    QCOMPARE(F.Begin[3 * Page], 'x');
    // Cut in the middle of the second page: what stays in the file reads as the file, the
    // rest as zeros.
    QVERIFY(::truncate(F.Path.c_str(), static_cast<off_t>(Page + Page / 2)) == 0);
    const int Before = ForeignFaults.load();
    QCOMPARE(F.Begin[Page / 2], 'x');
    QVERIFY(!Guard.Broken());
    std::size_t Zeros = 0;
    for (std::size_t I = 2 * Page; I < F.Size; ++I)
        Zeros += F.Begin[I] == '\0';
    QCOMPARE(Zeros, 2 * Page);
    QVERIFY(Guard.Broken());
    QCOMPARE(ForeignFaults.load(), Before);
}

void TestMappedRead::guard_otherFaultsPassedOn()
{
    QTemporaryDir Dir;
    const std::size_t Page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    TMappedFile Watched(Dir, "watched.bin", 2 * Page);
    TMappedFile Other(Dir, "other.bin", 2 * Page);
    QVERIFY(Watched.Begin && Other.Begin);
    TMappingGuard Guard(Watched.Begin, Watched.Size);
    QVERIFY(::truncate(Other.Path.c_str(), 0) == 0);
    const int Before = ForeignFaults.load();
    volatile char Got = 'x';
    ForeignFaultExpected = true;
    if (sigsetjmp(ForeignFault, 1) == 0)
        Got = Other.Begin[Page];
    ForeignFaultExpected = false;
    QCOMPARE(ForeignFaults.load(), Before + 1);
    QCOMPARE(Got, 'x');
    QVERIFY(!Guard.Broken());
}

void TestMappedRead::fileBytes_changeNoticed_data()
{
    QTest::addColumn<std::size_t>("bytes");
    QTest::addColumn<int>("change"); // 0 none, 1 cut short, 2 rewritten in place, 3 grown
    // A small file is mapped whole, a large one (8 MB or more) read a piece at a time.
    for (const std::size_t Bytes : {std::size_t(100'000), std::size_t(9) << 20}) {
        const QByteArray Size = QByteArray::number(qulonglong(Bytes));
        QTest::newRow(Size + " bytes, unchanged") << Bytes << 0;
        QTest::newRow(Size + " bytes, cut short") << Bytes << 1;
        QTest::newRow(Size + " bytes, rewritten in place") << Bytes << 2;
        QTest::newRow(Size + " bytes, grown") << Bytes << 3;
    }
}

void TestMappedRead::fileBytes_changeNoticed()
{
    QFETCH(std::size_t, bytes);
    QFETCH(int, change);
    QTemporaryDir Dir;
    const std::string Path = Dir.filePath("f.txt").toStdString();
    testutil::WriteFile(QString::fromStdString(Path), std::string(bytes, 'a'));
    TRecordFileBytes File(Path);
    // The change comes after the open and before the bytes are touched.
    if (change == 1) {
        QVERIFY(::truncate(Path.c_str(), 10) == 0);
    } else if (change >= 2) {
        // Another modification time than the open saw, however coarse the file system's clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QFile Out(QString::fromStdString(Path));
        QVERIFY(Out.open(change == 2 ? QIODevice::ReadWrite : QIODevice::Append));
        Out.write("b", 1);
    }
    std::size_t As = 0;
    for (const char C : File.View())
        As += C == 'a';
    QCOMPARE(File.Changed(), change != 0);
    if (change == 1)
        QCOMPARE(As, std::size_t(10));
    try {
        File.CheckUnchanged();
        QCOMPARE(change, 0);
    } catch (const ERecordError &E) {
        QVERIFY(change != 0);
        QCOMPARE(std::string(E.what()), "cannot read " + Path + ": the file changed while it was read");
    }
}

void TestMappedRead::cutUnderReader_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::size_t>("rows");
    QTest::newRow("NOAA template record, 12 MB, pieces on two threads") << 0 << std::size_t(700'000);
    QTest::newRow("CSV record, 3 MB, mapped whole") << 1 << std::size_t(250'000);
    QTest::newRow("CO2 data file, 12 MB, read where it lies") << 2 << std::size_t(420'000);
}

void TestMappedRead::cutUnderReader()
{
    QFETCH(int, kind);
    QFETCH(std::size_t, rows);
    QTemporaryDir Dir;
    const std::string Path =
        std::filesystem::canonical(Dir.path().toStdString()).string() + (kind == 1 ? "/cut.csv" : "/cut.txt");
    const std::string Bytes = kind == 0 ? NoaaTemplate(rows) : kind == 1 ? CsvTable(rows) : Co2File(rows);
    testutil::WriteFile(QString::fromStdString(Path), Bytes);

    // The whole file, and how long its reading takes here: the cuts fall within that time.
    const auto Start = std::chrono::steady_clock::now();
    QCOMPARE(ReadRows(kind, Path), rows);
    const auto Took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start);

    std::mt19937 Random(1234 + static_cast<unsigned>(kind));
    constexpr int Tries = 24;
    int Said = 0;
    for (int Try = 0; Try < Tries; ++Try) {
        // Sizes spread over the whole file, from empty to a byte short.
        const std::size_t NewSize =
            Try == 0 ? 0 : Bytes.size() * static_cast<std::size_t>(Try) / Tries + Random() % 4096;
        const auto Delay = std::chrono::microseconds(Random() % static_cast<unsigned>(Took.count() + 1));
        std::string Outcome;
        {
            TCutter Cutter(Path, static_cast<off_t>(std::min(NewSize, Bytes.size() - 1)), Delay);
            try {
                const std::size_t Got = ReadRows(kind, Path);
                // Whole or not at all: a reading that went on after the cut says so.
                QCOMPARE(Got, rows);
            } catch (const std::exception &E) {
                Outcome = E.what();
            }
            Cutter.Finish();
        }
        if (!Outcome.empty()) {
            QVERIFY2(Outcome.find("changed while it was read") != std::string::npos &&
                         Outcome.find(Path) != std::string::npos,
                     Outcome.c_str());
            ++Said;
        }
        Restore(Path, Bytes, std::min(NewSize, Bytes.size() - 1));
    }
    // Most cuts fall within the reading.
    QVERIFY2(Said > 0, "no cut fell within a reading");
}

QTEST_GUILESS_MAIN(TestMappedRead)
#include "tst_mappedread.moc"
