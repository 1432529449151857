// The main window: the chart, the legend panels, the horizontal axis choice and the button
// that opens the chart properties dialog. Its settings component reads the settings while
// the window is built; the handler of its read-complete event is the load sequence that
// ties settings, data files, series and legend together.
#pragma once

#include "RecordColumns.h"
#include "StartFiles.h"
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "qxChartProperties_Series.h"
#include "qxChartView.h"
#include "qxChart_Tools.h"
#include "qxControls.h"
#include "qxINI_File.h"
#include "qxLegendElement.h"
#include "qxWorkspace.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLayout;
class QMenuBar;
class TAnalyseWindow;
class QLabel;
class QPushButton;
class TqxChartInteraction;


class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs the load sequence; raises the error of a file that cannot
    // be read or a setting that cannot be used.
    explicit TForm1(QWidget *Parent = nullptr);
    ~TForm1() override;

    // What the window holds beyond the described units (added records, axis choice, ka
    // labelling, the saved view, the analyses asked for): made first, kept for the window's life.
    TWorkspace *Workspace;
    TqxChartView *Chart1;
    QFrame *Panel1;
    QFrame *Panel2;
    std::array<TqxLegendElement *, 7> Legend{};
    QLabel *Label1;
    QLabel *Label2;
    TqxRadioGroup *RadioGroup1;
    // The chart as a stack of panels, one per shown series, instead of the overlay.
    QCheckBox *Stacked_UICheckBox;
    // In the stack, stretched quantities ("scaled_deltaT", "scaled_dust") are drawn as
    // measured: each panel has an axis of its own.
    QCheckBox *StackUnscaled_UICheckBox;
    QPushButton *SetChartProperties_UIButton;
    // The legend entries of the series added from archive records, under the seven; hidden
    // while there are none.
    QFrame *Panel3;
    // Opens an archive record and adds the columns chosen (also Ctrl+O, and files dropped on
    // the window).
    QPushButton *AddRecord_UIButton;
    // Opens the Analyse window (comparison of two series, spectrum of one).
    QPushButton *Analyse_UIButton;
    TqxINI_File *qxINI_File1;
    // The menu bar: File (Add record..., Export figure..., Quit), View (the X-Axis choices,
    // Stacked, Ages in ka, Reset zoom), Tools (Chart properties..., Analyse...), Help (About).
    // Its entries do what the window's controls do and follow them.
    QMenuBar *MenuBar;
    QAction *AddRecord_UIAction;
    QAction *SaveSettings_UIAction;
    QAction *SaveSettingsAs_UIAction;
    QAction *ExportFigure_UIAction;
    QAction *Quit_UIAction;
    std::array<QAction *, 3> XAxis_UIActions{};
    QAction *Stacked_UIAction;
    QAction *AgeInKa_UIAction;
    QAction *ResetZoom_UIAction;
    QAction *ChartProperties_UIAction;
    QAction *Analyse_UIAction;
    QAction *About_UIAction;
    // Zoom and pan on the chart, and the value readout in the status line under it.
    TqxChartInteraction *ChartInteraction;
    QLabel *Readout_UILabel;
    // Under the readout: what is not drawn and why, and rows the data files' reading ignored.
    QLabel *Status_UILabel;

    // Created by the load sequence and kept for the whole run.
    std::unique_ptr<T_qxChart_Tools> ChartTools;
    std::unique_ptr<TqxVostok_icecore_co2_file> CO2File;
    std::unique_ptr<TqxVostok_icecore_deltaT_file> DeltaTFile;
    std::unique_ptr<TqxVostok_icecore_dustnat_file> DustFile;
    std::unique_ptr<TqxGreenland_volcano_file> VolcanoFile;

    void qxINI_File1ReadComplete(QObject *Sender);
    void RadioGroup1Click(QObject *Sender);
    void SetChartProperties_UIButtonClick(QObject *Sender);
    void FormActivate(QObject *Sender);
    void Timer1Timer(QObject *Sender);

    void AddChartSeries(const std::string &Section, TqxLegendElement *Legend, TqxDatafile *Datafile);
    void SetXAxis(const std::string &XQuantity, const std::string &AxisSection);
    void RefreshOneSeries(int Index);
    // Refills every series against the current axis choice (after the stack's choice of
    // stretched or measured values changed).
    void RefreshAllSeriesNow();
    // What the chart does not show as the user may expect, one sentence each: a shown series
    // without points and why, and each data file's ignored rows.
    std::vector<std::string> Problems() const;
    // Puts Problems() into the status line.
    void UpdateStatus();
    // The name of the quantity a series is drawn against ("Age of Ice"), for the readout.
    std::string SeriesXQuantityName(int Index) const;
    // The same with its unit ("Age of Ice (yr BP)"), for the plotted data table; an added
    // record's names the column it is drawn against ("Age of Air [age_gas] (yr BP)").
    std::string SeriesXCaption(int Index) const;
    // What a figure's legend adds to a series' caption: that it is drawn on another x than the
    // axis choice names ("on ice age: no air age in its file"), that its x unit was not read.
    std::string SeriesFigureNote(int Index) const;
    // The x a series is drawn on, for the Analyse texts, where it is not the axis choice's
    // ("age of ice" for Delta T against the age of air); else empty.
    std::string SeriesAnalysisXName(int Index) const;

    // The chart title's font at start.
    static TChartFont ChartTitleFont();
    // The bottom axis' title the axis choice gives it (from the settings' "caption" of the
    // chosen quantity's section, in ka where ages are labelled so).
    std::string AutomaticBottomTitle() const;
    // The x quantity the X-Axis group chooses ("Age_of_Ice" before a choice).
    std::string CurrentXQuantity() const;
    // Whether age axes are labelled in thousands of years (ka) rather than years: the tick
    // labels show the ages divided by 1000 and the axis title's unit says "ka". The values,
    // ranges and tables stay in years. From the settings' "AgeLabels" key and "/ka".
    bool AgeInKa() const { return Workspace->AgeInKa(); }
    void SetAgeInKa(bool Value);
    // Reads an archive record (on a worker thread while the window keeps drawing, with a
    // window-modal progress window when that takes more than a moment), lets the user choose
    // its columns (ChooseRecordColumns) and adds them; false when the choice is cancelled.
    // Raises the reading error, which names the file.
    bool AddRecordFile(const std::string &FileName);
    // Adds column Ref of a record read before as a series after the others, with a legend
    // entry of its own; gives the series' index.
    // X chooses what it is drawn against (the x column by name, the unit of x values whose
    // unit is not read); raises EqxError naming the file for an x column it does not have or
    // a unit that cannot be read, after Where's place of the key that gives it, if any.
    int AddRecordColumn(const std::shared_ptr<const TRecord> &Record, TRecordColumnRef Ref,
                        const TRecordSeriesSetup &Setup, const TRecordXChoice &X = {},
                        const std::function<std::string(const char *Key)> &Where = {});
    // Removes the series of an added record whose legend entry is Legend, and the entry.
    void RemoveRecord(TqxLegendElement *Legend);
    void AddRecord_UIButtonClick(QObject *Sender);
    // Asks for a file name and writes the chart to it, as the properties dialog's Save of
    // "Just the Graph" does (the formats of the chart export, and the CSV table).
    void ExportFigure_UIActionClick();
    // Writes the view into the settings file (SaveSettings: the one read at start; SaveSettingsAs:
    // one the user chooses, which then becomes the settings file) in update mode: the file's
    // comments, order and unknown keys stay, only values that differ are rewritten and keys
    // the file lacks are added, through a temporary file and with a backup (".bak"). True on
    // success; a failure is shown, says why, and leaves the file as it was.
    bool SaveSettings();
    bool SaveSettingsAs();
    bool SaveSettingsTo(const std::string &FileName);
    // The window's size and place of the last run (kept by Qt's per-user settings, not in the
    // settings file), from here on also written when the window closes. The program's start
    // calls it before showing the window; windows made otherwise (tests, figures) neither
    // read nor write it.
    void RememberWindowPlace();
    // The view the load sequence made before the view keys of the settings were read
    // (ViewFingerprint's text): the values the program takes without those keys.
    const std::string &StartView() const { return Workspace->StartView(); }
    // The scaling the settings give series, by series index, until the chart properties dialog
    // that keeps it exists (it is made after the window): ApplyPendingScaling hands it over.
    std::vector<std::pair<int, TSeriesScaling>> PendingScaling;
    // Whether the view differs from the one last saved (or read at start).
    bool ViewChanged();
    // Takes the view as it stands as the one saved.
    void ViewSaved();
    // The About box: the program's name and version, its licence, the data files' sources.
    void About_UIActionClick();
    static std::string AboutText();
    // The Analyse window, made on first use and kept; ShowAnalyse shows it on the Compare page
    // (the series at SeriesIndex as the first, -1: as chosen before) or the Spectrum page.
    TAnalyseWindow &Analyse();
    void ShowAnalyse(int SeriesIndex, bool Spectrum);
    // The records the settings file ("[Record N]" sections) and the command line ("/add")
    // name, added by the load sequence after the seven series. Raises the error of a record
    // that cannot be read or a column that is not there.
    void AddStartRecords();

protected:
    void BuildMenuBar(QLayout *Layout);
    // The bottom axis' tick labels in ka or in years, and its title from Caption (in ka with Ka).
    void LabelBottomAxis(bool Ka, const std::string &Caption);
    int FExportFilterIndex = 1;
    QPointer<TAnalyseWindow> FAnalyse;
    bool FRememberPlace = false;
    // The window has closed (the program is ending): a record read meanwhile is not offered.
    bool FClosed = false;
    // Legend entries of added records made so far, for their names.
    int FRecordLegends = 0;
    // What holds the added records' legend entries, in a scroll area in Panel3.
    QWidget *FRecordEntries = nullptr;
    // Entries added since the legend's column was last widened for them. The column is
    // widened once the adding is over (from the event loop): measuring an entry lays out its
    // texts, which a figure made from the command line, never shown, does not need.
    std::vector<QPointer<TqxLegendElement>> FUnmeasuredLegends;
    void WidenLegendColumn();

    void changeEvent(QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
};
