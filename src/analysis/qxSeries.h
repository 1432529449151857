// The analysis library's own helpers, shared by its sources (not part of its interface): a
// series cleaned for analysis, and number texts for the method notes.
#pragma once

#include "qxAnalysis.h"

#include <string>
#include <vector>

namespace icecore::analysis::detail {

// A series with its missing values left out, sorted by x ascending, one value per x (values at
// equal x averaged): x strictly increasing.
struct TCleanSeries {
    std::vector<double> X, Y;
    std::size_t Size() const { return X.size(); }
    double Span() const { return X.back() - X.front(); }
};

// Name ("series A") goes into the messages. Throws EAnalysisError when X and Y differ in length
// or fewer than MinValues distinct x values remain.
TCleanSeries CleanSeries(TSeriesView S, const char *Name, std::size_t MinValues);

// The median of the spacings of consecutive x values (at least two values).
double MedianSpacing(const TCleanSeries &S);

// A number for a message or a note: up to Digits significant digits, no locale.
std::string NumberText(double V, int Digits = 6);

} // namespace icecore::analysis::detail
