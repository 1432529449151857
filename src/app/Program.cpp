#include "Program.h"

#include "ViewSettings.h"
#include "qxDialogs.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QThreadPool>

TProgramWindows::~TProgramWindows()
{
    if (qxChartProperties_Form == Properties.get())
        qxChartProperties_Form = nullptr;
    // Requests queued for widgets that are about to go (to polish and lay out each one) are
    // dropped first, in one pass: a widget destroyed with requests of its own still queued
    // looks through the whole queue for them, and a chart of thousands of added series,
    // never shown from the command line, leaves one queued for each of its legend's widgets.
    for (const QEvent::Type Type : {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::UpdateRequest,
                                    QEvent::UpdateLater, QEvent::ChildPolished})
        QCoreApplication::removePostedEvents(nullptr, Type);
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

// Makes the chart properties dialog the program's one.
void MakeDialog(TProgramWindows &Windows)
{
    Windows.Properties = std::make_unique<TqxChartProperties_Form>(Windows.Form1.get());
    qxChartProperties_Form = Windows.Properties.get();
}

// Makes the chart properties dialog once the main window is shown, with the main window's
// handler of its timer in place (which the window's activation puts there otherwise).
void MakeChartProperties(TProgramWindows &Windows)
{
    if (Windows.Properties || !Windows.Form1)
        return;
    MakeDialog(Windows);
    Windows.Form1->FormActivate(Windows.Form1.get());
}

} // namespace

bool StartProgram(TProgramWindows &Windows, TPropertiesDialog When)
{
    LoadImageFormatsAhead();
    try {
        Windows.Form1 = std::make_unique<TForm1>();
    } catch (const std::exception &E) {
        ShowErrorReport(E);
        return false;
    }
    // The scaling the settings give series lives in the dialog: it is made now when they give
    // one. Until the dialog is made every series has the scaling of a new one, which is what
    // it holds then.
    if (When == TPropertiesDialog::AfterChartShown && Windows.Form1->PendingScaling.empty()) {
        if (Windows.Form1->ChartTools)
            Windows.Form1->ChartTools->MakeProperties = [&Windows] { MakeChartProperties(Windows); };
        Windows.Form1->Chart1->AfterShownOnScreen([&Windows] {
            try {
                MakeChartProperties(Windows);
            } catch (const std::exception &E) {
                ShowErrorReport(E);
            }
        });
        return true;
    }
    MakeDialog(Windows);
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
