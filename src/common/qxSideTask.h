#pragma once

// Work split in two halves of a text: one half read on a worker beside the calling thread.

#include <cstddef>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

// Where the second half of the text from P to End starts: the line start after its middle,
// or End when the text is shorter than MinBytes or has no line feed after its middle (a
// line ends at LF, CR LF or a lone CR, so the byte after an LF always starts a line).
inline const char *SecondHalfStart(const char *P, const char *End, std::ptrdiff_t MinBytes)
{
    if (End - P < MinBytes)
        return End;
    const char *const Middle = P + (End - P) / 2;
    const void *const Lf = std::memchr(Middle, '\n', static_cast<std::size_t>(End - Middle));
    return Lf ? static_cast<const char *>(Lf) + 1 : End;
}

// A task run on a thread of its own from construction; the exception it ends with is kept
// for the caller, and the thread is joined at the latest when the task object goes.
class TSideTask {
public:
    template <class F>
    explicit TSideTask(F &&Task)
        : FThread([this, Run = std::forward<F>(Task)]() mutable {
              try {
                  Run();
              } catch (...) {
                  FError = std::current_exception();
              }
          })
    {
    }
    TSideTask(const TSideTask &) = delete;
    TSideTask &operator=(const TSideTask &) = delete;
    ~TSideTask() { Join(); }

    void Join()
    {
        if (FThread.joinable())
            FThread.join();
    }
    // After Join: the task's exception, if it ended with one.
    std::exception_ptr Error() const { return FError; }

private:
    std::exception_ptr FError;
    std::thread FThread; // last: started once the rest is in place
};
