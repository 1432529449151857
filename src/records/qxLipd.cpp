// LiPD records: a zip (a BagIt bag) or its unzipped folder holding a JSON-LD file of metadata
// and one CSV file per table. Every layout from the first converters' (columns directly under
// the paleoData entry) to version 1.3 (measurementTable[], model[] with summary, ensemble and
// distribution tables) is read.
#include "qxColumnRoles.h"
#include "qxRecordCells.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"
#include "qxRecordText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <zip.h>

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
#include <sys/stat.h>
#include <vector>

namespace {

// No member of a zip (nor file of a folder) is read past this size, whatever the zip says
// about it; all the files of one record together not past the second.
constexpr std::size_t MaxMemberBytes = std::size_t(512) << 20;
constexpr std::size_t MaxRecordBytes = std::size_t(2) << 30;
// Cells of all loaded tables together (8 bytes each as numbers).
constexpr std::size_t MaxCells = 200'000'000;
// How deep and how wide a folder is searched for the JSON-LD file.
constexpr int MaxFolderDepth = 4;
constexpr std::size_t MaxFolderEntries = 20000;

std::string Lowered(std::string_view S)
{
    std::string Out(S);
    for (char &C : Out)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

bool EndsWithNoCase(std::string_view S, std::string_view Suffix)
{
    return S.size() >= Suffix.size() && Lowered(S.substr(S.size() - Suffix.size())) == Suffix;
}

std::string BaseName(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

std::string DirName(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash + 1));
}

std::size_t PathDepth(std::string_view Path)
{
    return static_cast<std::size_t>(std::count(Path.begin(), Path.end(), '/'));
}

// ---- The record's files: the members of a zip or the files of a folder ----------------

class TLipdFiles {
public:
    virtual ~TLipdFiles() = default;
    // Every file, by its path inside the record with "/" between folders.
    const std::vector<std::string> &Names() const { return AllNames; }
    bool Has(const std::string &Name) const { return Index.count(Name) != 0; }
    // The file's bytes; throws ERecordError naming it when it cannot be read.
    std::string Read(const std::string &Name)
    {
        // (A member that declares more than a member may have is refused by ReadMember.)
        if (const std::size_t Declared = DeclaredSize(Name);
            Declared <= MaxMemberBytes && ReadSoFar + Declared > MaxRecordBytes)
            throw ERecordError(Describe(Name) + ": the record's files together are larger than " +
                               std::to_string(MaxRecordBytes >> 20) + " MB; not read");
        std::string Bytes = ReadMember(Name);
        ReadSoFar += Bytes.size();
        if (ReadSoFar > MaxRecordBytes)
            throw ERecordError(Describe(Name) + ": the record's files together are larger than " +
                               std::to_string(MaxRecordBytes >> 20) + " MB; not read");
        return Bytes;
    }
    // How a message names the file.
    virtual std::string Describe(const std::string &Name) const = 0;

protected:
    virtual std::string ReadMember(const std::string &Name) = 0;
    // The size the file says it has before it is read (a zip member's header); 0 when unknown.
    virtual std::size_t DeclaredSize(const std::string &) const { return 0; }
    void Add(std::string Name, std::size_t Id)
    {
        if (Index.emplace(Name, Id).second)
            AllNames.push_back(std::move(Name));
    }
    std::size_t IdOf(const std::string &Name) const { return Index.at(Name); }

private:
    std::vector<std::string> AllNames;
    std::map<std::string, std::size_t> Index;
    std::size_t ReadSoFar = 0;
};

std::string TooLarge(const std::string &Where)
{
    return Where + ": larger than " + std::to_string(MaxMemberBytes >> 20) + " MB; not read";
}

class TZipFiles : public TLipdFiles {
public:
    TZipFiles(const std::string &FileName, std::string_view Bytes) : FileName(FileName)
    {
        zip_error_t Err;
        zip_error_init(&Err);
        zip_source_t *Src = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &Err);
        if (Src == nullptr) {
            const std::string Why = zip_error_strerror(&Err);
            zip_error_fini(&Err);
            throw ERecordError(FileName + ": cannot be read as a zip: " + Why);
        }
        Zip = zip_open_from_source(Src, ZIP_RDONLY, &Err);
        if (Zip == nullptr) {
            zip_source_free(Src);
            const std::string Why = zip_error_strerror(&Err);
            zip_error_fini(&Err);
            throw ERecordError(FileName + ": cannot be read as a zip: " + Why);
        }
        zip_error_fini(&Err);
        const zip_int64_t N = zip_get_num_entries(Zip, 0);
        for (zip_int64_t I = 0; I < N; ++I) {
            const char *Raw = zip_get_name(Zip, static_cast<zip_uint64_t>(I), ZIP_FL_ENC_GUESS);
            if (Raw == nullptr)
                continue;
            std::string Name(Raw);
            std::replace(Name.begin(), Name.end(), '\\', '/');
            if (Name.empty() || Name.back() == '/')
                continue; // a folder's own entry
            Add(std::move(Name), static_cast<std::size_t>(I));
        }
    }
    ~TZipFiles() override
    {
        if (Zip != nullptr)
            zip_discard(Zip);
    }
    TZipFiles(const TZipFiles &) = delete;
    TZipFiles &operator=(const TZipFiles &) = delete;

    std::string Describe(const std::string &Name) const override { return FileName + ": " + Name; }

protected:
    std::size_t DeclaredSize(const std::string &Name) const override
    {
        zip_stat_t St;
        zip_stat_init(&St);
        if (zip_stat_index(Zip, IdOf(Name), 0, &St) != 0 || (St.valid & ZIP_STAT_SIZE) == 0)
            return 0;
        return St.size > MaxRecordBytes ? MaxRecordBytes + 1 : static_cast<std::size_t>(St.size);
    }

    std::string ReadMember(const std::string &Name) override
    {
        // The size the zip declares for the member is checked before anything is inflated, and
        // inflating stops where the member passes it: a member that inflates to more than it
        // declares is damaged or made to fill the memory, and is not read.
        zip_stat_t St;
        zip_stat_init(&St);
        if (zip_stat_index(Zip, IdOf(Name), 0, &St) != 0)
            throw ERecordError(Describe(Name) + ": cannot be read from the zip: " + zip_strerror(Zip));
        std::size_t Limit = MaxMemberBytes;
        if ((St.valid & ZIP_STAT_SIZE) != 0) {
            if (St.size > MaxMemberBytes)
                throw ERecordError(Describe(Name) + ": its header declares " + std::to_string(St.size >> 20) +
                                   " MB, larger than " + std::to_string(MaxMemberBytes >> 20) + " MB; not read");
            Limit = static_cast<std::size_t>(St.size);
        }
        zip_file_t *F = zip_fopen_index(Zip, IdOf(Name), 0);
        if (F == nullptr)
            throw ERecordError(Describe(Name) + ": cannot be opened in the zip: " + zip_strerror(Zip));
        std::string Bytes;
        Bytes.reserve(std::min<std::size_t>(Limit, std::size_t(64) << 20));
        char Buffer[65536];
        while (true) {
            const zip_int64_t Got = zip_fread(F, Buffer, sizeof Buffer);
            if (Got < 0) {
                const std::string Why = zip_file_strerror(F);
                zip_fclose(F);
                throw ERecordError(Describe(Name) + ": cannot be read from the zip: " + Why);
            }
            if (Got == 0)
                break;
            if (Bytes.size() + static_cast<std::size_t>(Got) > Limit) {
                zip_fclose(F);
                if (Limit < MaxMemberBytes)
                    throw ERecordError(Describe(Name) + ": inflates to more than the " + std::to_string(Limit) +
                                       " bytes its header declares (a damaged zip); not read");
                throw ERecordError(TooLarge(Describe(Name)));
            }
            Bytes.append(Buffer, static_cast<std::size_t>(Got));
        }
        zip_fclose(F);
        return Bytes;
    }

private:
    std::string FileName;
    zip_t *Zip = nullptr;
};

// The files of a folder, MaxFolderDepth folders deep at most, without following links to
// folders.
std::vector<std::string> FolderFiles(const std::string &Folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> Out;
    std::error_code Ec;
    fs::recursive_directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Ec);
    std::size_t Seen = 0;
    for (; !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec)) {
        if (++Seen > MaxFolderEntries)
            break;
        std::error_code E2;
        if (It->is_directory(E2)) {
            if (It.depth() + 1 >= MaxFolderDepth || It->is_symlink(E2))
                It.disable_recursion_pending();
            continue;
        }
        if (!It->is_regular_file(E2))
            continue;
        std::string Rel = It->path().lexically_relative(Folder).generic_string();
        if (!Rel.empty())
            Out.push_back(std::move(Rel));
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

class TFolderFiles : public TLipdFiles {
public:
    // Named, when given, is a file of the folder that is taken as one of its files even where
    // the folder is too large to be listed whole.
    explicit TFolderFiles(const std::string &Folder, const std::string &Named = {}) : Folder(Folder)
    {
        if (!Named.empty())
            Add(Named, 0);
        for (std::string &Name : FolderFiles(Folder))
            Add(std::move(Name), 0);
    }
    std::string Describe(const std::string &Name) const override { return Path(Name); }

protected:
    std::string ReadMember(const std::string &Name) override
    {
        struct stat St {};
        if (::stat(Path(Name).c_str(), &St) == 0 && static_cast<unsigned long long>(St.st_size) > MaxMemberBytes)
            throw ERecordError(TooLarge(Path(Name)));
        std::string Bytes = ReadRecordBytes(Path(Name));
        if (Bytes.size() > MaxMemberBytes)
            throw ERecordError(TooLarge(Path(Name)));
        return Bytes;
    }

private:
    std::string Path(const std::string &Name) const
    {
        return Folder.empty() || Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
    }
    std::string Folder;
};

// The JSON-LD file among the record's files: "metadata.jsonld" where there is one (LiPD 1.3),
// else "<dataset>.jsonld"; "context.jsonld" only holds the vocabulary. Empty when none.
std::string FindJsonLd(const std::vector<std::string> &Names, std::vector<std::string> &Others)
{
    std::vector<std::string> Candidates;
    for (const std::string &N : Names) {
        const std::string Base = BaseName(N);
        if (!EndsWithNoCase(N, ".jsonld") || Base.substr(0, 2) == "._" || N.find("__MACOSX/") != std::string::npos)
            continue;
        Candidates.push_back(N);
    }
    if (Candidates.size() > 1) {
        std::vector<std::string> Kept;
        for (const std::string &C : Candidates)
            if (Lowered(BaseName(C)) != "context.jsonld")
                Kept.push_back(C);
        if (!Kept.empty())
            Candidates = std::move(Kept);
    }
    if (Candidates.empty())
        return {};
    // Preferred: metadata.jsonld; then the one nearest the top.
    std::stable_sort(Candidates.begin(), Candidates.end(), [](const std::string &A, const std::string &B) {
        const bool MA = Lowered(BaseName(A)) == "metadata.jsonld";
        const bool MB = Lowered(BaseName(B)) == "metadata.jsonld";
        if (MA != MB)
            return MA;
        return PathDepth(A) < PathDepth(B);
    });
    Others.assign(Candidates.begin() + 1, Candidates.end());
    return Candidates.front();
}

// ---- JSON helpers ---------------------------------------------------------------------

std::string Str(const QJsonValue &V)
{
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
    for (const char *K : Keys) {
        const std::string S(TrimBlanks(Str(O.value(QLatin1String(K)))));
        if (!S.empty())
            return S;
    }
    return {};
}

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
    if (V.isArray()) {
        for (const QJsonValue &E : V.toArray())
            if (E.isObject())
                Out.push_back(E.toObject());
    } else if (V.isObject()) {
        const QJsonObject O = V.toObject();
        if (IsOne(O)) {
            Out.push_back(O);
        } else {
            for (auto It = O.begin(); It != O.end(); ++It)
                if (It.value().isObject())
                    Out.push_back(It.value().toObject());
        }
    }
    return Out;
}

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
    const std::string L = Lowered(TrimBlanks(U));
    if (L.empty() || L == "none" || L == "unitless" || L == "na" || L == "n/a" || L == "null" || L == "nan" ||
        IsCommentNotUnit(L))
        return {};
    return std::string(TrimBlanks(U));
}

// A column's role and age kind, by the words every reader's columns are judged by.
void SetRole(TRecordColumn &Col)
{
    const TColumnRole R = DecideColumnRole(Col.Name, Col.Unit, Col.Description);
    Col.Role = R.Role;
    Col.AgeKind = R.AgeKind;
}

// ---- CSV ------------------------------------------------------------------------------

// The cells of the CSV columns a table needs: comma-separated lines without a header,
// values maybe in double quotes (a doubled quote inside stands for one). Quotes are taken
// within a line only, since LiPD writers do not quote text reliably.
struct TCsv {
    std::string Bytes;
    std::deque<std::string> Unquoted;                           // cells whose doubled quotes were undone
    std::map<std::size_t, std::vector<std::string_view>> Cells; // by column, from 0
    std::vector<std::size_t> RowLines;                          // each row's line number
    std::size_t Width = 0;                                      // the most cells in a row
};

void ParseCsv(TCsv &Csv, const std::set<std::size_t> &Wanted, std::size_t CellBudget, const std::string &Where)
{
    for (const std::size_t W : Wanted)
        Csv.Cells[W];
    std::string_view Rest = Csv.Bytes;
    if (Rest.substr(0, 3) == "\xEF\xBB\xBF")
        Rest.remove_prefix(3);
    std::size_t LineNo = 0;
    std::size_t Cells = 0;
    while (!Rest.empty()) {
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
        while (true) {
            std::string_view Cell;
            std::size_t Next = std::string_view::npos; // where the next cell starts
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
                        if (Q + 1 < Line.size() && Line[Q + 1] == '"') {
                            Doubled = true;
                            Q += 2;
                            continue;
                        }
                        std::size_t A = Q + 1;
                        while (A < Line.size() && (Line[A] == ' ' || Line[A] == '\t'))
                            ++A;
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
                    Doubled = false;
                } else {
                    Cell = Line.substr(P + 1, Close - P - 1);
                }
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
                if (++Cells > CellBudget)
                    throw ERecordError(Where + ": the record's tables hold more than " + std::to_string(MaxCells) +
                                       " cells; not read");
                Found->second.resize(Row);
                Found->second.push_back(Cell);
            }
            ++Col;
            if (Next == std::string_view::npos)
                break;
            Pos = Next;
        }
        Csv.Width = std::max(Csv.Width, Col);
        Csv.RowLines.push_back(LineNo);
    }
}

// ---- The record ----------------------------------------------------------------------

struct TReader {
    TLipdFiles &Files;
    std::string JsonLd; // the JSON-LD file's path inside the record
    const TRecordReadOptions &Options;
    TRecord &Record;
    std::size_t CellsLeft = MaxCells;
    std::map<std::string, std::string> ByBaseName; // every file by its name without folders

    // Where a table's CSV file is: beside the JSON-LD file, else anywhere in the record by
    // the same name.
    std::string CsvPath(const std::string &File, const std::string &Table)
    {
        const bool Absolute =
            !File.empty() && (File.front() == '/' || File.front() == '\\' || (File.size() > 1 && File[1] == ':'));
        bool Up = false;
        std::string Part;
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
        if (Files.Has(File))
            return File;
        const std::string Base = BaseName(File);
        if (ByBaseName.empty())
            for (const std::string &N : Files.Names())
                ByBaseName.emplace(BaseName(N), N); // the first of a name
        const auto Found = ByBaseName.find(Base);
        if (Found != ByBaseName.end())
            return Found->second;
        throw ERecordError(Files.Describe(Beside) + ": the CSV file of the table \"" + Table +
                           "\" named in the metadata is not in the record");
    }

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
            if (D.Numbers.empty())
                continue;
            Declared.push_back(std::move(D));
        }
        if (BadNumbers > 0)
            Record.Notes.push_back("table \"" + Name + "\": " + std::to_string(BadNumbers) +
                                   " column numbers in the metadata are not column numbers and are left out");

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
        std::set<std::size_t> Wanted;
        for (const TDeclared &D : Declared)
            for (const std::size_t N : D.Numbers)
                Wanted.insert(N - 1);
        ParseCsv(Csv, Wanted, CellsLeft, Files.Describe(Path));
        Table.Rows = Csv.RowLines.size();
        CellsLeft -= std::min(CellsLeft, Table.Rows * Wanted.size());

        std::vector<std::string> Dropped;
        for (const TDeclared &D : Declared) {
            std::size_t Absent = 0;
            for (const std::size_t N : D.Numbers) {
                if (N > Csv.Width) {
                    ++Absent;
                    continue;
                }
                TRecordColumn Col;
                Col.Name = D.Name;
                Col.Unit = D.Unit;
                Col.Description = D.Description;
                SetRole(Col);
                std::vector<std::string_view> &Cells = Csv.Cells[N - 1];
                const TCellWords Words = FillColumnCells(Col, Cells, Table.Rows, Missing, NameSuggestsText(Col.Name));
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

    void ReadSection(const QJsonObject &Root, const std::string &Section)
    {
        const std::vector<QJsonObject> Entries =
            Objects(Root.value(QString::fromStdString(Section + "Data")), LooksLikeSection);
        for (std::size_t I = 0; I < Entries.size(); ++I) {
            const QJsonObject &E = Entries[I];
            const std::string At = Section + std::to_string(I + 1);
            if (E.contains(QLatin1String("columns")) && !E.contains(QLatin1String("measurementTable")))
                AddTable(E, Section, At + " measurement 1", true); // the first converters' layout
            std::size_t Measurement = 0;
            for (const std::string &Key : {std::string("measurementTable"), Section + "MeasurementTable"})
                for (const QJsonObject &T : Objects(E.value(QString::fromStdString(Key)), LooksLikeTable))
                    AddTable(T, Section, At + " measurement " + std::to_string(++Measurement), true);
            std::size_t M = 0;
            for (const std::string &Key : {std::string("model"), Section + "Model"})
                for (const QJsonObject &Model : Objects(E.value(QString::fromStdString(Key)), LooksLikeModel)) {
                    const std::string ModelAt = At + " model " + std::to_string(++M);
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

        const QJsonObject Geo = Root.value(QLatin1String("geo")).toObject();
        const QJsonObject Props = Geo.value(QLatin1String("properties")).toObject();
        Record.Site = FirstText(Geo, {"siteName"});
        if (Record.Site.empty())
            Record.Site = FirstText(Props, {"siteName", "name"});
        QJsonValue Coords = Geo.value(QLatin1String("geometry")).toObject().value(QLatin1String("coordinates"));
        for (int Guard = 0;
             Guard < 4 && Coords.isArray() && !Coords.toArray().isEmpty() && Coords.toArray().first().isArray();
             ++Guard)
            Coords = Coords.toArray().first(); // the first point of a line or polygon
        if (Coords.isArray() && Coords.toArray().size() >= 2) {
            Record.Longitude = Number(Coords.toArray().at(0));
            Record.Latitude = Number(Coords.toArray().at(1));
        } else {
            for (const QJsonObject &O : {Geo, Props}) {
                if (std::isnan(Record.Latitude))
                    Record.Latitude = Number(O.value(QLatin1String("latitude")));
                if (std::isnan(Record.Longitude))
                    Record.Longitude = Number(O.value(QLatin1String("longitude")));
            }
        }
        if (!(std::fabs(Record.Latitude) <= 90) || !(std::fabs(Record.Longitude) <= 360)) {
            if (!std::isnan(Record.Latitude) || !std::isnan(Record.Longitude))
                Record.Notes.push_back("the position given is out of range and is left out");
            Record.Latitude = NAN;
            Record.Longitude = NAN;
        }

        // The first publication gives the citation; the DOI is its own or the next one's.
        const std::vector<QJsonObject> Pubs =
            Objects(Root.value(QLatin1String("pub")), [](const QJsonObject &) { return true; });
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
    std::string Out;
    Out.reserve(Json.size());
    bool InString = false;
    for (std::size_t I = 0; I < Json.size(); ++I) {
        const char C = Json[I];
        if (InString) {
            Out += C;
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
    QJsonDocument Doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(Json.data(), static_cast<qsizetype>(Json.size())), &Error);
    if (Error.error != QJsonParseError::NoError) {
        // Writers that put NaN and Infinity as bare words (not JSON): read them as null.
        std::string Plain = WithoutBareNonNumbers(Json);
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

    TReader Reader{Files, JsonLd, Options, Record, MaxCells, {}};
    Reader.Read(Doc.object());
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

bool IsLipdZip(std::string_view Bytes)
{
    // A zip's local file header, or the end record of an empty zip.
    return Bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
           Bytes.substr(0, 4) == std::string_view("PK\x05\x06", 4);
}

TRecord ReadLipdZip(const std::string &FileName, std::string_view Bytes, const TRecordReadOptions &Options)
{
    TZipFiles Files(FileName, Bytes);
    return ReadLipd(FileName, Files, Options);
}

bool IsLipdFolder(const std::string &Folder)
{
    std::error_code Ec;
    if (!std::filesystem::is_directory(Folder, Ec))
        return false;
    std::vector<std::string> Others;
    return !FindJsonLd(FolderFiles(Folder), Others).empty();
}

TRecord ReadLipdFolder(const std::string &Folder, const TRecordReadOptions &Options)
{
    std::error_code Ec;
    if (!std::filesystem::is_directory(Folder, Ec))
        throw ERecordError("cannot read " + Folder + ": it is not a folder");
    TFolderFiles Files(Folder);
    // The record is named by the folder's own name, which a trailing "/" would hide.
    std::string Name = Folder;
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    return ReadLipd(Name, Files, Options);
}

TRecord ReadLipdJsonLd(const std::string &JsonLdFile, const TRecordReadOptions &Options)
{
    const std::size_t Slash = JsonLdFile.rfind('/');
    const std::string Folder = Slash == std::string::npos ? std::string(".") : JsonLdFile.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? JsonLdFile : JsonLdFile.substr(Slash + 1);
    TFolderFiles Files(Folder, Name);
    return ReadLipd(JsonLdFile, Files, Options, Name);
}
