// The chronology readers over any bytes: the model's layout, and a CSV/TSV record with depth
// and age columns. Each ends with a chronology that places depths without fault, or an error
// that names the file.
#include "qxChronology.h"
#include "qxRecordFile.h"
#include "qxRecordReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Exercise(const TChronology &C)
{
    // Depths around and inside every table, sorted and not, a NaN among them.
    std::vector<double> Depths{NAN, -1e300, 1e300, 0.0};
    for (TChronAge A : {TChronAge::Ice, TChronAge::Air}) {
        if (!C.Has(A))
            continue;
        const TLinearTable &T = C.Curve(A);
        for (int k = -2; k <= 20; ++k)
            Depths.push_back(T.Lo() + (T.Hi() - T.Lo()) * k / 18.0);
        Depths.push_back(T.Hi());
    }
    for (TChronAge A : {TChronAge::Ice, TChronAge::Air}) {
        const TPlacement P = C.Place(Depths, A);
        if (P.Ages.size() != Depths.size() || P.Sigmas.size() != Depths.size() || P.Gaps > Depths.size())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char *>(Data), Size);
    const std::string Name = "fuzz.txt";
    try {
        if (IsChronologyText(Bytes))
            Exercise(ReadChronologyText(Name, Bytes));
        else
            Exercise(ChronologyFromRecord(ReadDelimitedText(Name, RecordTextToUtf8(Bytes))));
    } catch (const EChronologyError &E) {
        if (std::string(E.what()).find(Name) == std::string::npos)
            std::abort();
    } catch (const ERecordError &E) {
        if (std::string(E.what()).find(Name) == std::string::npos)
            std::abort();
    }
    return 0;
}
