/*
 * Runs a dialog with two pages, one correlating two of the chart's series over a range of lags and
 * one drawing the periodogram of a single series. Reload fills FSeries, FAxis and the combo boxes
 * together, so a combo's index is also the index into FSeries. A run reads the edits, keeps its
 * result in FCompare or FSpectrum, then draws it; the exports work from those results and raise
 * when there is none. A spectrum is computed on a second thread while this one goes on handling
 * events, and FComputing turns away reloads and further runs until it ends.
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

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

namespace an = icecore::analysis;

namespace {

const std::string TableFilter = ExportFilter(TableFormat());

// Colours that stay apart for colour-blind eyes (Okabe and Ito), as BGR.
constexpr TColor Blue = 0xB27200;
// In BGR the lowest byte is red: 0x005ED5 is red 213, green 94, blue 0. The same digits read as
// RGB would give a blue.
constexpr TColor Vermilion = 0x005ED5;
constexpr TColor Grey = 0x808080;
constexpr TColor Black = 0x000000;
constexpr TColor BluishGreen = 0x739E00;

// The result labels mix their own tags with captions, units and error texts. Each of those has to
// be escaped, or a caption holding "<" would be read as markup.
QString Html(const std::string &Text)
{
    return ToScreenText(Text).toHtmlEscaped();
}

// A number for the page: six significant digits.
std::string Short(double V)
{
    // A value that could not be computed shows as a dash in the label's sentence, not as "nan".
    if (std::isnan(V))
        return "-";
    // The longest text "%.6g" makes, such as -1.23457e-308, is 13 characters, so 32 are enough.
    // 0.12345678 gives 0.123457 and 1234567 gives 1.23457e+06.
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%.6g", V);
    return Buffer;
}

// An edit's number; empty gives nothing. Raises EqxError naming the field otherwise.
std::optional<double> EditNumber(const QLineEdit *Edit, const char *Field)
{
    const std::string Text = Edit->text().trimmed().toStdString();
    if (Text.empty())
        return std::nullopt;
    double V = 0;
    // A value that parses but is infinite or NaN is refused like plain text, so callers get a
    // finite number or nothing.
    if (!TryStrToFloat(Text, V) || !std::isfinite(V))
        throw EqxError(std::string(Field) + ": \"" + Text + "\" is not a number");
    return V;
}

// A whole number from 0 of an edit; empty gives nothing.
std::optional<std::uint64_t> EditWhole(const QLineEdit *Edit, const char *Field)
{
    const std::string Text = Edit->text().trimmed().toStdString();
    if (Text.empty())
        return std::nullopt;
    std::uint64_t V = 0;
    // from_chars takes no sign for an unsigned number and stops at the first character that does
    // not fit. "-1" therefore fails outright, "1e3" stops after the 1 and is caught by the test of
    // R.ptr, and a number too large for 64 bits comes back as an error instead of wrapping.
    const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (R.ec != std::errc() || R.ptr != Text.data() + Text.size())
        throw EqxError(std::string(Field) + ": \"" + Text + "\" is not a whole number from 0");
    return V;
}

// An edit's number above 0; empty gives nothing.
std::optional<double> EditPositive(const QLineEdit *Edit, const char *Field)
{
    const std::optional<double> V = EditNumber(Edit, Field);
    // Zero is refused as well as negative numbers, which lets a caller use 0 for an edit left
    // empty.
    if (V && !(*V > 0))
        throw EqxError(std::string(Field) + ": " + Edit->text().trimmed().toStdString() + " is not a number above 0");
    return V;
}

// The bounds of an exported figure's sides, as for the chart's figures.
constexpr int MinFigureWidth = 240, MinFigureHeight = 180, MaxFigureSide = 10000;

// Takes a widget out of its window and lays it out on its own at a figure's size, unseen,
// while it lives; puts it back into its place after.
class TWidgetAlone {
public:
    TWidgetAlone(QWidget &Widget, const QSize &Size) : FWidget(Widget), FParent(Widget.parentWidget())
    {
        if (FParent && FParent->layout())
            FLayout = FParent->layout();
        // The place has to be noted before setParent below, which takes the widget out of its
        // layout. ComparePlots and Spectrum_UIChart both stand at index 1 of their page's vertical
        // layout, with stretch 1.
        FIndex = FLayout ? FLayout->indexOf(&Widget) : -1;
        FBoxLayout = qobject_cast<QBoxLayout *>(FLayout);
        if (FBoxLayout && FIndex >= 0)
            FStretch = FBoxLayout->stretch(FIndex);
        FMinimum = FWidget.minimumSize();
        // Without a parent the widget is a window of its own, so no layout of the dialog can set
        // its size. setParent also hides it, hence the show further down.
        FWidget.setParent(nullptr, Qt::Window);
        // Must be set before show: the widget is then laid out and counts as visible without a
        // window appearing on the screen.
        FWidget.setAttribute(Qt::WA_DontShowOnScreen, true);
        // NewChartView gives a chart a minimum of 260 by 220, which would hold Spectrum_UIChart
        // above the smallest figure allowed, 240 by 180.
        FWidget.setMinimumSize(0, 0);
        FWidget.resize(Size);
        FWidget.show();
        for (TqxChartView *C : FWidget.findChildren<TqxChartView *>())
            C->SyncNow();
        // findChildren gives descendants only. The loop above serves the two charts inside
        // ComparePlots; this serves Spectrum_UIChart, which is itself the widget taken out.
        if (auto *C = qobject_cast<TqxChartView *>(&FWidget))
            C->SyncNow();
    }
    // Undoes the constructor's steps, also when the export raises an exception while the object
    // lives. The widget must have its parent back before it goes into the layout again.
    ~TWidgetAlone()
    {
        FWidget.hide();
        FWidget.setAttribute(Qt::WA_DontShowOnScreen, false);
        // setParent without flags also clears the window flag the constructor gave, and leaves the
        // widget hidden until the show at the end.
        FWidget.setParent(FParent);
        FWidget.setMinimumSize(FMinimum);
        if (FBoxLayout && FIndex >= 0)
            FBoxLayout->insertWidget(FIndex, &FWidget, FStretch);
        FWidget.show();
    }
    // A copy would put the widget back a second time, so the object cannot be copied.
    TWidgetAlone(const TWidgetAlone &) = delete;
    TWidgetAlone &operator=(const TWidgetAlone &) = delete;

private:
    QWidget &FWidget;
    QWidget *FParent;
    QLayout *FLayout = nullptr;
    QBoxLayout *FBoxLayout = nullptr;
    // FIndex stays -1 when the parent has no layout or does not hold the widget directly in it;
    // the destructor then gives back the parent and the minimum size but inserts nothing.
    int FIndex = -1, FStretch = 0;
    QSize FMinimum;
};

// Makes a named line series with no ordering by X. The scatter needs this: its X values are series
// A's values in grid order, which may rise and fall from one point to the next.
TLineSeries *NewSeries(TChart &Chart, const std::string &Title, TColor Color)
{
    TLineSeries *S = Chart.AddLineSeries();
    S->SetTitle(Title);
    S->SetSeriesColor(Color);
    S->SetXValuesOrder(loNone);
    return S;
}

// Deletes from the end, so that no remaining series changes its number, and reads the count afresh
// each round; an empty chart is left as it is.
void ClearChart(TChart &Chart)
{
    while (Chart.SeriesCount() > 0)
        Chart.DeleteSeries(Chart.SeriesCount() - 1);
}

// The view belongs to Parent through Qt's ownership and is deleted with it. The object name is
// what the widget can be found by at run time.
TqxChartView *NewChartView(QWidget *Parent, const char *Name)
{
    auto *View = new TqxChartView(Parent);
    View->setObjectName(Name);
    View->setMinimumSize(260, 220);
    return View;
}

} // namespace

// Builds both pages, connects the signals and calls Reload last, because Reload writes into the
// combos and edits made here. The signals come after the tabs are added: adding the first tab
// already changes the current page, and a run at that moment would find no series.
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
    Gridding_UIComboBox = new QComboBox(Compare);
    Gridding_UIComboBox->setObjectName("Gridding_UIComboBox");
    Gridding_UIComboBox->addItems({"automatic", "interpolate", "mean within steps"});
    Gridding_UIComboBox->setToolTip("How each series is put on the grid: automatic takes the mean of its values "
                                    "within each step for a series of more than two values per step, else "
                                    "interpolates linearly at the grid points");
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
    Lags->addWidget(new QLabel("Gridding:", Compare));
    Lags->addWidget(Gridding_UIComboBox);
    Lags->addStretch(1);
    Choices->addLayout(Lags, 2, 3, 1, 2);
    Choices->addWidget(Compare_UIButton, 2, 5);
    Choices->setColumnStretch(4, 1);

    // Both charts sit in one widget so that ExportCompareFigure can picture them side by side as a
    // single figure. The margins are zero so that the charts reach its edges.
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
    CompareFigureSize_UIEdit = new QLineEdit(Compare);
    CompareFigureSize_UIEdit->setObjectName("CompareFigureSize_UIEdit");
    auto *CompareButtons = new QHBoxLayout;
    CompareButtons->addStretch(1);
    CompareButtons->addWidget(new QLabel("Figure size:", Compare));
    CompareButtons->addWidget(CompareFigureSize_UIEdit);
    CompareButtons->addWidget(CompareExportFigure_UIButton);
    CompareButtons->addWidget(CompareExportTable_UIButton);

    auto *CompareLayout = new QVBoxLayout(Compare);
    CompareLayout->addLayout(Choices);
    CompareLayout->addWidget(ComparePlots, 1);
    CompareLayout->addWidget(CompareNumbers_UILabel);
    CompareLayout->addWidget(CompareMethod_UILabel);
    CompareLayout->addLayout(CompareButtons);
    Pages->addTab(Compare, "Compare");

    // ---------------------------------------------------------------- Spectrum
    auto *Spectrum = new QWidget(Pages);
    Spectrum->setObjectName("TabSheet_Spectrum");
    SpectrumSeries_UIComboBox = new QComboBox(Spectrum);
    SpectrumSeries_UIComboBox->setObjectName("SpectrumSeries_UIComboBox");
    Spectrum_UIButton = new QPushButton("Spectrum", Spectrum);
    Spectrum_UIButton->setObjectName("Spectrum_UIButton");
    Ofac_UIEdit = new QLineEdit(Spectrum);
    Ofac_UIEdit->setObjectName("Ofac_UIEdit");
    Ofac_UIEdit->setPlaceholderText("4");
    Ofac_UIEdit->setToolTip("Oversampling: the frequency step is 1 / (oversampling x the record's span)");
    Fmax_UIEdit = new QLineEdit(Spectrum);
    Fmax_UIEdit->setObjectName("Fmax_UIEdit");
    Fmax_UIEdit->setPlaceholderText("Nyquist");
    Surrogates_UIEdit = new QLineEdit(Spectrum);
    Surrogates_UIEdit->setObjectName("Surrogates_UIEdit");
    // The grey 1000 is a hint, not a value: the edit stays empty and RunSpectrum puts in 1000
    // itself. Change the two together; the same goes for the seed's 1.
    Surrogates_UIEdit->setPlaceholderText("1000");
    Surrogates_UIEdit->setToolTip("AR(1) surrogates on the record's own ages for the 95 % level; 0: the level "
                                  "for evenly spaced red noise");
    Seed_UIEdit = new QLineEdit(Spectrum);
    Seed_UIEdit->setObjectName("Seed_UIEdit");
    Seed_UIEdit->setPlaceholderText("1");
    Seed_UIEdit->setToolTip("The seed of the surrogates: the same seed gives the same level");
    for (QLineEdit *E : {Ofac_UIEdit, Fmax_UIEdit, Surrogates_UIEdit, Seed_UIEdit})
        E->setMaximumWidth(80);
    auto *SpectrumChoice = new QHBoxLayout;
    SpectrumChoice->addWidget(new QLabel("Series:", Spectrum));
    SpectrumChoice->addWidget(SpectrumSeries_UIComboBox, 1);
    SpectrumChoice->addWidget(new QLabel("Oversampling:", Spectrum));
    SpectrumChoice->addWidget(Ofac_UIEdit);
    SpectrumChoice->addWidget(new QLabel("Highest frequency:", Spectrum));
    SpectrumChoice->addWidget(Fmax_UIEdit);
    SpectrumChoice->addWidget(new QLabel("Surrogates:", Spectrum));
    SpectrumChoice->addWidget(Surrogates_UIEdit);
    SpectrumChoice->addWidget(new QLabel("Seed:", Spectrum));
    SpectrumChoice->addWidget(Seed_UIEdit);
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
    SpectrumFigureSize_UIEdit = new QLineEdit(Spectrum);
    SpectrumFigureSize_UIEdit->setObjectName("SpectrumFigureSize_UIEdit");
    for (QLineEdit *E : {CompareFigureSize_UIEdit, SpectrumFigureSize_UIEdit}) {
        E->setPlaceholderText("as shown");
        E->setToolTip("The exported figure's size in pixels, WIDTHxHEIGHT (as 1200x800); empty: as shown here");
        E->setMaximumWidth(100);
    }
    auto *SpectrumButtons = new QHBoxLayout;
    SpectrumButtons->addStretch(1);
    SpectrumButtons->addWidget(new QLabel("Figure size:", Spectrum));
    SpectrumButtons->addWidget(SpectrumFigureSize_UIEdit);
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
    resize(980, 660);

    // The clicks here and below run inside Guarded because the exports raise EqxError for a wrong
    // size or name, and Qt does not support an exception that leaves a slot.
    connect(Compare_UIButton, &QPushButton::clicked, this, [this] { Guarded([this] { RunCompare(); }, this); });
    connect(Spectrum_UIButton, &QPushButton::clicked, this, [this] { Guarded([this] { RunSpectrum(); }, this); });
    // activated is sent for a choice the user makes, not for setCurrentIndex or a refill.
    // FillCombos, ShowCompare and ShowSpectrum can therefore move the combos without starting a
    // run each time.
    for (QComboBox *C : {SeriesA_UIComboBox, SeriesB_UIComboBox})
        connect(C, &QComboBox::activated, this, [this] { Guarded([this] { RunCompare(); }, this); });
    for (QLineEdit *E : {Step_UIEdit, LagMin_UIEdit, LagMax_UIEdit, LagStep_UIEdit})
        connect(E, &QLineEdit::returnPressed, this, [this] { Guarded([this] { RunCompare(); }, this); });
    connect(SpectrumSeries_UIComboBox, &QComboBox::activated, this,
            [this] { Guarded([this] { RunSpectrum(); }, this); });
    connect(Gridding_UIComboBox, &QComboBox::activated, this, [this] { Guarded([this] { RunCompare(); }, this); });
    for (QLineEdit *E : {Ofac_UIEdit, Fmax_UIEdit, Surrogates_UIEdit, Seed_UIEdit})
        connect(E, &QLineEdit::returnPressed, this, [this] { Guarded([this] { RunSpectrum(); }, this); });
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
                // The page numbers follow the order of the addTab calls, Compare 0 and Spectrum 1.
                // A run that failed leaves no result either, so coming back to its page tries
                // again.
                if (Page == 0 && !FCompare)
                    RunCompare();
                else if (Page == 1 && !FSpectrum)
                    RunSpectrum();
            },
            this);
    });

    Reload();
}

// Refills the three combos in the order of FSeries and keeps each choice by its caption, not its
// number, since series may have been added or removed. If "Dust" was chosen at 2 and now stands at
// 1, 1 is selected. A caption that is gone leaves the first item, which Qt selects when it fills
// an empty combo; of two equal captions the first is taken.
void TAnalyseWindow::FillCombos()
{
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

// Takes the series and the axis from the chart as it is now. Results already computed stay, on the
// page and for export, until the next run replaces them.
void TAnalyseWindow::Reload()
{
    // The series stay as they are while a spectrum's surrogates read them.
    if (FComputing)
        return;
    FSeries = ChartAnalysisSeries(FForm.Chart1->Model());
    // The position in FSeries is also the number the main window is asked with, so the list must
    // keep the order ChartAnalysisSeries gave it.
    for (std::size_t I = 0; I < FSeries.size(); ++I)
        FSeries[I].XName = FForm.SeriesAnalysisXName(static_cast<int>(I));
    // Has to come before the tool tips below, which name the units of this axis. Numbers already
    // typed are not converted when the unit changes.
    FAxis = AnalysisAxisFor(FForm.CurrentXQuantity());
    FillCombos();
    const QString Unit = QString::fromStdString(FAxis.LagUnit);
    // The defaults named here are only text. An empty edit reaches CompareSeries as no value, so
    // this tip has to be kept in step with what is used there.
    for (QLineEdit *E : {LagMin_UIEdit, LagMax_UIEdit, LagStep_UIEdit})
        E->setToolTip("In " + Unit + "; empty: the default (" +
                      (FAxis.Age ? QString("-5000 to 5000 by 100 yr") : QString("-50 to 50 by 1 m")) + ")");
    Step_UIEdit->setToolTip("The grid's step in " + Unit + "; empty: the larger of the two series' median spacings");
    Fmax_UIEdit->setToolTip("The highest frequency in cycles per " + QString::fromStdString(FAxis.PeriodUnit) +
                            "; empty: the average Nyquist frequency (half the values per span)");
}

// Reloads first, so that A and B count in the current list. A number outside the list, such as -1,
// leaves the combo as it is.
void TAnalyseWindow::ShowCompare(int A, int B)
{
    Reload();
    if (A >= 0 && A < SeriesA_UIComboBox->count())
        SeriesA_UIComboBox->setCurrentIndex(A);
    // Without a valid B, a series is not left compared with itself if there is another: with A at
    // 0, B becomes 1, and with A at 2, B becomes 0. A valid B equal to A is taken as asked.
    if (B >= 0 && B < SeriesB_UIComboBox->count())
        SeriesB_UIComboBox->setCurrentIndex(B);
    else if (SeriesB_UIComboBox->currentIndex() == SeriesA_UIComboBox->currentIndex() &&
             SeriesB_UIComboBox->count() > 1)
        SeriesB_UIComboBox->setCurrentIndex(SeriesA_UIComboBox->currentIndex() == 0 ? 1 : 0);
    Pages->setCurrentIndex(0);
    RunCompare();
}

// Reloads before using Series, as the number counts in the new list; one outside it keeps the
// series chosen before.
void TAnalyseWindow::ShowSpectrum(int Series)
{
    Reload();
    if (Series >= 0 && Series < SpectrumSeries_UIComboBox->count())
        SpectrumSeries_UIComboBox->setCurrentIndex(Series);
    Pages->setCurrentIndex(1);
    RunSpectrum();
}

void TAnalyseWindow::RunCompare()
{
    if (FComputing)
        return;
    // Dropped before anything can fail, so that after a wrong number or a failed comparison the
    // export finds no result instead of an old one that no longer matches the page.
    FCompare.reset();
    TChart &Scatter = Scatter_UIChart->Model();
    TChart &Lag = Lag_UIChart->Model();
    ClearChart(Scatter);
    ClearChart(Lag);
    CompareMethod_UILabel->clear();
    const int IA = SeriesA_UIComboBox->currentIndex();
    const int IB = SeriesB_UIComboBox->currentIndex();
    // currentIndex is -1 when the chart has no series, and would wrap to a huge index in the casts
    // below.
    if (IA < 0 || IB < 0 || IA >= static_cast<int>(FSeries.size()) || IB >= static_cast<int>(FSeries.size())) {
        CompareNumbers_UILabel->setText("Choose two series.");
        return;
    }
    const TAnalysisSeries &A = FSeries[static_cast<std::size_t>(IA)];
    const TAnalysisSeries &B = FSeries[static_cast<std::size_t>(IB)];
    try {
        TCompareSetup Setup;
        Setup.Step = EditNumber(Step_UIEdit, "Grid step");
        // In the order of the items added to Gridding_UIComboBox, whose index picks the entry. The
        // clamp turns an index of -1 into automatic.
        const an::TGridding Griddings[] = {an::TGridding::Auto, an::TGridding::Interpolate, an::TGridding::BinMean};
        Setup.Gridding = Griddings[std::clamp(Gridding_UIComboBox->currentIndex(), 0, 2)];
        Setup.LagMin = EditNumber(LagMin_UIEdit, "Lags from");
        Setup.LagMax = EditNumber(LagMax_UIEdit, "Lags to");
        Setup.LagStep = EditNumber(LagStep_UIEdit, "Lag step");
        // Handed over once all the edits have been read and before the computation. A mistyped
        // number is therefore not passed on, while a request that CompareSeries then refuses is.
        FForm.Workspace->SetCompareRequest(A.Caption, B.Caption, Setup);
        FCompare = CompareSeries(A, B, FAxis, Setup);
    } catch (const std::exception &E) {
        CompareNumbers_UILabel->setText("<span style='color:#b00000'>Cannot compare " + Html(A.Caption) + " with " +
                                        Html(B.Caption) + ": " + Html(E.what()) + "</span>");
        return;
    }
    const TCompareResult &R = *FCompare;
    // Lags are computed in the axis's own unit and scaled for display only. With ages shown in ka,
    // a best lag of 1500 yr reads 1.5 ka; the lag edits and the grid's description stay in
    // FAxis.LagUnit.
    const bool Ka = FForm.AgeInKa() && FAxis.Age;
    const double LagScale = Ka ? 1000.0 : 1.0;
    const std::string LagUnit = Ka ? "ka" : FAxis.LagUnit;

    Scatter.Title().SetText(R.CaptionA + " and " + R.CaptionB + " on the common grid");
    Scatter.BottomAxis().SetTitleCaption(R.CaptionA);
    Scatter.LeftAxis().SetTitleCaption(R.CaptionB);
    TLineSeries *Pairs = NewSeries(Scatter, "gridded pairs", Blue);
    Pairs->SetLineVisible(false);
    Pairs->SetPointerVisible(true);
    // The length of Grid.A is used for both arrays, so Grid.B must hold at least as many values.
    Pairs->AddXYs(R.Grid.A.data(), R.Grid.B.data(), static_cast<int>(R.Grid.A.size()));

    Lag.Title().SetText("r against the lag added to " + R.CaptionA);
    Lag.BottomAxis().SetTitleCaption("lag (" + LagUnit + ")");
    // The points below are added with unscaled lags; the divisor changes the labels, so 2000 on
    // the axis reads 2.
    Lag.BottomAxis().SetLabelDivisor(LagScale);
    Lag.LeftAxis().SetTitleCaption("r");
    TLineSeries *Curve = NewSeries(Lag, "r", Vermilion);
    for (const an::TLagPoint &P : R.Lags.Points)
        Curve->AddXY(P.Lag, P.R);
    // A series of a single point, drawn as a marker on the curve at the lag with the largest r.
    TLineSeries *Best = NewSeries(Lag, "largest r", Black);
    Best->SetLineVisible(false);
    Best->SetPointerVisible(true);
    Best->AddXY(R.Lags.BestLag, R.Lags.RBestLag);

    const an::TCorrelation &C = R.Correlation;
    // 0.0004 reads "p < 0.001" and 0.0123 reads "p = 0.0123"; NaN fails the comparison and reads
    // "p = -". The "<" is why this text goes through Html below.
    const std::string Significance = C.P < 0.001 ? "p < 0.001" : "p = " + Short(C.P);
    CompareNumbers_UILabel->setText(
        "<b>r = " + Html(Short(C.R)) + "</b>, r² = " + Html(Short(C.R2)) + ", n = " + QString::number(C.N) +
        "; lag-1 autocorrelations " + Html(Short(C.Rho1)) + " (A) and " + Html(Short(C.Rho2)) +
        " (B): effective n = " + Html(Short(C.NEff)) + ", <b>" + Html(Significance) + "</b> (two-sided). " +
        "Largest r = " + Html(Short(R.Lags.RBestLag)) + " at a lag of " + Html(Short(R.Lags.BestLag / LagScale)) +
        " " + Html(LagUnit) + " added to A's " + Html(R.XNameA) + " (lags " + Html(Short(R.LagMin / LagScale)) +
        " to " + Html(Short(R.LagMax / LagScale)) + " by " + Html(Short(R.LagStep / LagScale)) + " " +
        Html(LagUnit) + ").");
    CompareMethod_UILabel->setText(
        ToScreenText("Grid: " + R.Grid.Method + " (" + R.XNames() + " in " + FAxis.LagUnit + ")."));
}

void TAnalyseWindow::RunSpectrum()
{
    // A click while the surrogates run (before their progress dialog shows) starts nothing.
    if (FComputing)
        return;
    // Comes after the FComputing test, so a click during a computation clears neither the chart
    // nor the result.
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
        TSpectrumChoice Choice;
        // An empty edit keeps the value TSpectrumChoice starts with.
        Choice.Ofac = EditPositive(Ofac_UIEdit, "Oversampling").value_or(Choice.Ofac);
        // 0 stands for an empty edit and cannot be typed, since EditPositive refuses it.
        Choice.Fmax = EditPositive(Fmax_UIEdit, "Highest frequency").value_or(0.0);
        // Only an empty edit gives 1000. A typed 0 stays 0 and asks for the level without
        // surrogates.
        Choice.Surrogates = static_cast<std::size_t>(EditWhole(Surrogates_UIEdit, "Surrogates").value_or(1000));
        Choice.Seed = EditWhole(Seed_UIEdit, "Seed").value_or(1);
        FForm.Workspace->SetSpectrumRequest(S.Caption, Choice);
        // ComputeSpectrum handles events while it waits, so a click or a Reload can arrive in the
        // middle of it, when the worker is reading S and FAxis. Done clears the flag on every way
        // out of the block, before either handler below runs.
        FComputing = true;
        struct TDone {
            bool &Flag;
            ~TDone() { Flag = false; }
        } Done{FComputing};
        FSpectrum = ComputeSpectrum(this, S, FAxis, Choice);
    } catch (const an::EAnalysisCancelled &E) {
        // Stands ahead of the general handler so that a cancelled run shows a plain message, not
        // an error in red.
        SpectrumNumbers_UILabel->setText("No spectrum of " + Html(S.Caption) + ": " + Html(E.what()) + ".");
        return;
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
    const bool Surrogates = Sp.Surrogates > 0;
    TLineSeries *Power = NewSeries(Chart, "power", Blue);
    TLineSeries *Red = NewSeries(Chart, Surrogates ? "AR(1) red noise (surrogates' mean)" : "AR(1) red noise", Grey);
    TLineSeries *Level = NewSeries(
        Chart, Surrogates ? "95 % level (" + std::to_string(Sp.Surrogates) + " surrogates)" : "red noise, 95 % level",
        Vermilion);
    const std::vector<double> &F = Sp.Curve.Frequency;
    double Top = 0.0;
    // The index is tested before it is lowered, so the loop ends after 0 without wrapping and does
    // nothing for an empty curve. Frequencies 0.01, 0.02 and 0.04 give the periods 25, 50 and 100
    // in that order.
    for (std::size_t K = F.size(); K-- > 0;) {
        // A frequency of 0 has no period, and the logarithmic axis could not show one; NaN is
        // skipped too.
        if (!(F[K] > 0))
            continue;
        const double Period = 1.0 / F[K];
        Power->AddXY(Period, Sp.Curve.Power[K]);
        // The red noise and the level are each checked against their own length, as either may
        // hold fewer values than the power curve.
        if (K < Sp.RedNoise.size())
            Red->AddXY(Period, Sp.RedNoise[K]);
        if (K < Sp.Level95.size())
            Level->AddXY(Period, Sp.Level95[K]);
        // The highest power drawn sets the height of the orbital marks and the end of the power
        // axis. A Top of 0.4 gives 0.4 x 1.15 x 1.08 = 0.4968; from about 0.87 upwards the end
        // stays at 1.08.
        Top = std::max(Top, Sp.Curve.Power[K]);
    }
    // The orbital periods, within the periods shown (on an age axis only).
    if (FAxis.Age && !F.empty()) {
        // Relies on the frequencies rising: the last one gives the shortest period and the first
        // the longest.
        const double Shortest = 1.0 / F.back();
        const double Longest = 1.0 / F.front();
        // Counts the marks drawn, not the periods tried, so that neighbours on the chart differ in
        // height. With Top at 0.4 they stand at 0.4, 0.36, 0.4 and so on.
        int Drawn = 0;
        for (const double P : OrbitalPeriodsKyr) {
            if (P < Shortest || P > Longest)
                continue;
            // A line across the power axis, labelled at its top; every other one a little
            // lower, so that the labels of the close periods (23 and 19 kyr) stand apart.
            const double Height = (Top > 0 ? Top : 1.0) * (Drawn++ % 2 == 0 ? 1.0 : 0.9);
            TLineSeries *Mark = NewSeries(Chart, Short(P) + " kyr", BluishGreen);
            // Two points at the same period, at power 0 and at Height, make the upright line; the
            // label goes with the upper one.
            Mark->AddXY(P, 0.0);
            Mark->AddXY(P, Height, Short(P) + " kyr");
            Mark->SetMarksVisible(true);
        }
    }

    // The periods shown run from the shortest to the record's span (longer periods are not
    // resolved); the power axis from 0 to a little above the highest power (the red-noise
    // level may rise past it, even past 1, at long periods).
    if (!F.empty() && F.back() > 0) {
        double Span = 0;
        // Started the wrong way round, so the first usable value sets both. With no usable pair
        // the span comes out as minus infinity, the test below fails and the period axis is left
        // alone.
        double Lo = INFINITY, Hi = -INFINITY;
        for (std::size_t K = 0; K < S.X.size(); ++K) {
            if (std::isfinite(S.X[K]) && std::isfinite(S.Y[K])) {
                Lo = std::min(Lo, S.X[K]);
                Hi = std::max(Hi, S.X[K]);
            }
        }
        // Brings the span from the unit of X to that of the periods: with a scale of 1000, values
        // from 0 to 100000 give 100.
        Span = (Hi - Lo) / FAxis.PeriodScale;
        const double Shortest = 1.0 / F.back();
        if (Span > Shortest)
            Chart.BottomAxis().SetMinMax(Shortest, Span);
        // Room above the highest power for the marks' labels.
        if (Top > 0)
            Chart.LeftAxis().SetMinMax(0.0, std::min(1.0, Top * 1.15) * 1.08);
    }

    // The strongest peaks; the table holds the whole periodogram.
    constexpr std::size_t Listed = 10;
    QString Peaks;
    for (std::size_t K = 0; K < Sp.Peaks.size() && K < Listed; ++K) {
        // Nothing is sorted here: "strongest first" in the label holds because Peaks is expected
        // in that order.
        const an::TPeak &P = Sp.Peaks[K];
        Peaks += (Peaks.isEmpty() ? "" : ", ") + Html(Short(P.Period)) + " " + Html(U) + " (power " +
                 Html(Short(P.Power)) + ", level " + Html(Short(P.Level)) + ")";
    }
    // With 13 peaks, ten are listed and the text ends in ", and 3 weaker ones".
    if (Sp.Peaks.size() > Listed)
        Peaks += ", and " + QString::number(Sp.Peaks.size() - Listed) + " weaker ones";
    const QString LevelText = Surrogates ? "95 % level of " + QString::number(Sp.Surrogates) +
                                               " AR(1) surrogates on the record's own x (seed " +
                                               QString::number(Sp.Seed) + ")"
                                         : QString("95 % red-noise level (for evenly spaced values)");
    SpectrumNumbers_UILabel->setText(
        "<b>Peaks above the " + LevelText + "</b> (strongest first): " + (Peaks.isEmpty() ? QString("none") : Peaks) +
        ".<br>" + QString::number(R.N) + " values; AR(1) persistence time " + Html(Short(Sp.Tau)) + " " + Html(U) +
        " (rho " + Html(Short(Sp.Rho)) + "). " + Html(Sp.Method));
}

// Runs SpectrumOfSeries on a worker thread and keeps the window alive with a progress dialog until
// it ends; returns its result or raises its exception in the calling thread. The worker uses S,
// Axis and Choice by reference, so the caller must keep them unchanged meanwhile, which
// RunSpectrum does through FComputing.
TSpectrumResult TAnalyseWindow::ComputeSpectrum(QWidget *Parent, const TAnalysisSeries &S, const TAnalysisAxis &Axis,
                                                const TSpectrumChoice &Choice)
{
    an::TAnalysisProgress Progress;
    std::optional<TSpectrumResult> Result;
    std::exception_ptr Failure;
    std::atomic<bool> Finished{false};
    std::thread Worker([&] {
        try {
            Result = SpectrumOfSeries(S, Axis, Choice, &Progress);
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is stored
            // and raised again after the join.
            Failure = std::current_exception();
        }
        // Set last, after the result or the failure is in place, and on both ways, or the loop
        // below would never end.
        Finished = true;
    });
    {
        // The dialog shows itself after a moment, so that a quick spectrum shows none.
        QProgressDialog Dialog("Computing the red-noise surrogates...", "Cancel", 0, 1, Parent);
        Dialog.setObjectName("SpectrumProgress");
        Dialog.setWindowTitle("Spectrum");
        Dialog.setWindowModality(Qt::WindowModal);
        Dialog.setMinimumDuration(500);
        // By default the dialog resets and hides once its value reaches the maximum. The count may
        // get there while the worker is still finishing, so both habits are turned off.
        Dialog.setAutoReset(false);
        Dialog.setAutoClose(false);
        while (!Finished) {
            // Total may still be 0 when the worker has just started. At least 1 is used, because a
            // range from 0 to 0 would show Qt's busy bar.
            const int Total = static_cast<int>(std::max<std::size_t>(Progress.Total, 1));
            if (Dialog.maximum() != Total)
                Dialog.setMaximum(Total);
            // Done is held to the Total read above. For a modal dialog setValue handles events
            // itself, so clicks can arrive here as well as in processEvents.
            Dialog.setValue(static_cast<int>(std::min<std::size_t>(Progress.Done, static_cast<std::size_t>(Total))));
            // Cancelling only asks the worker to stop. The loop goes on until it has ended,
            // because the thread still uses the local variables of this function.
            if (Dialog.wasCanceled())
                Progress.Cancel = true;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    // Needed before Result and Failure go out of scope, and because destroying a thread that was
    // not joined ends the program.
    Worker.join();
    if (Failure)
        std::rethrow_exception(Failure);
    // Without a failure the worker has set Result, so it holds a value here.
    return std::move(*Result);
}

// Reads WIDTHxHEIGHT; an empty edit gives nothing, which the exports take as the size on the
// screen. Raises EqxError for all other text.
std::optional<QSize> TAnalyseWindow::FigureSize(const QLineEdit *Edit) const
{
    const std::string Text = Edit->text().trimmed().toStdString();
    if (Text.empty())
        return std::nullopt;
    const auto Cross = Text.find_first_of("xX");
    int W = 0, H = 0;
    bool Ok = Cross != std::string::npos;
    if (Ok) {
        // Each number must fill its side of the x completely: "1200x800" gives 1200 and 800, while
        // "1200 x 800", "x800" and "1200x800x2" are refused. This runs only when an x was found,
        // as Cross is no valid offset otherwise.
        const auto Rw = std::from_chars(Text.data(), Text.data() + Cross, W);
        const auto Rh = std::from_chars(Text.data() + Cross + 1, Text.data() + Text.size(), H);
        Ok = Rw.ec == std::errc() && Rw.ptr == Text.data() + Cross && Rh.ec == std::errc() &&
             Rh.ptr == Text.data() + Text.size() && W >= MinFigureWidth && H >= MinFigureHeight && W <= MaxFigureSide &&
             H <= MaxFigureSide;
    }
    if (!Ok)
        throw EqxError("Figure size: \"" + Text + "\" is not WIDTHxHEIGHT in pixels, the width from " +
                       std::to_string(MinFigureWidth) + " and the height from " + std::to_string(MinFigureHeight) +
                       " to " + std::to_string(MaxFigureSide) + ", as in 1200x800");
    return QSize(W, H);
}

void TAnalyseWindow::ExportCompareFigure(const std::string &FileName, std::optional<QSize> Size)
{
    if (!FCompare)
        throw EqxError("Nothing to export: the comparison has no result");
    // The name and the size are checked before the plots are touched, so a mistake in either
    // leaves the page as it was.
    CheckExportFileName(FileName);
    if (!Size)
        Size = FigureSize(CompareFigureSize_UIEdit);
    if (!Size) {
        ExportPicture(WindowPicture(*ComparePlots), FileName);
        return;
    }
    // Called for its check alone, as the answer is not used, and before the plots leave the
    // window.
    CheckExportTarget(FileName);
    // Needs a name: a temporary would put the plots back at the end of this statement, before the
    // picture is taken.
    const TWidgetAlone Alone(*ComparePlots, *Size);
    ExportPicture(WindowPicture(*ComparePlots), FileName);
}

void TAnalyseWindow::ExportSpectrumFigure(const std::string &FileName, std::optional<QSize> Size)
{
    if (!FSpectrum)
        throw EqxError("Nothing to export: the spectrum has no result");
    CheckExportFileName(FileName);
    if (!Size)
        Size = FigureSize(SpectrumFigureSize_UIEdit);
    if (!Size) {
        ExportChart(*Spectrum_UIChart, FileName, QColor(Qt::white));
        return;
    }
    CheckExportTarget(FileName);
    // The chart is laid out again at the wanted size instead of being scaled, and returns to the
    // page when this goes out of scope, also after an error.
    const TWidgetAlone Alone(*Spectrum_UIChart, *Size);
    ExportChart(*Spectrum_UIChart, FileName, QColor(Qt::white));
}

void TAnalyseWindow::ExportClick(bool Compare, bool Table)
{
    // Tested before any dialog opens, so the user is not asked for a name when there is nothing to
    // write.
    if (Compare ? !FCompare : !FSpectrum)
        throw EqxError(Compare ? "Compare two series first" : "Compute a spectrum first");
    // The figure's size is read before any question, so that a size that is wrong asks nothing.
    if (!Table)
        FigureSize(Compare ? CompareFigureSize_UIEdit : SpectrumFigureSize_UIEdit);
    // The table's filter starts at 1 on each click, while the figure's is kept in
    // FFigureFilterIndex from one click to the next.
    int Index = 1;
    std::string Name;
    if (Table) {
        Name = AskExportFileName(this, TableFilter, Index, [](const std::string &N) {
            if (!SameTextAscii(ExtractFileExt(N), TableExtension))
                throw EqxError("Cannot save " + N + ": the table is written as CSV; give the name the extension .csv");
        });
    } else {
        // A name without an extension gets the chosen format's, as in the chart's export, and
        // under "All" a PNG's (the figure has no other format of its own to fall back on).
        if (!Dialogs().ExecuteSaveDialog(this, SaveImageFilter, FFigureFilterIndex, Name))
            return;
        // The extension is added before the two checks below, so that they and the question about
        // replacing concern the file really written: "fig" becomes "fig.png" and it is fig.png
        // that is looked for.
        if (ExtractFileExt(Name).empty()) {
            const std::string Ext = FilterExtension(SaveImageFilter, FFigureFilterIndex);
            Name += Ext.empty() ? ".png" : Ext;
        }
        CheckExportFileName(Name);
        if (CheckExportTarget(Name) &&
            !Dialogs().AskYesNo(this, "Confirm", Name + " already exists.\nDo you want to replace it?"))
            return;
    }
    // Ends the click when no table name was given. A figure's name has an extension by now and
    // cannot be empty.
    if (Name.empty())
        return;
    // The table is written from the stored result, not from the edits, so numbers typed since the
    // last run do not affect it.
    if (Table)
        WriteAnalysisCsv(Name, Compare ? CompareCsv(*FCompare) : SpectrumCsv(*FSpectrum));
    else if (Compare)
        ExportCompareFigure(Name);
    else
        ExportSpectrumFigure(Name);
}
