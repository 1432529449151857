#include "MainWindow.h"

#include "AnalyseWindow.h"
#include "IceCoreVersion.h"
#include "AppSettings.h"
#include "FileReading.h"
#include "StartFiles.h"
#include "ViewSettings.h"
#include "qxApplication.h"
#include "qxChartInteraction.h"
#include "qxChartProperties.h"
#include "qxChartProperties_General.h"
#include "qxImageExport.h"
#include "qxDialogs.h"
#include "qxFileUtil.h"
#include "qxNumText.h"
#include "qxRecordReader.h"
#include "qxWindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The window's size as designed, in logical pixels.
constexpr QSize DesignedSize(841, 466);

// Room between the rows of the legend column: its designed height where the window is tall
// enough, given up first when it is not, so that rows come closer but never overlap.
QSpacerItem *Gap(int Height)
{
    return new QSpacerItem(0, Height, QSizePolicy::Minimum, QSizePolicy::Preferred);
}

struct TAxisChoice {
    const char *XQuantity;
    const char *Section;
};
// The x quantities are the workspace's, item for item.
const TAxisChoice AxisChoices[] = {
    {XAxisQuantities[0], "xAxis depth"},
    {XAxisQuantities[1], "xAxis age"},
    {XAxisQuantities[2], "xAxis age"},
};
// The x quantities as the readout names them, by item of the axis choice.
const char *const XQuantityNames[] = {"Depth", "Age of Ice", "Age of Air"};

} // namespace

void TForm1::BuildMenuBar(QLayout *Layout)
{
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    Layout->setMenuBar(MenuBar);
    const auto Action = [this](QMenu *Menu, const QString &Text, const QKeySequence &Keys, const char *Name,
                               auto Handler) {
        QAction *A = Menu->addAction(Text);
        A->setObjectName(Name);
        if (!Keys.isEmpty())
            A->setShortcut(Keys);
        connect(A, &QAction::triggered, this, [this, Handler] { Guarded(Handler, this); });
        return A;
    };
    QMenu *File = MenuBar->addMenu("&File");
    AddRecord_UIAction = Action(File, "&Add record...", QKeySequence::Open, "AddRecord_UIAction",
                                [this] { AddRecord_UIButtonClick(AddRecord_UIButton); });
    File->addSeparator();
    SaveSettings_UIAction = Action(File, "&Save settings", QKeySequence::Save, "SaveSettings_UIAction",
                                   [this] { SaveSettings(); });
    SaveSettingsAs_UIAction = Action(File, "Save settings &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                     "SaveSettingsAs_UIAction", [this] { SaveSettingsAs(); });
    File->addSeparator();
    ExportFigure_UIAction = Action(File, "&Export figure...", QKeySequence(Qt::CTRL | Qt::Key_E),
                                   "ExportFigure_UIAction", [this] { ExportFigure_UIActionClick(); });
    File->addSeparator();
    Quit_UIAction = Action(File, "&Quit", QKeySequence::Quit, "Quit_UIAction", [this] { close(); });
    Quit_UIAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *View = MenuBar->addMenu("&View");
    auto *Axes = new QActionGroup(this);
    for (int I = 0; I < 3; ++I) {
        QAction *A = Action(View, RadioGroup1->Button(I)->text().trimmed(), QKeySequence(),
                            "XAxis_UIAction", [this, I] { RadioGroup1->Button(I)->click(); });
        A->setObjectName(QString("XAxis_%1_UIAction").arg(I));
        A->setCheckable(true);
        Axes->addAction(A);
        XAxis_UIActions[static_cast<std::size_t>(I)] = A;
    }
    View->addSeparator();
    Stacked_UIAction = Action(View, "&Stacked", QKeySequence(), "Stacked_UIAction",
                              [this] { Stacked_UICheckBox->setChecked(Stacked_UIAction->isChecked()); });
    Stacked_UIAction->setCheckable(true);
    AgeInKa_UIAction = Action(View, "Ages in &ka", QKeySequence(), "AgeInKa_UIAction",
                              [this] { SetAgeInKa(AgeInKa_UIAction->isChecked()); });
    AgeInKa_UIAction->setCheckable(true);
    View->addSeparator();
    ResetZoom_UIAction = Action(View, "&Reset zoom", QKeySequence(Qt::CTRL | Qt::Key_0), "ResetZoom_UIAction", [this] {
        TChart &M = Chart1->Model();
        for (TChartAxis *A : {&M.BottomAxis(), &M.TopAxis(), &M.LeftAxis(), &M.RightAxis()})
            A->SetAutomatic(true);
    });
    // The View entries follow the controls, whoever changes them.
    connect(View, &QMenu::aboutToShow, this, [this] {
        const int Item = RadioGroup1->ItemIndex();
        for (int I = 0; I < 3; ++I)
            XAxis_UIActions[static_cast<std::size_t>(I)]->setChecked(I == Item);
        Stacked_UIAction->setChecked(Stacked_UICheckBox->isChecked());
        AgeInKa_UIAction->setChecked(AgeInKa());
    });

    QMenu *Tools = MenuBar->addMenu("&Tools");
    ChartProperties_UIAction = Action(Tools, "&Chart properties...", QKeySequence(), "ChartProperties_UIAction",
                                      [this] { SetChartProperties_UIButtonClick(SetChartProperties_UIButton); });
    Analyse_UIAction = Action(Tools, "&Analyse...", QKeySequence(), "Analyse_UIAction",
                              [this] { ShowAnalyse(-1, false); });

    QMenu *Help = MenuBar->addMenu("&Help");
    About_UIAction = Action(Help, "&About Ice Core Data", QKeySequence(), "About_UIAction",
                            [this] { About_UIActionClick(); });
}

std::string TForm1::AboutText()
{
    return std::string("Ice Core Data ") + ICECORE_VERSION +
           "\n\nCharts palaeoclimate ice-core records: the Vostok CO2, deuterium, temperature and dust "
           "records and a Greenland sulfate record, and records from the archives (NOAA, PANGAEA, LiPD, CSV)."
           "\n\nLicence: GNU General Public License, version 3 or later."
           "\n\nData: the layouts of the published Vostok records: the CO2 record (Historical CO2 Record from "
           "the Vostok Ice Core: J.M. Barnola, D. Raynaud, C. Lorius, N.I. Barkov, 2003) and the deuterium, "
           "temperature and dust records (Petit, J.R. et al., 1999, Climate and atmospheric history of the past "
           "420,000 years from the Vostok ice core, Antarctica, Nature 399, 429-436), and a Greenland sulfate "
           "record. The sample files that come with the program are synthetic, not measurements: cite the "
           "published records when charting them.";
}

void TForm1::About_UIActionClick()
{
    Dialogs().ShowMessageBox(this, "About Ice Core Data", AboutText());
}

void TForm1::ExportFigure_UIActionClick()
{
    const std::string Name = AskExportFileName(this, SaveChartFilter, FExportFilterIndex, CheckChartExportFileName);
    if (!Name.empty())
        ExportChart(*Chart1, Name, QColor(Qt::white));
}

TForm1::TForm1(QWidget *Parent) : QWidget(Parent)
{
    setObjectName("Form1");
    setWindowTitle("Ice Core Data");
    resize(DesignedSize);

    Workspace = new TWorkspace(this);
    // Ages in ka or in years: the bottom axis' labels and title follow.
    connect(Workspace, &TWorkspace::AgeInKaChanged, this, [this](bool InKa) {
        const int Item = RadioGroup1->ItemIndex();
        if (Item >= 0 && Item < static_cast<int>(std::size(AxisChoices)) && ChartTools)
            LabelBottomAxis(InKa && Item != 0, qxINI_File1->ReadString(AxisChoices[Item].Section, "caption"));
    });
    Chart1 = new TqxChartView(this);
    Chart1->setObjectName("Chart1");
    // Below this the plot area gets too small to read: room for the title, the axis titles
    // and tick labels, and a plot of a few labels' width and height.
    {
        const QFontMetrics Metrics(font());
        Chart1->SetLeastSize(QSize(Metrics.horizontalAdvance(QLatin1Char('0')) * 34, Metrics.height() * 12));
    }
    {
        TChart &M = Chart1->Model();
        M.SetBackColor(clWhite);
        M.Title().SetFont(ChartTitleFont());
        M.Title().SetLines({"Chart1"});
        M.BottomAxis().SetTitleCaption("Age BP");
        M.LeftAxis().SetTitleCaption("Temperature");
    }

    // The right-hand column: two legend panels, the axis choice and the dialog button.
    auto *Column = new QWidget(this);
    auto *ColumnLayout = new QVBoxLayout(Column);
    ColumnLayout->setContentsMargins(0, 0, 0, 0);
    // The room between the parts is all in gaps (2 pixels where parts follow each other
    // closely), so that it gives way on a small screen before the window outgrows it.
    ColumnLayout->setSpacing(0);

    // Two pixels between parts that follow each other closely; they never give way.
    auto Close = [] { return new QSpacerItem(0, 2, QSizePolicy::Minimum, QSizePolicy::Fixed); };
    Panel1 = new QFrame(Column);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *P1 = new QVBoxLayout(Panel1);
    P1->setContentsMargins(6, 1, 6, 1);
    // In the legend panels, as in the column, the room between entries is all in gaps.
    P1->setSpacing(0);
    P1->addItem(Gap(5));
    for (int I = 0; I <= 4; ++I) {
        Legend[static_cast<std::size_t>(I)] = new TqxLegendElement(Panel1);
        Legend[static_cast<std::size_t>(I)]->setObjectName(QString("Series_%1_UIqxLegendElement").arg(I));
        if (I > 0)
            P1->addItem(Gap(12));
        P1->addWidget(Legend[static_cast<std::size_t>(I)]);
    }
    P1->addItem(Gap(5));

    Panel2 = new QFrame(Column);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto *P2 = new QVBoxLayout(Panel2);
    P2->setContentsMargins(6, 1, 6, 1);
    P2->setSpacing(0);
    P2->addItem(Gap(5));
    Legend[5] = new TqxLegendElement(Panel2);
    Legend[5]->setObjectName("Series_5_UIqxLegendElement");
    Label1 = new QLabel("deltaT * 10 + 250", Panel2);
    Label1->setObjectName("Label1");
    Legend[6] = new TqxLegendElement(Panel2);
    Legend[6]->setObjectName("Series_6_UIqxLegendElement");
    Label2 = new QLabel("Dust * 100 + 200", Panel2);
    Label2->setObjectName("Label2");
    P2->addWidget(Legend[5]);
    P2->addItem(Close());
    P2->addWidget(Label1, 0, Qt::AlignHCenter);
    P2->addItem(Gap(12));
    P2->addWidget(Legend[6]);
    P2->addItem(Close());
    P2->addWidget(Label2, 0, Qt::AlignHCenter);
    P2->addItem(Gap(5));

    Panel3 = new QFrame(Column);
    Panel3->setObjectName("Panel3");
    Panel3->setFrameShape(QFrame::StyledPanel);
    // Its entries scroll: hundreds of added columns keep the window's size, and the column
    // below them in reach.
    auto *P3Frame = new QVBoxLayout(Panel3);
    P3Frame->setContentsMargins(0, 0, 0, 0);
    auto *Entries = new QScrollArea(Panel3);
    Entries->setObjectName("RecordEntries_UIScrollArea");
    Entries->setFrameShape(QFrame::NoFrame);
    Entries->setWidgetResizable(true);
    Entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRecordEntries = new QWidget(Entries);
    FRecordEntries->setObjectName("RecordEntries");
    auto *P3 = new QVBoxLayout(FRecordEntries);
    P3->setContentsMargins(6, 3, 6, 3);
    P3->setSpacing(6);
    Entries->setWidget(FRecordEntries);
    P3Frame->addWidget(Entries);
    Panel3->hide();
    AddRecord_UIButton = new QPushButton("Add record...", Column);
    AddRecord_UIButton->setObjectName("AddRecord_UIButton");
    AddRecord_UIButton->setToolTip("Chart columns of an archive record (NOAA, PANGAEA, LiPD, CSV) beside these "
                                   "(Ctrl+O; files can also be dropped on the window)");

    Analyse_UIButton = new QPushButton("Analyse...", Column);
    Analyse_UIButton->setObjectName("Analyse_UIButton");
    Analyse_UIButton->setToolTip("Compare two series (correlation, lag) or show a series' spectrum "
                                 "(also from the menu of a right-click on a legend entry's colour)");

    RadioGroup1 = new TqxRadioGroup("X-Axis", {"Depth (m)", "Age of Ice (yr BP)", "Age of Air (yr BP) CO2 "}, Column);
    RadioGroup1->setObjectName("RadioGroup1");
    Stacked_UICheckBox = new QCheckBox("Stacked", Column);
    Stacked_UICheckBox->setObjectName("Stacked_UICheckBox");
    StackUnscaled_UICheckBox = new QCheckBox("Unscaled in stack", Column);
    StackUnscaled_UICheckBox->setObjectName("StackUnscaled_UICheckBox");
    StackUnscaled_UICheckBox->setToolTip("In the stack, draw deltaT and dust as measured instead of "
                                         "deltaT * 10 + 250 and Dust * 100 + 200: each panel has an axis of its own");
    StackUnscaled_UICheckBox->setChecked(true);
    StackUnscaled_UICheckBox->setEnabled(false);
    SetChartProperties_UIButton = new QPushButton("Set Chart Properties", Column);
    SetChartProperties_UIButton->setObjectName("SetChartProperties_UIButton");

    ColumnLayout->addWidget(Panel1);
    ColumnLayout->addItem(Gap(9));
    ColumnLayout->addWidget(Panel2);
    ColumnLayout->addItem(Gap(7));
    ColumnLayout->addWidget(Panel3);
    auto *RecordButtons = new QHBoxLayout;
    RecordButtons->setSpacing(4);
    RecordButtons->addWidget(AddRecord_UIButton, 1);
    RecordButtons->addWidget(Analyse_UIButton, 1);
    ColumnLayout->addLayout(RecordButtons);
    ColumnLayout->addItem(Gap(9));
    ColumnLayout->addWidget(RadioGroup1);
    ColumnLayout->addItem(Close());
    ColumnLayout->addWidget(Stacked_UICheckBox);
    ColumnLayout->addItem(Close());
    ColumnLayout->addWidget(StackUnscaled_UICheckBox);
    ColumnLayout->addItem(Gap(9));
    ColumnLayout->addWidget(SetChartProperties_UIButton);
    ColumnLayout->addStretch(1);

    // The column keeps one width: at least its design width, more when the desktop's font
    // needs it for the longest caption.
    Column->setFixedWidth(std::max(145, Column->sizeHint().width()));

    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(8, 2, 8, 4); // the menu bar stands above: little room is needed there
    Layout->setSpacing(15);
    // The chart with its readout line under it.
    ChartInteraction = new TqxChartInteraction(Chart1);
    ChartInteraction->XQuantityName = [this](int Index) { return SeriesXQuantityName(Index); };
    Readout_UILabel = new QLabel(this);
    Readout_UILabel->setObjectName("Readout_UILabel");
    Readout_UILabel->setTextFormat(Qt::PlainText);
    Readout_UILabel->setMinimumHeight(Readout_UILabel->fontMetrics().height());
    Readout_UILabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(ChartInteraction, &TqxChartInteraction::ReadoutChanged, Readout_UILabel, &QLabel::setText);
    Status_UILabel = new QLabel(this);
    Status_UILabel->setObjectName("Status_UILabel");
    Status_UILabel->setTextFormat(Qt::PlainText);
    Status_UILabel->setWordWrap(true);
    Status_UILabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    Status_UILabel->hide();
    auto *ChartColumn = new QVBoxLayout();
    ChartColumn->setSpacing(2);
    ChartColumn->addWidget(Chart1, 1);
    ChartColumn->addWidget(Readout_UILabel, 0);
    ChartColumn->addWidget(Status_UILabel, 0);

    Layout->addLayout(ChartColumn, 1);
    Layout->addWidget(Column, 0);

    connect(RadioGroup1, &TqxRadioGroup::Click, this,
            [this] { Guarded([this] { RadioGroup1Click(RadioGroup1); }, this); });
    // The stack's choice of measured values refills the stretched series when it makes a
    // difference: on entering or leaving the stack, and on a change of the choice in it.
    auto StackChanged = [this] {
        const bool Stacked = Stacked_UICheckBox->isChecked();
        StackUnscaled_UICheckBox->setEnabled(Stacked);
        Chart1->SetStacked(Stacked);
        const bool Unstretched = Stacked && StackUnscaled_UICheckBox->isChecked();
        if (ChartTools && ChartTools->DrawUnstretched != Unstretched) {
            ChartTools->DrawUnstretched = Unstretched;
            RefreshAllSeriesNow();
        }
    };
    connect(Stacked_UICheckBox, &QCheckBox::toggled, this, [this, StackChanged] { Guarded(StackChanged, this); });
    connect(StackUnscaled_UICheckBox, &QCheckBox::toggled, this, [this, StackChanged] { Guarded(StackChanged, this); });
    Chart1->SeriesXCaption = [this](int Index) { return SeriesXCaption(Index); };
    Chart1->SeriesFigureNote = [this](int Index) { return SeriesFigureNote(Index); };
    connect(AddRecord_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { AddRecord_UIButtonClick(AddRecord_UIButton); }, this); });
    BuildMenuBar(Layout);
    setAcceptDrops(true);
    connect(Analyse_UIButton, &QPushButton::clicked, this, [this] { Guarded([this] { ShowAnalyse(-1, false); }, this); });
    for (TqxLegendElement *L : Legend)
        connect(L, &TqxLegendElement::AnalyseRequested, this,
                [this, L](bool Spectrum) { Guarded([&] { ShowAnalyse(L->SeriesIndex, Spectrum); }, this); });
    connect(SetChartProperties_UIButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { SetChartProperties_UIButtonClick(SetChartProperties_UIButton); }, this); });

    // The settings component, configured as the window sets it; its after-loading step
    // reads the settings and raises the read-complete event, which runs the load sequence.
    qxINI_File1 = new TqxINI_File(this);
    qxINI_File1->setObjectName("qxINI_File1");
    ConfigureAppSettings(*qxINI_File1);
    qxINI_File1->OnReadComplete = [this](QObject *Sender) { qxINI_File1ReadComplete(Sender); };
    {
        // Files read ahead serve this window's load sequence only, whether it completes or not.
        const TStartFilesTaken Ahead;
        qxINI_File1->Loaded();
    }

    // The captions are known now: widen the column if they need more room.
    Column->setFixedWidth(std::max(Column->width(), Column->sizeHint().width()));

    // The first size: the designed one where the screen has room for it, else the screen's
    // available area (the layout keeps the window from getting smaller than its content).
    FitWindowToScreen(this, DesignedSize);
}

TForm1::~TForm1()
{
    // The series records point at the legend elements and data files; drop them first.
    ChartTools.reset();
    // Every widget made asks to be polished by a posted event, which the window's event loop
    // takes; unshown (a figure from the command line) they are still waiting, and a widget
    // with a waiting event looks through all of them as it goes: with thousands of added
    // records' legend entries that is quadratic. A widget is polished when shown anyway.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
}

void TForm1::qxINI_File1ReadComplete(QObject * /*Sender*/)
{
    ChartTools = std::make_unique<T_qxChart_Tools>(Chart1, qxINI_File1);
    ChartTools->SetChartLabels("Chart");

    // The data files are read from the folder of "/data", else from the current folder.
    const std::string Folder = ProgramCommandLine()->Data;

    CO2File = LoadDataFile<TqxVostok_icecore_co2_file>(DataFilePath(Folder, Co2FileName));
    AddChartSeries("Series CO2", Legend[0], CO2File.get());
    AddChartSeries("Series DeltaDepth", Legend[1], CO2File.get());
    AddChartSeries("Series DeltaAgeIce", Legend[2], CO2File.get());
    AddChartSeries("Series DeltaAgeAir", Legend[3], CO2File.get());
    AddChartSeries("Series DeltaAge", Legend[4], CO2File.get());

    DeltaTFile = LoadDataFile<TqxVostok_icecore_deltaT_file>(DataFilePath(Folder, DeltaTFileName));
    AddChartSeries("Series DeltaT", Legend[5], DeltaTFile.get());

    DustFile = LoadDataFile<TqxVostok_icecore_dustnat_file>(DataFilePath(Folder, DustFileName));
    AddChartSeries("Series dust", Legend[6], DustFile.get());

    // Loaded and kept; no series shows it.
    VolcanoFile = LoadDataFile<TqxGreenland_volcano_file>(DataFilePath(Folder, VolcanoFileName));

    // Records from the archives, after the seven series.
    AddStartRecords();

    // The age difference series always starts hidden; the check box's change hides it.
    Legend[4]->Series_UICheckBox->SetChecked(false);
    // Ages in thousands of years, when the settings or "/ka" ask for it (before the axis
    // choice below titles the axis).
    bool InKa = SameTextAscii(qxINI_File1->ReadStringDefault("Chart", "AgeLabels", "yr"), "ka");
    if (const std::shared_ptr<const TqxCommandLine> CommandLine = ProgramCommandLine(); CommandLine->Ka.Given)
        InKa = CommandLine->Ka.Get();
    Workspace->SetAgeInKa(InKa);
    // Selecting the item refills every series against the age of the ice.
    RadioGroup1->SetItemIndex(1);
    // The stacked view, when the settings ask for it; the check boxes keep the choice for the
    // run. In the stack, stretched quantities are drawn as measured unless the settings say no.
    StackUnscaled_UICheckBox->setChecked(
        !SameTextAscii(qxINI_File1->ReadStringDefault("Chart", "StackUnscaled", "yes"), "no"));
    Stacked_UICheckBox->setChecked(SameTextAscii(qxINI_File1->ReadStringDefault("Chart", "Stacked", "no"), "yes"));
    // Figures of the overlay carry a legend inside the plot unless the settings say no.
    Chart1->SetFigureLegend(!SameTextAscii(qxINI_File1->ReadStringDefault("Chart", "FigureLegend", "yes"), "no"));
    // The status line follows the legend's check boxes (after their own handlers).
    for (TqxLegendElement *L : Legend)
        connect(L->Series_UICheckBox, &TqxCheckBox::Click, this, [this] { UpdateStatus(); });
    // The view the settings keep (axis choice, axes, title, each series' scaling and marks).
    Workspace->SetStartView(ViewFingerprint(*this));
    ApplyViewSettings(*this);
    UpdateStatus();
    Workspace->SetSavedView(ViewFingerprint(*this));
}

namespace {
// The place of the window between runs, in the user's configuration folder.
QSettings WindowPlaceStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "IceCoreData", "icecore");
}
} // namespace

void TForm1::RememberWindowPlace()
{
    FRememberPlace = true;
    const QByteArray Geometry = WindowPlaceStore().value("MainWindow/Geometry").toByteArray();
    // A place on a screen that is no longer there is moved onto one when the window shows.
    if (!Geometry.isEmpty())
        restoreGeometry(Geometry);
}

bool TForm1::ViewChanged()
{
    return ChartTools && Workspace->ViewDiffersFromSaved(ViewFingerprint(*this));
}

void TForm1::ViewSaved()
{
    Workspace->SetSavedView(ViewFingerprint(*this));
}

bool TForm1::SaveSettings()
{
    // The user's own settings file of an installed program may be the first in its folder.
    if (!qxINI_File1->Directory().empty())
        QDir().mkpath(QString::fromStdString(qxINI_File1->Directory()));
    return SaveSettingsTo(qxINI_File1->FullPath());
}

bool TForm1::SaveSettingsAs()
{
    TqxFileDialogSetup Setup;
    Setup.Title = "Save settings as";
    Setup.Filter = "Settings files (*.ini)|*.ini|All files (*)|*";
    Setup.FileName = qxINI_File1->Filename();
    Setup.InitialDir = qxINI_File1->Directory();
    Setup.FileMustExist = false;
    Setup.PathMustExist = true;
    std::string Chosen;
    if (!Dialogs().ExecuteSaveFileDialog(this, Setup, Chosen) || Chosen.empty())
        return false;
    return SaveSettingsTo(Chosen);
}

bool TForm1::SaveSettingsTo(const std::string &FileName)
{
    if (!ChartTools)
        return false;
    TqxINI_File &Settings = *qxINI_File1;
    const std::string Previous = Settings.FullPath();
    const std::string Target = QFileInfo(QString::fromStdString(FileName)).absoluteFilePath().toStdString();
    // The component takes the new name first, so that the records' files are named from the
    // folder the file will be in.
    Settings.SetFilename(Target);
    StoreViewSettings(*this, false);
    const TqxINI_File_WriteMode Mode = Settings.WriteMode;
    const bool Backup = Settings.MakeBackup();
    Settings.WriteMode = qxWM_Update;
    Settings.AddNewKeys = true;
    Settings.SetMakeBackup(true);
    // The file keeps its line breaks; a new file gets this system's.
    Settings.LineBreak = "\n";
    if (QFile Old(QString::fromStdString(Target)); Old.open(QIODevice::ReadOnly)) {
        const QByteArray Head = Old.read(1 << 16);
        const qsizetype Lf = Head.indexOf('\n');
        if (Lf > 0 && Head[Lf - 1] == '\r')
            Settings.LineBreak = "\r\n";
    }
    std::string Error;
    bool Protected = false;
    try {
        Settings.WriteIniFile(this, Target);
    } catch (const EWriteProtected &E) {
        Error = E.what();
        Protected = true;
    } catch (const std::exception &E) {
        Error = E.what();
    }
    Settings.WriteMode = Mode;
    Settings.AddNewKeys = false;
    Settings.LineBreak.clear();
    Settings.SetMakeBackup(Backup);
    if (!Error.empty()) {
        Settings.SetFilename(Previous);
        // A file the user write-protected stays as it is; another file may take the view.
        if (Protected)
            return Dialogs().AskYesNo(this, "Save settings",
                                      "The settings were not saved: " + Error +
                                          ".\n\nSave them in another file (Save settings as...)?") &&
                   SaveSettingsAs();
        Dialogs().ShowErrorBox(this, "The settings could not be saved to " + Target + ": " + Error +
                                         "\nThe file was left as it was.");
        return false;
    }
    Workspace->SetSavedView(ViewFingerprint(*this));
    return true;
}

void TForm1::AddChartSeries(const std::string &Section, TqxLegendElement *Legend, TqxDatafile *Datafile)
{
    ChartTools->AddSeries(Section, "Age_of_Ice", Datafile, Legend);
}

void TForm1::SetXAxis(const std::string &XQuantity, const std::string &AxisSection)
{
    ChartTools->RefreshAllSeries(XQuantity);
    LabelBottomAxis(AgeInKa() && XQuantity != AxisChoices[0].XQuantity,
                    qxINI_File1->ReadString(AxisSection, "caption"));
}

void TForm1::LabelBottomAxis(bool Ka, const std::string &Caption)
{
    Chart1->Model().BottomAxis().SetLabelDivisor(Ka ? 1000.0 : 1.0);
    Chart1->Model().BottomAxis().SetTitleCaption(Ka ? CaptionInKa(Caption) : Caption);
}

void TForm1::SetAgeInKa(bool Value)
{
    Workspace->SetAgeInKa(Value);
}

void TForm1::RadioGroup1Click(QObject * /*Sender*/)
{
    const int Item = RadioGroup1->ItemIndex();
    Workspace->SetXAxisItem(Item);
    if (Item < 0 || Item >= static_cast<int>(std::size(AxisChoices)) || !ChartTools)
        return;
    // A range zoomed into on one quantity means nothing on another: the horizontal axes
    // return to automatic range, as a legend toggle returns them.
    Chart1->Model().BottomAxis().SetAutomatic(true);
    Chart1->Model().TopAxis().SetAutomatic(true);
    SetXAxis(AxisChoices[Item].XQuantity, AxisChoices[Item].Section);
    UpdateStatus();
}

void TForm1::RefreshAllSeriesNow()
{
    const int Item = RadioGroup1->ItemIndex();
    if (Item < 0 || Item >= static_cast<int>(std::size(AxisChoices)) || !ChartTools)
        return;
    ChartTools->RefreshAllSeries(AxisChoices[Item].XQuantity);
    UpdateStatus();
}

TChartFont TForm1::ChartTitleFont()
{
    TChartFont TitleFont;
    TitleFont.Name = "Arial";
    TitleFont.Size = 12; // 16 pixels
    TitleFont.Bold = true;
    TitleFont.Color = clBlack;
    return TitleFont;
}

std::string TForm1::AutomaticBottomTitle() const
{
    const int Item = RadioGroup1->ItemIndex();
    if (Item < 0 || Item >= static_cast<int>(std::size(AxisChoices))) {
        const T_qx_ini_Record *R = qxINI_File1->FindRecord("Chart", "xlabel");
        return R ? R->Value : "Chart xlabel";
    }
    const T_qx_ini_Record *R = qxINI_File1->FindRecord(AxisChoices[Item].Section, "caption");
    const std::string Caption = R ? R->Value : std::string();
    return AgeInKa() && Item != 0 ? CaptionInKa(Caption) : Caption;
}

std::string TForm1::CurrentXQuantity() const
{
    return Workspace->XQuantity();
}

std::vector<std::string> TForm1::Problems() const
{
    std::vector<std::string> Result;
    if (!ChartTools)
        return Result;
    if (const std::string &Missing = qxINI_File1->NotFoundWarning(); !Missing.empty())
        Result.push_back(Missing);
    for (int I = 0; I < static_cast<int>(ChartTools->SeriesList.size()); ++I)
        if (std::string P = ChartTools->SeriesProblem(I); !P.empty())
            Result.push_back(std::move(P));
    for (const TqxDatafile *File :
         std::initializer_list<const TqxDatafile *>{CO2File.get(), DeltaTFile.get(), DustFile.get(), VolcanoFile.get()})
        if (File)
            if (std::string P = File->IgnoredRowsText(); !P.empty())
                Result.push_back(std::move(P));
    // A shown record column whose x unit was not read is drawn as given: say so.
    const std::string XType = CurrentXQuantity();
    for (int I = 0; I < static_cast<int>(ChartTools->SeriesList.size()); ++I) {
        const T_qx_Series_Record &R = *ChartTools->SeriesList[static_cast<std::size_t>(I)];
        const TLineSeries *S = Chart1 ? Chart1->Model().Series(I) : nullptr;
        if (!R.RecordFile || !S || !S->Active() || S->Count() == 0)
            continue;
        if (const std::string P = R.RecordFile->XUnitProblem(XType); !P.empty())
            Result.push_back(ExtractFileName(R.RecordFile->Record().FileName) + ": " + SeriesCaption(*S, I) + ": " + P);
    }
    // What the readers noticed in the added records, once per record.
    std::vector<const TRecord *> Said;
    for (const auto &R : ChartTools->SeriesList) {
        if (!R->RecordFile)
            continue;
        const TRecord *Record = &R->RecordFile->Record();
        if (std::find(Said.begin(), Said.end(), Record) != Said.end())
            continue;
        Said.push_back(Record);
        for (const std::string &Note : Record->Notes)
            Result.push_back(ExtractFileName(Record->FileName) + ": " + Note);
    }
    return Result;
}

void TForm1::UpdateStatus()
{
    QStringList Lines;
    for (const std::string &P : Problems())
        Lines << QString::fromUtf8(P.data(), static_cast<qsizetype>(P.size()));
    const QString Text = Lines.join(QLatin1Char('\n'));
    if (Text == Status_UILabel->text())
        return;
    Status_UILabel->setText(Text);
    Status_UILabel->setVisible(!Text.isEmpty());
}

std::string TForm1::SeriesXQuantityName(int Index) const
{
    const int Item = RadioGroup1->ItemIndex();
    if (Item < 0 || Item >= static_cast<int>(std::size(XQuantityNames)))
        return {};
    // An added record names the column it is drawn against when it is not the age chosen
    // ("gas age (age_gas_calBP)" against the age of ice).
    if (ChartTools && ChartTools->IsRecordSeries(Index)) {
        const TqxRecordDatafile &File = *ChartTools->SeriesList[static_cast<std::size_t>(Index)]->RecordFile;
        const int X = File.XColumn(AxisChoices[Item].XQuantity);
        if (Item == 0 || X < 0)
            return XQuantityNames[Item];
        const TRecordColumn &C = File.Table().Columns[static_cast<std::size_t>(X)];
        if ((Item == 1 && C.AgeKind == TAgeKind::Ice) || (Item == 2 && C.AgeKind == TAgeKind::Gas))
            return XQuantityNames[Item];
        const char *Kind = C.AgeKind == TAgeKind::Gas ? "Gas age" : C.AgeKind == TAgeKind::Ice ? "Ice age" : "Age";
        return std::string(Kind) + " [" + C.Name + "]";
    }
    // The temperature and dust files have no age of air: their series stay on the age of ice.
    if (Item == 2 && ChartTools && Index >= 0 && Index < static_cast<int>(ChartTools->SeriesList.size()) &&
        ChartTools->SeriesList[static_cast<std::size_t>(Index)]->Datafile != CO2File.get())
        return XQuantityNames[1];
    return XQuantityNames[Item];
}

std::string TForm1::SeriesXCaption(int Index) const
{
    std::string Name = SeriesXQuantityName(Index);
    if (Name.empty())
        return {};
    std::string Unit = Name == XQuantityNames[0] ? " (m)" : " (yr BP)";
    // An added record's column names the column it is drawn against, and a unit not read.
    if (ChartTools && ChartTools->IsRecordSeries(Index)) {
        const TqxRecordDatafile &File = *ChartTools->SeriesList[static_cast<std::size_t>(Index)]->RecordFile;
        const std::string XType = CurrentXQuantity();
        if (const int X = File.XColumn(XType); X >= 0) {
            const TRecordColumn &C = File.Table().Columns[static_cast<std::size_t>(X)];
            if (Name.find('[') == std::string::npos)
                Name += " [" + C.Name + "]";
            if (!File.XUnitProblem(XType).empty())
                Unit = " (" + (C.Unit.empty() ? std::string("no unit") : C.Unit) + ", not converted)";
        }
    }
    return Name + Unit;
}

std::string TForm1::SeriesFigureNote(int Index) const
{
    if (!ChartTools || Index < 0 || Index >= static_cast<int>(ChartTools->SeriesList.size()))
        return {};
    const T_qx_Series_Record &R = *ChartTools->SeriesList[static_cast<std::size_t>(Index)];
    const std::string XType = CurrentXQuantity();
    if (!R.RecordFile)
        return R.Datafile ? R.Datafile->FillNote(XType) : std::string();
    const TqxRecordDatafile &File = *R.RecordFile;
    std::string Note;
    if (!File.OtherXKind(XType).empty()) {
        Note = File.FillNote(XType);
        Note = Note.substr(0, Note.find(": x unit not read"));
    }
    if (!File.XUnitProblem(XType).empty())
        Note += std::string(Note.empty() ? "" : "; ") + "x unit not read, drawn as given";
    return Note;
}

std::string TForm1::SeriesAnalysisXName(int Index) const
{
    const int Item = RadioGroup1->ItemIndex();
    if (Item < 0 || Item >= static_cast<int>(std::size(XQuantityNames)))
        return {};
    const std::string Name = SeriesXQuantityName(Index);
    if (Name.empty() || Name == XQuantityNames[Item])
        return {};
    // "Age of Ice" as the texts name it ("age of ice"); a record's "Gas age [age_gas]" so too.
    std::string Lower = Name;
    const auto End = std::min(Lower.find('['), Lower.size());
    for (std::size_t I = 0; I < End; ++I)
        if (Lower[I] >= 'A' && Lower[I] <= 'Z')
            Lower[I] = static_cast<char>(Lower[I] - 'A' + 'a');
    return Lower;
}

void TForm1::RefreshOneSeries(int Index)
{
    const int Item = RadioGroup1->ItemIndex();
    if (Item < 0 || Item >= static_cast<int>(std::size(AxisChoices)) || !ChartTools)
        return;
    ChartTools->RefreshSeries(Index, AxisChoices[Item].XQuantity);
}

void TForm1::FormActivate(QObject * /*Sender*/)
{
    if (qxChartProperties_Form && !qxChartProperties_Form->Timer1->OnTimer)
        qxChartProperties_Form->Timer1->OnTimer = [this](QObject *Sender) { Timer1Timer(Sender); };
}

TAnalyseWindow &TForm1::Analyse()
{
    if (!FAnalyse)
        FAnalyse = new TAnalyseWindow(*this);
    return *FAnalyse;
}

void TForm1::ShowAnalyse(int SeriesIndex, bool Spectrum)
{
    TAnalyseWindow &W = Analyse();
    if (Spectrum)
        W.ShowSpectrum(SeriesIndex >= 0 ? SeriesIndex : W.SpectrumSeries_UIComboBox->currentIndex());
    else
        W.ShowCompare(SeriesIndex >= 0 ? SeriesIndex : W.SeriesA_UIComboBox->currentIndex());
    W.show();
    W.raise();
    W.activateWindow();
}

void TForm1::SetChartProperties_UIButtonClick(QObject * /*Sender*/)
{
    if (qxChartProperties_Form)
        qxChartProperties_Form->Timer1->OnTimer = [this](QObject *Sender) { Timer1Timer(Sender); };
    if (ChartTools)
        ChartTools->ShowProperties();
}

void TForm1::Timer1Timer(QObject * /*Sender*/)
{
    if (!qxChartProperties_Form)
        return;
    qxChartProperties_Form->Timer1->Enabled = false;
    RefreshOneSeries(qxChartProperties_Form->Series_UIListBox->ItemIndex());
    UpdateStatus();
}

void TForm1::dragEnterEvent(QDragEnterEvent *Event)
{
    if (Event->mimeData()->hasUrls())
        for (const QUrl &Url : Event->mimeData()->urls())
            if (Url.isLocalFile()) {
                Event->acceptProposedAction();
                return;
            }
    QWidget::dragEnterEvent(Event);
}

void TForm1::dropEvent(QDropEvent *Event)
{
    std::vector<std::string> Files;
    for (const QUrl &Url : Event->mimeData()->urls())
        if (Url.isLocalFile())
            Files.push_back(Url.toLocalFile().toStdString());
    if (Files.empty())
        return;
    Event->acceptProposedAction();
    // Each file on its own: one that cannot be read is said and the next is still offered.
    for (const std::string &File : Files)
        Guarded([this, &File] { AddRecordFile(File); }, this);
}

void TForm1::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { FormActivate(this); }, this);
}

void TForm1::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The legend's column takes its width for the entries added before the window shows.
    if (!FUnmeasuredLegends.empty())
        WidenLegendColumn();
    // The first size left no room for a frame not yet known; now it is.
    if (!Event->spontaneous())
        KeepWindowOnScreen(this);
    // Without a window manager the window may never be activated; the handler must still be
    // in place before the user can reach the dialog.
    Guarded([this] { FormActivate(this); }, this);
}

void TForm1::closeEvent(QCloseEvent *Event)
{
    // A view changed since it was saved is not lost without a word.
    if (ViewChanged()) {
        const std::string Question = "The view has changed since its settings were saved.\nSave the settings to " +
                                     qxINI_File1->FullPath() + " before closing?";
        switch (Dialogs().AskSaveDiscardCancel(this, "Save settings", Question)) {
        case TqxAnswer::Cancel:
            Event->ignore();
            return;
        case TqxAnswer::Yes:
            if (!SaveSettings()) {
                Event->ignore();
                return;
            }
            break;
        case TqxAnswer::No:
            break;
        }
    }
    if (FRememberPlace)
        WindowPlaceStore().setValue("MainWindow/Geometry", saveGeometry());
    // Closing the main window ends the program, also while the dialog is shown.
    FClosed = true;
    QWidget::closeEvent(Event);
    QApplication::quit();
}
