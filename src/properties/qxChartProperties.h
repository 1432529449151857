// The chart properties dialog: one modeless window that edits the main window's chart, with
// three pages in this order: Series, General and Axes.
//
// The form owns every control; each page's controls are declared beside that page's
// handlers (qxChartProperties_Series, qxChartProperties_General, qxChartProperties_Axes),
// while showing the dialog and the numeric fields shared by the Series and Axes pages live
// here.
//
// The Series page sets a series' axes, value marks and point markers directly; scale,
// vertical offset and horizontal shift are kept in one TSeriesScaling record per series and
// reach the chart only through the change notification: the handler installed in Timer1's
// OnTimer slot refills the selected series.
#pragma once

#include <cmath>

#include "qxChartProperties_Axes.h"
#include "qxChartProperties_General.h"
#include "qxChartProperties_Series.h"
#include "qxChartView.h"
#include "qxControls.h"
#include "qxDialogs.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QTabWidget;

class TqxChartProperties_Form : public QDialog,
                                public TqxChartProperties_SeriesPage,
                                public TqxChartProperties_AxesPage,
                                public TqxChartProperties_GeneralPage {
    Q_OBJECT
public:
    explicit TqxChartProperties_Form(QWidget *Parent = nullptr);
    ~TqxChartProperties_Form() override;

    // The chart being edited; none until the chart tools hand it over.
    TqxChartView *Chart = nullptr;

    QTabWidget *PageControl1;
    QFrame *Panel1;
    QPushButton *Apply_UIButton;
    // Hides the dialog, as closing it does.
    QPushButton *Close_UIButton;
    // Never started: its OnTimer slot carries the change notification.
    TqxTimer *Timer1;

    // Shows the dialog modeless, or brings it to the front when it is already shown.
    void Show();
    // Fits the dialog to the screen and moves it beside the main window: right of it where
    // the screen has room, else left of it, else against the screen's edge on the side with
    // more room, over the legend rather than the chart when the window is at the left. Done
    // by the first showing.
    void PlaceOnScreen();
    void FormShow();

    // ---- Series page (qxChartProperties_Series.cpp)
    void AddSeriesScaling();
    void LoadSeriesControls();
    // The chart series of the selected list row, or none.
    TLineSeries *SelectedSeries() const;
    // Calls the handler in Timer1's OnTimer slot, if any, at once.
    void NotifySeriesChanged();
    void UpdateScalingControls();
    // Keep the Series page in step with series added to or removed from the chart after the
    // first show (which lists the series there are then): SeriesAdded gives each new series
    // its row and scaling record; SeriesRemoved drops those of series Index, and the row
    // after it (or before it, at the end) is selected.
    void SeriesAdded();
    void SeriesRemoved(int Index);
    // The record of series Index, or none (also before the first show).
    TSeriesScaling *GetSeriesScaling(std::int32_t Index) const;
    // The record of series Index, made (with those before it) when there is none yet: scaling
    // that the settings give before the dialog is first shown. Index must be a series of
    // the chart.
    TSeriesScaling *EnsureSeriesScaling(std::int32_t Index);

    int ScalingCount() const { return static_cast<int>(FScalingList.size()); }
    TSeriesScaling *CurrentScaling() const { return FCurrentScaling; }
    std::int32_t CurrentDecimals() const { return FCurrentDecimals; }
    bool UpdateGuard() const { return FUpdateGuard; }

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
    // A bar's value into its current field, in general format, unless the field reads as that
    // value already.
    void ShowCurrentValue(TqxEdit *Edit, double Value);
    // The user left one of the nine fields or pressed Enter in it: unfinished text is settled.
    void Series_UIEditDone(QObject *Sender);

    // ---- Axes page (qxChartProperties_Axes.cpp)
    // The chart axis of RadioGroup_Axis's item: left, right, top, bottom; none otherwise.
    TChartAxis *SelectedAxis() const;

    void RadioGroup_AxisClick(QObject *Sender);
    void CheckBox_AxisAutomaticClick(QObject *Sender);
    void AxesMinimum_UIEditChange(QObject *Sender);
    void AxesMaximum_UIEditChange(QObject *Sender);
    void CheckBox_AxisLogClick(QObject *Sender);
    void CheckBox_AxisInvertClick(QObject *Sender);
    void CheckBox_AxisDisplayGridClick(QObject *Sender);
    void AxisLabel_UIEditChange(QObject *Sender);
    void AxesLabelFont_UIButtonClick(QObject *Sender);

    // ---- General page (qxChartProperties_General.cpp)
    // The picture of the window that holds the chart (the main window), client area only.
    QImage GetApplicationImage() const;
    // Writes Bitmap as a JPEG when FileName ends in ".jpg" or ".jpeg" (any case); does nothing
    // for any other name.
    void SaveImageAsJpeg(const QImage &Bitmap, const std::string &FileName);

    void TabSheet_GeneralShow(QObject *Sender);
    void GeneralTitle_UIMemoChange(QObject *Sender);
    void GeneralTitleFont_UIButtonClick(QObject *Sender);
    void GeneralCopyToClipboard_UIButtonClick(QObject *Sender);
    void Button3Click(QObject *Sender);

    // ---- Numeric fields, shared by the Series and Axes pages (qxChartProperties.cpp)
    static void Integer_UIEditKeyPress(char &Key);
    static void Real_UIEditKeyPress(char &Key);
    void SetEditFloat(TqxEdit *Edit, double Value);
    // Value rounded to the scale's decimal places (halves to even), in general format.
    void SetEditRounded(TqxEdit *Edit, double Value);
    // Field := the edit's number; unfinished text ("", "-", ".", "0.", "1e-") leaves it alone;
    // text that is not a number is replaced by the field's value. With a range Lo..Hi (a
    // current field, whose bar clamps), a number outside it that more typing can still bring
    // inside ("0" on the way to "0.1" when the range starts at 0.01) is unfinished too; one
    // that no further character can bring inside is taken, and the bar clamps it. Final (the
    // user left the field or pressed Enter) takes any number and restores anything else.
    void ReadEditFloat(TqxEdit *Edit, double &Field, double Lo = -HUGE_VAL, double Hi = HUGE_VAL, bool Final = false);
    // The edit's number, or Default for empty text or text that is not a number.
    double ReadEditFloatOr(TqxEdit *Edit, double Default);
    // Scroll position of a scale value at the current decimal places.
    std::int32_t ScaleToPosition(double Value) const;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildSeriesPage();
    void ConnectSeriesPage();
    void BuildAxesPage();
    void ConnectAxesPage();
    void BuildGeneralPage();
    void ConnectGeneralPage();

    // Runs Handler(Sender) on each Signal of Sender; an error is shown as the error report.
    template <class TSender, class TSignal>
    void Bind(TSender *Sender, TSignal Signal, void (TqxChartProperties_Form::*Handler)(QObject *))
    {
        connect(Sender, Signal, this, [this, Sender, Handler] { Guarded([&] { (this->*Handler)(Sender); }, this); });
    }

    // Scroll positions: a value a bar cannot hold is pinned to the 32-bit ends.
    static bool FitsPosition(double Value);
    static std::int32_t ToPosition(double Value);
    static std::int32_t TruncPosition(double Value);

    // Keeps the record's last valid range when a typed range has its minimum above its
    // maximum (or beyond what a scroll bar can hold), and marks the two edits red.
    void CheckRanges(const TSeriesScaling &Before);
    // Colours both range edits of the Axes page and shows or hides the warning.
    void ShowAxisRangeValid(bool Valid);

    std::vector<std::unique_ptr<TSeriesScaling>> FScalingList;
    TSeriesScaling *FCurrentScaling = nullptr;
    std::int32_t FCurrentDecimals = 0;
    bool FUpdateGuard = true;
    // Set while Series_UIEditDone settles the fields.
    bool FEditDone = false;
    // The save dialog starts on the filter entry chosen last (1-based).
    int FSaveFilterIndex = 1;
    // Set once the first showing has fitted the dialog to the screen and placed it.
    bool FPlaced = false;
    // Set once the first showing has listed the series on the Series page.
    bool FListed = false;
};

// The one chart properties dialog of the program; none until the program has created it.
extern TqxChartProperties_Form *qxChartProperties_Form;
