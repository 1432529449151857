// Archive records beside the Vostok records, as a user adds them: the column choice, the
// legend entries after the seven, the axes, the stack, the plotted data table with its gaps,
// removal, the settings file's [Record N] sections and /add on the command line, and their
// reading on worker threads (ahead of the window at start, behind a progress window after).
#include "AppSettings.h"
#include "DescribeRecord.h"
#include "FileReading.h"
#include "Program.h"
#include "RecordColumns.h"
#include "ScriptedDialogs.h"
#include "ViewSettings.h"
#include "SampleFolder.h"
#include "SeriesValues.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxChartProperties.h"
#include "qxPlottedData.h"
#include "qxRecordColours.h"
#include "qxRecordReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

Q_DECLARE_METATYPE(std::string)

namespace {

QString SettingsPath()
{
    return QCoreApplication::applicationDirPath() + "/tst_records.ini";
}

// A small record in the NOAA template layout: depth in cm, a gas age in years CE, two value
// columns, one missing value ("-999"), a text column.
const char *const TemplateRecord = "# Test core CO2 and d18O\n"
                                   "#-----------------------\n"
                                   "# Site_Information\n"
                                   "#   Site_Name: Test Dome\n"
                                   "# Variables\n"
                                   "##depth_cm\tdepth,,,cm,,,,,N\n"
                                   "##age_gas\tgas age,,,year CE,,,,,N\n"
                                   "##co2\tCO2,,,ppm,,,,,N\n"
                                   "##d18O\tdelta 18O,,,permil,,,,,N\n"
                                   "##note\tnote,,,,,,,,C\n"
                                   "#------------------\n"
                                   "# Data:\n"
                                   "# Missing_Values: -999\n"
                                   "depth_cm\tage_gas\tco2\td18O\tnote\n"
                                   "100\t1900\t290\t-30.5\tok\n"
                                   "200\t1800\t-999\t-31.0\tgap\n"
                                   "300\t1700\t280\t-31.5\tok\n"
                                   "400\t1600\t275\t-32.0\tok\n";

// A record in the same layout with Rows rows and no missing value: depth in cm, gas age in
// years CE (so that every age is converted), two value columns that vary from row to row.
std::string GeneratedRecord(int Rows)
{
    std::string Text = "# Generated core\n"
                       "# Site_Information\n"
                       "#   Site_Name: Long Dome\n"
                       "# Variables\n"
                       "##depth_cm\tdepth,,,cm,,,,,N\n"
                       "##age_gas\tgas age,,,year CE,,,,,N\n"
                       "##co2\tCO2,,,ppm,,,,,N\n"
                       "##d18O\tdelta 18O,,,permil,,,,,N\n"
                       "# Data:\n"
                       "depth_cm\tage_gas\tco2\td18O\n";
    for (int I = 0; I < Rows; ++I)
        Text += std::to_string(100 + 5 * I) + "\t" + std::to_string(1950 - 3 * I) + "\t" +
                std::to_string(180 + (I * 37) % 120) + "\t-3" + std::to_string(I % 10) + "." +
                std::to_string((I * 7) % 10) + "\n";
    return Text;
}
constexpr int GeneratedRows = 3000;

// A core dated by radiocarbon: a bag number, the raw 14C age before the calibrated age, a value.
const char *const DatedRecord = "Bag,depth (m),age_14C (yr BP),age_cal (cal BP),d18O (permil)\n"
                                "1,0.5,1200,1100,-3.1\n"
                                "2,1.0,2400,2300,-3.4\n"
                                "3,1.5,3600,3500,-3.0\n";
// A record whose age unit the program does not read.
const char *const OddUnitRecord = "age (foo),v (ppm)\n"
                                  "1,10\n"
                                  "2,20\n";

struct TFolder : TSampleFolder {
    TFolder() : TSampleFolder({{"core.txt", TemplateRecord}, {"dated.csv", DatedRecord}, {"odd.csv", OddUnitRecord}}) {}
};

// Answers the column choice with the columns named, and remembers what it was offered.
struct TChooserScope {
    std::vector<std::string> Names;
    int Asked = 0;
    bool Cancel = false;
    bool LoadListed = false;          // the first window asks for the listed tables
    std::vector<std::size_t> Offered; // the tables of each record offered
    TRecordColumnChooser Previous;
    explicit TChooserScope(std::vector<std::string> Chosen) : Names(std::move(Chosen))
    {
        Previous = SetRecordColumnChooser([this](QWidget *, const TRecord &Record, std::vector<TRecordColumnRef> &Out) {
            ++Asked;
            Offered.push_back(Record.Tables.size());
            if (Cancel)
                return TColumnChoice::Cancelled;
            if (LoadListed && Asked == 1)
                return TColumnChoice::LoadListed;
            std::string List;
            for (const std::string &N : Names)
                List += (List.empty() ? "" : ",") + N;
            Out = RecordColumnsByNames(Record, List);
            return TColumnChoice::Chosen;
        });
    }
    ~TChooserScope() { SetRecordColumnChooser(Previous); }
};

// Answers the column choice with the columns and the x named.
struct TXChooserScope {
    TRecordColumnXChooser Previous;
    TXChooserScope(std::string Columns, TRecordXChoice X)
    {
        Previous = SetRecordColumnXChooser(
            [Columns, X](QWidget *, const TRecord &Record, std::vector<TRecordColumnRef> &Out, TRecordXChoice &XOut) {
                Out = RecordColumnsByNames(Record, Columns);
                XOut = X;
                return TColumnChoice::Chosen;
            });
    }
    ~TXChooserScope() { SetRecordColumnXChooser(Previous); }
};

struct TStarted {
    TFolder Folder;
    TDialogsScope Dialogs;
    TProgramWindows W;
    bool Start() { return StartProgram(W); }
    TForm1 &Form() { return *W.Form1; }
    TChart &Model() { return W.Form1->Chart1->Model(); }
};

QStringList LegendCaptions(const TForm1 &Form)
{
    QStringList Out;
    for (const auto *L : Form.Panel3->findChildren<TqxLegendElement *>())
        if (!L->isHidden())
            Out << L->Series_UICheckBox->text();
    return Out;
}

// The identifiers, and the xs and ys, of the series after the seven, for comparing two charts.
QStringList AddedNames(const TChart &M)
{
    QStringList Out;
    for (int I = 7; I < M.SeriesCount(); ++I)
        Out << QString::fromStdString(M.Series(I)->Identifier());
    return Out;
}

QList<QList<double>> AddedValues(const TChart &M)
{
    QList<QList<double>> Out;
    for (int I = 7; I < M.SeriesCount(); ++I)
        Out << Xs(*M.Series(I)) << Ys(*M.Series(I));
    return Out;
}

// The arguments of a row with "%1" standing for the scratch folder.
std::vector<std::string> InFolder(const QStringList &Arguments, const QString &Folder)
{
    std::vector<std::string> Out;
    for (const QString &A : Arguments)
        Out.push_back(QString(A).replace("%1", Folder).toStdString());
    return Out;
}

QString ReadText(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetProgramArguments(std::vector<std::string>{}); }
    void init() { QFile::remove(SettingsPath()); }
    void cleanup()
    {
        QFile::remove(SettingsPath());
        SetProgramArguments(std::vector<std::string>{});
    }

    void recordArguments_data();
    void recordArguments();
    void columnsByNames();
    void addedColumnsJoinTheLegendAndFollowTheAxis();
    void stackTableAndRemoval();
    void windowKeepsTheWorkspaceInStep();
    void cancelledOrUnreadable();
    void settingsAndCommandLineAddAtStart();
    void listedTablesAreLoadedOnRequest();
    void describeLines();
    void columnWindowOffersNumericColumns();
    void xColumnChosenSavedAndReadBack_data();
    void xColumnChosenSavedAndReadBack();
    void unreadXUnitAskedGivenOrSaid();
    void columnWindowCoordinatesAndIndexColumns_data();
    void columnWindowCoordinatesAndIndexColumns();
    void perColumnCaptionsRoundTrip();
    void whichXEachSeriesIsOnIsSaid();
    void startRecordsReadAhead_data();
    void startRecordsReadAhead();
    void startRecordErrorsReadAhead_data();
    void startRecordErrorsReadAhead();
    void addFromWindowReadsOnAWorker_data();
    void addFromWindowReadsOnAWorker();
    void readOnWorkers_eachFileOnceWithItsError_data();
    void readOnWorkers_eachFileOnceWithItsError();
    void readOnWorkers_progressWindowWhileReading_data();
    void readOnWorkers_progressWindowWhileReading();
    void manyColumnsWithoutChoice_refusedWithCountAndHint_data();
    void manyColumnsWithoutChoice_refusedWithCountAndHint();
    void addedColumns_takeColoursNotShown_data();
    void addedColumns_takeColoursNotShown();
    void hundredsOfEntries_legendStaysInTheWindow();
};

void TestRecords::recordArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("records"); // "file|columns;..." or "error: ..."
    QTest::newRow("none") << QStringList{"/xaxis", "depth"} << "";
    QTest::newRow("two, one with columns")
        << QStringList{"/add", "a.txt", "/columns", "d18O,temp", "--add=b.tab"} << "a.txt|d18O,temp;b.tab|";
    QTest::newRow("columns first") << QStringList{"/columns", "x", "/add", "a"}
                                   << "error: The switch /columns chooses columns of the /add before it: write /add "
                                      "FILE /columns LIST";
    QTest::newRow("add without file") << QStringList{"/add"}
                                      << "error: The switch /add needs the file of a record, as in /add FILE";
    QTest::newRow("columns twice") << QStringList{"/add", "a", "/columns", "x", "/columns", "y"}
                                   << "error: /columns is given twice for a: name all its columns in one list";
    QTest::newRow("x column and unit") << QStringList{"/add", "a", "/xcolumn", "age_cal", "/xunit", "yr", "BP",
                                                      "/add", "b"}
                                       << "a||x:age_cal|u:yr BP;b|";
    QTest::newRow("xunit first") << QStringList{"/xunit", "ka", "/add", "a"}
                                 << "error: The switch /xunit is for the /add before it: write /add FILE /xunit UNIT";
    QTest::newRow("xcolumn twice") << QStringList{"/add", "a", "/xcolumn", "x", "/xcolumn", "y"}
                                   << "error: /xcolumn is given twice for a";
    QTest::newRow("xcolumn without name")
        << QStringList{"/add", "a", "/xcolumn"}
        << "error: The switch /xcolumn needs the name of a column, as in /xcolumn age_calBP";
}

void TestRecords::recordArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, records);
    std::vector<std::string> Args;
    for (const QString &A : arguments)
        Args.push_back(A.toStdString());
    QString Got;
    try {
        for (const TRecordArgument &R : RecordArguments(Args))
            Got += QString::fromStdString(R.File + "|" + R.Columns + (R.XColumn.empty() ? "" : "|x:" + R.XColumn) +
                                          (R.XUnit.empty() ? "" : "|u:" + R.XUnit) + ";");
        Got.chop(Got.isEmpty() ? 0 : 1);
    } catch (const std::exception &E) {
        Got = QString("error: ") + E.what();
    }
    QCOMPARE(Got, records);
    // /add and /columns may be given more than once without a warning.
    QCOMPARE(TqxINI_File::CommandLineWarnings(Args, AppCmdLineParms(), AppCmdLineRepeatable()).size(), 0);
}

void TestRecords::columnsByNames()
{
    TFolder Folder;
    const TRecord R = ReadRecordFile(Folder.Path("core.txt"));
    auto Refs = [&R](const std::string &List) {
        QString Out;
        for (const TRecordColumnRef &Ref : RecordColumnsByNames(R, List))
            Out += QString("%1:%2 ").arg(Ref.Table + 1).arg(Ref.Column + 1);
        return Out.trimmed();
    };
    QCOMPARE(Refs("D18O, co2"), QString("1:4 1:3"));
    QCOMPARE(Refs("1:3,co2"), QString("1:3"));
    try {
        RecordColumnsByNames(R, "temp");
        QFAIL("an unknown column was taken");
    } catch (const std::exception &E) {
        const std::string Message = E.what();
        QVERIFY2(Message.find("core.txt: no numeric column \"temp\"; its numeric columns are depth_cm, age_gas, co2, "
                              "d18O") != std::string::npos,
                 E.what());
    }
    QCOMPARE(RecordValueColumns(R).size(), std::size_t(2));
}

void TestRecords::addedColumnsJoinTheLegendAndFollowTheAxis()
{
    TStarted P;
    QVERIFY(P.Start());
    TChooserScope Chooser({"co2", "d18O"});
    const int Before = P.Model().SeriesCount();
    QCOMPARE(Before, 7);
    QVERIFY(P.Form().AddRecordFile(P.Folder.Path("core.txt")));
    QCOMPARE(Chooser.Asked, 1);
    QCOMPARE(P.Model().SeriesCount(), 9);
    QCOMPARE(LegendCaptions(P.Form()), (QStringList{"co2 (ppm) - Test Dome", "d18O (permil) - Test Dome"}));
    // The legend's column takes the new entries' width once the adding is over.
    QCoreApplication::processEvents();
    const QWidget *Column = P.Form().Panel3->parentWidget();
    for (const auto *L : P.Form().Panel3->findChildren<TqxLegendElement *>())
        QVERIFY2(Column->minimumWidth() >= std::min(320, L->sizeHint().width()),
                 qPrintable(QString("column %1, entry %2").arg(Column->minimumWidth()).arg(L->sizeHint().width())));
    // Colours no series shows yet.
    const TColor C1 = P.Model().Series(7)->SeriesColor();
    const TColor C2 = P.Model().Series(8)->SeriesColor();
    QVERIFY(C1 != C2);
    for (int I = 0; I < 7; ++I)
        QVERIFY(P.Model().Series(I)->SeriesColor() != C1 && P.Model().Series(I)->SeriesColor() != C2);

    // Against the age of ice the record's only age, its gas age, is used and said; a missing
    // value is a gap point.
    const TLineSeries &Co2 = *P.Model().Series(7);
    QCOMPARE(Co2.Count(), 4);
    QCOMPARE(Co2.XValue(0), 50.0);
    QVERIFY(std::isnan(Co2.YValue(1)));
    auto *Legend = P.Form().Panel3->findChildren<TqxLegendElement *>().front();
    QCOMPARE(Legend->Note(), std::string("on gas age (age_gas): no ice age in its file"));
    QCOMPARE(P.Form().SeriesXCaption(7), std::string("Gas age [age_gas] (yr BP)"));
    P.Form().RadioGroup1->SetItemIndex(2);
    QCOMPARE(P.Form().SeriesXCaption(7), std::string("Age of Air [age_gas] (yr BP)"));
    // Against depth, cm become m.
    P.Form().RadioGroup1->SetItemIndex(0);
    QCOMPARE(Co2.XValue(3), 4.0);

    // The dialog's Series page lists and scales it like the seven.
    P.Form().SetChartProperties_UIButtonClick(nullptr);
    TqxChartProperties_Form &Dialog = *P.W.Properties;
    QCOMPARE(Dialog.Series_UIListBox->count(), 9);
    QCOMPARE(Dialog.Series_UIListBox->item(8)->text(), QString("d18O (permil) - Test Dome"));
    Dialog.Series_UIListBox->SetItemIndex(7);
    Dialog.Series_UIListBoxClick(nullptr);
    Dialog.SeriesEnableScaling_UICheckBox->SetChecked(true);
    Dialog.SeriesEnableScaling_UICheckBoxClick(nullptr);
    Dialog.GetSeriesScaling(7)->ScaleCur = 2.0;
    P.Form().Timer1Timer(nullptr);
    QCOMPARE(Co2.YValue(0), 580.0);
    QCOMPARE(Co2.Transform().Scale, 2.0);
}

void TestRecords::stackTableAndRemoval()
{
    TStarted P;
    QVERIFY(P.Start());
    TChooserScope Chooser({"co2"});
    QVERIFY(P.Form().AddRecordFile(P.Folder.Path("core.txt")));
    P.Form().Stacked_UICheckBox->setChecked(true);
    P.Form().Chart1->SyncNow();
    // Six shown series of the seven, and the record.
    QCOMPARE(P.Form().Chart1->PanelCount(), 7);
    QCOMPARE(P.Form().Chart1->PanelSeries(6), 7);

    // The plotted data table: the record's column with its gap as an empty cell.
    const QString Csv = P.Folder.Dir.filePath("plotted.csv");
    SavePlottedData(*P.Form().Chart1, Csv.toStdString());
    const QStringList Lines = ReadText(Csv).split('\n');
    const QStringList Header = Lines.first().split(',');
    const int Col = static_cast<int>(Header.indexOf("co2 (ppm) - Test Dome"));
    QVERIFY2(Col > 0, qPrintable(Lines.first()));
    QCOMPARE(Header[Col - 1], QString("Gas age [age_gas] (yr BP) [co2 (ppm) - Test Dome]"));
    QCOMPARE(Lines[1].split(',').mid(Col - 1, 2), (QStringList{"50", "290"}));
    QCOMPARE(Lines[2].split(',').mid(Col - 1, 2), (QStringList{"150", ""}));

    // Removed: its series, panel and legend entry go; the seven stay as they were.
    P.Form().SetChartProperties_UIButtonClick(nullptr);
    auto *Legend = P.Form().Panel3->findChildren<TqxLegendElement *>().front();
    QVERIFY(Legend->Remove_UIButton->isVisibleTo(&P.Form()));
    Legend->Remove_UIButton->click();
    QCOMPARE(P.Model().SeriesCount(), 7);
    QVERIFY(P.Form().Panel3->isHidden());
    QCOMPARE(P.W.Properties->Series_UIListBox->count(), 7);
    P.Form().Chart1->SyncNow();
    QCOMPARE(P.Form().Chart1->PanelCount(), 6);
    // The seven's legend entries keep their indexes and still act on their series.
    P.Form().Legend[0]->Series_UICheckBox->click();
    QVERIFY(!P.Model().Series(0)->Active());
    // A legend entry of the seven has no remove button.
    QVERIFY(!P.Form().Legend[0]->Remove_UIButton->isVisibleTo(&P.Form()));
}

void TestRecords::windowKeepsTheWorkspaceInStep()
{
    TStarted P;
    QVERIFY(P.Start());
    TWorkspace &W = *P.Form().Workspace;
    // The load sequence chose the age of the ice and took the view it made as saved.
    QCOMPARE(W.XAxisItem(), 1);
    QVERIFY(!W.SavedView().empty());
    QVERIFY(!P.Form().ViewChanged());
    QSignalSpy Axis(&W, &TWorkspace::XAxisChanged);
    QSignalSpy Ka(&W, &TWorkspace::AgeInKaChanged);
    QSignalSpy Added(&W, &TWorkspace::ColumnAdded);
    QSignalSpy Removed(&W, &TWorkspace::ColumnRemoved);

    TChooserScope Chooser({"co2", "d18O"});
    QVERIFY(P.Form().AddRecordFile(P.Folder.Path("core.txt")));
    QCOMPARE(Added.count(), 2);
    QCOMPARE(W.AddedColumns().size(), std::size_t(2));
    QCOMPARE(W.AddedColumns()[0].Series, 7);
    QCOMPARE(W.AddedColumns()[1].Series, 8);
    QCOMPARE(W.AddedColumns()[1].Record->FileName, P.Folder.Path("core.txt"));
    QVERIFY(P.Form().ViewChanged());

    // The axis choice and the ka labelling, from the window's controls.
    P.Form().RadioGroup1->Button(2)->click();
    QCOMPARE(Axis.count(), 1);
    QCOMPARE(W.XQuantity(), std::string("Age_of_Air"));
    QCOMPARE(P.Form().CurrentXQuantity(), std::string("Age_of_Air"));
    P.Form().AgeInKa_UIAction->trigger();
    QCOMPARE(Ka.count(), 1);
    QVERIFY(W.AgeInKa());
    QCOMPARE(P.Model().BottomAxis().LabelDivisor(), 1000.0);

    // Removing the first entry: the workspace drops its column and the other moves up.
    P.Form().Panel3->findChildren<TqxLegendElement *>().front()->Remove_UIButton->click();
    QCOMPARE(Removed.count(), 1);
    QCOMPARE(W.AddedColumns().size(), std::size_t(1));
    QCOMPARE(W.AddedColumns()[0].Series, 7);
    QCOMPARE(P.Model().Series(7)->Identifier(), std::string("d18O (permil) - Test Dome"));
}

void TestRecords::cancelledOrUnreadable()
{
    TStarted P;
    QVERIFY(P.Start());
    TChooserScope Chooser({"co2"});
    Chooser.Cancel = true;
    QVERIFY(!P.Form().AddRecordFile(P.Folder.Path("core.txt")));
    QCOMPARE(P.Model().SeriesCount(), 7);
    // The button: an open dialog, then the file read; a file that cannot be read is said,
    // naming the file, and nothing changes.
    P.Dialogs->OpenFileAnswers.push_back(P.Folder.Path("missing.txt"));
    P.Form().AddRecord_UIButton->click();
    QCOMPARE(P.Dialogs->Errors.size(), std::size_t(1));
    QVERIFY2(P.Dialogs->Errors[0].find("missing.txt") != std::string::npos, P.Dialogs->Errors[0].c_str());
    QCOMPARE(P.Model().SeriesCount(), 7);
}

void TestRecords::settingsAndCommandLineAddAtStart()
{
    TFolder Folder;
    testutil::WriteFile(SettingsPath(), QString("[Record 1]\nFile = %1\nColumns = d18O\nCaption = Test d18O\n"
                                                "Color = $0000FF\nDisplay = no\n")
                                            .arg(QString::fromStdString(Folder.Path("core.txt")))
                                            .toStdString());
    SetProgramArguments(std::vector<std::string>{"/add", Folder.Path("core.txt"), "/columns", "co2"});
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TChart &M = W.Form1->Chart1->Model();
    QCOMPARE(M.SeriesCount(), 9);
    QCOMPARE(M.Series(7)->Identifier(), std::string("Test d18O"));
    QCOMPARE(M.Series(7)->SeriesColor(), clRed);
    QVERIFY(!M.Series(7)->Active());
    QCOMPARE(M.Series(8)->Identifier(), std::string("co2 (ppm) - Test Dome"));
    QVERIFY(M.Series(8)->Active());

    // A column the record does not have stops the start with a message naming the file.
    SetProgramArguments(std::vector<std::string>{"/add", Folder.Path("core.txt"), "/columns", "temp"});
    QFile::remove(SettingsPath());
    TProgramWindows W2;
    QVERIFY(!StartProgram(W2));
    QVERIFY(!Dialogs->Errors.empty());
    QVERIFY2(Dialogs->Errors.back().find("core.txt: no numeric column \"temp\"") != std::string::npos,
             Dialogs->Errors.back().c_str());
}

void TestRecords::listedTablesAreLoadedOnRequest()
{
    const QString Archive = qEnvironmentVariableIsSet("ICECORE_ARCHIVE_DATA")
                                ? qEnvironmentVariable("ICECORE_ARCHIVE_DATA")
                                : QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/archive");
    const std::string Odp = (Archive + "/lipd/ODP1098B13.lpd").toStdString();
    if (!QFile::exists(QString::fromStdString(Odp)))
        QSKIP("the published LiPD record ODP1098B13.lpd is not on this machine");
    TStarted P;
    QVERIFY(P.Start());
    // The window first lists the chron model's ensemble without values; asked to load it, it
    // offers the record again with the ensemble read, and its second member can be chosen.
    TChooserScope Chooser({"4:3"});
    Chooser.LoadListed = true;
    QVERIFY(P.Form().AddRecordFile(Odp));
    QCOMPARE(Chooser.Asked, 2);
    QCOMPARE(P.Model().SeriesCount(), 8);
    const auto &File = *P.Form().ChartTools->SeriesList[7]->RecordFile;
    QVERIFY(File.Record().Tables[3].Loaded);
    QCOMPARE(File.ValueColumn().Name, std::string("age #2"));
    QVERIFY(P.Model().Series(7)->Count() > 0 || !P.Model().Series(7)->EmptyReason().empty());

    // On the command line a column of a listed table is found by reading the record whole.
    SetProgramArguments(std::vector<std::string>{"/add", Odp, "/columns", "4:3"});
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    QCOMPARE(W.Form1->Chart1->Model().Series(7)->Identifier().rfind("age #2", 0), std::size_t(0));
}

void TestRecords::describeLines()
{
    TFolder Folder;
    const QStringList Lines = [&] {
        QStringList L;
        for (const std::string &S : DescribeRecordLines(ReadRecordFile(Folder.Path("core.txt"))))
            L << QString::fromStdString(S);
        return L;
    }();
    QVERIFY2(Lines.contains("site\tTest Dome"), qPrintable(Lines.join('\n')));
    QVERIFY2(Lines.contains("column\t1\t3\tco2\tppm\tvalue\t3\t1\t275\t290"), qPrintable(Lines.join('\n')));
    QVERIFY2(Lines.contains("column\t1\t1\tdepth_cm\tcm\tdepth\t4\t0\t100\t400"), qPrintable(Lines.join('\n')));
    QVERIFY2(Lines.contains("column\t1\t5\tnote\t\ttext\t4\t0\t\t"), qPrintable(Lines.join('\n')));
}

void TestRecords::columnWindowOffersNumericColumns()
{
    TFolder Folder;
    const TRecord R = ReadRecordFile(Folder.Path("core.txt"));
    // Two value columns: both start checked; "Add" is enabled only while one is.
    std::unique_ptr<QDialog> Dialog(NewRecordColumnsDialog(nullptr, R, PreselectedRecordColumns(R)));
    QCOMPARE(CheckedRecordColumns(Dialog.get()), (std::vector<TRecordColumnRef>{{0, 2}, {0, 3}}));
    auto *Tree = Dialog->findChild<QTreeWidget *>("RecordColumns_UITree");
    QVERIFY(Tree);
    QTreeWidgetItem *Table = Tree->topLevelItem(0);
    QCOMPARE(Table->childCount(), 5);
    // The text column cannot be checked.
    QVERIFY(!(Table->child(4)->flags() & Qt::ItemIsUserCheckable));
    auto *Add = Dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    Table->child(2)->setCheckState(0, Qt::Unchecked);
    Table->child(3)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!Add->isEnabled());
    Table->child(0)->setCheckState(0, Qt::Checked);
    QVERIFY(Add->isEnabled());
    QCOMPARE(CheckedRecordColumns(Dialog.get()), (std::vector<TRecordColumnRef>{{0, 0}}));
}

void TestRecords::startRecordsReadAhead_data()
{
    // "%1" stands for the scratch folder, which holds long.txt (a generated record); "%2" for
    // long.txt's path from the folder of the settings file beside the test program.
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<bool>("settingsByIni"); // in the scratch folder, named with /ini
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("records");    // read ahead
    QTest::addColumn<QStringList>("series"); // the columns added, in order
    QTest::newRow("/add, every value column")
        << std::string() << false << QStringList{"/add", "%1/long.txt"} << 1 << QStringList{"co2", "d18O"};
    QTest::newRow("/add with /columns") << std::string() << false
                                        << QStringList{"/add", "%1/long.txt", "/columns", "d18O"} << 1
                                        << QStringList{"d18O"};
    QTest::newRow("the same file twice")
        << std::string() << false
        << QStringList{"/add", "%1/long.txt", "/columns", "co2", "/add", "%1/long.txt", "/columns", "d18O"} << 2
        << QStringList{"co2", "d18O"};
    QTest::newRow("[Record 1], relative to the settings file")
        << std::string("[Record 1]\nFile = %2\nColumns = co2\n") << false << QStringList() << 1 << QStringList{"co2"};
    QTest::newRow("[Record 1] of the settings file of /ini")
        << std::string("[Record 1]\nFile = long.txt\nColumns = co2\n") << true << QStringList() << 1
        << QStringList{"co2"};
    QTest::newRow("[Record 2] and /add: the settings' records first")
        << std::string("[Record 2]\nFile = %1/long.txt\nColumns = d18O\n") << false
        << QStringList{"/add", "%1/long.txt", "/columns", "co2"} << 2 << QStringList{"d18O", "co2"};
}

void TestRecords::startRecordsReadAhead()
{
    QFETCH(std::string, settings);
    QFETCH(bool, settingsByIni);
    QFETCH(QStringList, arguments);
    QFETCH(int, records);
    QFETCH(QStringList, series);
    TFolder Folder;
    const QString Scratch = Folder.Dir.path();
    const QString Long = Folder.Dir.filePath("long.txt");
    testutil::WriteFile(Long, GeneratedRecord(GeneratedRows));
    const QString Ini = settingsByIni ? Folder.Dir.filePath("other.ini") : SettingsPath();
    if (!settings.empty())
        testutil::WriteFile(Ini, QString::fromStdString(settings)
                                     .replace("%1", Scratch)
                                     .replace("%2", QDir(QCoreApplication::applicationDirPath()).relativeFilePath(Long))
                                     .toStdString());
    if (settingsByIni)
        arguments << "/ini" << Ini;
    SetProgramArguments(InFolder(arguments, Scratch));
    TDialogsScope Dialogs;

    // Read by the load sequence itself, as without the reading ahead.
    TProgramWindows Direct;
    QVERIFY(StartProgram(Direct));
    const TChart &D = Direct.Form1->Chart1->Model();
    QCOMPARE(D.SeriesCount(), 7 + static_cast<int>(series.size()));
    for (int I = 0; I < series.size(); ++I) {
        const std::string Name = D.Series(7 + I)->Identifier();
        QVERIFY2(Name.rfind(series[I].toStdString(), 0) == 0, Name.c_str());
    }
    QCOMPARE(D.Series(7)->Count(), GeneratedRows);

    // Read ahead on the workers with the data files; the file is gone before the window is
    // built, so the window can only have its records from there.
    const std::size_t Before = FilesReadOnWorkers();
    PreloadDataFiles();
    QCOMPARE(FilesReadOnWorkers() - Before, std::size_t(4 + records));
    QVERIFY(QFile::remove(Long));
    TProgramWindows Ahead;
    QVERIFY(StartProgram(Ahead));
    const TChart &A = Ahead.Form1->Chart1->Model();
    QCOMPARE(AddedNames(A), AddedNames(D));
    QCOMPARE(AddedValues(A), AddedValues(D));
    QVERIFY(Dialogs->Errors.empty());
}

void TestRecords::startRecordErrorsReadAhead_data()
{
    // "%1" stands for the scratch folder; bad.txt there holds NUL bytes.
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("removeCo2"); // the first data file missing as well
    QTest::addColumn<QString>("named");  // what the one message names
    QTest::addColumn<QString>("notNamed");
    QTest::newRow("missing file") << std::string() << QStringList{"/add", "%1/missing.txt"} << false << "missing.txt"
                                  << "";
    QTest::newRow("not a text file") << std::string() << QStringList{"/add", "%1/bad.txt"} << false << "bad.txt" << "";
    QTest::newRow("a column it does not have")
        << std::string() << QStringList{"/add", "%1/core.txt", "/columns", "temp"} << false << "core.txt" << "";
    QTest::newRow("the first of two bad records")
        << std::string() << QStringList{"/add", "%1/bad.txt", "/add", "%1/missing.txt"} << false << "bad.txt"
        << "missing.txt";
    QTest::newRow("the settings' record before /add")
        << std::string("[Record 1]\nFile = %1/missing.txt\n") << QStringList{"/add", "%1/bad.txt"} << false
        << "missing.txt" << "bad.txt";
    QTest::newRow("a data file before a record")
        << std::string() << QStringList{"/add", "%1/bad.txt"} << true << "vostok_icecore_co2.txt" << "bad.txt";
}

void TestRecords::startRecordErrorsReadAhead()
{
    QFETCH(std::string, settings);
    QFETCH(QStringList, arguments);
    QFETCH(bool, removeCo2);
    QFETCH(QString, named);
    QFETCH(QString, notNamed);
    TFolder Folder;
    const QString Scratch = Folder.Dir.path();
    testutil::WriteFile(Folder.Dir.filePath("bad.txt"), std::string("depth\tvalue\n1\t2\0\n", 17));
    if (removeCo2)
        QVERIFY(QFile::remove(Folder.Dir.filePath("vostok_icecore_co2.txt")));
    if (!settings.empty())
        testutil::WriteFile(SettingsPath(), QString::fromStdString(settings).replace("%1", Scratch).toStdString());
    SetProgramArguments(InFolder(arguments, Scratch));
    // The same one message whether the records were read ahead or by the load sequence.
    QStringList Said;
    for (const bool ReadAhead : {false, true}) {
        TDialogsScope Dialogs;
        if (ReadAhead)
            PreloadDataFiles();
        TProgramWindows W;
        QVERIFY(!StartProgram(W));
        QVERIFY(!W.Form1);
        QCOMPARE(Dialogs->Errors.size(), std::size_t(1));
        Said << QString::fromStdString(Dialogs->Errors[0]);
    }
    QCOMPARE(Said[1], Said[0]);
    QVERIFY2(Said[0].contains(named), qPrintable(Said[0]));
    if (!notNamed.isEmpty())
        QVERIFY2(!Said[0].contains(notNamed), qPrintable(Said[0]));
}

void TestRecords::addFromWindowReadsOnAWorker_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu") << "menu";
    QTest::newRow("button") << "button";
    QTest::newRow("drop") << "drop";
}

void TestRecords::addFromWindowReadsOnAWorker()
{
    QFETCH(QString, how);
    TFolder Folder;
    const std::string Long = Folder.Path("long.txt");
    testutil::WriteFile(QString::fromStdString(Long), GeneratedRecord(GeneratedRows));
    TDialogsScope Dialogs;

    // The series as the start adds them, read by the load sequence on the window's thread.
    SetProgramArguments(std::vector<std::string>{"/add", Long, "/columns", "co2,d18O"});
    TProgramWindows Before;
    QVERIFY(StartProgram(Before));
    SetProgramArguments(std::vector<std::string>{});

    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TForm1 &F = *W.Form1;
    TChooserScope Chooser({"co2", "d18O"});
    const std::size_t Read = FilesReadOnWorkers();
    if (how == "drop") {
        QMimeData Mime;
        Mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Long))});
        // The window takes the drag of a local file first, then its drop.
        QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&F, &Enter);
        QVERIFY(Enter.isAccepted());
        QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&F, &Drop);
        QVERIFY(Drop.isAccepted());
    } else {
        Dialogs->OpenFileAnswers.push_back(Long);
        if (how == "menu")
            F.AddRecord_UIAction->trigger();
        else
            F.AddRecord_UIButton->click();
    }
    QCOMPARE(FilesReadOnWorkers() - Read, std::size_t(1));
    QCOMPARE(Chooser.Asked, 1);
    QVERIFY(Dialogs->Errors.empty());
    const TChart &M = F.Chart1->Model();
    QCOMPARE(M.SeriesCount(), 9);
    QCOMPARE(AddedNames(M), AddedNames(Before.Form1->Chart1->Model()));
    QCOMPARE(AddedValues(M), AddedValues(Before.Form1->Chart1->Model()));
    // The progress window, if one showed, is gone, and the window takes input again.
    QVERIFY(!F.findChild<QWidget *>("LoadProgress"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestRecords::readOnWorkers_eachFileOnceWithItsError_data()
{
    // The files' sizes are not in the order of the list, so that the workers take them in
    // another order than given.
    QTest::addColumn<int>("files");
    QTest::addColumn<QList<int>>("failing");
    QTest::newRow("none") << 0 << QList<int>();
    QTest::newRow("one") << 1 << QList<int>();
    QTest::newRow("one that fails") << 1 << QList<int>{0};
    QTest::newRow("more files than workers, two failing") << 7 << QList<int>{1, 4};
    QTest::newRow("every one failing") << 3 << QList<int>{0, 1, 2};
}

void TestRecords::readOnWorkers_eachFileOnceWithItsError()
{
    QFETCH(int, files);
    QFETCH(QList<int>, failing);
    QTemporaryDir Dir;
    const std::size_t Count = static_cast<std::size_t>(files);
    std::unique_ptr<std::atomic<int>[]> Reads(new std::atomic<int>[Count + 1]);
    std::atomic<int> OnCaller{0};
    const std::thread::id Caller = std::this_thread::get_id();
    std::vector<TFileRead> List;
    for (int I = 0; I < files; ++I) {
        Reads[static_cast<std::size_t>(I)] = 0;
        const QString Path = Dir.filePath(QString("f%1.txt").arg(I));
        testutil::WriteFile(Path, std::string(static_cast<std::size_t>(1 + (I * 37) % 5) * 100, 'x'));
        const bool Fails = failing.contains(I);
        List.push_back({Path.toStdString(),
                        [&, I, Fails](const std::function<void(std::uintmax_t)> &) {
                            ++Reads[static_cast<std::size_t>(I)];
                            if (std::this_thread::get_id() == Caller)
                                ++OnCaller;
                            if (Fails)
                                throw std::runtime_error("file " + std::to_string(I));
                        },
                        false,
                        {}});
    }
    const std::size_t Before = FilesReadOnWorkers();
    ReadFilesWithProgress(List);
    QCOMPARE(FilesReadOnWorkers() - Before, Count);
    QCOMPARE(OnCaller.load(), 0);
    for (int I = 0; I < files; ++I) {
        QCOMPARE(Reads[static_cast<std::size_t>(I)].load(), 1);
        const std::exception_ptr &Error = List[static_cast<std::size_t>(I)].Error;
        QCOMPARE(static_cast<bool>(Error), failing.contains(I));
        if (!Error)
            continue;
        try {
            std::rethrow_exception(Error);
        } catch (const std::runtime_error &E) {
            QCOMPARE(std::string(E.what()), "file " + std::to_string(I));
        }
    }
}

void TestRecords::readOnWorkers_progressWindowWhileReading_data()
{
    // The reading of slow.txt (1000 bytes) waits half done; small.txt (100 bytes, bytes
    // counted), when there, is read beside it and ends first.
    QTest::addColumn<bool>("overWindow"); // as "Add record" reads, else as the start
    QTest::addColumn<bool>("measured");   // slow.txt's bytes counted
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("keep"); // the window handed over for the start's window building
    QTest::newRow("at the start, bytes counted") << false << true << false << false;
    QTest::newRow("over the window, not measured") << true << false << false << false;
    QTest::newRow("over the window, bytes counted") << true << true << false << false;
    QTest::newRow("at the start, a small file done beside, bytes counted") << false << true << true << false;
    QTest::newRow("at the start, a small file done beside, not measured") << false << false << true << false;
    QTest::newRow("at the start, kept, bytes counted") << false << true << false << true;
    QTest::newRow("at the start, kept, not measured") << false << false << true << true;
}

void TestRecords::readOnWorkers_progressWindowWhileReading()
{
    QFETCH(bool, overWindow);
    QFETCH(bool, measured);
    QFETCH(bool, small);
    QFETCH(bool, keep);
    if (small && std::thread::hardware_concurrency() < 2)
        QSKIP("one worker reads one file at a time: the small file would wait for the slow one");
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("slow.txt");
    const QString SmallPath = Dir.filePath("small.txt");
    testutil::WriteFile(Path, std::string(1000, 'x'));
    testutil::WriteFile(SmallPath, std::string(100, 'x'));
    // Half of slow.txt and all of small.txt, of both files' bytes.
    const int Percent = small ? 600 * 100 / 1100 : 50;
    QWidget Parent;
    Parent.show();

    // The reading waits, half done, until the window thread has seen the progress window
    // naming it (and, where bytes are counted, the bar at its bytes; else a busy bar): it shows
    // only while events are served.
    std::promise<void> Release;
    const std::shared_future<void> Released = Release.get_future().share();
    bool Freed = false;
    auto Free = [&] {
        if (!Freed)
            Release.set_value();
        Freed = true;
    };
    struct {
        bool Shown = false;
        QString Caption;
        Qt::WindowModality Modality = Qt::ApplicationModal;
        QWidget *Over = nullptr;
        bool Blocking = false;
        int Maximum = -1;
        int Value = -1;
    } Seen;
    int Polls = 0;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        for (QWidget *W : QApplication::topLevelWidgets()) {
            auto *Bar = W->findChild<QProgressBar *>();
            if (W->objectName() != "LoadProgress" || !W->isVisible() || !Bar ||
                W->findChild<QLabel *>()->text() != "Reading " + Path ||
                (measured ? Bar->value() != Percent : Bar->maximum() != 0))
                continue;
            Seen.Shown = true;
            Seen.Caption = W->findChild<QLabel *>()->text();
            Seen.Modality = W->windowModality();
            Seen.Over = W->parentWidget();
            Seen.Blocking = QGuiApplication::modalWindow() && QGuiApplication::modalWindow() == W->windowHandle();
            Seen.Maximum = Bar->maximum();
            Seen.Value = Bar->value();
            Free();
            return;
        }
        // A progress window that never shows must not keep the test waiting.
        if (++Polls > 400)
            Free();
    });
    Poll.start(25);
    std::vector<TFileRead> List;
    List.push_back({Path.toStdString(),
                    [&](const std::function<void(std::uintmax_t)> &Progress) {
                        Progress(500);
                        Released.wait_for(std::chrono::seconds(60));
                    },
                    measured,
                    {}});
    if (small)
        List.push_back({SmallPath.toStdString(),
                        [](const std::function<void(std::uintmax_t)> &Progress) { Progress(100); }, true, {}});
    std::unique_ptr<QWidget> Kept;
    ReadFilesWithProgress(List, overWindow ? &Parent : nullptr, keep ? &Kept : nullptr);
    Poll.stop();
    Free();
    QVERIFY(Seen.Shown);
    QCOMPARE(Seen.Caption, "Reading " + Path);
    QCOMPARE(Seen.Modality, overWindow ? Qt::WindowModal : Qt::NonModal);
    QCOMPARE(Seen.Over, overWindow ? &Parent : nullptr);
    QCOMPARE(Seen.Blocking, overWindow);
    // The bytes done, or a busy bar where the reading does not count them.
    QCOMPARE(Seen.Maximum, measured ? 100 : 0);
    if (measured)
        QCOMPARE(Seen.Value, Percent);
    if (keep) {
        // Handed over on screen, at the whole read, until its taker lets it go.
        QVERIFY(Kept);
        QVERIFY(Kept->isVisible());
        QCOMPARE(Kept->findChild<QProgressBar *>()->maximum(), 100);
        QCOMPARE(Kept->findChild<QProgressBar *>()->value(), 100);
        Kept.reset();
    } else {
        QVERIFY(!Kept);
    }
    // Gone once the reading ends.
    for (QWidget *W : QApplication::topLevelWidgets())
        QVERIFY(W->objectName() != "LoadProgress" || !W->isVisible());
    for (const TFileRead &R : List)
        QVERIFY(!R.Error);
}

void TestRecords::xColumnChosenSavedAndReadBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<double>>("xs"); // against the age of ice
    QTest::addColumn<QString>("key");      // the XColumn key a save writes, empty for none
    const QList<double> Calibrated{1100, 2300, 3500}, Raw{1200, 2400, 3600};
    // Without a choice the calibrated age, though the raw 14C age comes first.
    QTest::newRow("no choice") << "window, no choice" << Calibrated << "";
    QTest::newRow("window") << "window" << Raw << "age_14C";
    QTest::newRow("/xcolumn") << "/xcolumn" << Raw << "age_14C";
    QTest::newRow("settings key") << "settings" << Raw << "age_14C";
}

void TestRecords::xColumnChosenSavedAndReadBack()
{
    QFETCH(QString, how);
    QFETCH(QList<double>, xs);
    QFETCH(QString, key);
    TFolder Folder;
    const std::string Dated = Folder.Path("dated.csv");
    if (how == "settings")
        testutil::WriteFile(SettingsPath(), "[Record 1]\nFile = " + Dated + "\nColumns = d18O\nXColumn = AGE_14C\n");
    if (how == "/xcolumn")
        SetProgramArguments(std::vector<std::string>{"/add", Dated, "/columns", "d18O", "/xcolumn", "age_14C"});
    TDialogsScope Dialogs;
    auto Start = [](TProgramWindows &W) {
        QVERIFY(StartProgram(W));
        QCOMPARE(W.Form1->Chart1->Model().SeriesCount(), 8);
    };
    TProgramWindows W;
    if (how.startsWith("window")) {
        QVERIFY(StartProgram(W));
        TXChooserScope Chooser("d18O", {how == "window" ? "age_14C" : "", ""});
        QVERIFY(W.Form1->AddRecordFile(Dated));
    } else {
        Start(W);
    }
    QCOMPARE(Xs(*W.Form1->Chart1->Model().Series(7)), xs);
    // Depth keeps its depth column.
    W.Form1->RadioGroup1->SetItemIndex(0);
    QCOMPARE(Xs(*W.Form1->Chart1->Model().Series(7)), (QList<double>{0.5, 1.0, 1.5}));
    W.Form1->RadioGroup1->SetItemIndex(1);

    // /write-settings and Save settings write the choice; each file alone makes it again.
    const QString Written = Folder.Dir.filePath("written.ini");
    WriteViewSettingsFile(*W.Form1, Written.toStdString());
    QVERIFY(W.Form1->SaveSettings());
    SetProgramArguments(std::vector<std::string>{});
    for (const QString &Path : {Written, SettingsPath()}) {
        const QString Text = ReadText(Path);
        QVERIFY2(key.isEmpty() ? !Text.contains(QRegularExpression("XColumn *= *age"))
                               : Text.contains(QRegularExpression("XColumn *= " + key + "\n")),
                 qPrintable(Text));
        SetProgramArguments(std::vector<std::string>{"/ini", Path.toStdString()});
        TProgramWindows Again;
        Start(Again);
        QCOMPARE(Xs(*Again.Form1->Chart1->Model().Series(7)), xs);
    }
    QVERIFY(Dialogs->Errors.empty());

    // A column the record does not have stops the start, naming the file, section and key.
    testutil::WriteFile(SettingsPath(), "[Record 1]\nFile = " + Dated + "\nXColumn = age_U\n");
    SetProgramArguments(std::vector<std::string>{});
    TProgramWindows Bad;
    QVERIFY(!StartProgram(Bad));
    QVERIFY(!Dialogs->Errors.empty());
    QVERIFY2(Dialogs->Errors.back().find("[Record 1], key XColumn") != std::string::npos &&
                 Dialogs->Errors.back().find("dated.csv: no numeric column \"age_U\"") != std::string::npos,
             Dialogs->Errors.back().c_str());
}

void TestRecords::unreadXUnitAskedGivenOrSaid()
{
    TFolder Folder;
    const std::string Odd = Folder.Path("odd.csv");
    {
        // The window asks for the unit: "Add" waits for one the program reads, or "as given".
        const TRecord R = ReadRecordFile(Odd);
        std::unique_ptr<QDialog> Dialog(NewRecordColumnsDialog(nullptr, R, PreselectedRecordColumns(R)));
        auto *Row = Dialog->findChild<QWidget *>("XUnitRow_UIWidget");
        QVERIFY(Row && !Row->isHidden());
        QVERIFY2(Dialog->findChild<QLabel *>("XUnit_UILabel")->text().contains("age (foo)"),
                 qPrintable(Dialog->findChild<QLabel *>("XUnit_UILabel")->text()));
        auto *Add = Dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        auto *Unit = Dialog->findChild<QComboBox *>("XUnit_UIComboBox");
        QVERIFY(!Add->isEnabled());
        Unit->setCurrentText("bananas");
        QVERIFY(!Add->isEnabled());
        Unit->setCurrentText("ka BP");
        QVERIFY(Add->isEnabled());
        QCOMPARE(RecordXChoiceOf(Dialog.get()).Unit, std::string("ka BP"));
        Unit->setCurrentText("as given (not converted)");
        QVERIFY(Add->isEnabled());
        QCOMPARE(RecordXChoiceOf(Dialog.get()).Unit, std::string());
        // A record whose units are read is not asked.
        const TRecord Core = ReadRecordFile(Folder.Path("core.txt"));
        std::unique_ptr<QDialog> Read(NewRecordColumnsDialog(nullptr, Core, PreselectedRecordColumns(Core)));
        QVERIFY(Read->findChild<QWidget *>("XUnitRow_UIWidget")->isHidden());
    }
    TDialogsScope Dialogs;
    auto Said = [](const TForm1 &Form) {
        std::string All;
        for (const std::string &P : Form.Problems())
            All += P + "\n";
        return All;
    };
    {
        // Without a unit: drawn as given, and the status line, the legend entry and the figure's
        // legend say that the x unit was not read.
        SetProgramArguments(std::vector<std::string>{"/add", Odd});
        TProgramWindows W;
        QVERIFY(StartProgram(W));
        QCOMPARE(Xs(*W.Form1->Chart1->Model().Series(7)), (QList<double>{1, 2}));
        QVERIFY2(Said(*W.Form1).find("odd.csv: v (ppm) - odd: x unit not read: age unit \"foo\"") != std::string::npos,
                 Said(*W.Form1).c_str());
        const std::string Note = W.Form1->Panel3->findChildren<TqxLegendElement *>().front()->Note();
        QVERIFY2(Note.find("x unit not read") != std::string::npos, Note.c_str());
        QCOMPARE(W.Form1->SeriesFigureNote(7), std::string("x unit not read, drawn as given"));
        QCOMPARE(W.Form1->SeriesXCaption(7), std::string("Age [age] (foo, not converted)"));
    }
    {
        // /xunit: converted, nothing to say.
        SetProgramArguments(std::vector<std::string>{"/add", Odd, "/xunit", "ka", "BP"});
        TProgramWindows W;
        QVERIFY(StartProgram(W));
        QCOMPARE(Xs(*W.Form1->Chart1->Model().Series(7)), (QList<double>{1000, 2000}));
        QVERIFY2(Said(*W.Form1).find("x unit not read") == std::string::npos, Said(*W.Form1).c_str());
        QCOMPARE(W.Form1->SeriesFigureNote(7), std::string());
    }
    {
        // The unit the window was given is kept by a save and read back from the key.
        SetProgramArguments(std::vector<std::string>{});
        TProgramWindows W;
        QVERIFY(StartProgram(W));
        TXChooserScope Chooser("v", {"", "years CE"});
        QVERIFY(W.Form1->AddRecordFile(Odd));
        QCOMPARE(Xs(*W.Form1->Chart1->Model().Series(7)), (QList<double>{1949, 1948}));
        QVERIFY(W.Form1->SaveSettings());
        QVERIFY2(ReadText(SettingsPath()).contains(QRegularExpression("XUnit *= years CE\n")), qPrintable(ReadText(SettingsPath())));
        TProgramWindows Again;
        QVERIFY(StartProgram(Again));
        QCOMPARE(Xs(*Again.Form1->Chart1->Model().Series(7)), (QList<double>{1949, 1948}));
    }
    QVERIFY(Dialogs->Errors.empty());
    // A unit the program cannot read stops the start, naming the key.
    SetProgramArguments(std::vector<std::string>{"/add", Odd, "/xunit", "moons"});
    QFile::remove(SettingsPath());
    TProgramWindows Bad;
    QVERIFY(!StartProgram(Bad));
    QVERIFY(!Dialogs->Errors.empty());
    QVERIFY2(Dialogs->Errors.back().find("odd.csv: the x unit \"moons\" is not one the program reads") !=
                 std::string::npos,
             Dialogs->Errors.back().c_str());
}

void TestRecords::columnWindowCoordinatesAndIndexColumns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("index");
    for (const char *Name : {"Bag", "bag_no", "Sample no.", "sample_id", "ID", "Index", "Lab code", "N", "#"})
        QTest::newRow(Name) << Name << true;
    for (const char *Name : {"Deuterium", "depth_top", "d18O", "Temperature", "NO3", "Na", "Bagnold"})
        QTest::newRow(Name) << Name << false;
}

void TestRecords::columnWindowCoordinatesAndIndexColumns()
{
    QFETCH(QString, name);
    QFETCH(bool, index);
    TRecordColumn Column;
    Column.Name = name.toStdString();
    QCOMPARE(IndexLikeColumn(Column), index);
    if (QTest::currentDataTag() != QLatin1String("Bag"))
        return;

    // Once: the window does not check the bag number, and says where the record was taken.
    TFolder Folder;
    TRecord R = ReadRecordFile(Folder.Path("dated.csv"));
    R.Latitude = -66.73;
    R.Longitude = -0.5;
    QCOMPARE(PreselectedRecordColumns(R), (std::vector<TRecordColumnRef>{{0, 4}}));
    std::unique_ptr<QDialog> Dialog(NewRecordColumnsDialog(nullptr, R, PreselectedRecordColumns(R)));
    const QString Info = Dialog->findChild<QLabel *>("RecordInfo_UILabel")->text();
    QVERIFY2(Info.contains(QString::fromUtf8("66.73\u00B0 S, 0.5\u00B0 W")), qPrintable(Info));
    QCOMPARE(CoordinatesText(12.5, 100), std::string("12.5\u00B0 N, 100\u00B0 E"));
    // Its "Draw against" offers the age and depth columns; the record's own choice at first.
    auto *XColumn = Dialog->findChild<QComboBox *>("XColumn_UIComboBox");
    QCOMPARE(XColumn->count(), 4);
    QCOMPARE(RecordXChoiceOf(Dialog.get()).Column, std::string());
    XColumn->setCurrentIndex(XColumn->findData("age_14C"));
    QCOMPARE(RecordXChoiceOf(Dialog.get()).Column, std::string("age_14C"));
    // The published EPICA Dome C record's bag number is not checked either.
    const QString Edc = QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/archive/noaa-legacy/edc3deuttemp2007_utf8.txt");
    if (!QFile::exists(Edc))
        QSKIP("the published EPICA Dome C record is not on this machine");
    const TRecord E = ReadRecordFile(Edc.toStdString());
    const std::vector<TRecordColumnRef> Checked = PreselectedRecordColumns(E);
    QVERIFY(!Checked.empty());
    for (const TRecordColumnRef Ref : Checked)
        QVERIFY2(!IndexLikeColumn(E.Tables[Ref.Table].Columns[Ref.Column]),
                 E.Tables[Ref.Table].Columns[Ref.Column].Name.c_str());
}

void TestRecords::perColumnCaptionsRoundTrip()
{
    TFolder Folder;
    testutil::WriteFile(SettingsPath(), "[Record 1]\nFile = " + Folder.Path("core.txt") +
                                            "\nColumns = co2, d18O\nCaption = Carbon\nCaption2 = Oxygen\n");
    TDialogsScope Dialogs;
    auto Captions = [](TProgramWindows &W) {
        const TChart &M = W.Form1->Chart1->Model();
        return QStringList{QString::fromStdString(M.Series(7)->Identifier()),
                           QString::fromStdString(M.Series(8)->Identifier())};
    };
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    QCOMPARE(Captions(W), (QStringList{"Carbon", "Oxygen"}));
    // A save writes each column in a section of its own, with its Caption; both files read
    // back give the same captions.
    const QString Written = Folder.Dir.filePath("written.ini");
    WriteViewSettingsFile(*W.Form1, Written.toStdString());
    QVERIFY(W.Form1->SaveSettings());
    for (const QString &Path : {Written, SettingsPath()}) {
        const QString Text = ReadText(Path);
        QVERIFY2(Text.contains(QRegularExpression("\\[Record 2\\]\\n[^\\[]*Caption *= Oxygen\\n")), qPrintable(Text));
        QVERIFY2(!Text.contains(QRegularExpression("Caption2 *= Oxygen")), qPrintable(Text));
        SetProgramArguments(std::vector<std::string>{"/ini", Path.toStdString()});
        TProgramWindows Again;
        QVERIFY(StartProgram(Again));
        QCOMPARE(Captions(Again), (QStringList{"Carbon", "Oxygen"}));
    }
    QVERIFY(Dialogs->Errors.empty());
}

void TestRecords::whichXEachSeriesIsOnIsSaid()
{
    TStarted P;
    QVERIFY(P.Start());
    TChooserScope Chooser({"co2"});
    QVERIFY(P.Form().AddRecordFile(P.Folder.Path("core.txt")));
    TForm1 &F = P.Form();
    auto Note = [&F](int I) {
        return I < 7 ? F.Legend[I]->Note() : F.Panel3->findChildren<TqxLegendElement *>().front()->Note();
    };
    auto Header = [&P] {
        const QString Csv = P.Folder.Dir.filePath("plotted.csv");
        SavePlottedData(*P.Form().Chart1, Csv.toStdString());
        return ReadText(Csv).split('\n').first().split(',');
    };
    // Age of ice: the seven on their ice age; the record on its gas age, which it says in the
    // window and in a figure.
    for (const int I : {0, 5, 6}) {
        QCOMPARE(Note(I), std::string());
        QCOMPARE(F.SeriesFigureNote(I), std::string());
    }
    QCOMPARE(Note(7), std::string("on gas age (age_gas): no ice age in its file"));
    QCOMPARE(F.SeriesFigureNote(7), Note(7));
    QCOMPARE(F.SeriesAnalysisXName(7), std::string("gas age [age_gas]"));

    // Age of air: the temperature and dust files have none: on their ice age, and said.
    F.RadioGroup1->SetItemIndex(2);
    QCOMPARE(Note(0), std::string());
    QCOMPARE(F.SeriesFigureNote(0), std::string());
    for (const int I : {5, 6}) {
        QCOMPARE(Note(I), std::string("on ice age: no air age in its file"));
        QCOMPARE(F.SeriesFigureNote(I), Note(I));
        QCOMPARE(F.SeriesAnalysisXName(I), std::string("age of ice"));
    }
    QCOMPARE(Note(7), std::string("against age_gas (gas age)"));
    QCOMPARE(F.SeriesFigureNote(7), std::string());
    QCOMPARE(F.SeriesAnalysisXName(7), std::string());
    // The table's x headers name the x each series is drawn against.
    const QStringList H = Header();
    QVERIFY2(H.contains("Age of Air (yr BP) [CO2 (ppmv)]"), qPrintable(H.join(" | ")));
    QVERIFY2(H.contains(QString::fromUtf8("Age of Ice (yr BP) [Delta T (K) \u00D7 10 + 250]")), qPrintable(H.join(" | ")));
    QVERIFY2(H.contains("Age of Air [age_gas] (yr BP) [co2 (ppm) - Test Dome]"), qPrintable(H.join(" | ")));
}

namespace {

// A record in the NOAA template layout with an age column and Values value columns v0, v1, ...
// over three rows.
std::string WideRecord(int Values)
{
    std::string Text = "# Wide core\n# Variables\n##age\tage,,,cal yr BP,,,,,N\n";
    for (int I = 0; I < Values; ++I)
        Text += "##v" + std::to_string(I) + "\tvalue,,,permil,,,,,N\n";
    Text += "# Data:\nage";
    for (int I = 0; I < Values; ++I)
        Text += "\tv" + std::to_string(I);
    for (int Row = 0; Row < 3; ++Row) {
        Text += "\n" + std::to_string(100 * Row);
        for (int I = 0; I < Values; ++I)
            Text += "\t" + std::to_string(Row + I);
    }
    return Text + "\n";
}

} // namespace

void TestRecords::manyColumnsWithoutChoice_refusedWithCountAndHint_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("chosen"); // every column named with /columns
    QTest::addColumn<bool>("refused");
    QTest::newRow("500 columns") << 500 << false << false;
    QTest::newRow("501 columns") << 501 << false << true;
    QTest::newRow("2000 columns, chosen") << 2000 << true << false;
}

// More than a few hundred columns of one /add are refused unless chosen: the message gives the
// count and how to choose.
void TestRecords::manyColumnsWithoutChoice_refusedWithCountAndHint()
{
    QFETCH(int, values);
    QFETCH(bool, chosen);
    QFETCH(bool, refused);
    const std::string Wide = WideRecord(values);
    TSampleFolder Folder({{"wide.txt", Wide.c_str()}});
    std::vector<std::string> Arguments{"/add", Folder.Path("wide.txt")};
    if (chosen) {
        std::string List;
        for (int I = 0; I < values; ++I)
            List += (I ? ",v" : "v") + std::to_string(I);
        Arguments.insert(Arguments.end(), {"/columns", List});
    }
    SetProgramArguments(Arguments);
    TDialogsScope Dialogs;
    TProgramWindows W;
    QCOMPARE(!StartProgram(W), refused);
    if (refused) {
        QVERIFY(!Dialogs->Errors.empty());
        const std::string &E = Dialogs->Errors.back();
        QVERIFY2(E.find("wide.txt: " + std::to_string(values) + " value columns") != std::string::npos, E.c_str());
        QVERIFY2(E.find("/columns") != std::string::npos && E.find("500") != std::string::npos, E.c_str());
    } else {
        QCOMPARE(W.Form1->Chart1->Model().SeriesCount(), 7 + values);
    }
}

void TestRecords::addedColumns_takeColoursNotShown_data()
{
    QTest::addColumn<QString>("deltaAgeIce"); // its colour in the settings, "$BBGGRR"
    QTest::newRow("palette's sky blue") << "$E9B456";
    QTest::newRow("sky blue a step off") << "$E8B557";
}

// With the seven series in the palette's colours (data/colourblind.ini), the columns of the
// NEEM aerosol record take colours apart from every colour shown and from each other: the
// palette's one colour left, then the colours farthest from those in use.
void TestRecords::addedColumns_takeColoursNotShown()
{
    QFETCH(QString, deltaAgeIce);
    const QString Archive = qEnvironmentVariableIsSet("ICECORE_ARCHIVE_DATA")
                                ? qEnvironmentVariable("ICECORE_ARCHIVE_DATA")
                                : QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/archive");
    const std::string Neem = (Archive + "/pangaea/neem2011s1_aerosol_sigl2022.tab").toStdString();
    if (!QFile::exists(QString::fromStdString(Neem)))
        QSKIP("the published NEEM aerosol record is not on this machine");
    std::string Ini = testutil::ReadFile(QStringLiteral(ICECORE_SOURCE_DIR "/data/colourblind.ini"));
    const auto At = Ini.find("$E9B456");
    QVERIFY(At != std::string::npos);
    Ini.replace(At, 7, deltaAgeIce.toStdString());
    TFolder Folder;
    testutil::WriteFile(QString::fromStdString(Folder.Path("colours.ini")), Ini);
    SetProgramArguments(std::vector<std::string>{"/ini", Folder.Path("colours.ini"), "/add", Neem});
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    const TChart &M = W.Form1->Chart1->Model();
    QCOMPARE(M.SeriesCount(), 7 + 12);
    QCOMPARE(M.Series(7)->SeriesColor(), RGBColor(240, 228, 66)); // the palette's yellow
    for (int I = 7; I < M.SeriesCount(); ++I)
        for (int J = 0; J < I; ++J) {
            const double D = TqxRecordColours::Distance(M.Series(I)->SeriesColor(), M.Series(J)->SeriesColor());
            QVERIFY2(D >= TqxRecordColours::SameColour,
                     qPrintable(QString("%1 and %2 look alike (%3)")
                                    .arg(QString::fromStdString(M.Series(I)->Identifier()),
                                         QString::fromStdString(M.Series(J)->Identifier()))
                                    .arg(D)));
        }
}

// Five hundred added columns: the window keeps a size the screen holds, the seven series'
// entries in view, and the last added entry can be scrolled to.
void TestRecords::hundredsOfEntries_legendStaysInTheWindow()
{
    const std::string Wide = WideRecord(500);
    TSampleFolder Folder({{"wide.txt", Wide.c_str()}});
    SetProgramArguments(std::vector<std::string>{"/add", Folder.Path("wide.txt")});
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TForm1 &Form = *W.Form1;
    Form.resize(1280, 800);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QVERIFY2(Form.minimumSizeHint().height() <= 800, qPrintable(QString::number(Form.minimumSizeHint().height())));
    QVERIFY(Form.height() <= 800);
    auto *Area = Form.findChild<QScrollArea *>("RecordEntries_UIScrollArea");
    QVERIFY(Area);
    const auto Entries = Form.Panel3->findChildren<TqxLegendElement *>();
    QCOMPARE(Entries.size(), 500);
    auto InWindow = [&Form](const QWidget *W) {
        const QRect R(W->mapTo(&Form, QPoint(0, 0)), W->size());
        return W->isVisible() && Form.rect().contains(R);
    };
    QVERIFY(InWindow(Form.Legend[0]) && InWindow(Form.Legend[6]) && InWindow(Form.SetChartProperties_UIButton));
    QVERIFY(Area->height() > 40);
    TqxLegendElement *Last = Form.findChild<TqxLegendElement *>("Record_499_UIqxLegendElement");
    QVERIFY(Last);
    Area->ensureWidgetVisible(Last);
    const QRect Seen(Last->mapTo(Area->viewport(), QPoint(0, 0)), Last->size());
    QVERIFY2(Area->viewport()->rect().contains(Seen), qPrintable(QString("%1 %2").arg(Seen.y()).arg(Seen.height())));
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
