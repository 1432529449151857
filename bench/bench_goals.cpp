// The scale figures of the program side by side with their references, measured in one run:
//
//   one scaling change (refill one series and redraw) at 1,000,000 rows and on the published
//   records, against plain QCustomPlot with the same seven graphs replacing only the changed
//   graph's data;
//   loading the 1M-row files, against numpy.loadtxt (bench/loadtxt_reference.py);
//   peak memory per record of a start at 1M rows over a start on the published records,
//   against the four numbers of a record themselves;
//   start to painted window at 1M rows, against a bare window with an empty QCustomPlot.
//
// The 1M-row files are generated here, deterministically, in each of the four layouts. The
// start figures come from child runs of this program (--start FOLDER, --bare), so each one
// starts from a fresh process.
#include "Program.h"
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "qxApplication.h"
#include "qxChartView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int BigRows = 1000000;
const QSize ChartSize(841, 466);

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> V)
{
    if (V.empty())
        return 0.0;
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2.0;
}

long PeakRssKb()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

// ------------------------------------------------------------------ data

// A small deterministic generator (xorshift), so the files are the same on every machine.
struct TRandom {
    std::uint64_t S = 0x9E3779B97F4A7C15ull;
    double Next()
    {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        return static_cast<double>(S >> 11) / 9007199254740992.0;
    }
};

// A glacial-cycle-like wiggle in [-1, 1].
double Cycle(double Age)
{
    return 0.6 * std::sin(Age * 2.0 * M_PI / 100000.0) + 0.3 * std::sin(Age * 2.0 * M_PI / 41000.0) +
           0.1 * std::sin(Age * 2.0 * M_PI / 23000.0);
}

void WriteText(const fs::path &Path, const std::string &Text)
{
    std::ofstream Out(Path, std::ios::binary);
    Out << Text;
}

struct TLayout {
    const char *Name;
    const char *FileName;
    int HeaderLines; // lines before the first row
};

const TLayout Layouts[] = {
    {"CO2", "vostok_icecore_co2.txt", 4},
    {"deuterium/temperature", "vostok_icecore_deutnat.txt", 4},
    {"dust", "vostok_icecore_dustnat.txt", 4},
    {"Greenland sulfate", "Greenland_volcano.txt", 4},
};

// Writes Rows rows of the layout (index into Layouts) with strictly increasing depth and ages.
void GenerateFile(int Layout, int Rows, const fs::path &Path)
{
    TRandom R;
    std::string Out;
    Out.reserve(static_cast<std::size_t>(Rows) * 36 + 512);
    char Line[160];
    switch (Layout) {
    case 0:
        Out += "Generated benchmark file: CO2 versus depth and age (not measurements).\n"
               "Columns: depth (m), age of the ice, age of the air (yr BP), CO2 (ppmv).\n"
               "\n"
               "Depth (m)\tAge of ice (yr BP)\tAge of air (yr BP)\tCO2 (ppmv)\n";
        break;
    case 1:
        Out += "Generated benchmark file: deuterium and temperature change (not measurements).\n"
               "\n"
               "Columns: depth, ice age, deuterium, temperature change.\n"
               "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS\n";
        break;
    case 2:
        Out += "Generated benchmark file: dust versus ice age (not measurements).\n"
               "\n"
               "Columns: ice age, dust.\n"
               "Ice age (GT4)\tDust Conc (ppm)\n";
        break;
    default:
        Out += "Generated benchmark file: sulfate versus age (not measurements).\n"
               "\n"
               "Columns: age, total sulfate, volcanic sulfate.\n"
               "age (yr)\ttotal sulfate (ppb)\tvolcanic sulfate\n";
        break;
    }
    double Depth = 149.0;
    double Age = 5000.0;
    for (int I = 0; I < Rows; ++I) {
        Depth += 0.002 + 0.004 * R.Next();
        Age += 0.2 + 0.6 * R.Next();
        const double C = Cycle(Age);
        int N = 0;
        switch (Layout) {
        case 0:
            N = std::snprintf(Line, sizeof Line, "%.3f\t%.1f\t%.1f\t%.2f\n", Depth, Age, Age - 2400.0 - 400.0 * C,
                              230.0 + 50.0 * C + 4.0 * R.Next());
            break;
        case 1: {
            const double T = -4.0 + 5.0 * C + 0.3 * R.Next();
            N = std::snprintf(Line, sizeof Line, "%.3f\t%.1f\t%.1f\t%.2f\n", Depth, Age, -438.0 + 6.0 * T, T);
            break;
        }
        case 2:
            N = std::snprintf(Line, sizeof Line, "%.1f\t%.4f\n", Age, std::max(0.0, 0.3 - 0.3 * C) + 0.01 * R.Next());
            break;
        default: {
            const double Spike = R.Next() < 0.02 ? 40.0 + 100.0 * R.Next() : 0.0;
            N = std::snprintf(Line, sizeof Line, "%.1f\t%.1f\t%.1f\n", Age, 30.0 + 10.0 * R.Next() + Spike, Spike);
            break;
        }
        }
        Out.append(Line, static_cast<std::size_t>(N));
    }
    WriteText(Path, Out);
}

// The folder of published records, or empty.
fs::path RealDataDir()
{
    std::vector<fs::path> Candidates;
    if (const char *Env = std::getenv("ICECORE_REAL_DATA"))
        Candidates.emplace_back(Env);
    Candidates.emplace_back(ICECORE_SOURCE_DIR "/../shared/data/real");
    Candidates.emplace_back("/work/shared/data/real");
    for (const fs::path &C : Candidates)
        if (fs::exists(C / "vostok.icecore.co2"))
            return fs::canonical(C);
    return {};
}

// The published records under the program's file names (the sample files where a published
// record is not on this machine; there is no published Greenland file).
void MakePublishedFolder(const fs::path &Dir)
{
    fs::create_directories(Dir);
    const fs::path Sample = ICECORE_SOURCE_DIR "/data";
    const fs::path Real = RealDataDir();
    auto Take = [&](const char *RealName, const char *Name) {
        const fs::path From = !Real.empty() && RealName ? Real / RealName : Sample / Name;
        fs::copy_file(From, Dir / Name, fs::copy_options::overwrite_existing);
    };
    Take("vostok.icecore.co2", "vostok_icecore_co2.txt");
    Take("deutnat.txt", "vostok_icecore_deutnat.txt");
    Take("dustnat.txt", "vostok_icecore_dustnat.txt");
    Take(nullptr, "Greenland_volcano.txt");
}

// ------------------------------------------------------------------ scaling change

struct TSevenSeries {
    TqxVostok_icecore_co2_file Co2;
    TqxVostok_icecore_deltaT_file DeltaT;
    TqxVostok_icecore_dustnat_file Dust;
    struct TBinding {
        TqxDatafile *File;
        const char *YType;
    };
    std::vector<TBinding> Bindings;

    explicit TSevenSeries(const fs::path &Dir)
    {
        Co2.LoadFromFile((Dir / "vostok_icecore_co2.txt").string());
        DeltaT.LoadFromFile((Dir / "vostok_icecore_deutnat.txt").string());
        Dust.LoadFromFile((Dir / "vostok_icecore_dustnat.txt").string());
        Bindings = {{&Co2, "CO2"},      {&Co2, "DeltaDepth"},       {&Co2, "DeltaAgeIce"}, {&Co2, "DeltaAgeAir"},
                    {&Co2, "DeltaAge"}, {&DeltaT, "scaled_deltaT"}, {&Dust, "scaled_dust"}};
    }
    void Fill(TChart &Chart, int Index, double Scale)
    {
        TqxDatafile *F = Bindings[static_cast<std::size_t>(Index)].File;
        F->YScale = Scale;
        F->FillSeries(Chart.Series(Index), Bindings[static_cast<std::size_t>(Index)].YType, "Age_of_Ice");
        F->YScale = 1.0;
    }
};

struct TScaleFigures {
    double Ours = 0.0;
    double Reference = 0.0;
    int Points = 0;
};

// Scales series Index back and forth Repeats times; each change refills the series and
// brings the drawing on screen up to date. The reference draws the same seven series with
// seven plain QCPGraphs and replaces only the changed graph's data.
TScaleFigures MeasureScaling(TSevenSeries &Files, int Index, int Repeats)
{
    TScaleFigures Result;
    TqxChartView View;
    TChart &Chart = View.Model();
    for (int I = 0; I < 7; ++I)
        Chart.AddLineSeries();
    for (int I = 0; I < 7; ++I)
        Files.Fill(Chart, I, 1.0);
    View.resize(ChartSize);
    View.show();
    View.SyncNow();
    QCoreApplication::processEvents();
    Result.Points = Chart.Series(Index)->Count();

    std::vector<double> Times;
    for (int K = 0; K < Repeats; ++K) {
        const double T0 = NowMs();
        Files.Fill(Chart, Index, K % 2 ? 1.0 : 1.05);
        View.SyncNow();
        QCoreApplication::processEvents();
        Times.push_back(NowMs() - T0);
    }
    Result.Ours = Median(Times);

    // The reference: the same points in plain QCustomPlot.
    std::vector<std::vector<double>> Xs(7), Ys(7);
    for (int I = 0; I < 7; ++I) {
        const TLineSeries &S = *Chart.Series(I);
        for (int J = 0; J < S.Count(); ++J) {
            Xs[static_cast<std::size_t>(I)].push_back(S.XValue(J));
            Ys[static_cast<std::size_t>(I)].push_back(S.YValue(J));
        }
    }
    View.hide();
    QCustomPlot Plot;
    Plot.resize(ChartSize);
    std::vector<QCPGraph *> Graphs;
    for (int I = 0; I < 7; ++I) {
        QCPGraph *G = Plot.addGraph();
        QVector<QCPGraphData> D;
        for (std::size_t J = 0; J < Xs[static_cast<std::size_t>(I)].size(); ++J)
            D.append(QCPGraphData(Xs[static_cast<std::size_t>(I)][J], Ys[static_cast<std::size_t>(I)][J]));
        G->data()->set(D, true);
        G->setAdaptiveSampling(true);
        Graphs.push_back(G);
    }
    Plot.rescaleAxes();
    Plot.show();
    Plot.replot();
    QCoreApplication::processEvents();
    Times.clear();
    const std::vector<double> &X = Xs[static_cast<std::size_t>(Index)];
    const std::vector<double> &Y = Ys[static_cast<std::size_t>(Index)];
    for (int K = 0; K < Repeats; ++K) {
        const double T0 = NowMs();
        const double Scale = K % 2 ? 1.0 : 1.05;
        QVector<QCPGraphData> D;
        D.reserve(static_cast<qsizetype>(X.size()));
        for (std::size_t J = 0; J < X.size(); ++J)
            D.append(QCPGraphData(X[J], Y[J] * Scale));
        Graphs[static_cast<std::size_t>(Index)]->data()->set(D, true);
        Plot.rescaleAxes();
        Plot.replot();
        QCoreApplication::processEvents();
        Times.push_back(NowMs() - T0);
    }
    Result.Reference = Median(Times);
    return Result;
}

// ------------------------------------------------------------------ loading

double MeasureLoadMBs(int Layout, const fs::path &Path, int Repeats, int *Records = nullptr)
{
    std::vector<double> Times;
    const double Mb = static_cast<double>(fs::file_size(Path)) / 1e6;
    for (int K = 0; K < Repeats; ++K) {
        std::unique_ptr<TqxDatafile> File;
        switch (Layout) {
        case 0:
            File = std::make_unique<TqxVostok_icecore_co2_file>();
            break;
        case 1:
            File = std::make_unique<TqxVostok_icecore_deltaT_file>();
            break;
        case 2:
            File = std::make_unique<TqxVostok_icecore_dustnat_file>();
            break;
        default:
            File = std::make_unique<TqxGreenland_volcano_file>();
            break;
        }
        const double T0 = NowMs();
        File->LoadFromFile(Path.string());
        Times.push_back(NowMs() - T0);
        if (Records)
            *Records = File->RecordCount();
    }
    return Mb / (Median(Times) / 1000.0);
}

// Runs a command and gives its standard output.
std::string RunCommand(const std::string &Command)
{
    std::string Out;
    if (FILE *P = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, P)) > 0)
            Out.append(Buffer, Got);
        ::pclose(P);
    }
    return Out;
}

// ------------------------------------------------------------------ start

// The child run: starts the program in Folder (or a bare window) and prints
// "<first window painted ms> <chart painted ms> <peak rss kB>" as absolute steady-clock times.
class TPaintWatch : public QObject {
public:
    double FirstPaint = 0.0;
    double ChartPaint = 0.0;
    std::function<bool()> ChartReady;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            const double T = NowMs();
            if (FirstPaint == 0.0)
                FirstPaint = T;
            if (ChartPaint == 0.0 && qobject_cast<QCustomPlot *>(Watched) && (!ChartReady || ChartReady())) {
                ChartPaint = T;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return QObject::eventFilter(Watched, Event);
    }
};

int ChildStart(int argc, char *argv[], const char *Folder)
{
    if (Folder && ::chdir(Folder) != 0)
        return 2;
    // A start that stops (a message box on the offscreen platform waits for ever) ends here.
    ::alarm(120);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    TPaintWatch Watch;
    App.installEventFilter(&Watch);
    TProgramWindows Windows;
    std::unique_ptr<QCustomPlot> Bare;
    // The program reads its switches from its arguments: "--start FOLDER" is not one of them.
    SetProgramArguments(std::vector<std::string>{});
    if (Folder) {
        // A painted chart shows the data: the plot has its seven series with points.
        Watch.ChartReady = [] {
            for (QWidget *W : QApplication::allWidgets())
                if (auto *P = qobject_cast<QCustomPlot *>(W)) {
                    int WithData = 0;
                    for (int I = 0; I < P->plottableCount(); ++I)
                        if (auto *G = qobject_cast<QCPGraph *>(P->plottable(I)); G && G->dataCount() > 0)
                            ++WithData;
                        else if (auto *C = qobject_cast<QCPCurve *>(P->plottable(I)); C && C->dataCount() > 0)
                            ++WithData;
                    if (WithData >= 6)
                        return true;
                }
            return false;
        };
        PreloadDataFiles();
        if (!StartProgram(Windows))
            return 1;
        Windows.Form1->show();
    } else {
        Bare = std::make_unique<QCustomPlot>();
        Bare->resize(841, 466);
        Bare->show();
    }
    QTimer::singleShot(60000, &App, &QCoreApplication::quit);
    App.exec();
    std::printf("%.3f %.3f %ld\n", Watch.FirstPaint, Watch.ChartPaint, PeakRssKb());
    return 0;
}

struct TStartFigures {
    double FirstWindowMs = 0.0;
    double ChartMs = 0.0;
    long RssKb = 0;
};

TStartFigures MeasureStart(const std::string &Args)
{
    const double T0 = NowMs();
    const std::string Out = RunCommand("/proc/" + std::to_string(::getpid()) + "/exe " + Args + " 2>/dev/null");
    TStartFigures F;
    double First = 0.0, Chart = 0.0;
    if (std::sscanf(Out.c_str(), "%lf %lf %ld", &First, &Chart, &F.RssKb) == 3) {
        F.FirstWindowMs = First - T0;
        F.ChartMs = Chart > 0.0 ? Chart - T0 : -1.0;
    }
    return F;
}

// Verdict, when given, is the goal's word on the figure ("OK" or "LOW"), at the end of the row.
void PrintRow(const char *What, double Ours, const char *Unit, double Reference, const char *RefName,
              const char *Verdict = nullptr)
{
    std::printf("  %-46s %10.2f %-6s | %-34s %10.2f %-6s | ratio %6.2f%s%s\n", What, Ours, Unit, RefName, Reference,
                Unit, Reference != 0.0 ? Ours / Reference : 0.0, Verdict ? "  " : "", Verdict ? Verdict : "");
}

int Main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path Work = fs::temp_directory_path() / ("icecore-bench-" + std::to_string(::getpid()));
    const fs::path Published = Work / "published";
    const fs::path Big = Work / "big";
    MakePublishedFolder(Published);
    fs::create_directories(Big);
    // The start at 1M rows: the 1M-row CO2 file with the other published records.
    fs::copy(Published, Big, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::printf("Generating the 1M-row files in %s ...\n", Work.c_str());
    std::fflush(stdout);
    for (int L = 0; L < 4; ++L)
        GenerateFile(L, BigRows, Work / (std::string("1M_") + Layouts[L].FileName));
    fs::copy_file(Work / "1M_vostok_icecore_co2.txt", Big / "vostok_icecore_co2.txt",
                  fs::copy_options::overwrite_existing);

    qputenv("QT_QPA_PLATFORM", "offscreen");

    // Start figures first, in fresh processes, before this process grows.
    std::vector<TStartFigures> BigStarts, PubStarts, BareStarts;
    for (int K = 0; K < 3; ++K) {
        BigStarts.push_back(MeasureStart("--start " + Big.string()));
        PubStarts.push_back(MeasureStart("--start " + Published.string()));
        BareStarts.push_back(MeasureStart("--bare"));
    }
    auto MedianOf = [](const std::vector<TStartFigures> &V, auto Field) {
        std::vector<double> X;
        for (const TStartFigures &F : V)
            X.push_back(static_cast<double>(F.*Field));
        return Median(X);
    };

    QApplication App(argc, argv);

    std::printf("\nOne scaling change (refill one series + redraw), median ms\n");
    {
        TSevenSeries BigFiles(Big);
        const TScaleFigures Co2 = MeasureScaling(BigFiles, 0, 15);
        char What[96];
        std::snprintf(What, sizeof What, "1M rows, CO2 series (%d points)", Co2.Points);
        PrintRow(What, Co2.Ours, "ms", Co2.Reference, "plain QCustomPlot, 7 graphs");
        const TScaleFigures Dust = MeasureScaling(BigFiles, 6, 15);
        std::snprintf(What, sizeof What, "1M rows, dust series (%d points)", Dust.Points);
        PrintRow(What, Dust.Ours, "ms", Dust.Reference, "plain QCustomPlot, 7 graphs");
        std::printf("  goal: at most 16 ms and at most 0.5 x the reference\n");
    }
    {
        TSevenSeries PubFiles(Published);
        const TScaleFigures Co2 = MeasureScaling(PubFiles, 0, 51);
        char What[96];
        std::snprintf(What, sizeof What, "published records, CO2 series (%d points)", Co2.Points);
        PrintRow(What, Co2.Ours, "ms", Co2.Reference, "plain QCustomPlot, 7 graphs");
        std::printf("  goal: at most 1 ms\n");
    }

    std::printf("\nLoading a 1M-row file (LoadFromFile), median of 5, MB/s\n");
    for (int L = 0; L < 4; ++L) {
        const fs::path Path = Work / (std::string("1M_") + Layouts[L].FileName);
        int Records = 0;
        const double Ours = MeasureLoadMBs(L, Path, 5, &Records);
        const std::string Ref = RunCommand("/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/loadtxt_reference.py " +
                                           Path.string() + " " + std::to_string(Layouts[L].HeaderLines) + " 3 2>&1");
        const double RefMBs = std::atof(Ref.c_str());
        char What[96];
        std::snprintf(What, sizeof What, "%s layout (%.1f MB, %d records)", Layouts[L].Name,
                      static_cast<double>(fs::file_size(Path)) / 1e6, Records);
        // Every layout against the reference; the CO2 layout against its own speed as well.
        const bool Fast = (L != 0 || Ours >= 1000.0) && RefMBs > 0.0 && Ours >= 10.0 * RefMBs;
        PrintRow(What, Ours, "MB/s", RefMBs, "numpy.loadtxt", Fast ? "OK" : "LOW");
        if (RefMBs == 0.0)
            std::printf("  (numpy reference failed: %s)\n", Ref.c_str());
    }
    std::printf("  goal: at least 1000 MB/s (1 GB/s) for the CO2 layout and at least 10 x numpy.loadtxt\n");

    std::printf("\nPeak memory of a start, median of 3\n");
    {
        const double BigKb = MedianOf(BigStarts, &TStartFigures::RssKb);
        const double PubKb = MedianOf(PubStarts, &TStartFigures::RssKb);
        TSevenSeries Pub(Published);
        const double Extra = BigRows - Pub.Co2.RecordCount();
        std::printf("  start at 1M rows %.1f MB, on the published records %.1f MB\n", BigKb / 1024.0, PubKb / 1024.0);
        PrintRow("bytes per extra record", (BigKb - PubKb) * 1024.0 / Extra, "B", 32.0, "the four numbers of a record");
        std::printf("  goal: at most 120 bytes per record\n");
    }

    std::printf("\nStart to painted window, median of 3, ms from process start\n");
    {
        const double BareFirst = MedianOf(BareStarts, &TStartFigures::FirstWindowMs);
        PrintRow("1M rows: first window painted", MedianOf(BigStarts, &TStartFigures::FirstWindowMs), "ms", BareFirst,
                 "bare window, empty QCustomPlot");
        PrintRow("1M rows: chart painted", MedianOf(BigStarts, &TStartFigures::ChartMs), "ms", BareFirst,
                 "bare window, empty QCustomPlot");
        PrintRow("published records: chart painted", MedianOf(PubStarts, &TStartFigures::ChartMs), "ms", BareFirst,
                 "bare window, empty QCustomPlot");
        std::printf("  goal: at 1M rows a window within 500 ms and the chart within 1000 ms\n");
    }

    std::error_code Ignored;
    fs::remove_all(Work, Ignored);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::string(argv[1]) == "--start")
        return ChildStart(argc, argv, argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "--bare")
        return ChildStart(argc, argv, nullptr);
    // For a profiler: the 1M-row files alone, and loading one of them over and over.
    if (argc >= 3 && std::string(argv[1]) == "--generate") {
        for (int L = 0; L < 4; ++L)
            GenerateFile(L, BigRows, fs::path(argv[2]) / (std::string("1M_") + Layouts[L].FileName));
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--scaling") {
        QApplication App(argc, argv);
        TSevenSeries Files{fs::path(argv[2])};
        const TScaleFigures F = MeasureScaling(Files, 0, 41);
        std::printf("%.2f ms, reference %.2f ms\n", F.Ours, F.Reference);
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "--load") {
        std::printf("%.2f MB/s\n", MeasureLoadMBs(std::atoi(argv[2]), argv[3], 20));
        return 0;
    }
    return Main(argc, argv);
}
