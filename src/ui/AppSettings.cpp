/*
 * Supplies what the settings component needs from the application: default text, help, switch
 * lists and the place of the settings file. ConfigureAppSettings assigns these to a component that
 * must already know its file name, since the last step tests that path. The /data helpers form a
 * chain in which DataFilePath turns the text from DataFolderError into an exception. The functions
 * keep no state between calls apart from the constant default text.
 */
#include "AppSettings.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxScreenText.h"

#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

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

const TStringList &AppCmdLineHelp()
{
    return CommandLineHelp();
}

const std::string &AppCmdLineParms()
{
    return CommandLineSwitches();
}

const std::string &AppCmdLineRepeatable()
{
    return CommandLineRepeatable();
}

// The records are returned by value, so they outlive the temporary parser that read them.
std::vector<TRecordArgument> RecordArguments(const std::vector<std::string> &Arguments)
{
    return TqxCommandLine(Arguments).Records.Get();
}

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
        // The generic location carries no application name, so the icecore folder is added below.
        // If Qt reports no location, the file name stays as it was, beside the program.
        const QString Config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!Config.isEmpty())
            Settings.SetFilename((Config + "/icecore/").toStdString() + Settings.Filename());
    }
}

// The placeholder for a switch without a value passes here as no error, because DataFilePath
// reports that case with its own message.
std::string DataFolderError(const std::string &Folder)
{
    if (Folder.empty() || Folder == "NullValue_xx")
        return {};
    struct stat St {};
    if (::stat(Folder.c_str(), &St) != 0) {
        // Saved at once, because building the message strings can overwrite errno.
        const int Err = errno;
        if (Err == ENOENT)
            return "/data: " + Folder + " does not exist";
        return "/data: " + Folder + ": " + EInOutError::FromErrno(Err).Reason();
    }
    // stat follows symbolic links, so a link to a folder is accepted as a folder.
    if (S_ISDIR(St.st_mode))
        return {};
    const std::string Kind = S_ISREG(St.st_mode) ? std::string("a file") : NonRegularFileKind(Folder);
    return "/data: " + Folder + " is " + Kind + ", not a folder";
}

std::string DataFilePath(const std::string &Folder, const std::string &Name)
{
    if (Folder.empty())
        return Name;
    // This test must precede DataFolderError, which accepts the placeholder; otherwise the result
    // would be a path inside a folder called NullValue_xx.
    if (Folder == "NullValue_xx")
        throw EqxError("The switch /data needs the folder that holds the data files, as in /data DIR");
    if (const std::string Error = DataFolderError(Folder); !Error.empty())
        throw EqxError(Error);
    // Folder is not empty here, so back() is valid. "/d" and "/d/" both give "/d/x.txt" for the
    // name "x.txt".
    return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// The first unit in the list that occurs wins, at its last occurrence: "Age (yr) (a)" becomes "Age
// (ka) (a)". Matching is case-sensitive and includes the brackets, so "(yr)" does not match within
// "(yr BP)". Convert a title only once, as "Age (ka)" holds no listed unit and would become "Age
// (ka) (ka)".
std::string CaptionInKa(const std::string &Caption)
{
    for (const char *Unit : {"(yr BP)", "(yr)", "(years BP)", "(years)", "(a BP)", "(a)"}) {
        const std::string U = Unit;
        const auto At = Caption.rfind(U);
        if (At != std::string::npos) {
            // BP is looked for in the unit alone, so a BP elsewhere in the title is left as it
            // stands and not repeated.
            const bool Bp = U.find("BP") != std::string::npos;
            return Caption.substr(0, At) + (Bp ? "(ka BP)" : "(ka)") + Caption.substr(At + U.size());
        }
    }
    if (Caption.empty())
        return "ka";
    return Caption + " (ka)";
}
