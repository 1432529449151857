#include "qxRecordUnits.h"

#include "qxCommon.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool IsAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

// The unit inside the last "[...]" when the text has one ("Depth ice/snow [m]" gives "m").
std::string_view BracketedUnit(std::string_view Unit)
{
    const std::size_t Close = Unit.rfind(']');
    if (Close == std::string_view::npos)
        return Unit;
    const std::size_t Open = Unit.rfind('[', Close);
    if (Open == std::string_view::npos)
        return Unit;
    return Unit.substr(Open + 1, Close - Open - 1);
}

// Lower-case words of a unit or name: letters and digits, split at everything else; dots are
// dropped so that "B.P." is one word.
std::vector<std::string> Words(std::string_view Text)
{
    std::vector<std::string> Out;
    std::string Word;
    for (const char C : Text) {
        if (C == '.')
            continue;
        if (IsAlnum(C)) {
            Word += AsciiLower(C);
        } else if (!Word.empty()) {
            Out.push_back(std::move(Word));
            Word.clear();
        }
    }
    if (!Word.empty())
        Out.push_back(std::move(Word));
    return Out;
}

bool StartsWith(std::string_view S, std::string_view P)
{
    return S.substr(0, P.size()) == P;
}

bool EndsWith(std::string_view S, std::string_view P)
{
    return S.size() >= P.size() && S.substr(S.size() - P.size()) == P;
}

void EraseAll(std::string &S, std::string_view What)
{
    for (std::size_t At = S.find(What); At != std::string::npos; At = S.find(What))
        S.erase(At, What.size());
}

// ---- Ages ----

enum class TEpoch { None, BP, B2k, CE, BC };

// A time unit read from its words: how many years one unit is and the year it counts from.
struct TAgeUnit {
    double Years = 1; // 1, 1000, 1e6
    TEpoch Epoch = TEpoch::None;
    bool Radiocarbon = false;
};

struct TWord {
    std::string_view Text;
    double Years;
};

// Each word is tried in turn; a unit reads as the word whose rest is a known epoch, which one
// reading at most is ("years" is not "y" + "ears", since "ears" is none).
constexpr std::array<TWord, 28> TimeWords = {{
    {"thousandsofyears", 1000},
    {"thousandyears", 1000},
    {"thousandyear", 1000},
    {"millionsofyears", 1e6},
    {"millionyears", 1e6},
    {"kiloannum", 1000},
    {"kiloyears", 1000},
    {"kyears", 1000},
    {"kyear", 1000},
    {"years", 1},
    {"annum", 1},
    {"year", 1},
    {"kyrs", 1000},
    {"myrs", 1e6},
    {"kyr", 1000},
    {"myr", 1e6},
    {"yrs", 1},
    {"ka", 1000},
    {"ky", 1000},
    {"ma", 1e6},
    {"my", 1e6},
    {"yr", 1},
    {"y", 1},
    {"a", 1},
    {"k", 1000},
    {"kya", 1000},
    {"", 1},
}};

std::optional<TEpoch> EpochOf(std::string_view S)
{
    if (S.empty())
        return TEpoch::None;
    static constexpr std::array<std::string_view, 9> Bp = {"bp",  "bp1950",   "b1950",    "before1950", "beforepresent",
                                                           "ago", "bpad1950", "bp1950ad", "bpce1950"};
    for (const std::string_view E : Bp)
        if (S == E)
            return TEpoch::BP;
    if (S == "b2k" || S == "bp2k" || S == "before2000" || S == "before2000ad" || S == "bp2000")
        return TEpoch::B2k;
    static constexpr std::array<std::string_view, 10> Ce = {"ad",   "ce",    "adce",  "cead", "bcad",
                                                            "adbc", "bcece", "cebce", "bcce", "cebc"};
    for (const std::string_view E : Ce)
        if (S == E)
            return TEpoch::CE;
    if (S == "bc" || S == "bce")
        return TEpoch::BC;
    return std::nullopt;
}

// Reads a unit written without spaces ("kab2k", "yrbp", "aadce"), "cal" and "14C" already
// removed. Empty when it is not a time unit.
std::optional<TAgeUnit> ParseCompactAge(std::string_view S)
{
    if (S.empty())
        return std::nullopt;
    for (const TWord &W : TimeWords) {
        if (!StartsWith(S, W.Text))
            continue;
        const std::optional<TEpoch> E = EpochOf(S.substr(W.Text.size()));
        if (!E)
            continue;
        TAgeUnit U;
        U.Years = W.Years;
        U.Epoch = *E;
        return U;
    }
    return std::nullopt;
}

// "cal", "calendar", "calibrated" and "14C" say how the age was made, not its unit.
std::string StripQualifiers(std::string S, bool &Radiocarbon)
{
    if (S.find("14c") != std::string::npos) {
        Radiocarbon = true;
        EraseAll(S, "14c");
    }
    EraseAll(S, "calibrated");
    EraseAll(S, "calendar");
    EraseAll(S, "cal");
    return S;
}

// An age unit written into a column's name: a word of the name ("age_calBP", "age_CE",
// "age_ka"), or what follows "age" or "year" in one ("ageBP", "gas_ageBP", "age_ADbot"). A
// name that is only "year" or "years" is a calendar year.
std::optional<TAgeUnit> AgeUnitFromName(std::string_view Name, bool &NameIsYear)
{
    NameIsYear = false;
    std::optional<TAgeUnit> Bare; // "a", "yr": years, but from when is not said
    for (const std::string &Word : Words(Name)) {
        if (Word == "year" || Word == "years" || Word == "yr" || Word == "yrs")
            NameIsYear = true;
        static constexpr std::array<std::string_view, 6> Prefixes = {"gasage", "iceage", "airage", "age", "year", ""};
        for (const std::string_view P : Prefixes) {
            if (!StartsWith(Word, P))
                continue;
            std::string Rest = Word.substr(P.size());
            for (const std::string_view Suffix : {"bottom", "bot", "top", "mid"})
                if (EndsWith(Rest, Suffix) && Rest.size() > Suffix.size()) {
                    Rest.erase(Rest.size() - Suffix.size());
                    break;
                }
            bool Radiocarbon = false;
            Rest = StripQualifiers(std::move(Rest), Radiocarbon);
            std::optional<TAgeUnit> U = ParseCompactAge(Rest);
            if (!U)
                continue;
            U->Radiocarbon = Radiocarbon;
            if (U->Epoch != TEpoch::None || U->Years != 1)
                return U;
            if (!Bare && P.empty())
                Bare = U;
        }
    }
    return Bare;
}

TUnitConversion FromAgeUnit(const TAgeUnit &U, TEpoch Epoch)
{
    TUnitConversion C;
    C.Known = true;
    switch (Epoch) {
    case TEpoch::None:
    case TEpoch::BP:
        C.Scale = U.Years;
        C.Offset = 0;
        break;
    case TEpoch::B2k:
        C.Scale = U.Years;
        C.Offset = -50;
        break;
    case TEpoch::CE:
        C.Scale = -U.Years;
        C.Offset = 1950;
        break;
    case TEpoch::BC:
        // 1 BC is the year before AD 1: there is no year 0 between them.
        C.Scale = U.Years;
        C.Offset = 1949;
        break;
    }
    if (U.Radiocarbon)
        C.Note = "radiocarbon years, drawn as years before 1950 without calibration";
    return C;
}

std::string Quoted(std::string_view S)
{
    return "\"" + std::string(S) + "\"";
}

void AppendNote(TUnitConversion &C, const std::string &Note)
{
    if (Note.empty())
        return;
    if (!C.Note.empty())
        C.Note += "; ";
    C.Note += Note;
}

// ---- Depths ----

std::optional<double> DepthScale(std::string_view Compact)
{
    struct TDepthWord {
        std::string_view Text;
        double Metres;
    };
    static constexpr std::array<TDepthWord, 28> Table = {{
        {"m", 1},
        {"meter", 1},
        {"meters", 1},
        {"metre", 1},
        {"metres", 1},
        {"mbsf", 1},
        {"mcd", 1},
        {"mblf", 1},
        {"mbs", 1},
        {"mrcd", 1},
        {"mbgs", 1},
        {"mdepth", 1},
        {"cm", 0.01},
        {"centimeter", 0.01},
        {"centimeters", 0.01},
        {"centimetre", 0.01},
        {"centimetres", 0.01},
        {"cmbsf", 0.01},
        {"cmbs", 0.01},
        {"mm", 0.001},
        {"millimeter", 0.001},
        {"millimeters", 0.001},
        {"millimetres", 0.001},
        {"km", 1000},
        {"kilometers", 1000},
        {"ft", 0.3048},
        {"feet", 0.3048},
        {"foot", 0.3048},
    }};
    for (const TDepthWord &W : Table)
        if (Compact == W.Text)
            return W.Metres;
    return std::nullopt;
}

} // namespace

TUnitConversion DepthToMetres(std::string_view Unit, std::string_view ColumnName)
{
    std::string Compact;
    for (const std::string &W : Words(BracketedUnit(Unit)))
        Compact += W;
    TUnitConversion C;
    if (!Compact.empty()) {
        if (const std::optional<double> S = DepthScale(Compact)) {
            C.Known = true;
            C.Scale = *S;
            return C;
        }
        C.Note = "depth unit " + Quoted(Unit) + " is not one known here; the values are drawn as given";
        return C;
    }
    // No unit: the name's last word may say it ("depth_m", "top_depth_cm", "depthcm").
    const std::vector<std::string> NameWords = Words(ColumnName);
    if (!NameWords.empty()) {
        std::string Last = NameWords.back();
        if (StartsWith(Last, "depth") && Last.size() > 5)
            Last.erase(0, 5);
        if (NameWords.size() > 1 || Last != NameWords.back()) {
            if (const std::optional<double> S = DepthScale(Last)) {
                C.Known = true;
                C.Scale = *S;
                C.Note = "no depth unit given; " + Quoted(Last) + " taken from the column's name " + Quoted(ColumnName);
                return C;
            }
        }
    }
    C.Note = "no depth unit given; the values are drawn as given";
    return C;
}

namespace {

// An age unit's words run together, its qualifiers ("cal", "14C") removed and its spelled-out
// phrases shortened ("before present" to "bp", "Common Era" to "ce"), ready for
// ParseCompactAge. A leading word that names the quantity ("age (yr BP)", "Time [ka]") is
// not part of the unit.
std::string CompactAgeUnit(std::string_view Unit, bool &Radiocarbon)
{
    std::vector<std::string> W = Words(BracketedUnit(Unit));
    while (W.size() > 1 && (W.front() == "age" || W.front() == "ages" || W.front() == "time" || W.front() == "date"))
        W.erase(W.begin());
    std::string Compact;
    for (const std::string &Word : W)
        Compact += Word;
    Compact = StripQualifiers(std::move(Compact), Radiocarbon);
    // Written out: "years before year 1950", "years before present", "yr before 2000 AD",
    // "year Common Era", "years Anno Domini". Longer phrases first, each replaced once.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> Phrases = {{
        {"beforecommonera", "bce"},
        {"commonera", "ce"},
        {"annodomini", "ad"},
        {"beforechrist", "bc"},
        {"beforeyear1950ad", "bp"},
        {"beforetheyear1950", "bp"},
        {"beforeyear1950", "bp"},
        {"beforead1950", "bp"},
        {"before1950ad", "bp"},
        {"before1950", "bp"},
        {"beforepresent", "bp"},
        {"beforeyear2000ad", "b2k"},
        {"beforeyear2000", "b2k"},
        {"beforead2000", "b2k"},
        {"before2000ad", "b2k"},
        {"before2000", "b2k"},
    }};
    for (const auto &[Long, Short] : Phrases)
        if (const auto At = Compact.find(Long); At != std::string::npos)
            Compact.replace(At, Long.size(), Short);
    return Compact;
}

} // namespace

TUnitConversion AgeToYearsBP(std::string_view Unit, std::string_view ColumnName, std::string_view FileTimeUnit)
{
    bool Radiocarbon = false;
    const std::string Compact = CompactAgeUnit(Unit, Radiocarbon);
    std::optional<TAgeUnit> U = ParseCompactAge(Compact);
    if (U)
        U->Radiocarbon = Radiocarbon;
    const bool UnitGiven = !Compact.empty() || Radiocarbon;
    if (UnitGiven && !U) {
        TUnitConversion C;
        C.Note = "age unit " + Quoted(Unit) + " is not one known here; the values are drawn as given";
        return C;
    }
    if (U && U->Epoch != TEpoch::None)
        return FromAgeUnit(*U, U->Epoch);

    // The unit is empty or does not say from when ("yr", "ka"): the name may ("age_calBP",
    // "age_CE", "gas_ageBP").
    const std::string Given = UnitGiven ? "age unit " + Quoted(Unit) : std::string("no age unit given");
    bool NameIsYear = false;
    const std::optional<TAgeUnit> N = AgeUnitFromName(ColumnName, NameIsYear);
    if (N && N->Epoch != TEpoch::None) {
        TAgeUnit Taken = *N;
        if (U) { // the unit's own scale wins over the name's
            Taken.Years = U->Years;
            Taken.Radiocarbon = Taken.Radiocarbon || U->Radiocarbon;
        }
        TUnitConversion C = FromAgeUnit(Taken, Taken.Epoch);
        AppendNote(C, Given + "; from when is read from the column's name " + Quoted(ColumnName));
        return C;
    }
    // The file's time unit ("Time_Unit: Years CE" of a NOAA header) says from when where the
    // column does not.
    if (!FileTimeUnit.empty()) {
        bool FileRadiocarbon = false;
        const std::optional<TAgeUnit> F = ParseCompactAge(CompactAgeUnit(FileTimeUnit, FileRadiocarbon));
        if (F && F->Epoch != TEpoch::None) {
            TAgeUnit Taken = *F;
            if (U)
                Taken.Years = U->Years;
            Taken.Radiocarbon = FileRadiocarbon || (U && U->Radiocarbon);
            TUnitConversion C = FromAgeUnit(Taken, Taken.Epoch);
            AppendNote(C, Given + "; from when is read from the file's time unit " + Quoted(FileTimeUnit));
            return C;
        }
    }
    if (U && U->Years != 1)
        return FromAgeUnit(*U, TEpoch::BP); // "ka", "kyr", "Ma" alone count back from 1950
    if (!U && N && N->Years != 1) {
        TUnitConversion C = FromAgeUnit(*N, TEpoch::BP);
        AppendNote(C, Given + "; the unit is read from the column's name " + Quoted(ColumnName) +
                          " as counted back from 1950");
        return C;
    }
    if (Compact == "year" || NameIsYear) {
        TAgeUnit Year;
        Year.Radiocarbon = U && U->Radiocarbon;
        TUnitConversion C = FromAgeUnit(Year, TEpoch::CE);
        if (Compact != "year")
            AppendNote(C, Given + "; the column " + Quoted(ColumnName) + " is read as calendar years (CE)");
        return C;
    }
    if (U || N) {
        TUnitConversion C = FromAgeUnit(U ? *U : *N, TEpoch::BP);
        AppendNote(C, Given + " does not say from when; read as years before 1950");
        return C;
    }
    TUnitConversion C;
    C.Note = "no age unit given; the values are drawn as given";
    return C;
}
