/*
 * Shows a dialog with two pages, one comparing two of the main chart's series and one giving the
 * spectrum of a single series. Reload takes the series and the axis from the main form and fills
 * the combo boxes in the same order, so that a combo index is also an index into FSeries.
 * RunCompare and RunSpectrum turn the chosen series into FCompare or FSpectrum and draw charts and
 * texts from it. Both clear the old result first, so a failed run leaves nothing to export. The
 * export methods read only these stored results and the charts drawn from them.
 */
#include "AnalyseWindow.h"

#include "qxChartProperties_General.h"

#include "MainWindow.h"
#include "qxChartModel.h"
#include "qxChartView.h"
#include "qxCommon.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxImageExport.h"
#include "qxNumText.h"
#include "qxScreenText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace an = icecore::analysis;

namespace {

const char *const TableFilter = "CSV Table (*.csv)|*.csv";

// Colours that stay apart for colour-blind eyes (Okabe and Ito), as BGR.
constexpr TColor Blue = 0xB27200;
// The red part is the lowest byte in this order: 0x005ED5 is red D5, green 5E, blue 00.
constexpr TColor Vermilion = 0x005ED5;
constexpr TColor Grey = 0x808080;
constexpr TColor Black = 0x000000;
constexpr TColor Orange = 0x009FE6;

// The labels show rich text, so captions and messages are escaped here; a "<" in a series name
// would otherwise be read as the start of a tag.
QString Html(const std::string &Text)
{
    return ToScreenText(Text).toHtmlEscaped();
}

// A number for the page: six significant digits.
std::string Short(double V)
{
    // A statistic that could not be computed arrives as NaN and is shown as a dash.
    if (std::isnan(V))
        return "-";
    // The longest text %.6g gives, such as -1.23457e-308, has 13 characters and fits with room to
    // spare.
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%.6g", V);
    return Buffer;
}

// An edit's number; empty gives nothing. Raises EqxError naming the field otherwise.
std::optional<double> EditNumber(const QLineEdit *Edit, const char *Field)
{
    // Trimmed first, so that a field holding only spaces counts as empty.
    const std::string Text = Edit->text().trimmed().toStdString();
    if (Text.empty())
        return std::nullopt;
    double V = 0;
    // The finite test also turns away infinities and NaN, should the parser accept a spelling of
    // them.
    if (!TryStrToFloat(Text, V) || !std::isfinite(V))
        throw EqxError(std::string(Field) + ": \"" + Text + "\" is not a number");
    return V;
}

TLineSeries *NewSeries(TChart &Chart, const std::string &Title, TColor Color)
{
    TLineSeries *S = Chart.AddLineSeries();
    S->SetTitle(Title);
    S->SetSeriesColor(Color);
    // No ordering by x is asked for: the scatter plot's x values are data values, which need not
    // rise from one pair to the next.
    S->SetXValuesOrder(loNone);
    return S;
}

void ClearChart(TChart &Chart)
{
    // Deleting from the end leaves the positions of the remaining series unchanged. Only the
    // series go; titles and axis settings stay and are set again by the next run.
    while (Chart.SeriesCount() > 0)
        Chart.DeleteSeries(Chart.SeriesCount() - 1);
}

TqxChartView *NewChartView(QWidget *Parent, const char *Name)
{
    auto *View = new TqxChartView(Parent);
    View->setObjectName(Name);
    View->setMinimumSize(260, 220);
    return View;
}

} // namespace

// Builds both pages, connects the signals and loads the series last, because Reload fills the
// combo boxes and sets tooltips on edits that must exist by then. The main form is the Qt parent
// as well as the source of the data, so the dialog is destroyed with it and FForm stays valid for
// the dialog's life.
TAnalyseWindow::TAnalyseWindow(TForm1 &Form) : QDialog(&Form), FForm(Form)
{
    setObjectName("AnalyseWindow");
    setWindowTitle("Analyse");
    setSizeGripEnabled(true);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");

    // ---------------------------------------------------------------- Compare
    auto *Compare = new QWidget(Pages);
    Compare->setObjectName("TabSheet_Compare");
    SeriesA_UIComboBox = new QComboBox(Compare);
    SeriesA_UIComboBox->setObjectName("SeriesA_UIComboBox");
    SeriesB_UIComboBox = new QComboBox(Compare);
    SeriesB_UIComboBox->setObjectName("SeriesB_UIComboBox");
    Step_UIEdit = new QLineEdit(Compare);
    Step_UIEdit->setObjectName("Step_UIEdit");
    Step_UIEdit->setPlaceholderText("default");
    Step_UIEdit->setToolTip("The grid's step; empty: the larger of the two series' median spacings");
    LagMin_UIEdit = new QLineEdit(Compare);
    LagMin_UIEdit->setObjectName("LagMin_UIEdit");
    LagMax_UIEdit = new QLineEdit(Compare);
    LagMax_UIEdit->setObjectName("LagMax_UIEdit");
    LagStep_UIEdit = new QLineEdit(Compare);
    LagStep_UIEdit->setObjectName("LagStep_UIEdit");
    for (QLineEdit *E : {Step_UIEdit, LagMin_UIEdit, LagMax_UIEdit, LagStep_UIEdit})
        E->setMaximumWidth(90);
    Compare_UIButton = new QPushButton("Compare", Compare);
    Compare_UIButton->setObjectName("Compare_UIButton");

    auto *Choices = new QGridLayout;
    Choices->addWidget(new QLabel("Series A (shifted by the lag):", Compare), 0, 0);
    Choices->addWidget(SeriesA_UIComboBox, 0, 1, 1, 5);
    Choices->addWidget(new QLabel("Series B:", Compare), 1, 0);
    Choices->addWidget(SeriesB_UIComboBox, 1, 1, 1, 5);
    Choices->addWidget(new QLabel("Grid step:", Compare), 2, 0);
    Choices->addWidget(Step_UIEdit, 2, 1);
    Choices->addWidget(new QLabel("Lags from", Compare), 2, 2, Qt::AlignRight);
    auto *Lags = new QHBoxLayout;
    Lags->addWidget(LagMin_UIEdit);
    Lags->addWidget(new QLabel("to", Compare));
    Lags->addWidget(LagMax_UIEdit);
    Lags->addWidget(new QLabel("by", Compare));
    Lags->addWidget(LagStep_UIEdit);
    Lags->addStretch(1);
    // The lag fields share one cell spanning columns 3 and 4; column 4 takes the spare width,
    // which keeps the button in column 5 at the right edge.
    Choices->addLayout(Lags, 2, 3, 1, 2);
    Choices->addWidget(Compare_UIButton, 2, 5);
    Choices->setColumnStretch(4, 1);

    // The two charts sit in a widget of their own so that ExportCompareFigure can take both as one
    // picture, without the fields and buttons around them.
    ComparePlots = new QWidget(Compare);
    ComparePlots->setObjectName("ComparePlots");
    Scatter_UIChart = NewChartView(ComparePlots, "Scatter_UIChart");
    Lag_UIChart = NewChartView(ComparePlots, "Lag_UIChart");
    auto *Plots = new QHBoxLayout(ComparePlots);
    Plots->setContentsMargins(0, 0, 0, 0);
    Plots->addWidget(Scatter_UIChart, 1);
    Plots->addWidget(Lag_UIChart, 1);

    CompareNumbers_UILabel = new QLabel(Compare);
    CompareNumbers_UILabel->setObjectName("CompareNumbers_UILabel");
    CompareNumbers_UILabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CompareNumbers_UILabel->setWordWrap(true);
    CompareMethod_UILabel = new QLabel(Compare);
    CompareMethod_UILabel->setObjectName("CompareMethod_UILabel");
    CompareMethod_UILabel->setWordWrap(true);
    CompareMethod_UILabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CompareExportFigure_UIButton = new QPushButton("Export figure...", Compare);
    CompareExportFigure_UIButton->setObjectName("CompareExportFigure_UIButton");
    CompareExportTable_UIButton = new QPushButton("Export table...", Compare);
    CompareExportTable_UIButton->setObjectName("CompareExportTable_UIButton");
    auto *CompareButtons = new QHBoxLayout;
    CompareButtons->addStretch(1);
    CompareButtons->addWidget(CompareExportFigure_UIButton);
    CompareButtons->addWidget(CompareExportTable_UIButton);

    auto *CompareLayout = new QVBoxLayout(Compare);
    CompareLayout->addLayout(Choices);
    // The plots alone have a stretch factor, so extra height goes to them and not to the texts.
    CompareLayout->addWidget(ComparePlots, 1);
    CompareLayout->addWidget(CompareNumbers_UILabel);
    CompareLayout->addWidget(CompareMethod_UILabel);
    CompareLayout->addLayout(CompareButtons);
    // The order in which the pages are added fixes their numbers: Compare is 0 and Spectrum is 1.
    // The page-change handler, ShowCompare and ShowSpectrum rely on this.
    Pages->addTab(Compare, "Compare");

    // ---------------------------------------------------------------- Spectrum
    auto *Spectrum = new QWidget(Pages);
    Spectrum->setObjectName("TabSheet_Spectrum");
    SpectrumSeries_UIComboBox = new QComboBox(Spectrum);
    SpectrumSeries_UIComboBox->setObjectName("SpectrumSeries_UIComboBox");
    Spectrum_UIButton = new QPushButton("Spectrum", Spectrum);
    Spectrum_UIButton->setObjectName("Spectrum_UIButton");
    auto *SpectrumChoice = new QHBoxLayout;
    SpectrumChoice->addWidget(new QLabel("Series:", Spectrum));
    SpectrumChoice->addWidget(SpectrumSeries_UIComboBox, 1);
    SpectrumChoice->addWidget(Spectrum_UIButton);
    Spectrum_UIChart = NewChartView(Spectrum, "Spectrum_UIChart");
    SpectrumNumbers_UILabel = new QLabel(Spectrum);
    SpectrumNumbers_UILabel->setObjectName("SpectrumNumbers_UILabel");
    SpectrumNumbers_UILabel->setWordWrap(true);
    SpectrumNumbers_UILabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SpectrumExportFigure_UIButton = new QPushButton("Export figure...", Spectrum);
    SpectrumExportFigure_UIButton->setObjectName("SpectrumExportFigure_UIButton");
    SpectrumExportTable_UIButton = new QPushButton("Export table...", Spectrum);
    SpectrumExportTable_UIButton->setObjectName("SpectrumExportTable_UIButton");
    auto *SpectrumButtons = new QHBoxLayout;
    SpectrumButtons->addStretch(1);
    SpectrumButtons->addWidget(SpectrumExportFigure_UIButton);
    SpectrumButtons->addWidget(SpectrumExportTable_UIButton);
    auto *SpectrumLayout = new QVBoxLayout(Spectrum);
    SpectrumLayout->addLayout(SpectrumChoice);
    SpectrumLayout->addWidget(Spectrum_UIChart, 1);
    SpectrumLayout->addWidget(SpectrumNumbers_UILabel);
    SpectrumLayout->addLayout(SpectrumButtons);
    Pages->addTab(Spectrum, "Spectrum");

    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(Pages);
    resize(820, 640);

    // ExportClick throws when there is no result, and an exception must not travel through Qt's
    // signal delivery, so every handler connected here does its work through Guarded.
    connect(Compare_UIButton, &QPushButton::clicked, this, [this] { Guarded([this] { RunCompare(); }, this); });
    connect(Spectrum_UIButton, &QPushButton::clicked, this, [this] { Guarded([this] { RunSpectrum(); }, this); });
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // FillCombos and the Show methods can change the selection without starting a calculation.
    for (QComboBox *C : {SeriesA_UIComboBox, SeriesB_UIComboBox})
        connect(C, &QComboBox::activated, this, [this] { Guarded([this] { RunCompare(); }, this); });
    // A changed number takes effect on Enter or on the button; typing alone leaves the shown
    // result as it is.
    for (QLineEdit *E : {Step_UIEdit, LagMin_UIEdit, LagMax_UIEdit, LagStep_UIEdit})
        connect(E, &QLineEdit::returnPressed, this, [this] { Guarded([this] { RunCompare(); }, this); });
    connect(SpectrumSeries_UIComboBox, &QComboBox::activated, this,
            [this] { Guarded([this] { RunSpectrum(); }, this); });
    // ExportClick's first argument picks the page (true for Compare), the second the kind of file
    // (true for the table).
    connect(CompareExportFigure_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { ExportClick(true, false); }, this); });
    connect(CompareExportTable_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { ExportClick(true, true); }, this); });
    connect(SpectrumExportFigure_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { ExportClick(false, false); }, this); });
    connect(SpectrumExportTable_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { ExportClick(false, true); }, this); });

    // A page shown without a result computes itself.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int Page) {
        Guarded(
            [&] {
                if (Page == 0 && !FCompare)
                    RunCompare();
                else if (Page == 1 && !FSpectrum)
                    RunSpectrum();
            },
            this);
    });

    Reload();
}

void TAnalyseWindow::FillCombos()
{
    // Each box keeps its selection by caption, since positions may have shifted in the chart. When
    // the caption is gone, the first item stays selected, which Qt does by itself on filling an
    // empty box; when two series share a caption, the first of them is chosen.
    for (QComboBox *C : {SeriesA_UIComboBox, SeriesB_UIComboBox, SpectrumSeries_UIComboBox}) {
        const QString Was = C->currentText();
        C->clear();
        for (const TAnalysisSeries &S : FSeries)
            C->addItem(ToScreenText(S.Caption));
        const int At = C->findText(Was);
        if (At >= 0)
            C->setCurrentIndex(At);
    }
}

// Refreshes what the window knows of the main chart without calculating anything. FSeries has to
// be set before FillCombos reads it, and FAxis before the tooltips name its unit.
void TAnalyseWindow::Reload()
{
    FSeries = ChartAnalysisSeries(FForm.Chart1->Model());
    // The form is asked for the x name by position, so FSeries must still be in the order in which
    // it was received.
    for (std::size_t I = 0; I < FSeries.size(); ++I)
        FSeries[I].XName = FForm.SeriesAnalysisXName(static_cast<int>(I));
    FAxis = AnalysisAxisFor(FForm.CurrentXQuantity());
    FillCombos();
    const QString Unit = QString::fromStdString(FAxis.LagUnit);
    // The defaults named here are only words: RunCompare passes an empty field on as no value, so
    // these texts must agree with the range CompareSeries then chooses.
    for (QLineEdit *E : {LagMin_UIEdit, LagMax_UIEdit, LagStep_UIEdit})
        E->setToolTip("In " + Unit + "; empty: the default (" +
                      (FAxis.Age ? QString("-5000 to 5000 by 100 yr") : QString("-50 to 50 by 1 m")) + ")");
    Step_UIEdit->setToolTip("The grid's step in " + Unit + "; empty: the larger of the two series' median spacings");
}

// Opens the Compare page for two series given by position; a position out of range, such as -1,
// leaves the box's selection as it was.
void TAnalyseWindow::ShowCompare(int A, int B)
{
    Reload();
    if (A >= 0 && A < SeriesA_UIComboBox->count())
        SeriesA_UIComboBox->setCurrentIndex(A);
    // Without a valid B, a selection equal to A would compare a series with itself, so another is
    // taken: position 1 when A is 0, otherwise position 0. A valid B is used as given, even when
    // it equals A.
    if (B >= 0 && B < SeriesB_UIComboBox->count())
        SeriesB_UIComboBox->setCurrentIndex(B);
    else if (SeriesB_UIComboBox->currentIndex() == SeriesA_UIComboBox->currentIndex() &&
             SeriesB_UIComboBox->count() > 1)
        SeriesB_UIComboBox->setCurrentIndex(SeriesA_UIComboBox->currentIndex() == 0 ? 1 : 0);
    Pages->setCurrentIndex(0);
    // Called explicitly because a page change calculates only when there is no result yet, and
    // sends no signal at all when the page is already in front.
    RunCompare();
}

void TAnalyseWindow::ShowSpectrum(int Series)
{
    Reload();
    if (Series >= 0 && Series < SpectrumSeries_UIComboBox->count())
        SpectrumSeries_UIComboBox->setCurrentIndex(Series);
    Pages->setCurrentIndex(1);
    // As in ShowCompare, the call is needed even after the page change: an earlier spectrum may
    // belong to another series.
    RunSpectrum();
}

void TAnalyseWindow::RunCompare()
{
    // Cleared before anything can fail, together with the charts, so that neither an export nor
    // the screen can offer the previous pair's result under the new selection.
    FCompare.reset();
    TChart &Scatter = Scatter_UIChart->Model();
    TChart &Lag = Lag_UIChart->Model();
    ClearChart(Scatter);
    ClearChart(Lag);
    CompareMethod_UILabel->clear();
    const int IA = SeriesA_UIComboBox->currentIndex();
    const int IB = SeriesB_UIComboBox->currentIndex();
    // An empty combo box has the index -1; the upper bound keeps the lookups below inside FSeries.
    if (IA < 0 || IB < 0 || IA >= static_cast<int>(FSeries.size()) || IB >= static_cast<int>(FSeries.size())) {
        CompareNumbers_UILabel->setText("Choose two series.");
        return;
    }
    const TAnalysisSeries &A = FSeries[static_cast<std::size_t>(IA)];
    const TAnalysisSeries &B = FSeries[static_cast<std::size_t>(IB)];
    // Wrong entries in the edits and failures of the comparison both end up in the label, in red,
    // instead of reaching the caller.
    try {
        TCompareSetup Setup;
        // An empty step is passed as 0, whereas the lag fields below stay unset when empty, so
        // that a typed lag of 0 differs from no entry.
        Setup.Step = EditNumber(Step_UIEdit, "Grid step").value_or(0.0);
        Setup.LagMin = EditNumber(LagMin_UIEdit, "Lags from");
        Setup.LagMax = EditNumber(LagMax_UIEdit, "Lags to");
        Setup.LagStep = EditNumber(LagStep_UIEdit, "Lag step");
        FCompare = CompareSeries(A, B, FAxis, Setup);
    } catch (const std::exception &E) {
        CompareNumbers_UILabel->setText("<span style='color:#b00000'>Cannot compare " + Html(A.Caption) + " with " +
                                        Html(B.Caption) + ": " + Html(E.what()) + "</span>");
        return;
    }
    const TCompareResult &R = *FCompare;
    // Only the display changes to ka; the result keeps its lags in the axis unit. A best lag of
    // 2500 yr is then written as 2.5 ka.
    const bool Ka = FForm.AgeInKa() && FAxis.Age;
    const double LagScale = Ka ? 1000.0 : 1.0;
    const std::string LagUnit = Ka ? "ka" : FAxis.LagUnit;

    Scatter.Title().SetText(R.CaptionA + " and " + R.CaptionB + " on the common grid");
    Scatter.BottomAxis().SetTitleCaption(R.CaptionA);
    Scatter.LeftAxis().SetTitleCaption(R.CaptionB);
    TLineSeries *Pairs = NewSeries(Scatter, "gridded pairs", Blue);
    Pairs->SetLineVisible(false);
    Pairs->SetPointerVisible(true);
    Pairs->AddXYs(R.Grid.A.data(), R.Grid.B.data(), static_cast<int>(R.Grid.A.size()));

    Lag.Title().SetText("r against the lag added to " + R.CaptionA);
    Lag.BottomAxis().SetTitleCaption("lag (" + LagUnit + ")");
    // The points are added unscaled and only the axis labels are divided. The divisor is set even
    // when it is 1, because the chart keeps the value from an earlier run in ka.
    Lag.BottomAxis().SetLabelDivisor(LagScale);
    Lag.LeftAxis().SetTitleCaption("r");
    TLineSeries *Curve = NewSeries(Lag, "r", Vermilion);
    for (const an::TLagPoint &P : R.Lags.Points)
        Curve->AddXY(P.Lag, P.R);
    // The largest r is a series of its own with a single visible point, added after the curve.
    TLineSeries *Best = NewSeries(Lag, "largest r", Black);
    Best->SetLineVisible(false);
    Best->SetPointerVisible(true);
    Best->AddXY(R.Lags.BestLag, R.Lags.RBestLag);

    const an::TCorrelation &C = R.Correlation;
    // A p of 0.0004 reads "p < 0.001", while 0.001 itself is written out; NaN fails the comparison
    // and gives "p = -".
    const std::string Significance = C.P < 0.001 ? "p < 0.001" : "p = " + Short(C.P);
    CompareNumbers_UILabel->setText(
        "<b>r = " + Html(Short(C.R)) + "</b>, r² = " + Html(Short(C.R2)) + ", n = " + QString::number(C.N) +
        "; lag-1 autocorrelations " + Html(Short(C.Rho1)) + " (A) and " + Html(Short(C.Rho2)) +
        " (B): effective n = " + Html(Short(C.NEff)) + ", <b>" + Html(Significance) + "</b> (two-sided). " +
        "Largest r = " + Html(Short(R.Lags.RBestLag)) + " at a lag of " + Html(Short(R.Lags.BestLag / LagScale)) +
        " " + Html(LagUnit) + " added to A's " + Html(R.XNameA) + " (lags " + Html(Short(R.LagMin / LagScale)) +
        " to " + Html(Short(R.LagMax / LagScale)) + " by " + Html(Short(R.LagStep / LagScale)) + " " +
        Html(LagUnit) + ").");
    // The grid was made on the series' own x values, so its description names the axis unit even
    // where the lags above are shown in ka.
    CompareMethod_UILabel->setText(
        ToScreenText("Grid: " + R.Grid.Method + " (" + R.XNames() + " in " + FAxis.LagUnit + ")."));
}

void TAnalyseWindow::RunSpectrum()
{
    // As in RunCompare, the old result and its curves go first, so every early return below leaves
    // an empty chart and nothing to export.
    FSpectrum.reset();
    TChart &Chart = Spectrum_UIChart->Model();
    ClearChart(Chart);
    const int I = SpectrumSeries_UIComboBox->currentIndex();
    if (I < 0 || I >= static_cast<int>(FSeries.size())) {
        SpectrumNumbers_UILabel->setText("Choose a series.");
        return;
    }
    const TAnalysisSeries &S = FSeries[static_cast<std::size_t>(I)];
    try {
        FSpectrum = SpectrumOfSeries(S, FAxis);
    } catch (const std::exception &E) {
        SpectrumNumbers_UILabel->setText("<span style='color:#b00000'>No spectrum of " + Html(S.Caption) + ": " +
                                         Html(E.what()) + "</span>");
        return;
    }
    const TSpectrumResult &R = *FSpectrum;
    const an::TSpectrum &Sp = R.Spectrum;
    const std::string U = FAxis.PeriodUnit;
    Chart.Title().SetText("Lomb-Scargle periodogram of " + R.Caption);
    Chart.BottomAxis().SetTitleCaption("period (" + U + ")");
    Chart.BottomAxis().SetLogarithmic(true);
    Chart.LeftAxis().SetTitleCaption("normalised power");

    // Periods rise as frequencies fall: the points are added from the highest frequency down.
    TLineSeries *Power = NewSeries(Chart, "power", Blue);
    TLineSeries *Red = NewSeries(Chart, "AR(1) red noise", Grey);
    TLineSeries *Level = NewSeries(Chart, "red noise, 95 % level", Vermilion);
    const std::vector<double> &F = Sp.Curve.Frequency;
    double Top = 0.0;
    // The test lowers K before the body runs, so the loop covers the last index down to 0, and an
    // empty periodogram is passed over without the unsigned index wrapping into the body.
    for (std::size_t K = F.size(); K-- > 0;) {
        // A frequency of 0 has no finite period and no place on a logarithmic axis.
        if (!(F[K] > 0))
            continue;
        const double Period = 1.0 / F[K];
        Power->AddXY(Period, Sp.Curve.Power[K]);
        if (K < Sp.RedNoise.size())
            Red->AddXY(Period, Sp.RedNoise[K]);
        if (K < Sp.Level95.size())
            Level->AddXY(Period, Sp.Level95[K]);
        // Top follows the power only, not the red noise or its level; it sets the height of the
        // orbital marks and of the power axis.
        Top = std::max(Top, Sp.Curve.Power[K]);
    }
    // The orbital periods, within the periods shown (on an age axis only).
    if (FAxis.Age && !F.empty()) {
        // The frequencies rise along the vector, so the last one gives the shortest period and the
        // first one the longest.
        const double Shortest = 1.0 / F.back();
        const double Longest = 1.0 / F.front();
        for (const double P : OrbitalPeriodsKyr) {
            if (P < Shortest || P > Longest)
                continue;
            // Each orbital period becomes a two-point vertical line from 0 to the highest power,
            // in a series titled with the period.
            TLineSeries *Mark = NewSeries(Chart, Short(P) + " kyr", Orange);
            Mark->AddXY(P, 0.0);
            Mark->AddXY(P, Top > 0 ? Top : 1.0);
        }
    }

    // The periods shown run from the shortest to the record's span (longer periods are not
    // resolved); the power axis from 0 to a little above the highest power (the red-noise
    // level may rise past it, even past 1, at long periods).
    if (!F.empty() && F.back() > 0) {
        double Span = 0;
        double Lo = INFINITY, Hi = -INFINITY;
        // The series is as the chart holds it, perhaps unsorted and with gaps, so its extent is
        // searched for among the pairs where both x and y are finite.
        for (std::size_t K = 0; K < S.X.size(); ++K) {
            if (std::isfinite(S.X[K]) && std::isfinite(S.Y[K])) {
                Lo = std::min(Lo, S.X[K]);
                Hi = std::max(Hi, S.X[K]);
            }
        }
        // PeriodScale converts the x unit to the period unit: with a scale of 1000, x values from
        // 0 to 800000 give a span of 800.
        Span = (Hi - Lo) / FAxis.PeriodScale;
        const double Shortest = 1.0 / F.back();
        // Guards against a reversed or empty range, for instance when the record is shorter than
        // the shortest period.
        if (Span > Shortest)
            Chart.BottomAxis().SetMinMax(Shortest, Span);
        // Normalised power does not exceed 1, so the margin stops there: a highest power of 0.4
        // gives an axis up to 0.46, and 0.95 gives 1 instead of 1.0925.
        if (Top > 0)
            Chart.LeftAxis().SetMinMax(0.0, std::min(1.0, Top * 1.15));
    }

    // The strongest peaks; the table holds the whole periodogram.
    constexpr std::size_t Listed = 10;
    QString Peaks;
    // The peaks arrive sorted by falling power, so the first ten are the strongest; with 13 peaks
    // the text ends in "and 3 weaker ones".
    for (std::size_t K = 0; K < Sp.Peaks.size() && K < Listed; ++K) {
        const an::TPeak &P = Sp.Peaks[K];
        Peaks += (Peaks.isEmpty() ? "" : ", ") + Html(Short(P.Period)) + " " + Html(U) + " (power " +
                 Html(Short(P.Power)) + ", level " + Html(Short(P.Level)) + ")";
    }
    if (Sp.Peaks.size() > Listed)
        Peaks += ", and " + QString::number(Sp.Peaks.size() - Listed) + " weaker ones";
    SpectrumNumbers_UILabel->setText(
        "<b>Peaks above the 95 % red-noise level</b> (strongest first): " +
        (Peaks.isEmpty() ? QString("none") : Peaks) + ".<br>" +
        QString::number(R.N) + " values; AR(1) persistence time " + Html(Short(Sp.Tau)) + " " + Html(U) +
        " (rho " + Html(Short(Sp.Rho)) + "). " + Html(Sp.Method));
}

void TAnalyseWindow::ExportCompareFigure(const std::string &FileName)
{
    // The result and the file name are tested here again, although ExportClick has done so, so
    // that a direct call with a name obeys the same rules.
    if (!FCompare)
        throw EqxError("Nothing to export: the comparison has no result");
    CheckExportFileName(FileName);
    ExportPicture(WindowPicture(*ComparePlots), FileName);
}

void TAnalyseWindow::ExportSpectrumFigure(const std::string &FileName)
{
    if (!FSpectrum)
        throw EqxError("Nothing to export: the spectrum has no result");
    CheckExportFileName(FileName);
    // Only the chart is written, on a white background; the list of peaks and the method text
    // below it are not part of the figure.
    ExportChart(*Spectrum_UIChart, FileName, QColor(Qt::white));
}

void TAnalyseWindow::ExportClick(bool Compare, bool Table)
{
    // Tested before the file dialog opens, so the user is not asked for a name when there is
    // nothing to save. The dereferences at the end rely on this test.
    if (Compare ? !FCompare : !FSpectrum)
        throw EqxError(Compare ? "Compare two series first" : "Compute a spectrum first");
    int Index = 1;
    // The check passed along throws for a name that cannot be used: CheckExportFileName judges
    // picture names, while a table name must carry the table extension.
    const std::string Name =
        AskExportFileName(this, Table ? TableFilter : SaveImageFilter, Index, [Table](const std::string &N) {
            if (!Table)
                CheckExportFileName(N);
            else if (!SameTextAscii(ExtractFileExt(N), TableExtension))
                throw EqxError("Cannot save " + N + ": the table is written as CSV; give the name the extension .csv");
        });
    // An empty name means that no file was chosen, which ends the export without a message.
    if (Name.empty())
        return;
    if (Table)
        WriteAnalysisCsv(Name, Compare ? CompareCsv(*FCompare) : SpectrumCsv(*FSpectrum));
    else if (Compare)
        ExportCompareFigure(Name);
    else
        ExportSpectrumFigure(Name);
}
