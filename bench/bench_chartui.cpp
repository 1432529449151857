// The readout's move over a ten-million-point series (x sorted, and x going back and forth),
// beside the search over a copy of every point it replaced; and /add + /export of a generated
// NOAA template record with thousands of value columns (all chosen with /columns), run by the
// program built beside this benchmark. Prints uptime at the start and at the end.
#include "BenchNoaa.h"
#include "BenchUtil.h"
#include "qxChartInteraction.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace BenchUtil;

// sendEvent calls the handlers directly and returns when they are done, so a clock around this
// call measures the whole reaction to the move. A posted event would be handled later, outside the
// timing.
void Hover(QWidget *W, const QPoint &Pos)
{
    QMouseEvent E(QEvent::MouseMove, QPointF(Pos), QPointF(W->mapToGlobal(Pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &E);
}

// The nearest point as the readout used to find it: over a copy of the points.
int CopyingSearch(const TLineSeries &S, const QCPAxis *Key, const QCPAxis *Value, const QPoint &At)
{
    // The copy on each call is part of the cost being measured, so it must stay inside the
    // function.
    const std::vector<TChartPoint> Points = S.Points();
    // Distances are compared as squares, which saves a square root for each point. The limit
    // starts at the near radius, so -1 comes back when no point lies within it; of equally near
    // points the last one wins.
    double Best = TqxChartInteraction::NearRadius * TqxChartInteraction::NearRadius;
    int Found = -1;
    for (std::size_t J = 0; J < Points.size(); ++J) {
        const double DX = Key->coordToPixel(Points[J].X) - At.x();
        const double DY = Value->coordToPixel(Points[J].Y) - At.y();
        // The sum is not finite when either coordinate is not, so one test drops points that have
        // no place on the axes.
        if (std::isfinite(DX + DY) && DX * DX + DY * DY <= Best) {
            Best = DX * DX + DY * DY;
            Found = static_cast<int>(J);
        }
    }
    return Found;
}

void ReadoutMoves(bool Sorted)
{
    constexpr int N = 10'000'000;
    TqxChartView View;
    TLineSeries *S = View.Model().AddLineSeries();
    S->SetXValuesOrder(loNone);
    std::vector<double> X(N), Y(N);
    // The offsets run through 101 different values from -25 to 25 in a scattered order and then
    // repeat. The first four unsorted x are -25, -3.5, 18 and -11.
    for (int I = 0; I < N; ++I) {
        // Unsorted: a depth-like x with small steps back every few points.
        X[I] = Sorted ? I : I + ((I % 101) * 7919 % 101 - 50) * 0.5;
        Y[I] = std::sin(I / 5000.0) * 100.0 + (I % 13);
    }
    S->AddXYs(X.data(), Y.data(), N);
    auto *Interaction = new TqxChartInteraction(&View);
    View.resize(1200, 800);
    View.show();
    QApplication::processEvents();
    View.SyncNow();
    // Read only after the window has been sized, shown and synced, because the places below are
    // pixels inside the axis rectangle as it is laid out then.
    const QRect Area = View.Plot()->axisRect()->rect();
    std::vector<QPoint> Places;
    // The strides scatter the places over the plot, and the remainders keep them inside it: in an
    // area 1,100 wide, I = 30 gives 1110 % 1100 = 10 pixels from the left.
    for (int I = 0; I < 400; ++I)
        Places.push_back(QPoint(Area.left() + (I * 37) % Area.width(), Area.top() + (I * 53) % Area.height()));
    // The first move also pays for building the block boxes, so it is timed apart and kept out of
    // the median of the later moves.
    const double T0 = NowMs();
    Hover(View.Plot(), Places[0]);
    const double First = NowMs() - T0;
    std::vector<double> Moves;
    int Named = 0;
    for (const QPoint &P : Places) {
        const double T = NowMs();
        Hover(View.Plot(), P);
        Moves.push_back(NowMs() - T);
        // Counts the moves that ended with a marked series, so the printout shows how many of the
        // timed moves found a point.
        Named += Interaction->MarkedSeries() >= 0;
    }
    std::vector<double> Copying;
    for (int I = 0; I < 3; ++I) {
        const double T = NowMs();
        CopyingSearch(*S, View.Plot()->xAxis, View.Plot()->yAxis, Places[static_cast<std::size_t>(I)]);
        Copying.push_back(NowMs() - T);
    }
    // Wheel steps over the plot, in and out by turns: each zooms, draws the plot anew and reads
    // out the point under the cursor.
    std::vector<double> Wheels;
    // Equal steps in opposite directions keep the zoom from drifting ever deeper. SyncNow lies
    // inside the timed span so that the drawing is counted too.
    for (int I = 0; I < 30; ++I) {
        const QPoint P = Places[static_cast<std::size_t>(I)];
        QWheelEvent E(QPointF(P), QPointF(View.Plot()->mapToGlobal(P)), QPoint(), QPoint(0, I % 2 ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const double T = NowMs();
        QApplication::sendEvent(View.Plot(), &E);
        View.SyncNow();
        Wheels.push_back(NowMs() - T);
    }
    // The divisor in the printed ratio is held at 1e-6 or more, so a median of 0 ms cannot cause a
    // division by zero.
    const double Ours = Median(Moves);
    std::printf("readout move, 10,000,000 points, x %s: %.3f ms a move (median of %zu, %d on a point; first move "
                "%.0f ms, building the block boxes); copying search %.0f ms (median of 3); ratio %.0f; goal <= 1 ms: "
                "%s\n",
                Sorted ? "sorted" : "unsorted", Ours, Moves.size(), Named, First, Median(Copying),
                Median(Copying) / std::max(Ours, 1e-6), Ours <= 1.0 ? "OK" : "LOW");
    std::printf("wheel step, same series: %.1f ms a step (median of %zu; zoom, drawing and readout)\n", Median(Wheels),
                Wheels.size());
    std::fflush(stdout);
}

// Writes a record with the given number of value columns, has the program add it and export a
// chart in one command, and reports the time. It skips the run, with a message, when the program
// is not beside this benchmark.
void AddAndExport(int Values)
{
    std::error_code Error;
    const fs::path Self = fs::read_symlink("/proc/self/exe", Error);
    const fs::path Program = Self.parent_path() / "icecore";
    if (Error || !fs::is_regular_file(Program)) {
        std::printf("/add + /export: skipped, no program beside the benchmark\n");
        return;
    }
    // The process id in the name keeps two benchmarks running at once out of each other's files.
    const fs::path Dir = fs::temp_directory_path() / ("bench_chartui_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    BenchNoaa::THeader H;
    H.Title = "Wide record";
    H.Variables.push_back({"age_calBP", "age, , , calendar years before present, , ice core, , , N"});
    std::string Columns;
    // The names in Columns must match the short names in the header, as /columns refers to them:
    // three values give "v0,v1,v2".
    for (int I = 0; I < Values; ++I) {
        H.Variables.push_back({"v" + std::to_string(I), "value, , , per mil, , ice core, , , N"});
        Columns += (I ? ",v" : "v") + std::to_string(I);
    }
    const fs::path File = Dir / "wide.txt";
    {
        // The header text ends with the short-name line, so the rows follow it directly. Each row
        // has the age and then one field per value, in the order of H.Variables: row 2 begins with
        // 200, 2.0, 2.1.
        std::string Text = BenchNoaa::HeaderText(H);
        for (int Row = 0; Row < 5; ++Row) {
            Text += std::to_string(100 * Row);
            for (int I = 0; I < Values; ++I)
                Text += "\t" + std::to_string(Row) + "." + std::to_string(I % 100);
            Text += "\n";
        }
        std::FILE *F = std::fopen(File.c_str(), "wb");
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
    const fs::path Out = Dir / "wide.png";
    // The single quotes keep a path with blanks together as one argument in the shell.
    const std::string Command = "'" + Program.string() + "' /data '" + std::string(ICECORE_SOURCE_DIR) +
                                "/data' /add '" + File.string() + "' /columns " + Columns + " /export '" +
                                Out.string() + "' 2>&1";
    const TRun R = RunTimed(Command);
    const std::string &Said = R.Out;
    const double Cpu = R.CpuMs;
    const double Wall = R.Ms;
    // Only the run with 8,000 columns is held to the goal; the others show how the time grows.
    // Whether the picture exists decides success, and if it does not, the program's own output is
    // printed.
    std::printf("/add + /export, %d value columns x 5 rows: %.2f s (processor %.2f s)%s%s\n", Values, Wall / 1000.0,
                Cpu / 1000.0, Values == 8000 ? (Wall < 2000.0 ? "; goal < 2 s: OK" : "; goal < 2 s: LOW") : "",
                fs::exists(Out) ? "" : ("; failed: " + Said).c_str());
    std::fflush(stdout);
    fs::remove_all(Dir, Error);
}

} // namespace

int main(int argc, char **argv)
{
    // This has to be set before QApplication is constructed, since that is when Qt loads its
    // platform plugin. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    std::printf("uptime at the start: %s\n", Uptime().c_str());
    // "readout" or "columns" runs only that half.
    const std::string Only = argc > 1 ? argv[1] : "";
    // Each half is left out only when the other one is named, so no argument runs both.
    if (Only != "columns") {
        ReadoutMoves(true);
        ReadoutMoves(false);
    }
    if (Only != "readout")
        for (const int Values : {1000, 8000, 16000})
            AddAndExport(Values);
    std::printf("uptime at the end: %s\n", Uptime().c_str());
    // The goals are only printed; a missed one does not change the exit status.
    return 0;
}
