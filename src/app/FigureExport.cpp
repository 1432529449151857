#include "FigureExport.h"
#include "ViewSettings.h"

#include "AnalyseWindow.h"
#include "Analysis.h"
#include "AppSettings.h"
#include "MainWindow.h"
#include "Program.h"
#include "qxApplication.h"
#include "qxCommon.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxImageExport.h"

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QtGlobal>

#include <algorithm>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// The least size of a figure (the command line holds the bounds of "/size").
constexpr int MinWidth = FigureMinWidth;
constexpr int MinHeight = FigureMinHeight;

// Standard error carries the figure's errors only: the library's debug notes and warnings
// (such as the offscreen platform's notes on window hints) are dropped, its critical and
// fatal messages still printed.
void FigureMessages(QtMsgType Type, const QMessageLogContext &, const QString &Message)
{
    if (Type != QtCriticalMsg && Type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    std::fflush(stderr);
}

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

void PrintError(const std::string &Message)
{
    std::fprintf(stderr, "%s\n", Message.c_str());
    std::fflush(stderr);
}

// The choices of "/compare" and "/spectrum": /gridding, /ofac, /fmax, /surrogates, /seed.
struct TAnalysisChoices {
    TCompareSetup Compare;
    TSpectrumChoice Spectrum;
    std::string FigureFileName; // "/figure FILE": the Analyse window's figure, at /size
};

TAnalysisChoices ParseAnalysisChoices(const TqxCommandLine &CommandLine)
{
    TAnalysisChoices C;
    if (CommandLine.Gridding.Given)
        C.Compare.Gridding = GriddingNamed(CommandLine.Gridding.Get());
    if (CommandLine.Figure.Given) {
        CheckExportFileName(CommandLine.Figure.Get());
        C.FigureFileName = CommandLine.Figure.Value;
    }
    if (CommandLine.Ofac.Given)
        C.Spectrum.Ofac = CommandLine.Ofac.Get();
    if (CommandLine.Fmax.Given)
        C.Spectrum.Fmax = CommandLine.Fmax.Get();
    if (CommandLine.Surrogates.Given)
        C.Spectrum.Surrogates = CommandLine.Surrogates.Get();
    if (CommandLine.Seed.Given)
        C.Spectrum.Seed = CommandLine.Seed.Get();
    return C;
}

// The Analyse window's page of the request, computed with the choices, written as a figure of
// Width x Height pixels.
void WriteAnalysisFigure(TForm1 &Form, const TAnalysisRequest &Request, const std::vector<TAnalysisSeries> &Series,
                         const TAnalysisChoices &Choices, int Width, int Height)
{
    const auto IndexOf = [&Series](const std::string &Caption) {
        return static_cast<int>(&FindAnalysisSeries(Series, Caption) - Series.data());
    };
    TAnalyseWindow &W = Form.Analyse();
    const TSpectrumChoice &S = Choices.Spectrum;
    W.Gridding_UIComboBox->setCurrentIndex(Choices.Compare.Gridding == icecore::analysis::TGridding::Auto          ? 0
                                           : Choices.Compare.Gridding == icecore::analysis::TGridding::Interpolate ? 1
                                                                                                                   : 2);
    W.Ofac_UIEdit->setText(QString::number(S.Ofac, 'g', 17));
    W.Fmax_UIEdit->setText(S.Fmax > 0 ? QString::number(S.Fmax, 'g', 17) : QString());
    W.Surrogates_UIEdit->setText(QString::number(S.Surrogates));
    W.Seed_UIEdit->setText(QString::number(S.Seed));
    if (Request.Compare) {
        W.ShowCompare(IndexOf(Request.Captions[0]), IndexOf(Request.Captions[1]));
        W.ExportCompareFigure(Choices.FigureFileName, QSize(Width, Height));
    } else {
        W.ShowSpectrum(IndexOf(Request.Captions[0]));
        W.ExportSpectrumFigure(Choices.FigureFileName, QSize(Width, Height));
    }
}

// Says on standard error how far the surrogates of a spectrum have got, five seconds after the
// start and every ten seconds from then on, so that a run of minutes (a long record's thousands
// of surrogates) is not a silent one.
class TSurrogateProgressReporter {
public:
    explicit TSurrogateProgressReporter(const icecore::analysis::TAnalysisProgress &Progress)
        : FProgress(Progress), FThread([this] { Run(); })
    {
    }
    TSurrogateProgressReporter(const TSurrogateProgressReporter &) = delete;
    TSurrogateProgressReporter &operator=(const TSurrogateProgressReporter &) = delete;
    ~TSurrogateProgressReporter()
    {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FFinished = true;
        }
        FWake.notify_all();
        FThread.join();
    }

private:
    void Run()
    {
        const auto Start = std::chrono::steady_clock::now();
        auto Next = Start + std::chrono::seconds(5);
        std::unique_lock<std::mutex> Lock(FMutex);
        while (!FWake.wait_until(Lock, Next, [this] { return FFinished; })) {
            const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            const std::size_t Total = FProgress.Total.load();
            if (Total > 0) {
                std::fputs(SurrogateProgressText(FProgress.Done.load(), Total, Seconds).c_str(), stderr);
                std::fflush(stderr);
            }
            Next += std::chrono::seconds(10);
        }
    }

    const icecore::analysis::TAnalysisProgress &FProgress;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FFinished = false;
    std::thread FThread;
};

// "/compare" or "/spectrum" on the started program's series, against the axis chosen: the
// results on standard output, or the table written to FileName (then its name printed); with
// "/figure" also the page's figure.
void RunAnalysisRequest(TForm1 &Form, const TAnalysisRequest &Request, const std::string &FileName,
                        const TAnalysisChoices &Choices, int Width, int Height)
{
    std::vector<TAnalysisSeries> Series = ChartAnalysisSeries(Form.Chart1->Model());
    for (std::size_t I = 0; I < Series.size(); ++I)
        Series[I].XName = Form.SeriesAnalysisXName(static_cast<int>(I));
    const TAnalysisAxis Axis = AnalysisAxisFor(Form.CurrentXQuantity());
    std::string Report, Table;
    if (Request.Compare) {
        const TAnalysisSeries &A = FindAnalysisSeries(Series, Request.Captions[0]);
        const TAnalysisSeries &B = FindAnalysisSeries(Series, Request.Captions[1]);
        const TCompareResult R = CompareSeries(A, B, Axis, Choices.Compare);
        // Two series on different x are compared as drawn: say it.
        if (R.XNameA != R.XNameB)
            std::fprintf(stderr, "warning: \"%s\" is compared on its %s, \"%s\" on its %s\n", A.Caption.c_str(),
                         R.XNameA.c_str(), B.Caption.c_str(), R.XNameB.c_str());
        Report = CompareReport(R);
        if (!FileName.empty())
            Table = CompareCsv(R);
    } else {
        icecore::analysis::TAnalysisProgress Progress;
        std::optional<TSpectrumResult> Computed;
        {
            const TSurrogateProgressReporter Reporter(Progress);
            Computed = SpectrumOfSeries(FindAnalysisSeries(Series, Request.Captions[0]), Axis, Choices.Spectrum,
                                        &Progress);
        }
        const TSpectrumResult &R = *Computed;
        Report = SpectrumReport(R);
        if (!FileName.empty())
            Table = SpectrumCsv(R);
    }
    if (!FileName.empty()) {
        WriteAnalysisCsv(FileName, Table);
        Report = FileName + "\n";
    }
    if (!Choices.FigureFileName.empty()) {
        WriteAnalysisFigure(Form, Request, Series, Choices, Width, Height);
        Report += "figure\t" + Choices.FigureFileName + "\n";
    }
    std::fputs(Report.c_str(), stdout);
    std::fflush(stdout);
}

// The figure of a started program, on the axis chosen; raises the error that stops it.
void WriteFigure(TForm1 &Form, const TFigureOptions &Options)
{
    TChartAlone Alone(Form, Options.Width, Options.Height);
    // Below the least size of what it shows (a stack of many panels needs more room than the
    // least size of a figure) the chart's parts would run into each other: say how much it needs.
    TqxChartView &Chart = *Form.Chart1;
    const QSize Asked(Options.Width, Options.Height);
    auto LeastNow = [&Chart] { return Chart.PlotLeastSize().expandedTo(QSize(MinWidth, MinHeight)); };
    QSize Least = LeastNow();
    if (Chart.size() != Asked || Options.Width < Least.width() || Options.Height < Least.height()) {
        // The least size depends a little on the layout (the widest tick label): lay the chart
        // out at the size it asks for until it asks for no more.
        QSize Enough = Asked.expandedTo(Least);
        for (int Round = 0; Round < 6; ++Round) {
            Chart.resize(Enough);
            Chart.ReplotNow();
            Least = LeastNow();
            if (Enough.expandedTo(Least) == Enough)
                break;
            Enough = Enough.expandedTo(Least);
        }
        const int Panels = Chart.PanelCount();
        throw EqxError("Cannot lay the chart out at " + std::to_string(Options.Width) + "x" +
                       std::to_string(Options.Height) + " pixels: " +
                       (Chart.Stacked()
                            ? "the stack of " + std::to_string(Panels) + (Panels == 1 ? " panel" : " panels") + " needs"
                            : std::string("the chart needs")) +
                       " at least " + std::to_string(Least.width()) + "x" + std::to_string(Least.height()) +
                       ", as in /size " + std::to_string(Enough.width()) + "x" + std::to_string(Enough.height()));
    }
    // A figure is drawn over white whatever the desktop's colours.
    ExportChart(*Form.Chart1, Options.FileName, QColor(Qt::white));
}

} // namespace

TChartAlone::TChartAlone(TForm1 &Form, int Width, int Height) : FForm(Form)
{
    TqxChartView &Chart = *Form.Chart1;
    Chart.setParent(nullptr, Qt::Window);
    Chart.setAttribute(Qt::WA_DontShowOnScreen, true);
    Chart.resize(Width, Height);
    Chart.show();
    Chart.SyncNow();
}

TChartAlone::~TChartAlone()
{
    TqxChartView &Chart = *FForm.Chart1;
    Chart.hide();
    Chart.setParent(&FForm);
}

bool FigureRequested(const TqxCommandLine &CommandLine)
{
    // A /compare or /spectrum that is wrong is said by the run without a window.
    return CommandLine.Export.Given || CommandLine.WriteSettings.Given || CommandLine.Analysis.Given;
}

TFigureOptions ParseAnalysisOptions(const TqxCommandLine &CommandLine)
{
    TFigureOptions Options;
    Options.FileName = CommandLine.Export.Get();
    if (!Options.FileName.empty() && !SameTextAscii(ExtractFileExt(Options.FileName), TableExtension))
        throw EqxError("With /compare or /spectrum, /export writes the results as a table: give it a name ending "
                       "in .csv, as in /export results.csv (got " +
                       Options.FileName + ")");
    if (CommandLine.XAxis.Given) {
        Options.XAxisItem = CommandLine.XAxis.Get();
        Options.XAxisGiven = true;
    }
    if (CommandLine.Size.Given) {
        Options.Width = CommandLine.Size.Get().Width;
        Options.Height = CommandLine.Size.Value.Height;
    }
    return Options;
}

TFigureOptions ParseFigureOptions(const TqxCommandLine &CommandLine)
{
    TFigureOptions Options;
    Options.SettingsFileName = CommandLine.WriteSettings.Get();
    Options.FileName = CommandLine.Export.Get();
    // Without either, there is nothing to write.
    if (Options.FileName.empty() && Options.SettingsFileName.empty())
        throw EqxError("The switch /export needs the name of the file to write, as in /export figure.png");
    if (!Options.FileName.empty())
        CheckChartExportFileName(Options.FileName);
    if (CommandLine.Size.Given) {
        Options.Width = CommandLine.Size.Get().Width;
        Options.Height = CommandLine.Size.Value.Height;
    }
    if (CommandLine.XAxis.Given) {
        Options.XAxisItem = CommandLine.XAxis.Get();
        Options.XAxisGiven = true;
    }
    if (CommandLine.Stacked.Given)
        Options.Stacked = CommandLine.Stacked.Get();
    if (CommandLine.Legend.Given)
        Options.Legend = CommandLine.Legend.Get();
    return Options;
}

void PrepareFigurePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt's own event dispatcher: the GLib one wakes itself with a write for every event queued,
    // and building the window queues a few for each widget, with no event loop running.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(FigureMessages);
}

int RunExport(const TqxCommandLine &CommandLine)
{
    // A switch the program does not know ends it first, with what is wrong and the help: a
    // value that starts with "/" has become a switch of its own and left its switch empty.
    if (!CommandLine.Errors.empty()) {
        std::fputs(CmdLineHelpText(CommandLine.Errors, CommandLineHelp()).c_str(), stderr);
        std::fflush(stderr);
        return 1;
    }
    TFigureOptions Options;
    std::optional<TAnalysisRequest> Analysis;
    TAnalysisChoices Choices;
    try {
        Analysis = CommandLine.Analysis.Get();
        Options = Analysis ? ParseAnalysisOptions(CommandLine) : ParseFigureOptions(CommandLine);
        if (Analysis)
            Choices = ParseAnalysisChoices(CommandLine);
    } catch (const std::exception &E) {
        PrintError(E.what());
        return 1;
    }

    TFigureScope Scope(CommandLine.Arguments());
    TProgramWindows Windows;
    // A start error has been printed by the error report.
    if (!StartProgram(Windows))
        return 1;
    // "/?" and unknown switches have printed the help; an unknown switch is an error.
    if (ProgramEndRequested()) {
        const int Code = ProgramEndExitCode();
        ClearProgramEndRequest();
        return Code == 0 ? 0 : 1;
    }
    // The axis choice refills the series as a click on it does; an error there is reported
    // as the handler of a click reports it.
    if (Options.XAxisGiven)
        Windows.Form1->RadioGroup1->SetItemIndex(Options.XAxisItem);
    if (Options.Stacked)
        Windows.Form1->Stacked_UICheckBox->setChecked(*Options.Stacked);
    if (Options.Legend)
        Windows.Form1->Chart1->SetFigureLegend(*Options.Legend);
    if (Scope.Dialogs->Errors > 0)
        return 1;
    // What the figure does not show as one may expect is said, without failing it.
    // (A settings file not found was said when the settings were read.)
    for (const std::string &Problem : Windows.Form1->Problems())
        if (Problem != Windows.Form1->qxINI_File1->NotFoundWarning())
            std::fprintf(stderr, "warning: %s\n", Problem.c_str());
    std::fflush(stderr);
    try {
        if (Analysis) {
            RunAnalysisRequest(*Windows.Form1, *Analysis, Options.FileName, Choices, Options.Width, Options.Height);
            return 0;
        }
        if (!Options.SettingsFileName.empty()) {
            // The full path: a relative name counts from the current folder here, not from the
            // program's folder as /ini's does.
            const std::string Written = WriteViewSettingsFile(*Windows.Form1, Options.SettingsFileName);
            std::printf("%s\n", Written.c_str());
        }
        if (Options.FileName.empty()) {
            std::fflush(stdout);
            return 0;
        }
        WriteFigure(*Windows.Form1, Options);
    } catch (const std::exception &E) {
        PrintError(E.what());
        return 1;
    }
    std::printf("%s\n", Options.FileName.c_str());
    std::fflush(stdout);
    return 0;
}
