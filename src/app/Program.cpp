#include "Program.h"

#include "ViewSettings.h"
#include "qxDialogs.h"

TProgramWindows::~TProgramWindows()
{
    if (qxChartProperties_Form == Properties.get())
        qxChartProperties_Form = nullptr;
    Properties.reset();
    Form1.reset();
}

bool StartProgram(TProgramWindows &Windows)
{
    try {
        Windows.Form1 = std::make_unique<TForm1>();
    } catch (const std::exception &E) {
        ShowErrorReport(E);
        return false;
    }
    Windows.Properties = std::make_unique<TqxChartProperties_Form>(Windows.Form1.get());
    qxChartProperties_Form = Windows.Properties.get();
    // The scaling the settings give series lives in the dialog, made only now.
    if (!Windows.Form1->PendingScaling.empty()) {
        try {
            ApplyPendingScaling(*Windows.Form1);
        } catch (const std::exception &E) {
            ShowErrorReport(E);
            return false;
        }
        Windows.Form1->ViewSaved();
    }
    return true;
}
