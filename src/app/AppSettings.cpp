/*
 * Supplies the program's settings component with its built-in texts and switch lists, and answers
 * questions about the command line directly. ConfigureAppSettings copies the default settings,
 * help and switch lists into the component and may move its settings file to the user's
 * configuration folder. RecordArguments and CmdLineSwitch need no component object: both split the
 * arguments with the component's static functions, so they read switches by its rules. The values
 * they find go through small helpers that check a data folder, build a file path or turn a yes/no
 * text into a bool. Unusable input raises EqxError with a message that names the switch.
 */
#include "AppSettings.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxScreenText.h"

#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the other static texts below.
const TStringList &AppDefaultSettingsText()
{
    // Every blank counts. "yLabel" in [Chart] and "SeriesType" in [Series DeltaT] stand twice
    // on purpose: the later line is the value in force.
    static const TStringList Lines = {
        "[Chart]",
        "Title  = Ice Core Data - Vostok",
        "xLabel = Years BP (yr)",
        "yLabel = CO2 Concentration (ppmv)",
        "yLabel = Just some numbers - see series",
        "",
        "[xAxis depth]",
        "caption = Depth (m)",
        "",
        "[xAxis age]",
        "caption = Years BP (yr)",
        "",
        "[Series CO2]",
        "color    = $FF00F0",
        "caption = CO2 (ppmv)",
        "Display = yes",
        "SeriesType = CO2",
        "",
        "[Series Age_of_Ice]",
        "color    = $FF0000",
        "caption = Age of Ice",
        "Display = yes",
        "SeriesType = Age_of_Ice",
        "",
        "[Series Age_of_Air]",
        "color    = $0000FF",
        "caption = Age of Air",
        "Display = yes",
        "SeriesType = Age_of_Air",
        "",
        "[Series DeltaAge]",
        "color    = $0010FF",
        "caption = Delta Air (yr)",
        "Display = yes",
        "SeriesType = DeltaAge",
        "",
        "[Series DeltaDepth]",
        "color    = $0010FF",
        "caption = d-Depth (cm/yr)",
        "Display = yes",
        "SeriesType = DeltaDepth",
        "",
        "[Series DeltaAgeIce]",
        "color    = $FF0F0F",
        "caption = Delta AgeIce (yr)",
        "Display = yes",
        "SeriesType = DeltaAgeIce",
        "",
        "[Series DeltaAgeAir]",
        "color    = $0030FF",
        "caption = Delta AgeAir (yr)",
        "Display = yes",
        "SeriesType = DeltaAgeAir",
        "",
        "[Series DeltaT]",
        "color    = $0030FF",
        "caption = Delta T (K)",
        "Display = yes",
        "SeriesType = deltaT",
        "",
        "SeriesType = scaled_deltaT",
        "",
        "[Series dust]",
        "color    = $00C0FF",
        "caption = Dust (ppm)",
        "Display = yes",
        "SeriesType = scaled_dust",
        "",
        "[Series volcano]",
        "color    = $0030FF",
        "caption = Volcano (ppb)",
        "Display = yes",
        "SeriesType = volcanic sulfate",
        "",
        "",
    };
    return Lines;
}

// One list element is one line of help. Neighbouring literals without a comma between them are
// joined by the compiler, which is how long lines are wrapped here; a comma dropped after a
// switch's text would run two switches into one line. Nothing ties this text to AppCmdLineParms,
// so a new switch has to be entered in both.
const TStringList &AppCmdLineHelp()
{
    static const TStringList Lines = {
        "Command line options:",
        "   /ini filename\t- Specifies the ini file to use",
        "   /?           \t- Gets this help",
        "   /export file \t- Writes the chart to the file (.png .jpg .jpeg .bmp .pdf .svg), or its plotted data "
        "(.csv), without a window",
        "   /size WxH    \t- Size of the written chart in pixels (default 1200x800; at least 240x180, a stack more)",
        "   /xaxis axis  \t- Horizontal axis of the written chart: depth, ice or air (default ice)",
        "   /data folder \t- Reads the data files from the folder instead of the current folder",
        "   /stacked [no]\t- Draws the written chart as a stack of panels, one per shown series (no: one plot area)",
        "   /legend [no] \t- Puts a legend of the series drawn inside the written chart's plot (no: none; default yes)",
        "   /add file    \t- Adds the value columns of an archive record (NOAA, PANGAEA, LiPD, CSV) to the chart; "
        "may be given several times; more than 500 value columns are added only when chosen with /columns",
        "   /columns list\t- The columns of the /add before it to chart: names or TABLE:INDEX, comma-separated",
        "   /xcolumn name\t- The column the series of the /add before it are drawn against on the ages (a depth "
        "column: on depth)",
        "   /xunit unit  \t- The unit of the x values of the /add before it where the file's is not read (yr BP, "
        "ka BP, years CE, yr b2k, m, cm)",
        "   /ka [no]     \t- Labels age axes in thousands of years (ka BP) instead of years (no: in years); "
        "without it the settings key AgeLabels decides",
        "   /describe    \t- Prints what the program reads in the archive record file given, one tab-separated "
        "line per item, and ends",
        "   /version     \t- Prints the program's name and version, and ends",
        "   /write-settings file\t- Writes the settings of the view the other switches make to the file (every "
        "key), and ends: /ini of that file then makes the same view",
        "   /compare A B \t- Compares the series captioned A and B on a common grid (correlation, its "
        "significance, the lag of best correlation), prints the results and ends; with /export FILE.csv writes the "
        "gridded pairs and the lag curve",
        "   /spectrum A  \t- Prints the Lomb-Scargle periodogram's peaks above red noise of the series captioned A "
        "and ends; with /export FILE.csv writes the periodogram",
        "   /gridding how\t- How /compare puts each series on its grid: auto (the mean within each step for a series "
        "of more than two values per step, else interpolation; the default), interpolate or mean",
        "   /ofac X      \t- Oversampling of the /spectrum frequencies (default 4)",
        "   /fmax F      \t- Highest /spectrum frequency, in cycles per kyr on an age axis, per m on depth (default: "
        "the average Nyquist frequency)",
        "   /surrogates N\t- AR(1) surrogates for the /spectrum 95 % level (default 1000; 0: the level for evenly "
        "spaced red noise)",
        "   /seed N      \t- Seed of the /spectrum surrogates (default 1)",
        "   /figure file \t- With /compare or /spectrum, also writes the Analyse window's figure (.png .jpg .jpeg "
        ".bmp .pdf .svg) at /size",
        "A switch given twice keeps its first value; /add, /columns, /xcolumn and /xunit are given once for each "
        "record.",
        "A switch may also be written --name value or --name=value; a value that starts with \"/\" needs "
        "--name=value, as in --data=/srv.",
    };
    return Lines;
}

// Entries are separated by semicolons and carry their "/", whereas RecordArguments and
// CmdLineSwitch compare names without it.
const std::string &AppCmdLineParms()
{
    static const std::string Parms = "/ini;/export;/size;/xaxis;/data;/stacked;/legend;/add;/columns;/xcolumn;/xunit;/describe;/ka;/version;/compare;/spectrum;/write-settings;/gridding;/ofac;/fmax;/surrogates;/seed;/figure";
    return Parms;
}

// These are the four switches RecordArguments handles, and each also stands in AppCmdLineParms. A
// switch added here needs code that reads all its occurrences, since CmdLineSwitch stops at the
// first.
const std::string &AppCmdLineRepeatable()
{
    static const std::string Parms = "/add;/columns;/xcolumn;/xunit";
    return Parms;
}

// Walks the switches from left to right; /add opens a record and the other three fill in the
// latest one. "/add a.txt /columns d18O /add b.txt" gives two records, a.txt with Columns "d18O"
// and b.txt with none. Other switches are passed over and do not end a record. The first mistake
// throws, so no partial list is returned.
std::vector<TRecordArgument> RecordArguments(const std::vector<std::string> &Arguments)
{
    std::vector<TRecordArgument> Result;
    for (const std::string &Text : TqxINI_File::SplitCommandLine(Arguments)) {
        const std::string Entry = TqxINI_File::SwitchEntry(Text);
        // The split is at the first '=', so a value may hold more of them: "add=x=1.txt" gives the
        // name "add" and the value "x=1.txt".
        const auto Eq = Entry.find('=');
        const std::string Name = Entry.substr(0, Eq);
        const std::string Value = Entry.substr(Eq + 1);
        const bool NoValue = Value.empty() || Value == "NullValue_xx";
        if (SameTextAscii(Name, "add")) {
            if (NoValue)
                throw EqxError("The switch /add needs the file of a record, as in /add FILE");
            // The braces fill TRecordArgument by position (File, Columns, XColumn, XUnit), so
            // reordering its fields would change what this line stores.
            Result.push_back({Value, {}, {}, {}});
        } else if (SameTextAscii(Name, "columns")) {
            // This test has to come before any use of Result.back(), which is undefined on an
            // empty vector.
            if (Result.empty())
                throw EqxError(
                    "The switch /columns chooses columns of the /add before it: write /add FILE /columns LIST");
            if (NoValue)
                throw EqxError("The switch /columns needs the columns, as in /columns d18O,temp");
            // An empty field can stand for "not given yet" because an empty value was rejected
            // just above.
            if (!Result.back().Columns.empty())
                throw EqxError("/columns is given twice for " + Result.back().File +
                               ": name all its columns in one list");
            Result.back().Columns = Value;
        } else if (SameTextAscii(Name, "xcolumn") || SameTextAscii(Name, "xunit")) {
            const bool Column = SameTextAscii(Name, "xcolumn");
            const std::string Switch = Column ? "/xcolumn" : "/xunit";
            if (Result.empty())
                throw EqxError("The switch " + Switch + " is for the /add before it: write /add FILE " + Switch +
                               (Column ? " NAME" : " UNIT"));
            if (NoValue)
                throw EqxError("The switch " + Switch +
                               (Column ? " needs the name of a column, as in /xcolumn age_calBP"
                                       : " needs a unit, as in /xunit \"yr BP\""));
            // A reference to the chosen field lets one test and one assignment serve both
            // switches. It is used only within this pass, before another /add can grow the vector
            // and move its records.
            std::string &Held = Column ? Result.back().XColumn : Result.back().XUnit;
            if (!Held.empty())
                throw EqxError(Switch + " is given twice for " + Result.back().File);
            Held = Value;
        }
    }
    return Result;
}

// The file name changes only if the component has a folder, no settings file is found there and
// the folder is not writable. A settings file beside the program therefore stays in use even in a
// read-only folder. The tests use the folder and name Settings holds on entry.
void ConfigureAppSettings(TqxINI_File &Settings)
{
    Settings.OpenOnLoad = true;
    Settings.AutoOpenDialog = false;
    Settings.SetMakeBackup(false);
    Settings.CmdLineParms = AppCmdLineParms();
    Settings.CmdLineRepeatable = AppCmdLineRepeatable();
    Settings.CmdLineHelp = AppCmdLineHelp();
    Settings.INI_Default = AppDefaultSettingsText();
    // An installed program's folder (/usr/bin) is not the user's to write: unless a settings
    // file lies beside the program, its settings are the user's own, in the user's
    // configuration folder ($XDG_CONFIG_HOME/icecore/icecore.ini), which a save creates.
    if (!Settings.Directory().empty() && ::access(Settings.FullPath().c_str(), F_OK) != 0 &&
        ::access(Settings.Directory().c_str(), W_OK) != 0) {
        const QString Config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Without a configuration location the file name stays as it was. Otherwise only the
        // folder changes, as the component's own file name is appended.
        if (!Config.isEmpty())
            Settings.SetFilename((Config + "/icecore/").toStdString() + Settings.Filename());
    }
}

// Returns at the first match, which is what makes a switch given twice keep its first value, as
// the help text promises.
std::string CmdLineSwitch(const std::vector<std::string> &Arguments, const std::string &Name)
{
    for (const std::string &Text : TqxINI_File::SplitCommandLine(Arguments)) {
        const std::string Entry = TqxINI_File::SwitchEntry(Text);
        const auto Eq = Entry.find('=');
        if (SameTextAscii(Entry.substr(0, Eq), Name))
            return Entry.substr(Eq + 1);
    }
    return {};
}

// The result is a message rather than an exception, so a caller can test a folder without a try
// block; DataFilePath turns it into an EqxError. A switch without a folder gives no message here,
// because DataFilePath reports that case itself.
std::string DataFolderError(const std::string &Folder)
{
    if (Folder.empty() || Folder == "NullValue_xx")
        return {};
    // stat follows symbolic links, so a link to a folder counts as a folder, and a link whose
    // target is gone is reported as not existing.
    struct stat St {};
    if (::stat(Folder.c_str(), &St) != 0) {
        // errno is copied at once, since later library calls, such as those building the message,
        // may overwrite it.
        const int Err = errno;
        if (Err == ENOENT)
            return "/data: " + Folder + " does not exist";
        return "/data: " + Folder + ": " + EInOutError::FromErrno(Err).Reason();
    }
    if (S_ISDIR(St.st_mode))
        return {};
    // The words are set between "is " and ", not a folder", so they need their own article, as "a
    // file" has.
    const std::string Kind = S_ISREG(St.st_mode) ? std::string("a file") : NonRegularFileKind(Folder);
    return "/data: " + Folder + " is " + Kind + ", not a folder";
}

// Checks the folder but not the file, so a returned path may name a file that is not there.
std::string DataFilePath(const std::string &Folder, const std::string &Name)
{
    // Leaving here on an empty folder also keeps Folder.back() below defined.
    if (Folder.empty())
        return Name;
    if (Folder == "NullValue_xx")
        throw EqxError("The switch /data needs the folder that holds the data files, as in /data DIR");
    if (const std::string Error = DataFolderError(Folder); !Error.empty())
        throw EqxError(Error);
    // Avoids a doubled slash: "/srv" and "/srv/" both give "/srv/a.txt" for a.txt.
    return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// Replaces one unit and keeps the text on both sides of it. For "Age (yr BP)" the unit is found at
// 4, so "Age " is joined with "(ka BP)". Matching is exact, including case and brackets.
std::string CaptionInKa(const std::string &Caption)
{
    // The closing bracket is part of each unit, so "(yr)" cannot match inside "(yr BP)". If a
    // caption holds several units, the earliest in this list is replaced, at its last occurrence.
    for (const char *Unit : {"(yr BP)", "(yr)", "(years BP)", "(years)", "(a BP)", "(a)"}) {
        const std::string U = Unit;
        const auto At = Caption.rfind(U);
        if (At != std::string::npos) {
            const bool Bp = U.find("BP") != std::string::npos;
            return Caption.substr(0, At) + (Bp ? "(ka BP)" : "(ka)") + Caption.substr(At + U.size());
        }
    }
    if (Caption.empty())
        return "ka";
    return Caption + " (ka)";
}

// An empty value raises the error too. CmdLineSwitch returns empty for a switch that was not
// given, so a caller has to handle that case before calling this.
bool YesNoSwitchValue(const std::string &Switch, const std::string &Value)
{
    if (Value == "NullValue_xx" || SameTextAscii(Value, "yes"))
        return true;
    if (SameTextAscii(Value, "no"))
        return false;
    throw EqxError("The switch /" + Switch + " takes yes, no or nothing; got \"" + Value + "\"");
}

// The name is passed without its "/", which YesNoSwitchValue adds in its message.
bool KaSwitchValue(const std::string &Value)
{
    return YesNoSwitchValue("ka", Value);
}
