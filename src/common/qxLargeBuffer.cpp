#include "qxLargeBuffer.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseLargeBuffer(const void *Data, std::size_t Bytes, bool Populate)
{
#ifdef MADV_HUGEPAGE
    const auto Begin = reinterpret_cast<std::uintptr_t>(Data);
    constexpr std::uintptr_t Huge = std::uintptr_t(1) << 21;
    if (Bytes >= 4 * Huge) {
        const std::uintptr_t First = (Begin + Huge - 1) & ~(Huge - 1);
        const std::uintptr_t Last = (Begin + Bytes) & ~(Huge - 1);
        if (Last > First)
            ::madvise(reinterpret_cast<void *>(First), Last - First, MADV_HUGEPAGE);
    }
#endif
    if (Populate)
        PopulateLargeBuffer(Data, Bytes);
}

void PopulateLargeBuffer(const void *Data, std::size_t Bytes)
{
#ifdef MADV_POPULATE_WRITE
    // Only the pages wholly inside the buffer; populating writes nothing, it makes the
    // pages present. Systems older than Linux 5.14 refuse the call, which changes nothing.
    // Huge pages are populated too: left to fault one by one as they are written, a huge
    // page that the kernel cannot find at once falls back to small pages, fault by fault.
    const auto Begin = reinterpret_cast<std::uintptr_t>(Data);
    constexpr std::uintptr_t Page = 4096;
    if (Bytes >= 16 * Page) {
        const std::uintptr_t First = (Begin + Page - 1) & ~(Page - 1);
        const std::uintptr_t Last = (Begin + Bytes) & ~(Page - 1);
        if (Last > First)
            ::madvise(reinterpret_cast<void *>(First), Last - First, MADV_POPULATE_WRITE);
    }
#endif
    (void)Data;
    (void)Bytes;
}
