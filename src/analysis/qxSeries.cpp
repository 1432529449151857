/*
 * Turns raw x and y values into a series of finite numbers with strictly increasing x, and
 * supplies the median spacing of such a series and a short text for a number. Clean input is only
 * viewed. Other input is copied, filtered, ordered and merged, in that sequence, because a NaN
 * would upset the ordering tests and the merge compares neighbours only.
 */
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
    const auto TooFew = [Name, MinValues](std::size_t N) {
        return EAnalysisError(std::string(Name) + ": " + std::to_string(N) + " value" + (N == 1 ? "" : "s") +
                              " at distinct x (missing values left out), at least " + std::to_string(MinValues) +
                              " needed");
    };

    TCleanSeries C;
    bool Clean = true;
    // Equal neighbours fail this test as well, so repeated x values go through the copy, where
    // they are averaged.
    for (std::size_t I = 0; I < S.X.size() && Clean; ++I)
        Clean = std::isfinite(S.X[I]) && std::isfinite(S.Y[I]) && (I == 0 || S.X[I - 1] < S.X[I]);
    if (Clean) {
        if (S.X.size() < MinValues)
            throw TooFew(S.X.size());
        C.X = S.X;
        C.Y = S.Y;
        return C;
    }

    std::vector<double> &X = C.OwnX, &Y = C.OwnY;
    X.reserve(S.X.size());
    Y.reserve(S.X.size());
    for (std::size_t I = 0; I < S.X.size(); ++I)
        if (std::isfinite(S.X[I]) && std::isfinite(S.Y[I])) {
            X.push_back(S.X[I]);
            Y.push_back(S.Y[I]);
        }

    // Records come ascending or descending in x; only other orders pay for a sort. The sort is
    // stable so that values at equal x are summed in the order given.
    if (!std::is_sorted(X.begin(), X.end())) {
        if (std::is_sorted(X.rbegin(), X.rend())) {
            std::reverse(X.begin(), X.end());
            std::reverse(Y.begin(), Y.end());
        } else {
            std::vector<std::size_t> Order(X.size());
            std::iota(Order.begin(), Order.end(), std::size_t{0});
            std::stable_sort(Order.begin(), Order.end(), [&X](std::size_t L, std::size_t R) { return X[L] < X[R]; });
            std::vector<double> SortedX(X.size()), SortedY(X.size());
            for (std::size_t I = 0; I < Order.size(); ++I) {
                SortedX[I] = X[Order[I]];
                SortedY[I] = Y[Order[I]];
            }
            X.swap(SortedX);
            Y.swap(SortedY);
        }
    }

    // Values at equal x averaged, in place.
    std::size_t Out = 0;
    // Out never passes I, so nothing unread is overwritten: x 1, 1, 2 with y 4, 6, 5 becomes x 1,
    // 2 with y 5, 5.
    for (std::size_t I = 0; I < X.size();) {
        std::size_t J = I + 1;
        double Sum = Y[I];
        while (J < X.size() && X[J] == X[I])
            Sum += Y[J++];
        X[Out] = X[I];
        Y[Out] = J - I == 1 ? Sum : Sum / static_cast<double>(J - I);
        ++Out;
        I = J;
    }
    X.resize(Out);
    Y.resize(Out);
    if (Out < MinValues)
        throw TooFew(Out);
    // The views are set only now that the buffers have their final size; earlier ones could have
    // the wrong length or point into a buffer swapped out by the sort.
    C.X = X;
    C.Y = Y;
    return C;
}

double MedianSpacing(const TCleanSeries &S, std::vector<double> &D)
{
    D.resize(S.Size() - 1);
    for (std::size_t I = 0; I + 1 < S.Size(); ++I)
        D[I] = S.X[I + 1] - S.X[I];
    // For spacings 3, 1, 2, 10 Mid is 2: nth_element puts 3 there with 1 and 2 before it, the
    // largest of those is 2, and the median is 2.5.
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
    // to_chars writes no terminating zero, so the text's end comes from R.ptr.
    const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::general, Digits);
    return std::string(Buffer, R.ptr);
}

} // namespace icecore::analysis::detail
