/*
 * Turns tables of depths and ages into curves that give an age, and its 1-sigma, for a depth. One
 * reader takes tab-separated text under a '#' column line, the other takes records whose columns
 * have roles; both fill a TChronologyColumns, and the TChronology constructor checks order and
 * gaps for both. A TDepthAgeRelation goes the other way, from age to depth, so that ages of one
 * file can be placed on another chronology through their depths. Skipped rows are told in notes,
 * while input that gives no usable curve throws EChronologyError.
 */
#include "qxChronology.h"

#include "qxColumnRoles.h"
#include "qxRecord.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"
#include "qxRecordUnits.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Six significant digits keep messages short, but larger numbers are rounded: 1234567 prints as
// 1.23457e+06.
std::string Num(double Value)
{
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.6g", Value);
    return Buf;
}

// "file, line 12" or "file, row 3" (a table's row, 1-based) for row Row (0-based).
std::string Where(const std::string &FileName, const std::vector<long> &Lines, std::size_t Row)
{
    // Lines must be empty or hold one number per row, since Row indexes it unchecked. Both
    // constructors drop a list of another length before they build a message.
    if (!Lines.empty())
        return FileName + ", line " + std::to_string(Lines[Row]);
    return FileName + ", row " + std::to_string(Row + 1);
}

std::string RowWord(const std::vector<long> &Lines)
{
    return Lines.empty() ? "row " : "line ";
}
std::string RowName(const std::vector<long> &Lines, std::size_t Row)
{
    return RowWord(Lines) + std::to_string(Lines.empty() ? static_cast<long>(Row + 1) : Lines[Row]);
}

std::string Rows(std::size_t N)
{
    return std::to_string(N) + (N == 1 ? " row" : " rows");
}

// The rows of one quantity: those with a value, their depths and values.
struct TQuantity {
    // The two vectors run in step, and depths increase strictly because rows are appended only
    // after the depth check.
    std::vector<double> Depth, Value;
};

} // namespace

const char *ChronAgeName(TChronAge Age)
{
    return Age == TChronAge::Ice ? "ice age" : "air age";
}

// C is taken by value because its notes are moved out and its line list may be cleared. The
// reader's notes come first in FNotes, and those of the checks below are appended. The name starts
// as the file name until SetName gives another.
TChronology::TChronology(TChronologyColumns C) : FFileName(C.FileName), FName(C.FileName), FNotes(std::move(C.Notes))
{
    const std::string &F = FFileName;
    if (!C.Depth)
        throw EChronologyError(F + ": no depth column");
    if (!C.IceAge && !C.AirAge)
        throw EChronologyError(F + ": no age column (neither an ice age nor an air age)");
    const std::vector<double> &Depth = *C.Depth;
    const std::size_t N = Depth.size();
    // A column whose length differs from the depth column's counts as absent, so that row r can
    // index each column used below.
    const auto Column = [N](const std::optional<std::vector<double>> &V) -> const std::vector<double> * {
        return V && V->size() == N ? &*V : nullptr;
    };
    const std::vector<double> *Ice = Column(C.IceAge), *Air = Column(C.AirAge);
    // A sigma column is used only beside its own age column.
    const std::vector<double> *SIce = Ice ? Column(C.SigmaIce) : nullptr;
    const std::vector<double> *SAir = Air ? Column(C.SigmaAir) : nullptr;
    // Messages then fall back to row numbers instead of indexing a list that does not match the
    // rows.
    if (!C.Lines.empty() && C.Lines.size() != N)
        C.Lines.clear();

    TQuantity QIce, QAir, QSIce, QSAir;
    std::size_t NoDepth = 0, NoIce = 0, NoAir = 0, DepthRows = 0;
    // These are row indexes, not values. LastDepth means something only once DepthRows is above
    // zero, LastIce and LastAir only once AnyIce or AnyAir is set.
    std::size_t LastDepth = 0, LastIce = 0, LastAir = 0;
    bool AnyIce = false, AnyAir = false, IceGapBelow = false, AirGapBelow = false;
    std::size_t AirTurns = 0, FirstAirTurn = 0, Repeats = 0, FirstRepeat = 0;
    double LargestAirTurn = 0.0;
    for (std::size_t r = 0; r < N; ++r) {
        const double D = Depth[r];
        // The row leaves LastDepth as it was, so the next depth is compared with the last one
        // present, across the gap.
        if (std::isnan(D)) {
            ++NoDepth;
            continue;
        }
        // A row that repeats the depth and the ages of the one before (a second sample of the
        // same depth) adds nothing: skipped, and said.
        if (DepthRows > 0 && D == Depth[LastDepth]) {
            // NaN never equals itself, so two missing ages have to be matched explicitly; a column
            // that is absent counts as the same. Sigmas are not compared, so a repeated row with
            // another sigma is skipped as well.
            const auto Same = [&](const std::vector<double> *V) {
                return !V || (*V)[r] == (*V)[LastDepth] || (std::isnan((*V)[r]) && std::isnan((*V)[LastDepth]));
            };
            if (Same(Ice) && Same(Air)) {
                if (Repeats++ == 0)
                    FirstRepeat = r;
                continue;
            }
        }
        // A repeated depth with different ages also ends here, since it is not greater than the
        // last one: 10 m at 500 yr followed by 10 m at 520 yr throws.
        if (DepthRows > 0 && !(D > Depth[LastDepth]))
            throw EChronologyError(Where(F, C.Lines, r) + ": depth " + Num(D) + " is not greater than the depth " +
                                   Num(Depth[LastDepth]) + " on " + RowName(C.Lines, LastDepth) +
                                   " (depths must increase)");
        ++DepthRows;
        LastDepth = r;
        // Applies one age column to the current row. It runs once for ice and once for air, each
        // with its own curve, last row and counters, so a row may add to one curve and be a gap in
        // the other.
        const auto Take = [&](const std::vector<double> *Ages, const std::vector<double> *Sigmas, TQuantity &Q,
                              TQuantity &QS, std::size_t &Last, bool &Any, std::size_t &Missing, bool &GapBelow,
                              const char *What) {
            if (!Ages)
                return;
            const double A = (*Ages)[r];
            if (std::isnan(A)) {
                ++Missing;
                // Set only when an age is missing after one was present. Air ages of NaN, NaN,
                // 100, 110 leave it false; NaN, 100, NaN sets it.
                GapBelow = GapBelow || Any;
                return;
            }
            // Comparing the column pointers tells the air call from the ice call: only air ages
            // may turn back, a falling ice age throws below. Equal ages pass in both.
            if (Any && A < (*Ages)[Last] && Ages == Air) {
                // The model's air ages turn back a little where the ice-air depth shift changes
                // fast (the published Vostok and Dome C tables do): kept, and said.
                if (AirTurns++ == 0)
                    FirstAirTurn = r;
                // Each age is compared with the one kept just before it, not with the largest so
                // far. For 100, 97, 98 there is one turn, of 3 yr, because 98 is measured against
                // 97.
                LargestAirTurn = std::max(LargestAirTurn, (*Ages)[Last] - A);
            } else if (Any && A < (*Ages)[Last])
                throw EChronologyError(Where(F, C.Lines, r) + ": " + What + " " + Num(A) + " is less than " +
                                       Num((*Ages)[Last]) + " on " + RowName(C.Lines, Last) +
                                       " (ages must not decrease with depth)");
            Any = true;
            Last = r;
            Q.Depth.push_back(D);
            Q.Value.push_back(A);
            // A missing sigma drops only the sigma's point, so the sigma curve can have fewer
            // points than the age curve and spans their gaps by itself.
            if (Sigmas && !std::isnan((*Sigmas)[r])) {
                QS.Depth.push_back(D);
                QS.Value.push_back((*Sigmas)[r]);
            }
        };
        Take(Ice, SIce, QIce, QSIce, LastIce, AnyIce, NoIce, IceGapBelow, "ice age");
        Take(Air, SAir, QAir, QSAir, LastAir, AnyAir, NoAir, AirGapBelow, "air age");
    }
    // One usable curve is enough. Five ice ages and a single air age pass, and the lone air age is
    // reported in a note by Build.
    if (QIce.Depth.size() < 2 && QAir.Depth.size() < 2)
        throw EChronologyError(F + ": fewer than two rows with a depth and an age (" +
                               std::to_string(std::max(QIce.Depth.size(), QAir.Depth.size())) + " found)");

    if (NoDepth > 0)
        FNotes.push_back(Rows(NoDepth) + " without a depth skipped");
    if (Repeats > 0)
        FNotes.push_back(Rows(Repeats) + " repeating the depth and ages of the row above (first on " +
                         RowName(C.Lines, FirstRepeat) + ") skipped");
    const auto Note = [this](std::size_t Missing, bool GapBelow, const char *What, const char *Above) {
        // The explanation in Above is added only when all missing ages lie before the first one
        // present; a gap further down has another cause.
        if (Missing > 0)
            FNotes.push_back(Rows(Missing) + " without " + What + (GapBelow ? "" : Above) + " skipped");
    };
    Note(NoIce, IceGapBelow, "an ice age", "");
    Note(NoAir, AirGapBelow, "an air age", " (above the lock-in depth)");
    if (AirTurns > 0)
        FNotes.push_back(Rows(AirTurns) + " with an air age below the one above (by up to " + Num(LargestAirTurn) +
                         " yr, first on " + RowName(C.Lines, FirstAirTurn) + ") kept as given");
    const auto Build = [this](TQuantity &Q, const char *What) {
        // An empty quantity gives an empty table without a word, a single row gives one with a
        // note, as a line needs two points.
        if (Q.Depth.size() == 1)
            FNotes.push_back(std::string("only one row with ") + What + ": not used");
        // The vectors are moved into the table, so Build can be called only once for each
        // quantity.
        return Q.Depth.size() < 2 ? TLinearTable() : TLinearTable(std::move(Q.Depth), std::move(Q.Value));
    };
    FIce = Build(QIce, "an ice age");
    FAir = Build(QAir, "an air age");
    FSigmaIce = Build(QSIce, "a 1-sigma of the ice age");
    FSigmaAir = Build(QSAir, "a 1-sigma of the air age");
}

// Ages must have room for one value per depth, and so must Sigmas unless it is empty, because only
// pointers and the number of depths are passed on. An empty Sigmas skips that curve.
std::size_t TChronology::PlaceInto(std::span<const double> Depths, TChronAge Age, std::span<double> Ages,
                                   std::span<double> Sigmas) const
{
    // The count returned is that of the age curve alone; whatever the sigma curve reports is
    // dropped.
    const std::size_t Gaps = Curve(Age).Apply(Depths.data(), Depths.size(), Ages.data());
    if (!Sigmas.empty())
        SigmaCurve(Age).Apply(Depths.data(), Depths.size(), Sigmas.data());
    return Gaps;
}

TPlacement TChronology::Place(std::span<const double> Depths, TChronAge Age) const
{
    TPlacement P;
    // Sized before the call, since PlaceInto writes into the spans and cannot grow them.
    P.Ages.resize(Depths.size());
    P.Sigmas.resize(Depths.size());
    P.Gaps = PlaceInto(Depths, Age, P.Ages, P.Sigmas);
    return P;
}

// --- the depth-age relation of a file ------------------------------------------------------

TDepthAgeRelation::TDepthAgeRelation(std::string FileName, std::span<const double> Depths, std::span<const double> Ages,
                                     std::span<const long> Lines)
    : FFileName(std::move(FileName))
{
    const std::vector<long> LineList(Lines.begin(), Lines.end());
    // Line numbers are used only when there is one for each depth; otherwise messages count rows.
    const std::vector<long> &L = LineList.size() == Depths.size() ? LineList : std::vector<long>();
    std::vector<double> A, D;
    std::vector<std::size_t> Row;
    for (std::size_t r = 0; r < std::min(Depths.size(), Ages.size()); ++r)
        if (!std::isnan(Depths[r]) && !std::isnan(Ages[r])) {
            A.push_back(Ages[r]);
            D.push_back(Depths[r]);
            // Rows lacking either number are left out, so the original row index is kept beside
            // each pair for the messages.
            Row.push_back(r);
        }
    if (A.size() < 2)
        throw EChronologyError(FFileName + ": fewer than two rows with a depth and an age (" +
                               std::to_string(A.size()) + " found)");
    // The first two ages set the direction for the whole file. If they are equal, Up is false and
    // the loop rejects the second at once, since it is not smaller either.
    const bool Up = A[1] > A[0];
    for (std::size_t i = 1; i < A.size(); ++i)
        if (Up ? !(A[i] > A[i - 1]) : !(A[i] < A[i - 1]))
            throw EChronologyError(Where(FFileName, L, Row[i]) + ": age " + Num(A[i]) + " after " + Num(A[i - 1]) +
                                   " on " + RowName(L, Row[i - 1]) +
                                   ": the ages must all increase or all decrease to give a depth for an age");
    // Both vectors are turned round together, which keeps the pairs and gives the table increasing
    // ages: ages 30, 20, 10 with depths 1, 2, 3 become 10, 20, 30 with 3, 2, 1.
    if (!Up) {
        std::reverse(A.begin(), A.end());
        std::reverse(D.begin(), D.end());
    }
    FTable = TLinearTable(std::move(A), std::move(D));
}

std::size_t TDepthAgeRelation::DepthsAt(std::span<const double> Ages, std::span<double> Depths) const
{
    return FTable.Apply(Ages.data(), Ages.size(), Depths.data());
}

TPlacement PlaceThrough(const TChronology &Chronology, const TDepthAgeRelation &Relation, std::span<const double> Ages,
                        TChronAge Age)
{
    TPlacement P;
    std::vector<double> Depths(Ages.size());
    // The two steps are counted apart: OutsideRelation comes from turning ages into depths, Gaps
    // from turning those depths into the chronology's ages.
    P.OutsideRelation = Relation.DepthsAt(Ages, Depths);
    P.Ages.resize(Ages.size());
    P.Sigmas.resize(Ages.size());
    P.Gaps = Chronology.PlaceInto(Depths, Age, P.Ages, P.Sigmas);
    return P;
}

// --- the model's output layout ----------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view S)
{
    // The carriage return is trimmed too, but line breaks are not, as callers pass text already
    // cut into lines.
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

std::string_view NextLine(std::string_view Text, std::size_t &Pos)
{
    // A last line without a line break ends at the end of the text.
    const std::size_t End = std::min(Text.find('\n', Pos), Text.size());
    std::string_view Line = Text.substr(Pos, End - Pos);
    // After the last line Pos may be one past the text's size, so callers must test Pos <
    // Text.size() before calling again. A final line break therefore gives no extra empty line.
    Pos = End + 1;
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    return Line;
}

std::vector<std::string_view> SplitTabs(std::string_view Line)
{
    std::vector<std::string_view> Fields;
    std::size_t Pos = 0;
    // Empty cells are kept, so a field's position is its column number: "a", tab, tab, "b" gives
    // three fields. Even an empty line gives one.
    while (true) {
        const std::size_t Tab = Line.find('\t', Pos);
        Fields.push_back(Trim(Line.substr(Pos, Tab == std::string_view::npos ? Line.npos : Tab - Pos)));
        if (Tab == std::string_view::npos)
            break;
        Pos = Tab + 1;
    }
    return Fields;
}

// The column names of a '#' line, when it names a depth column.
bool ColumnLine(std::string_view Line, std::vector<std::string_view> &Names)
{
    if (Line.empty() || Line.front() != '#')
        return false;
    // Names is overwritten even when the result is false. Its views point into the text, which
    // must outlive them.
    Names = SplitTabs(Line.substr(1));
    return std::find(Names.begin(), Names.end(), "depth") != Names.end();
}

bool ParseValue(std::string_view Cell, double &Value)
{
    // An empty cell is a missing value, not an error, and NaN is how the later checks recognise
    // it.
    if (Cell.empty()) {
        Value = NAN;
        return true;
    }
    const char *First = Cell.data(), *Last = First + Cell.size();
    // The number parser does not take a leading plus sign by default, so it is stepped over.
    if (*First == '+')
        ++First;
    const auto R = fast_float::from_chars(First, Last, Value);
    // The whole cell must be used up: "12.5" passes, "12.5m" does not.
    return R.ec == std::errc() && R.ptr == Last;
}

} // namespace

bool IsChronologyText(std::string_view Text)
{
    // Decides from the top of the text: blank and other '#' lines are passed over, and the first
    // line of data before a column line settles it as not this layout.
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        const std::string_view Line = NextLine(Text, Pos);
        if (Trim(Line).empty())
            continue;
        std::vector<std::string_view> Names;
        if (ColumnLine(Line, Names))
            return true;
        if (Line.front() != '#')
            return false;
    }
    return false;
}

TChronology ReadChronologyText(const std::string &FileName, std::string_view Text)
{
    TChronologyColumns C;
    C.FileName = FileName;
    std::vector<std::string_view> Names;
    std::size_t Pos = 0;
    long LineNo = 0;
    bool Header = false;
    // The columns wanted, by their index in the column line (-1: absent).
    static constexpr const char *Wanted[] = {"depth", "ice_age", "sigma_ice_age", "air_age", "sigma_air_age"};
    // In the same order as Wanted, as Index and Values are too; k stands for the same quantity in
    // all four.
    std::optional<std::vector<double>> *Target[] = {&C.Depth, &C.IceAge, &C.SigmaIce, &C.AirAge, &C.SigmaAir};
    long Index[5] = {-1, -1, -1, -1, -1};
    while (Pos < Text.size()) {
        const std::string_view Line = NextLine(Text, Pos);
        ++LineNo;
        if (Trim(Line).empty())
            continue;
        if (!Header) {
            if (ColumnLine(Line, Names)) {
                Header = true;
                for (int k = 0; k < 5; ++k) {
                    const auto It = std::find(Names.begin(), Names.end(), Wanted[k]);
                    if (It != Names.end()) {
                        Index[k] = It - Names.begin();
                        // An empty vector marks the column as present, which differs from an
                        // absent one even if no data row follows. Depth is always set here, since
                        // ColumnLine accepts no line without it.
                        Target[k]->emplace();
                    }
                }
                // Positions 1 and 3 are ice_age and air_age; sigmas alone cannot make a curve.
                if (Index[1] < 0 && Index[3] < 0)
                    throw EChronologyError(FileName + ", line " + std::to_string(LineNo) +
                                           ": no age column (the column line names neither ice_age nor air_age)");
                continue;
            }
            if (Line.front() == '#')
                continue;
            throw EChronologyError(
                FileName + ", line " + std::to_string(LineNo) +
                ": no depth column (numbers before a '#' line naming the columns, depth among them)");
        }
        // Once the header is found, later '#' lines are comments, even one that would pass as a
        // column line.
        if (Line.front() == '#')
            continue;
        std::size_t Field = 0, Start = 0;
        double Values[5] = {NAN, NAN, NAN, NAN, NAN};
        while (true) {
            const std::size_t Tab = Line.find('\t', Start);
            const std::string_view Cell =
                Trim(Line.substr(Start, Tab == std::string_view::npos ? Line.npos : Tab - Start));
            // Only the wanted columns are parsed, so other columns may hold text.
            for (int k = 0; k < 5; ++k)
                if (Index[k] == static_cast<long>(Field) && !ParseValue(Cell, Values[k]))
                    throw EChronologyError(FileName + ", line " + std::to_string(LineNo) + ": '" + std::string(Cell) +
                                           "' in column " + Wanted[k] + " is not a number");
            ++Field;
            if (Tab == std::string_view::npos)
                break;
            Start = Tab + 1;
        }
        // Fields are counted separately from the parsing, so a row that is short or long is
        // refused rather than read with missing or shifted values.
        if (Field != Names.size())
            throw EChronologyError(FileName + ", line " + std::to_string(LineNo) + ": " + std::to_string(Field) +
                                   " fields where the column line names " + std::to_string(Names.size()));
        // Each present column gets one value per data row, NaN included, so the columns and
        // C.Lines stay equally long as the constructor requires for using them.
        for (int k = 0; k < 5; ++k)
            if (Index[k] >= 0)
                (*Target[k])->push_back(Values[k]);
        C.Lines.push_back(LineNo);
    }
    if (!Header)
        throw EChronologyError(FileName + ": no depth column (no '#' line naming the columns, depth among them)");
    return TChronology(std::move(C));
}

// --- records of the archive formats ---------------------------------------------------------------

namespace {

// The words of a column name, lower case, split at anything not a letter or digit.
std::vector<std::string> Words(std::string_view Text)
{
    std::vector<std::string> Out;
    std::string W;
    for (const char Ch : Text) {
        const unsigned char U = static_cast<unsigned char>(Ch);
        // The limit of 128 keeps the result independent of the locale and makes the bytes of
        // non-ASCII letters act as separators. "Gas_Age (1sigma)" gives "gas", "age", "1sigma".
        if (std::isalnum(U) && U < 128) {
            W += static_cast<char>(std::tolower(U));
        } else if (!W.empty()) {
            Out.push_back(std::move(W));
            // A moved-from string has no specified content, so it is emptied before the next word
            // starts.
            W.clear();
        }
    }
    if (!W.empty())
        Out.push_back(std::move(W));
    return Out;
}

bool HasWord(const std::vector<std::string> &W, std::initializer_list<const char *> Any)
{
    // Whole words are compared, so "stairs" does not count as "air".
    for (const std::string &X : W)
        for (const char *A : Any)
            if (X == A)
                return true;
    return false;
}

// A column of an age's uncertainty, by its name: sigma, uncertainty, error, standard deviation.
bool SigmaName(const TRecordColumn &C)
{
    // The plus-minus signs are looked for in the name itself, because Words treats them as
    // separators and drops them.
    const std::vector<std::string> W = Words(C.Name);
    return HasWord(W, {"sigma", "1sigma", "2sigma", "uncertainty", "unc", "error", "err", "std", "stdev", "sd", "1sd",
                       "2sd"}) ||
           C.Name.rfind("\xC2\xB1", 0) == 0 || C.Name.rfind("+/-", 0) == 0;
}

bool TwoSigma(const TRecordColumn &C)
{
    return HasWord(Words(C.Name), {"2sigma", "2sd"});
}

bool AirWords(const TRecordColumn &C)
{
    return HasWord(Words(C.Name), {"gas", "air"});
}

} // namespace

TChronology ChronologyFromRecord(const TRecord &Record)
{
    const std::string &F = Record.FileName;
    const TRecordTable *Table = nullptr;
    int Depth = -1;
    bool AnyDepth = false;
    for (const TRecordTable &T : Record.Tables) {
        // A table that was not loaded is passed over, whatever its columns are.
        if (!T.Loaded)
            continue;
        int D = -1;
        bool Age = false;
        for (std::size_t i = 0; i < T.Columns.size(); ++i) {
            const TRecordColumn &C = T.Columns[i];
            if (C.Role == TRecordRole::Depth && D < 0)
                D = static_cast<int>(i);
            // An uncertainty column may carry the age role too; it must not make a table look
            // dated.
            if (C.Role == TRecordRole::Age && !SigmaName(C))
                Age = true;
        }
        // Remembered over all tables looked at, so the error can tell a missing depth column from
        // a missing age column.
        AnyDepth = AnyDepth || D >= 0;
        if (D >= 0 && Age) {
            Table = &T;
            Depth = D;
            break;
        }
    }
    if (!Table)
        throw EChronologyError(AnyDepth ? F + ": no age column beside the depth column" : F + ": no depth column");

    TChronologyColumns Out;
    Out.FileName = F;
    int Ice = -1, Air = -1, Any = -1, SIce = -1, SAir = -1;
    const std::vector<TRecordColumn> &Cols = Table->Columns;
    for (std::size_t i = 0; i < Cols.size(); ++i) {
        const TRecordColumn &C = Cols[i];
        if (static_cast<int>(i) == Depth || !C.Numeric())
            continue;
        // Tested before the role, so that an uncertainty with the age role is not taken for the
        // age itself.
        if (SigmaName(C)) {
            // Of the air age when the name says so or it follows the air age column, else of the ice age.
            const bool ToAir =
                AirWords(C) || (!HasWord(Words(C.Name), {"ice"}) && i > 0 && Air == static_cast<int>(i) - 1);
            // The first column found for a quantity keeps its slot; later ones of the same kind
            // are ignored.
            int &Slot = ToAir ? SAir : SIce;
            if (Slot < 0)
                Slot = static_cast<int>(i);
            continue;
        }
        if (C.Role != TRecordRole::Age)
            continue;
        int &Slot = C.AgeKind == TAgeKind::Ice ? Ice : C.AgeKind == TAgeKind::Gas ? Air : Any;
        if (Slot < 0)
            Slot = static_cast<int>(i);
    }
    // An age of unstated kind is used only when no column says ice. Beside a stated ice age it is
    // left out.
    if (Ice < 0 && Any >= 0) {
        Ice = Any;
        Out.Notes.push_back("the age column \"" + Cols[Any].Name + "\" does not say ice or air: taken as the ice age");
    }

    // Converts a copy of a column. An uncertainty is a width, so it takes no offset and only the
    // size of the scale: with Scale -1 and Offset 1950, an age of 1900 becomes 50, but a sigma of
    // 20 stays 20.
    const auto Convert = [&](int Index, const TUnitConversion &Conv, bool Offset) {
        std::vector<double> V(Cols[Index].Values.begin(), Cols[Index].Values.end());
        const double Add = Offset ? Conv.Offset : 0.0;
        const double Scale = Offset ? Conv.Scale : std::fabs(Conv.Scale);
        for (double &X : V)
            X = X * Scale + Add;
        return V;
    };
    const TRecordColumn &DC = Cols[Depth];
    const TUnitConversion DConv = DepthToMetres(DC.Unit, DC.Name);
    if (!DConv.Known)
        Out.Notes.push_back("the depth column \"" + DC.Name + "\" has no unit read here: taken as metres");
    Out.Depth = Convert(Depth, DConv, true);
    // Leaves both outputs unset when the age column is absent, which the constructor reads as no
    // such column. A sigma without its age is never converted.
    const auto Age = [&](int Index, int SigmaIndex, std::optional<std::vector<double>> &Ages,
                         std::optional<std::vector<double>> &Sigmas) {
        if (Index < 0)
            return;
        const TRecordColumn &C = Cols[Index];
        const TUnitConversion Conv = AgeToYearsBP(C.Unit, C.Name, Record.TimeUnit);
        if (!C.Unit.empty() && !Conv.Known)
            Out.Notes.push_back("the age column \"" + C.Name + "\" has a unit not read here (" + C.Unit +
                                "): taken as years BP");
        Ages = Convert(Index, Conv, true);
        if (SigmaIndex < 0)
            return;
        const TRecordColumn &S = Cols[SigmaIndex];
        // A sigma without a unit, or with one not recognised, takes the conversion of its age
        // column, so the two stay in the same scale.
        TUnitConversion SConv = S.Unit.empty() ? Conv : AgeToYearsBP(S.Unit, {}, Record.TimeUnit);
        if (!SConv.Known)
            SConv = Conv;
        // The curves hold 1-sigma, so a two-sigma width is halved: 80 yr becomes 40 yr at a scale
        // of 1. SConv is a copy, so the age's own conversion is not touched.
        if (TwoSigma(S))
            SConv.Scale *= 0.5;
        Sigmas = Convert(SigmaIndex, SConv, false);
    };
    Age(Ice, SIce, Out.IceAge, Out.SigmaIce);
    Age(Air, SAir, Out.AirAge, Out.SigmaAir);
    return TChronology(std::move(Out));
}

TDepthAgeRelation TDepthAgeRelation::FromRecord(const TRecord &Record, TChronAge Age)
{
    // The first loaded table with both columns decides. If its ages do not run one way the
    // constructor throws, and later tables are not tried.
    for (const TRecordTable &T : Record.Tables) {
        if (!T.Loaded)
            continue;
        int D = -1, Ice = -1, Air = -1, Any = -1;
        for (std::size_t i = 0; i < T.Columns.size(); ++i) {
            const TRecordColumn &C = T.Columns[i];
            if (C.Role == TRecordRole::Depth && D < 0)
                D = static_cast<int>(i);
            if (C.Role != TRecordRole::Age || SigmaName(C))
                continue;
            int &Slot = C.AgeKind == TAgeKind::Ice ? Ice : C.AgeKind == TAgeKind::Gas ? Air : Any;
            if (Slot < 0)
                Slot = static_cast<int>(i);
        }
        // Takes the kind asked for, then an age of unstated kind, then the other kind. Asked for
        // ice in a table with only a gas age, it uses the gas age.
        const int A = Age == TChronAge::Ice ? (Ice >= 0   ? Ice
                                               : Any >= 0 ? Any
                                                          : Air)
                                            : (Air >= 0   ? Air
                                               : Any >= 0 ? Any
                                                          : Ice);
        if (D < 0 || A < 0)
            continue;
        const TRecordColumn &DC = T.Columns[D], &AC = T.Columns[A];
        const TUnitConversion DConv = DepthToMetres(DC.Unit, DC.Name);
        const TUnitConversion AConv = AgeToYearsBP(AC.Unit, AC.Name, Record.TimeUnit);
        std::vector<double> Depths(DC.Values.begin(), DC.Values.end()), Ages(AC.Values.begin(), AC.Values.end());
        // Both are converted before the relation is built, because a conversion with a negative
        // scale reverses the direction of the ages.
        for (double &X : Depths)
            X = DConv.Apply(X);
        for (double &X : Ages)
            X = AConv.Apply(X);
        // No line numbers are passed, so errors name rows of the table.
        return TDepthAgeRelation(Record.FileName, Depths, Ages);
    }
    throw EChronologyError(Record.FileName + ": no table with a depth column and an age column");
}

TChronology ReadChronologyFile(const std::string &FileName)
{
    try {
        // A directory has no bytes to test for the text layout, so it goes straight to the record
        // reader.
        if (!std::filesystem::is_directory(FileName)) {
            const std::string Bytes = ReadRecordBytes(FileName);
            if (IsChronologyText(Bytes))
                return ReadChronologyText(FileName, Bytes);
        }
        // Reached for a directory and for a file whose text is not the column-line layout.
        return ChronologyFromRecord(ReadRecordFile(FileName));
    } catch (const ERecordError &E) {
        // Record errors become EChronologyError with the same message, so callers can handle a bad
        // record and a bad chronology alike.
        throw EChronologyError(E.what());
    }
}
