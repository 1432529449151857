// The one seam for modal dialogs and message boxes. The program uses the real Qt dialogs;
// tests install scripted answers so that nothing ever blocks on a dialog.
#pragma once

#include "qxChartModel.h"

#include <exception>
#include <memory>
#include <string>

class QWidget;

class TqxDialogs {
public:
    virtual ~TqxDialogs() = default;
    // A colour dialog preset to Color; true and the chosen colour, or false when cancelled.
    virtual bool ExecuteColorDialog(QWidget *Parent, TColor &Color);
    // A font dialog preset to Font; true and the chosen font, or false when cancelled.
    virtual bool ExecuteFontDialog(QWidget *Parent, TChartFont &Font);
    // A save dialog with a filter ("label|patterns|label|patterns..."); FilterIndex (1-based)
    // is the entry to start on and comes back as the entry chosen. False when cancelled.
    virtual bool ExecuteSaveDialog(QWidget *Parent, const std::string &Filter, int &FilterIndex, std::string &FileName);
    // An error message box.
    virtual void ShowErrorBox(QWidget *Parent, const std::string &Text);
    // A plain message box with an OK button.
    virtual void ShowMessageBox(QWidget *Parent, const std::string &Caption, const std::string &Text);
};

// The dialogs in use.
TqxDialogs &Dialogs();
// Installs other dialogs (tests) and gives back those installed before.
std::unique_ptr<TqxDialogs> InstallDialogs(std::unique_ptr<TqxDialogs> NewDialogs);

// The application's error report: the message on standard error and in an error box.
void ShowErrorReport(const std::exception &E, QWidget *Parent = nullptr);

// Runs a handler called from a signal, so that no error crosses the event loop: an error is
// shown as the error report and the program goes on.
template <class F> void Guarded(F &&Handler, QWidget *Parent = nullptr)
{
    try {
        Handler();
    } catch (const std::exception &E) {
        ShowErrorReport(E, Parent);
    } catch (...) {
        struct Unknown : std::exception {
            const char *what() const noexcept override { return "Unknown error"; }
        };
        ShowErrorReport(Unknown(), Parent);
    }
}
