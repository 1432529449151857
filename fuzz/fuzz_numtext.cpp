// The number conversions: any text either is refused or gives a value, and a finite value
// written in the general format reads back as a finite value within its 15 digits.
#include "qxErrors.h"
#include "qxNumText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

void CheckReadsBack(double Value)
{
    if (!std::isfinite(Value))
        return;
    const std::string Text = FloatToStr(Value);
    double Back = 0.0;
    if (!TryStrToFloat(Text, Back) || !std::isfinite(Back))
        std::abort();
    // Below the normal range the digits written may read back as zero.
    if (std::fabs(Value) >= std::numeric_limits<double>::min() && std::fabs(Back - Value) > std::fabs(Value) * 1e-14)
        std::abort();
    (void)FormatFixed4(static_cast<int>(Text.size() % 20), Value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char *>(Data), Size);

    double Value = 0.0;
    if (TryStrToFloat(Text, Value)) {
        if (!std::isfinite(Value))
            std::abort();
        CheckReadsBack(Value);
    } else {
        try {
            (void)StrToFloat(Text);
            std::abort();
        } catch (const EConvertError &) {
        }
    }

    std::int32_t Integer = 0;
    if (TryStrToInt(Text, Integer)) {
        std::int32_t Back = 0;
        if (!TryStrToInt(IntToStr(Integer), Back) || Back != Integer)
            std::abort();
    }

    // The raw bytes as doubles, so that every bit pattern reaches the general format.
    for (std::size_t I = 0; I + sizeof(double) <= Size; I += sizeof(double)) {
        double Raw;
        std::memcpy(&Raw, Data + I, sizeof Raw);
        CheckReadsBack(Raw);
    }
    return 0;
}
