// The older NOAA and CDIAC text files: a free header, then tables of numbers, each under a
// line of column titles (or a block of lines whose words stack into the titles).
//
// A table is found from its rows: a run of at least three lines of numbers with a steady
// number of cells. Its columns are placed by the character positions of the rows (tabs
// expanded to every eighth column), so that a row with a blank cell in the middle or short
// of its last cells puts each value under its own column, and the title words above are
// given to the column they stand over.
#include "qxColumnRoles.h"
#include "qxCommon.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"
#include "qxTextTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

constexpr std::size_t MinRows = 3;
constexpr std::size_t MaxTitleLines = 6;
constexpr std::size_t TabWidth = 8;

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

bool BlankLine(std::string_view Line)
{
    return std::all_of(Line.begin(), Line.end(), IsBlank);
}

bool IsAsciiAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

// A word of a line and where it stands, in columns with tabs expanded.
struct TWord {
    std::string_view Text;
    std::size_t Start = 0;
    std::size_t End = 0;
};

// The words of Line (runs of non-blanks) with their places.
void PlacedWords(std::string_view Line, std::vector<TWord> &Out)
{
    Out.clear();
    std::size_t Col = 0;
    std::size_t I = 0;
    while (I < Line.size()) {
        if (IsBlank(Line[I])) {
            Col = Line[I] == '\t' ? (Col / TabWidth + 1) * TabWidth : Col + 1;
            ++I;
            continue;
        }
        TWord W;
        W.Start = Col;
        const std::size_t B = I;
        while (I < Line.size() && !IsBlank(Line[I])) {
            // A UTF-8 character takes one column.
            if ((static_cast<unsigned char>(Line[I]) & 0xC0) != 0x80)
                ++Col;
            ++I;
        }
        W.Text = Line.substr(B, I - B);
        W.End = Col;
        Out.push_back(W);
    }
}

// The cells of a tab-separated line, trimmed, without trailing empty cells.
void TabCells(std::string_view Line, std::vector<std::string_view> &Out)
{
    Out.clear();
    std::size_t B = 0;
    while (true) {
        const std::size_t T = Line.find('\t', B);
        Out.push_back(TrimBlanks(Line.substr(B, T == std::string_view::npos ? std::string_view::npos : T - B)));
        if (T == std::string_view::npos)
            break;
        B = T + 1;
    }
    while (!Out.empty() && Out.back().empty())
        Out.pop_back();
}

// Words a table uses for a cell it has no value for.
bool IsMissingMark(std::string_view Cell)
{
    constexpr std::array<std::string_view, 10> Marks = {"NaN", "nan", "NAN", "NA", "N/A",
                                                        "n/a", "na",  "--",  "-",  "n.d."};
    return std::find(Marks.begin(), Marks.end(), Cell) != Marks.end();
}

enum class TCellKind { Empty, Number, Mark, Word };

TCellKind KindOfCell(std::string_view Cell)
{
    Cell = TrimBlanks(Cell);
    if (Cell.empty())
        return TCellKind::Empty;
    double V;
    if (ParseNumberCell(Cell, V) || ParseGroupedNumber(Cell, V))
        return TCellKind::Number;
    return IsMissingMark(Cell) ? TCellKind::Mark : TCellKind::Word;
}

// What a line is to the table finder.
struct TLineInfo {
    bool Row = false;           // a row of numbers
    bool Tab = false;           // has a tab between its cells
    std::uint32_t Words = 0;    // cells split at blanks
    std::uint32_t TabCount = 0; // cells split at tabs (trailing empty ones dropped)
};

TLineInfo Classify(std::string_view Line, std::vector<TWord> &Words, std::vector<std::string_view> &Cells)
{
    TLineInfo Info;
    PlacedWords(Line, Words);
    Info.Words = static_cast<std::uint32_t>(Words.size());
    if (Words.empty())
        return Info;
    std::size_t Numbers = 0;
    std::size_t Others = 0;
    for (const TWord &W : Words) {
        const TCellKind K = KindOfCell(W.Text);
        Numbers += K == TCellKind::Number;
        Others += K == TCellKind::Word;
    }
    if (Numbers > 0 && Others == 0)
        Info.Row = true;
    const std::string_view Trimmed = TrimBlanks(Line);
    Info.Tab = Trimmed.find('\t') != std::string_view::npos;
    if (Info.Tab) {
        TabCells(Trimmed, Cells);
        Info.TabCount = static_cast<std::uint32_t>(Cells.size());
        if (!Info.Row) {
            // A tab-separated row may hold a text cell (a sample name with a space in it).
            std::size_t TabNumbers = 0;
            std::size_t TabWords = 0;
            for (const std::string_view C : Cells) {
                const TCellKind K = KindOfCell(C);
                TabNumbers += K == TCellKind::Number;
                TabWords += K == TCellKind::Word;
            }
            Info.Row = TabNumbers >= 2 && TabNumbers > TabWords;
        }
    }
    return Info;
}

// The words of a title line, without the "#" that comments it out in some files.
void TitleWords(std::string_view Line, std::vector<TWord> &Out)
{
    PlacedWords(Line, Out);
    std::size_t Keep = 0;
    for (TWord W : Out) {
        std::size_t Hash = 0;
        while (Hash < W.Text.size() && W.Text[Hash] == '#')
            ++Hash;
        if (Hash == W.Text.size())
            continue;
        W.Text.remove_prefix(Hash);
        W.Start += Hash;
        Out[Keep++] = W;
    }
    Out.resize(Keep);
}

struct TSpan {
    std::size_t Start = 0;
    std::size_t End = 0;
};

std::size_t Gap(const TSpan &S, std::size_t Start, std::size_t End)
{
    if (End <= S.Start)
        return S.Start - End;
    if (Start >= S.End)
        return Start - S.End;
    return 0;
}

std::size_t Overlap(const TSpan &S, std::size_t Start, std::size_t End)
{
    const std::size_t B = std::max(S.Start, Start);
    const std::size_t E = std::min(S.End, End);
    return E > B ? E - B : 0;
}

// The column a word at [Start, End) stands under, among columns [Lo, Hi].
std::size_t NearestColumn(const std::vector<TSpan> &Spans, std::size_t Lo, std::size_t Hi, std::size_t Start,
                          std::size_t End)
{
    // Columns run left to right: start at the last one that ends before the word.
    const auto After = std::partition_point(Spans.begin() + static_cast<std::ptrdiff_t>(Lo),
                                            Spans.begin() + static_cast<std::ptrdiff_t>(Hi) + 1,
                                            [&](const TSpan &S) { return S.End <= Start; });
    std::size_t From = static_cast<std::size_t>(After - Spans.begin());
    if (From > Lo)
        --From;
    std::size_t Best = From;
    for (std::size_t J = From; J <= Hi; ++J) {
        const std::size_t O = Overlap(Spans[J], Start, End);
        const std::size_t BO = Overlap(Spans[Best], Start, End);
        if (O > BO || (O == BO && O == 0 && Gap(Spans[J], Start, End) < Gap(Spans[Best], Start, End)))
            Best = J;
        // Past the word, none is nearer.
        if (Spans[J].Start >= End && J > Best)
            break;
    }
    return Best;
}

// A table found in the text: its rows and how they are split.
struct TFound {
    std::size_t First = 0; // line indices, rows [First, Last]
    std::size_t Last = 0;
    bool Tabs = false;
    std::size_t Columns = 0;
    std::vector<TSpan> Spans;
    std::size_t TitleFirst = 0; // title block [TitleFirst, First) minus the blank lines before First
    std::size_t TitleLines = 0;
};

// The cells of one row put under the table's columns. Cells are views into the line.
void RowCells(std::string_view Line, const TFound &T, std::vector<TWord> &Words, std::vector<std::string_view> &Tabbed,
              std::vector<std::string_view> &Out)
{
    const std::size_t C = T.Columns;
    Out.assign(C, std::string_view());
    if (T.Tabs && TrimBlanks(Line).find('\t') != std::string_view::npos) {
        TabCells(TrimBlanks(Line), Tabbed);
        for (std::size_t I = 0; I < Tabbed.size() && I < C; ++I)
            Out[I] = Tabbed[I];
        return;
    }
    PlacedWords(Line, Words);
    if (Words.size() >= C) {
        for (std::size_t I = 0; I < C; ++I)
            Out[I] = Words[I].Text;
        return;
    }
    // A short row: each value under the column it stands under, in order.
    std::size_t Next = 0;
    for (std::size_t I = 0; I < Words.size(); ++I) {
        const std::size_t Hi = C - (Words.size() - I);
        const std::size_t Col = NearestColumn(T.Spans, Next, Hi, Words[I].Start, Words[I].End);
        Out[Col] = Words[I].Text;
        Next = Col + 1;
    }
}

bool SeparatorLine(std::string_view Line)
{
    const std::string_view T = TrimBlanks(Line);
    if (T.size() < 3)
        return false;
    if (T.substr(0, 3) == "***" || T.substr(0, 3) == "===")
        return true;
    const char C = T.front();
    return (C == '-' || C == '=' || C == '*' || C == '_' || C == '~' || C == '#' || C == '+') &&
           T.find_first_not_of(C) == std::string_view::npos;
}

// A line that heads a table rather than naming its columns: a numbered heading ("1. Dome C
// (0-22 kyr BP)", "2) Vostok") or a label ending in a colon ("DATA:", "Composite record:").
bool HeadingLine(std::string_view Line)
{
    const std::string_view T = TrimBlanks(Line);
    if (T.empty())
        return false;
    if (T.back() == ':')
        return true;
    std::size_t Digits = 0;
    while (Digits < T.size() && T[Digits] >= '0' && T[Digits] <= '9')
        ++Digits;
    return Digits > 0 && Digits + 1 < T.size() && (T[Digits] == '.' || T[Digits] == ')') &&
           IsBlank(T[Digits + 1]);
}

// A title line of units alone: every word in brackets ("(m)  (yr BP)  (ppmv)").
bool UnitsOnlyLine(std::string_view Line)
{
    std::vector<TWord> Words;
    PlacedWords(Line, Words);
    return !Words.empty() && std::all_of(Words.begin(), Words.end(), [](const TWord &W) {
        return W.Text.front() == '(' || W.Text.back() == ')';
    });
}

// "Column 2: Top depth (m)", "Column  4 -Temperature ...", "Column2: d18Oatm": the number
// and the description.
bool ColumnLine(std::string_view Line, std::size_t &Number, std::string_view &Description)
{
    std::string_view T = TrimBlanks(Line);
    if (T.size() < 7 || !SameTextAscii(T.substr(0, 6), "column"))
        return false;
    std::size_t I = 6;
    while (I < T.size() && IsBlank(T[I]))
        ++I;
    const std::size_t B = I;
    Number = 0;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9' && I - B < 4)
        Number = Number * 10 + static_cast<std::size_t>(T[I++] - '0');
    if (I == B || (I < T.size() && T[I] >= '0' && T[I] <= '9'))
        return false;
    std::string_view Rest = T.substr(I);
    // The separator: ":", "-", ".", an en or em dash, then blanks.
    while (!Rest.empty()) {
        if (Rest.front() == ':' || Rest.front() == '-' || Rest.front() == '.' || IsBlank(Rest.front())) {
            Rest.remove_prefix(1);
        } else if (Rest.size() >= 3 && Rest[0] == '\xE2' && Rest[1] == '\x80' &&
                   (Rest[2] == '\x93' || Rest[2] == '\x94')) {
            Rest.remove_prefix(3);
        } else {
            break;
        }
    }
    Description = TrimBlanks(Rest);
    return !Description.empty();
}

std::vector<std::string> LowerWords(std::string_view Text)
{
    std::vector<std::string> Out;
    std::string W;
    for (const char C : Text) {
        if (IsAsciiAlnum(C)) {
            W += AsciiLower(C);
        } else if (!W.empty()) {
            Out.push_back(W);
            W.clear();
        }
    }
    if (!W.empty())
        Out.push_back(W);
    return Out;
}

// Whether a column description is about the column titled Title: a word of the title's
// first and a word of the description contain one another ("deut" and "Deuterium", "ztop"
// and "Top depth").
bool DescriptionFits(std::string_view Title, std::string_view Description)
{
    const std::vector<std::string> T = LowerWords(Title);
    if (T.empty() || T.front().size() < 3)
        return false;
    const std::string &First = T.front();
    for (const std::string &D : LowerWords(Description)) {
        if (D.size() < 3 || D == "the" || D == "and" || D == "for" || D == "from" || D == "with")
            continue;
        if (First.find(D) != std::string::npos || D.find(First) != std::string::npos)
            return true;
    }
    return false;
}

// The header's facts: "NAME OF DATA SET:", "SUGGESTED DATA CITATION:", ...
struct THeaderFacts {
    std::string Title;
    std::string FirstLine;
    std::string Citation;
    std::string Reference;
    std::string Site;
    std::string Region;
    std::string Doi;
    double Latitude = NAN;
    double Longitude = NAN;
};

bool KeyLine(std::string_view Line, std::string_view Key, std::string_view &Value)
{
    const std::string_view T = TrimBlanks(Line);
    if (T.size() < Key.size() || !SameTextAscii(T.substr(0, Key.size()), Key))
        return false;
    Value = TrimBlanks(T.substr(Key.size()));
    return true;
}

// The text of a key and the lines after it up to a blank line (at most a few).
std::string Block(const std::vector<std::string_view> &Lines, std::size_t At, std::string_view First)
{
    std::string Out(First);
    for (std::size_t I = At + 1; I < Lines.size() && I < At + 12; ++I) {
        const std::string_view T = TrimBlanks(Lines[I]);
        if (T.empty() || (T.find(':') != std::string_view::npos && T.back() == ':'))
            break;
        bool Upper = T.size() > 3;
        for (std::size_t K = 0; K < T.size() && K < 12; ++K)
            if (T[K] >= 'a' && T[K] <= 'z')
                Upper = false;
        const std::size_t Colon = T.find(':');
        if (Upper && Colon != std::string_view::npos && Colon < 40)
            break; // the next "KEY:" line
        Out += Out.empty() ? "" : " ";
        Out += T;
    }
    return std::string(TrimBlanks(Out));
}

double Degrees(std::string_view Text)
{
    Text = TrimBlanks(Text);
    double Sign = 1;
    if (!Text.empty() && (Text.back() == 'S' || Text.back() == 'W')) {
        Sign = -1;
        Text = TrimBlanks(Text.substr(0, Text.size() - 1));
    } else if (!Text.empty() && (Text.back() == 'N' || Text.back() == 'E')) {
        Text = TrimBlanks(Text.substr(0, Text.size() - 1));
    }
    double V;
    return ParseNumberCell(Text, V) && std::isfinite(V) ? Sign * V : NAN;
}

std::string FindDoi(std::string_view Text)
{
    std::size_t At = 0;
    while ((At = Text.find("10.", At)) != std::string_view::npos) {
        const std::size_t Here = At;
        At += 3;
        // "doi:10.", "doi.org/10.", "DOI 10."
        const std::size_t From = Here >= 12 ? Here - 12 : 0;
        std::string Before(Text.substr(From, Here - From));
        for (char &C : Before)
            C = AsciiLower(C);
        if (Before.find("doi") == std::string::npos)
            continue;
        std::size_t E = Here;
        while (E < Text.size() && !IsBlank(Text[E]) && Text[E] != '\n')
            ++E;
        std::string_view Doi = Text.substr(Here, E - Here);
        while (!Doi.empty() && (Doi.back() == '.' || Doi.back() == ',' || Doi.back() == ')' || Doi.back() == ';'))
            Doi.remove_suffix(1);
        if (Doi.find('/') != std::string_view::npos)
            return std::string(Doi);
    }
    return {};
}

THeaderFacts ReadHeaderFacts(const std::vector<std::string_view> &Lines, std::size_t End)
{
    THeaderFacts F;
    std::string_view V;
    for (std::size_t I = 0; I < End; ++I) {
        const std::string_view L = Lines[I];
        const std::string_view Trimmed = TrimBlanks(L);
        if (F.FirstLine.empty() && !Trimmed.empty() &&
            Trimmed.find_first_not_of(Trimmed.front()) != std::string_view::npos) {
            std::string_view T = TrimBlanks(L);
            while (!T.empty() && T.front() == '*')
                T.remove_prefix(1);
            while (!T.empty() && T.back() == '*')
                T.remove_suffix(1);
            F.FirstLine = std::string(TrimBlanks(T));
        }
        if (KeyLine(L, "NAME OF DATA SET:", V) && F.Title.empty())
            F.Title = V.empty() && I + 1 < End ? std::string(TrimBlanks(Lines[I + 1])) : std::string(V);
        else if (KeyLine(L, "SUGGESTED DATA CITATION:", V) && F.Citation.empty())
            F.Citation = Block(Lines, I, V);
        else if (KeyLine(L, "ORIGINAL REFERENCE:", V) && F.Reference.empty())
            F.Reference = Block(Lines, I, V);
        else if ((KeyLine(L, "SITE NAME:", V) || KeyLine(L, "SITE:", V) || KeyLine(L, "LOCATION:", V)) &&
                 F.Site.empty())
            F.Site = std::string(V);
        else if (KeyLine(L, "GEOGRAPHIC REGION:", V) && F.Region.empty())
            F.Region = std::string(V);
        else if (KeyLine(L, "LATITUDE:", V))
            F.Latitude = Degrees(V);
        else if (KeyLine(L, "LONGITUDE:", V))
            F.Longitude = Degrees(V);
        if (F.Doi.empty() && L.find("10.") != std::string_view::npos)
            F.Doi = FindDoi(L);
    }
    return F;
}

} // namespace

TRecord ReadNoaaPlainText(const std::string &FileName, std::string_view Text)
{
    TRecord Record;
    Record.FileName = FileName;
    Record.Format = "NOAA text";

    std::vector<std::string_view> Lines;
    Lines.reserve(CountTextLines(Text));
    for (std::size_t Pos = 0; Pos < Text.size();)
        Lines.push_back(NextTextLine(Text, Pos));

    std::vector<TLineInfo> Info(Lines.size());
    {
        std::vector<TWord> Words;
        std::vector<std::string_view> Cells;
        for (std::size_t I = 0; I < Lines.size(); ++I)
            Info[I] = Classify(Lines[I], Words, Cells);
    }

    // Runs of rows; runs parted only by blank lines, split alike, are one table.
    std::vector<TFound> Found;
    std::vector<TWord> Words;
    std::vector<std::string_view> Cells;
    for (std::size_t I = 0; I < Lines.size();) {
        if (!Info[I].Row) {
            ++I;
            continue;
        }
        std::size_t J = I;
        while (J + 1 < Lines.size() && Info[J + 1].Row)
            ++J;
        TFound T;
        T.First = I;
        T.Last = J;
        if (!Found.empty()) {
            TFound &Prev = Found.back();
            bool OnlyBlank = true;
            for (std::size_t K = Prev.Last + 1; K < I && OnlyBlank; ++K)
                OnlyBlank = BlankLine(Lines[K]);
            if (OnlyBlank && Info[Prev.First].Tab == Info[I].Tab &&
                (Info[I].Tab ? Info[Prev.Last].TabCount == Info[I].TabCount : Info[Prev.Last].Words == Info[I].Words)) {
                Prev.Last = J;
                I = J + 1;
                continue;
            }
        }
        Found.push_back(T);
        I = J + 1;
    }

    // Each run: how its rows split, how many columns, where they stand.
    std::vector<TFound> Tables;
    for (TFound &T : Found) {
        const std::size_t Rows = T.Last - T.First + 1;
        if (Rows < MinRows)
            continue;
        std::size_t TabRows = 0;
        std::map<std::size_t, std::size_t> TabCounts;
        std::map<std::size_t, std::size_t> WordCounts;
        for (std::size_t I = T.First; I <= T.Last; ++I) {
            TabRows += Info[I].Tab;
            ++TabCounts[Info[I].TabCount];
            ++WordCounts[Info[I].Words];
        }
        // The widest split that enough rows share (a stray extra cell in one row does not
        // make a column).
        const std::size_t Enough = std::min<std::size_t>(MinRows, Rows);
        const auto Widest = [&](const std::map<std::size_t, std::size_t> &Counts, std::size_t &Share) {
            for (auto It = Counts.rbegin(); It != Counts.rend(); ++It)
                if (It->second >= Enough) {
                    Share = It->second;
                    return It->first;
                }
            Share = Counts.rbegin()->second;
            return Counts.rbegin()->first;
        };
        std::size_t TabShare = 0;
        std::size_t WordShare = 0;
        const std::size_t TabColumns = Widest(TabCounts, TabShare);
        const std::size_t WordColumns = Widest(WordCounts, WordShare);
        T.Tabs = TabRows == Rows && TabColumns >= 2 && TabShare >= WordShare;
        T.Columns = T.Tabs ? TabColumns : WordColumns;
        // One column of numbers under prose is no table.
        if (T.Columns < 2)
            continue;
        // Where the columns stand: over the rows that have them all.
        T.Spans.assign(T.Columns, TSpan{SIZE_MAX, 0});
        for (std::size_t I = T.First; I <= T.Last; ++I) {
            const bool Full = T.Tabs ? Info[I].TabCount == T.Columns : Info[I].Words == T.Columns;
            if (!Full)
                continue;
            if (T.Tabs) {
                // Tab-separated cells may hold blanks: a cell stands where its characters do.
                std::size_t Col = 0;
                std::size_t Cell = 0;
                bool Started = false;
                for (const char Ch : Lines[I]) {
                    if (Ch == '\t') {
                        Cell += Started;
                        Col = (Col / TabWidth + 1) * TabWidth;
                    } else if (IsBlank(Ch)) {
                        ++Col;
                    } else if ((static_cast<unsigned char>(Ch) & 0xC0) != 0x80) {
                        Started = true;
                        if (Cell < T.Columns) {
                            T.Spans[Cell].Start = std::min(T.Spans[Cell].Start, Col);
                            T.Spans[Cell].End = std::max(T.Spans[Cell].End, Col + 1);
                        }
                        ++Col;
                    }
                }
            } else {
                PlacedWords(Lines[I], Words);
                for (std::size_t C = 0; C < T.Columns; ++C) {
                    T.Spans[C].Start = std::min(T.Spans[C].Start, Words[C].Start);
                    T.Spans[C].End = std::max(T.Spans[C].End, Words[C].End);
                }
            }
        }
        for (std::size_t C = 0; C < T.Columns; ++C)
            if (T.Spans[C].Start == SIZE_MAX)
                T.Spans[C] = C > 0 ? TSpan{T.Spans[C - 1].End + 1, T.Spans[C - 1].End + 2} : TSpan{0, 1};
        Tables.push_back(T);
    }
    if (Tables.empty())
        throw ERecordError(FileName + ": no table found: looked for at least " + std::to_string(MinRows) +
                           " lines of two or more numbers each, under a line of column titles");

    // The title block over each table.
    std::size_t Bound = 0;
    for (TFound &T : Tables) {
        std::size_t RightEdge = 0;
        for (const TSpan &S : T.Spans)
            RightEdge = std::max(RightEdge, S.End);
        std::size_t I = T.First;
        std::size_t Blanks = 0;
        while (I > Bound && BlankLine(Lines[I - 1]) && Blanks < 2) {
            --I;
            ++Blanks;
        }
        std::size_t Top = I;
        while (Top > Bound && T.First - Top < MaxTitleLines + Blanks) {
            const std::string_view L = Lines[Top - 1];
            if (BlankLine(L) || SeparatorLine(L) || Info[Top - 1].Row)
                break;
            std::size_t N;
            std::string_view D;
            if (ColumnLine(L, N, D))
                break;
            // A commented line may title the rows right under it, but starts no stack.
            if (Top < I && TrimBlanks(L).front() == '#')
                break;
            bool TitleLike = false;
            if (Info[Top - 1].Tab && Info[Top - 1].TabCount == T.Columns) {
                TitleLike = true;
            } else {
                PlacedWords(L, Words);
                TitleLike = Words.size() <= 4 * T.Columns + 2 && !Words.empty() && Words.back().End <= RightEdge + 20;
            }
            if (!TitleLike || HeadingLine(L))
                break;
            --Top;
            // Tab-separated rows under a tab-separated line with a name for every column: that
            // line is the whole title, and the lines above it head the table, not its columns.
            if (T.Tabs && Info[Top].Tab && Info[Top].TabCount == T.Columns && !UnitsOnlyLine(L))
                break;
        }
        T.TitleFirst = Top;
        T.TitleLines = I - Top;
        Bound = T.Last + 1;
    }

    const THeaderFacts Facts = ReadHeaderFacts(Lines, Tables.front().TitleFirst);
    Record.Title = !Facts.Title.empty() ? Facts.Title : Facts.FirstLine;
    Record.Citation = !Facts.Citation.empty() ? Facts.Citation : Facts.Reference;
    Record.Site = !Facts.Site.empty() ? Facts.Site : Facts.Region;
    Record.Doi = Facts.Doi;
    Record.Latitude = Facts.Latitude;
    Record.Longitude = Facts.Longitude;

    std::size_t PrevEnd = 0;
    int Number = 0;
    for (const TFound &T : Tables) {
        const std::size_t C = T.Columns;
        // Titles: the words over each column, top line first.
        std::vector<std::string> Titles(C);
        std::vector<std::size_t> NameLines; // title lines that are not only units in brackets
        for (std::size_t L = T.TitleFirst; L < T.TitleFirst + T.TitleLines; ++L) {
            TitleWords(Lines[L], Words);
            const bool UnitsOnly = std::all_of(Words.begin(), Words.end(), [](const TWord &W) {
                return W.Text.front() == '(' || W.Text.back() == ')';
            });
            if (!UnitsOnly)
                NameLines.push_back(L);
        }
        // Side-by-side tables under group titles: the lowest name line repeats its first name.
        std::vector<std::size_t> GroupStarts{0};
        std::vector<std::string> GroupTitles(1);
        const auto JoinWord = [](std::string &To, std::string_view W) {
            if (W.empty())
                return;
            if (!To.empty())
                To += ' ';
            To += W;
        };
        if (T.TitleLines == 1) {
            const std::string_view L = Lines[T.TitleFirst];
            std::vector<std::string_view> Parts;
            if (Info[T.TitleFirst].Tab && Info[T.TitleFirst].TabCount == C) {
                TabCells(TrimBlanks(L), Parts);
            } else {
                // Phrases: words parted by one space belong together ("Temperature (C)").
                TitleWords(L, Words);
                for (std::size_t K = 0; K < Words.size(); ++K) {
                    const bool Joined =
                        K > 0 && Words[K].Start == Words[K - 1].End + 1 &&
                        L.substr(Words[K - 1].Text.data() + Words[K - 1].Text.size() - L.data(), 1) == " ";
                    if (Joined)
                        Parts.back() = std::string_view(
                            Parts.back().data(), static_cast<std::size_t>(Words[K].Text.data() + Words[K].Text.size() -
                                                                          Parts.back().data()));
                    else
                        Parts.push_back(Words[K].Text);
                }
                if (Parts.size() != C && Words.size() == C) {
                    Parts.clear();
                    for (const TWord &W : Words)
                        Parts.push_back(W.Text);
                }
            }
            if (Parts.size() == C)
                for (std::size_t K = 0; K < C; ++K) {
                    std::string_view P = Parts[K];
                    while (K == 0 && !P.empty() && P.front() == '#')
                        P = TrimBlanks(P.substr(1));
                    Titles[K] = std::string(P);
                }
        }
        const bool SingleLine =
            std::any_of(Titles.begin(), Titles.end(), [](const std::string &S) { return !S.empty(); });
        // Otherwise, stacked or uneven titles: each word (a bracketed unit kept whole) to the
        // column it stands over.
        std::vector<std::vector<std::string>> PerLine;
        if (!SingleLine)
            for (std::size_t L = T.TitleFirst; L < T.TitleFirst + T.TitleLines; ++L) {
                TitleWords(Lines[L], Words);
                std::vector<std::string> Here(C);
                for (std::size_t K = 0; K < Words.size(); ++K) {
                    std::size_t E = K;
                    if (Words[K].Text.front() == '(' && Words[K].Text.find(')') == std::string_view::npos)
                        while (E + 1 < Words.size() && Words[E].Text.find(')') == std::string_view::npos)
                            ++E;
                    const std::size_t Col = NearestColumn(T.Spans, 0, C - 1, Words[K].Start, Words[E].End);
                    for (std::size_t X = K; X <= E; ++X)
                        JoinWord(Here[Col], Words[X].Text);
                    K = E;
                }
                PerLine.push_back(std::move(Here));
            }
        // Side-by-side tables: the lowest line of names repeats its first name further right
        // (each group at least two columns wide); lines above it title the groups.
        const std::size_t Base = NameLines.empty() ? 0 : NameLines.back() - T.TitleFirst;
        const std::vector<std::string> &BaseTitles = SingleLine || PerLine.empty() ? Titles : PerLine[Base];
        if (!BaseTitles[0].empty()) {
            for (std::size_t K = 2; K < C; ++K)
                if (K - GroupStarts.back() >= 2 && SameTextAscii(BaseTitles[K], BaseTitles[0]))
                    GroupStarts.push_back(K);
            if (GroupStarts.size() > 1 && C - GroupStarts.back() < 2)
                GroupStarts.pop_back();
        }
        GroupTitles.assign(GroupStarts.size(), std::string());
        for (std::size_t L = 0; L < PerLine.size(); ++L) {
            const bool GroupLine = GroupStarts.size() > 1 && L < Base;
            for (std::size_t K = 0; K < C; ++K) {
                if (!GroupLine) {
                    JoinWord(Titles[K], PerLine[L][K]);
                    continue;
                }
                std::size_t G = 0;
                while (G + 1 < GroupStarts.size() && GroupStarts[G + 1] <= K)
                    ++G;
                JoinWord(GroupTitles[G], PerLine[L][K]);
            }
        }

        // "Column N: ..." lines between the last table and this one's titles.
        std::map<std::size_t, std::pair<std::string, std::size_t>> Described;
        for (std::size_t L = PrevEnd; L < T.TitleFirst; ++L) {
            std::size_t N;
            std::string_view D;
            if (ColumnLine(Lines[L], N, D))
                Described[N] = {std::string(D), L};
        }
        bool DescribedInOrder = !Described.empty() && Described.size() == C && Described.begin()->first == 1 &&
                                Described.rbegin()->first == C;
        if (DescribedInOrder) {
            std::size_t LastLine = 0;
            for (const auto &[N, D] : Described)
                LastLine = std::max(LastLine, D.second);
            for (std::size_t L = LastLine + 1; L < T.TitleFirst && DescribedInOrder; ++L)
                DescribedInOrder = BlankLine(Lines[L]);
        }
        // A name line such as "1. Temperature in central Greenland" names the table.
        std::string TableName;
        if (Tables.size() > 1)
            for (std::size_t L = T.TitleFirst; L-- > PrevEnd && L + 12 >= T.TitleFirst;) {
                const std::string_view S = TrimBlanks(Lines[L]);
                std::size_t D = 0;
                while (D < S.size() && S[D] >= '0' && S[D] <= '9')
                    ++D;
                if (D > 0 && D <= 2 && D + 1 < S.size() && S[D] == '.' && IsBlank(S[D + 1]) && S.size() < 100) {
                    TableName = std::string(TrimBlanks(S.substr(D + 1)));
                    break;
                }
            }

        // The columns.
        std::vector<TRecordColumn> Columns(C);
        for (std::size_t K = 0; K < C; ++K) {
            TRecordColumn &Col = Columns[K];
            const TNameUnit NU = SplitNameUnit(Titles[K]);
            Col.Name = NU.Name;
            Col.Unit = NU.Unit;
            const auto D = Described.find(K + 1);
            if (D != Described.end()) {
                const std::string &Text = D->second.first;
                const bool Fits =
                    Titles[K].empty() ? DescribedInOrder : DescribedInOrder || DescriptionFits(Titles[K], Text);
                if (Fits) {
                    Col.Description = Text;
                    if (Col.Unit.empty())
                        Col.Unit = UnitFromDescription(Text);
                    if (Col.Name.empty()) {
                        // No title: the description up to its first comma or bracket names it.
                        std::string_view Head = Text;
                        const std::size_t Cut = Head.find_first_of(",(");
                        Col.Name = std::string(TrimBlanks(Head.substr(0, Cut)));
                    }
                }
            }
        }

        // Rows into each group's table.
        TCellRules Rules;
        Rules.GroupedThousands = true;
        Rules.MissingTokens = {"NaN", "nan", "NAN", "NA", "N/A", "n/a", "na", "--", "-", "n.d."};
        std::vector<std::string_view> Row;
        std::vector<std::string_view> Tabbed;
        for (std::size_t G = 0; G < GroupStarts.size(); ++G) {
            const std::size_t From = GroupStarts[G];
            const std::size_t To = G + 1 < GroupStarts.size() ? GroupStarts[G + 1] : C;
            TRecordTable Table;
            Table.Kind = "data";
            ++Number;
            Table.Name = !GroupTitles[G].empty()                         ? GroupTitles[G]
                         : !TableName.empty() && GroupStarts.size() == 1 ? TableName
                                                                         : "table " + std::to_string(Number);
            for (std::size_t K = From; K < To; ++K)
                Table.Columns.push_back(Columns[K]);
            TCellTable Cells(To - From, T.Last - T.First + 1, Rules);
            const auto Each = [&](auto &&OnRow) {
                for (std::size_t L = T.First; L <= T.Last; ++L) {
                    if (BlankLine(Lines[L]))
                        continue;
                    RowCells(Lines[L], T, Words, Tabbed, Row);
                    // A row of side-by-side tables may hold no value of this one.
                    if (std::all_of(Row.begin() + static_cast<std::ptrdiff_t>(From),
                                    Row.begin() + static_cast<std::ptrdiff_t>(To),
                                    [](std::string_view Cell) { return Cell.empty(); }))
                        continue;
                    OnRow(Row.data() + From, To - From);
                }
            };
            Each([&](const std::string_view *R, std::size_t N) { Cells.AddRow(R, N); });
            if (Cells.Rows() == 0)
                continue;
            Cells.DecideTextColumns({});
            if (Cells.NeedsTexts())
                Each([&](const std::string_view *R, std::size_t N) { Cells.AddTextRow(R, N); });
            Cells.Finish(Table, Record.Notes, Tables.size() > 1 || GroupStarts.size() > 1 ? Table.Name : std::string());
            MakeColumnNamesUnique(Table);
            AssignColumnRoles(Table);
            Record.Tables.push_back(std::move(Table));
        }
        PrevEnd = T.Last + 1;
    }
    return Record;
}
