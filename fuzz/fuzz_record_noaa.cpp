// The NOAA template reader over any bytes: it ends, and gives a record whose tables hold
// together (fuzz_record_check.h) or an error that names the file.
#include "fuzz_record_check.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    // As the dispatcher gives it: UTF-8 (a single-byte code page converted).
    const std::string Text = RecordTextToUtf8(std::string_view(reinterpret_cast<const char *>(Data), Size));
    const std::string Name = "fuzz.txt";
    try {
        (void)IsNoaaTemplateText(Text);
        const TRecord R = ReadNoaaTemplateText(Name, Text);
        CheckRecord(R, Name);
    } catch (const ERecordError &E) {
        if (std::string(E.what()).find(Name) == std::string::npos)
            std::abort();
    }
    return 0;
}
