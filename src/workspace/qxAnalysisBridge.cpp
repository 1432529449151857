/*
 * Takes the series out of a chart, hands them to the analysis library and turns the results into
 * tab-separated reports and CSV tables. RunAnalysisRequest leads the way: it finds the series by
 * caption, calls CompareSeries or SpectrumOfSeries, and passes the result to the matching report
 * and table writers. The TAnalysisAxis that goes along supplies the units, the period scale and
 * the choice of default lags. While a spectrum is computed, a second thread reads the shared
 * progress counters and reports on standard error. Bad names and steps leave as exceptions.
 */
#include "qxAnalysisBridge.h"

#include "qxChartModel.h"
#include "qxSeriesCaption.h"
#include "qxCommon.h"
#include "qxCsvText.h"
#include "qxErrors.h"
#include "qxSafeFile.h"
#include "qxNumText.h"

#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <cmath>

namespace an = icecore::analysis;

namespace {

// The shortest text that reads back as the same double, with '.' whatever the locale;
// empty for NaN (an empty cell).
std::string Num(double V)
{
    return std::isnan(V) ? std::string() : RoundTripNumberText(V);
}

std::string Line(const std::string &Name, const std::string &Value)
{
    return Name + "\t" + Value + "\n";
}

// A CSV cell: quoted when it holds a comma, a quote or a line end (blanks at its ends are
// kept unquoted in the analysis tables).
std::string Cell(const std::string &Text)
{
    return CsvField(Text, false);
}

an::TSeriesView View(const TAnalysisSeries &S)
{
    return {S.X, S.Y};
}

// Says on standard error how far the surrogates of a spectrum have got, five seconds after the
// start and every ten seconds from then on, so that a run of minutes (a long record's thousands
// of surrogates) is not a silent one.
class TSurrogateProgressReporter {
public:
    // The thread holds this object's address and reads Progress by reference, so the object must
    // stay in place and Progress must outlive it.
    explicit TSurrogateProgressReporter(const an::TAnalysisProgress &Progress)
        : FProgress(Progress), FThread([this] { Run(); })
    {
    }
    TSurrogateProgressReporter(const TSurrogateProgressReporter &) = delete;
    TSurrogateProgressReporter &operator=(const TSurrogateProgressReporter &) = delete;
    ~TSurrogateProgressReporter()
    {
        {
            // The flag changes under the mutex, so the thread cannot check it, miss the change and
            // then sleep through the notification. The inner block releases the mutex before the
            // thread is woken, which needs it to go on.
            std::lock_guard<std::mutex> Lock(FMutex);
            FFinished = true;
        }
        FWake.notify_all();
        // The wake-up above makes this join short; without it the thread would sleep until its
        // next report. A thread that is still joinable when destroyed would end the program.
        FThread.join();
    }

private:
    void Run()
    {
        const auto Start = std::chrono::steady_clock::now();
        auto Next = Start + std::chrono::seconds(5);
        std::unique_lock<std::mutex> Lock(FMutex);
        // The wait returns false when the time is up, which gives a report, and true once the flag
        // is set, which ends the loop. The mutex is free while it sleeps, so the destructor can
        // get in.
        while (!FWake.wait_until(Lock, Next, [this] { return FFinished; })) {
            const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            const std::size_t Total = FProgress.Total.load();
            // Total is 0 as long as no number of surrogates has been announced, and then there is
            // nothing to measure against.
            if (Total > 0) {
                std::fputs(SurrogateProgressText(FProgress.Done.load(), Total, Seconds).c_str(), stderr);
                std::fflush(stderr);
            }
            // Counted from the last due time rather than from now, so the reports stay at 5, 15,
            // 25 seconds without drifting.
            Next += std::chrono::seconds(10);
        }
    }

    const an::TAnalysisProgress &FProgress;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FFinished = false;
    // Declared last on purpose: members are initialised in the order of declaration, and Run uses
    // the mutex, the condition variable and the flag as soon as the thread starts.
    std::thread FThread;
};

} // namespace

std::vector<TAnalysisSeries> ChartAnalysisSeries(const TChart &Chart)
{
    std::vector<TAnalysisSeries> Result;
    for (int I = 0; I < Chart.SeriesCount(); ++I) {
        const TLineSeries &S = *Chart.Series(I);
        TAnalysisSeries A;
        A.Caption = SeriesCaption(S, I);
        // The caption stays bare because FindAnalysisSeries matches on it; the label, with the
        // transform added, is for the headings of results.
        A.Label = A.Caption + TransformText(S.Transform());
        const int N = S.Count();
        A.X.reserve(static_cast<std::size_t>(N));
        A.Y.reserve(static_cast<std::size_t>(N));
        for (int K = 0; K < N; ++K) {
            // X and Y grow together, so both have the same length; SpectrumOfSeries indexes one by
            // the size of the other.
            A.X.push_back(S.XValue(K));
            A.Y.push_back(S.YValue(K));
        }
        Result.push_back(std::move(A));
    }
    return Result;
}

// Returns a reference into Series, valid only as long as that vector is alive and unchanged. Of
// several series with the same caption the first is taken.
const TAnalysisSeries &FindAnalysisSeries(const std::vector<TAnalysisSeries> &Series, const std::string &Caption)
{
    for (const TAnalysisSeries &S : Series)
        if (S.Caption == Caption)
            return S;
    // A second pass of its own, so that an exact match late in the list beats a looser one early
    // in it.
    for (const TAnalysisSeries &S : Series)
        if (SameTextAscii(S.Caption, Caption))
            return S;
    std::string Known;
    for (const TAnalysisSeries &S : Series)
        Known += (Known.empty() ? "\"" : ", \"") + S.Caption + "\"";
    throw EqxError("No series is captioned \"" + Caption + "\"; the chart's series are " + Known);
}

// Only the exact text "Depth" gives a depth axis. Any other text counts as an age, keeps the units
// and scale that TAnalysisAxis starts with, and is called age of ice unless it is "Age_of_Air".
TAnalysisAxis AnalysisAxisFor(const std::string &XQuantity)
{
    TAnalysisAxis A;
    if (XQuantity == "Depth") {
        A.Age = false;
        A.XName = "depth";
        A.LagUnit = "m";
        A.PeriodUnit = "m";
        A.PeriodScale = 1.0;
    } else {
        A.XName = XQuantity == "Age_of_Air" ? "age of air" : "age of ice";
    }
    return A;
}

TCompareResult CompareSeries(const TAnalysisSeries &A, const TAnalysisSeries &B, const TAnalysisAxis &Axis,
                             const TCompareSetup &Setup)
{
    TCompareResult R;
    // Series built without a label or an x name of their own fall back to the caption and to the
    // name of the common axis.
    R.CaptionA = A.Label.empty() ? A.Caption : A.Label;
    R.CaptionB = B.Label.empty() ? B.Caption : B.Label;
    R.Axis = Axis;
    R.XNameA = A.XName.empty() ? Axis.XName : A.XName;
    R.XNameB = B.XName.empty() ? Axis.XName : B.XName;
    // Each limit not given is filled in separately. The defaults span 100 steps either way: -5000
    // to 5000 by 100 for ages, -50 to 50 by 1 for depths.
    R.LagMin = Setup.LagMin.value_or(Axis.Age ? -5000.0 : -50.0);
    R.LagMax = Setup.LagMax.value_or(Axis.Age ? 5000.0 : 50.0);
    R.LagStep = Setup.LagStep.value_or(Axis.Age ? 100.0 : 1.0);
    // 0 would choose the default step in the library: a step typed is a step asked for.
    if (Setup.Step && !(std::isfinite(*Setup.Step) && *Setup.Step > 0))
        throw an::EAnalysisError("grid step " + Num(*Setup.Step) + ": a step must be a positive number");
    R.Grid = an::MakeCommonGrid(View(A), View(B), Setup.Step.value_or(0.0), 0.0, Setup.Gridding, Setup.Gridding);
    R.Correlation = an::Correlate(R.Grid);
    // Uses the step the grid really has, not the one in Setup, which may be unset; so the scan
    // follows the grid, and both results rest on the same step.
    R.Lags = an::ScanLags(View(A), View(B), R.Grid.Step, R.LagMin, R.LagMax, R.LagStep, Setup.Gridding, Setup.Gridding);
    return R;
}

an::TGridding GriddingNamed(const std::string &Name)
{
    if (SameTextAscii(Name, "auto"))
        return an::TGridding::Auto;
    if (SameTextAscii(Name, "interpolate"))
        return an::TGridding::Interpolate;
    if (SameTextAscii(Name, "mean"))
        return an::TGridding::BinMean;
    throw EqxError("Gridding \"" + Name + "\": give auto, interpolate or mean");
}

TSpectrumResult SpectrumOfSeries(const TAnalysisSeries &S, const TAnalysisAxis &Axis, const TSpectrumChoice &Choice,
                                 an::TAnalysisProgress *Progress)
{
    TSpectrumResult R;
    R.Caption = S.Label.empty() ? S.Caption : S.Label;
    R.Axis = Axis;
    if (!S.XName.empty())
        R.Axis.XName = S.XName;
    // The x in the unit of the periods (years to kyr): frequencies in cycles per kyr.
    std::vector<double> X(S.X.size());
    // With a PeriodScale of 1000 an x of 41000 becomes 41, and the periods found are in the same
    // unit. The series itself is left untouched.
    for (std::size_t I = 0; I < X.size(); ++I)
        X[I] = S.X[I] / Axis.PeriodScale;
    // Counts the points where both x and y are finite, for the report's n; the analysis below
    // still gets the full arrays.
    for (std::size_t I = 0; I < X.size(); ++I)
        if (std::isfinite(X[I]) && std::isfinite(S.Y[I]))
            ++R.N;
    an::TSpectrumSetup Setup;
    Setup.Ofac = Choice.Ofac;
    Setup.Fmax = Choice.Fmax;
    Setup.Surrogates = Choice.Surrogates;
    Setup.Seed = Choice.Seed;
    Setup.Progress = Progress;
    R.Spectrum = an::AnalyseSpectrum(an::TSeriesView{X, S.Y}, Setup);
    // Kept with the result because the report prints the oversampling from here.
    R.Choice = Choice;
    return R;
}

std::string CompareReport(const TCompareResult &R)
{
    const an::TCommonGrid &G = R.Grid;
    const an::TCorrelation &C = R.Correlation;
    std::string Out;
    Out += Line("step", Num(G.Step));
    // An empty grid has no first or last point to read, so both ends are then given as its start.
    Out += Line("grid_start", Num(G.X.empty() ? G.Start : G.X.front()));
    Out += Line("grid_end", Num(G.X.empty() ? G.Start : G.X.back()));
    Out += Line("unit", R.Axis.LagUnit);
    Out += Line("method", G.Method);
    Out += Line("n", std::to_string(C.N));
    Out += Line("r", Num(C.R));
    Out += Line("r2", Num(C.R2));
    Out += Line("rho1", Num(C.Rho1));
    Out += Line("rho2", Num(C.Rho2));
    Out += Line("n_eff", Num(C.NEff));
    Out += Line("p", Num(C.P));
    Out += Line("best_lag", Num(R.Lags.BestLag));
    Out += Line("r_best_lag", Num(R.Lags.RBestLag));
    return Out;
}

std::string SurrogateProgressText(std::size_t Done, std::size_t Total, double Seconds)
{
    std::string Text = "spectrum: " + std::to_string(Done) + " of " + std::to_string(Total) + " surrogates after " +
                       std::to_string(static_cast<long long>(Seconds)) + " s";
    // No estimate before the first surrogate is done, which would divide by zero, nor after the
    // last, when nothing is left.
    if (Done > 0 && Done < Total) {
        // Assumes the rest goes at the pace so far: 250 of 1000 after 30 s leaves 30 * 750 / 250 =
        // 90, shown as "about 90 s left". With 200 done it is 120, no longer below the limit, and
        // shown as "about 2 min left". Rounding up keeps a short remainder from reading as 0.
        const double Left = Seconds * static_cast<double>(Total - Done) / static_cast<double>(Done);
        Text += Left < 120 ? ", about " + std::to_string(static_cast<long long>(std::ceil(Left))) + " s left"
                           : ", about " + std::to_string(static_cast<long long>(std::ceil(Left / 60))) + " min left";
    }
    return Text + " (fewer with /surrogates N or a lower /fmax)\n";
}

std::string SpectrumReport(const TSpectrumResult &R)
{
    const an::TSpectrum &S = R.Spectrum;
    std::string Out;
    Out += Line("n", std::to_string(R.N));
    Out += Line("unit", R.Axis.PeriodUnit);
    Out += Line("tau", Num(S.Tau));
    Out += Line("rho", Num(S.Rho));
    Out += Line("surrogates", std::to_string(S.Surrogates));
    // Without surrogates no seed was used; the line stays, with an empty value, so that the report
    // keeps its set of names.
    Out += Line("seed", S.Surrogates > 0 ? std::to_string(S.Seed) : std::string());
    Out += Line("ofac", Num(R.Choice.Ofac));
    // The highest frequency actually computed, not the one asked for in Choice.Fmax; 0 when the
    // curve is empty.
    Out += Line("fmax", Num(S.Curve.Frequency.empty() ? 0.0 : S.Curve.Frequency.back()));
    Out += Line("method", S.Method);
    for (const an::TPeak &P : S.Peaks)
        Out += "peak\t" + Num(P.Period) + "\t" + Num(P.Power) + "\t" + Num(P.Level) + "\n";
    return Out;
}

std::string CompareCsv(const TCompareResult &R)
{
    const an::TCommonGrid &G = R.Grid;
    const std::string U = R.Axis.LagUnit;
    // Two tables side by side in six columns: x and both series on the grid, then lag, r and n.
    // The rows of one half have nothing to do with those of the other.
    std::string Out = Cell(R.Axis.XName + " (" + U + ")") + "," + Cell(R.CaptionA) + "," + Cell(R.CaptionB) + "," +
                      Cell("lag (" + U + ")") + ",r,n\n";
    // The longer half decides the number of rows, and the shorter one is padded with empty cells.
    // With 3 grid points and 5 lags, rows 4 and 5 begin with ",,".
    const std::size_t Rows = std::max(G.X.size(), R.Lags.Points.size());
    for (std::size_t I = 0; I < Rows; ++I) {
        if (I < G.X.size())
            Out += Num(G.X[I]) + "," + Num(G.A[I]) + "," + Num(G.B[I]);
        else
            Out += ",,";
        if (I < R.Lags.Points.size()) {
            const an::TLagPoint &L = R.Lags.Points[I];
            Out += "," + Num(L.Lag) + "," + Num(L.R) + "," + std::to_string(L.N) + "\n";
        } else {
            // Three commas here and two in the left half make the five that six columns need, as
            // in a filled row.
            Out += ",,,\n";
        }
    }
    return Out;
}

std::string SpectrumCsv(const TSpectrumResult &R)
{
    const an::TSpectrum &S = R.Spectrum;
    const std::string U = R.Axis.PeriodUnit;
    std::string Out =
        Cell("frequency (1/" + U + ")") + "," + Cell("period (" + U + ")") + ",power,red noise,red noise 95 %\n";
    for (std::size_t I = 0; I < S.Curve.Frequency.size(); ++I) {
        const double F = S.Curve.Frequency[I];
        // A frequency of 0.05 gives a period of 20; frequency 0 has no finite period and gets an
        // empty cell. The red noise columns may be shorter than the curve, or empty, and their
        // cells are then left empty too.
        Out += Num(F) + "," + Num(F > 0 ? 1.0 / F : NAN) + "," + Num(S.Curve.Power[I]) + "," +
               Num(I < S.RedNoise.size() ? S.RedNoise[I] : NAN) + "," + Num(I < S.Level95.size() ? S.Level95[I] : NAN) +
               "\n";
    }
    return Out;
}

void WriteAnalysisCsv(const std::string &FileName, const std::string &Text)
{
    // Comes first, so that a target it refuses is reported before any writing starts.
    CheckWriteTarget(FileName);
    WriteFileSafely(FileName, [&Text](QIODevice &Out) {
        // Reports success only when the device took every byte, so a partial write counts as a
        // failure. An empty text writes 0 of 0 bytes and succeeds.
        return Out.write(Text.data(), static_cast<qint64>(Text.size())) == static_cast<qint64>(Text.size());
    });
}

// Request.Captions must hold two entries for a comparison and one for a spectrum. Table stays
// empty unless WithTable is set, and a caption that is not found leaves as the EqxError of
// FindAnalysisSeries.
TAnalysisOutcome RunAnalysisRequest(const TAnalysisRequest &Request, const std::vector<TAnalysisSeries> &Series,
                                    const TAnalysisAxis &Axis, const TAnalysisChoices &Choices, bool WithTable)
{
    TAnalysisOutcome Out;
    if (Request.Compare) {
        const TAnalysisSeries &A = FindAnalysisSeries(Series, Request.Captions[0]);
        const TAnalysisSeries &B = FindAnalysisSeries(Series, Request.Captions[1]);
        const TCompareResult R = CompareSeries(A, B, Axis, Choices.Compare);
        // Two series on different x are compared as drawn: say it.
        if (R.XNameA != R.XNameB) {
            std::fprintf(stderr, "warning: \"%s\" is compared on its %s, \"%s\" on its %s\n", A.Caption.c_str(),
                         R.XNameA.c_str(), B.Caption.c_str(), R.XNameB.c_str());
            std::fflush(stderr);
        }
        Out.Report = CompareReport(R);
        if (WithTable)
            Out.Table = CompareCsv(R);
    } else {
        // Declared outside the inner block, so that the counters outlive the thread that reads
        // them.
        an::TAnalysisProgress Progress;
        // Optional so that the result can be filled inside the block and used after it.
        std::optional<TSpectrumResult> Computed;
        {
            // Lives just as long as the computation. Its destructor joins the thread at the end of
            // the block, also when the analysis throws, so no progress line can follow once the
            // report is being put together.
            const TSurrogateProgressReporter Reporter(Progress);
            Computed = SpectrumOfSeries(FindAnalysisSeries(Series, Request.Captions[0]), Axis, Choices.Spectrum,
                                        &Progress);
        }
        const TSpectrumResult &R = *Computed;
        Out.Report = SpectrumReport(R);
        if (WithTable)
            Out.Table = SpectrumCsv(R);
    }
    return Out;
}
