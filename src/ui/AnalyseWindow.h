// The Analyse window: two pages over the main window's series.
//
//   Compare   two series on a common grid: a scatter of the gridded pairs, the correlation
//             against a lag added to the first series' x, the numbers (r, r², n, lag-1
//             autocorrelations, effective n, p, best lag) and how the grid was made.
//   Spectrum  one series' Lomb-Scargle periodogram against period (logarithmic, in kyr on an
//             age axis), its AR(1) red-noise level at 95 %, the orbital periods marked, the
//             peaks above the level listed.
//
// Each page exports its figure (the chart export's formats) and its numbers and curves as a
// CSV table. The series are taken from the chart as it is drawn when the window is shown or a
// page is computed (see qxAnalysisBridge.h).
#pragma once

#include "qxAnalysisBridge.h"

#include <QDialog>
#include <QSize>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TForm1;
class TqxChartView;

class TAnalyseWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAnalyseWindow(TForm1 &Form);

    QTabWidget *Pages;

    QComboBox *SeriesA_UIComboBox;
    QComboBox *SeriesB_UIComboBox;
    QLineEdit *Step_UIEdit;   // empty: the default step
    QLineEdit *LagMin_UIEdit; // empty: the default range
    QLineEdit *LagMax_UIEdit;
    QLineEdit *LagStep_UIEdit;
    QComboBox *Gridding_UIComboBox; // automatic, interpolation, means within steps
    QPushButton *Compare_UIButton;
    QWidget *ComparePlots;
    TqxChartView *Scatter_UIChart;
    TqxChartView *Lag_UIChart;
    QLabel *CompareNumbers_UILabel;
    QLabel *CompareMethod_UILabel;
    QLineEdit *CompareFigureSize_UIEdit; // WIDTHxHEIGHT of an exported figure; empty: as shown
    QPushButton *CompareExportFigure_UIButton;
    QPushButton *CompareExportTable_UIButton;

    QComboBox *SpectrumSeries_UIComboBox;
    QLineEdit *Ofac_UIEdit;       // empty: 4
    QLineEdit *Fmax_UIEdit;       // empty: the average Nyquist frequency
    QLineEdit *Surrogates_UIEdit; // empty: 1000
    QLineEdit *Seed_UIEdit;       // empty: 1
    QPushButton *Spectrum_UIButton;
    TqxChartView *Spectrum_UIChart;
    QLabel *SpectrumNumbers_UILabel;
    QLineEdit *SpectrumFigureSize_UIEdit;
    QPushButton *SpectrumExportFigure_UIButton;
    QPushButton *SpectrumExportTable_UIButton;

    // Takes the chart's series again (captions, points, the x quantity) and computes the
    // shown page. The series chosen stay chosen while their captions are there.
    void Reload();
    // Shows the Compare page with the series at index A (and B, when given) chosen, or the
    // Spectrum page with Series chosen, and computes it.
    void ShowCompare(int A, int B = -1);
    void ShowSpectrum(int Series);

    // Computes the page from the choices; a problem (no overlap, too few values, an edit that
    // is not a number) is said on the page, in place of the numbers.
    void RunCompare();
    void RunSpectrum();
    const std::optional<TCompareResult> &LastCompare() const { return FCompare; }
    const std::optional<TSpectrumResult> &LastSpectrum() const { return FSpectrum; }

    // The exports, by FileName's extension; raise EqxError naming the file on failure. A figure
    // is drawn at Size (WIDTHxHEIGHT pixels), or without one at the size of the page's field,
    // or as shown when that is empty.
    void ExportCompareFigure(const std::string &FileName, std::optional<QSize> Size = std::nullopt);
    void ExportSpectrumFigure(const std::string &FileName, std::optional<QSize> Size = std::nullopt);

    // Runs a spectrum's surrogates on another thread while a progress dialog with Cancel is
    // shown (after a moment); the page says when it was cancelled.
    static TSpectrumResult ComputeSpectrum(QWidget *Parent, const TAnalysisSeries &S, const TAnalysisAxis &Axis,
                                           const TSpectrumChoice &Choice);

private:
    void ExportClick(bool Compare, bool Table);
    void FillCombos();

    std::optional<QSize> FigureSize(const QLineEdit *Edit) const;

    TForm1 &FForm;
    int FFigureFilterIndex = 1; // "All"
    bool FComputing = false;    // a spectrum's surrogates are running
    std::vector<TAnalysisSeries> FSeries;
    TAnalysisAxis FAxis;
    std::optional<TCompareResult> FCompare;
    std::optional<TSpectrumResult> FSpectrum;
};
