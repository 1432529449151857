#include "FigureWindows.h"

#include "AnalyseWindow.h"
#include "MainWindow.h"
#include "qxErrors.h"
#include "qxImageExport.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

namespace {

// The least size of a figure (the command line holds the bounds of "/size").
constexpr int MinWidth = FigureMinWidth;
constexpr int MinHeight = FigureMinHeight;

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

} // namespace

void FigureMessages(QtMsgType Type, const QMessageLogContext &, const QString &Message)
{
    if (Type != QtCriticalMsg && Type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    std::fflush(stderr);
}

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

void WriteChartFigure(TForm1 &Form, const std::string &FileName, int Width, int Height)
{
    TChartAlone Alone(Form, Width, Height);
    // Below the least size of what it shows (a stack of many panels needs more room than the
    // least size of a figure) the chart's parts would run into each other: say how much it needs.
    TqxChartView &Chart = *Form.Chart1;
    const QSize Asked(Width, Height);
    auto LeastNow = [&Chart] { return Chart.PlotLeastSize().expandedTo(QSize(MinWidth, MinHeight)); };
    QSize Least = LeastNow();
    if (Chart.size() != Asked || Width < Least.width() || Height < Least.height()) {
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
        throw EqxError("Cannot lay the chart out at " + std::to_string(Width) + "x" +
                       std::to_string(Height) + " pixels: " +
                       (Chart.Stacked()
                            ? "the stack of " + std::to_string(Panels) + (Panels == 1 ? " panel" : " panels") + " needs"
                            : std::string("the chart needs")) +
                       " at least " + std::to_string(Least.width()) + "x" + std::to_string(Least.height()) +
                       ", as in /size " + std::to_string(Enough.width()) + "x" + std::to_string(Enough.height()));
    }
    // A figure is drawn over white whatever the desktop's colours.
    ExportChart(*Form.Chart1, FileName, QColor(Qt::white));
}

void RunAnalysisRequest(TForm1 &Form, const TAnalysisRequest &Request, const std::string &FileName,
                        const TAnalysisChoices &Choices, int Width, int Height)
{
    std::vector<TAnalysisSeries> Series = ChartAnalysisSeries(Form.Chart1->Model());
    for (std::size_t I = 0; I < Series.size(); ++I)
        Series[I].XName = Form.SeriesAnalysisXName(static_cast<int>(I));
    const TAnalysisAxis Axis = AnalysisAxisFor(Form.CurrentXQuantity());
    // The request is the workspace's, as one made in the Analyse window is.
    TWorkspace &W = *Form.Workspace;
    W.SetAnalysisChoices(Choices);
    if (Request.Compare)
        W.SetCompareRequest(Request.Captions[0], Request.Captions[1], Choices.Compare);
    else
        W.SetSpectrumRequest(Request.Captions[0], Choices.Spectrum);
    const TAnalysisOutcome Outcome = RunAnalysisRequest(Request, Series, Axis, W.AnalysisRequests().Choices,
                                                        !FileName.empty());
    std::string Report = Outcome.Report;
    if (!FileName.empty()) {
        WriteAnalysisCsv(FileName, Outcome.Table);
        Report = FileName + "\n";
    }
    if (!Choices.FigureFileName.empty()) {
        WriteAnalysisFigure(Form, Request, Series, Choices, Width, Height);
        Report += "figure\t" + Choices.FigureFileName + "\n";
    }
    std::fputs(Report.c_str(), stdout);
    std::fflush(stdout);
}

