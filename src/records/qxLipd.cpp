// LiPD records: a zip (a BagIt bag) or its unzipped folder holding a JSON-LD file of metadata
// and one CSV file per table. Every layout from the first converters' (columns directly under
// the paleoData entry) to version 1.3 (measurementTable[], model[] with summary, ensemble and
// distribution tables) is read. The record's files, in its zip or folder, are reached through
// qxLipd_Files.h.
#include "qxColumnRoles.h"
#include "qxLipd_Files.h"
#include "qxRecordCells.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace qxLipdParts;

namespace {

// Cells of all loaded tables together (8 bytes each as numbers).
constexpr std::size_t MaxCells = 200'000'000;

// ---- JSON helpers ---------------------------------------------------------------------

std::string Str(const QJsonValue &V)
{
    // Numbers are printed with at most 15 significant digits, so 2003 gives "2003" and 0.1 gives
    // "0.1" without binary rounding tails. Null, arrays, objects and absent keys fall through to
    // the empty string, which callers read as "not given".
    if (V.isString())
        return V.toString().toStdString();
    if (V.isDouble())
        return QString::number(V.toDouble(), 'g', 15).toStdString();
    if (V.isBool())
        return V.toBool() ? "true" : "false";
    return {};
}

// The first of the keys with a non-empty text value.
std::string FirstText(const QJsonObject &O, std::initializer_list<const char *> Keys)
{
    // The order of the keys is the order of preference: a key whose value is blank does not stop
    // the search. Since Str also turns numbers into text, a year may be written as 2003 or "2003".
    for (const char *K : Keys) {
        const std::string S(TrimBlanks(Str(O.value(QLatin1String(K)))));
        if (!S.empty())
            return S;
    }
    return {};
}

// A number given as a JSON number, as text that ParseNumberCell accepts, or inside an object's
// "value", which is followed by recursion. Anything else gives NaN, so callers word their range
// tests so that NaN fails them.
double Number(const QJsonValue &V)
{
    if (V.isDouble())
        return V.toDouble();
    if (V.isString()) {
        double D = NAN;
        if (ParseNumberCell(V.toString().toStdString(), D))
            return D;
    }
    if (V.isObject()) // {"value": 12.3, "units": "deg"}
        return Number(V.toObject().value(QLatin1String("value")));
    return NAN;
}

// Passed to Objects to tell a single table from a dictionary of tables keyed by name. One of the
// three keys is enough, so a table with a file name but no declared columns still counts as a
// table.
bool LooksLikeTable(const QJsonObject &O)
{
    return O.contains(QLatin1String("columns")) || O.contains(QLatin1String("filename")) ||
           O.contains(QLatin1String("tableName"));
}

// The objects of a value that may be a list of them, one of them, or a dictionary of them
// keyed by name (older files).
std::vector<QJsonObject> Objects(const QJsonValue &V, bool (*IsOne)(const QJsonObject &))
{
    std::vector<QJsonObject> Out;
    // A list is taken as it is, leaving out elements that are not objects; IsOne is asked only
    // when the value is itself an object. An absent or null value gives an empty list, so callers
    // can loop without testing first.
    if (V.isArray()) {
        for (const QJsonValue &E : V.toArray())
            if (E.isObject())
                Out.push_back(E.toObject());
    } else if (V.isObject()) {
        const QJsonObject O = V.toObject();
        if (IsOne(O)) {
            Out.push_back(O);
        } else {
            // QJsonObject keeps its keys sorted, so the entries come in key order rather than in
            // the order of the file: "table10" comes before "table2". Positions numbered by the
            // callers follow that order.
            for (auto It = O.begin(); It != O.end(); ++It)
                if (It.value().isObject())
                    Out.push_back(It.value().toObject());
        }
    }
    return Out;
}

// Tells one paleoData or chronData entry from a dictionary of entries. "columns" and "filename"
// are among the keys because an entry may itself be the table, which ReadSection then passes to
// AddTable directly.
bool LooksLikeSection(const QJsonObject &O)
{
    static const char *const Keys[] = {"measurementTable",
                                       "paleoMeasurementTable",
                                       "chronMeasurementTable",
                                       "model",
                                       "paleoModel",
                                       "chronModel",
                                       "columns",
                                       "filename"};
    for (const char *K : Keys)
        if (O.contains(QLatin1String(K)))
            return true;
    return false;
}

// Tells one model from a dictionary of models in Objects. "method" lets a model that carries its
// description but none of the listed tables be taken as one model.
bool LooksLikeModel(const QJsonObject &O)
{
    static const char *const Keys[] = {"summaryTable",    "ensembleTable",   "distributionTable",
                                       "chronModelTable", "paleoModelTable", "calibratedAges",
                                       "method"};
    for (const char *K : Keys)
        if (O.contains(QLatin1String(K)))
            return true;
    return false;
}

// "https://doi.org/10.1029/x", "doi:10.1029/x" and the misspelt "oi:10.1191/x" give "10.1029/x".
std::string CleanDoi(std::string_view S)
{
    // Whatever stands before the first "10." is dropped, so the prefix need not be known. The
    // result ends at a blank, tab or comma: "doi:10.1029/x, 10.1191/y" gives "10.1029/x". Text
    // without "10." gives an empty string, on which PubDoi looks further.
    S = TrimBlanks(S);
    const std::size_t At = S.find("10.");
    if (At == std::string_view::npos)
        return {};
    S = S.substr(At);
    std::size_t End = 0;
    while (End < S.size() && S[End] != ' ' && S[End] != '\t' && S[End] != ',')
        ++End;
    return std::string(S.substr(0, End));
}

// The publication's own key is tried first, then its "identifier" entries in order until one
// yields a DOI. An entry without a type is tried too, because CleanDoi returns nothing for text
// that has no "10." in it.
std::string PubDoi(const QJsonObject &Pub)
{
    std::string Doi = CleanDoi(FirstText(Pub, {"doi", "DOI"}));
    if (!Doi.empty())
        return Doi;
    const QJsonValue Id = Pub.value(QLatin1String("identifier"));
    std::vector<QJsonObject> Ids = Objects(Id, [](const QJsonObject &O) { return O.contains(QLatin1String("id")); });
    for (const QJsonObject &I : Ids) {
        const std::string Type = Lowered(Str(I.value(QLatin1String("type"))));
        if (Type.empty() || Type == "doi") {
            Doi = CleanDoi(FirstText(I, {"id", "url"}));
            if (!Doi.empty())
                return Doi;
        }
    }
    return {};
}

// Authors may be one text, kept as written, or a list mixing plain texts and objects with a
// "name". [{"name": "A"}, "B"] gives "A; B"; nameless entries are skipped without leaving a stray
// separator.
std::string Authors(const QJsonValue &V)
{
    if (V.isString())
        return std::string(TrimBlanks(V.toString().toStdString()));
    std::string Out;
    if (V.isArray())
        for (const QJsonValue &A : V.toArray()) {
            std::string Name = A.isObject() ? FirstText(A.toObject(), {"name"}) : std::string(TrimBlanks(Str(A)));
            if (Name.empty())
                continue;
            if (!Out.empty())
                Out += "; ";
            Out += Name;
        }
    return Out;
}

// A publication's citation: its own "citation", else "Authors (year): Title. Journal,
// volume, pages".
std::string PubCitation(const QJsonObject &Pub)
{
    std::string C = FirstText(Pub, {"citation", "reference"});
    if (!C.empty())
        return C;
    const std::string Author = Authors(Pub.value(QLatin1String("author")));
    const std::string Title = FirstText(Pub, {"title"});
    // An empty result makes TReader::Read try the next publication, so a journal or a year alone
    // must not count as a citation.
    if (Author.empty() && Title.empty())
        return {};
    const std::string Year = FirstText(Pub, {"year", "pubYear"});
    if (!Author.empty()) {
        C = Author;
        if (!Year.empty())
            C += " (" + Year + ")";
        if (!Title.empty())
            C += ": " + Title;
    } else {
        C = Title;
        if (!Year.empty())
            C += " (" + Year + ")";
    }
    // Journal, volume and pages are joined by commas, skipping the empty ones. Author A, year
    // 2003, title T, journal J and pages 1-9 without a volume give "A (2003): T. J, 1-9"; without
    // the author the year follows the title, "T (2003). J, 1-9".
    std::string Tail;
    for (const std::string &Part :
         {FirstText(Pub, {"journal", "Journal"}), FirstText(Pub, {"volume"}), FirstText(Pub, {"pages", "page"})})
        if (!Part.empty())
            Tail += (Tail.empty() ? "" : ", ") + Part;
    if (!Tail.empty())
        C += ". " + Tail;
    return C;
}

// "None", "unitless", "NA" say there is no unit.
std::string CleanUnit(std::string U)
{
    // The lowered copy serves the comparisons only. The unit returned keeps its own case, since
    // case can carry meaning in a unit ("mM" and "MM" differ).
    const std::string L = Lowered(TrimBlanks(U));
    if (L.empty() || L == "none" || L == "unitless" || L == "na" || L == "n/a" || L == "null" || L == "nan" ||
        IsCommentNotUnit(L))
        return {};
    return std::string(TrimBlanks(U));
}

// A column's role and age kind, by the words every reader's columns are judged by.
void SetRole(TRecordColumn &Col)
{
    // Name, Unit and Description must be filled in before this call, as the decision rests on all
    // three.
    const TColumnRole R = DecideColumnRole(Col.Name, Col.Unit, Col.Description);
    Col.Role = R.Role;
    Col.AgeKind = R.AgeKind;
}

// ---- CSV ------------------------------------------------------------------------------

// The cells of the CSV columns a table needs: comma-separated lines without a header,
// values maybe in double quotes (a doubled quote inside stands for one). Quotes are taken
// within a line only, since LiPD writers do not quote text reliably.
struct TCsv {
    // Cells holds views into Bytes and Unquoted, not copies. Bytes must not change after ParseCsv,
    // and the struct must stay where it is until the cells have been turned into column values.
    std::string Bytes;
    // A deque, because adding at its end leaves the earlier strings in place. A vector would move
    // them when it grows, and views of short strings stored inside the string object would then
    // dangle.
    std::deque<std::string> Unquoted;                           // cells whose doubled quotes were undone
    std::map<std::size_t, std::vector<std::string_view>> Cells; // by column, from 0
    std::vector<std::size_t> RowLines;                          // each row's line number
    std::size_t Width = 0;                                      // the most cells in a row
};

// Goes over the text once and stores cells for the Wanted columns only, numbered from 0. Other
// columns are still walked, since their commas and quotes decide where the later cells start and
// how wide the file is.
void ParseCsv(TCsv &Csv, const std::set<std::size_t> &Wanted, std::size_t CellBudget, const std::string &Where)
{
    // An entry is made for each wanted column up front, so finding a column in Cells doubles as
    // the test for "wanted". A wanted column that the file lacks keeps an empty list.
    for (const std::size_t W : Wanted)
        Csv.Cells[W];
    std::string_view Rest = Csv.Bytes;
    if (Rest.substr(0, 3) == "\xEF\xBB\xBF")
        Rest.remove_prefix(3);
    std::size_t LineNo = 0;
    std::size_t Cells = 0;
    while (!Rest.empty()) {
        // Without a further newline End is npos and the substr takes the remainder, so a last line
        // without a line end is read too. A newline at the very end leaves Rest empty and adds no
        // row.
        const std::size_t End = Rest.find('\n');
        std::string_view Line = Rest.substr(0, End);
        Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
        ++LineNo;
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        if (TrimBlanks(Line).empty())
            continue;
        std::size_t Col = 0;
        std::size_t Pos = 0;
        const std::size_t Row = Csv.RowLines.size();
        // One turn for each cell. After a comma at the end of the line Pos equals the line's
        // length, and one more empty cell is read: "1,2," has three cells.
        while (true) {
            std::string_view Cell;
            std::size_t Next = std::string_view::npos; // where the next cell starts
            // P looks past blanks for an opening quote. Pos stays at the cell's true start, which
            // the unquoted cases use, so their leading blanks are kept.
            std::size_t P = Pos;
            while (P < Line.size() && (Line[P] == ' ' || Line[P] == '\t'))
                ++P;
            if (P < Line.size() && Line[P] == '"') {
                // A quoted cell ends at a quote followed by a comma or the end of the line.
                std::size_t Q = P + 1;
                bool Doubled = false;
                std::size_t Close = std::string_view::npos;
                while (Q < Line.size()) {
                    if (Line[Q] == '"') {
                        // Doubled quotes are stepped over in pairs before the test for a closing
                        // quote. In "a ""b""",2 the pairs around b are passed, and the quote
                        // before the comma closes the cell.
                        if (Q + 1 < Line.size() && Line[Q + 1] == '"') {
                            Doubled = true;
                            Q += 2;
                            continue;
                        }
                        std::size_t A = Q + 1;
                        while (A < Line.size() && (Line[A] == ' ' || Line[A] == '\t'))
                            ++A;
                        // A quote followed by other text does not end the cell: "5" core",2 gives
                        // the cell 5" core, then 2. Blanks between the closing quote and the comma
                        // are allowed and dropped.
                        if (A == Line.size() || Line[A] == ',') {
                            Close = Q;
                            Next = A == Line.size() ? std::string_view::npos : A + 1;
                            break;
                        }
                    }
                    ++Q;
                }
                if (Close == std::string_view::npos) {
                    // No closing quote where a cell ends: the quote is part of the text and
                    // the cell ends at the next comma, as if unquoted.
                    const std::size_t Comma = Line.find(',', Pos);
                    Cell = Line.substr(Pos, Comma == std::string_view::npos ? std::string_view::npos : Comma - Pos);
                    Next = Comma == std::string_view::npos ? std::string_view::npos : Comma + 1;
                    // The text is now taken as written, so quotes doubled in it must not be undone
                    // below. The line "abc,2 gives a cell that keeps its opening quote, then the
                    // cell 2.
                    Doubled = false;
                } else {
                    Cell = Line.substr(P + 1, Close - P - 1);
                }
                // Only a wanted cell with doubled quotes needs a changed copy; other cells stay
                // views into Bytes. The loop copies the first quote of a pair and skips the
                // second, so a ""b"" becomes a "b".
                if (Doubled && Csv.Cells.count(Col) != 0) {
                    std::string U;
                    for (std::size_t I = 0; I < Cell.size(); ++I) {
                        U += Cell[I];
                        if (Cell[I] == '"' && I + 1 < Cell.size() && Cell[I + 1] == '"')
                            ++I;
                    }
                    Csv.Unquoted.push_back(std::move(U));
                    Cell = Csv.Unquoted.back();
                }
            } else {
                const std::size_t Comma = Line.find(',', Pos);
                Cell = Line.substr(Pos, Comma == std::string_view::npos ? std::string_view::npos : Comma - Pos);
                Next = Comma == std::string_view::npos ? std::string_view::npos : Comma + 1;
            }
            const auto Found = Csv.Cells.find(Col);
            if (Found != Csv.Cells.end()) {
                // The budget is tested as cells arrive, so a file that is too large stops the read
                // before more is stored. CellBudget is what earlier tables left over, while the
                // message names the limit for the whole record.
                if (++Cells > CellBudget)
                    throw ERecordError(Where + ": the record's tables hold more than " + std::to_string(MaxCells) +
                                       " cells; not read");
                // Rows too short to reach this column left nothing in it, and the resize fills
                // them with empty cells to keep index and row equal. If rows 0 and 1 lacked the
                // column, row 2 first adds two empty cells and then lands at index 2. It cannot
                // shrink the list, which gains at most one cell a row.
                Found->second.resize(Row);
                Found->second.push_back(Cell);
            }
            ++Col;
            if (Next == std::string_view::npos)
                break;
            Pos = Next;
        }
        // Rows may differ in length; the widest decides whether a declared column exists. The
        // row's line number goes in after its cells, because Row was taken from the size of
        // RowLines before it.
        Csv.Width = std::max(Csv.Width, Col);
        Csv.RowLines.push_back(LineNo);
    }
}

// ---- The record ----------------------------------------------------------------------

struct TReader {
    // Works on one record: Read fills Record from the metadata and AddTable fetches the CSV files
    // through Files. Files, Options and Record are references and must outlive the reader.
    TLipdFiles &Files;
    std::string JsonLd; // the JSON-LD file's path inside the record
    const TRecordReadOptions &Options;
    TRecord &Record;
    // Shared by all tables loaded for the record: AddTable lowers it after each CSV file and hands
    // the remainder to ParseCsv as the next budget.
    std::size_t CellsLeft = MaxCells;
    // Filled by CsvPath the first time a file is not found under the path given for it, so records
    // with correct paths never build it.
    std::map<std::string, std::string> ByBaseName; // every file by its name without folders

    // Where a table's CSV file is: beside the JSON-LD file, else anywhere in the record by
    // the same name.
    std::string CsvPath(const std::string &File, const std::string &Table)
    {
        // Both kinds of slash and a drive letter such as "C:" count, since metadata may have been
        // written on Windows. The check looks at the name alone, whatever system this runs on.
        const bool Absolute =
            !File.empty() && (File.front() == '/' || File.front() == '\\' || (File.size() > 1 && File[1] == ':'));
        bool Up = false;
        std::string Part;
        // The added "/" closes the last part, so a name ending in ".." is caught as well. Only a
        // whole part counts: "a/../b.csv" is refused, while "a..b.csv" is an ordinary name.
        for (const char C : File + "/") {
            if (C == '/' || C == '\\') {
                Up = Up || Part == "..";
                Part.clear();
            } else {
                Part += C;
            }
        }
        if (Absolute || Up)
            throw ERecordError(Files.Describe(JsonLd) + ": the table \"" + Table + "\" names the file \"" + File +
                               "\", which is outside the record; not read");
        const std::string Beside = DirName(JsonLd) + File;
        if (Files.Has(Beside))
            return Beside;
        // The name may also be given from the record's top instead of from the JSON-LD file's
        // folder. The search by base name comes last, because the same name can occur in several
        // folders.
        if (Files.Has(File))
            return File;
        const std::string Base = BaseName(File);
        if (ByBaseName.empty())
            for (const std::string &N : Files.Names())
                ByBaseName.emplace(BaseName(N), N); // the first of a name
        const auto Found = ByBaseName.find(Base);
        if (Found != ByBaseName.end())
            return Found->second;
        // Nothing in this reader catches the error, so one table whose file is missing ends the
        // read of the whole record. Tables that are not loaded never get here.
        throw ERecordError(Files.Describe(Beside) + ": the CSV file of the table \"" + Table +
                           "\" named in the metadata is not in the record");
    }

    // Takes the name and the declared columns from the metadata, then either lists the columns
    // alone (Load false) or fills them from the CSV file. Position, such as "paleo1 measurement
    // 2", is the name of last resort, after "tableName" and the file's name without ".csv".
    void AddTable(const QJsonObject &T, const std::string &Kind, const std::string &Position, bool Load)
    {
        TRecordTable Table;
        Table.Kind = Kind;
        const std::string File = FirstText(T, {"filename"});
        std::string Name = FirstText(T, {"tableName"});
        if (Name.empty() && !File.empty()) {
            Name = BaseName(File);
            if (EndsWithNoCase(Name, ".csv"))
                Name.resize(Name.size() - 4);
        }
        if (Name.empty())
            Name = Position;
        Table.Name = Name;
        // Taken with Str, not FirstText, so the text is not trimmed. A marker given as the number
        // -999 becomes "-999", the form in which it can be compared with cells.
        const std::string Missing = Str(T.value(QLatin1String("missingValue")));

        // The declared columns, each with its CSV column numbers (1-based; a list for the
        // members of an ensemble).
        struct TDeclared {
            std::string Name;
            std::string Unit;
            std::string Description;
            std::vector<std::size_t> Numbers;
        };
        std::vector<TDeclared> Declared;
        const std::vector<QJsonObject> Columns = Objects(T.value(QLatin1String("columns")), [](const QJsonObject &O) {
            return O.contains(QLatin1String("number"));
        });
        std::size_t BadNumbers = 0;
        for (std::size_t I = 0; I < Columns.size(); ++I) {
            const QJsonObject &C = Columns[I];
            TDeclared D;
            D.Name = FirstText(C, {"variableName", "shortName", "parameter", "name"});
            if (D.Name.empty())
                D.Name = "column " + std::to_string(I + 1);
            D.Unit = CleanUnit(FirstText(C, {"units", "unit"}));
            D.Description = FirstText(C, {"description", "longName"});
            const QJsonValue N = C.value(QLatin1String("number"));
            const auto Take = [&](const QJsonValue &V) {
                const double X = Number(V);
                // Whole numbers from 1 to 1e9 pass; NaN fails the first comparison. The lower
                // bound keeps the later N - 1 from wrapping round, the upper one keeps the cast in
                // range. 3 and "3" are taken, while 0 and 2.5 are counted as bad.
                if (X >= 1 && X <= 1e9 && X == std::floor(X))
                    D.Numbers.push_back(static_cast<std::size_t>(X));
                else
                    ++BadNumbers;
            };
            if (N.isArray()) {
                for (const QJsonValue &E : N.toArray())
                    Take(E);
            } else if (N.isUndefined() || N.isNull()) {
                D.Numbers.push_back(I + 1); // in the order declared
            } else {
                Take(N);
            }
            // None of the given numbers could be used, or the list was empty, so there is no CSV
            // column to read. The bad numbers are already counted for the note below.
            if (D.Numbers.empty())
                continue;
            Declared.push_back(std::move(D));
        }
        if (BadNumbers > 0)
            Record.Notes.push_back("table \"" + Name + "\": " + std::to_string(BadNumbers) +
                                   " column numbers in the metadata are not column numbers and are left out");

        // The CSV file is not touched here, so it may be missing and costs nothing from CellsLeft.
        // An ensemble stays a single column, with "1000 ensemble members", say, added to its
        // description, where loading would make 1000 columns.
        if (!Load) {
            Table.Loaded = false;
            for (const TDeclared &D : Declared) {
                TRecordColumn Col;
                Col.Name = D.Name;
                Col.Unit = D.Unit;
                Col.Description = D.Description;
                if (D.Numbers.size() > 1)
                    Col.Description +=
                        (Col.Description.empty() ? "" : "; ") + std::to_string(D.Numbers.size()) + " ensemble members";
                SetRole(Col);
                Table.Columns.push_back(std::move(Col));
            }
            // Done once the table's columns are all in place, since a name can only be judged
            // against the others.
            MakeColumnNamesUnique(Table.Columns);
            Push(std::move(Table));
            return;
        }
        if (File.empty()) {
            Record.Notes.push_back("table \"" + Name + "\" names no CSV file and is left out");
            return;
        }
        const std::string Path = CsvPath(File, Name);
        TCsv Csv;
        Csv.Bytes = Files.Read(Path);
        // Declared numbers count from 1 and ParseCsv's from 0, so number 1 asks for column 0. As a
        // set it holds a number declared twice once, and its cells are stored and counted once.
        std::set<std::size_t> Wanted;
        for (const TDeclared &D : Declared)
            for (const std::size_t N : D.Numbers)
                Wanted.insert(N - 1);
        ParseCsv(Csv, Wanted, CellsLeft, Files.Describe(Path));
        Table.Rows = Csv.RowLines.size();
        // Charges full columns, including cells that short rows lack: 1000 rows with 3 wanted
        // columns take 3000. That product can exceed what ParseCsv counted, and the min keeps the
        // unsigned subtraction from wrapping round to a huge budget.
        CellsLeft -= std::min(CellsLeft, Table.Rows * Wanted.size());

        std::vector<std::string> Dropped;
        for (const TDeclared &D : Declared) {
            std::size_t Absent = 0;
            for (const std::size_t N : D.Numbers) {
                // Width is the number of cells in the longest row, so with 4 cells number 5 is in
                // no row at all. A column that only some rows lack is kept, with empty cells
                // there.
                if (N > Csv.Width) {
                    ++Absent;
                    continue;
                }
                // Each member of an ensemble becomes a column of its own under the same name;
                // MakeColumnNamesUnique tells them apart afterwards.
                TRecordColumn Col;
                Col.Name = D.Name;
                Col.Unit = D.Unit;
                Col.Description = D.Description;
                SetRole(Col);
                std::vector<std::string_view> &Cells = Csv.Cells[N - 1];
                // Csv.Cells may be shorter than the table when the last rows lack this column, so
                // the row count is passed along with the cells. Csv has to be alive here, as the
                // cells are views into it.
                const TCellWords Words = FillColumnCells(Col, Cells, Table.Rows, Missing, NameSuggestsText(Col.Name));
                // Words counts rows from 0; RowLines turns the row into the line of the CSV file
                // that the user can look up.
                if (Words.Count > 0)
                    Record.Notes.push_back("table \"" + Name + "\", column \"" + Col.Name + "\": " +
                                           WordsNote(Words, "line " + std::to_string(Csv.RowLines[Words.FirstRow])));
                if (Words.Infinite > 0 && Col.Numeric())
                    Record.Notes.push_back(
                        "table \"" + Name + "\", column \"" + Col.Name + "\": " +
                        InfiniteNote(Words, Files.Describe(Path) + ", line " +
                                                std::to_string(Csv.RowLines[Words.FirstInfiniteRow])));
                Table.Columns.push_back(std::move(Col));
            }
            // One entry for each declaration, however many members are absent: an ensemble "age"
            // that lacks three gives "age (3 members)", so the note stays short.
            if (Absent > 0)
                Dropped.push_back(D.Numbers.size() > 1 ? D.Name + " (" + std::to_string(Absent) + " members)" : D.Name);
        }
        if (!Dropped.empty()) {
            std::string List;
            for (const std::string &D : Dropped)
                List += (List.empty() ? "" : ", ") + D;
            Record.Notes.push_back("table \"" + Name + "\": " + List + (Dropped.size() == 1 ? " is" : " are") +
                                   " declared in the metadata but not in the CSV file (" + std::to_string(Csv.Width) +
                                   " columns) and left out");
        }
        MakeColumnNamesUnique(Table.Columns);
        Push(std::move(Table));
    }

    void Push(TRecordTable Table) { Record.Tables.push_back(std::move(Table)); }

    // Section is "paleo" or "chron" and is also the start of the older keys, such as "paleoData"
    // and "paleoMeasurementTable". Tables are added entry by entry: measurements first, then each
    // model's summary, ensemble and distribution tables.
    void ReadSection(const QJsonObject &Root, const std::string &Section)
    {
        const std::vector<QJsonObject> Entries =
            Objects(Root.value(QString::fromStdString(Section + "Data")), LooksLikeSection);
        for (std::size_t I = 0; I < Entries.size(); ++I) {
            const QJsonObject &E = Entries[I];
            const std::string At = Section + std::to_string(I + 1);
            if (E.contains(QLatin1String("columns")) && !E.contains(QLatin1String("measurementTable")))
                AddTable(E, Section, At + " measurement 1", true); // the first converters' layout
            // The counter runs on over both spellings of the key, so tables found under either get
            // different positions. The counters for models and their tables below work the same
            // way.
            std::size_t Measurement = 0;
            for (const std::string &Key : {std::string("measurementTable"), Section + "MeasurementTable"})
                for (const QJsonObject &T : Objects(E.value(QString::fromStdString(Key)), LooksLikeTable))
                    AddTable(T, Section, At + " measurement " + std::to_string(++Measurement), true);
            std::size_t M = 0;
            for (const std::string &Key : {std::string("model"), Section + "Model"})
                for (const QJsonObject &Model : Objects(E.value(QString::fromStdString(Key)), LooksLikeModel)) {
                    const std::string ModelAt = At + " model " + std::to_string(++M);
                    // Summary tables get the section as their kind and are loaded in any case,
                    // like measurements. Ensemble and distribution tables have kinds of their own
                    // and are loaded only if Options.LoadEnsembles is set; otherwise just their
                    // columns are listed.
                    std::size_t S = 0;
                    for (const std::string &K : {std::string("summaryTable"), Section + "ModelTable"})
                        for (const QJsonObject &T : Objects(Model.value(QString::fromStdString(K)), LooksLikeTable))
                            AddTable(T, Section, ModelAt + " summary " + std::to_string(++S), true);
                    std::size_t En = 0;
                    for (const std::string &K : {std::string("ensembleTable"), Section + "EnsembleTable"})
                        for (const QJsonObject &T : Objects(Model.value(QString::fromStdString(K)), LooksLikeTable))
                            AddTable(T, "ensemble", ModelAt + " ensemble " + std::to_string(++En),
                                     Options.LoadEnsembles);
                    std::size_t D = 0;
                    for (const char *K : {"distributionTable", "calibratedAges", "calibratedAge"})
                        for (const QJsonObject &T : Objects(Model.value(QLatin1String(K)), LooksLikeTable))
                            AddTable(T, "distribution", ModelAt + " distribution " + std::to_string(++D),
                                     Options.LoadEnsembles);
                }
        }
    }

    void Read(const QJsonObject &Root)
    {
        const std::string Version = FirstText(Root, {"lipdVersion", "liPDVersion", "LiPDVersion", "LipdVersion"});
        Record.Format = Version.empty() ? "LiPD" : "LiPD " + Version;
        Record.Title = FirstText(Root, {"dataSetName", "studyName"});

        // toObject gives an empty object for a missing or unsuitable value, so the lookups below
        // need no tests of their own and end in empty text or NaN.
        const QJsonObject Geo = Root.value(QLatin1String("geo")).toObject();
        const QJsonObject Props = Geo.value(QLatin1String("properties")).toObject();
        Record.Site = FirstText(Geo, {"siteName"});
        if (Record.Site.empty())
            Record.Site = FirstText(Props, {"siteName", "name"});
        QJsonValue Coords = Geo.value(QLatin1String("geometry")).toObject().value(QLatin1String("coordinates"));
        // Each turn goes one level down: none for a point, one for a line, two for a polygon. The
        // guard bounds the descent in oddly nested data.
        for (int Guard = 0;
             Guard < 4 && Coords.isArray() && !Coords.toArray().isEmpty() && Coords.toArray().first().isArray();
             ++Guard)
            Coords = Coords.toArray().first(); // the first point of a line or polygon
        if (Coords.isArray() && Coords.toArray().size() >= 2) {
            // GeoJSON puts the longitude first, then the latitude.
            Record.Longitude = Number(Coords.toArray().at(0));
            Record.Latitude = Number(Coords.toArray().at(1));
        } else {
            // Only a coordinate that is still NaN is looked up, so "geo" goes before its
            // "properties", separately for latitude and longitude.
            for (const QJsonObject &O : {Geo, Props}) {
                if (std::isnan(Record.Latitude))
                    Record.Latitude = Number(O.value(QLatin1String("latitude")));
                if (std::isnan(Record.Longitude))
                    Record.Longitude = Number(O.value(QLatin1String("longitude")));
            }
        }
        // Written as "not within" so that NaN fails too. Half a position is of no use, so latitude
        // 95 with longitude 10 clears both and leaves a note; if neither was given there is no
        // note. Up to 360 is allowed for longitudes counted eastwards from 0.
        if (!(std::fabs(Record.Latitude) <= 90) || !(std::fabs(Record.Longitude) <= 360)) {
            if (!std::isnan(Record.Latitude) || !std::isnan(Record.Longitude))
                Record.Notes.push_back("the position given is out of range and is left out");
            Record.Latitude = NAN;
            Record.Longitude = NAN;
        }

        // The first publication gives the citation; the DOI is its own or the next one's.
        const std::vector<QJsonObject> Pubs =
            Objects(Root.value(QLatin1String("pub")), [](const QJsonObject &) { return true; });
        // Each field keeps the first value found, so citation and DOI can come from different
        // publications. A publication's title serves as the record's only when the data set has no
        // name.
        for (const QJsonObject &P : Pubs) {
            if (Record.Citation.empty())
                Record.Citation = PubCitation(P);
            if (Record.Doi.empty())
                Record.Doi = PubDoi(P);
            if (Record.Title.empty())
                Record.Title = FirstText(P, {"title"});
        }

        const std::string Archive = FirstText(Root, {"archiveType"});
        if (!Archive.empty())
            Record.ArchiveType = Archive;

        ReadSection(Root, "paleo");
        ReadSection(Root, "chron");

        // Done after both sections, because a paleo and a chron table can share a name. The names
        // go back by index, so MakeNamesUnique has to keep their number and order. Notes added
        // earlier hold the names from before this step.
        std::vector<std::string> Names;
        for (const TRecordTable &T : Record.Tables)
            Names.push_back(T.Name);
        MakeNamesUnique(Names);
        for (std::size_t I = 0; I < Names.size(); ++I)
            Record.Tables[I].Name = std::move(Names[I]);
    }
};

// The JSON with NaN, Infinity and -Infinity outside strings replaced by null.
std::string WithoutBareNonNumbers(const std::string &Json)
{
    // Copies the text while tracking whether it is inside a string, so {"NaN": NaN} becomes
    // {"NaN": null}.
    std::string Out;
    Out.reserve(Json.size());
    bool InString = false;
    for (std::size_t I = 0; I < Json.size(); ++I) {
        const char C = Json[I];
        if (InString) {
            Out += C;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string.
            if (C == '\\' && I + 1 < Json.size())
                Out += Json[++I];
            else if (C == '"')
                InString = false;
            continue;
        }
        if (C == '"') {
            InString = true;
            Out += C;
            continue;
        }
        const std::string_view Rest = std::string_view(Json).substr(I);
        bool Replaced = false;
        for (const std::string_view W :
             {std::string_view("-Infinity"), std::string_view("Infinity"), std::string_view("NaN")})
            if (Rest.substr(0, W.size()) == W) {
                Out += "null";
                I += W.size() - 1;
                Replaced = true;
                break;
            }
        if (!Replaced)
            Out += C;
    }
    return Out;
}

// Reads the record of Files from its JSON-LD file: Named where the user named one, else the
// one FindJsonLd chooses.
TRecord ReadLipd(const std::string &FileName, TLipdFiles &Files, const TRecordReadOptions &Options,
                 const std::string &Named = {})
{
    // Filled by FindJsonLd with the .jsonld files not chosen. When the caller names the file it
    // stays empty, and no note about several files is added.
    std::vector<std::string> Others;
    const std::string JsonLd = Named.empty() ? FindJsonLd(Files.Names(), Others) : Named;
    if (JsonLd.empty())
        throw ERecordError(FileName + ": not a LiPD record: it holds no .jsonld file");
    TRecord Record;
    Record.FileName = FileName;
    if (!Others.empty())
        Record.Notes.push_back("the record holds " + std::to_string(Others.size() + 1) + " .jsonld files; " + JsonLd +
                               " is read");

    std::string Json = Files.Read(JsonLd);
    if (std::string_view(Json).substr(0, 3) == "\xEF\xBB\xBF")
        Json.erase(0, 3);
    QJsonParseError Error{};
    // fromRawData wraps the bytes without copying them, so Json must stay alive and unchanged
    // during the parse. It is also needed afterwards to count lines for an error.
    QJsonDocument Doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(Json.data(), static_cast<qsizetype>(Json.size())), &Error);
    if (Error.error != QJsonParseError::NoError) {
        // Writers that put NaN and Infinity as bare words (not JSON): read them as null.
        std::string Plain = WithoutBareNonNumbers(Json);
        // Without a change a second parse would fail in the same way. If the changed text fails
        // too, Error still describes the first parse, whose offset belongs to Json and not to the
        // longer or shorter Plain.
        if (Plain != Json) {
            QJsonParseError Again{};
            QJsonDocument D2 = QJsonDocument::fromJson(
                QByteArray::fromRawData(Plain.data(), static_cast<qsizetype>(Plain.size())), &Again);
            if (Again.error == QJsonParseError::NoError) {
                Doc = std::move(D2);
                Error = Again;
                Record.Notes.push_back(Files.Describe(JsonLd) +
                                       ": NaN and Infinity written as bare words are read as empty");
            }
        }
    }
    if (Error.error != QJsonParseError::NoError) {
        const std::size_t At = std::min(Json.size(), static_cast<std::size_t>(std::max(0, Error.offset)));
        const std::size_t Line =
            1 +
            static_cast<std::size_t>(std::count(Json.begin(), Json.begin() + static_cast<std::ptrdiff_t>(At), '\n'));
        throw ERecordError(Files.Describe(JsonLd) + ", line " + std::to_string(Line) +
                           ": the metadata is not valid JSON (" + Error.errorString().toStdString() + ")");
    }
    if (!Doc.isObject())
        throw ERecordError(Files.Describe(JsonLd) + ": the metadata is not a JSON object");

    // The braces fill the members in the order TReader declares them, so a member moved or added
    // there must be matched here.
    TReader Reader{Files, JsonLd, Options, Record, MaxCells, {}};
    Reader.Read(Doc.object());
    // The last resort, after the data set's name and the publications' titles: "data/core1.lpd"
    // gives "core1".
    if (Record.Title.empty()) {
        std::string Stem = BaseName(FileName);
        if (EndsWithNoCase(Stem, ".lpd"))
            Stem.resize(Stem.size() - 4);
        else if (EndsWithNoCase(Stem, ".jsonld"))
            Stem.resize(Stem.size() - 7);
        Record.Title = Stem;
    }
    return Record;
}

} // namespace

// Tells only that the bytes start like a zip; whether it holds a .jsonld file is found out by
// ReadLipd, which throws if not. Input shorter than four bytes compares unequal and gives false.
bool IsLipdZip(std::string_view Bytes)
{
    // A zip's local file header, or the end record of an empty zip.
    return Bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
           Bytes.substr(0, 4) == std::string_view("PK\x05\x06", 4);
}

TRecord ReadLipdZip(const std::string &FileName, std::string_view Bytes, const TRecordReadOptions &Options)
{
    const std::unique_ptr<TLipdFiles> Files = OpenZipFiles(FileName, Bytes);
    return ReadLipd(FileName, *Files, Options);
}

bool IsLipdFolder(const std::string &Folder)
{
    // The overload with an error code does not throw, so a path that is missing or cannot be
    // examined gives false. A folder counts if FindJsonLd picks a file from its listing; the
    // metadata itself is not parsed.
    std::error_code Ec;
    if (!std::filesystem::is_directory(Folder, Ec))
        return false;
    std::vector<std::string> Others;
    return !FindJsonLd(FolderFiles(Folder), Others).empty();
}

TRecord ReadLipdFolder(const std::string &Folder, const TRecordReadOptions &Options)
{
    // Here a path that is not a folder is an error with a message, where IsLipdFolder just answers
    // false.
    std::error_code Ec;
    if (!std::filesystem::is_directory(Folder, Ec))
        throw ERecordError("cannot read " + Folder + ": it is not a folder");
    const std::unique_ptr<TLipdFiles> Files = OpenFolderFiles(Folder);
    // The record is named by the folder's own name, which a trailing "/" would hide.
    std::string Name = Folder;
    // "data/core1/" becomes "data/core1", from which the title "core1" can be taken. The size test
    // keeps the root folder "/" from becoming empty.
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    return ReadLipd(Name, *Files, Options);
}

TRecord ReadLipdJsonLd(const std::string &JsonLdFile, const TRecordReadOptions &Options)
{
    // "data/a.jsonld" splits into the folder "data/" and the name "a.jsonld"; a name without a
    // slash is looked for in the current folder. Passing the name on to ReadLipd bypasses
    // FindJsonLd, so other .jsonld files beside it do not change which one is read.
    const std::size_t Slash = JsonLdFile.rfind('/');
    const std::string Folder = Slash == std::string::npos ? std::string(".") : JsonLdFile.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? JsonLdFile : JsonLdFile.substr(Slash + 1);
    const std::unique_ptr<TLipdFiles> Files = OpenFolderFiles(Folder, Name);
    return ReadLipd(JsonLdFile, *Files, Options, Name);
}
