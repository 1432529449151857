// What the benchmarks share: clocks, the median of timings, running a command (its output,
// exit status, wall-clock and processor time), the machine's load as uptime says it, and the
// memory this process holds. Header-only; the C++ standard library and POSIX.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

namespace BenchUtil {

inline double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This process's processor time: on a machine shared with other work, the wall time of a run
// can be longer than the time it computed.
inline double CpuSeconds()
{
    timespec T{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + 1e-9 * static_cast<double>(T.tv_nsec);
}

// The middle value, or the mean of the two middle values of an even count; 0 for none.
inline double Median(std::vector<double> V)
{
    if (V.empty())
        return 0.0;
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2.0;
}

// S without the line ends and blanks at its end.
inline std::string Trimmed(std::string S)
{
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' '))
        S.pop_back();
    return S;
}

// A command's standard output (trimmed), its exit status (-1 when it did not run or end
// normally), its wall-clock time and the processor time of the processes it ran.
struct TRun {
    std::string Out;
    int Status = -1;
    double Ms = 0.0;
    double CpuMs = 0.0;
};

inline TRun RunTimed(const std::string &Command)
{
    TRun R;
    rusage Before{}, After{};
    ::getrusage(RUSAGE_CHILDREN, &Before);
    const double T0 = NowMs();
    if (FILE *P = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, P)) > 0)
            R.Out.append(Buffer, Got);
        const int Status = ::pclose(P);
        R.Status = Status != -1 && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    R.Ms = NowMs() - T0;
    ::getrusage(RUSAGE_CHILDREN, &After);
    const auto Ms = [](const timeval &T) { return static_cast<double>(T.tv_sec) * 1000.0 + T.tv_usec / 1000.0; };
    R.CpuMs = Ms(After.ru_utime) - Ms(Before.ru_utime) + Ms(After.ru_stime) - Ms(Before.ru_stime);
    R.Out = Trimmed(std::move(R.Out));
    return R;
}

// A command's standard output, as it came.
inline std::string RunCommand(const std::string &Command)
{
    std::string Out;
    if (FILE *P = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, P)) > 0)
            Out.append(Buffer, Got);
        ::pclose(P);
    }
    return Out;
}

// The machine's load as uptime says it, for the start and the end of a run.
inline std::string Uptime()
{
    return Trimmed(RunCommand("uptime 2>&1"));
}

// The most memory this process has held, in kB.
inline long PeakRssKb()
{
    rusage U{};
    ::getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
inline long StatusKb(const char *Key)
{
    std::ifstream In("/proc/self/status");
    std::string Line;
    const std::size_t N = std::strlen(Key);
    while (std::getline(In, Line))
        if (Line.compare(0, N, Key) == 0 && Line.size() > N && Line[N] == ':')
            return std::atol(Line.c_str() + N + 1);
    return -1;
}

} // namespace BenchUtil
