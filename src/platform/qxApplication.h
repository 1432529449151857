// What the program as a whole offers its components: its command-line arguments and a
// request to end once its start-up is over.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The arguments the program was started with, after its own path, as byte strings.
std::vector<std::string> ProgramArguments();
// Replaces what ProgramArguments gives (tests); nullopt goes back to the process's own.
void SetProgramArguments(std::optional<std::vector<std::string>> Arguments);

// Asks the program to end with ExitCode instead of showing its main window. The first
// request wins.
void RequestProgramEnd(int ExitCode);
bool ProgramEndRequested();
int ProgramEndExitCode();
// Forgets a request (tests).
void ClearProgramEndRequest();
