#include "qxSeries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace icecore::analysis::detail {

TCleanSeries CleanSeries(TSeriesView S, const char *Name, std::size_t MinValues)
{
    if (S.X.size() != S.Y.size())
        throw EAnalysisError(std::string(Name) + ": " + std::to_string(S.X.size()) + " x values but " +
                             std::to_string(S.Y.size()) + " y values");

    TCleanSeries C;
    C.X.reserve(S.X.size());
    C.Y.reserve(S.X.size());
    for (std::size_t I = 0; I < S.X.size(); ++I)
        if (std::isfinite(S.X[I]) && std::isfinite(S.Y[I])) {
            C.X.push_back(S.X[I]);
            C.Y.push_back(S.Y[I]);
        }

    // Records come ascending or descending in x; only other orders pay for a sort. The sort is
    // stable so that values at equal x are summed in the order given.
    if (!std::is_sorted(C.X.begin(), C.X.end())) {
        if (std::is_sorted(C.X.rbegin(), C.X.rend())) {
            std::reverse(C.X.begin(), C.X.end());
            std::reverse(C.Y.begin(), C.Y.end());
        } else {
            std::vector<std::size_t> Order(C.X.size());
            std::iota(Order.begin(), Order.end(), std::size_t{0});
            std::stable_sort(Order.begin(), Order.end(),
                             [&C](std::size_t L, std::size_t R) { return C.X[L] < C.X[R]; });
            std::vector<double> X(C.X.size()), Y(C.X.size());
            for (std::size_t I = 0; I < Order.size(); ++I) {
                X[I] = C.X[Order[I]];
                Y[I] = C.Y[Order[I]];
            }
            C.X.swap(X);
            C.Y.swap(Y);
        }
    }

    // Values at equal x averaged, in place.
    std::size_t Out = 0;
    for (std::size_t I = 0; I < C.X.size();) {
        std::size_t J = I + 1;
        double Sum = C.Y[I];
        while (J < C.X.size() && C.X[J] == C.X[I])
            Sum += C.Y[J++];
        C.X[Out] = C.X[I];
        C.Y[Out] = J - I == 1 ? Sum : Sum / static_cast<double>(J - I);
        ++Out;
        I = J;
    }
    C.X.resize(Out);
    C.Y.resize(Out);

    if (Out < MinValues)
        throw EAnalysisError(std::string(Name) + ": " + std::to_string(Out) + " value" + (Out == 1 ? "" : "s") +
                             " at distinct x (missing values left out), at least " + std::to_string(MinValues) +
                             " needed");
    return C;
}

double MedianSpacing(const TCleanSeries &S)
{
    std::vector<double> D(S.Size() - 1);
    for (std::size_t I = 0; I + 1 < S.Size(); ++I)
        D[I] = S.X[I + 1] - S.X[I];
    const std::size_t Mid = D.size() / 2;
    std::nth_element(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(Mid), D.end());
    if (D.size() % 2)
        return D[Mid];
    const double Upper = D[Mid];
    const double Lower = *std::max_element(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(Mid));
    return (Lower + Upper) / 2.0;
}

std::string NumberText(double V, int Digits)
{
    char Buffer[64];
    const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::general, Digits);
    return std::string(Buffer, R.ptr);
}

} // namespace icecore::analysis::detail
