/*
 * Answers questions about a column by scanning its cells on each call, judging numbers by NaN and
 * texts by emptiness; nothing is cached, so the answers follow what the column holds at that
 * moment.
 */
#include "qxRecord.h"

#include <algorithm>

const char *RoleName(TRecordRole Role)
{
    switch (Role) {
    case TRecordRole::Depth:
        return "depth";
    case TRecordRole::Age:
        return "age";
    case TRecordRole::Value:
        return "value";
    case TRecordRole::Text:
        return "text";
    }
    // Reached only by a value outside the enumerators.
    return "value";
}

std::size_t TRecordColumn::Count() const
{
    if (!Numeric())
        return static_cast<std::size_t>(
            std::count_if(Texts.begin(), Texts.end(), [](const std::string &T) { return !T.empty(); }));
    return static_cast<std::size_t>(
        std::count_if(Values.begin(), Values.end(), [](double V) { return !std::isnan(V); }));
}

std::size_t TRecordColumn::Missing() const
{
    if (!Numeric())
        return static_cast<std::size_t>(
            std::count_if(Texts.begin(), Texts.end(), [](const std::string &T) { return T.empty(); }));
    // An infinity is counted as read: 1, NaN, inf gives a count of 2 and 1 missing, though Range
    // passes over the infinity.
    return Values.size() - Count();
}

bool TRecordColumn::Range(double &Lo, double &Hi) const
{
    bool Any = false;
    for (const double V : Values) {
        if (!std::isfinite(V))
            continue;
        // The first finite value sets both ends whatever the caller passed in; with none, Lo and
        // Hi stay untouched.
        if (!Any || V < Lo)
            Lo = V;
        if (!Any || V > Hi)
            Hi = V;
        Any = true;
    }
    return Any;
}

bool TRecordTable::HasNumericColumn() const
{
    return std::any_of(Columns.begin(), Columns.end(), [](const TRecordColumn &C) { return C.Numeric(); });
}
