// NOAA WDS-Paleo template files: "#" metadata lines, "##" variable lines, then a
// tab-separated table under a line of the variables' short names.
//
// The file is read in two passes over its text: the first reads the metadata and finds the
// data lines (each run of lines without "#", under its own header line) and counts their
// lines; the second parses each table's rows straight from the text into its columns.
#include "qxColumnRoles.h"
#include "qxCommon.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"
#include "qxSideTask.h"
#include "qxTextTable.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_map>

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

bool BlankLine(std::string_view Line)
{
    return std::all_of(Line.begin(), Line.end(), IsBlank);
}

std::string LowerKey(std::string_view Key)
{
    std::string Out;
    Out.reserve(Key.size());
    for (char C : TrimBlanks(Key)) {
        C = AsciiLower(C);
        if (C == ' ')
            C = '_';
        Out += C;
    }
    return Out;
}

// Splits S at every Sep into Out (which keeps its capacity from row to row).
void SplitAt(std::string_view S, char Sep, std::vector<std::string_view> &Out)
{
    Out.clear();
    const char *P = S.data();
    const char *End = P + S.size();
    while (true) {
        const void *Hit = std::memchr(P, Sep, static_cast<std::size_t>(End - P));
        if (!Hit) {
            Out.emplace_back(P, static_cast<std::size_t>(End - P));
            return;
        }
        const char *H = static_cast<const char *>(Hit);
        Out.emplace_back(P, static_cast<std::size_t>(H - P));
        P = H + 1;
    }
}

// Splits S at runs of blanks (no empty cells).
void SplitBlanks(std::string_view S, std::vector<std::string_view> &Out)
{
    Out.clear();
    std::size_t I = 0;
    while (I < S.size()) {
        while (I < S.size() && IsBlank(S[I]))
            ++I;
        const std::size_t B = I;
        while (I < S.size() && !IsBlank(S[I]))
            ++I;
        if (I > B)
            Out.push_back(S.substr(B, I - B));
    }
}

struct TVariable {
    std::string Name;
    std::string What;
    std::string Material;
    std::string Unit;
    bool Text = false;
};

// "##name<TAB>what, material, error, units, seasonality, archive, detail, method, C or N[, notes]"
// with a space, or spaces and tabs, also taken after the name.
bool ParseVariable(std::string_view Line, TVariable &V)
{
    std::string_view S = Line.substr(2);
    std::size_t I = 0;
    while (I < S.size() && IsBlank(S[I]))
        ++I;
    const std::size_t B = I;
    while (I < S.size() && !IsBlank(S[I]))
        ++I;
    if (I == B)
        return false;
    V.Name = std::string(S.substr(B, I - B));
    std::vector<std::string_view> Parts;
    SplitAt(TrimBlanks(S.substr(I)), ',', Parts);
    for (std::string_view &P : Parts)
        P = TrimBlanks(P);
    if (!Parts.empty())
        V.What = std::string(Parts[0]);
    if (Parts.size() > 1)
        V.Material = std::string(Parts[1]);
    if (Parts.size() > 3 && !IsCommentNotUnit(Parts[3]))
        V.Unit = std::string(Parts[3]);
    // The C or N flag is the ninth component; shorter lines are read from their last "C" or
    // "N" component.
    std::string_view Flag;
    if (Parts.size() > 8 && (Parts[8] == "C" || Parts[8] == "N" || Parts[8] == "c" || Parts[8] == "n"))
        Flag = Parts[8];
    else
        for (std::size_t K = Parts.size(); K-- > 1;)
            if (Parts[K] == "C" || Parts[K] == "N") {
                Flag = Parts[K];
                break;
            }
    V.Text = Flag == "C" || Flag == "c";
    return true;
}

// Tokens of a missing-value line: "nan", "-999", several separated by commas; none when
// the line gives none (then only empty cells are missing).
std::vector<std::string> MissingTokens(std::string_view Value)
{
    std::vector<std::string> Out;
    std::vector<std::string_view> Parts;
    SplitAt(Value, ',', Parts);
    for (std::string_view P : Parts) {
        std::vector<std::string_view> Words;
        SplitBlanks(P, Words);
        for (std::string_view W : Words)
            if (Out.size() < 8)
                Out.emplace_back(W);
    }
    return Out;
}

// A degree value as the header gives it: "-75.1011", "75.1 S".
double ParseDegrees(std::string_view Text)
{
    Text = TrimBlanks(Text);
    double Sign = 1;
    if (!Text.empty() && (Text.back() == 'S' || Text.back() == 's' || Text.back() == 'W' || Text.back() == 'w')) {
        Sign = -1;
        Text = TrimBlanks(Text.substr(0, Text.size() - 1));
    } else if (!Text.empty() &&
               (Text.back() == 'N' || Text.back() == 'n' || Text.back() == 'E' || Text.back() == 'e')) {
        Text = TrimBlanks(Text.substr(0, Text.size() - 1));
    }
    double V;
    if (!ParseNumberCell(Text, V) || !std::isfinite(V))
        return NAN;
    return Sign * V;
}

double MeanOf(double A, double B)
{
    if (std::isnan(A))
        return B;
    if (std::isnan(B))
        return A;
    return (A + B) / 2;
}

double MeanLongitude(double E, double W)
{
    if (std::isnan(E) || std::isnan(W))
        return MeanOf(E, W);
    // A box across the date line.
    if (std::fabs(E - W) > 180) {
        double M = (E + W + 360) / 2;
        if (M > 180)
            M -= 360;
        return M;
    }
    return (E + W) / 2;
}

struct TPublication {
    std::string Authors, Year, Title, Journal, Volume, Pages, Doi, FullCitation;
    bool Any() const { return !Authors.empty() || !Title.empty() || !Doi.empty() || !FullCitation.empty(); }
};

std::string ComposeCitation(const TPublication &P)
{
    if (!P.FullCitation.empty())
        return P.FullCitation;
    std::string C = P.Authors;
    if (!P.Year.empty())
        C += (C.empty() ? "" : " ") + ("(" + P.Year.substr(0, 4) + ")");
    if (!P.Title.empty())
        C += (C.empty() ? "" : ". ") + P.Title;
    if (!P.Journal.empty())
        C += (C.empty() ? "" : ". ") + P.Journal;
    if (!P.Volume.empty())
        C += (P.Journal.empty() ? ". " : " ") + P.Volume;
    if (!P.Pages.empty())
        C += ", " + P.Pages;
    if (!C.empty() && C.back() != '.')
        C += '.';
    return C;
}

// A run of data lines: its header line and the rows under it, up to the next "#" line
// that is not followed by more rows of the same table.
struct TSegment {
    std::size_t HeaderLine = 0; // 1-based
    std::string_view Header;
    std::size_t RowsBegin = 0; // offsets in the text
    std::size_t RowsEnd = 0;
    std::size_t Lines = 0;
    int MissingLine = -1; // index of the missing-value declaration in force, -1 for none yet
    bool InChronology = false;
};

struct THeader {
    std::vector<std::string> Names;
    bool Tabs = true;     // cells separated by tabs (else by runs of blanks)
    std::size_t Lead = 0; // empty cells before the first name (leading tabs)
};

THeader SplitHeader(std::string_view Line)
{
    THeader H;
    std::vector<std::string_view> Cells;
    H.Tabs = Line.find('\t') != std::string_view::npos;
    if (H.Tabs)
        SplitAt(Line, '\t', Cells);
    else
        SplitBlanks(Line, Cells);
    for (std::string_view &C : Cells)
        C = TrimBlanks(C);
    while (!Cells.empty() && Cells.back().empty())
        Cells.pop_back();
    while (H.Lead < Cells.size() && Cells[H.Lead].empty())
        ++H.Lead;
    for (std::size_t I = H.Lead; I < Cells.size(); ++I)
        H.Names.emplace_back(Cells[I]);
    return H;
}

bool MostlyNumbers(std::string_view Line)
{
    std::vector<std::string_view> Cells;
    if (Line.find('\t') != std::string_view::npos)
        SplitAt(Line, '\t', Cells);
    else
        SplitBlanks(Line, Cells);
    std::size_t Numbers = 0;
    std::size_t Others = 0;
    for (const std::string_view C : Cells) {
        double V;
        if (TrimBlanks(C).empty())
            continue;
        if (ParseNumberCell(C, V))
            ++Numbers;
        else
            ++Others;
    }
    return Numbers > 0 && Numbers >= Others;
}

// One row's cells lined up with the header's columns: OnRow(cells, count).
template <class F>
void SplitRow(std::string_view Line, const THeader &H, std::vector<std::string_view> &Cells, F &&OnRow)
{
    const std::size_t N = H.Names.size();
    if (H.Tabs) {
        SplitAt(Line, '\t', Cells);
        if (Cells.size() == 1 && N > 1)
            SplitBlanks(Line, Cells); // a row written with spaces under a tab-separated header
    } else {
        SplitBlanks(Line, Cells);
    }
    std::size_t Count = Cells.size();
    // Trailing tabs; leading tabs on a row (or on the header) that shift no value.
    while (Count > N && TrimBlanks(Cells[Count - 1]).empty())
        --Count;
    std::size_t Skip = 0;
    while (Count - Skip > N && TrimBlanks(Cells[Skip]).empty())
        ++Skip;
    OnRow(Cells.data() + Skip, Count - Skip);
}

// Reads a segment's rows: each row's cells, lined up with the header's columns.
template <class F> void ForEachRow(std::string_view Text, const TSegment &S, const THeader &H, F &&OnRow)
{
    std::vector<std::string_view> Cells;
    Cells.reserve(H.Names.size() + H.Lead + 4);
    std::size_t Pos = S.RowsBegin;
    while (Pos < S.RowsEnd) {
        const std::string_view Line = NextTextLine(Text, Pos);
        if (Line.empty() || Line.front() == '#')
            continue;
        SplitRow(Line, H, Cells, OnRow);
    }
}

// The first reading of the rows from P to End (a part of a segment, from a line start) of a
// large file read a piece at a time: rows of plain numbers from the piece, the others the
// general way from the text itself (only their pages are brought into memory).
void AddRowPieces(std::string_view Text, const char *P, const char *End, const THeader &H, TCellTable &Table,
                  const TRecordFileBytes &File)
{
    const auto Add = [&](const std::string_view *Row, std::size_t Count) { Table.AddRow(Row, Count); };
    std::vector<std::string_view> Cells;
    Cells.reserve(H.Names.size() + 4);
    const std::size_t Base = static_cast<std::size_t>(Text.data() - File.View().data());
    TTextPieces Pieces(File, Base + static_cast<std::size_t>(P - Text.data()),
                       Base + static_cast<std::size_t>(End - Text.data()));
    while (Pieces.Next()) {
        const char *Q = Pieces.Begin();
        const char *const QEnd = Pieces.End();
        // A piece ends after a line feed (or at End): its lines are whole.
        while (Q < QEnd) {
            if (*Q != '#' && Table.AddTabNumberRow(Q, QEnd))
                continue;
            std::size_t Pos = Pieces.Offset() - Base + static_cast<std::size_t>(Q - Pieces.Begin());
            const std::string_view Line = NextTextLine(Text, Pos);
            Q = Pieces.Begin() + (Pos + Base - Pieces.Offset());
            if (Line.empty() || Line.front() == '#')
                continue;
            SplitRow(Line, H, Cells, Add);
        }
    }
}

// The first reading of the rows from P to End (a part of a segment, from a line start),
// rows of plain numbers the fast way. With Pages, a large file's rows are read a piece at a
// time.
void AddRowRange(std::string_view Text, const char *P, const char *End, const THeader &H, TCellTable &Table,
                 TRecordFileBytes *Pages)
{
    if (Pages && Pages->Pieces()) {
        AddRowPieces(Text, P, End, H, Table, *Pages);
        return;
    }
    const auto Add = [&](const std::string_view *Row, std::size_t Count) { Table.AddRow(Row, Count); };
    std::vector<std::string_view> Cells;
    Cells.reserve(H.Names.size() + 4);
    while (P < End) {
        if (*P != '#' && Table.AddTabNumberRow(P, End))
            continue;
        std::size_t Pos = static_cast<std::size_t>(P - Text.data());
        const std::string_view Line = NextTextLine(Text, Pos);
        P = Text.data() + Pos;
        if (Line.empty() || Line.front() == '#')
            continue;
        SplitRow(Line, H, Cells, Add);
    }
}

// The first reading of a segment's rows, with Pages as AddRowRange has them. A large table of
// tab-separated rows is read by two threads, each half from a line start, the second half
// into a table of its own (written into the first one's room where the lines can be counted)
// that then follows the first: the same rows, counts and notes as one reading in order.
void AddRows(std::string_view Text, const TSegment &S, const THeader &H, TCellTable &Table,
             TRecordFileBytes *Pages)
{
    if (!H.Tabs || H.Lead != 0) {
        const auto Add = [&](const std::string_view *Row, std::size_t Count) { Table.AddRow(Row, Count); };
        ForEachRow(Text, S, H, Add);
        return;
    }
    const char *const P = Text.data() + S.RowsBegin;
    const char *const End = Text.data() + S.RowsEnd;
    const char *const Split = SecondHalfStart(P, End, std::ptrdiff_t(8) << 20);
    if (Split >= End) {
        AddRowRange(Text, P, End, H, Table, Pages);
        return;
    }
    // Where every line ends in an LF, the first half has no more rows than line feeds: the
    // second half's rows go straight into the table's room after that many rows.
    std::optional<TCellTable> Later;
    std::size_t FirstRoom = 0;
    if (Pages && Pages->CountLineEnds(static_cast<std::size_t>(P - Pages->View().data()),
                                      static_cast<std::size_t>(Split - Pages->View().data()), FirstRoom)) {
        Later.emplace(Table, FirstRoom);
    } else {
        const double Share = static_cast<double>(End - Split) / static_cast<double>(End - P);
        Later.emplace(Table.Columns(), static_cast<std::size_t>(static_cast<double>(S.Lines) * Share * 1.05) + 1024,
                      Table.CellRules());
    }
    TSideTask Worker([&] { AddRowRange(Text, Split, End, H, *Later, Pages); });
    AddRowRange(Text, P, Split, H, Table, Pages);
    Worker.Join();
    if (Worker.Error())
        std::rethrow_exception(Worker.Error());
    Table.Append(*Later);
}

} // namespace

bool IsNoaaTemplateText(std::string_view Text)
{
    std::size_t Pos = 0;
    bool First = true;
    int Lines = 0;
    while (Pos < Text.size() && Pos < (std::size_t(1) << 20) && Lines < 5000) {
        const std::string_view Line = NextTextLine(Text, Pos);
        ++Lines;
        if (First) {
            if (BlankLine(Line))
                continue;
            if (Line.front() != '#')
                return false;
            First = false;
        }
        // Lines without "#" may come before the template's signs (a table left outside the
        // comments); the signs are looked for in the "#" lines of the file's start.
        if (Line.empty() || Line.front() != '#')
            continue;
        if (Line.size() > 2 && Line[1] == '#') {
            std::size_t I = 2;
            while (I < Line.size() && IsBlank(Line[I]))
                ++I;
            if (I < Line.size() && Line[I] != '#')
                return true; // a "##name" variable line
        }
        const std::string_view Content = TrimBlanks(Line.substr(1));
        if (StartsWithNoCase(Content, "Template Version") || StartsWithNoCase(Content, "Missing_Value") ||
            StartsWithNoCase(Content, "Missing Value") || StartsWithNoCase(Content, "Data lines follow") ||
            StartsWithNoCase(Content, "Data line format"))
            return true;
    }
    return false;
}

TRecord ReadNoaaTemplateText(const std::string &FileName, std::string_view Text, TRecordFileBytes *Pages)
{
    TRecord Record;
    Record.FileName = FileName;

    std::vector<TVariable> Variables;
    std::vector<std::vector<std::string>> MissingDeclarations;
    std::vector<TSegment> Segments;
    std::vector<TPublication> Publications;
    std::string Version;
    std::string StudyName;
    std::string FirstLineTitle;
    std::string DatasetDoi;
    std::string ChronologyText;
    std::unordered_map<std::string, std::string> ChronologyColumns; // name -> description
    double North = NAN, South = NAN, East = NAN, West = NAN;
    std::string Section;
    bool AfterRule = false;

    // Lines end in LF (or CR LF): the rows can be counted with one search a line. Old Mac
    // files end them in CR alone.
    const bool LfLines = Text.find('\n') != std::string_view::npos;
    std::size_t Pos = 0;
    std::size_t LineNo = 0;
    while (Pos < Text.size()) {
        const std::size_t LineStart = Pos;
        const std::string_view Line = NextTextLine(Text, Pos);
        ++LineNo;
        if (Line.empty() || Line.front() != '#') {
            if (BlankLine(Line))
                continue;
            // Data lines: this one and those after it up to the next "#" line.
            TSegment S;
            S.HeaderLine = LineNo;
            S.Header = Line;
            S.RowsBegin = Pos;
            S.MissingLine = static_cast<int>(MissingDeclarations.size()) - 1;
            S.InChronology = Section.rfind("chronology", 0) == 0;
            if (LfLines) {
                // The rows run to the next line that starts with '#': found, and the lines
                // counted, without a look at each line (a CR before the LF needs none).
                std::size_t Rows = 0;
                if (Pages) {
                    const std::size_t Base = static_cast<std::size_t>(Text.data() - Pages->View().data());
                    Pos = Pages->FindCommentLine(Base + Pos, Rows) - Base;
                } else {
                    Pos = FindCommentLine(Text, Pos, Rows);
                }
                LineNo += Rows;
                S.Lines += Rows;
            } else {
                while (Pos < Text.size() && Text[Pos] != '#') {
                    NextTextLine(Text, Pos);
                    ++LineNo;
                    ++S.Lines;
                }
            }
            S.RowsEnd = Pos;
            // Rows after a comment line inside a table go on with that table.
            if (!Segments.empty() && Segments.back().RowsEnd <= LineStart && MostlyNumbers(Line)) {
                TSegment &Prev = Segments.back();
                std::size_t Between = Prev.RowsEnd;
                bool OnlyComments = true;
                while (Between < LineStart) {
                    const std::string_view L = NextTextLine(Text, Between);
                    if (!L.empty() && L.front() != '#' && !BlankLine(L))
                        OnlyComments = false;
                }
                if (OnlyComments && SplitHeader(Prev.Header).Names.size() == SplitHeader(Line).Names.size()) {
                    Prev.RowsEnd = S.RowsEnd;
                    Prev.Lines += S.Lines + 1;
                    continue;
                }
            }
            Segments.push_back(S);
            continue;
        }
        if (Line.size() >= 2 && Line[1] == '#') {
            TVariable V;
            if (ParseVariable(Line, V))
                Variables.push_back(std::move(V));
            continue;
        }
        const std::string_view Content = TrimBlanks(Line.substr(1));
        if (LineNo == 1 && !Content.empty() && Content.find_first_not_of('-') != std::string_view::npos)
            FirstLineTitle = std::string(Content);
        if (!Content.empty() && Content.find_first_not_of('-') == std::string_view::npos) {
            AfterRule = true;
            continue;
        }
        if (Content.empty())
            continue;
        if (StartsWithNoCase(Content, "Template Version")) {
            Version = std::string(TrimBlanks(Content.substr(16)));
            AfterRule = false;
            continue;
        }
        const std::size_t Colon = Content.find(':');
        // A section's name starts a section after a rule line, or alone on its line.
        if (!AfterRule && (Colon == std::string_view::npos || TrimBlanks(Content.substr(Colon + 1)).empty())) {
            const std::string Name = LowerKey(Colon == std::string_view::npos ? Content : Content.substr(0, Colon));
            AfterRule = Name == "chronology" || Name == "chronology_information" || Name == "variables" ||
                        Name == "data" || Name == "publication" || Name == "site_information" ||
                        Name == "data_collection";
        }
        if (AfterRule) {
            AfterRule = false;
            const std::string_view Name = Colon == std::string_view::npos ? Content : Content.substr(0, Colon);
            Section = LowerKey(Name);
            if (Section == "publication")
                Publications.emplace_back();
            if (Colon == std::string_view::npos || TrimBlanks(Content.substr(Colon + 1)).empty())
                continue;
        }
        const bool InChronology = Section.rfind("chronology", 0) == 0;
        if (InChronology) {
            // Column descriptions of a chronology table ("Depth<TAB>Mid-depth (cm)") and notes.
            const std::string_view Raw = Line.substr(1);
            const std::size_t Tab = TrimBlanks(Raw).find('\t');
            if (StartsWithNoCase(Content, "Data line"))
                continue;
            if (Tab != std::string_view::npos && Colon == std::string_view::npos) {
                const std::string_view T = TrimBlanks(Raw);
                const std::string_view Name = TrimBlanks(T.substr(0, Tab));
                const std::string_view Desc = TrimBlanks(T.substr(Tab + 1));
                if (!Name.empty() && Name.find(' ') == std::string_view::npos && !Desc.empty()) {
                    ChronologyColumns[LowerKey(Name)] = std::string(Desc);
                    continue;
                }
            }
            std::string_view Note = Content;
            if (Colon != std::string_view::npos && LowerKey(Content.substr(0, Colon)).rfind("chronology", 0) == 0)
                Note = TrimBlanks(Content.substr(Colon + 1));
            if (!Note.empty() && ChronologyText.size() < 600)
                ChronologyText += (ChronologyText.empty() ? "" : " ") + std::string(Note);
            continue;
        }
        if (Colon == std::string_view::npos)
            continue;
        const std::string Key = LowerKey(Content.substr(0, Colon));
        const std::string_view Value = TrimBlanks(Content.substr(Colon + 1));
        if (Key == "missing_values" || Key == "missing_value") {
            MissingDeclarations.push_back(MissingTokens(Value));
        } else if (Key == "study_name") {
            if (StudyName.empty())
                StudyName = std::string(Value);
        } else if (Key == "site_name") {
            if (Record.Site.empty())
                Record.Site = std::string(Value);
        } else if (Key == "northernmost_latitude") {
            North = ParseDegrees(Value);
        } else if (Key == "southernmost_latitude") {
            South = ParseDegrees(Value);
        } else if (Key == "easternmost_longitude") {
            East = ParseDegrees(Value);
        } else if (Key == "westernmost_longitude") {
            West = ParseDegrees(Value);
        } else if (Key == "dataset_doi") {
            if (DatasetDoi.empty())
                DatasetDoi = std::string(Value);
        } else if (Key == "archive" || Key == "data_type") {
            if (Record.ArchiveType.empty())
                Record.ArchiveType = std::string(Value);
        } else if (Key == "time_unit") {
            if (Record.TimeUnit.empty())
                Record.TimeUnit = std::string(Value);
        } else if (Section == "publication" && !Publications.empty()) {
            TPublication &P = Publications.back();
            if (Key == "authors")
                P.Authors = std::string(Value);
            else if (Key == "published_date_or_year" || Key == "published_date")
                P.Year = std::string(Value);
            else if (Key == "published_title")
                P.Title = std::string(Value);
            else if (Key == "journal_name")
                P.Journal = std::string(Value);
            else if (Key == "volume")
                P.Volume = std::string(Value);
            else if (Key == "pages")
                P.Pages = std::string(Value);
            else if (Key == "doi")
                P.Doi = std::string(Value);
            else if (Key == "full_citation")
                P.FullCitation = std::string(Value);
        }
    }

    Record.Format = Version.empty() ? "NOAA template" : "NOAA template " + Version;
    Record.Title = !FirstLineTitle.empty() ? FirstLineTitle : StudyName;
    if (Record.Title.empty())
        Record.Title = StudyName;
    Record.Latitude = MeanOf(North, South);
    Record.Longitude = MeanLongitude(East, West);
    Record.Doi = DatasetDoi;
    for (const TPublication &P : Publications) {
        if (Record.Doi.empty() && !P.Doi.empty())
            Record.Doi = P.Doi;
        if (Record.Citation.empty() && !P.FullCitation.empty())
            Record.Citation = P.FullCitation;
    }
    if (Record.Citation.empty())
        for (const TPublication &P : Publications)
            if (P.Any()) {
                Record.Citation = ComposeCitation(P);
                break;
            }
    if (!ChronologyText.empty())
        Record.Chronology = ChronologyText;

    if (Segments.empty())
        throw ERecordError(FileName + ": no data table: the \"#\" header lines are not followed by a line of column "
                                      "names and rows of data");

    // The main table is the one under the "##" names.
    std::unordered_map<std::string, std::size_t> VariableByName;
    for (std::size_t I = 0; I < Variables.size(); ++I)
        VariableByName.emplace(LowerKey(Variables[I].Name), I);
    std::vector<THeader> Headers;
    std::size_t Main = 0;
    std::size_t BestMatches = 0;
    for (std::size_t I = 0; I < Segments.size(); ++I) {
        Headers.push_back(SplitHeader(Segments[I].Header));
        std::size_t Matches = 0;
        for (const std::string &Name : Headers.back().Names)
            Matches += VariableByName.count(LowerKey(Name));
        if (Matches > BestMatches) {
            BestMatches = Matches;
            Main = I;
        }
    }

    std::vector<std::size_t> Order{Main};
    for (std::size_t I = 0; I < Segments.size(); ++I)
        if (I != Main)
            Order.push_back(I);
    int TableNumber = 1;
    for (const std::size_t I : Order) {
        const TSegment &S = Segments[I];
        const THeader &H = Headers[I];
        const bool IsMain = I == Main;
        TRecordTable Table;
        Table.Kind = "data";
        if (IsMain) {
            Table.Name = "data";
        } else if (S.InChronology) {
            Table.Name = "chronology";
            Table.Kind = "chron";
        } else {
            Table.Name = "table " + std::to_string(++TableNumber);
        }
        if (H.Names.empty())
            continue;
        std::vector<char> Declared(H.Names.size(), 0);
        const bool ByPosition = IsMain && BestMatches == 0 && Variables.size() == H.Names.size();
        std::vector<std::string> RoleText(H.Names.size());
        for (std::size_t C = 0; C < H.Names.size(); ++C) {
            TRecordColumn Column;
            Column.Name = H.Names[C];
            const TVariable *V = nullptr;
            if (IsMain) {
                const auto Hit = VariableByName.find(LowerKey(Column.Name));
                if (Hit != VariableByName.end())
                    V = &Variables[Hit->second];
                else if (ByPosition)
                    V = &Variables[C];
            }
            if (V) {
                Column.Description = V->What;
                Column.Unit = V->Unit;
                Declared[C] = V->Text;
                RoleText[C] = V->What + " " + V->Material;
            } else if (S.InChronology) {
                const auto Hit = ChronologyColumns.find(LowerKey(Column.Name));
                if (Hit != ChronologyColumns.end()) {
                    Column.Description = Hit->second;
                    Column.Unit = UnitFromDescription(Hit->second);
                    RoleText[C] = Hit->second;
                }
            }
            Table.Columns.push_back(std::move(Column));
        }
        TCellRules Rules;
        if (S.MissingLine >= 0)
            Rules.MissingTokens = MissingDeclarations[static_cast<std::size_t>(S.MissingLine)];
        else if (!MissingDeclarations.empty())
            Rules.MissingTokens = MissingDeclarations.front();
        const std::string Where = Table.Name;
        TCellTable Cells(H.Names.size(), S.Lines, Rules);
        // The only table of a file is read once, front to back, a large file's a piece at a
        // time (its text and its columns are then not held whole at once); the rare column
        // that turns out to be text takes a second reading, of the text where it lies.
        AddRows(Text, S, H, Cells, Segments.size() == 1 ? Pages : nullptr);
        if (Cells.Rows() == 0) {
            if (IsMain)
                throw ERecordError(FileName + ": line " + std::to_string(S.HeaderLine) +
                                   ": no data rows under the line of column names");
            continue;
        }
        Cells.DecideTextColumns(Declared);
        if (Cells.NeedsTexts()) {
            ForEachRow(Text, S, H,
                       [&](const std::string_view *Row, std::size_t Count) { Cells.AddTextRow(Row, Count); });
        }
        Cells.Finish(Table, Record.Notes, Segments.size() > 1 ? Where : std::string());
        MakeColumnNamesUnique(Table);
        for (std::size_t C = 0; C < Table.Columns.size(); ++C) {
            TRecordColumn &Column = Table.Columns[C];
            if (Column.Role == TRecordRole::Text)
                continue;
            const TColumnRole R =
                DecideColumnRole(Column.Name, Column.Unit, RoleText[C].empty() ? Column.Description : RoleText[C]);
            Column.Role = R.Role;
            Column.AgeKind = R.AgeKind;
        }
        if (!IsMain)
            Record.Notes.push_back("line " + std::to_string(S.HeaderLine) + ": a table outside the \"#\" lines (" +
                                   std::to_string(Table.Columns.size()) + " columns, " + std::to_string(Table.Rows) +
                                   " rows) that is not under the \"##\" variable names: given as table \"" +
                                   Table.Name + "\"");
        Record.Tables.push_back(std::move(Table));
    }
    return Record;
}
