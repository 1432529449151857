// Ice Core Data: charts palaeoclimate ice-core records.
#include "DescribeRecord.h"
#include "FigureExport.h"
#include "IceCoreVersion.h"
#include "Program.h"
#include "qxApplication.h"
#include "qxCommandLine.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Whether the window system can be reached: a display, or a platform chosen by hand (such
// as "offscreen").
bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char *argv[])
{
    // A figure from the command line needs no window and no display: the platform is chosen
    // before the application object exists.
    // Every switch is read here, once; what follows reads the switches from this reading.
    const TqxCommandLine CommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // "/version" answers before anything else: no window, no display, no data files.
    if (CommandLine.Version) {
        std::printf("Ice Core Data %s\n", ICECORE_VERSION);
        return 0;
    }
    // "/describe FILE" prints what is read in an archive record and ends: no window, no
    // display, no settings.
    if (CommandLine.Describe.Given)
        return RunDescribe(CommandLine.Describe);
    const bool Figure = FigureRequested(CommandLine);
    if (Figure)
        PrepareFigurePlatform();
    // Without a display the window cannot open: an unknown switch is reported with the help
    // (status 2, as with a window), the help is printed as it is, anything else says what to
    // do instead of the window system's error.
    if (!Figure && !DisplayAvailable()) {
        if (!CommandLine.Errors.empty()) {
            std::fputs(CmdLineHelpText(CommandLine.Errors, CommandLineHelp()).c_str(), stderr);
            return 2;
        }
        if (CommandLine.Help) {
            for (const std::string &Line : CommandLineHelp())
                std::printf("%s\n", Line.c_str());
            return 0;
        }
        std::fprintf(stderr, "Ice Core Data needs a display for its window, and none was found (DISPLAY is not "
                             "set).\nRun it from a desktop session or over 'ssh -X', or write a figure without "
                             "a window:\n  %s /export figure.png\n",
                     argc > 0 ? argv[0] : "icecore");
        return 1;
    }

    QApplication App(argc, argv);
    QApplication::setApplicationName("icecore");
    QApplication::setApplicationDisplayName("Ice Core Data");

    if (Figure)
        return RunExport(*ProgramCommandLine());

    // The data files are read first, with a progress window while that takes a while.
    PreloadDataFiles();
    TProgramWindows Windows;
    if (!StartProgram(Windows, TPropertiesDialog::AfterChartShown))
        return 1;
    // "/?" and unknown switches have shown the help: the program ends without its window.
    if (ProgramEndRequested())
        return ProgramEndExitCode();
    Windows.Form1->RememberWindowPlace();
    Windows.Form1->show();
    return App.exec();
}
