// The chart properties dialog: one modeless window that edits the main window's chart.
//
// Its Series page picks one of the chart's series and sets its axes, value marks and point
// markers directly; scale, vertical offset and horizontal shift are kept in one
// TSeriesScaling record per series and reach the chart only through the change
// notification: the handler installed in Timer1's OnTimer slot refills the selected series.
#pragma once

#include "qxChartView.h"
#include "qxControls.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Ranges and current values of one series' scaling, and its display flags.
struct TSeriesScaling {
    double OffsetMax = 1000.0;
    double OffsetMin = -1000.0;
    double OffsetCur = 0.0; // added to each scaled y value
    double ScaleMax = 10.0;
    double ScaleMin = 0.01;
    double ScaleCur = 1.0; // multiplies each y value
    double HorizMax = 1000.0;
    double HorizMin = -1000.0;
    double HorizCur = 0.0; // added to each x value
    bool EnableScaling = false;
    bool ShowMarkers = false;
    bool ShowValues = false;
    std::int32_t Decimals = 2; // decimal places of the scale: 0, 1 or 2
};

class TqxChartProperties_Form : public QDialog {
    Q_OBJECT
public:
    explicit TqxChartProperties_Form(QWidget *Parent = nullptr);
    ~TqxChartProperties_Form() override;

    // The chart being edited; none until the chart tools hand it over.
    TqxChartView *Chart = nullptr;

    QTabWidget *PageControl1;
    QWidget *TabSheet_Series;
    TqxListBox *Series_UIListBox;
    TqxRadioGroup *RadioGroup_SeriesVertAxis;
    TqxRadioGroup *RadioGroup_SeriesHorizAxis;
    TqxCheckBox *SeriesValues_UICheckBox;
    TqxCheckBox *SeriesMarkers_UICheckBox;
    TqxCheckBox *SeriesEnableScaling_UICheckBox;
    QPushButton *SeriesSetDefaults_UIButton;
    TqxRadioGroup *SeriesMultiplier_UIRadioGroup;
    TqxScrollBar *SeriesScale_UIScrollBar;
    TqxScrollBar *SeriesOffset_UIScrollBar;
    TqxScrollBar *SeriesHoriz_UIScrollBar;
    TqxEdit *SeriesScaleMax_UIEdit;
    TqxEdit *SeriesScaleMin_UIEdit;
    TqxEdit *SeriesScaleCur_UIEdit;
    TqxEdit *SeriesOffsetMax_UIEdit;
    TqxEdit *SeriesOffsetMin_UIEdit;
    TqxEdit *SeriesOffsetCur_UIEdit;
    TqxEdit *SeriesHorizMax_UIEdit;
    TqxEdit *SeriesHorizMin_UIEdit;
    TqxEdit *SeriesHorizCur_UIEdit;
    QLabel *Multiplier_UILabel;
    QPlainTextEdit *Memo1;
    QFrame *Panel1;
    QPushButton *Apply_UIButton;
    // Never started: its OnTimer slot carries the change notification.
    TqxTimer *Timer1;

    // Shows the dialog modeless, or brings it to the front when it is already shown.
    void Show();

    void AddSeriesScaling();
    void LoadSeriesControls();
    // The chart series of the selected list row, or none.
    TLineSeries *SelectedSeries() const;
    // Calls the handler in Timer1's OnTimer slot, if any, at once.
    void NotifySeriesChanged();
    void UpdateScalingControls();
    // The record of series Index, or none (also before the first show).
    TSeriesScaling *GetSeriesScaling(std::int32_t Index) const;

    int ScalingCount() const { return static_cast<int>(FScalingList.size()); }
    TSeriesScaling *CurrentScaling() const { return FCurrentScaling; }
    std::int32_t CurrentDecimals() const { return FCurrentDecimals; }
    bool UpdateGuard() const { return FUpdateGuard; }

    // Handlers
    void FormShow();
    void Series_UIListBoxClick(QObject *Sender);
    void RadioGroup_SeriesVertAxisClick(QObject *Sender);
    void RadioGroup_SeriesHorizAxisClick(QObject *Sender);
    void SeriesValues_UICheckBoxClick(QObject *Sender);
    void SeriesMarkers_UICheckBoxClick(QObject *Sender);
    void SeriesEnableScaling_UICheckBoxClick(QObject *Sender);
    void SeriesSetDefaults_UIButtonClick(QObject *Sender);
    void SeriesMultiplier_UIRadioGroupClick(QObject *Sender);
    void SeriesScale_UIScrollBarChange(QObject *Sender);
    void SeriesOffset_UIScrollBarChange(QObject *Sender);
    void SeriesHoriz_UIScrollBarChange(QObject *Sender);
    void Series_UIEditChange(QObject *Sender);

    // Numeric fields
    static void Integer_UIEditKeyPress(char &Key);
    static void Real_UIEditKeyPress(char &Key);
    void SetEditFloat(TqxEdit *Edit, double Value);
    // Value rounded to the scale's decimal places (halves to even), in general format.
    void SetEditRounded(TqxEdit *Edit, double Value);
    // Field := the edit's number; unfinished text ("", "-", ".", "0.") leaves it alone; text
    // that is not a number is replaced by the field's value.
    void ReadEditFloat(TqxEdit *Edit, double &Field);
    // The edit's number, or Default for empty text or text that is not a number.
    double ReadEditFloatOr(TqxEdit *Edit, double Default);
    // Scroll position of a scale value at the current decimal places.
    std::int32_t ScaleToPosition(double Value) const;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void BuildSeriesPage();
    void ConnectSeriesPage();
    // Keeps the record's last valid range when a typed range has its minimum above its
    // maximum (or beyond what a scroll bar can hold), and marks the two edits red.
    void CheckRanges(const TSeriesScaling &Before);

    std::vector<std::unique_ptr<TSeriesScaling>> FScalingList;
    TSeriesScaling *FCurrentScaling = nullptr;
    std::int32_t FCurrentDecimals = 0;
    bool FUpdateGuard = true;
};

// The one chart properties dialog of the program; none until the program has created it.
extern TqxChartProperties_Form *qxChartProperties_Form;
