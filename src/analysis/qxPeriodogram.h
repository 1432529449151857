// The periodogram's internals shared with the red-noise analysis (not part of the library's
// interface).
#pragma once

#include "qxSeries.h"

#include <memory>

namespace icecore::analysis::detail {

// A series ready for a periodogram: cleaned (at least 3 values), times T counted from the first
// x (X0) over Span, values Y with their mean removed, SumSq = sum Y^2 > 0.
struct TSpectralSeries {
    std::vector<double> T, Y;
    double X0 = 0, Span = 0, SumSq = 0;
};

// Throws EAnalysisError for fewer than 3 values or values that are all equal.
TSpectralSeries PrepareSpectral(TSeriesView S);

// The normalised power at one frequency f from the sums over N values: Yc + i Ys =
// sum y e^(2 pi i f t), C2 + i S2 = sum e^(2 pi i 2 f t).
double PowerFromSums(double N, double Yc, double Ys, double C2, double S2, double SumSq);

// The frequencies k * Df, k = 1 .. Count: Ofac times oversampled up to Hifac times the average
// Nyquist frequency, or up to Fmax where that is above 0. Throws EAnalysisError for an Ofac or
// Hifac that is not a positive number, an Fmax below 0, or no frequency at all.
struct TFrequencyGrid {
    double Df = 0;
    std::size_t Count = 0;
};
TFrequencyGrid FrequencyGrid(const TSpectralSeries &S, double Ofac, double Hifac, double Fmax = 0);

// Throws EAnalysisError when a spectrum of Values values at Count frequencies (see
// SpectrumMemory) needs more than Available bytes (below 0: AvailableMemory()), or more FFT
// points than FFTW takes; the message names the most frequencies that would fit.
void CheckSpectrumMemory(std::size_t Values, std::size_t Count, std::size_t Surrogates, unsigned Threads,
                         double Available = -1);

// The fast periodogram on the frequencies k * Df, k = First .. First + Count - 1, of any values
// at the times T: what depends on the times alone (the sums at the double frequencies, the FFT
// plan) is made once, and each set of values then costs one spreading and one real FFT.
// Powers may run on several threads at once, each with a grid of its own.
class TRealFastPeriodogram {
public:
    TRealFastPeriodogram(std::span<const double> T, double Df, std::size_t First, std::size_t Count);
    ~TRealFastPeriodogram();
    TRealFastPeriodogram(const TRealFastPeriodogram &) = delete;
    TRealFastPeriodogram &operator=(const TRealFastPeriodogram &) = delete;

    struct TGridFree {
        void operator()(double *P) const;
    };
    using TGrid = std::unique_ptr<double[], TGridFree>;
    TGrid NewGrid() const;

    std::size_t Count() const { return FCount; }
    double Frequency(std::size_t K) const { return static_cast<double>(FFirst + K) * FDf; }
    // The normalised powers of Y (the mean removed; SumSq = sum Y^2 > 0) into Out[0 .. Count).
    void Powers(std::span<const double> Y, double SumSq, double *Grid, double *Out) const;

private:
    std::span<const double> FT;
    double FDf = 0;
    std::size_t FFirst = 0, FCount = 0, FGridN = 0;
    void *FPlan = nullptr;
    std::vector<double> FC2, FS2; // sum cos, sin (2 pi 2f t) at each frequency
};

// The fast periodogram on the default frequencies.
TPeriodogram DefaultFastPeriodogram(const TSpectralSeries &S, double Ofac, double Hifac);

} // namespace icecore::analysis::detail
