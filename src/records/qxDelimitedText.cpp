// Plain CSV and TSV tables: one header line of column names (units as "name (unit)" or
// "name [unit]"), then rows separated by commas, tabs or semicolons. Fields may be quoted
// as RFC 4180 has it: in double quotes, a quote doubled inside, delimiters and line ends
// allowed inside. Comment lines starting with "#" before the header are passed over.
#include "qxColumnRoles.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"
#include "qxTextTable.h"

#include <algorithm>
#include <deque>

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

bool BlankLine(std::string_view Line)
{
    return std::all_of(Line.begin(), Line.end(), IsBlank);
}

// Reads one record from Pos: its fields into Cells (views into Text, or into Scratch for a
// quoted field with a doubled quote). Line counts the line ends passed. Throws when a quoted
// field is not closed before the end of the text.
class TCsvReader {
public:
    TCsvReader(const std::string &FileName, std::string_view Text, char Delim)
        : FileName(FileName), Text(Text), Delim(Delim)
    {
    }

    bool AtEnd() const { return Pos >= Text.size(); }
    std::size_t Line() const { return LineNo; }
    std::size_t Offset() const { return Pos; }
    void Seek(std::size_t Offset, std::size_t Line)
    {
        Pos = Offset;
        LineNo = Line;
    }

    void Next(std::vector<std::string_view> &Cells)
    {
        Cells.clear();
        Scratch.clear();
        const std::size_t N = Text.size();
        while (true) {
            // One field.
            std::size_t B = Pos;
            while (B < N && Text[B] == ' ')
                ++B;
            if (B < N && Text[B] == '"') {
                const std::size_t OpenLine = LineNo;
                std::size_t I = B + 1;
                bool Doubled = false;
                while (true) {
                    if (I >= N)
                        throw ERecordError(FileName + ": line " + std::to_string(OpenLine) +
                                           ": a quoted field is not closed");
                    const char C = Text[I];
                    if (C == '"') {
                        if (I + 1 < N && Text[I + 1] == '"') {
                            Doubled = true;
                            I += 2;
                            continue;
                        }
                        break;
                    }
                    if (C == '\n' || (C == '\r' && (I + 1 >= N || Text[I + 1] != '\n')))
                        ++LineNo;
                    ++I;
                }
                std::string_view Field = Text.substr(B + 1, I - B - 1);
                if (Doubled) {
                    std::string &S = Scratch.emplace_back();
                    S.reserve(Field.size());
                    for (std::size_t K = 0; K < Field.size(); ++K) {
                        S += Field[K];
                        if (Field[K] == '"')
                            ++K;
                    }
                    Field = S;
                }
                Cells.push_back(Field);
                // Anything between the closing quote and the delimiter is left out.
                Pos = I + 1;
                while (Pos < N && Text[Pos] != Delim && Text[Pos] != '\n' && Text[Pos] != '\r')
                    ++Pos;
            } else {
                std::size_t I = Pos;
                while (I < N && Text[I] != Delim && Text[I] != '\n' && Text[I] != '\r')
                    ++I;
                Cells.push_back(Text.substr(Pos, I - Pos));
                Pos = I;
            }
            if (Pos < N && Text[Pos] == Delim) {
                ++Pos;
                continue;
            }
            // The end of the record.
            if (Pos < N && Text[Pos] == '\r')
                ++Pos;
            if (Pos < N && Text[Pos] == '\n')
                ++Pos;
            ++LineNo;
            return;
        }
    }

private:
    const std::string &FileName;
    std::string_view Text;
    char Delim;
    std::size_t Pos = 0;
    std::size_t LineNo = 1;
    std::deque<std::string> Scratch;
};

// Where the header line starts: after blank lines and "#" comment lines.
std::size_t HeaderStart(std::string_view Text, std::size_t &LineNo)
{
    std::size_t Pos = 0;
    LineNo = 1;
    while (Pos < Text.size()) {
        std::size_t Next = Pos;
        const std::string_view Line = NextTextLine(Text, Next);
        if (!BlankLine(Line) && Line.front() != '#')
            return Pos;
        Pos = Next;
        ++LineNo;
    }
    return Pos;
}

bool MostlyNumbers(const std::vector<std::string_view> &Cells, bool DecimalComma)
{
    std::size_t Numbers = 0;
    for (const std::string_view C : Cells) {
        double V;
        Numbers += ParseNumberCell(C, V) || (DecimalComma && ParseDecimalCommaNumber(C, V));
    }
    return Numbers * 2 > Cells.size();
}

bool AllBlank(const std::vector<std::string_view> &Cells)
{
    return std::all_of(Cells.begin(), Cells.end(), [](std::string_view C) { return BlankLine(C); });
}

// The delimiter that splits the header and the first rows alike into two or more fields,
// with numbers among the rows' fields; 0 when none does. A row is like the header when it
// has as many fields (trailing empty ones aside), or fewer but at least two with a number.
char DetectDelimiter(std::string_view Text)
{
    std::size_t LineNo;
    const std::size_t Start = HeaderStart(Text, LineNo);
    const std::string Name = "text";
    std::vector<std::string_view> Cells;
    // The header and the ten rows after it decide, however long their lines (a header of
    // thousands of columns); a quoted field that runs on past them is cut, which only makes a
    // delimiter fail to split.
    std::size_t HeadEnd = Start;
    for (int Lines = 0; Lines < 12 && HeadEnd < Text.size(); ++Lines)
        NextTextLine(Text, HeadEnd);
    HeadEnd = std::max(HeadEnd, std::min(Text.size(), Start + (std::size_t(1) << 16)));
    const std::string_view Head = Text.substr(Start, HeadEnd - Start);
    for (const char Delim : {'\t', ';', ','}) {
        TCsvReader R(Name, Head, Delim);
        try {
            R.Next(Cells);
        } catch (const ERecordError &) {
            continue; // the header opens a quote it does not close
        }
        const std::size_t Fields = Cells.size();
        if (Fields < 2)
            continue;
        std::size_t Rows = 0;
        std::size_t Alike = 0;
        std::size_t WithNumber = 0;
        while (!R.AtEnd() && Rows < 10) {
            try {
                R.Next(Cells);
            } catch (const ERecordError &) {
                break; // the rows read so far decide
            }
            if (AllBlank(Cells))
                continue;
            std::size_t Count = Cells.size();
            while (Count > 1 && BlankLine(Cells[Count - 1]))
                --Count;
            bool Number = false;
            for (std::size_t I = 0; I < Count && !Number; ++I) {
                double V;
                Number = ParseNumberCell(Cells[I], V) || (Delim == ';' && ParseDecimalCommaNumber(Cells[I], V));
            }
            ++Rows;
            WithNumber += Number;
            Alike += Count == Fields || (Count < Fields && Count >= 2 && Number);
        }
        if (Rows > 0 && WithNumber * 2 >= Rows && Alike * 4 >= Rows * 3)
            return Delim;
    }
    return 0;
}

} // namespace

bool IsDelimitedText(std::string_view Text)
{
    return DetectDelimiter(Text) != 0;
}

TRecord ReadDelimitedText(const std::string &FileName, std::string_view Text)
{
    TRecord Record;
    Record.FileName = FileName;
    const char Delim = DetectDelimiter(Text);
    if (Delim == 0)
        throw ERecordError(FileName + ": not a CSV or TSV table: looked for a header line and rows of fields "
                                      "separated by commas, tabs or semicolons");
    Record.Format = Delim == '\t' ? "TSV" : Delim == ';' ? "CSV (semicolon)" : "CSV";

    std::size_t LineNo;
    const std::size_t Start = HeaderStart(Text, LineNo);
    TCsvReader Reader(FileName, Text, Delim);
    Reader.Seek(Start, LineNo);
    std::vector<std::string_view> Cells;
    Reader.Next(Cells);
    for (std::string_view &C : Cells)
        C = TrimBlanks(C);
    while (Cells.size() > 1 && Cells.back().empty())
        Cells.pop_back();

    TCellRules Rules;
    Rules.MissingTokens = {"NA", "N/A", "n/a", "NaN", "nan", "null", "NULL"};
    Rules.DecimalComma = Delim == ';';
    Rules.GroupedThousands = Delim != ';';

    TRecordTable Table;
    Table.Name = "table 1";
    Table.Kind = "data";
    const bool Headerless = MostlyNumbers(Cells, Rules.DecimalComma);
    const std::size_t RowsBegin = Headerless ? Start : Reader.Offset();
    const std::size_t RowsLine = Headerless ? LineNo : Reader.Line();
    for (std::size_t I = 0; I < Cells.size(); ++I) {
        TRecordColumn Column;
        if (Headerless) {
            Column.Name = "column " + std::to_string(I + 1);
        } else {
            const TNameUnit NU = SplitNameUnit(Cells[I]);
            Column.Name = NU.Name;
            Column.Unit = NU.Unit;
        }
        Table.Columns.push_back(std::move(Column));
    }
    if (Headerless)
        Record.Notes.push_back("the first line holds numbers, not column names: the columns are numbered");

    const std::size_t N = Table.Columns.size();
    TCellTable Table1(N, CountTextLines(Text.substr(RowsBegin)), Rules);
    const auto Each = [&](auto &&OnRow) {
        Reader.Seek(RowsBegin, RowsLine);
        while (!Reader.AtEnd()) {
            Reader.Next(Cells);
            std::size_t Count = Cells.size();
            while (Count > N && TrimBlanks(Cells[Count - 1]).empty())
                --Count;
            OnRow(Cells.data(), Count);
        }
    };
    Each([&](const std::string_view *Row, std::size_t Count) { Table1.AddRow(Row, Count); });
    if (Table1.Rows() == 0)
        throw ERecordError(FileName + ": line " + std::to_string(LineNo) + ": no rows under the header line");
    Table1.DecideTextColumns({});
    if (Table1.NeedsTexts())
        Each([&](const std::string_view *Row, std::size_t Count) { Table1.AddTextRow(Row, Count); });
    Table1.Finish(Table, Record.Notes, std::string());
    MakeColumnNamesUnique(Table);
    AssignColumnRoles(Table);
    Record.Tables.push_back(std::move(Table));
    return Record;
}
