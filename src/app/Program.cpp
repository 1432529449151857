#include "Program.h"

#include "ViewSettings.h"
#include "qxDialogs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QThreadPool>

TProgramWindows::~TProgramWindows()
{
    if (qxChartProperties_Form == Properties.get())
        qxChartProperties_Form = nullptr;
    Properties.reset();
    Form1.reset();
}

namespace {

// Loads Qt's image format plugins on a worker while the windows are built. The first image
// read in the process asks every plugin whether it reads it, which loads them all (SVG with
// its library): the menu bar's first icon did that on the main thread at the start. The
// plugins, once loaded, serve every thread.
void LoadImageFormatsAhead()
{
    QThreadPool::globalInstance()->start([] {
        QBuffer Header;
        Header.setData(QByteArray("\x89PNG\r\n\x1a\n", 8));
        if (Header.open(QIODevice::ReadOnly))
            QImageReader::imageFormat(&Header);
    });
}

} // namespace

bool StartProgram(TProgramWindows &Windows)
{
    LoadImageFormatsAhead();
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
