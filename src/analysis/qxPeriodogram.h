// The periodogram's internals shared with the red-noise analysis (not part of the library's
// interface).
#pragma once

#include "qxSeries.h"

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

// The fast periodogram on the default frequencies.
TPeriodogram DefaultFastPeriodogram(const TSpectralSeries &S, double Ofac, double Hifac);

} // namespace icecore::analysis::detail
