/*
 * Gives the LiPD reader one way to list and read a record's files, whether they are members of a
 * zip or files of a folder. Each constructor registers names through Add, and the inherited Read
 * then calls the DeclaredSize and ReadMember overrides, keeping the running total for the whole
 * record. A zip member is reached by the index stored with its name, a folder's file by its path.
 * FolderFiles supplies the folder's names, and FindJsonLd picks the JSON-LD file from such a list.
 */
#include "qxLipd_Files.h"

#include "qxRecordFile.h"

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace qxLipdParts {

namespace {

// How deep and how wide a folder is searched for the JSON-LD file.
constexpr int MaxFolderDepth = 4;
// Folders count towards this as well as files. The walk stops here in directory order, before
// sorting, so which names a larger folder yields is not fixed.
constexpr std::size_t MaxFolderEntries = 20000;

std::size_t PathDepth(std::string_view Path)
{
    return static_cast<std::size_t>(std::count(Path.begin(), Path.end(), '/'));
}

std::string TooLarge(const std::string &Where)
{
    return Where + ": larger than " + std::to_string(MaxMemberBytes >> 20) + " MB; not read";
}

// Keeps one libzip handle open over the caller's bytes, so those bytes must outlive the object.
// Copying is deleted because two objects would discard the same handle.
class TZipFiles : public TLipdFiles {
public:
    TZipFiles(const std::string &FileName, std::string_view Bytes) : FileName(FileName)
    {
        zip_error_t Err;
        zip_error_init(&Err);
        // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
        zip_source_t *Src = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &Err);
        if (Src == nullptr) {
            const std::string Why = zip_error_strerror(&Err);
            zip_error_fini(&Err);
            throw ERecordError(FileName + ": cannot be read as a zip: " + Why);
        }
        Zip = zip_open_from_source(Src, ZIP_RDONLY, &Err);
        if (Zip == nullptr) {
            // libzip takes over the source only when the open succeeds, so after a failure it must
            // be freed here.
            zip_source_free(Src);
            // Copied before zip_error_fini, which may release the text.
            const std::string Why = zip_error_strerror(&Err);
            zip_error_fini(&Err);
            throw ERecordError(FileName + ": cannot be read as a zip: " + Why);
        }
        zip_error_fini(&Err);
        const zip_int64_t N = zip_get_num_entries(Zip, 0);
        for (zip_int64_t I = 0; I < N; ++I) {
            const char *Raw = zip_get_name(Zip, static_cast<zip_uint64_t>(I), ZIP_FL_ENC_GUESS);
            // A skipped entry still uses up its index, so the stored id is the zip's own index and
            // not a position in Names().
            if (Raw == nullptr)
                continue;
            std::string Name(Raw);
            // Some zips separate folders with backslashes. Changing the name does not hinder
            // reading, which goes by index.
            std::replace(Name.begin(), Name.end(), '\\', '/');
            if (Name.empty() || Name.back() == '/')
                continue; // a folder's own entry
            Add(std::move(Name), static_cast<std::size_t>(I));
        }
    }
    ~TZipFiles() override
    {
        // Closes the archive without writing anything and releases the source with it.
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
        // Capped at one past the record limit, so the sum in Read cannot overflow. Such a value is
        // also above MaxMemberBytes, so Read passes it on to ReadMember, which refuses it.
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
        // At most 64 MB is reserved up front; a larger member grows the string as its data really
        // arrives.
        Bytes.reserve(std::min<std::size_t>(Limit, std::size_t(64) << 20));
        char Buffer[65536];
        while (true) {
            const zip_int64_t Got = zip_fread(F, Buffer, sizeof Buffer);
            if (Got < 0) {
                // The text belongs to F, so it is copied before F is closed.
                const std::string Why = zip_file_strerror(F);
                zip_fclose(F);
                throw ERecordError(Describe(Name) + ": cannot be read from the zip: " + Why);
            }
            if (Got == 0)
                break;
            // Tested before appending, so Bytes never exceeds Limit. With 100000 bytes declared,
            // the first 65536 fit, and a second full buffer would make 131072 and is refused.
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

// Files are found by path, so every id is 0. DeclaredSize is not overridden, so Read can check the
// record's total only after a file has been read.
class TFolderFiles : public TLipdFiles {
public:
    // Named, when given, is a file of the folder that is taken as one of its files even where
    // the folder is too large to be listed whole.
    explicit TFolderFiles(const std::string &Folder, const std::string &Named = {}) : Folder(Folder)
    {
        // Added first, so it leads Names(); Add ignores the same name when the listing brings it
        // again.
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
        // A failed stat is not reported here; the read below deals with the file.
        if (::stat(Path(Name).c_str(), &St) == 0 && static_cast<unsigned long long>(St.st_size) > MaxMemberBytes)
            throw ERecordError(TooLarge(Path(Name)));
        std::string Bytes = ReadRecordBytes(Path(Name));
        // Catches a file that grew after the stat, or whose stat failed.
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

} // namespace

// Only A to Z change, so the bytes of UTF-8 letters stay as they are, whatever the locale.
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
    // The length test comes first because the subtraction would wrap round for an S shorter than
    // Suffix.
    return S.size() >= Suffix.size() && Lowered(S.substr(S.size() - Suffix.size())) == Suffix;
}

std::string BaseName(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

// Keeps the final slash, so DirName followed by BaseName gives the path back: "a/b/x.csv" splits
// into "a/b/" and "x.csv".
std::string DirName(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash + 1));
}

std::unique_ptr<TLipdFiles> OpenZipFiles(const std::string &FileName, std::string_view Bytes)
{
    return std::make_unique<TZipFiles>(FileName, Bytes);
}

std::unique_ptr<TLipdFiles> OpenFolderFiles(const std::string &Folder, const std::string &Named)
{
    return std::make_unique<TFolderFiles>(Folder, Named);
}

// An error ends the walk without throwing: a folder that cannot be opened gives an empty list, a
// later failure the names found so far.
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
        // Separate from Ec, so that one entry whose type cannot be read does not end the walk.
        std::error_code E2;
        if (It->is_directory(E2)) {
            // Depth is 0 directly in Folder, so a folder at depth 3 is not entered: "a/b/c/x.csv"
            // is the deepest kind of file listed.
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
    // Directory order is unspecified; sorting makes the later choice among equals repeatable.
    std::sort(Out.begin(), Out.end());
    return Out;
}

std::string FindJsonLd(const std::vector<std::string> &Names, std::vector<std::string> &Others)
{
    std::vector<std::string> Candidates;
    for (const std::string &N : Names) {
        const std::string Base = BaseName(N);
        // Skips the companion files macOS puts into zips, which can carry the same extension.
        if (!EndsWithNoCase(N, ".jsonld") || Base.substr(0, 2) == "._" || N.find("__MACOSX/") != std::string::npos)
            continue;
        Candidates.push_back(N);
    }
    if (Candidates.size() > 1) {
        std::vector<std::string> Kept;
        for (const std::string &C : Candidates)
            if (Lowered(BaseName(C)) != "context.jsonld")
                Kept.push_back(C);
        // A lone context.jsonld, or several with nothing else, stays a candidate.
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
        // The stable sort leaves equal depths in the order of Names. "bag/data/metadata.jsonld"
        // still comes before "x.jsonld", since the name is compared before the depth.
        return PathDepth(A) < PathDepth(B);
    });
    // The runners-up, best first. Others is left untouched when there is no candidate.
    Others.assign(Candidates.begin() + 1, Candidates.end());
    return Candidates.front();
}

} // namespace qxLipdParts
