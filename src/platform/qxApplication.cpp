/*
 * Gives the command-line arguments without the program path and records a request to end the
 * program. An override comes first, then the Qt application object if one exists, then the
 * kernel's list. The request is only a stored exit code: nothing here stops the program, so
 * callers have to ask for it.
 */
#include "qxApplication.h"

#include <QCoreApplication>
#include <QStringList>

#include <fstream>
#include <iterator>

namespace {

std::optional<std::vector<std::string>> &ArgumentsOverride()
{
    static std::optional<std::vector<std::string>> Arguments;
    return Arguments;
}

std::optional<int> &EndRequest()
{
    static std::optional<int> ExitCode;
    return ExitCode;
}

// The process's arguments as the kernel holds them, program path first.
std::vector<std::string> ProcessCommandLine()
{
    std::ifstream In("/proc/self/cmdline", std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<std::string> Args;
    std::string::size_type Start = 0;
    while (Start < Bytes.size()) {
        // Each zero byte ends one argument, so empty arguments survive: "p\0\0b\0" gives "p", ""
        // and "b".
        auto End = Bytes.find('\0', Start);
        if (End == std::string::npos)
            End = Bytes.size();
        Args.push_back(Bytes.substr(Start, End - Start));
        Start = End + 1;
    }
    return Args;
}

} // namespace

std::vector<std::string> ProgramArguments()
{
    // An override holding an empty list still counts and means no arguments.
    if (ArgumentsOverride())
        return *ArgumentsOverride();
    std::vector<std::string> Args;
    // The application object has taken out the options meant for Qt itself (-platform, ...).
    if (QCoreApplication::instance()) {
        for (const QString &A : QCoreApplication::arguments())
            Args.push_back(A.toLocal8Bit().toStdString());
    } else {
        Args = ProcessCommandLine();
    }
    // The list is empty when /proc could not be read, and erasing from an empty vector is
    // undefined.
    if (!Args.empty())
        Args.erase(Args.begin());
    return Args;
}

void SetProgramArguments(std::optional<std::vector<std::string>> Arguments)
{
    ArgumentsOverride() = std::move(Arguments);
}

void RequestProgramEnd(int ExitCode)
{
    if (!EndRequest())
        EndRequest() = ExitCode;
}

bool ProgramEndRequested()
{
    return EndRequest().has_value();
}

int ProgramEndExitCode()
{
    // Zero also comes back without a request; ProgramEndRequested tells the two apart.
    return EndRequest().value_or(0);
}

void ClearProgramEndRequest()
{
    EndRequest().reset();
}
