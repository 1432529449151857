// The analysis library's own helpers, shared by its sources (not part of its interface): a
// series cleaned for analysis, and number texts for the method notes.
#pragma once

#include "qxAnalysis.h"

#include <span>
#include <string>
#include <vector>

namespace icecore::analysis::detail {

// A series with its missing values left out, sorted by x ascending, one value per x (values at
// equal x averaged): x strictly increasing. A series that comes so (the usual record) is used
// where it is, not copied: X and Y then view the caller's values, which must outlive this.
struct TCleanSeries {
    std::span<const double> X, Y;
    std::vector<double> OwnX, OwnY; // the cleaned copy, where one was needed

    TCleanSeries() = default;
    TCleanSeries(TCleanSeries &&) = default; // the copy's buffers move with it: X and Y stay valid
    TCleanSeries &operator=(TCleanSeries &&) = default;
    TCleanSeries(const TCleanSeries &) = delete;
    TCleanSeries &operator=(const TCleanSeries &) = delete;

    std::size_t Size() const { return X.size(); }
    double Span() const { return X.back() - X.front(); }
};

// Name ("series A") goes into the messages. Throws EAnalysisError when X and Y differ in length
// or fewer than MinValues distinct x values remain.
TCleanSeries CleanSeries(TSeriesView S, const char *Name, std::size_t MinValues);

// The median of the spacings of consecutive x values (at least two values); Scratch is working
// space (left with Size() - 1 values).
double MedianSpacing(const TCleanSeries &S, std::vector<double> &Scratch);

// A number for a message or a note: up to Digits significant digits, no locale.
std::string NumberText(double V, int Digits = 6);

} // namespace icecore::analysis::detail
