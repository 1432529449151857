#include "AppSettings.h"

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
    static const TStringList Lines = {
        "Command line options:",
        "   /ini filename\t- Specifies the ini file to use",
        "   /?           \t- Gets this help",
    };
    return Lines;
}

void ConfigureAppSettings(TqxINI_File &Settings)
{
    Settings.OpenOnLoad = true;
    Settings.AutoOpenDialog = false;
    Settings.SetMakeBackup(false);
    Settings.CmdLineParms = "/ini";
    Settings.CmdLineHelp = AppCmdLineHelp();
    Settings.INI_Default = AppDefaultSettingsText();
}
