// Ice Core Data: charts palaeoclimate ice-core records.
#include "FigureExport.h"
#include "Program.h"
#include "qxApplication.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    // A figure from the command line needs no window and no display: the platform is chosen
    // before the application object exists.
    const bool Figure = FigureRequested(std::vector<std::string>(argv + 1, argv + argc));
    if (Figure)
        PrepareFigurePlatform();

    QApplication App(argc, argv);
    QApplication::setApplicationName("icecore");
    QApplication::setApplicationDisplayName("Ice Core Data");

    if (Figure)
        return RunExport(ProgramArguments());

    // The data files are read first, with a progress window while that takes a while.
    PreloadDataFiles();
    TProgramWindows Windows;
    if (!StartProgram(Windows))
        return 1;
    // "/?" and unknown switches have shown the help: the program ends without its window.
    if (ProgramEndRequested())
        return ProgramEndExitCode();
    Windows.Form1->show();
    return App.exec();
}
