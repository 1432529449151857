// Program start: the main window (which loads settings and data while it is built), then
// the chart properties dialog.
#pragma once

#include "MainWindow.h"
#include "qxChartProperties.h"

#include <memory>

struct TProgramWindows {
    std::unique_ptr<TqxChartProperties_Form> Properties; // destroyed before the main window
    std::unique_ptr<TForm1> Form1;

    ~TProgramWindows();
};

// Creates both windows and makes the dialog the program's one chart properties dialog.
// A start-up error is shown as the error report (message box and standard error) and gives
// false, with no window created.
bool StartProgram(TProgramWindows &Windows);
