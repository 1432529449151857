// Figures made by the windows without showing them: the chart taken out of the main window
// and drawn at a figure's size, the Analyse window's page as a figure, and the quiet dialog
// seam and message handling a run from the command line needs.
#pragma once

#include "qxAnalysisBridge.h"
#include "qxApplication.h"
#include "qxDialogs.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

class TForm1;

// Takes the chart out of the main window and lays it out on its own at a figure's size,
// without showing it on the screen, while it lives; puts it back into the window after.
class TChartAlone {
public:
    TChartAlone(TForm1 &Form, int Width, int Height);
    ~TChartAlone();
    TChartAlone(const TChartAlone &) = delete;
    TChartAlone &operator=(const TChartAlone &) = delete;

private:
    TForm1 &FForm;
};

// Standard error carries the figure's errors only: the library's debug notes and warnings
// (such as the offscreen platform's notes on window hints) are dropped, its critical and
// fatal messages still printed.
void FigureMessages(QtMsgType Type, const QMessageLogContext &Context, const QString &Message);

// The dialog seam while a figure is made: nothing is shown and nothing waits for an answer.
// Errors have reached standard error through the error report already; they are counted, so
// that a figure is not written after one. A message box (the help) has been printed as well.
class TFigureDialogs : public TqxDialogs {
public:
    int Errors = 0;
    bool ExecuteColorDialog(QWidget *, TColor &) override { return false; }
    bool ExecuteFontDialog(QWidget *, TChartFont &) override { return false; }
    bool ExecuteSaveDialog(QWidget *, const std::string &, int &, std::string &) override { return false; }
    void ShowErrorBox(QWidget *, const std::string &) override { ++Errors; }
    void ShowMessageBox(QWidget *, const std::string &, const std::string &) override {}
    bool ExecuteOpenFileDialog(QWidget *, const TqxFileDialogSetup &, std::string &) override { return false; }
    bool ExecuteSaveFileDialog(QWidget *, const TqxFileDialogSetup &, std::string &) override { return false; }
    TqxAnswer AskYesNoCancel(QWidget *, const std::string &, const std::string &) override { return TqxAnswer::Cancel; }
    TqxAnswer AskSaveDiscardCancel(QWidget *, const std::string &, const std::string &) override
    {
        return TqxAnswer::Cancel;
    }
    bool AskYesNo(QWidget *, const std::string &, const std::string &) override { return false; }
};

// Makes the figure dialogs and the given arguments those of the program while it lives.
class TFigureScope {
public:
    explicit TFigureScope(const std::vector<std::string> &Arguments) : FArguments(ProgramArguments())
    {
        auto Figure = std::make_unique<TFigureDialogs>();
        Dialogs = Figure.get();
        FPrevious = InstallDialogs(std::move(Figure));
        SetProgramArguments(Arguments);
        FMessages = qInstallMessageHandler(FigureMessages);
    }
    ~TFigureScope()
    {
        qInstallMessageHandler(FMessages);
        SetProgramArguments(FArguments);
        InstallDialogs(std::move(FPrevious));
    }
    TFigureScope(const TFigureScope &) = delete;
    TFigureScope &operator=(const TFigureScope &) = delete;

    TFigureDialogs *Dialogs = nullptr;

private:
    std::vector<std::string> FArguments;
    std::unique_ptr<TqxDialogs> FPrevious;
    QtMessageHandler FMessages = nullptr;
};

// The chart of Form, on the axis chosen, written to FileName at Width x Height pixels; raises
// the error that stops it (a size below what the chart needs says how much it needs).
void WriteChartFigure(TForm1 &Form, const std::string &FileName, int Width, int Height);

// "/compare" or "/spectrum" on the started program's series, against the axis chosen: the
// results on standard output, or the table written to FileName (then its name printed); with
// "/figure" also the Analyse window's page as a figure of Width x Height pixels.
void RunAnalysisRequest(TForm1 &Form, const TAnalysisRequest &Request, const std::string &FileName,
                        const TAnalysisChoices &Choices, int Width, int Height);
