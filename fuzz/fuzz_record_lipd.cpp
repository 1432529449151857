// The LiPD zip reader over any bytes, with ensembles listed or loaded as the input's size
// decides. A bad zip must end in an error naming the file, never in a crash, a hang or a
// large allocation; a good one must give tables whose columns each have one cell per row
// and unique names.
//
// Mutated zips rarely get past their checksums, so an input that is not a zip is taken as
// the members of one, each after a line "== <member name>", and zipped here: that way the
// metadata and CSV readers behind the zip are reached too.
#include "qxRecordReader.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckRecord(const TRecord &R)
{
    for (const TRecordTable &T : R.Tables) {
        std::set<std::string> Names;
        for (const TRecordColumn &C : T.Columns) {
            if (!Names.insert(C.Name).second)
                std::abort();
            const std::size_t Cells = C.Numeric() ? C.Values.size() : C.Texts.size();
            if (T.Loaded ? Cells != T.Rows : Cells != 0)
                std::abort();
        }
    }
}

struct TMember {
    std::string Name;
    std::string_view Bytes;
};

// "== name\n...bytes...\n== name\n..." as members.
std::vector<TMember> Members(std::string_view Text)
{
    std::vector<TMember> Out;
    constexpr std::string_view Mark = "== ";
    std::size_t At = Text.substr(0, Mark.size()) == Mark ? 0 : Text.find("\n== ");
    while (At != std::string_view::npos) {
        const std::size_t NameFrom = At + (Text[At] == '\n' ? 1 : 0) + Mark.size();
        const std::size_t NameEnd = Text.find('\n', NameFrom);
        if (NameEnd == std::string_view::npos)
            break;
        const std::size_t Next = Text.find("\n== ", NameEnd);
        const std::size_t End = Next == std::string_view::npos ? Text.size() : Next;
        Out.push_back(
            {std::string(Text.substr(NameFrom, NameEnd - NameFrom)), Text.substr(NameEnd + 1, End - NameEnd - 1)});
        At = Next;
    }
    return Out;
}

// The members zipped (stored), or empty when libzip refuses them.
std::string Zipped(const std::vector<TMember> &Ms)
{
    zip_error_t Err;
    zip_error_init(&Err);
    zip_source_t *Src = zip_source_buffer_create(nullptr, 0, 0, &Err);
    zip_error_fini(&Err);
    if (Src == nullptr)
        return {};
    zip_source_keep(Src);
    zip_t *Z = zip_open_from_source(Src, ZIP_TRUNCATE, nullptr);
    if (Z == nullptr) {
        zip_source_free(Src);
        return {};
    }
    for (const TMember &M : Ms) {
        zip_source_t *S = zip_source_buffer(Z, M.Bytes.data(), M.Bytes.size(), 0);
        if (S == nullptr)
            continue;
        const zip_int64_t I = zip_file_add(Z, M.Name.c_str(), S, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (I < 0) {
            zip_source_free(S);
            continue;
        }
        zip_set_file_compression(Z, static_cast<zip_uint64_t>(I), ZIP_CM_STORE, 0);
    }
    std::string Out;
    if (zip_close(Z) != 0) {
        zip_discard(Z);
    } else if (zip_source_open(Src) == 0) {
        zip_source_seek(Src, 0, SEEK_END);
        const zip_int64_t N = zip_source_tell(Src);
        zip_source_seek(Src, 0, SEEK_SET);
        if (N > 0) {
            Out.resize(static_cast<std::size_t>(N));
            if (zip_source_read(Src, Out.data(), static_cast<zip_uint64_t>(N)) != N)
                Out.clear();
        }
        zip_source_close(Src);
    }
    zip_source_free(Src);
    return Out;
}

void Read(std::string_view Bytes, bool Ensembles)
{
    TRecordReadOptions Options;
    Options.LoadEnsembles = Ensembles;
    (void)IsLipdZip(Bytes);
    try {
        CheckRecord(ReadLipdZip("fuzz.lpd", Bytes, Options));
    } catch (const ERecordError &E) {
        if (std::string_view(E.what()).find("fuzz.lpd") == std::string_view::npos)
            std::abort(); // every error names the file
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char *>(Data), Size);
    const bool Ensembles = Size % 2 == 1;
    if (Bytes.substr(0, 2) == "PK") {
        Read(Bytes, Ensembles);
        return 0;
    }
    const std::vector<TMember> Ms = Members(Bytes);
    if (Ms.empty() || Ms.size() > 64)
        return 0;
    const std::string Zip = Zipped(Ms);
    if (!Zip.empty())
        Read(Zip, Ensembles);
    return 0;
}
