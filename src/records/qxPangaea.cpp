// PANGAEA tab-delimited exports: a "/* DATA DESCRIPTION:" header of "Key:<TAB>value" lines
// (a line starting with a tab continues the key before it) closed by "*/", then one table: a
// header line of "Short name [unit] (comment)" cells and tab-separated rows.
#include "qxColumnRoles.h"
#include "qxCommon.h"
#include "qxRecordCells.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"
#include "qxTextTable.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Opening = "/* DATA DESCRIPTION:";

// The text without a UTF-8 byte order mark (the file reader removes it; a caller with the
// file's own bytes may not have).
std::string_view WithoutBom(std::string_view Text)
{
    return Text.substr(0, 3) == "\xEF\xBB\xBF" ? Text.substr(3) : Text;
}

// The text split at every occurrence of Sep.
std::vector<std::string_view> Split(std::string_view S, std::string_view Sep)
{
    std::vector<std::string_view> Out;
    std::size_t From = 0;
    while (true) {
        const std::size_t At = S.find(Sep, From);
        if (At == std::string_view::npos) {
            Out.push_back(S.substr(From));
            return Out;
        }
        Out.push_back(S.substr(From, At - From));
        From = At + Sep.size();
    }
}

// One line of the file, without its line end, and its number (from 1).
struct TLine {
    std::string_view Text;
    std::size_t Number = 0;
};

class TLines {
public:
    explicit TLines(std::string_view Text) : Rest(Text) {}
    bool Next(TLine &Line)
    {
        if (Done)
            return false;
        const std::size_t End = Rest.find('\n');
        std::string_view L = Rest.substr(0, End);
        if (End == std::string_view::npos) {
            Done = true;
            Rest = {};
        } else {
            Rest.remove_prefix(End + 1);
        }
        if (!L.empty() && L.back() == '\r')
            L.remove_suffix(1);
        Line.Text = L;
        Line.Number = ++Count;
        if (Done && L.empty() && Count > 1)
            return false; // the text ends with a line end
        return true;
    }

    std::string_view Remaining() const { return Rest; }

private:
    std::string_view Rest;
    std::size_t Count = 0;
    bool Done = false;
};

// A "Key:<TAB>value" entry of the header with its continuation lines.
struct THeaderEntry {
    std::string Key;
    std::vector<std::string> Lines;
};

// One line of "Parameter(s):": "Full name [unit] (Short name) * GEOCODE * PI: ... *
// METHOD/DEVICE: ... * COMMENT: ...".
struct TParameter {
    std::string FullName;
    std::string Unit;
    std::string ShortName;
    bool Geocode = false;
    std::string Pi;
    std::string Method;
    std::string Comment;
};

// Splits "Name [unit] (comment)" into its parts; the unit is the last bracketed group before
// the comment, and is only a unit when a name comes before it ("[NH4]+" is a name) and it is
// no comment itself ("[tentative]").
void SplitNameUnitComment(std::string_view Cell, std::string &Name, std::string &Unit, std::string &Comment)
{
    Cell = TrimBlanks(Cell);
    Comment.clear();
    Unit.clear();
    if (!Cell.empty() && Cell.back() == ')') {
        int Depth = 0;
        for (std::size_t I = Cell.size(); I-- > 0;) {
            if (Cell[I] == ')')
                ++Depth;
            else if (Cell[I] == '(' && --Depth == 0) {
                const std::string_view Before = TrimBlanks(Cell.substr(0, I));
                if (I > 0 && (Cell[I - 1] == ' ' || Cell[I - 1] == '\t') && !Before.empty()) {
                    Comment = std::string(Cell.substr(I + 1, Cell.size() - I - 2));
                    Cell = Before;
                }
                break;
            }
        }
    }
    if (!Cell.empty() && Cell.back() == ']') {
        int Depth = 0;
        for (std::size_t I = Cell.size(); I-- > 0;) {
            if (Cell[I] == ']')
                ++Depth;
            else if (Cell[I] == '[' && --Depth == 0) {
                const std::string_view Before = TrimBlanks(Cell.substr(0, I));
                if (I > 0 && (Cell[I - 1] == ' ' || Cell[I - 1] == '\t') && !Before.empty()) {
                    Unit = std::string(TrimBlanks(Cell.substr(I + 1, Cell.size() - I - 2)));
                    Cell = Before;
                    // "[tentative]" comments on the values: no unit.
                    if (IsCommentNotUnit(Unit)) {
                        Comment = Comment.empty() ? Unit : Unit + "; " + Comment;
                        Unit.clear();
                    }
                }
                break;
            }
        }
    }
    Name = std::string(Cell);
}

TParameter ParseParameter(std::string_view Line)
{
    TParameter P;
    const std::vector<std::string_view> Parts = Split(TrimBlanks(Line), " * ");
    // The first part ends with the short name in parentheses after the full name and unit.
    std::string Head;
    std::string Unit;
    std::string Short;
    SplitNameUnitComment(Parts[0], Head, Unit, Short);
    if (Unit.empty() && !Head.empty() && Head.back() == ']') {
        // "Full name [unit]" with no short name
        std::string Dummy;
        SplitNameUnitComment(Head, Head, Unit, Dummy);
    }
    P.FullName = Head;
    P.Unit = Unit;
    P.ShortName = Short;
    for (std::size_t I = 1; I < Parts.size(); ++I) {
        const std::string_view Part = TrimBlanks(Parts[I]);
        const auto Value = [&](std::string_view Label) { return std::string(TrimBlanks(Part.substr(Label.size()))); };
        if (Part == "GEOCODE")
            P.Geocode = true;
        else if (StartsWithNoCase(Part, "PI:"))
            P.Pi = Value("PI:");
        else if (StartsWithNoCase(Part, "METHOD/DEVICE:"))
            P.Method = Value("METHOD/DEVICE:");
        else if (StartsWithNoCase(Part, "COMMENT:"))
            P.Comment = Value("COMMENT:");
    }
    return P;
}

std::string Description(const TParameter &P)
{
    std::string D = P.FullName;
    const auto Add = [&](std::string_view Label, const std::string &V) {
        if (V.empty())
            return;
        if (!D.empty())
            D += "; ";
        D += Label;
        D += V;
    };
    Add("COMMENT: ", P.Comment);
    Add("METHOD/DEVICE: ", P.Method);
    Add("PI: ", P.Pi);
    return D;
}

// A column's role and age kind, by the words every reader's columns are judged by.
void SetRole(TRecordColumn &Col)
{
    const TColumnRole R = DecideColumnRole(Col.Name, Col.Unit, Col.Description);
    Col.Role = R.Role;
    Col.AgeKind = R.AgeKind;
}

// "https://doi.org/10.1594/PANGAEA.904113, " gives "10.1594/PANGAEA.904113"; so do
// "doi:10..." and "DOI: 10...".
std::string DoiIn(std::string_view Text)
{
    const std::string Lower = AsciiLowerCase(Text);
    std::size_t At = std::string::npos;
    for (const std::string_view Mark : {std::string_view("doi.org/"), std::string_view("doi:")}) {
        const std::size_t Found = Lower.find(Mark);
        if (Found != std::string::npos) {
            At = Found + Mark.size();
            break;
        }
    }
    if (At == std::string::npos)
        return {};
    std::string_view Rest = TrimBlanks(Text.substr(At));
    std::size_t End = 0;
    while (End < Rest.size() && Rest[End] != ' ' && Rest[End] != '\t' && Rest[End] != ',' && Rest[End] != ';')
        ++End;
    Rest = Rest.substr(0, End);
    while (!Rest.empty() && (Rest.back() == '.' || Rest.back() == ')'))
        Rest.remove_suffix(1);
    if (Rest.substr(0, 3) != "10.")
        return {};
    return std::string(Rest);
}

// The dataset's title from its citation: after the year's "): " up to ". PANGAEA" or the
// next ". "; the whole citation when it has no year.
std::string TitleOf(std::string_view Citation)
{
    std::size_t From = std::string_view::npos;
    for (std::size_t At = Citation.find("): "); At != std::string_view::npos; At = Citation.find("): ", At + 1)) {
        // "(2019): ", "(2019a): "
        std::size_t Open = Citation.rfind('(', At);
        if (Open == std::string_view::npos)
            continue;
        const std::string_view Year = Citation.substr(Open + 1, At - Open - 1);
        std::size_t Digits = 0;
        while (Digits < Year.size() && Year[Digits] >= '0' && Year[Digits] <= '9')
            ++Digits;
        if (Digits == 4 && Year.size() <= 5) {
            From = At + 3;
            break;
        }
    }
    if (From == std::string_view::npos)
        return std::string(TrimBlanks(Citation));
    std::string_view Rest = Citation.substr(From);
    std::size_t End = Rest.find(". PANGAEA");
    if (End == std::string_view::npos)
        End = Rest.find(". ");
    if (End != std::string_view::npos)
        Rest = Rest.substr(0, End);
    Rest = TrimBlanks(Rest);
    while (!Rest.empty() && (Rest.back() == '.' || Rest.back() == ','))
        Rest.remove_suffix(1);
    return std::string(Rest);
}

// "LATITUDE: 80.666670" among the " * " parts of an event or coverage line.
double Coordinate(std::string_view Line, std::string_view Label)
{
    for (const std::string_view Part : Split(Line, " * ")) {
        const std::string_view P = TrimBlanks(Part);
        if (P.size() > Label.size() && P.substr(0, Label.size()) == Label && P[Label.size()] == ':') {
            double V = NAN;
            if (ParseNumberCell(P.substr(Label.size() + 1), V))
                return V;
        }
    }
    return NAN;
}

std::string Joined(const std::vector<std::string> &Lines)
{
    std::string Out;
    for (const std::string &L : Lines) {
        const std::string_view T = TrimBlanks(L);
        if (T.empty())
            continue;
        if (!Out.empty())
            Out += ' ';
        Out += T;
    }
    return Out;
}

} // namespace

bool IsPangaeaText(std::string_view Text)
{
    Text = TrimBlanks(WithoutBom(Text).substr(0, 4096));
    return Text.substr(0, Opening.size()) == Opening;
}

TRecord ReadPangaeaText(const std::string &FileName, std::string_view Text)
{
    const auto Fail = [&](std::size_t Line, const std::string &What) {
        return ERecordError(FileName + (Line ? ", line " + std::to_string(Line) : std::string()) + ": " + What);
    };
    TRecord Record;
    Record.FileName = FileName;
    Record.Format = "PANGAEA";

    TLines Lines(WithoutBom(Text));
    TLine Line;
    // The opening line, after blank lines.
    bool Opened = false;
    while (Lines.Next(Line)) {
        const std::string_view T = TrimBlanks(Line.Text);
        if (T.empty())
            continue;
        if (T.substr(0, Opening.size()) != Opening)
            throw Fail(Line.Number, "not a PANGAEA export: the file does not start with \"/* DATA DESCRIPTION:\"");
        Opened = true;
        break;
    }
    if (!Opened)
        throw Fail(0, "not a PANGAEA export: the file does not start with \"/* DATA DESCRIPTION:\"");
    const std::size_t OpeningLine = Line.Number;

    // The header's entries, up to "*/".
    std::vector<THeaderEntry> Entries;
    bool Closed = false;
    while (Lines.Next(Line)) {
        const std::string_view T = TrimBlanks(Line.Text);
        if (T == "*/") {
            Closed = true;
            break;
        }
        if (T.empty())
            continue;
        const bool Continues = Line.Text.front() == '\t' || Line.Text.front() == ' ';
        const std::size_t Colon = Line.Text.find(':');
        // A key is a short text before ":" and a tab (or the end of the line).
        const bool HasKey =
            !Continues && Colon != std::string_view::npos && Colon > 0 && Colon < 64 &&
            (Colon + 1 == Line.Text.size() || Line.Text[Colon + 1] == '\t' || Line.Text[Colon + 1] == ' ');
        if (HasKey) {
            THeaderEntry E;
            E.Key = std::string(TrimBlanks(Line.Text.substr(0, Colon)));
            E.Lines.emplace_back(TrimBlanks(Line.Text.substr(Colon + 1)));
            Entries.push_back(std::move(E));
        } else if (!Entries.empty()) {
            Entries.back().Lines.emplace_back(T);
        }
    }
    if (!Closed)
        throw Fail(OpeningLine, "the header begun here has no closing line \"*/\"");
    const auto Entry = [&](std::string_view Key) -> const THeaderEntry * {
        for (const THeaderEntry &E : Entries)
            if (E.Key == Key)
                return &E;
        return nullptr;
    };

    // Citation, title, DOI.
    if (const THeaderEntry *C = Entry("Citation")) {
        Record.Citation = Joined(C->Lines);
        Record.Title = TitleOf(C->Lines.front());
        Record.Doi = DoiIn(C->Lines.front());
        if (Record.Doi.empty())
            Record.Doi = DoiIn(Record.Citation);
    }
    if (Record.Doi.empty())
        if (const THeaderEntry *D = Entry("DOI"))
            Record.Doi = DoiIn("doi:" + D->Lines.front());

    // Site and position from the first event, else the coverage.
    if (const THeaderEntry *E = Entry("Event(s)")) {
        const std::string &First = E->Lines.front();
        Record.Site = std::string(TrimBlanks(Split(First, " * ").front()));
        Record.Latitude = Coordinate(First, "LATITUDE");
        Record.Longitude = Coordinate(First, "LONGITUDE");
        if (E->Lines.size() > 1)
            Record.Notes.push_back(std::to_string(E->Lines.size()) +
                                   " events are listed; the site and position are the first one's (" + Record.Site +
                                   ")");
    }
    if (std::isnan(Record.Latitude) || std::isnan(Record.Longitude))
        if (const THeaderEntry *C = Entry("Coverage")) {
            Record.Latitude = Coordinate(C->Lines.front(), "LATITUDE");
            Record.Longitude = Coordinate(C->Lines.front(), "LONGITUDE");
        }
    if (!(std::fabs(Record.Latitude) <= 90) || !(std::fabs(Record.Longitude) <= 360)) {
        if (!std::isnan(Record.Latitude) || !std::isnan(Record.Longitude))
            Record.Notes.push_back("the position given is out of range and is left out");
        Record.Latitude = NAN;
        Record.Longitude = NAN;
    }

    std::vector<TParameter> Parameters;
    if (const THeaderEntry *P = Entry("Parameter(s)"))
        for (const std::string &L : P->Lines)
            if (!TrimBlanks(L).empty())
                Parameters.push_back(ParseParameter(L));

    // The column header line.
    bool HaveHeader = false;
    while (Lines.Next(Line))
        if (!TrimBlanks(Line.Text).empty()) {
            HaveHeader = true;
            break;
        }
    if (!HaveHeader)
        throw Fail(0, "no column header line after the header's closing line \"*/\"");
    std::vector<std::string_view> HeaderCells = Split(Line.Text, "\t");
    while (HeaderCells.size() > 1 && TrimBlanks(HeaderCells.back()).empty())
        HeaderCells.pop_back(); // a trailing tab

    TRecordTable Table;
    Table.Name = "table 1";
    Table.Kind = "data";
    const std::size_t NCols = HeaderCells.size();
    Table.Columns.resize(NCols);
    std::vector<std::string> ShortNames(NCols);
    for (std::size_t C = 0; C < NCols; ++C) {
        std::string Name;
        std::string Unit;
        std::string Comment;
        SplitNameUnitComment(HeaderCells[C], Name, Unit, Comment);
        ShortNames[C] = Name;
        if (Name.empty())
            Name = "column " + std::to_string(C + 1);
        if (!Comment.empty())
            Name += " (" + Comment + ")";
        Table.Columns[C].Name = std::move(Name);
        Table.Columns[C].Unit = std::move(Unit);
    }

    // Each column's parameter line: by position when the counts agree, else by short name.
    std::vector<const TParameter *> ParamOf(NCols, nullptr);
    if (Parameters.size() == NCols) {
        for (std::size_t C = 0; C < NCols; ++C)
            ParamOf[C] = &Parameters[C];
    } else {
        // Each (short name, unit) with the parameters that have it, taken in their order.
        std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> ByName;
        for (std::size_t P = Parameters.size(); P-- > 0;)
            ByName[{Parameters[P].ShortName, Parameters[P].Unit}].push_back(P);
        for (std::size_t C = 0; C < NCols; ++C) {
            const auto Found = ByName.find({ShortNames[C], Table.Columns[C].Unit});
            if (Found == ByName.end() || Found->second.empty())
                continue;
            ParamOf[C] = &Parameters[Found->second.back()];
            Found->second.pop_back();
        }
        if (!Parameters.empty())
            Record.Notes.push_back("the header lists " + std::to_string(Parameters.size()) + " parameters for " +
                                   std::to_string(NCols) + " columns; the columns are matched to them by name");
    }

    // The rows go straight into the columns: a row of plain numbers in one step, any other
    // row cell by cell; the cells of a column found to be text are read again as texts.
    const std::string_view Rows = Lines.Remaining();
    TCellTable Cells(NCols, CountTextLines(Rows), {});
    std::vector<std::string_view> Row;
    const auto SplitLine = [&](std::string_view L) {
        Row.clear();
        std::size_t From = 0;
        while (true) {
            const std::size_t Tab = L.find('\t', From);
            Row.push_back(L.substr(From, Tab == std::string_view::npos ? std::string_view::npos : Tab - From));
            if (Tab == std::string_view::npos)
                break;
            From = Tab + 1;
        }
        while (Row.size() > NCols && TrimBlanks(Row.back()).empty())
            Row.pop_back();
    };
    {
        const char *P = Rows.data();
        const char *End = P + Rows.size();
        while (P < End) {
            if (Cells.AddTabNumberRow(P, End))
                continue;
            std::size_t Pos = static_cast<std::size_t>(P - Rows.data());
            const std::string_view L = NextTextLine(Rows, Pos);
            P = Rows.data() + Pos;
            if (TrimBlanks(L).empty())
                continue;
            SplitLine(L);
            Cells.AddRow(Row.data(), Row.size());
        }
    }
    std::vector<char> Hints(NCols);
    for (std::size_t C = 0; C < NCols; ++C)
        Hints[C] = NameSuggestsText(ShortNames[C]) || (ParamOf[C] && NameSuggestsText(ParamOf[C]->FullName));
    Cells.DecideTextColumnsByHints(Hints);
    if (Cells.NeedsTexts()) {
        std::size_t Pos = 0;
        while (Pos < Rows.size()) {
            const std::string_view L = NextTextLine(Rows, Pos);
            if (TrimBlanks(L).empty())
                continue;
            SplitLine(L);
            Cells.AddTextRow(Row.data(), Row.size());
        }
    }
    Cells.Finish(Table, Record.Notes, "");
    for (std::size_t C = 0; C < NCols; ++C) {
        TRecordColumn &Col = Table.Columns[C];
        if (ParamOf[C])
            Col.Description = Description(*ParamOf[C]);
        if (Col.Role != TRecordRole::Text)
            SetRole(Col);
    }
    MakeColumnNamesUnique(Table.Columns);
    Record.Tables.push_back(std::move(Table));
    return Record;
}
