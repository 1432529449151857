// The scale figures of the program side by side with their references, measured in one run:
//
//   one scaling change (refill one series and redraw) at 1,000,000 rows and on the published
//   records, against plain QCustomPlot with the same seven graphs replacing only the changed
//   graph's data;
//   loading the 1M-row files, against numpy.loadtxt (bench/loadtxt_reference.py);
//   peak memory per record of a start at 1M rows over a start on the published records,
//   against the four numbers of a record themselves;
//   start to painted window at 1M rows, against a bare window with an empty QCustomPlot;
//   and at 10,000,000 rows, a continuous-flow record in the NOAA template layout added to the
//   published records: pan and zoom frames and a scaling change of its series, memory per
//   row, start to painted chart, a figure written from the command line, and its parse, each
//   against its reference (--10m runs this part alone).
//
// The 1M-row files and the 10M-row record are generated here, deterministically. The start
// figures come from child runs of this program (--start FOLDER, --bare), so each one starts
// from a fresh process; the figure comes from the program itself.
#include "BenchFrames.h"
#include "BenchNoaa.h"
#include "BenchUtil.h"
#include "Program.h"
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "qxApplication.h"
#include "qxChartView.h"
#include "qxRecordDatafile.h"
#include "qxRecordReader.h"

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
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace BenchUtil;

constexpr int BigRows = 1000000;
const QSize ChartSize(841, 466);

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
    int Count() const { return static_cast<int>(Bindings.size()); }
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

// Pan and zoom frames across the changed series' key range, median ms (see BenchFrames.h).
constexpr int FramesPerZoom = 12;
// How often our frames are drawn before the measured pass (--frames, for a profiler).
int OursFrameRepeats = 1;
struct TFrameFigures {
    double Ours = 0.0;
    double Reference = 0.0;
    double OursWhole = 0.0; // the first frame of the whole range
    double ReferenceWhole = 0.0;
    std::size_t Frames = 0;
    // The median by zoom (BenchFrames::ZoomParts), ours and the reference.
    std::vector<double> OursByZoom, ReferenceByZoom;
};

// The median frame of each zoom of Ranges (PanZoomRanges with FramesPerZoom a zoom).
std::vector<double> MediansByZoom(QCustomPlot *Plot, const std::vector<QCPRange> &Ranges, std::size_t FramesPerZoom)
{
    std::vector<double> Result;
    for (std::size_t From = 0; From + FramesPerZoom <= Ranges.size(); From += FramesPerZoom)
        Result.push_back(BenchFrames::MedianFrameMs(
            Plot, std::vector<QCPRange>(Ranges.begin() + static_cast<std::ptrdiff_t>(From),
                                        Ranges.begin() + static_cast<std::ptrdiff_t>(From + FramesPerZoom))));
    return Result;
}

// Scales series Index back and forth Repeats times; each change refills the series and
// brings the drawing on screen up to date. The reference draws the same series (the seven,
// and any more the files bind) with plain QCPGraphs and replaces only the changed graph's
// data. With Frames, both charts are also panned and zoomed across series Index's keys.
TScaleFigures MeasureScaling(TSevenSeries &Files, int Index, int Repeats, TFrameFigures *Frames = nullptr)
{
    TScaleFigures Result;
    TqxChartView View;
    TChart &Chart = View.Model();
    const int Count = Files.Count();
    for (int I = 0; I < Count; ++I)
        Chart.AddLineSeries();
    for (int I = 0; I < Count; ++I)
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
    const TValueExtent &Keys = Chart.Series(Index)->Extent(true);
    const std::vector<QCPRange> Ranges = BenchFrames::PanZoomRanges(Keys.Min, Keys.Max, FramesPerZoom);
    if (Frames) {
        Frames->Frames = Ranges.size();
        Frames->OursWhole = BenchFrames::FrameMs(View.Plot(), QCPRange(Keys.Min, Keys.Max));
        for (int K = 1; K < OursFrameRepeats; ++K)
            BenchFrames::MedianFrameMs(View.Plot(), Ranges);
        Frames->Ours = BenchFrames::MedianFrameMs(View.Plot(), Ranges);
        Frames->OursByZoom = MediansByZoom(View.Plot(), Ranges, FramesPerZoom);
    }

    // The reference: the same points in plain QCustomPlot.
    std::vector<std::vector<double>> Xs(static_cast<std::size_t>(Count)), Ys(static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I) {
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
    for (int I = 0; I < Count; ++I) {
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
    if (Frames) {
        Frames->ReferenceWhole = BenchFrames::FrameMs(&Plot, QCPRange(Keys.Min, Keys.Max));
        Frames->Reference = BenchFrames::MedianFrameMs(&Plot, Ranges);
        Frames->ReferenceByZoom = MediansByZoom(&Plot, Ranges, FramesPerZoom);
    }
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

// Folder null: a bare window. Points: the chart counts as painted only once one of its
// graphs reports at least this many points (an added record's series), 0 for any.
// ProgramSwitches become the program's arguments ("/add FILE").
int ChildStart(int argc, char *argv[], const char *Folder, long Points, const std::vector<std::string> &ProgramSwitches)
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
    SetProgramArguments(ProgramSwitches);
    if (Folder) {
        // A painted chart shows the data: the plot has its seven series with points, and the
        // added record's series with all of its points. The count is the graph's own
        // (dataCount), which a graph drawing from the record's columns still reports.
        Watch.ChartReady = [Points] {
            for (QWidget *W : QApplication::allWidgets())
                if (auto *P = qobject_cast<QCustomPlot *>(W)) {
                    int WithData = 0;
                    bool Long = Points == 0;
                    for (int I = 0; I < P->plottableCount(); ++I)
                        if (QCPPlottableInterface1D *D = P->plottable(I)->interface1D(); D && D->dataCount() > 0) {
                            ++WithData;
                            Long = Long || D->dataCount() >= Points;
                        }
                    if (WithData >= 6 && Long)
                        return true;
                }
            return false;
        };
        PreloadDataFiles();
        if (!StartProgram(Windows, TPropertiesDialog::AfterChartShown))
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

double MedianOf(const std::vector<TStartFigures> &V, double TStartFigures::*Field)
{
    std::vector<double> X;
    for (const TStartFigures &F : V)
        X.push_back(F.*Field);
    return Median(X);
}

double MedianRss(const std::vector<TStartFigures> &V)
{
    std::vector<double> X;
    for (const TStartFigures &F : V)
        X.push_back(static_cast<double>(F.RssKb));
    return Median(X);
}

// A row with its goal: ours, the reference, their ratio, the goal and whether it is met; a
// row without a goal (Goal null) gives a figure beside a goal's row.
void PrintGoalRow(const char *What, double Ours, const char *Unit, double Reference, const char *RefName,
                  const char *Goal, bool Met)
{
    std::printf("  %-42s %10.2f %-4s | %-34s %10.2f %-4s | ratio %7.3f", What, Ours, Unit, RefName, Reference, Unit,
                Reference != 0.0 ? Ours / Reference : 0.0);
    if (Goal)
        std::printf(" | goal %-16s %s", Goal, Met ? "OK" : "LOW");
    std::printf("\n");
}

// ------------------------------------------------------------------ ten million rows

constexpr long TenMRows = 10000000;

// Single-sample sulfate spikes (a volcanic eruption in one millimetre of ice) at rows 777,
// 1,000,780, 2,000,783, ...: ten in ten million rows, each 10 ppb above the one before.
constexpr long SpikeEvery = 1000003;
constexpr long SpikeFirst = 777;
bool IsSpikeRow(long Row)
{
    return Row % SpikeEvery == SpikeFirst;
}
long SpikeHundredths(long Row)
{
    return 150000 + 1000 * (Row / SpikeEvery);
}

BenchNoaa::THeader ContinuousFlowHeader()
{
    BenchNoaa::THeader H;
    H.Title = "Generated continuous-flow sulfate record (benchmark data, not measurements)";
    H.Note = {"This file was written by bench_goals to measure charting a long record; its values follow",
              "the layout of a published record but are made up."};
    H.StudyName = "Generated Continuous-Flow Sulfate, millimetre resolution";
    H.Description = {"Sulfate measured by continuous flow analysis in one-millimetre steps of depth, on an",
                     "ice-age scale in years before 1950. Ten million rows, with single-sample volcanic spikes."};
    H.PublishedTitle = "A generated record for measuring charting";
    H.CollectionName = "GeneratedCFAsulfate";
    H.EarliestYear = "800250";
    H.MostRecentYear = "250";
    H.Variables = {
        {"depth_m", "depth, , , meters, , ice core, , , N"},
        {"age_ice_calBP", "age, ice, , calendar years before present, , ice core, , AICC2012, N"},
        {"so4_ppb", "sulfate, ice, , parts per billion, , ice core, , continuous flow analysis, N"},
    };
    return H;
}

// Depth from 100.000 m in steps of one millimetre (three decimals), ice age from 250.00 yr BP
// by 0.01 to 0.15 a row (two decimals, to about 800,000 at ten million rows), sulfate
// following glacial cycles between about 40 and 135 ppb (two decimals), with the spikes.
void GenerateContinuousFlowFile(const fs::path &Path, long Rows)
{
    using BenchNoaa::PutFixed;
    BenchNoaa::TWriter Out(Path, ContinuousFlowHeader());
    BenchNoaa::TRandom R;
    long Age = 25000;
    for (long I = 0; I < Rows; ++I) {
        if (I > 0)
            Age += 1 + R.Below(15);
        const long Sulfate =
            IsSpikeRow(I) ? SpikeHundredths(I) : 8000 + std::lround(4000.0 * Cycle(Age / 100.0)) + R.Below(1500);
        char *P = PutFixed(Out.Line(), 100000 + I, 3);
        *P++ = '\t';
        P = PutFixed(P, Age, 2);
        *P++ = '\t';
        P = PutFixed(P, Sulfate, 2);
        *P++ = '\n';
        Out.End(P);
    }
}

std::string Quoted(const fs::path &Path)
{
    return "'" + Path.string() + "'";
}

// The program itself, built beside this benchmark; empty when it is not there.
fs::path ProgramBinary()
{
    std::error_code Error;
    const fs::path Self = fs::read_symlink("/proc/self/exe", Error);
    const fs::path Program = Self.parent_path() / "icecore";
    return !Error && fs::is_regular_file(Program) ? Program : fs::path();
}

// The parse of the 10M-row file in one process: MB/s of the median of Repeats reads (the
// file is in the page cache: it was just written), and what the read must give: every row,
// the three columns, the spikes at their rows, the last row's depth.
double MeasureRecordParse(const fs::path &Path, int Repeats, std::string &Problems)
{
    std::vector<double> Times;
    for (int K = 0; K < Repeats; ++K) {
        const double T0 = NowMs();
        const TRecord Record = ReadRecordFile(Path.string());
        Times.push_back(NowMs() - T0);
        if (K > 0)
            continue;
        char Line[200];
        if (Record.Tables.size() != 1 || Record.Tables[0].Rows != static_cast<std::size_t>(TenMRows) ||
            Record.Tables[0].Columns.size() != 3) {
            std::snprintf(Line, sizeof Line, "  *** CHECK FAILED: %zu tables, %zu rows, %zu columns read\n",
                          Record.Tables.size(), Record.Tables.empty() ? 0 : Record.Tables[0].Rows,
                          Record.Tables.empty() ? 0 : Record.Tables[0].Columns.size());
            Problems += Line;
            continue;
        }
        const TColumnValues &Depth = Record.Tables[0].Columns[0].Values;
        const TColumnValues &Sulfate = Record.Tables[0].Columns[2].Values;
        if (std::fabs(Depth.back() - (100000 + TenMRows - 1) / 1000.0) > 1e-9) {
            std::snprintf(Line, sizeof Line, "  *** CHECK FAILED: last depth %.6f\n", Depth.back());
            Problems += Line;
        }
        for (long Row = SpikeFirst; Row < TenMRows; Row += SpikeEvery)
            if (std::fabs(Sulfate[static_cast<std::size_t>(Row)] - SpikeHundredths(Row) / 100.0) > 1e-9) {
                std::snprintf(Line, sizeof Line, "  *** CHECK FAILED: sulfate at row %ld is %.6f, the spike is %.2f\n",
                              Row, Sulfate[static_cast<std::size_t>(Row)], SpikeHundredths(Row) / 100.0);
                Problems += Line;
            }
    }
    return static_cast<double>(fs::file_size(Path)) / 1e6 / (Median(Times) / 1000.0);
}

// Starts on the published records (and of a bare window beside each) for their row.
constexpr std::size_t PublishedStarts = 11;

// The 10M-row section: child runs first (starts, the figure and the python references),
// then the chart in this process. PubStarts and BareStarts are the starts on the published
// records and of a bare window, when they were measured before (else measured here).
void TenMillionRows(int argc, char *argv[], const fs::path &Work, const fs::path &Published,
                    std::vector<TStartFigures> PubStarts, std::vector<TStartFigures> BareStarts)
{
    const fs::path File = Work / "generated_cfa_sulfate_10M.txt";
    std::printf("\nGenerating the %ld-row continuous-flow record (NOAA template) in %s ...\n", TenMRows, Work.c_str());
    GenerateContinuousFlowFile(File, TenMRows);
    const double FileMb = static_cast<double>(fs::file_size(File)) / 1e6;
    char Points[32];
    std::snprintf(Points, sizeof Points, "%ld", TenMRows);

    // Starts, in fresh processes.
    std::printf("  starts with /add of the record, median of 3 ...\n");
    std::vector<TStartFigures> AddStarts;
    for (int K = 0; K < 3; ++K) {
        AddStarts.push_back(
            MeasureStart("--start " + Quoted(Published) + " --points " + Points + " /add " + Quoted(File)));
        if (PubStarts.size() < 3)
            PubStarts.push_back(MeasureStart("--start " + Quoted(Published)));
        if (BareStarts.size() < 3)
            BareStarts.push_back(MeasureStart("--bare"));
    }
    // The published start is a few milliseconds over the bare window's, and single starts
    // differ by more than that on a shared machine: more of them, each beside a bare one.
    while (PubStarts.size() < PublishedStarts) {
        PubStarts.push_back(MeasureStart("--start " + Quoted(Published)));
        BareStarts.push_back(MeasureStart("--bare"));
    }

    // The figure from the command line, against pandas and matplotlib.
    std::printf("  /add FILE /export out.png, and its reference ...\n");
    const fs::path Program = ProgramBinary();
    std::vector<double> OursExport, ReferenceExport;
    std::string ExportProblem, ReferenceProblem;
    if (Program.empty()) {
        ExportProblem = "the program (icecore) is not beside this benchmark in its build folder: build the "
                        "icecore target";
    } else {
        for (int K = 0; K < 3 && ExportProblem.empty(); ++K) {
            const fs::path Png = Work / "ours.png";
            fs::remove(Png);
            const TRun R = RunTimed(Quoted(Program) + " /data " + Quoted(Published) + " /add " + Quoted(File) +
                                    " /export " + Quoted(Png) + " 2>&1");
            if (R.Status != 0 || !fs::exists(Png) || fs::file_size(Png) == 0)
                ExportProblem = "the program's export failed (status " + std::to_string(R.Status) + "): " + R.Out;
            else
                OursExport.push_back(R.Ms);
        }
    }
    for (int K = 0; K < 3 && ReferenceProblem.empty(); ++K) {
        const TRun R = RunTimed("/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/export_reference.py " + Quoted(File) +
                                " " + Quoted(Work / "reference.png") + " age_ice_calBP so4_ppb 1200x800 2>&1");
        if (R.Status == 3)
            ReferenceProblem = "matplotlib is missing (Debian python3-matplotlib): " + R.Out;
        else if (R.Status != 0)
            ReferenceProblem = "the reference failed (status " + std::to_string(R.Status) + "): " + R.Out;
        else
            ReferenceExport.push_back(R.Ms);
    }

    // The parse references: pandas.read_csv and numpy.loadtxt over the same rows.
    std::printf("  pandas.read_csv and numpy.loadtxt over the record ...\n");
    const TRun Pandas = RunTimed("/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/read_csv_reference.py " + Quoted(File) +
                                 " 3 --comment '#' 2>&1");
    const double PandasSeconds = Pandas.Status == 0 ? std::atof(Pandas.Out.c_str()) : 0.0;
    const double PandasMBs = PandasSeconds > 0.0 ? FileMb / PandasSeconds : 0.0;
    const TRun Loadtxt = RunTimed("/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/loadtxt_reference.py " + Quoted(File) +
                                  " " + std::to_string(BenchNoaa::HeaderLines(ContinuousFlowHeader())) + " 1 2>&1");
    const double LoadtxtMBs = Loadtxt.Status == 0 ? std::atof(Loadtxt.Out.c_str()) : 0.0;

    std::unique_ptr<QApplication> OwnApp;
    if (!qApp)
        OwnApp = std::make_unique<QApplication>(argc, argv);

    // The chart: the seven series of the published records and the record's sulfate series,
    // filled through the data files as the program fills them.
    std::printf("  the chart: frames and scaling, ours and plain QCustomPlot; the parse ...\n");
    TFrameFigures Frames;
    TScaleFigures Scaling;
    {
        TSevenSeries Files(Published);
        auto Record = std::make_shared<const TRecord>(ReadRecordFile(File.string()));
        TqxRecordDatafile RecordFile(Record, 0, 2);
        Files.Bindings.push_back({&RecordFile, "so4_ppb"});
        Scaling = MeasureScaling(Files, 7, 7, &Frames);
    }
    std::string ParseProblems;
    const double OursMBs = MeasureRecordParse(File, 3, ParseProblems);

    std::printf("\n10,000,000 rows: a continuous-flow record (NOAA template, %.0f MB, depth, ice age, sulfate)\n"
                "added to the published records; the chart shows the seven series and the record's\n",
                FileMb);
    char What[96];
    std::snprintf(What, sizeof What, "pan/zoom frame, median of %zu", Frames.Frames);
    PrintGoalRow(What, Frames.Ours, "ms", Frames.Reference, "plain QCustomPlot, same points", "<=16 ms, <=0.25x",
                 Frames.Ours <= 16.0 && Frames.Ours <= 0.25 * Frames.Reference);
    PrintGoalRow("  first frame of the whole range", Frames.OursWhole, "ms", Frames.ReferenceWhole,
                 "plain QCustomPlot, same points", nullptr, false);
    for (std::size_t Z = 0; Z < Frames.OursByZoom.size() && Z < Frames.ReferenceByZoom.size(); ++Z) {
        std::snprintf(What, sizeof What, "  median, %g of the range wide", BenchFrames::ZoomParts[Z]);
        PrintGoalRow(What, Frames.OursByZoom[Z], "ms", Frames.ReferenceByZoom[Z], "plain QCustomPlot, same points",
                     nullptr, false);
    }
    std::snprintf(What, sizeof What, "scaling change (%d points), median of 7", Scaling.Points);
    PrintGoalRow(What, Scaling.Ours, "ms", Scaling.Reference, "plain QCustomPlot, replaced data", "<=100 ms",
                 Scaling.Ours <= 100.0);

    const double AddKb = MedianRss(AddStarts);
    const double PubKb = MedianRss(PubStarts);
    const double PerRow = (AddKb - PubKb) * 1024.0 / static_cast<double>(TenMRows);
    std::printf("  (peak memory of a start with /add %.1f MB, without %.1f MB, median of 3)\n", AddKb / 1024.0,
                PubKb / 1024.0);
    PrintGoalRow("memory per extra row", PerRow, "B", 24.0, "the row's numbers, 3 x 8", "<=48 B", PerRow <= 48.0);

    const double BareFirst = MedianOf(BareStarts, &TStartFigures::FirstWindowMs);
    const double BareChart = MedianOf(BareStarts, &TStartFigures::ChartMs);
    const double AddFirst = MedianOf(AddStarts, &TStartFigures::FirstWindowMs);
    const double AddChart = MedianOf(AddStarts, &TStartFigures::ChartMs);
    PrintGoalRow("start: first window painted, median of 3", AddFirst, "ms", BareFirst,
                 "bare window, empty QCustomPlot", "<=500 ms", AddFirst > 0.0 && AddFirst <= 500.0);
    PrintGoalRow("start: chart painted with the record", AddChart, "ms", BareChart, "bare window, empty QCustomPlot",
                 "<=3000 ms", AddChart > 0.0 && AddChart <= 3000.0);
    const double PubChart = MedianOf(PubStarts, &TStartFigures::ChartMs);
    char PubRow[64];
    std::snprintf(PubRow, sizeof PubRow, "published records: chart painted, median of %zu", PubStarts.size());
    PrintGoalRow(PubRow, PubChart, "ms", BareChart, "bare window, empty QCustomPlot", "<=1.2x",
                 PubChart > 0.0 && PubChart <= 1.2 * BareChart);
    for (const TStartFigures &F : AddStarts)
        if (F.ChartMs <= 0.0)
            std::printf("  *** a start with /add did not paint the record's series (first window %.0f ms)\n",
                        F.FirstWindowMs);

    if (!ExportProblem.empty()) {
        std::printf("  /add FILE /export: not measured: %s\n", ExportProblem.c_str());
    } else if (!ReferenceProblem.empty()) {
        std::printf("  /add FILE /export: ours %.0f ms (median of 3); row skipped: %s\n", Median(OursExport),
                    ReferenceProblem.c_str());
    } else {
        PrintGoalRow("/add FILE /export out.png, median of 3", Median(OursExport), "ms", Median(ReferenceExport),
                     "pandas.read_csv + matplotlib", "<=0.1x", Median(OursExport) <= 0.1 * Median(ReferenceExport));
    }

    const bool PandasLighter = PandasMBs >= LoadtxtMBs;
    const double RefMBs = std::max(PandasMBs, LoadtxtMBs);
    std::printf("  (parse references: pandas.read_csv %.2f MB/s, numpy.loadtxt %.2f MB/s)\n", PandasMBs, LoadtxtMBs);
    PrintGoalRow("parse (ReadRecordFile), median of 3", OursMBs, "MB/s", RefMBs,
                 PandasLighter ? "pandas.read_csv, median of 3" : "numpy.loadtxt", ">=10x",
                 RefMBs > 0.0 && OursMBs >= 10.0 * RefMBs);
    if (RefMBs == 0.0)
        std::printf("  (parse references failed: %s / %s)\n", Pandas.Out.c_str(), Loadtxt.Out.c_str());
    std::printf("%s", ParseProblems.c_str());
}

// The 1M-row sections (App is made once the start figures are taken); PubStarts and
// BareStarts get the starts on the published records and of a bare window.
void OneMillionRows(int argc, char *argv[], std::unique_ptr<QApplication> &App, const fs::path &Work,
                    const fs::path &Published, std::vector<TStartFigures> &PubStarts,
                    std::vector<TStartFigures> &BareStarts)
{
    const fs::path Big = Work / "big";
    fs::create_directories(Big);
    // The start at 1M rows: the 1M-row CO2 file with the other published records.
    fs::copy(Published, Big, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::printf("Generating the 1M-row files in %s ...\n", Work.c_str());
    std::fflush(stdout);
    for (int L = 0; L < 4; ++L)
        GenerateFile(L, BigRows, Work / (std::string("1M_") + Layouts[L].FileName));
    fs::copy_file(Work / "1M_vostok_icecore_co2.txt", Big / "vostok_icecore_co2.txt",
                  fs::copy_options::overwrite_existing);

    // Start figures first, in fresh processes, before this process grows.
    std::vector<TStartFigures> BigStarts;
    for (int K = 0; K < 3; ++K) {
        BigStarts.push_back(MeasureStart("--start " + Big.string()));
        PubStarts.push_back(MeasureStart("--start " + Published.string()));
        BareStarts.push_back(MeasureStart("--bare"));
    }
    App = std::make_unique<QApplication>(argc, argv);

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
        const double BigKb = MedianRss(BigStarts);
        const double PubKb = MedianRss(PubStarts);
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
}

int Main(int argc, char *argv[], bool OnlyTenM)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("uptime at the start: %s\n", Uptime().c_str());
    const fs::path Work = fs::temp_directory_path() / ("icecore-bench-" + std::to_string(::getpid()));
    // The generated files go with their folder, also when a step throws.
    struct TRemove {
        fs::path Dir;
        ~TRemove()
        {
            std::error_code Ignored;
            fs::remove_all(Dir, Ignored);
        }
    } RemoveWork{Work};
    const fs::path Published = Work / "published";
    MakePublishedFolder(Published);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    std::unique_ptr<QApplication> App;
    std::vector<TStartFigures> PubStarts, BareStarts;
    if (!OnlyTenM)
        OneMillionRows(argc, argv, App, Work, Published, PubStarts, BareStarts);
    TenMillionRows(argc, argv, Work, Published, PubStarts, BareStarts);

    std::printf("\nuptime at the end: %s\n", Uptime().c_str());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // --start FOLDER [--points N] [SWITCH...]: a start of the program in FOLDER with the
    // program's switches given (see ChildStart).
    if (argc >= 3 && std::string(argv[1]) == "--start") {
        int Next = 3;
        long Points = 0;
        if (argc >= 5 && std::string(argv[3]) == "--points") {
            Points = std::atol(argv[4]);
            Next = 5;
        }
        return ChildStart(argc, argv, argv[2], Points, std::vector<std::string>(argv + Next, argv + argc));
    }
    if (argc >= 2 && std::string(argv[1]) == "--bare")
        return ChildStart(argc, argv, nullptr, 0, {});
    if (argc >= 2 && std::string(argv[1]) == "--10m")
        return Main(argc, argv, true);
    // For a profiler: the 1M-row files alone, the 10M-row record alone (or fewer rows), and
    // loading one of them over and over.
    if (argc >= 3 && std::string(argv[1]) == "--generate") {
        for (int L = 0; L < 4; ++L)
            GenerateFile(L, BigRows, fs::path(argv[2]) / (std::string("1M_") + Layouts[L].FileName));
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--generate-record") {
        GenerateContinuousFlowFile(argv[2], argc >= 4 ? std::atol(argv[3]) : TenMRows);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--scaling") {
        QApplication App(argc, argv);
        TSevenSeries Files{fs::path(argv[2])};
        const TScaleFigures F = MeasureScaling(Files, 0, 41);
        std::printf("%.2f ms, reference %.2f ms\n", F.Ours, F.Reference);
        return 0;
    }
    // --frames PUBLISHED RECORD [REPEATS]: the 10M section's chart alone (the published
    // records and the record's sulfate), its pan and zoom frames, ours (drawn REPEATS times,
    // for a profiler) and plain QCustomPlot's.
    if (argc >= 4 && std::string(argv[1]) == "--frames") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication App(argc, argv);
        TSevenSeries Files{fs::path(argv[2])};
        auto Record = std::make_shared<const TRecord>(ReadRecordFile(argv[3]));
        TqxRecordDatafile RecordFile(Record, 0, 2);
        Files.Bindings.push_back({&RecordFile, "so4_ppb"});
        TFrameFigures Frames;
        OursFrameRepeats = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1;
        MeasureScaling(Files, 7, 1, &Frames);
        std::printf("median frame %.2f ms, plain %.2f ms, ratio %.3f\n", Frames.Ours, Frames.Reference,
                    Frames.Ours / Frames.Reference);
        for (std::size_t Z = 0; Z < Frames.OursByZoom.size(); ++Z)
            std::printf("  %g of the range wide: %.2f ms, plain %.2f ms\n", BenchFrames::ZoomParts[Z],
                        Frames.OursByZoom[Z], Frames.ReferenceByZoom[Z]);
        return 0;
    }
    // --parse-record FILE [REPEATS]: a record file read over and over (ReadRecordFile).
    if (argc >= 3 && std::string(argv[1]) == "--parse-record") {
        std::vector<double> Times;
        const int Repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5;
        for (int K = 0; K < Repeats; ++K) {
            const double T0 = NowMs();
            const TRecord Record = ReadRecordFile(argv[2]);
            Times.push_back(NowMs() - T0);
        }
        std::printf("%.2f MB/s\n", static_cast<double>(fs::file_size(argv[2])) / 1e6 / (Median(Times) / 1000.0));
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "--load") {
        std::printf("%.2f MB/s\n", MeasureLoadMBs(std::atoi(argv[2]), argv[3], 20));
        return 0;
    }
    return Main(argc, argv, false);
}
