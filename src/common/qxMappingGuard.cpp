#include "qxMappingGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The watched mappings. The handler reads them without a lock (it may run on any thread,
// between any two instructions): a slot is taken by its Used flag, its size is stored before
// its start, and its start is cleared before the slot is given back.
struct TWatchSlot {
    std::atomic<bool> Used{false};
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::size_t> Size{0};
    std::atomic<bool> Broken{false};
};

constexpr int SlotCount = 256;
TWatchSlot Slots[SlotCount];

struct sigaction Previous {};
std::uintptr_t PageSize = 4096;
std::once_flag Installed;

// Hands a bus error that is not ours to the handler that was there before.
void PassOn(int Signal, siginfo_t *Info, void *Context)
{
    if (Previous.sa_flags & SA_SIGINFO) {
        if (Previous.sa_sigaction) {
            Previous.sa_sigaction(Signal, Info, Context);
            return;
        }
    } else if (Previous.sa_handler != SIG_DFL && Previous.sa_handler != SIG_IGN) {
        Previous.sa_handler(Signal);
        return;
    }
    // The default action: a fault comes again when the instruction is run again, and then
    // ends the program as it would have without this handler; a bus error sent by another
    // process is sent once more.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(SIGBUS, &Default, nullptr);
    if (Info->si_code <= 0)
        ::raise(SIGBUS);
}

void OnBusError(int Signal, siginfo_t *Info, void *Context)
{
    const int SavedErrno = errno;
    // Only a fault of the memory system (si_code > 0) has an address to look at.
    if (Info && Info->si_code > 0) {
        const auto Address = reinterpret_cast<std::uintptr_t>(Info->si_addr);
        for (TWatchSlot &Slot : Slots) {
            const std::uintptr_t Begin = Slot.Begin.load(std::memory_order_acquire);
            if (Begin == 0 || Address < Begin)
                continue;
            const std::size_t Size = Slot.Size.load(std::memory_order_relaxed);
            if (Address - Begin >= Size)
                continue;
            // Zero pages from the faulting page to the mapping's end: the file has shrunk, and
            // what follows is not read as the file any more. One fault, not one per page.
            const std::uintptr_t From = Address & ~(PageSize - 1);
            const std::uintptr_t End = (Begin + Size + PageSize - 1) & ~(PageSize - 1);
            void *Zeros = ::mmap(reinterpret_cast<void *>(From), End - From, PROT_READ,
                                 MAP_FIXED | MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
            if (Zeros != MAP_FAILED) {
                Slot.Broken.store(true, std::memory_order_release);
                errno = SavedErrno;
                return;
            }
            break;
        }
    }
    PassOn(Signal, Info, Context);
    errno = SavedErrno;
}

void Install()
{
    const long Page = ::sysconf(_SC_PAGESIZE);
    if (Page > 0)
        PageSize = static_cast<std::uintptr_t>(Page);
    struct sigaction Action {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGBUS, &Action, &Previous);
}

} // namespace

TMappingGuard::TMappingGuard(const void *Begin, std::size_t Size)
{
    if (!Begin || Size == 0)
        return;
    std::call_once(Installed, Install);
    for (int I = 0; I < SlotCount; ++I) {
        bool Free = false;
        if (!Slots[I].Used.compare_exchange_strong(Free, true, std::memory_order_acq_rel))
            continue;
        Slots[I].Broken.store(false, std::memory_order_relaxed);
        Slots[I].Size.store(Size, std::memory_order_relaxed);
        Slots[I].Begin.store(reinterpret_cast<std::uintptr_t>(Begin), std::memory_order_release);
        FSlot = I;
        return;
    }
}

TMappingGuard::~TMappingGuard()
{
    if (FSlot < 0)
        return;
    Slots[FSlot].Begin.store(0, std::memory_order_release);
    Slots[FSlot].Used.store(false, std::memory_order_release);
}

bool TMappingGuard::Broken() const
{
    return FSlot >= 0 && Slots[FSlot].Broken.load(std::memory_order_acquire);
}
