// Ice Core Data: charts palaeoclimate ice-core records.
#include "Program.h"
#include "qxApplication.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication App(argc, argv);
    QApplication::setApplicationName("icecore");
    QApplication::setApplicationDisplayName("Ice Core Data");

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
