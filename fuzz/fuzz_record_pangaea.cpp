// The PANGAEA reader over any bytes, taken as the program takes a text file (code page
// conversion, then the reader). A bad file must end in an error naming it, never in a crash;
// a good one must give tables whose columns each have one cell per row and unique names.
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void CheckRecord(const TRecord &R)
{
    for (const TRecordTable &T : R.Tables) {
        std::set<std::string> Names;
        for (const TRecordColumn &C : T.Columns) {
            if (!Names.insert(C.Name).second)
                std::abort();
            if ((C.Numeric() ? C.Values.size() : C.Texts.size()) != T.Rows)
                std::abort();
            if (C.Numeric() ? !C.Texts.empty() : !C.Values.empty())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string Text = RecordTextToUtf8(std::string_view(reinterpret_cast<const char *>(Data), Size));
    (void)IsPangaeaText(Text);
    try {
        CheckRecord(ReadPangaeaText("fuzz.tab", Text));
    } catch (const ERecordError &E) {
        if (std::string_view(E.what()).find("fuzz.tab") == std::string_view::npos)
            std::abort(); // every error names the file
    }
    return 0;
}
