// Program start: the main window (which loads settings and data while it is built), then
// the chart properties dialog.
#pragma once

#include "MainWindow.h"
#include "qxChartProperties.h"

#include <memory>

// When StartProgram makes the chart properties dialog: at once, or once the chart is first
// drawn on the screen (or when it is asked for before that), so that building it does not
// hold up the chart's first showing.
enum class TPropertiesDialog { AtOnce, AfterChartShown };

struct TProgramWindows {
    std::unique_ptr<TqxChartProperties_Form> Properties; // destroyed before the main window
    std::unique_ptr<TForm1> Form1;

    ~TProgramWindows();
};

// Creates both windows and makes the dialog the program's one chart properties dialog.
// A start-up error is shown as the error report (message box and standard error) and gives
// false, with no window created.
// With AfterChartShown, the dialog is made at once all the same when the settings give a
// series a scaling (the dialog keeps the scalings).
bool StartProgram(TProgramWindows &Windows, TPropertiesDialog When = TPropertiesDialog::AtOnce);
