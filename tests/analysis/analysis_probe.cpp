// Runs the analysis library on series read from two-column text files and prints its results
// with full precision, for the independent reference computations in reference.py.
//
//   analysis_probe grid A B [STEP [SHIFT]]           the common grid and the correlation
//   analysis_probe lags A B STEP LAGMIN LAGMAX LAGSTEP
//   analysis_probe direct S FREQUENCIES             frequencies: a file of one per line
//   analysis_probe fast S OFAC HIFAC                on the default frequencies
//   analysis_probe fastgrid S F0 DF COUNT
//   analysis_probe spectrum S OFAC HIFAC            red noise, level and peaks
//   analysis_probe surrogates S OFAC HIFAC COUNT SEED   the same with the surrogates' level
//
// A series file holds "x y" per line (spaces or tabs; "nan" for a missing value). Each result
// is a line "name value..."; an analysis error prints "error MESSAGE" and exits with 3.
#include "qxAnalysis.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace icecore::analysis;

struct TColumns {
    std::vector<double> X, Y;
    TSeriesView View() const { return {X, Y}; }
};

double ParseNumber(const std::string &Text, const std::string &Where)
{
    double V = 0;
    const char *End = Text.data() + Text.size();
    const auto R = std::from_chars(Text.data(), End, V);
    if (R.ec != std::errc() || R.ptr != End) {
        std::fprintf(stderr, "%s: not a number: %s\n", Where.c_str(), Text.c_str());
        std::exit(2);
    }
    return V;
}

// Columns of numbers, one row a line.
std::vector<std::vector<double>> ReadRows(const char *Path)
{
    std::ifstream In(Path);
    if (!In) {
        std::fprintf(stderr, "cannot open %s\n", Path);
        std::exit(2);
    }
    std::vector<std::vector<double>> Rows;
    std::string Line;
    for (int No = 1; std::getline(In, Line); ++No) {
        std::istringstream Words(Line);
        std::vector<double> Row;
        for (std::string W; Words >> W;)
            Row.push_back(ParseNumber(W, std::string(Path) + ":" + std::to_string(No)));
        if (!Row.empty())
            Rows.push_back(std::move(Row));
    }
    return Rows;
}

TColumns ReadSeries(const char *Path)
{
    TColumns C;
    for (const std::vector<double> &Row : ReadRows(Path)) {
        if (Row.size() != 2) {
            std::fprintf(stderr, "%s: a line without two numbers\n", Path);
            std::exit(2);
        }
        C.X.push_back(Row[0]);
        C.Y.push_back(Row[1]);
    }
    return C;
}

double Arg(char **Argv, int I)
{
    return ParseNumber(Argv[I], "argument");
}

void Print(const char *Name, double V)
{
    std::printf("%s %.17g\n", Name, V);
}

void PrintCurve(const TPeriodogram &P)
{
    for (std::size_t K = 0; K < P.Frequency.size(); ++K)
        std::printf("row %.17g %.17g\n", P.Frequency[K], P.Power[K]);
}

int Usage()
{
    std::fprintf(stderr, "usage: analysis_probe grid|lags|direct|fast|fastgrid|spectrum FILES... [NUMBERS...]\n");
    return 2;
}

int Run(int Argc, char **Argv)
{
    const std::string Command = Argv[1];
    if (Command == "grid" && Argc >= 4) {
        const TColumns A = ReadSeries(Argv[2]), B = ReadSeries(Argv[3]);
        const TCommonGrid G =
            MakeCommonGrid(A.View(), B.View(), Argc > 4 ? Arg(Argv, 4) : 0, Argc > 5 ? Arg(Argv, 5) : 0);
        Print("start", G.Start);
        Print("step", G.Step);
        Print("count", static_cast<double>(G.X.size()));
        Print("default_step", G.DefaultStep ? 1 : 0);
        for (std::size_t K = 0; K < G.X.size(); ++K)
            std::printf("row %.17g %.17g %.17g\n", G.X[K], G.A[K], G.B[K]);
        const TCorrelation C = Correlate(G);
        Print("n", static_cast<double>(C.N));
        Print("r", C.R);
        Print("r2", C.R2);
        Print("rho1", C.Rho1);
        Print("rho2", C.Rho2);
        Print("neff", C.NEff);
        Print("p", C.P);
        std::printf("method %s\n", G.Method.c_str());
        return 0;
    }
    if (Command == "lags" && Argc == 8) {
        const TColumns A = ReadSeries(Argv[2]), B = ReadSeries(Argv[3]);
        const TLagScan S = ScanLags(A.View(), B.View(), Arg(Argv, 4), Arg(Argv, 5), Arg(Argv, 6), Arg(Argv, 7));
        Print("step", S.Step);
        for (const TLagPoint &L : S.Points)
            std::printf("row %.17g %.17g %zu\n", L.Lag, L.R, L.N);
        Print("best_lag", S.BestLag);
        Print("r_best", S.RBestLag);
        return 0;
    }
    if (Command == "direct" && Argc == 4) {
        const TColumns S = ReadSeries(Argv[2]);
        std::vector<double> F;
        for (const std::vector<double> &Row : ReadRows(Argv[3]))
            F.push_back(Row.at(0));
        PrintCurve(LombScargleDirect(S.View(), F));
        return 0;
    }
    if (Command == "fast" && Argc == 5) {
        PrintCurve(LombScargleFast(ReadSeries(Argv[2]).View(), Arg(Argv, 3), Arg(Argv, 4)));
        return 0;
    }
    if (Command == "fastgrid" && Argc == 6) {
        PrintCurve(LombScargleFast(ReadSeries(Argv[2]).View(), Arg(Argv, 3), Arg(Argv, 4),
                                   static_cast<std::size_t>(Arg(Argv, 5))));
        return 0;
    }
    if (Command == "spectrum" && Argc == 5) {
        const TSpectrum S = AnalyseSpectrum(ReadSeries(Argv[2]).View(), Arg(Argv, 3), Arg(Argv, 4));
        Print("tau", S.Tau);
        Print("rho", S.Rho);
        for (std::size_t K = 0; K < S.Curve.Frequency.size(); ++K)
            std::printf("row %.17g %.17g %.17g %.17g\n", S.Curve.Frequency[K], S.Curve.Power[K], S.RedNoise[K],
                        S.Level95[K]);
        for (const TPeak &P : S.Peaks)
            std::printf("peak %.17g %.17g %.17g %.17g\n", P.Frequency, P.Period, P.Power, P.Level);
        std::printf("method %s\n", S.Method.c_str());
        return 0;
    }
    if (Command == "surrogates" && Argc == 7) {
        TSpectrumSetup Setup;
        Setup.Ofac = Arg(Argv, 3);
        Setup.Hifac = Arg(Argv, 4);
        Setup.Surrogates = static_cast<std::size_t>(Arg(Argv, 5));
        Setup.Seed = static_cast<std::uint64_t>(Arg(Argv, 6));
        const TSpectrum S = AnalyseSpectrum(ReadSeries(Argv[2]).View(), Setup);
        Print("tau", S.Tau);
        Print("rho", S.Rho);
        for (std::size_t K = 0; K < S.Curve.Frequency.size(); ++K)
            std::printf("row %.17g %.17g %.17g %.17g %.17g\n", S.Curve.Frequency[K], S.Curve.Power[K], S.RedNoise[K],
                        S.Level95[K], S.CorrectedPower[K]);
        for (const TPeak &P : S.Peaks)
            std::printf("peak %.17g %.17g %.17g %.17g\n", P.Frequency, P.Period, P.Power, P.Level);
        std::printf("method %s\n", S.Method.c_str());
        return 0;
    }
    return Usage();
}

} // namespace

int main(int Argc, char **Argv)
{
    if (Argc < 2)
        return Usage();
    try {
        return Run(Argc, Argv);
    } catch (const EAnalysisError &E) {
        std::printf("error %s\n", E.what());
        return 3;
    }
}
