// The analysis of the chart's series: two series compared on a common grid (correlation, its
// significance, the correlation against a lag), and the spectrum of one series on its own
// uneven x (Lomb-Scargle periodogram against red noise). Used by the Analyse window and by
// "/compare" and "/spectrum" on the command line; the computing is the analysis library's.
//
// The series are taken as the chart draws them against the current x quantity (the values
// after the dialog's scaling, gaps left out). Ages are in years on the chart: comparisons work
// in years (step and lags in years); spectra in thousands of years (frequencies in cycles per
// kyr, periods in kyr). Against depth both work in metres.
#pragma once

#include "qxAnalysis.h"
#include "qxCommandLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TChart;

// One series of the chart: its caption (as the legend shows it), the caption with what was
// done to the values drawn ("Delta T (K) × 10 + 250", for titles and tables) and its points.
struct TAnalysisSeries {
    std::string Caption;
    std::string Label;
    std::vector<double> X, Y;
    // The x it is drawn on where that is not the axis choice's ("age of ice" for a series
    // without an age of air, against the age of air); empty: the axis'.
    std::string XName;
};

// Every series of the chart, in the legend's order (the seven, then the added records).
std::vector<TAnalysisSeries> ChartAnalysisSeries(const TChart &Chart);
// The series of Series whose caption is Caption (exactly, else ignoring ASCII case). Raises
// EqxError naming the caption and listing the captions there are.
const TAnalysisSeries &FindAnalysisSeries(const std::vector<TAnalysisSeries> &Series, const std::string &Caption);

// How x is measured for the analysis: on an age axis the chart's years, shown in kyr for
// spectra; on depth, metres.
struct TAnalysisAxis {
    bool Age = true;
    std::string XName = "age";      // the quantity, for tables ("age of ice", "depth")
    std::string LagUnit = "yr";     // the unit of steps and lags
    std::string PeriodUnit = "kyr"; // the unit of periods
    double PeriodScale = 1000.0;    // chart x units per period unit
};
TAnalysisAxis AnalysisAxisFor(const std::string &XQuantity);

// What a comparison is asked for: grid step (unset: the default; a step given must be above
// 0), lag range, in the chart's x units, and how each series is put on the grid (by default
// the mean within each step for a series of more than two values per step, else linear
// interpolation). Unset lag values take the default: ±5000 yr in steps of 100 yr on an age
// axis, ±50 m in steps of 1 m on depth.
struct TCompareSetup {
    std::optional<double> Step;
    std::optional<double> LagMin, LagMax, LagStep;
    icecore::analysis::TGridding Gridding = icecore::analysis::TGridding::Auto;
};
// "auto", "interpolate" or "mean" (any ASCII case); raises EqxError naming the choices.
icecore::analysis::TGridding GriddingNamed(const std::string &Name);

struct TCompareResult {
    std::string CaptionA, CaptionB; // the series' labels (captions with their scaling)
    TAnalysisAxis Axis;
    std::string XNameA, XNameB; // the x each series is on ("age of air"; the axis' unless it says otherwise)
    // The x of both, or where they differ, of each ("A's age of air, B's age of ice").
    std::string XNames() const { return XNameA == XNameB ? XNameA : "A's " + XNameA + ", B's " + XNameB; }
    double LagMin = 0, LagMax = 0, LagStep = 0;
    icecore::analysis::TCommonGrid Grid;
    icecore::analysis::TCorrelation Correlation;
    icecore::analysis::TLagScan Lags;
};
// Raises icecore::analysis::EAnalysisError with what is wrong (no overlap, too few points...).
TCompareResult CompareSeries(const TAnalysisSeries &A, const TAnalysisSeries &B, const TAnalysisAxis &Axis,
                             const TCompareSetup &Setup = {});

// What a spectrum is asked for: the oversampling, the highest frequency in cycles per period
// unit (0: the average Nyquist frequency), the AR(1) surrogates for the 95 % level (0: the
// level of evenly spaced red noise) and their seed.
struct TSpectrumChoice {
    double Ofac = 4;
    double Fmax = 0;
    std::size_t Surrogates = 1000;
    std::uint64_t Seed = 1;
};
struct TSpectrumResult {
    std::string Caption; // the series' label
    TAnalysisAxis Axis;
    std::size_t N = 0; // the values used
    icecore::analysis::TSpectrum Spectrum;
    TSpectrumChoice Choice; // what was asked for
};
// Progress, when given, counts the surrogates done and may cancel them from another thread
// (icecore::analysis::EAnalysisCancelled).
TSpectrumResult SpectrumOfSeries(const TAnalysisSeries &S, const TAnalysisAxis &Axis,
                                 const TSpectrumChoice &Choice = {},
                                 icecore::analysis::TAnalysisProgress *Progress = nullptr);

// What a command-line spectrum says on standard error while its surrogates run: Done of Total
// after Seconds, the time left at that pace, and how to make the run shorter.
std::string SurrogateProgressText(std::size_t Done, std::size_t Total, double Seconds);

// "name<TAB>value" lines: the grid (step, start, end, method), n, r, r2, rho1, rho2, n_eff, p,
// best_lag, r_best_lag.
std::string CompareReport(const TCompareResult &R);
// The spectrum's "name<TAB>value" lines (n, unit, tau, rho, surrogates, seed, ofac, fmax,
// method), then one
// "peak<TAB>period<TAB>power<TAB>level" line per peak above the red-noise level, strongest
// first.
std::string SpectrumReport(const TSpectrumResult &R);
// The CSV tables (comma-separated, a header line, '.' decimals whatever the locale): the
// gridded pairs beside the lag curve (x, A, B, lag, r, n; the shorter columns end in empty
// cells); the periodogram (frequency, period, power, red noise, its 95 % level).
std::string CompareCsv(const TCompareResult &R);
std::string SpectrumCsv(const TSpectrumResult &R);
// Writes Text to FileName through the safe writer (a temporary file renamed over
// the target; a failure leaves the target as it was and raises EqxError naming the file).
void WriteAnalysisCsv(const std::string &FileName, const std::string &Text);

// The periods marked on a spectrum's axis: the orbital periods, in kyr.
inline constexpr double OrbitalPeriodsKyr[] = {100.0, 41.0, 23.0, 19.0};

// What a run of "/compare" or "/spectrum" asks for beyond the series: the comparison's grid
// and lags, the spectrum's choice, and the Analyse window's figure ("/figure FILE").
struct TAnalysisChoices {
    TCompareSetup Compare;
    TSpectrumChoice Spectrum;
    std::string FigureFileName; // "/figure FILE": the Analyse window's figure, at /size
};

// The results of a request from the command line on Series against Axis: the report's lines
// and, WithTable, the CSV table. A comparison of two series on different x says so on standard
// error ("warning: ..."); a spectrum says there how far its surrogates have got, five seconds
// after the start and every ten seconds from then on. Raises what CompareSeries,
// SpectrumOfSeries and FindAnalysisSeries raise.
struct TAnalysisOutcome {
    std::string Report;
    std::string Table;
};
TAnalysisOutcome RunAnalysisRequest(const TAnalysisRequest &Request, const std::vector<TAnalysisSeries> &Series,
                                    const TAnalysisAxis &Axis, const TAnalysisChoices &Choices, bool WithTable);
