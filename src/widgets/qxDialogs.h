// The one seam for modal dialogs and message boxes. The program uses the real Qt dialogs;
// tests install scripted answers so that nothing ever blocks on a dialog.
#pragma once

#include "qxGraphics.h"

#include <exception>
#include <memory>
#include <string>

class QWidget;

// How an open or save dialog for a file is set up.
struct TqxFileDialogSetup {
    std::string Title;      // empty: the dialog's own title
    std::string FileName;   // the name it starts with
    std::string InitialDir; // the folder it starts in
    std::string Filter;     // "label|patterns|label|patterns..."
    bool FileMustExist = true;
    bool PathMustExist = true;
};

// The answer to a question with the buttons Yes, No and Cancel.
enum class TqxAnswer { Yes, No, Cancel };

class TqxDialogs {
public:
    virtual ~TqxDialogs() = default;
    // A colour dialog preset to Color; true and the chosen colour, or false when cancelled.
    virtual bool ExecuteColorDialog(QWidget *Parent, TColor &Color);
    // A font dialog preset to Font; true and the chosen font, or false when cancelled.
    virtual bool ExecuteFontDialog(QWidget *Parent, TChartFont &Font);
    // A save dialog with a filter ("label|patterns|label|patterns..."); FilterIndex (1-based)
    // is the entry to start on and comes back as the entry chosen. False when cancelled. It
    // neither adds an extension nor asks about overwriting: the caller does both, so that the
    // question concerns the name actually written.
    virtual bool ExecuteSaveDialog(QWidget *Parent, const std::string &Filter, int &FilterIndex, std::string &FileName);
    // An error message box.
    virtual void ShowErrorBox(QWidget *Parent, const std::string &Text);
    // A plain message box with an OK button; an empty Caption gives the program's name.
    virtual void ShowMessageBox(QWidget *Parent, const std::string &Caption, const std::string &Text);
    // An open dialog for one file; true and the chosen file, or false when cancelled.
    virtual bool ExecuteOpenFileDialog(QWidget *Parent, const TqxFileDialogSetup &Setup, std::string &FileName);
    // A save dialog for one file; true and the chosen file, or false when cancelled. It does
    // not ask about overwriting: the caller does.
    virtual bool ExecuteSaveFileDialog(QWidget *Parent, const TqxFileDialogSetup &Setup, std::string &FileName);
    // A question with a question icon and the buttons Yes, No and Cancel; closing the box
    // answers Cancel.
    virtual TqxAnswer AskYesNoCancel(QWidget *Parent, const std::string &Caption, const std::string &Text);
    // Save, Discard or Cancel, for changes not saved yet: Yes saves, No discards.
    virtual TqxAnswer AskSaveDiscardCancel(QWidget *Parent, const std::string &Caption, const std::string &Text);
    // A question with a question icon and the buttons Yes and No; true for Yes. Closing the
    // box answers No.
    virtual bool AskYesNo(QWidget *Parent, const std::string &Caption, const std::string &Text);
};

// The extension (with its dot) of entry FilterIndex (1-based) of a save dialog's filter when
// that entry has a single pattern "*.ext"; empty for an entry of several patterns, a
// wildcard, or an index out of range.
std::string FilterExtension(const std::string &Filter, int FilterIndex);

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
