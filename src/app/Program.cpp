#include "Program.h"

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
    return true;
}
