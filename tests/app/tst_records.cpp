// Archive records beside the Vostok records, as a user adds them: the column choice, the
// legend entries after the seven, the axes, the stack, the plotted data table with its gaps,
// removal, the settings file's [Record N] sections and /add on the command line.
#include "AppSettings.h"
#include "DescribeRecord.h"
#include "Program.h"
#include "RecordColumns.h"
#include "ScriptedDialogs.h"
#include "SampleFolder.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxChartProperties.h"
#include "qxPlottedData.h"
#include "qxRecordReader.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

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

struct TFolder : TSampleFolder {
    TFolder() : TSampleFolder({{"core.txt", TemplateRecord}}) {}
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
    void cancelledOrUnreadable();
    void settingsAndCommandLineAddAtStart();
    void listedTablesAreLoadedOnRequest();
    void describeLines();
    void columnWindowOffersNumericColumns();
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
            Got += QString::fromStdString(R.File + "|" + R.Columns + ";");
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
    QCOMPARE(Legend->Note(), std::string("against age_gas (gas age)"));
    QCOMPARE(P.Form().SeriesXCaption(7), std::string("Gas age [age_gas] (yr BP)"));
    P.Form().RadioGroup1->SetItemIndex(2);
    QCOMPARE(P.Form().SeriesXCaption(7), std::string("Age of Air (yr BP)"));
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
    QVERIFY2(Lines.contains("column\t1\t5\tnote\t\ttext\t0\t0\t\t"), qPrintable(Lines.join('\n')));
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

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
