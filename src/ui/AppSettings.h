// The application's configuration of its settings component: the built-in default text,
// the command-line help and the component's other properties.
#pragma once

#include "qxCommandLine.h"
#include "qxINI_File.h"

// The 75 lines of the built-in default settings text.
const TStringList &AppDefaultSettingsText();
// The lines of the command-line help (CommandLineHelp): the three of the settings component,
// the program's own switches, then how switches are written (a switch given twice, a value that
// starts with "/").
const TStringList &AppCmdLineHelp();
// The switches the program knows, as the settings component's CmdLineParms lists them.
const std::string &AppCmdLineParms();
// The switches that may be given more than once ("/add" and those that follow it).
const std::string &AppCmdLineRepeatable();

// The records of a command line in the order given. Raises EqxError for /add without a file,
// /columns, /xcolumn or /xunit without a value, before any /add, or twice for one /add.
std::vector<TRecordArgument> RecordArguments(const std::vector<std::string> &Arguments);

// Gives the settings component the properties the main window sets on it.
void ConfigureAppSettings(TqxINI_File &Settings);

// The path of data file Name in the folder given with "/data" (Folder as the switch's value),
// or Name itself, in the current folder, when no folder is given. Raises EqxError when the
// switch is given without a folder, or with one that cannot be used (DataFolderError).
std::string DataFilePath(const std::string &Folder, const std::string &Name);
// What keeps the folder given with "/data" from being used, naming the switch and the folder:
// "/data: DIR does not exist", "/data: DIR is a file, not a folder", or the reason the path
// cannot be followed ("/data: DIR: too many levels of symbolic links"). Empty when the folder
// is there, and when no folder is given.
std::string DataFolderError(const std::string &Folder);

// An age axis' title for labels in thousands of years: its year unit becomes "ka" ("Years BP
// (yr)" gives "Years BP (ka)", "Age (yr BP)" gives "Age (ka BP)"); a title without one gets
// " (ka)".
std::string CaptionInKa(const std::string &Caption);
