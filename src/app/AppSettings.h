// The application's configuration of its settings component: the built-in default text,
// the command-line help and the component's other properties.
#pragma once

#include "qxINI_File.h"

// The 75 lines of the built-in default settings text.
const TStringList &AppDefaultSettingsText();
// The lines of the command-line help: the three of the settings component, the program's
// own switches, then how switches are written (a switch given twice, a value that starts
// with "/").
const TStringList &AppCmdLineHelp();
// The switches the program knows, as the settings component's CmdLineParms lists them.
const std::string &AppCmdLineParms();
// The switches that may be given more than once ("/add" and those that follow it).
const std::string &AppCmdLineRepeatable();

// An archive record named on the command line: "/add FILE", with the "/columns LIST" that
// follows it before the next "/add" (empty: every value column).
struct TRecordArgument {
    std::string File;
    std::string Columns;
    std::string XColumn; // "/xcolumn NAME": the column its series are drawn against on the ages
    std::string XUnit;   // "/xunit UNIT": the unit of x values whose unit the file does not give readably
};
// The records of a command line in the order given. Raises EqxError for /add without a file,
// /columns, /xcolumn or /xunit without a value, before any /add, or twice for one /add.
std::vector<TRecordArgument> RecordArguments(const std::vector<std::string> &Arguments);

// Gives the settings component the properties the main window sets on it.
void ConfigureAppSettings(TqxINI_File &Settings);

// The value of switch Name (without its prefix) on a command line (the arguments after the
// program's path), read by the rules of the settings component: empty when the switch is not
// given, "NullValue_xx" when it is given without a value. For the switches the program needs
// before its settings component reads the command line.
std::string CmdLineSwitch(const std::vector<std::string> &Arguments, const std::string &Name);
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
// The value of a yes/no switch (Switch without its "/"): nothing or "yes" is true, "no" false;
// anything else raises EqxError naming the switch.
bool YesNoSwitchValue(const std::string &Switch, const std::string &Value);
// The value of "/ka", as YesNoSwitchValue.
bool KaSwitchValue(const std::string &Value);
