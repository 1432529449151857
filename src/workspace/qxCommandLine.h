// The program's command line, read once: every switch the program knows with its value, typed
// (sizes, numbers, names, yes/no, the records of "/add" with their "/columns", "/xcolumn" and
// "/xunit", the series of "/compare" and "/spectrum"), what is wrong with it (unknown switches,
// missing or bad values) and what it warns of (a switch given twice). The program's start, its
// figures, "/describe", the analyses, "/write-settings" and the main window read this object.
// (The settings component reads "/ini" and "/?" by the same switch-word rules, qxSwitchWords.h.)
#pragma once

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxSwitchWords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The value the command line gives a switch written without one, as the settings component
// marks it.
inline constexpr const char *CmdLineNoValue = SwitchNoValue;

// The lines of the command-line help: the settings component's two (/ini, /?), the program's
// own switches, then how switches are written (a switch given twice, a value that starts
// with "/").
const TStringList &CommandLineHelp();
// The switches the program knows, ";"-separated with their "/", as the settings component's
// CmdLineParms lists them.
const std::string &CommandLineSwitches();
// The switches that may be given more than once ("/add" and those that follow it).
const std::string &CommandLineRepeatable();

// A switch's value as read from the command line. Given: the switch is there. Error: why its
// value cannot be used (with the switch's name), raised by Get where the program reads it, so
// that what is wrong is said in the order the program reads the switches.
template <class T> struct TqxSwitchValue {
    bool Given = false;
    T Value{};
    std::string Error;
    const T &Get() const
    {
        if (!Error.empty())
            throw EqxError(Error);
        return Value;
    }
};

// An archive record named on the command line: "/add FILE", with the "/columns LIST" that
// follows it before the next "/add" (empty: every value column).
struct TRecordArgument {
    std::string File;
    std::string Columns;
    std::string XColumn; // "/xcolumn NAME": the column its series are drawn against on the ages
    std::string XUnit;   // "/xunit UNIT": the unit of x values whose unit the file does not give readably
};

// "/compare A B" or "/spectrum A", read from the arguments as they were given (each caption one
// argument, kept apart even where the command-line rule joins the words after a switch into
// one value).
struct TAnalysisRequest {
    bool Compare = true;
    std::vector<std::string> Captions;
};

// "/size WIDTHxHEIGHT": a figure's size in pixels.
struct TqxFigureSize {
    int Width = 1200;
    int Height = 800;
};

// The bounds of a figure's sides, in pixels: the least size at which the chart's title, its
// axes' titles and tick labels still stand apart (they shrink and thin out towards it), and a
// picture that still fits in memory at the large end. A stack of panels needs more height.
inline constexpr int FigureMinWidth = 240;
inline constexpr int FigureMinHeight = 180;
inline constexpr int FigureMaxSide = 10000;

class TqxCommandLine {
public:
    // Reads Arguments (those after the program's path); a list of arguments converts to the
    // command line it makes.
    TqxCommandLine(std::vector<std::string> Arguments = {}); // NOLINT(google-explicit-constructor)

    const std::vector<std::string> &Arguments() const { return FArguments; }
    // The first value of switch Name (without its prefix, in any case): empty when the switch
    // is not given, CmdLineNoValue when it is given without a value.
    std::string Value(const std::string &Name) const;

    // Unknown switches ("unknown switch /x.ini", with how to write a value that starts with "/"
    // when it follows a switch left without one), a value without a switch before it.
    TStringList Errors;
    // A switch given more than once ("warning: /xaxis given twice; the first value, depth, is
    // used"); not for the switches given once per record.
    TStringList Warnings;

    bool Help = false;    // "/?", "--help", "-h"
    bool Version = false; // "/version"
    // File and folder names as given (CmdLineNoValue: given without one). The settings file's
    // and the data folder's are checked where they are read.
    std::string Ini;  // "/ini FILE"
    std::string Data; // "/data DIR"
    // File names; the error is that of the switch given without one (the value is then
    // CmdLineNoValue).
    TqxSwitchValue<std::string> Export;        // "/export FILE"
    TqxSwitchValue<std::string> WriteSettings; // "/write-settings FILE"
    TqxSwitchValue<std::string> Describe;      // "/describe FILE"
    TqxSwitchValue<std::string> Figure;        // "/figure FILE"
    TqxSwitchValue<TqxFigureSize> Size;        // "/size WIDTHxHEIGHT"
    TqxSwitchValue<int> XAxis;                 // "/xaxis depth|ice|air": the axis choice's item 0, 1 or 2
    TqxSwitchValue<bool> Stacked;              // "/stacked [yes|no]"
    TqxSwitchValue<bool> Legend;               // "/legend [yes|no]"
    TqxSwitchValue<bool> Ka;                   // "/ka [yes|no]"
    TqxSwitchValue<std::string> Gridding;      // "/gridding auto|interpolate|mean", the name as given
    TqxSwitchValue<double> Ofac;               // "/ofac X", above 0
    TqxSwitchValue<double> Fmax;               // "/fmax F", above 0
    TqxSwitchValue<std::size_t> Surrogates;    // "/surrogates N", from 0
    TqxSwitchValue<std::uint64_t> Seed;        // "/seed N", from 0
    // "/add FILE [/columns LIST] [/xcolumn NAME] [/xunit UNIT]", in the order given.
    TqxSwitchValue<std::vector<TRecordArgument>> Records;
    // "/compare A B" or "/spectrum A" (Given when either is there).
    TqxSwitchValue<std::optional<TAnalysisRequest>> Analysis;

    // Every value error of the command line, in the order of the help.
    TStringList ValueErrors() const;

private:
    std::vector<std::string> FArguments;
    // "NAME=value" per switch, in the order given (NAME upper-cased; "?" for the help).
    TStringList FEntries;
};

// The command line of the program (ProgramArguments), read when first asked for and read
// again only when the arguments change (a reading handed out stays valid while it is held).
std::shared_ptr<const TqxCommandLine> ProgramCommandLine();

// Whether an argument starts a switch, and the switch text after its prefix ("/", "-", "--").
// "/name" starts one when the name holds no other "/", so that a path such as /home/me/a.ini
// is a value; "-x" and "--x" when a letter or "?" follows the dashes.
bool StartsCmdLineSwitch(const std::string &Argument, std::string &Rest);
// The switch texts of a command line: each switch with the words after it up to the next
// switch, joined by one blank (words before the first switch are switches of their own).
TStringList CmdLineSwitchTexts(const std::vector<std::string> &Arguments);
// "NAME=value" of a switch text: the name upper-cased ("--help" and "-h" give "?"), the value
// after the first blank, "=" or tab, unquoted; CmdLineNoValue when there is none.
std::string CmdLineSwitchEntry(const std::string &SwitchText);
// What is wrong, then the help, one line each, a blank line between.
std::string CmdLineHelpText(const TStringList &Errors, const TStringList &Help);

// The value of a yes/no switch (Switch without its "/"): nothing or "yes" is true, "no" false;
// anything else raises EqxError naming the switch.
bool YesNoSwitchValue(const std::string &Switch, const std::string &Value);
