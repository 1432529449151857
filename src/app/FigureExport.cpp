#include "FigureExport.h"

#include "FigureWindows.h"
#include "Program.h"
#include "ViewSettings.h"
#include "qxCommon.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxImageExport.h"

#include <QByteArray>

#include <cstdio>
#include <optional>

namespace {

void PrintError(const std::string &Message)
{
    std::fprintf(stderr, "%s\n", Message.c_str());
    std::fflush(stderr);
}

TAnalysisChoices ParseAnalysisChoices(const TqxCommandLine &CommandLine)
{
    TAnalysisChoices C;
    if (CommandLine.Gridding.Given)
        C.Compare.Gridding = GriddingNamed(CommandLine.Gridding.Get());
    if (CommandLine.Figure.Given) {
        CheckExportFileName(CommandLine.Figure.Get());
        C.FigureFileName = CommandLine.Figure.Value;
    }
    if (CommandLine.Ofac.Given)
        C.Spectrum.Ofac = CommandLine.Ofac.Get();
    if (CommandLine.Fmax.Given)
        C.Spectrum.Fmax = CommandLine.Fmax.Get();
    if (CommandLine.Surrogates.Given)
        C.Spectrum.Surrogates = CommandLine.Surrogates.Get();
    if (CommandLine.Seed.Given)
        C.Spectrum.Seed = CommandLine.Seed.Get();
    return C;
}

} // namespace

bool FigureRequested(const TqxCommandLine &CommandLine)
{
    // A /compare or /spectrum that is wrong is said by the run without a window.
    return CommandLine.Export.Given || CommandLine.WriteSettings.Given || CommandLine.Analysis.Given;
}

TFigureOptions ParseAnalysisOptions(const TqxCommandLine &CommandLine)
{
    TFigureOptions Options;
    Options.FileName = CommandLine.Export.Get();
    if (!Options.FileName.empty() && !SameTextAscii(ExtractFileExt(Options.FileName), TableExtension))
        throw EqxError("With /compare or /spectrum, /export writes the results as a table: give it a name ending "
                       "in .csv, as in /export results.csv (got " +
                       Options.FileName + ")");
    if (CommandLine.XAxis.Given) {
        Options.XAxisItem = CommandLine.XAxis.Get();
        Options.XAxisGiven = true;
    }
    if (CommandLine.Size.Given) {
        Options.Width = CommandLine.Size.Get().Width;
        Options.Height = CommandLine.Size.Value.Height;
    }
    return Options;
}

TFigureOptions ParseFigureOptions(const TqxCommandLine &CommandLine)
{
    TFigureOptions Options;
    Options.SettingsFileName = CommandLine.WriteSettings.Get();
    Options.FileName = CommandLine.Export.Get();
    // Without either, there is nothing to write.
    if (Options.FileName.empty() && Options.SettingsFileName.empty())
        throw EqxError("The switch /export needs the name of the file to write, as in /export figure.png");
    if (!Options.FileName.empty())
        CheckChartExportFileName(Options.FileName);
    if (CommandLine.Size.Given) {
        Options.Width = CommandLine.Size.Get().Width;
        Options.Height = CommandLine.Size.Value.Height;
    }
    if (CommandLine.XAxis.Given) {
        Options.XAxisItem = CommandLine.XAxis.Get();
        Options.XAxisGiven = true;
    }
    if (CommandLine.Stacked.Given)
        Options.Stacked = CommandLine.Stacked.Get();
    if (CommandLine.Legend.Given)
        Options.Legend = CommandLine.Legend.Get();
    return Options;
}

void PrepareFigurePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt's own event dispatcher: the GLib one wakes itself with a write for every event queued,
    // and building the window queues a few for each widget, with no event loop running.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(FigureMessages);
}

int RunExport(const TqxCommandLine &CommandLine)
{
    // A switch the program does not know ends it first, with what is wrong and the help: a
    // value that starts with "/" has become a switch of its own and left its switch empty.
    if (!CommandLine.Errors.empty()) {
        std::fputs(CmdLineHelpText(CommandLine.Errors, CommandLineHelp()).c_str(), stderr);
        std::fflush(stderr);
        return 1;
    }
    TFigureOptions Options;
    std::optional<TAnalysisRequest> Analysis;
    TAnalysisChoices Choices;
    try {
        Analysis = CommandLine.Analysis.Get();
        Options = Analysis ? ParseAnalysisOptions(CommandLine) : ParseFigureOptions(CommandLine);
        if (Analysis)
            Choices = ParseAnalysisChoices(CommandLine);
    } catch (const std::exception &E) {
        PrintError(E.what());
        return 1;
    }

    TFigureScope Scope(CommandLine.Arguments());
    TProgramWindows Windows;
    // A start error has been printed by the error report.
    if (!StartProgram(Windows))
        return 1;
    // "/?" and unknown switches have printed the help; an unknown switch is an error.
    if (ProgramEndRequested()) {
        const int Code = ProgramEndExitCode();
        ClearProgramEndRequest();
        return Code == 0 ? 0 : 1;
    }
    // The axis choice refills the series as a click on it does; an error there is reported
    // as the handler of a click reports it.
    if (Options.XAxisGiven)
        Windows.Form1->RadioGroup1->SetItemIndex(Options.XAxisItem);
    if (Options.Stacked)
        Windows.Form1->Stacked_UICheckBox->setChecked(*Options.Stacked);
    if (Options.Legend)
        Windows.Form1->Chart1->SetFigureLegend(*Options.Legend);
    if (Scope.Dialogs->Errors > 0)
        return 1;
    // What the figure does not show as one may expect is said, without failing it.
    // (A settings file not found was said when the settings were read.)
    for (const std::string &Problem : Windows.Form1->Problems())
        if (Problem != Windows.Form1->qxINI_File1->NotFoundWarning())
            std::fprintf(stderr, "warning: %s\n", Problem.c_str());
    std::fflush(stderr);
    try {
        if (Analysis) {
            RunAnalysisRequest(*Windows.Form1, *Analysis, Options.FileName, Choices, Options.Width, Options.Height);
            return 0;
        }
        if (!Options.SettingsFileName.empty()) {
            // The full path: a relative name counts from the current folder here, not from the
            // program's folder as /ini's does.
            const std::string Written = WriteViewSettingsFile(*Windows.Form1, Options.SettingsFileName);
            std::printf("%s\n", Written.c_str());
        }
        if (Options.FileName.empty()) {
            std::fflush(stdout);
            return 0;
        }
        WriteChartFigure(*Windows.Form1, Options.FileName, Options.Width, Options.Height);
    } catch (const std::exception &E) {
        PrintError(E.what());
        return 1;
    }
    std::printf("%s\n", Options.FileName.c_str());
    std::fflush(stdout);
    return 0;
}
