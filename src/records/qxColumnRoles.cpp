#include "qxColumnRoles.h"

#include "qxCommon.h"
#include "qxRecordText.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

bool IsAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

bool IsLower(char C)
{
    return C >= 'a' && C <= 'z';
}

bool IsUpper(char C)
{
    return C >= 'A' && C <= 'Z';
}

// The words of a name in lower case: split at anything but ASCII letters and digits, and
// where a lower-case letter meets an upper-case one ("gas_ageBP" gives gas, age, bp). A
// capital delta (U+0394) is a word of its own, "delta", as in "Δage".
std::vector<std::string> Words(std::string_view Text)
{
    std::vector<std::string> Out;
    std::string Word;
    const auto Flush = [&] {
        if (!Word.empty())
            Out.push_back(Word);
        Word.clear();
    };
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == '\xCE' && I + 1 < Text.size() && Text[I + 1] == '\x94') {
            Flush();
            Out.emplace_back("delta");
            ++I;
            continue;
        }
        if (!IsAlnum(C)) {
            Flush();
            continue;
        }
        if (IsUpper(C) && !Word.empty() && I > 0 && IsLower(Text[I - 1]))
            Flush();
        Word += AsciiLower(C);
    }
    Flush();
    return Out;
}

template <std::size_t N> bool OneOf(const std::string &Word, const std::array<std::string_view, N> &Set)
{
    return std::find(Set.begin(), Set.end(), Word) != Set.end();
}

bool StartsWith(std::string_view S, std::string_view Prefix)
{
    return S.size() >= Prefix.size() && S.substr(0, Prefix.size()) == Prefix;
}

bool EndsWith(std::string_view S, std::string_view Suffix)
{
    return S.size() >= Suffix.size() && S.substr(S.size() - Suffix.size()) == Suffix;
}

// Words that make a column about an age or a depth something else: its error, its rate, a
// difference of two ages.
constexpr std::array<std::string_view, 30> NotAPosition = {
    "err",        "error",  "errors",    "sigma",      "sd",          "std",
    "stdev",      "stddev", "unc",       "uncert",     "uncertainty", "1s",
    "2s",         "1sigma", "2sigma",    "range",      "resolution",  "duration",
    "interval",   "rate",   "thickness", "count",      "delta",       "diff",
    "difference", "dage",   "offset",    "correction", "reservoir",   "reservoirage14c"};

bool SaysNotAPosition(const std::vector<std::string> &W)
{
    return std::any_of(W.begin(), W.end(), [](const std::string &X) {
        return OneOf(X, NotAPosition) || (X.size() > 3 && EndsWith(X, "err"));
    });
}

bool IsAgeWord(const std::string &W)
{
    constexpr std::array<std::string_view, 4> NotAge = {"agent", "agents", "agency", "agenda"};
    constexpr std::array<std::string_view, 13> Time = {"year", "years", "yr",  "yrs",   "yearce", "yearad", "yearbp",
                                                       "yrbp", "yrsbp", "kyr", "kyrbp", "calbp",  "b2k"};
    if (W == "age" || W == "ages" || W == "gasage" || W == "iceage" || W == "airage")
        return true;
    if (StartsWith(W, "age") && W.size() <= 10 && !OneOf(W, NotAge))
        return true;
    return OneOf(W, Time);
}

bool IsDepthWord(const std::string &W)
{
    constexpr std::array<std::string_view, 9> Depth = {"depth",   "depths", "dep", "ztop", "zbot",
                                                       "zbottom", "zmid",   "mbs", "mbsf"};
    return OneOf(W, Depth) || StartsWith(W, "depth") || (W.size() > 5 && EndsWith(W, "depth"));
}

std::string LowerText(std::string_view S)
{
    std::string Out(S);
    for (char &C : Out)
        C = AsciiLower(C);
    return Out;
}

bool IsLengthUnit(std::string_view Unit)
{
    const std::string U = LowerText(Unit);
    if (U.find('/') != std::string::npos || U.find("per ") != std::string::npos)
        return false;
    const std::vector<std::string> W = Words(U);
    if (W.empty())
        return false;
    constexpr std::array<std::string_view, 12> Length = {"m",     "cm",     "mm",  "km",   "meter", "meters",
                                                         "metre", "metres", "mbs", "mbsf", "mcd",   "rmcd"};
    return OneOf(W.front(), Length);
}

bool IsTimeWord(const std::string &W)
{
    constexpr std::array<std::string_view, 31> Time = {
        "bp",    "yrbp", "calbp", "b2k",  "ka",    "kyr",  "kyrs",      "ky",      "kabp",     "kyrbp", "myr",
        "ma",    "yr",   "yrs",   "year", "years", "a",    "ad",        "ce",      "bc",       "bce",   "cal",
        "annum", "era",  "kaa",   "kybp", "ybp",   "myrs", "millennia", "century", "centuries"};
    return OneOf(W, Time);
}

// A time unit: yr BP, ka BP, b2k, a AD/CE, year CE, calendar years before present. Not a
// rate (m/yr, g/cm**2/a, cm kyr-1).
bool IsTimeUnit(std::string_view Unit)
{
    std::string U = LowerText(Unit);
    for (const std::string_view Era :
         {std::string_view("ad/ce"), std::string_view("ce/ad"), std::string_view("bc/bce")}) {
        const std::size_t At = U.find(Era);
        if (At != std::string::npos)
            U.replace(At, Era.size(), "ad");
    }
    if (U.find('/') != std::string::npos || U.find("per ") != std::string::npos || U.find("-1") != std::string::npos)
        return false;
    const std::vector<std::string> W = Words(U);
    return std::any_of(W.begin(), W.end(), [](const std::string &X) { return IsTimeWord(X); }) ||
           std::any_of(W.begin(), W.end(), [](const std::string &X) { return X == "calendar" || X == "before"; });
}

// Which age the words say: gas (air) or ice; Unknown when they say neither or both.
TAgeKind KindOfAge(const std::vector<std::string> &W)
{
    bool Gas = false;
    bool Ice = false;
    for (const std::string &X : W) {
        if (X == "gas" || X == "air" || X == "gasage" || X == "airage" || X == "co2" || X == "ch4" || X == "n2o" ||
            X == "gases")
            Gas = true;
        else if (X == "ice" || X == "iceage" || X == "firn")
            Ice = true;
    }
    if (Gas == Ice)
        return TAgeKind::Unknown;
    return Gas ? TAgeKind::Gas : TAgeKind::Ice;
}

// The first of gas or ice the words name, for a description that may say both ("gas age,
// deduced from the ice age").
TAgeKind FirstKindOfAge(const std::vector<std::string> &W)
{
    for (const std::string &X : W) {
        const TAgeKind K = KindOfAge({X});
        if (K != TAgeKind::Unknown)
            return K;
    }
    return TAgeKind::Unknown;
}

TColumnRole MakeAge(const std::vector<std::string> &NameWords, const std::vector<std::string> &DescriptionWords)
{
    TColumnRole R;
    R.Role = TRecordRole::Age;
    R.AgeKind = KindOfAge(NameWords);
    if (R.AgeKind == TAgeKind::Unknown)
        R.AgeKind = FirstKindOfAge(DescriptionWords);
    return R;
}

} // namespace

TColumnRole DecideColumnRole(std::string_view Name, std::string_view Unit, std::string_view Description)
{
    const std::vector<std::string> N = Words(Name);
    const std::vector<std::string> D = Words(Description);
    TColumnRole Value;
    if (SaysNotAPosition(N))
        return Value;
    // An error given as "±" ("Age e [±]"), or a cryptic name whose description starts by
    // saying it is an error ("Age, error"), is not a position either.
    if (TrimBlanks(Unit) == "\xC2\xB1")
        return Value;
    if (SaysNotAPosition(std::vector<std::string>(
            D.begin(), D.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(D.size(), 3)))))
        return Value;
    const bool NameDepth = std::any_of(N.begin(), N.end(), IsDepthWord);
    // A name cut short after its gas or ice ("EDC3_gas_a") still says age.
    const bool CutAge =
        N.size() >= 2 && (N.back() == "a" || N.back() == "ag") && KindOfAge({N[N.size() - 2]}) != TAgeKind::Unknown;
    const bool NameAge = CutAge || std::any_of(N.begin(), N.end(), IsAgeWord);
    const bool LengthUnit = IsLengthUnit(Unit);
    const bool TimeUnit = IsTimeUnit(Unit);
    if (NameDepth && !(NameAge && TimeUnit)) {
        TColumnRole R;
        R.Role = TRecordRole::Depth;
        return R;
    }
    if (NameAge) {
        // "time" and "year" words need no unit; a length unit makes it something else.
        if (!LengthUnit)
            return MakeAge(N, D);
        return Value;
    }
    if (std::any_of(N.begin(), N.end(), [](const std::string &W) { return W == "time"; }) && (Unit.empty() || TimeUnit))
        return MakeAge(N, D);
    // A length that is not a depth: an elevation, a thickness, a size.
    constexpr std::array<std::string_view, 17> OtherLength = {
        "elevation", "height", "altitude",      "accumulation", "length", "diameter", "width",   "size",    "distance",
        "radius",    "layer",  "precipitation", "sea",          "level",  "grain",    "crystal", "snowfall"};
    const bool OtherLengthName =
        std::any_of(N.begin(), N.end(), [&](const std::string &W) { return OneOf(W, OtherLength); });
    if (LengthUnit && !OtherLengthName && !N.empty()) {
        TColumnRole R;
        R.Role = TRecordRole::Depth;
        return R;
    }
    if (TimeUnit)
        return MakeAge(N, D);
    // A cryptic name ("Calib.14C", "ztop2") whose description starts with what it is.
    if (!SaysNotAPosition(D)) {
        const std::size_t Lead = std::min<std::size_t>(D.size(), 3);
        for (std::size_t I = 0; I < Lead; ++I) {
            if (D[I] == "age" || D[I] == "ages")
                return MakeAge(N, D);
            if (D[I] == "depth" && (Unit.empty() || LengthUnit)) {
                TColumnRole R;
                R.Role = TRecordRole::Depth;
                return R;
            }
        }
    }
    return Value;
}

void AssignColumnRoles(TRecordTable &Table)
{
    for (TRecordColumn &C : Table.Columns) {
        if (C.Role == TRecordRole::Text)
            continue;
        const TColumnRole R = DecideColumnRole(C.Name, C.Unit, C.Description);
        C.Role = R.Role;
        C.AgeKind = R.AgeKind;
    }
}
