// The program as a user starts it: the main window on a folder of data files, with the
// settings file beside the executable.
#include "AnalyseWindow.h"
#include "Program.h"
#include "ScriptedDialogs.h"
#include "SeriesValues.h"
#include "TestInput.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxChartInteraction.h"
#include "qxNumText.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <qcustomplot.h>

// Both types are used as Qt Test data columns, which hold their values in QVariant and so need the
// metatype.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(TPropertiesDialog)

namespace {

using testutil::HoverAt;
using testutil::SendWheel;

const char *const DataFiles[] = {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"};

// The settings file sits beside the test executable and not in the temporary data folder. All
// tests therefore share this one path, and a file left there would change the next start.
QString SettingsPath()
{
    return QCoreApplication::applicationDirPath() + "/tst_mainwindow.ini";
}

// A working folder with the sample data files; the process works in it while it lives.
struct TDataFolder {
    QTemporaryDir Dir;
    // The initialiser runs before the constructor's body changes the current directory, so Old
    // holds the folder the process came from.
    QString Old = QDir::currentPath();
    TDataFolder()
    {
        // The tests work on copies, so they can remove, replace or extend a data file without
        // touching the sources.
        for (const char *Name : DataFiles)
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Dir.filePath(Name));
        QDir::setCurrent(Dir.path());
    }
    // The body of the destructor runs before the members are destroyed, so the process has left
    // the temporary folder by the time QTemporaryDir deletes it.
    ~TDataFolder() { QDir::setCurrent(Old); }
    QString Path(const char *Name) const { return Dir.filePath(Name); }
};

// The program started on the sample data with scripted dialogs.
struct TStartedProgram {
    // The order of the members is also the order of lifetime. The windows are declared last and so
    // destroyed first, while the scripted dialogs and the data folder still exist.
    TDataFolder Folder;
    TDialogsScope Dialogs;
    TProgramWindows W;
    // Building this object only prepares the folder and the dialogs. A test can still write
    // settings, alter data files or read ahead before it calls Start.
    bool Start(TPropertiesDialog When = TPropertiesDialog::AtOnce) { return StartProgram(W, When); }
};

// Puts the published records in the data folder under the program's file names.
void UseRealRecords(const QString &Real, TDataFolder &Folder)
{
    for (auto [From, To] : {std::pair{"vostok.icecore.co2", "vostok_icecore_co2.txt"},
                            std::pair{"deutnat.txt", "vostok_icecore_deutnat.txt"},
                            std::pair{"dustnat.txt", "vostok_icecore_dustnat.txt"}}) {
        // QFile::copy does not overwrite an existing file, so the sample copy has to go first.
        QFile::remove(Folder.Path(To));
        QVERIFY(QFile::copy(Real + "/" + From, Folder.Path(To)));
    }
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // The suite's own arguments are not the program's switches.
    void initTestCase() { SetProgramArguments(std::vector<std::string>{}); }
    // Qt Test calls init before and cleanup after every test function and every data row, so each
    // row begins without a settings file even if the one before it returned early on a failure.
    void init() { QFile::remove(SettingsPath()); }
    void cleanup() { QFile::remove(SettingsPath()); }

    void noSettingsFile_startsWithBuiltInDefaults();
    void settingsFile_displayValues();
    void publishedRecords_everySeriesDraws();
    void startFailure_reportsAndCreatesNoWindow_data();
    void startFailure_reportsAndCreatesNoWindow();
    void badDataFile_clearMessageWithoutBlocking_data();
    void badDataFile_clearMessageWithoutBlocking();
    void windows1252Caption_readsRight();
    void settingsFileNotRegular_reportedAtStart_data();
    void settingsFileNotRegular_reportedAtStart();
    void axisChoice_refillsAndRetitles();
    void legend_togglesRecoloursAndOpensDialog();
    void dialogScaling_refillsSelectedSeriesOncePerChange_data();
    void dialogScaling_refillsSelectedSeriesOncePerChange();
    void propertiesDialog_madeOnceChartShown();
    void publishedRecords_readoutNamesPointUnderCursor_data();
    void publishedRecords_readoutNamesPointUnderCursor();
    void zoom_keptInModelUntilAxisChoice();
    void zoom_showsInAxesPageWhenAxisLoaded();
    void start_fillsEachSeriesOnce_data();
    void start_fillsEachSeriesOnce();
    void stacked_startValueFromSettings_data();
    void stacked_startValueFromSettings();
    void stacked_checkBoxSwitchesChartAndKeepsPanelsReadable();
    void menuBar_entriesDoWhatTheControlsDo();
    void ageLabels_inKaFromSettingsAndSwitch_data();
    void ageLabels_inKaFromSettingsAndSwitch();
    void publishedRecords_co2TableHoldsTheDrawnPoints();
    void seriesWithoutPoints_saidInLegendAndStatusLine();
    void stack_drawsStretchedQuantitiesAsMeasured_data();
    void stack_drawsStretchedQuantitiesAsMeasured();
};

void TestMainWindow::noSettingsFile_startsWithBuiltInDefaults()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    const TChart &M = F.Chart1->Model();
    QCOMPARE(F.windowTitle(), QString("Ice Core Data"));
    QCOMPARE(F.size(), QSize(841, 466));
    QCOMPARE(M.Title().Lines(), std::vector<std::string>{"Ice Core Data - Vostok"});
    QCOMPARE(M.LeftAxis().TitleCaption(), std::string("Just some numbers - see series"));
    QCOMPARE(M.BottomAxis().TitleCaption(), std::string("Years BP (yr)"));
    // Item 0 is the depth, 1 the age of the ice and 2 the age of the air; the program starts on 1.
    QCOMPARE(F.RadioGroup1->ItemIndex(), 1);
    QCOMPARE(F.RadioGroup1->Button(2)->text(), QString("Age of Air (yr BP) CO2 "));
    QCOMPARE(F.Label1->text(), QString("deltaT * 10 + 250"));
    QCOMPARE(F.Label2->text(), QString("Dust * 100 + 200"));
    QCOMPARE(F.SetChartProperties_UIButton->text(), QString("Set Chart Properties"));

    const QStringList Captions = {"CO2 (ppmv)",     "d-Depth (cm/yr)", "Delta AgeIce (yr)", "Delta AgeAir (yr)",
                                  "Delta Air (yr)", "Delta T (K)",     "Dust (ppm)"};
    // These are the colours of the built-in settings as TColor numbers, with blue in the highest
    // byte: 0x0010FF is red FF, green 10, blue 00.
    const TColor Colours[] = {0xFF00F0, 0x0010FF, 0xFF0F0F, 0x0030FF, 0x0010FF, 0x0030FF, 0x00C0FF};
    QCOMPARE(M.SeriesCount(), 7);
    for (int I = 0; I < 7; ++I) {
        const TqxLegendElement *L = F.Legend[static_cast<std::size_t>(I)];
        const TLineSeries *S = M.Series(I);
        QCOMPARE(L->Series_UICheckBox->text(), Captions[I]);
        QCOMPARE(S->Identifier(), Captions[I].toStdString());
        QCOMPARE(S->SeriesColor(), Colours[I]);
        QCOMPARE(L->Series_Color_UIPanel->Color(), Colours[I]);
        QCOMPARE(L->SeriesIndex, I);
        // Series 4, "Delta Air (yr)", is the one hidden at the start. It is filled like the
        // others, as the count below shows, and its check box agrees with the model.
        QCOMPARE(S->Active(), I != 4);
        QCOMPARE(L->Series_UICheckBox->isChecked(), I != 4);
        QVERIFY2(S->Count() > 100, qPrintable(Captions[I]));
    }
    // The temperature series shows the scaled temperature against the age of the ice.
    const TLineSeries &T = *M.Series(5);
    // The series holds the stretched value and the record the measured one: a measured 0.22 is
    // drawn at 0.22 * 10 + 250 = 252.2.
    QCOMPARE(T.YValue(0), F.DeltaTFile->Record(0).DeltaTS * 10 + 250);
    QCOMPARE(T.XValue(0), F.DeltaTFile->Record(0).IceAge);
    QVERIFY(F.VolcanoFile->RecordCount() > 0);
    QVERIFY(P.Dialogs->Errors.empty());
}

void TestMainWindow::settingsFile_displayValues()
{
    TDataFolder Folder;
    TDialogsScope Dialogs;
    // The file is written before StartProgram, which reads it. It sets only a few keys, and
    // "Display = true" is expected to hide the CO2 series, as true does not count as yes.
    testutil::WriteFile(SettingsPath(), "[Series CO2]\nDisplay = true\n[Series DeltaAge]\nDisplay = YES\n"
                                        "[Series dust]\ncolor = 255\n");
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    const TChart &M = W.Form1->Chart1->Model();
    QVERIFY(!M.Series(0)->Active());
    QVERIFY(!W.Form1->Legend[0]->Series_UICheckBox->isChecked());
    QVERIFY(!M.Series(4)->Active());
    // The colour was given in decimal: 255 fills only the lowest byte, which is red.
    QCOMPARE(M.Series(6)->SeriesColor(), clRed);
    QCOMPARE(W.Form1->Legend[6]->Series_Color_UIPanel->Color(), clRed);
}

void TestMainWindow::publishedRecords_everySeriesDraws()
{
    const QString Real = testutil::RealDataDir();
    // Without the published records the test is skipped and not failed, since the sample files do
    // not have the record counts checked below.
    if (Real.isEmpty())
        QSKIP("the published records are not on this machine (set ICECORE_REAL_DATA to their folder)");
    TDataFolder Folder;
    for (auto [From, To] : {std::pair{"vostok.icecore.co2", "vostok_icecore_co2.txt"},
                            std::pair{"deutnat.txt", "vostok_icecore_deutnat.txt"},
                            std::pair{"dustnat.txt", "vostok_icecore_dustnat.txt"}}) {
        QFile::remove(Folder.Path(To));
        QVERIFY(QFile::copy(Real + "/" + From, Folder.Path(To)));
    }
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    const TChart &M = W.Form1->Chart1->Model();
    QCOMPARE(W.Form1->CO2File->RecordCount(), 363);
    QCOMPARE(M.Series(0)->Count(), 363);
    // The expected counts belong to the published files: 3311 points of temperature and 522 of
    // dust. They change only if other files are used.
    QCOMPARE(M.Series(5)->Count(), 3311);
    QCOMPARE(M.Series(6)->Count(), 522);
    for (int I = 0; I < 7; ++I)
        QVERIFY(M.Series(I)->Count() > 300);
}

void TestMainWindow::startFailure_reportsAndCreatesNoWindow_data()
{
    QTest::addColumn<QString>("remove");
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<std::string>("co2Tail");
    QTest::addColumn<QString>("message");
    // The same whether the data files were read ahead on workers (as the program starts) or
    // are read by the load sequence itself.
    QTest::addColumn<bool>("readAhead");
    // Each failure is listed twice, once for either way of reading, which gives six rows. The
    // message must be the same in both.
    for (const bool ReadAhead : {false, true}) {
        const char *const How = ReadAhead ? ", files read ahead" : "";
        QTest::addRow("missing volcano file%s", How)
            << "Greenland_volcano.txt" << std::string() << std::string()
            << "Greenland_volcano.txt: File not found (looked for in the folder " << ReadAhead;
        QTest::addRow("colour that is not an integer%s", How)
            << QString() << std::string("[Series CO2]\ncolor = xyz\n") << std::string()
            << "tst_mainwindow.ini, section [Series CO2], key color: 'xyz' is not a valid integer value" << ReadAhead;
        // The row has the four fields the file needs, so it is taken as data and fails on the
        // decimal comma. The %1 is replaced by the line number in the test, where the length of
        // the file is known.
        QTest::addRow("bad number in a data row%s", How)
            << QString() << std::string() << std::string("3400\t425000\t423000\t1,5\n")
            << "vostok_icecore_co2.txt, line %1: '1,5' is not a valid floating point value" << ReadAhead;
    }
}

void TestMainWindow::startFailure_reportsAndCreatesNoWindow()
{
    QFETCH(QString, remove);
    QFETCH(std::string, settings);
    QFETCH(std::string, co2Tail);
    QFETCH(QString, message);
    TDataFolder Folder;
    if (!remove.isEmpty())
        QVERIFY(QFile::remove(Folder.Path(remove.toLatin1().constData())));
    if (!settings.empty())
        testutil::WriteFile(SettingsPath(), settings);
    if (!co2Tail.empty()) {
        const std::string Co2 = testutil::ReadFile(Folder.Path("vostok_icecore_co2.txt"));
        testutil::WriteFile(Folder.Path("vostok_icecore_co2.txt"), Co2 + co2Tail);
        message = message.arg(std::count(Co2.begin(), Co2.end(), '\n') + 1);
    }
    TDialogsScope Dialogs;
    QFETCH(bool, readAhead);
    // Reading ahead has to come after the files were removed or altered and before the start that
    // uses the results.
    if (readAhead)
        PreloadDataFiles();
    TProgramWindows W;
    QVERIFY(!StartProgram(W));
    QVERIFY(!W.Form1);
    QVERIFY(!W.Properties);
    QCOMPARE(Dialogs->Errors.size(), std::size_t(1));
    // Only the beginning is compared, because the message for a missing file goes on with the path
    // of the temporary folder.
    QVERIFY2(QString::fromStdString(Dialogs->Errors[0]).startsWith(message), Dialogs->Errors[0].c_str());
    // A start that failed must leave nothing on the screen, so this looks at all top-level widgets
    // of the application and not just at the two held in W.
    for (QWidget *Top : QApplication::topLevelWidgets())
        QVERIFY(!Top->isVisible());
}

void TestMainWindow::badDataFile_clearMessageWithoutBlocking_data()
{
    // What stands in place of vostok_icecore_co2.txt: a FIFO, a folder, or the sample file
    // with bytes appended ("tail") or replacing it ("whole").
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("fifo") << "fifo" << std::string() << "vostok_icecore_co2.txt is a named pipe (FIFO), not a data file";
    QTest::newRow("folder") << "folder" << std::string() << "vostok_icecore_co2.txt is a folder, not a data file";
    // The length is passed because the text contains a NUL, where a conversion from a plain C
    // string would stop. The 26 bytes are 19 up to the last tab, then "28", the NUL, "4.7" and the
    // newline. The literal is split because "\04" would be read as one octal escape.
    QTest::newRow("nul bytes in a row") << "tail" << std::string("3400\t425000\t423000\t28\0" "4.7\n", 26)
                                        << "vostok_icecore_co2.txt, line %1: '28\\04.7' is not a valid floating point value";
    // The literal is split so that the hexadecimal escape ends after 01; written together, the 8
    // would become part of it.
    QTest::newRow("ctrl bytes in a row") << "tail" << std::string("3400\t425000\t423000\t2\x01" "8\n")
                                         << "vostok_icecore_co2.txt, line %1: '2\\x018' is not a valid floating point value";
    // Twelve bytes: the little-endian byte order mark FF FE, then "1", a space, "2", carriage
    // return and line feed at two bytes each. The message names no line, as the file is refused as
    // a whole.
    QTest::newRow("utf-16") << "whole" << std::string("\xFF\xFE" "1\0 \0" "2\0\r\0\n\0", 12)
                            << "vostok_icecore_co2.txt is UTF-16 text; save it as UTF-8 or ASCII";
    // 1e308 is a valid double, so the number is read without trouble and it is the check of the
    // drawable range that refuses it.
    QTest::newRow("value beyond the drawable range")
        << "tail" << std::string("3400\t425000\t423000\t1e308\n")
        << "vostok_icecore_co2.txt, line %1: '1e308' is beyond the range the chart can draw";
    // The field has 100 characters and the message shows the first 80, followed by an ellipsis.
    QTest::newRow("long bad field cut")
        << "tail" << std::string("3400\t425000\t423000\t") + std::string(100, 'x') + "\n"
        << "vostok_icecore_co2.txt, line %1: '" + QString(80, 'x') + QString::fromUtf8("…") +
               "' is not a valid floating point value";
}

void TestMainWindow::badDataFile_clearMessageWithoutBlocking()
{
    QFETCH(QString, kind);
    QFETCH(std::string, bytes);
    QFETCH(QString, message);
    // The loop makes a new data folder, dialogs and windows in each round, so the second way of
    // reading starts from the same state as the first.
    for (const bool ReadAhead : {false, true}) {
        TDataFolder Folder;
        const QString Co2Path = Folder.Path("vostok_icecore_co2.txt");
        const std::string Co2 = testutil::ReadFile(Co2Path);
        // The sample file must go first, because mkfifo and mkdir fail when the name is already
        // taken.
        QVERIFY(QFile::remove(Co2Path));
        if (kind == "fifo")
            QVERIFY(::mkfifo(Co2Path.toLocal8Bit().constData(), 0600) == 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(Co2Path));
        else if (kind == "whole")
            testutil::WriteFile(Co2Path, bytes);
        else
            testutil::WriteFile(Co2Path, Co2 + bytes);
        // Only the "tail" rows carry a %1. The other kinds are refused as a whole, so their
        // message is used as it stands.
        const QString Expected =
            kind == "tail" ? message.arg(std::count(Co2.begin(), Co2.end(), '\n') + 1) : message;

        TDialogsScope Dialogs;
        if (ReadAhead)
            PreloadDataFiles();
        TProgramWindows W;
        QVERIFY(!StartProgram(W));
        QVERIFY(!W.Form1);
        QCOMPARE(Dialogs->Errors.size(), std::size_t(1));
        // The whole message is compared here, which also shows that no folder or other detail is
        // added to it.
        QCOMPARE(QString::fromStdString(Dialogs->Errors[0]), Expected);
    }
}

void TestMainWindow::windows1252Caption_readsRight()
{
    TDataFolder Folder;
    // The byte B0 is the degree sign in Windows-1252 and is not valid UTF-8 on its own, so the
    // reader has to fall back to the older encoding. The literal is split because C is a
    // hexadecimal digit and would be taken into the escape.
    testutil::WriteFile(SettingsPath(), "[Series DeltaT]\r\ncaption = Delta T (\xB0" "C)\r\n");
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    QCOMPARE(W.Form1->Legend[5]->Series_UICheckBox->text(), QString::fromUtf8("Delta T (°C)"));
}

void TestMainWindow::settingsFileNotRegular_reportedAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "a folder";
    QTest::newRow("named pipe") << "a named pipe (FIFO)";
}

void TestMainWindow::settingsFileNotRegular_reportedAtStart()
{
    QFETCH(QString, kind);
    TDataFolder Folder;
    const QString Path = SettingsPath();
    // init uses QFile::remove, which does not remove a folder, so one left by an interrupted run
    // is cleared here.
    QDir().rmdir(Path);
    if (kind == "a folder")
        QVERIFY(QDir().mkdir(Path));
    else
        QVERIFY(::mkfifo(Path.toLocal8Bit().constData(), 0600) == 0);
    TDialogsScope Dialogs;
    TProgramWindows W;
    // The result is stored and the path cleared before the first check. A failing check returns at
    // once and would otherwise leave the folder or the pipe in the way of the following tests.
    const bool Started = StartProgram(W);
    QDir().rmdir(Path);
    // rmdir clears the folder and remove clears the pipe; for either row one of the two calls
    // finds nothing it can delete.
    QFile::remove(Path);
    QVERIFY(!Started);
    QVERIFY(!W.Form1);
    QCOMPARE(Dialogs->Errors.size(), std::size_t(1));
    const QString Error = QString::fromStdString(Dialogs->Errors[0]);
    QCOMPARE(Error, "cannot read settings file " + Path + ": is " + kind);
}

void TestMainWindow::axisChoice_refillsAndRetitles()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    const TChart &M = F.Chart1->Model();
    // Taken while the age of the ice is chosen, to compare with what the series holds once the age
    // of the air is chosen.
    const QList<double> DeltaTAgeOfIce = Xs(*M.Series(5));

    F.RadioGroup1->Button(0)->click();
    QCOMPARE(M.BottomAxis().TitleCaption(), std::string("Depth (m)"));
    // The dust record has no depth, so its series is left empty and not filled with some other
    // quantity.
    QCOMPARE(M.Series(6)->Count(), 0);
    QCOMPARE(M.Series(0)->XValue(0), F.CO2File->Record(0).Depth);
    QCOMPARE(M.Series(4)->XValue(0), F.CO2File->Record(0).Depth); // hidden series refilled too

    F.RadioGroup1->Button(2)->click();
    QCOMPARE(M.BottomAxis().TitleCaption(), std::string("Years BP (yr)"));
    QCOMPARE(M.Series(0)->XValue(0), F.CO2File->Record(0).AirAge);
    // The temperature series falls back on the age of the ice, so its x values must equal those
    // saved at the start.
    QCOMPARE(Xs(*M.Series(5)), DeltaTAgeOfIce); // no age of air in that file
    QVERIFY(M.Series(6)->Count() > 0);
    QCOMPARE(M.Title().Lines(), std::vector<std::string>{"Ice Core Data - Vostok"});

    F.RadioGroup1->Button(1)->click();
    QCOMPARE(M.Series(0)->XValue(0), F.CO2File->Record(0).IceAge);
}

void TestMainWindow::legend_togglesRecoloursAndOpensDialog()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    TChart &M = F.Chart1->Model();
    // A range is set by hand first, so that the return to automatic after the click can be seen.
    // Showing or hiding a series resets both horizontal axes.
    M.BottomAxis().SetMinMax(1000, 2000);
    F.Legend[2]->Series_UICheckBox->click();
    QVERIFY(!M.Series(2)->Active());
    QVERIFY(M.BottomAxis().Automatic());
    QVERIFY(M.TopAxis().Automatic());

    // The answers are used in order: the first click gets no colour, as when the user cancels, and
    // the second gets a new one.
    P.Dialogs->ColorAnswers = {std::nullopt, RGBColor(1, 2, 3)};
    QTest::mouseClick(F.Legend[3]->Series_Color_UIPanel, Qt::LeftButton);
    // After the cancelled choice the series still has the colour from the settings.
    QCOMPARE(M.Series(3)->SeriesColor(), TColor(0x0030FF));
    QTest::mouseClick(F.Legend[3]->Series_Color_UIPanel, Qt::LeftButton);
    QCOMPARE(M.Series(3)->SeriesColor(), RGBColor(1, 2, 3));
    QCOMPARE(F.Legend[3]->Series_Color_UIPanel->Color(), RGBColor(1, 2, 3));

    // The event is sent directly to the check box, in place of a right click. It must open the
    // dialog on the series page with this series selected, without toggling the box.
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    QCoreApplication::sendEvent(F.Legend[6]->Series_UICheckBox, &Menu);
    TqxChartProperties_Form &D = *P.W.Properties;
    QVERIFY(D.isVisible());
    QCOMPARE(D.PageControl1->currentWidget(), D.TabSheet_Series);
    QCOMPARE(D.Series_UIListBox->ItemIndex(), 6);
    QCOMPARE(D.Series_UIListBox->item(6)->text(), QString("Dust (ppm)"));
    QVERIFY(F.Legend[6]->Series_UICheckBox->isChecked());
}

void TestMainWindow::dialogScaling_refillsSelectedSeriesOncePerChange_data()
{
    QTest::addColumn<TPropertiesDialog>("when");
    QTest::newRow("dialog made at the start") << TPropertiesDialog::AtOnce;
    // The program's own start: the window not shown yet, the button makes the dialog.
    QTest::newRow("dialog made when asked for") << TPropertiesDialog::AfterChartShown;
}

void TestMainWindow::dialogScaling_refillsSelectedSeriesOncePerChange()
{
    QFETCH(TPropertiesDialog, when);
    TStartedProgram P;
    QVERIFY(P.Start(when));
    TForm1 &F = *P.W.Form1;
    const TLineSeries &S2 = *F.Chart1->Model().Series(2);
    // The unscaled y values, taken before the dialog has touched anything. Every later step is
    // compared with this list.
    const QList<double> Plain = Ys(S2);

    F.SetChartProperties_UIButton->click();
    QVERIFY(P.W.Properties);
    // The dialog can be reached through a global pointer as well as through the window holder, and
    // both must name the same object.
    QCOMPARE(qxChartProperties_Form, P.W.Properties.get());
    TqxChartProperties_Form &D = *P.W.Properties;
    QVERIFY(D.isVisible());
    QCOMPARE(D.Series_UIListBox->count(), 7);
    QCOMPARE(D.Series_UIListBox->item(0)->text(), QString("CO2 (ppmv)"));
    F.SetChartProperties_UIButton->click(); // a second time: the same handler again

    int Refills = 0;
    const TNotifyEvent Installed = D.Timer1->OnTimer;
    QVERIFY(Installed);
    // The program's handler is wrapped and not replaced: each call is counted and then passed on,
    // so the series is still refilled. A change that fired the timer twice would show as an extra
    // count.
    D.Timer1->OnTimer = [&](QObject *Sender) {
        ++Refills;
        Installed(Sender);
    };
    // Selecting a row is not expected to refill anything; the count is still 1 after the check box
    // has been clicked.
    D.Series_UIListBox->setCurrentRow(2);
    D.SeriesEnableScaling_UICheckBox->click();
    QCOMPARE(Refills, 1);
    QCOMPARE(Ys(S2), Plain); // scale 1, offsets 0

    // The scroll bar runs the other way round, so a scale of 2 is set by a negative position.
    D.SeriesScale_UIScrollBar->SetPosition(-200); // scale 2
    QCOMPARE(Refills, 2);
    QList<double> Doubled;
    for (double Y : Plain)
        Doubled << Y * 2;
    QCOMPARE(Ys(S2), Doubled);

    D.SeriesEnableScaling_UICheckBox->click(); // off: refilled without scaling
    QCOMPARE(Refills, 3);
    QCOMPARE(Ys(S2), Plain);
    // Switching the scaling off must not lose the scale, so ticking the box again is enough to get
    // the doubled values.
    D.SeriesEnableScaling_UICheckBox->click(); // on again: the stored scale is back
    QCOMPARE(Ys(S2), Doubled);

    // After a change of axis the refill uses the current choice.
    F.RadioGroup1->Button(0)->click();
    D.SeriesOffsetCur_UIEdit->setText("10");
    // Point 0 of this series belongs to record 1 and not to record 0. The check is on x, because a
    // refill that still used the old axis choice would put an age here.
    QCOMPARE(S2.XValue(0), F.CO2File->Record(1).Depth);

    // Shown later, the window keeps the one dialog it has.
    F.show();
    // QTRY_VERIFY runs the event loop while it waits, which lets the chart finish its pending
    // redraws. The extra round of events after it gives a second dialog the chance to be made, if
    // there were one.
    QTRY_VERIFY(F.Chart1->RedrawCount() > 1 && !F.Chart1->SyncPending());
    QCoreApplication::processEvents();
    QCOMPARE(P.W.Properties.get(), &D);
    QCOMPARE(qxChartProperties_Form, &D);
}

// As the program starts, the chart properties dialog is made once the chart has been drawn on
// the screen, with the main window's handler of its timer; until then every series has a new
// one's scaling, and the view saved is the same as with the dialog. Settings that give a
// series a scaling have the dialog made at once, holding it.
void TestMainWindow::propertiesDialog_madeOnceChartShown()
{
    QString SavedWithDialog;
    {
        // Each block has a program of its own that is gone at the closing brace, so the next start
        // begins without a dialog.
        TStartedProgram P;
        QVERIFY(P.Start());
        QVERIFY(P.W.Form1->SaveSettings());
        SavedWithDialog = QString::fromStdString(testutil::ReadFile(SettingsPath()));
        // The saved view has to be deleted, or the second program would start from it and not from
        // the built-in settings.
        QFile::remove(SettingsPath());
    }
    {
        TStartedProgram P;
        QVERIFY(P.Start(TPropertiesDialog::AfterChartShown));
        TForm1 &F = *P.W.Form1;
        QVERIFY(!P.W.Properties);
        QVERIFY(!qxChartProperties_Form);
        // Starting without the dialog must not count as a change of the view, and neither must
        // making it later, which is checked again below.
        QVERIFY(!F.ViewChanged());
        QVERIFY(F.SaveSettings());
        // The whole files are compared as text, so a scaling key written in only one of the two
        // cases would fail here.
        QCOMPARE(QString::fromStdString(testutil::ReadFile(SettingsPath())), SavedWithDialog);

        F.show();
        QTRY_VERIFY(P.W.Properties != nullptr);
        QCOMPARE(qxChartProperties_Form, P.W.Properties.get());
        QVERIFY(F.Chart1->RedrawCount() > 1);
        QVERIFY(!F.Chart1->SyncPending());
        QVERIFY(P.W.Properties->Timer1->OnTimer);
        // The dialog has been made but not opened; only the button shows it.
        QVERIFY(!P.W.Properties->isVisible());
        QVERIFY(!F.ViewChanged());
        F.SetChartProperties_UIButton->click();
        QVERIFY(P.W.Properties->isVisible());
        QCOMPARE(P.W.Properties->Series_UIListBox->count(), 7);
    }
    QFile::remove(SettingsPath());
    testutil::WriteFile(SettingsPath(), "[Series CO2]\nScaling = yes\nScale = 2\n");
    {
        TStartedProgram P;
        QVERIFY(P.Start(TPropertiesDialog::AfterChartShown));
        // The window has not been shown in this block, so the dialog can only come from the start
        // itself.
        QVERIFY(P.W.Properties);
        QCOMPARE(qxChartProperties_Form, P.W.Properties.get());
        const TSeriesScaling *Held = P.W.Properties->GetSeriesScaling(0);
        QVERIFY(Held);
        QVERIFY(Held->EnableScaling);
        QCOMPARE(Held->ScaleCur, 2.0);
    }
}

void TestMainWindow::publishedRecords_readoutNamesPointUnderCursor_data()
{
    QTest::addColumn<int>("axisItem");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("nearest");
    QTest::newRow("CO2 against depth") << 0 << 0 << 0 << "CO2 (ppmv): Depth = 149.1, y = 284.7";
    QTest::newRow("CO2 against age of ice") << 1 << 0 << 0 << "CO2 (ppmv): Age of Ice = 5679, y = 284.7";
    QTest::newRow("CO2 against age of air") << 2 << 0 << 0 << "CO2 (ppmv): Age of Air = 2342, y = 284.7";
    // The temperature file has no age of air: its series stays on the age of ice.
    QTest::newRow("temperature with age of air chosen") << 2 << 5 << 100 << "Delta T (K): Age of Ice = 3422, y = 252.2";
}

void TestMainWindow::publishedRecords_readoutNamesPointUnderCursor()
{
    QFETCH(int, axisItem);
    QFETCH(int, series);
    QFETCH(int, point);
    QFETCH(QString, nearest);
    const QString Real = testutil::RealDataDir();
    if (Real.isEmpty())
        QSKIP("the published records are not on this machine (set ICECORE_REAL_DATA to their folder)");
    TDataFolder Folder;
    UseRealRecords(Real, Folder);
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TForm1 &F = *W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    F.RadioGroup1->Button(axisItem)->click();

    TqxChartView &V = *F.Chart1;
    QCustomPlot *Plot = V.Plot();
    const TLineSeries &S = *V.Model().Series(series);
    const double X = S.XValue(point), Y = S.YValue(point);
    // The view is brought up to date with the model before the axes are asked for pixels. It is a
    // function because each zoom moves the point on the screen, so the position has to be worked
    // out again every time.
    const auto PixelOfPoint = [&] {
        V.SyncNow();
        return QPoint(qRound(Plot->xAxis->coordToPixel(X)), qRound(Plot->yAxis->coordToPixel(Y)));
    };
    // Zoom in around the point with the wheel, so that no other series passes within reach.
    SendWheel(Plot, PixelOfPoint(), 8 * 120);
    // A wheel notch is 120 units, so this is another eight notches around the point's new
    // position.
    SendWheel(Plot, PixelOfPoint(), 8 * 120);
    QVERIFY(!V.Model().BottomAxis().Automatic());
    QVERIFY(Plot->axisRect()->rect().contains(PixelOfPoint()));

    HoverAt(Plot, PixelOfPoint());
    const QString Text = F.Readout_UILabel->text();
    // The text starts with the position of the cursor, which depends on rounding to pixels. Only
    // its start and the part about the nearest point are therefore fixed.
    QVERIFY2(Text.startsWith("x = ") && Text.endsWith("   |   " + nearest), qPrintable(Text));
    // The mark on the chart must be on the same point that the text describes.
    QCOMPARE(F.ChartInteraction->MarkedSeries(), series);
    QCOMPARE(F.ChartInteraction->MarkedPoint(), point);
}

void TestMainWindow::zoom_keptInModelUntilAxisChoice()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    TChart &M = F.Chart1->Model();
    QCustomPlot *Plot = F.Chart1->Plot();
    QVERIFY(F.Readout_UILabel->geometry().top() >= F.Chart1->geometry().bottom());

    // Two notches of the wheel over the middle of the plot zoom both axes at once.
    SendWheel(Plot, Plot->axisRect()->rect().center(), 240);
    // The model holds the range shown, where the Axes page reads it.
    QVERIFY(!M.BottomAxis().Automatic());
    QVERIFY(!M.LeftAxis().Automatic());
    F.Chart1->SyncNow();
    // The model and the plot must agree on the zoomed range. If only the plot had it, the next
    // sync from the model would undo the zoom.
    QCOMPARE(M.BottomAxis().Minimum(), Plot->xAxis->range().lower);
    QCOMPARE(M.BottomAxis().Maximum(), Plot->xAxis->range().upper);
    QCOMPARE(M.LeftAxis().Minimum(), Plot->yAxis->range().lower);
    QCOMPARE(M.LeftAxis().Maximum(), Plot->yAxis->range().upper);
    const double LeftMin = M.LeftAxis().Minimum();

    // Another quantity on the horizontal axis: its range is automatic again; the left axis keeps its zoom.
    F.RadioGroup1->Button(0)->click();
    QVERIFY(M.BottomAxis().Automatic());
    QVERIFY(M.TopAxis().Automatic());
    QVERIFY(!M.LeftAxis().Automatic());
    QCOMPARE(M.LeftAxis().Minimum(), LeftMin);
}

void TestMainWindow::start_fillsEachSeriesOnce_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("files read by the load sequence") << false;
    QTest::newRow("files read ahead on a worker thread") << true;
}

void TestMainWindow::start_fillsEachSeriesOnce()
{
    QFETCH(bool, readAhead);
    // Holds the x and then the y values of each series in turn, so one comparison covers all
    // series, their order and their points.
    QList<QList<double>> Direct;
    {
        // This first program is the reference and reads its files during the start. It is
        // destroyed before the second one is made.
        TStartedProgram P;
        QVERIFY(P.Start());
        const TChart &M = P.W.Form1->Chart1->Model();
        for (int I = 0; I < M.SeriesCount(); ++I)
            Direct << Xs(*M.Series(I)) << Ys(*M.Series(I));
    }
    TStartedProgram P;
    // P has to exist already, because its constructor makes the data folder the current directory
    // in which the files are looked for.
    if (readAhead)
        PreloadDataFiles();
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    const TChart &M = F.Chart1->Model();
    QCOMPARE(M.SeriesCount(), 7);
    QList<QList<double>> Got;
    for (int I = 0; I < M.SeriesCount(); ++I)
        Got << Xs(*M.Series(I)) << Ys(*M.Series(I));
    QCOMPARE(Got, Direct);
    // Seven series, each filled once; selecting the axis they were filled for refills none.
    QCOMPARE(F.CO2File->FillCount() + F.DeltaTFile->FillCount() + F.DustFile->FillCount() + F.VolcanoFile->FillCount(),
             7);
    QCOMPARE(F.CO2File->RecordCount() > 0, true);
}

void TestMainWindow::zoom_showsInAxesPageWhenAxisLoaded()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    TqxChartProperties_Form &D = *P.W.Properties;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const TChart &M = F.Chart1->Model();
    QCustomPlot *Plot = F.Chart1->Plot();
    SendWheel(Plot, Plot->axisRect()->rect().center(), 240);
    QVERIFY(!M.LeftAxis().Automatic());

    // The first show loads the selected axis, "Left", with the zoomed range.
    F.SetChartProperties_UIButton->click();
    QVERIFY(!D.CheckBox_AxisAutomatic->Checked());
    // The page shows numbers as text, so the expected value goes through the same FloatToStr and
    // both sides are rounded alike.
    QCOMPARE(D.AxesMinimum_UIEdit->text().toStdString(), FloatToStr(M.LeftAxis().Minimum()));
    QCOMPARE(D.AxesMaximum_UIEdit->text().toStdString(), FloatToStr(M.LeftAxis().Maximum()));

    // A later zoom shows when the axis is loaded again, here by choosing "Bottom".
    SendWheel(Plot, Plot->axisRect()->rect().center(), -120);
    // Index 3 is "Bottom". Changing the selection is what makes the page read the model again; the
    // wheel event before it does not update the fields by itself.
    D.RadioGroup_Axis->SetItemIndex(3);
    QCOMPARE(D.AxesMinimum_UIEdit->text().toStdString(), FloatToStr(M.BottomAxis().Minimum()));
    QCOMPARE(D.AxesMaximum_UIEdit->text().toStdString(), FloatToStr(M.BottomAxis().Maximum()));
    QVERIFY(D.AxesMinimum_UIEdit->isEnabled());
}

void TestMainWindow::stacked_startValueFromSettings_data()
{
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("no key") << std::string("[Chart]\nTitle = T\n") << false;
    QTest::newRow("yes") << std::string("[Chart]\nStacked = yes\n") << true;
    QTest::newRow("YES, any case") << std::string("[Chart]\nStacked = YES\n") << true;
    QTest::newRow("no") << std::string("[Chart]\nStacked = no\n") << false;
    // Unlike an invalid colour, an unknown word is not an error here: it counts as no, and the
    // start goes on.
    QTest::newRow("anything else is no") << std::string("[Chart]\nStacked = true\n") << false;
    QTest::newRow("other section") << std::string("[Series CO2]\nStacked = yes\n") << false;
}

void TestMainWindow::stacked_startValueFromSettings()
{
    QFETCH(std::string, settings);
    QFETCH(bool, stacked);
    TDataFolder Folder;
    TDialogsScope Dialogs;
    testutil::WriteFile(SettingsPath(), settings);
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TForm1 &F = *W.Form1;
    QCOMPARE(F.Stacked_UICheckBox->isChecked(), stacked);
    QCOMPARE(F.Chart1->Stacked(), stacked);
    F.Chart1->SyncNow();
    // Six series are shown at the start, the age difference hidden.
    QCOMPARE(F.Chart1->PanelCount(), stacked ? 6 : 0);
    QVERIFY(Dialogs->Errors.empty());
}

void TestMainWindow::ageLabels_inKaFromSettingsAndSwitch_data()
{
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ka");
    QTest::newRow("no key") << std::string("[Chart]\nTitle = T\n") << QStringList() << false;
    QTest::newRow("key ka") << std::string("[Chart]\nAgeLabels = ka\n") << QStringList() << true;
    QTest::newRow("key KA, any case") << std::string("[Chart]\nAgeLabels = KA\n") << QStringList() << true;
    QTest::newRow("key yr") << std::string("[Chart]\nAgeLabels = yr\n") << QStringList() << false;
    QTest::newRow("switch") << std::string() << QStringList{"/ka"} << true;
    QTest::newRow("switch no over the key") << std::string("[Chart]\nAgeLabels = ka\n") << QStringList{"/ka", "no"}
                                            << false;
}

void TestMainWindow::ageLabels_inKaFromSettingsAndSwitch()
{
    QFETCH(std::string, settings);
    QFETCH(QStringList, arguments);
    QFETCH(bool, ka);
    TDataFolder Folder;
    TDialogsScope Dialogs;
    if (!settings.empty())
        testutil::WriteFile(SettingsPath(), settings);
    std::vector<std::string> Args;
    for (const QString &A : arguments)
        Args.push_back(A.toStdString());
    // The arguments belong to the whole process, and they must be set before the start that reads
    // them.
    SetProgramArguments(Args);
    TProgramWindows W;
    const bool Started = StartProgram(W);
    // They are cleared before the first check, since a failing check returns at once and the
    // following rows would then start with /ka still set.
    SetProgramArguments(std::vector<std::string>{});
    QVERIFY(Started);
    TForm1 &F = *W.Form1;
    const TChartAxis &Bottom = F.Chart1->Model().BottomAxis();
    QCOMPARE(F.AgeInKa(), ka);
    // The divisor changes only the labels: with 1000, the value 5679 on the axis reads 5.679.
    QCOMPARE(Bottom.LabelDivisor(), ka ? 1000.0 : 1.0);
    QCOMPARE(Bottom.TitleCaption(), std::string(ka ? "Years BP (ka)" : "Years BP (yr)"));
    // The values stay in years; depth is never in ka; back on an age, ka again.
    QCOMPARE(F.Chart1->Model().Series(0)->XValue(0), F.CO2File->Record(0).IceAge);
    F.RadioGroup1->Button(0)->click();
    QCOMPARE(Bottom.LabelDivisor(), 1.0);
    QCOMPARE(Bottom.TitleCaption(), std::string("Depth (m)"));
    F.RadioGroup1->Button(2)->click();
    QCOMPARE(Bottom.LabelDivisor(), ka ? 1000.0 : 1.0);
    // The choice can be changed while the program runs, and the caption must follow in both
    // directions, back to "(yr)" as well.
    F.SetAgeInKa(!ka);
    QCOMPARE(Bottom.TitleCaption(), std::string(!ka ? "Years BP (ka)" : "Years BP (yr)"));
    QVERIFY(Dialogs->Errors.empty());
}

void TestMainWindow::menuBar_entriesDoWhatTheControlsDo()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    // The usual shortcuts.
    QCOMPARE(F.AddRecord_UIAction->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(F.ExportFigure_UIAction->shortcut(), QKeySequence("Ctrl+E"));
    QCOMPARE(F.Quit_UIAction->shortcut(), QKeySequence("Ctrl+Q"));
    QStringList Menus;
    for (QAction *A : F.MenuBar->actions())
        Menus << A->text().remove('&');
    QCOMPARE(Menus, (QStringList{"File", "View", "Tools", "Help"}));

    // View: the axis choice, the stack and ka do what the controls do.
    F.XAxis_UIActions[0]->trigger();
    QCOMPARE(F.RadioGroup1->ItemIndex(), 0);
    QCOMPARE(F.Chart1->Model().BottomAxis().TitleCaption(), std::string("Depth (m)"));
    F.XAxis_UIActions[1]->trigger();
    QCOMPARE(F.RadioGroup1->ItemIndex(), 1);
    F.Stacked_UIAction->setChecked(true);
    // The entry was just ticked, so this trigger takes the tick off again. What counts is that the
    // check box has followed both changes and still agrees with the entry.
    F.Stacked_UIAction->trigger(); // a trigger toggles a checkable entry: off again
    QCOMPARE(F.Stacked_UICheckBox->isChecked(), F.Stacked_UIAction->isChecked());
    // Cleared first, so that the trigger is certain to end with the tick set whatever the state
    // was before.
    F.AgeInKa_UIAction->setChecked(false);
    F.AgeInKa_UIAction->trigger();
    QVERIFY(F.AgeInKa());
    QCOMPARE(F.Chart1->Model().BottomAxis().TitleCaption(), std::string("Years BP (ka)"));
    F.Chart1->Model().BottomAxis().SetMinMax(1000, 2000);
    F.ResetZoom_UIAction->trigger();
    QVERIFY(F.Chart1->Model().BottomAxis().Automatic());

    // Tools and Help.
    F.Analyse_UIAction->trigger();
    QVERIFY(F.Analyse().isVisible());
    F.About_UIAction->trigger();
    QCOMPARE(P.Dialogs->MessageCaptions.back(), std::string("About Ice Core Data"));
    // rfind with position 0 tests for a beginning. The text is compared only up to "0.", so a new
    // minor version does not break the test.
    QVERIFY(P.Dialogs->Messages.back().rfind("Ice Core Data 0.", 0) == 0);
    QVERIFY(P.Dialogs->Messages.back().find("GNU General Public License") != std::string::npos);

    // File, Export figure: the chart in the format of the name's extension.
    const QString Name = P.Folder.Path("menu.png");
    // The answer for the save dialog is queued before the entry is triggered, because the scripted
    // dialog takes it during the call.
    P.Dialogs->SaveAnswers.push_back(Name.toStdString());
    F.ExportFigure_UIAction->trigger();
    QFile Png(Name);
    QVERIFY(Png.open(QIODevice::ReadOnly));
    // Every PNG file starts with the byte 89 and the letters PNG, so four bytes are enough to show
    // that the extension chose the format.
    QVERIFY(Png.read(4) == QByteArray("\x89PNG"));
    QVERIFY(P.Dialogs->Errors.empty());
}

void TestMainWindow::stacked_checkBoxSwitchesChartAndKeepsPanelsReadable()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    TqxChartView &V = *F.Chart1;
    QCOMPARE(F.Stacked_UICheckBox->text(), QString("Stacked"));
    // Under the X-Axis group.
    QVERIFY(F.Stacked_UICheckBox->geometry().top() >= F.RadioGroup1->geometry().bottom());
    QVERIFY(!F.Stacked_UICheckBox->isChecked());
    // Taken in the overlay, to show later that the stack never asks for less height than this.
    const QSize OverlayMinimum = F.minimumSizeHint();

    F.Stacked_UICheckBox->click();
    V.SyncNow();
    QVERIFY(V.Stacked());
    QCOMPARE(V.PanelCount(), 6);
    for (int Panel = 0; Panel < 6; ++Panel) {
        const int Series = V.PanelSeries(Panel);
        // A panel's title may be broken over several lines to fit its height, so the breaks are
        // turned back into spaces before it is compared with the legend.
        QCOMPARE(V.Panel(Panel)->axis(QCPAxis::atLeft)->label().replace('\n', ' '),
                 F.Legend[static_cast<std::size_t>(Series)]->Series_UICheckBox->text());
    }
    // The panels share one horizontal axis, and its title is read from the lowest of the six.
    QCOMPARE(V.Panel(5)->axis(QCPAxis::atBottom)->label(), QString("Years BP (yr)"));

    // The legend's check box removes a panel; the axis choice retitles the shared axis. The
    // dust record has no depth: it has no panel there.
    F.Legend[1]->Series_UICheckBox->click();
    F.RadioGroup1->Button(0)->click();
    V.SyncNow();
    // Of the seven series, 4 was hidden from the start, 1 has just been hidden and 6 has no depth.
    // That leaves 0, 2, 3 and 5, so the last panel, number 3, shows series 5.
    QCOMPARE(V.PanelCount(), 4);
    QCOMPARE(V.PanelSeries(3), 5);
    QCOMPARE(V.Panel(3)->axis(QCPAxis::atBottom)->label(), QString("Depth (m)"));

    // The window cannot be made so small that a panel gets too low to read.
    F.Legend[1]->Series_UICheckBox->click();
    V.SyncNow();
    // The new minimum height reaches the window through posted layout events, so they have to be
    // handled before the size hint is read.
    QApplication::processEvents();
    QVERIFY(F.minimumSizeHint().height() >= OverlayMinimum.height());
    F.resize(F.minimumSizeHint());
    QApplication::processEvents();
    V.SyncNow();
    // The heights of the panels are laid out by the replot; without it the rectangles could still
    // be those from before the resize.
    V.Plot()->replot();
    for (int Panel = 0; Panel < V.PanelCount(); ++Panel)
        QVERIFY2(V.Panel(Panel)->rect().height() >= TqxChartView::MinPanelHeight,
                 qPrintable(QString("panel %1: %2").arg(Panel).arg(V.Panel(Panel)->rect().height())));

    F.Stacked_UICheckBox->click();
    V.SyncNow();
    QVERIFY(!V.Stacked());
    QCOMPARE(V.PanelCount(), 0);
    // Back in the overlay just one axis rectangle may be left, and the plot's own axes must be
    // visible again after the panels stood in for them.
    QCOMPARE(V.Plot()->axisRectCount(), 1);
    QVERIFY(V.Plot()->xAxis->visible() && V.Plot()->yAxis->visible());
}

void TestMainWindow::publishedRecords_co2TableHoldsTheDrawnPoints()
{
    const QString Real = testutil::RealDataDir();
    if (Real.isEmpty())
        QSKIP("the published records are not on this machine (set ICECORE_REAL_DATA to their folder)");
    TDataFolder Folder;
    UseRealRecords(Real, Folder);
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    TForm1 &F = *W.Form1;
    F.show();
    // Only the CO2 series shown, in the stack.
    for (int I = 1; I < 7; ++I)
        if (F.Legend[static_cast<std::size_t>(I)]->Series_UICheckBox->isChecked())
            F.Legend[static_cast<std::size_t>(I)]->Series_UICheckBox->click();
    F.Stacked_UICheckBox->click();
    const TLineSeries &S = *F.Chart1->Model().Series(0);
    QCOMPARE(S.Count(), 363);

    // Written through the dialog's "Save ...", as the user does.
    F.SetChartProperties_UIButton->click();
    W.Properties->GeneralImageSelect_UIRadioGroup->Button(0)->click();
    const QString Path = Folder.Path("co2.csv");
    Dialogs->SaveAnswers.push_back(Path.toStdString());
    W.Properties->Button3->click();
    QVERIFY2(Dialogs->Errors.empty(), Dialogs->Errors.empty() ? "" : Dialogs->Errors[0].c_str());

    const QStringList Lines = QString::fromStdString(testutil::ReadFile(Path)).split('\n');
    // A heading, 363 rows and one empty string, because the text ends with a newline and the split
    // gives an empty last part.
    QCOMPARE(Lines.size(), 1 + 363 + 1);
    QCOMPARE(Lines[0], QString("Age of Ice (yr BP) [CO2 (ppmv)],CO2 (ppmv)"));
    QCOMPARE(Lines.last(), QString());
    for (int I = 0; I < 363; ++I) {
        const QStringList Cells = Lines[I + 1].split(',');
        QCOMPARE(Cells.size(), 2);
        bool OkX = false, OkY = false;
        // The cells are read back as numbers and compared with the points in the model, so the
        // table must not be rounded to what the chart's labels show.
        QCOMPARE(Cells[0].toDouble(&OkX), S.XValue(I));
        QCOMPARE(Cells[1].toDouble(&OkY), S.YValue(I));
        QVERIFY(OkX && OkY);
    }
    // Against the age of the air the CO2 columns are named so.
    F.RadioGroup1->Button(2)->click();
    Dialogs->SaveAnswers.push_back(Path.toStdString());
    // The file exists from the first save, so the program asks before it replaces it, and this
    // queued answer says yes.
    Dialogs->YesNoAnswers.push_back(true); // replace the first table
    W.Properties->Button3->click();
    // Only the heading is looked at here; it must name the new quantity although the series and
    // its caption are the same.
    QVERIFY(testutil::ReadFile(Path).rfind("Age of Air (yr BP) [CO2 (ppmv)],CO2 (ppmv)\n", 0) == 0);
}

// This main creates a full QApplication, which the windows need. It may stand before the last test
// functions, because they are declared in the class and only have to be defined somewhere in the
// program.
QTEST_MAIN(TestMainWindow)
void TestMainWindow::seriesWithoutPoints_saidInLegendAndStatusLine()
{
    // The object is made before the file is changed, since its constructor copies the sample data;
    // the start that reads the file comes after.
    TStartedProgram P;
    // A row of three numbers in the CO2 file is ignored and counted.
    {
        // The inner block closes the file, so the added row is on disk before the program reads
        // it.
        QFile Co2(P.Folder.Path("vostok_icecore_co2.txt"));
        QVERIFY(Co2.open(QIODevice::Append));
        Co2.write("3000 200000 199000\n");
    }
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    TqxLegendElement &Dust = *F.Legend[6];
    QCOMPARE(Dust.Note(), std::string());
    // The label is asked whether it was hidden itself. The window is visible at this point, so the
    // answer does not come from a hidden parent.
    QVERIFY(Dust.Note_UILabel->isHidden());
    QVERIFY(F.Status_UILabel->text().startsWith("vostok_icecore_co2.txt: 1 row with another number of fields than 4 "
                                                "was ignored (line "));

    // On depth: the entry stays, saying why; the status line names the series.
    F.RadioGroup1->Button(0)->click();
    QCOMPARE(Dust.Note(), std::string("no depth in this record"));
    QVERIFY(Dust.Note_UILabel->isVisible());
    QVERIFY(Dust.Series_UICheckBox->isChecked());
    QCOMPARE(F.Status_UILabel->text().split('\n').first(), QString("Dust (ppm) is not drawn: no depth in this record"));
    // The two problems are the ignored row in the CO2 file and the dust series that cannot be
    // drawn.
    QCOMPARE(F.Problems().size(), std::size_t(2));
    // Hidden, it is not missed: the status line leaves it out, the note stays.
    Dust.Series_UICheckBox->click();
    QVERIFY(!Dust.Series_UICheckBox->isChecked());
    QVERIFY2(!F.Status_UILabel->text().contains("Dust"), qPrintable(F.Status_UILabel->text()));
    QCOMPARE(Dust.Note(), std::string("no depth in this record"));
    Dust.Series_UICheckBox->click();
    QVERIFY(F.Status_UILabel->text().contains("Dust"));
    // Back on an age: drawn again, nothing to say about it.
    F.RadioGroup1->Button(1)->click();
    QCOMPARE(Dust.Note(), std::string());
    QVERIFY(!F.Status_UILabel->text().contains("Dust"));
}

void TestMainWindow::stack_drawsStretchedQuantitiesAsMeasured_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("unscaled");
    QTest::newRow("built-in") << "" << true;
    QTest::newRow("key no") << "[Chart]\nStackUnscaled = NO\n" << false;
    QTest::newRow("key yes") << "[Chart]\nStackUnscaled = yes\nStacked = yes\n" << true;
}

void TestMainWindow::stack_drawsStretchedQuantitiesAsMeasured()
{
    QFETCH(QString, settings);
    QFETCH(bool, unscaled);
    // The settings are written before Start. In the first row there are none, which leaves the
    // built-in choice to be tested.
    if (!settings.isEmpty())
        testutil::WriteFile(SettingsPath(), settings.toStdString());
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    TqxChartView &V = *F.Chart1;
    const TLineSeries &DeltaT = *V.Model().Series(5);
    // The overlay draws the stretch, whatever the stack's choice.
    const bool StartedStacked = F.Stacked_UICheckBox->isChecked();
    // The third row starts in the stack, so the overlay is chosen here to give every row the same
    // starting point. The value read next is the stretched one.
    F.Stacked_UICheckBox->setChecked(false);
    const double Stretched = DeltaT.YValue(1);
    if (StartedStacked)
        QCOMPARE(Stretched, (DeltaT.YValue(1) - 250.0) / 10.0 * 10.0 + 250.0);
    QCOMPARE(F.StackUnscaled_UICheckBox->isChecked(), unscaled);
    F.Stacked_UICheckBox->setChecked(true);
    QVERIFY(F.StackUnscaled_UICheckBox->isEnabled());
    V.SyncNow();
    // In the stack: as measured (its own axis), or stretched and titled so.
    const int Panel = 4; // series 4 is hidden: deltaT has the fifth panel
    QCOMPARE(V.PanelSeries(Panel), 5);
    const QString Title = V.Panel(Panel)->axis(QCPAxis::atLeft)->label().replace('\n', ' ');
    if (unscaled) {
        // This undoes the stretch: a drawn 252.2 becomes (252.2 - 250) / 10 = 0.22, the
        // temperature as measured.
        QCOMPARE(DeltaT.YValue(1), (Stretched - 250.0) / 10.0);
        QCOMPARE(Title, QString("Delta T (K)"));
    } else {
        QCOMPARE(DeltaT.YValue(1), Stretched);
        QCOMPARE(Title, QString("Delta T (K) \u00d7 10 + 250"));
    }
    // The choice switches it at once; the overlay always draws the stretch.
    F.StackUnscaled_UICheckBox->click();
    V.SyncNow();
    // The click has turned the choice round. A row that began unscaled must now give the stretched
    // value, and one that began stretched must now give another.
    QCOMPARE(DeltaT.YValue(1) == Stretched, unscaled);
    F.Stacked_UICheckBox->setChecked(false);
    QCOMPARE(DeltaT.YValue(1), Stretched);
    // The choice matters only in the stack, so its box is disabled in the overlay.
    QVERIFY(!F.StackUnscaled_UICheckBox->isEnabled());
    QCOMPARE(TransformText(DeltaT.Transform()), std::string(" \xC3\x97 10 + 250"));
}

#include "tst_mainwindow.moc"
