#include "qxRecordDatafile.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxRecordUnits.h"
#include "qxSideTask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

bool IsAgeType(const std::string &XType)
{
    return SameTextAscii(XType, "Age_of_Ice") || SameTextAscii(XType, "Age_of_Air");
}

// How a column's values become the chart's x, by its role: depth in m, ages in years before 1950
// (the file's time unit saying from when where the column's own unit and name do not).
TUnitConversion ConversionByRole(const TRecordColumn &Column, std::string_view Unit, std::string_view Name,
                                 std::string_view FileTimeUnit = {})
{
    if (Column.Role == TRecordRole::Depth)
        return DepthToMetres(Unit, Name);
    return AgeToYearsBP(Unit, Name, FileTimeUnit);
}

// A radiocarbon age as measured, not calibrated ("14C.raw", PANGAEA's "Age, dated" of a 14C
// dating): a calibrated age of the same table is the better x.
bool RawRadiocarbon(const TRecordColumn &Column)
{
    const std::string Text = AsciiLowerCase(Column.Name + " " + Column.Unit + " " + Column.Description);
    const bool Radiocarbon = Text.find("14c") != std::string::npos || Text.find("radiocarbon") != std::string::npos ||
                             Text.find("dated") != std::string::npos;
    return Radiocarbon && Text.find("calib") == std::string::npos && Text.find("cal bp") == std::string::npos &&
           Text.find("calbp") == std::string::npos && Text.find("cal.") == std::string::npos;
}

const char *AgeKindText(TAgeKind Kind)
{
    switch (Kind) {
    case TAgeKind::Ice:
        return "ice age";
    case TAgeKind::Gas:
        return "gas age";
    case TAgeKind::Unknown:
        break;
    }
    return "age";
}

} // namespace

TqxRecordDatafile::TqxRecordDatafile(std::shared_ptr<const TRecord> Record, int Table, int Column)
    : FRecord(std::move(Record)), FTable(Table), FColumn(Column)
{
    if (!FRecord || FTable < 0 || FTable >= static_cast<int>(FRecord->Tables.size()))
        throw EqxError("no table " + std::to_string(Table + 1) + " in " +
                       (FRecord ? FRecord->FileName : std::string()));
    const TRecordTable &T = this->Table();
    if (FColumn < 0 || FColumn >= static_cast<int>(T.Columns.size()) ||
        !T.Columns[static_cast<std::size_t>(FColumn)].Numeric())
        throw EqxError("no numeric column " + std::to_string(Column + 1) + " in table " + std::to_string(Table + 1) +
                       " of " + FRecord->FileName);
    FileName = FRecord->FileName;
    // The x columns of the table last looked at: the columns of one table are often added
    // thousands at a time, and looking over all of them for each would be quadratic.
    struct TXColumnsSeen {
        std::weak_ptr<const TRecord> Record;
        const TRecord *Of = nullptr;
        int Table = -1;
        int Depth = -1, IceAge = -1, GasAge = -1, AnyAge = -1;
    };
    static thread_local TXColumnsSeen Seen;
    if (Seen.Of == FRecord.get() && Seen.Table == FTable && Seen.Record.lock() == FRecord) {
        FDepth = Seen.Depth;
        FIceAge = Seen.IceAge;
        FGasAge = Seen.GasAge;
        FAnyAge = Seen.AnyAge;
        return;
    }
    for (int I = 0; I < static_cast<int>(T.Columns.size()); ++I) {
        const TRecordColumn &C = T.Columns[static_cast<std::size_t>(I)];
        if (C.Role == TRecordRole::Depth && FDepth < 0)
            FDepth = I;
        if (C.Role != TRecordRole::Age)
            continue;
        int &Slot = C.AgeKind == TAgeKind::Ice ? FIceAge : C.AgeKind == TAgeKind::Gas ? FGasAge : FAnyAge;
        // The first of its kind, but a calibrated age before a raw radiocarbon age.
        if (Slot < 0 || (RawRadiocarbon(T.Columns[static_cast<std::size_t>(Slot)]) && !RawRadiocarbon(C)))
            Slot = I;
    }
    Seen = {FRecord, FRecord.get(), FTable, FDepth, FIceAge, FGasAge, FAnyAge};
}

TqxRecordDatafile::~TqxRecordDatafile() = default;

const TRecordTable &TqxRecordDatafile::Table() const
{
    return FRecord->Tables[static_cast<std::size_t>(FTable)];
}

const TRecordColumn &TqxRecordDatafile::ValueColumn() const
{
    return Table().Columns[static_cast<std::size_t>(FColumn)];
}

int TqxRecordDatafile::XColumn(const std::string &XType) const
{
    // A column the user chose serves the ages, or the depth when it is a depth.
    const bool ChoiceIsDepth =
        FXChoice >= 0 && Table().Columns[static_cast<std::size_t>(FXChoice)].Role == TRecordRole::Depth;
    if (SameTextAscii(XType, "Depth"))
        return ChoiceIsDepth ? FXChoice : FDepth;
    if (FXChoice >= 0 && !ChoiceIsDepth && IsAgeType(XType))
        return FXChoice;
    // The age the choice asks for, else one that does not say which, else the other one.
    if (SameTextAscii(XType, "Age_of_Ice"))
        return FIceAge >= 0 ? FIceAge : FAnyAge >= 0 ? FAnyAge : FGasAge;
    if (SameTextAscii(XType, "Age_of_Air"))
        return FGasAge >= 0 ? FGasAge : FAnyAge >= 0 ? FAnyAge : FIceAge;
    return -1;
}

void TqxRecordDatafile::SetXChoice(int Column)
{
    const TRecordTable &T = Table();
    if (Column >= static_cast<int>(T.Columns.size()) ||
        (Column >= 0 && !T.Columns[static_cast<std::size_t>(Column)].Numeric()))
        throw EqxError(FRecord->FileName + ": no numeric column " + std::to_string(Column + 1) + " in table " +
                       std::to_string(FTable + 1) + " to draw against");
    FXChoice = Column < 0 ? -1 : Column;
    FLastFill = {};
}

int TqxRecordDatafile::NumericColumnNamed(const std::string &Name) const
{
    const TRecordTable &T = Table();
    for (int I = 0; I < static_cast<int>(T.Columns.size()); ++I)
        if (T.Columns[static_cast<std::size_t>(I)].Numeric() &&
            SameTextAscii(T.Columns[static_cast<std::size_t>(I)].Name, Name))
            return I;
    return -1;
}

void TqxRecordDatafile::SetXUnit(const std::string &Unit)
{
    if (!Unit.empty() && !AgeToYearsBP(Unit).Known && !DepthToMetres(Unit).Known)
        throw EqxError(FRecord->FileName + ": the x unit \"" + Unit +
                       "\" is not one the program reads (give one such as yr BP, ka BP, years CE, yr b2k, m or cm)");
    FXUnit = Unit;
    FLastFill = {};
}

TUnitConversion TqxRecordDatafile::XConversion(int Column) const
{
    const TRecordColumn &C = Table().Columns[static_cast<std::size_t>(Column)];
    TUnitConversion Conv = ConversionByRole(C, C.Unit, C.Name, FRecord->TimeUnit);
    if (!Conv.Known && !FXUnit.empty()) {
        TUnitConversion Given = ConversionByRole(C, FXUnit, {});
        if (Given.Known)
            return Given;
    }
    return Conv;
}

std::string TqxRecordDatafile::XUnitProblem(const std::string &XType) const
{
    const int X = XColumn(XType);
    if (X < 0)
        return {};
    const TUnitConversion Conv = XConversion(X);
    return Conv.Known ? std::string() : "x unit not read: " + Conv.Note;
}

std::string TqxRecordDatafile::OtherXKind(const std::string &XType) const
{
    const int X = XColumn(XType);
    if (X < 0)
        return {};
    const TRecordColumn &C = Table().Columns[static_cast<std::size_t>(X)];
    if (SameTextAscii(XType, "Depth"))
        return C.Role == TRecordRole::Depth ? std::string() : C.Name;
    if (C.Role == TRecordRole::Depth)
        return "depth";
    if (C.Role != TRecordRole::Age)
        return C.Name;
    if (SameTextAscii(XType, "Age_of_Ice") && C.AgeKind == TAgeKind::Gas)
        return "gas age";
    if (SameTextAscii(XType, "Age_of_Air") && C.AgeKind == TAgeKind::Ice)
        return "ice age";
    return {};
}

std::string TqxRecordDatafile::FillNote(const std::string &XType) const
{
    const int X = XColumn(XType);
    if (X < 0)
        return {};
    const TRecordColumn &C = Table().Columns[static_cast<std::size_t>(X)];
    std::string Note;
    if (const std::string Other = OtherXKind(XType); !Other.empty()) {
        // Drawn on another x than the axis choice names: say which, and why.
        const bool Chosen = X == FXChoice;
        if (Other == C.Name)
            Note = "on " + C.Name + ", the x column chosen";
        else
            Note =
                "on " + Other + " (" + C.Name + "): " +
                (Chosen ? std::string("the x column chosen")
                        : "no " + std::string(SameTextAscii(XType, "Age_of_Ice") ? "ice" : "gas") + " age in its file");
    } else {
        Note = "against " + C.Name;
        if (IsAgeType(XType))
            Note += std::string(" (") + AgeKindText(C.AgeKind) + ")";
    }
    if (const std::string Problem = XUnitProblem(XType); !Problem.empty())
        Note += ": " + Problem;
    return Note;
}

// The symbol of a unit the archives spell out ("parts per million" in the NOAA template files),
// so that a caption can carry it; any other unit as it is.
static std::string UnitSymbol(const std::string &Unit)
{
    static constexpr std::pair<std::string_view, std::string_view> Symbols[] = {
        {"parts per million", "ppm"},          {"parts per million by volume", "ppmv"},
        {"parts per billion", "ppb"},          {"parts per billion by volume", "ppbv"},
        {"parts per trillion", "ppt"},         {"parts per trillion by volume", "pptv"},
        {"degrees celsius", "\u00B0C"},        {"degree celsius", "\u00B0C"},
        {"per mil", "\u2030"},                 {"per mille", "\u2030"},
    };
    const std::size_t First = Unit.find_first_not_of(' ');
    const std::size_t Last = Unit.find_last_not_of(' ');
    const std::string Lower = First == std::string::npos ? std::string() : AsciiLowerCase(Unit.substr(First, Last - First + 1));
    for (const auto &[Long, Symbol] : Symbols)
        if (Lower == Long)
            return std::string(Symbol);
    return Unit;
}

std::string TqxRecordDatafile::DefaultCaption() const
{
    const TRecordColumn &C = ValueColumn();
    // Short enough for a legend entry and a panel's axis title: a unit that is a sentence
    // ("per mille with respect to SMOW") is left to the column window and /describe.
    std::string Caption = C.Name;
    const std::string Unit = UnitSymbol(C.Unit);
    if (!Unit.empty() && Unit.size() <= 16)
        Caption += " (" + Unit + ")";
    std::string Source = FRecord->Site;
    if (Source.empty()) {
        Source = ExtractFileName(FRecord->FileName);
        const auto Dot = Source.rfind('.');
        if (Dot != std::string::npos && Dot > 0)
            Source.erase(Dot);
    }
    if (Source.size() > 28) {
        std::size_t Cut = 25;
        while (Cut > 0 && (static_cast<unsigned char>(Source[Cut]) & 0xC0) == 0x80)
            --Cut; // not inside a UTF-8 character
        Source = Source.substr(0, Cut) + "...";
    }
    if (!Source.empty())
        Caption += " - " + Source;
    return Caption;
}

namespace {

// Whether a series can read its points straight from the columns: every row has an x, the x
// never decrease (and stay so under a positive scale), and some row has a value. Otherwise the
// points are copied, rows without x left out and runs of missing values joined into one gap.
// Rows From to To: x never decreases (nor is NaN, which compares false) and, in Values,
// whether some row has a value. A step of rows at a time without a branch per row; a step
// that fails ends the look.
bool RisingRows(const double *Xs, const double *Ys, std::size_t From, std::size_t To, bool &Values)
{
    constexpr std::size_t Step = 4096;
    Values = false;
    for (std::size_t At = From; At < To; At += Step) {
        const std::size_t Stop = std::min(To, At + Step);
        bool Rising = true;
        bool Any = false;
        for (std::size_t R = std::max<std::size_t>(At, 1); R < Stop; ++R)
            Rising &= Xs[R] >= Xs[R - 1];
        for (std::size_t R = At; R < Stop; ++R)
            Any |= Ys[R] == Ys[R];
        if (!Rising)
            return false;
        Values = Values || Any;
    }
    return true;
}

bool ShareableColumns(const TRecordColumn &X, const TRecordColumn &Y, std::size_t Rows, double XScale)
{
    if (Rows == 0 || !(XScale > 0.0) || Rows > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const double *Xs = X.Values.data();
    const double *Ys = Y.Values.data();
    if (std::isnan(Xs[0]))
        return false;
    // A long record is looked at in two halves, the second on a worker.
    constexpr std::size_t TwoThreadsFrom = std::size_t(1) << 20;
    bool Values = false;
    if (Rows < TwoThreadsFrom)
        return RisingRows(Xs, Ys, 0, Rows, Values) && Values;
    const std::size_t Mid = Rows / 2;
    bool SecondRising = true, SecondValues = false;
    TSideTask Worker([&] { SecondRising = RisingRows(Xs, Ys, Mid, Rows, SecondValues); });
    const bool FirstRising = RisingRows(Xs, Ys, 0, Mid, Values);
    Worker.Join();
    if (Worker.Error())
        std::rethrow_exception(Worker.Error());
    return FirstRising && SecondRising && (Values || SecondValues);
}

} // namespace

void TqxRecordDatafile::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    TqxDatafile::FillSeries(Series, YType, XType);
    Series->SetXValuesOrder(loNone);
    const int X = XColumn(XType);
    TLastFill Fill;
    Fill.Series = Series;
    Fill.X = X;
    Fill.XOffset = XOffset;
    Fill.YScale = YScale;
    Fill.YOffset = YOffset;
    if (X >= 0) {
        const TRecordColumn &XCol = Table().Columns[static_cast<std::size_t>(X)];
        const TUnitConversion Conv = XConversion(X);
        Fill.XScale = Conv.Known ? Conv.Scale : 1.0;
        Fill.XShift = Conv.Known ? Conv.Offset : 0.0;
        Fill.Rows = std::min(XCol.Values.size(), ValueColumn().Values.size());
    }
    Fill.Revision = Series->DataRevision();
    if (Fill == FLastFill)
        return; // the series holds exactly these points already
    // A fill that throws leaves no last fill.
    FLastFill = {};
    FillPoints(Series, XType, Fill);
    Fill.Revision = Series->DataRevision();
    FLastFill = Fill;
}

void TqxRecordDatafile::FillPoints(TLineSeries *Series, const std::string &XType, const TLastFill &Fill)
{
    Series->Clear();
    Series->SetTransform({YScale, YOffset, XOffset});
    const int X = Fill.X;
    if (X < 0) {
        Series->SetEmptyReason(SameTextAscii(XType, "Depth") ? std::string("no depth in this record")
                                                             : std::string("no age in this record"));
        return;
    }
    const TRecordTable &T = Table();
    const TRecordColumn &XCol = T.Columns[static_cast<std::size_t>(X)];
    const TRecordColumn &YCol = ValueColumn();
    const double XScale = Fill.XScale;
    const double XShift = Fill.XShift;
    const std::size_t Rows = Fill.Rows;
    if (ShareableColumns(XCol, YCol, Rows, XScale)) {
        // The series reads the record's columns where they are: no copy of the numbers.
        TSharedColumns Columns;
        Columns.Owner = FRecord;
        Columns.X = XCol.Values.data();
        Columns.Y = YCol.Values.data();
        Columns.Count = static_cast<std::ptrdiff_t>(Rows);
        Columns.XScale = XScale;
        Columns.XShift = XShift;
        Columns.XOffset = XOffset;
        Columns.YScale = YScale;
        Columns.YOffset = YOffset;
        Series->ShareColumns(std::move(Columns));
        Series->SetEmptyReason({});
        return;
    }
    Series->Reserve(static_cast<int>(Rows));
    constexpr int Chunk = 1024;
    double Xs[Chunk];
    double Ys[Chunk];
    int Held = 0;
    bool Any = false;
    bool LastWasGap = true;
    for (std::size_t R = 0; R < Rows; ++R) {
        const double XV = XCol.Values[R];
        if (std::isnan(XV))
            continue;
        const double YV = YCol.Values[R];
        if (std::isnan(YV)) {
            // One point without a value is enough to break the line.
            if (LastWasGap)
                continue;
            LastWasGap = true;
            Ys[Held] = NAN;
        } else {
            LastWasGap = false;
            Any = true;
            Ys[Held] = YV * YScale + YOffset;
        }
        Xs[Held] = XV * XScale + XShift + XOffset;
        if (++Held == Chunk) {
            Series->AddXYs(Xs, Ys, Held);
            Held = 0;
        }
    }
    if (Held > 0)
        Series->AddXYs(Xs, Ys, Held);
    if (!Any) {
        Series->Clear();
        Series->SetEmptyReason(YCol.Name + " has no values where " + XCol.Name + " has one");
    } else {
        Series->SetEmptyReason({});
    }
}
