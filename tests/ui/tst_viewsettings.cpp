// The view as settings: every state the window can set survives a settings file written from
// it and read by a new start; a save keeps the user's file as written apart from the values
// that changed and the keys it lacked; a failed save keeps the old file; closing with an
// unsaved view asks.
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedDialogs.h"
#include "SampleFolder.h"
#include "TestUtil.h"
#include "RecordColumns.h"
#include "ViewSettings.h"
#include "qxApplication.h"
#include "qxChartProperties.h"
#include "qxRecordReader.h"

#include <QCheckBox>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small archive record: depth, an age, two value columns.
const char *const Record = "# Test core\n"
                           "# Site_Information\n"
                           "#   Site_Name: Test Dome\n"
                           "# Variables\n"
                           "##depth\tdepth,,,m,,,,,N\n"
                           "##age\tage,,,yr BP,,,,,N\n"
                           "##co2\tCO2,,,ppm,,,,,N\n"
                           "##d18O\tdelta 18O,,,permil,,,,,N\n"
                           "# Data:\n"
                           "# Missing_Values: -999\n"
                           "depth\tage\tco2\td18O\n"
                           "100\t2000\t290\t-30.5\n"
                           "200\t9000\t-999\t-31.0\n"
                           "300\t40000\t280\t-31.5\n"
                           "400\t90000\t275\t-32.0\n";

// A settings file named after the test program, in the folder the program runs from. init and
// cleanup both delete it, so no test begins with one left by another.
QString BesideProgram()
{
    return QCoreApplication::applicationDirPath() + "/tst_viewsettings.ini";
}

// A temporary folder holding Record as core.txt. One row of everyKeyRoundTrips opens core.txt by
// its bare name, so it needs this folder to be the current one while the test runs.
struct TFolder : TSampleFolder {
    TFolder() : TSampleFolder({{"core.txt", Record}}) {}
};

// A started program on the given command line.
struct TStarted {
    // Declared before W on purpose: members are built in this order and destroyed in reverse, so
    // the scripted dialogs exist before the windows start and outlast them.
    TDialogsScope Dialogs;
    TProgramWindows W;
    // Starts the program inside the constructor. Ok has its default of false before the body runs,
    // although it is declared further down, so the result assigned here is not overwritten.
    explicit TStarted(const std::vector<std::string> &Arguments)
    {
        SetProgramArguments(Arguments);
        Ok = StartProgram(W);
    }
    bool Ok = false;
    // Tests check Ok before they call Form or Model. The one that expects a failed start looks at
    // Dialogs alone.
    TForm1 &Form() { return *W.Form1; }
    TChart &Model() { return W.Form1->Chart1->Model(); }
};

using TChange = std::function<void(TStarted &)>;

// Sets the scaling of series Index as the Series page does, and refills it.
void Scale(TStarted &P, int Index, double Scale, double Offset, double Shift)
{
    // Bound by reference, so the assignments below change the stored scaling and not a copy.
    // Inside this function the name Scale means the parameter.
    TSeriesScaling &S = *qxChartProperties_Form->EnsureSeriesScaling(Index);
    S.EnableScaling = true;
    S.ScaleCur = Scale;
    S.OffsetCur = Offset;
    S.HorizCur = Shift;
    // The limits leave room for the values the callers pass: scales 2.5 and 0.5 lie under 20,
    // offsets -12.25 and 10 above -5000, shifts 300 and -50 under 2500.
    S.ScaleMax = 20;
    S.OffsetMin = -5000;
    S.HorizMax = 2500;
    S.Decimals = 1;
    // Has to come after the last field is set, so that the points are computed from the complete
    // scaling before the caller takes a fingerprint.
    P.Form().RefreshAllSeriesNow();
}

// Color has blue in the high byte and red in the low one: 0x0000FF is red.
TChartFont Font(const char *Name, int Size, bool Bold, bool Italic, TColor Color)
{
    TChartFont F;
    F.Name = Name;
    F.Size = Size;
    F.Bold = Bold;
    F.Italic = Italic;
    F.Color = Color;
    return F;
}

} // namespace

// Lets QTest keep a TChange in a data column and QFETCH take it out again. The macro specialises a
// Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(TChange)

class TestViewSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and, where there is a data table, before each of
    // its rows.
    void init() { QFile::remove(BesideProgram()); }
    void cleanup()
    {
        QFile::remove(BesideProgram());
        // Drops the command line the last TStarted set, which would otherwise stay in force for
        // whatever runs next.
        SetProgramArguments(std::vector<std::string>{});
    }

    void everyKeyRoundTrips_data();
    void everyKeyRoundTrips();
    void fontAndNumberTexts();
    void badValuesNameTheirPlace_data();
    void badValuesNameTheirPlace();
    void saveKeepsTheUsersFile();
    void saveKeepsWhatTheCommandLineAdded();
    void failedSaveKeepsTheOldFile();
    void closingAsksAboutAnUnsavedView_data();
    void closingAsksAboutAnUnsavedView();
    void saveKeepsModeAndLink_data();
    void saveKeepsModeAndLink();
    void writeProtectedFileOffersSaveAs_data();
    void writeProtectedFileOffersSaveAs();
    void missingNamedFileIsSaid_data();
    void missingNamedFileIsSaid();
};

// Each row carries a function that changes one group of settings in a running program. A new
// setting is covered by adding a row; the test itself does not need to know about it.
void TestViewSettings::everyKeyRoundTrips_data()
{
    QTest::addColumn<TChange>("change");
    QTest::newRow("log axis, fixed range") << TChange([](TStarted &P) {
        P.Model().LeftAxis().SetLogarithmic(true);
        // Both ends are positive, as a logarithmic axis requires, and both have fractions, so a
        // range rounded to whole numbers would not come back equal.
        P.Model().LeftAxis().SetMinMax(150.5, 400.25);
    });
    QTest::newRow("inverted axis, grid off, title and font") << TChange([](TStarted &P) {
        TChartAxis &B = P.Model().BottomAxis();
        B.SetInverted(true);
        B.SetGridVisible(false);
        B.SetTitleCaption("Age (years before 1950)");
        B.SetTitleFont(Font("DejaVu Sans", 14, false, true, clBlue));
        // The grid goes off on the bottom axis and on at the right one, so the row exercises both
        // directions.
        P.Model().RightAxis().SetGridVisible(true);
    });
    QTest::newRow("chart title of three lines, font") << TChange([](TStarted &P) {
        // The empty middle line matters: a reader that drops empty lines would bring back two
        // lines and fail the comparison.
        P.Model().Title().SetLines({"Vostok", "", "CO2 and dust"});
        P.Model().Title().SetFont(Font("Arial", 18, true, true, 0x336699));
    });
    QTest::newRow("series axes, marks, markers") << TChange([](TStarted &P) {
        P.Model().Series(0)->SetVertAxis(aRightAxis);
        P.Model().Series(0)->SetHorizAxis(aTopAxis);
        P.Model().Series(5)->SetMarksVisible(true);
        P.Model().Series(6)->SetPointerVisible(true);
    });
    QTest::newRow("scaling") << TChange([](TStarted &P) { Scale(P, 5, 2.5, -12.25, 300); });
    QTest::newRow("colour and display") << TChange([](TStarted &P) {
        // click() toggles the box and sends the clicked signal as a user's click does. It hides
        // the series because the box is ticked at the start.
        P.Form().Legend[1]->Series_UICheckBox->click(); // hide DeltaDepth
        P.Model().Series(0)->SetSeriesColor(0x123456);
    });
    QTest::newRow("axis choice, stack, ka, figure legend") << TChange([](TStarted &P) {
        P.Form().RadioGroup1->SetItemIndex(2);
        P.Form().Stacked_UICheckBox->setChecked(true);
        P.Form().StackUnscaled_UICheckBox->setChecked(false);
        P.Form().SetAgeInKa(true);
        P.Form().Chart1->SetFigureLegend(false);
    });
    QTest::newRow("added record, scaled and recoloured") << TChange([](TStarted &P) {
        const auto Core = std::make_shared<const TRecord>(ReadRecordFile("core.txt"));
        // The lookup by name returns a list; the first match is the column added.
        P.Form().AddRecordColumn(Core, RecordColumnsByNames(*Core, "co2").front(), {});
        const int Last = P.Model().SeriesCount() - 1;
        // The program starts with seven series, 0 to 6, so the added one gets index 7. A failing
        // QCOMPARE returns from this lambda alone, which is why the test checks for failure after
        // calling it.
        QCOMPARE(Last, 7);
        P.Model().Series(Last)->SetSeriesColor(0x00AA00);
        Scale(P, Last, 0.5, 10, -50);
    });
}

void TestViewSettings::everyKeyRoundTrips()
{
    QFETCH(TChange, change);
    TFolder Folder;
    const QString Written = Folder.Dir.filePath("view.ini");
    // Declared outside the block because the comparison needs the fingerprint after the first
    // program is gone.
    std::string Before, Changed;
    {
        // The block ends the first program before the second starts, so the settings file is the
        // sole route by which the view can reach the new one.
        TStarted P({});
        QVERIFY(P.Ok);
        Before = ViewFingerprint(P.Form());
        change(P);
        // Stops here when a check inside the change failed; otherwise the test would go on with a
        // half-made view.
        if (QTest::currentTestFailed())
            return;
        Changed = ViewFingerprint(P.Form());
        // Without this a change that has no effect would pass: the second start would show the
        // same untouched view.
        QVERIFY2(Changed != Before, "the change did not change the view");
        QVERIFY(P.Form().ViewChanged());
        WriteViewSettingsFile(P.Form(), Written.toStdString());
    }
    TStarted Again({"/ini", Written.toStdString()});
    QVERIFY(Again.Ok);
    const std::string After = ViewFingerprint(Again.Form());
    // Prints both fingerprints whole before the comparison fails, so the differing setting can be
    // found by reading them side by side.
    if (After != Changed)
        qWarning("written:\n%s\nread back:\n%s", Changed.c_str(), After.c_str());
    QCOMPARE(After, Changed);
    // A view just read from its file counts as saved, so closing it straight away has nothing to
    // ask.
    QVERIFY(!Again.Form().ViewChanged());
}

void TestViewSettings::fontAndNumberTexts()
{
    // Each byte of the colour differs, so a swapped byte order would show in the text $0A0B0C.
    const TChartFont F = Font("DejaVu Serif", 11, true, true, 0x0A0B0C);
    QCOMPARE(FontText(F), std::string("DejaVu Serif, 11, bold italic, $0A0B0C"));
    QVERIFY(FontFromText(FontText(F)) == F);
    // Spaces around the commas are ignored, and the word regular stands for neither bold nor
    // italic.
    QVERIFY(FontFromText(" Arial ,10, regular , $000000") == Font("Arial", 10, false, false, clBlack));
    // The values cover fractions with no exact binary form, a small negative number (about
    // -0.0000123), a very large one and zero.
    for (const double V : {0.1, 1.0 / 3.0, -12345.678e-9, 1e300, 0.0})
        QCOMPARE(std::stod(NumberText(V)), V);
    // The text stays short where few digits are enough: 0.1 is not written out as
    // 0.1000000000000000055.
    QCOMPARE(NumberText(0.1), std::string("0.1"));
    // In turn: size, style and colour absent; a size that is no number; an unknown style word; an
    // empty name; a colour given as a word instead of $ and hex digits.
    for (const char *Bad : {"Arial", "Arial, ten, bold, $0", "Arial, 10, heavy, $0", ", 10, bold, $0",
                            "Arial, 10, bold, red"})
        QVERIFY_THROWS_EXCEPTION(EConvertError, FontFromText(Bad));
}

// The second column is a part of the error text, not the whole of it, so rows may leave out the
// section or the key.
void TestViewSettings::badValuesNameTheirPlace_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("expected");
    QTest::newRow("yes or no") << "[Axis Left]\nLogarithmic = maybe\n"
                               << "section [Axis Left], key Logarithmic: 'maybe' is neither yes nor no";
    // Maximum is valid here, so the message has to single out Minimum as the bad key.
    QTest::newRow("number") << "[Axis Left]\nAutomatic = no\nMinimum = low\nMaximum = 3\n"
                            << "key Minimum: 'low' is not a number";
    QTest::newRow("half a range") << "[Axis Bottom]\nAutomatic = no\nMinimum = 3\n"
                                  << "key Minimum: a fixed range needs both Minimum and Maximum";
    // Each number is fine by itself; the error comes from comparing them, as 3 lies above 1.
    QTest::newRow("range upside down") << "[Axis Bottom]\nAutomatic = no\nMinimum = 3\nMaximum = 1\n"
                                       << "the minimum lies above the maximum";
    QTest::newRow("axis choice") << "[Chart]\nXAxis = time\n" << "key XAxis: 'time' is not one of depth, ice, air";
    QTest::newRow("font") << "[Chart]\nTitleFont = Arial\n" << "key TitleFont: 'Arial': a font is written";
    // The value is a proper number and is refused for its range, since 3 is above the largest
    // number of places, 2.
    QTest::newRow("decimals") << "[Series CO2]\nScaleDecimals = 3\n" << "decimal places are 0, 1 or 2";
}

void TestViewSettings::badValuesNameTheirPlace()
{
    QFETCH(QString, ini);
    QFETCH(QString, expected);
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("bad.ini");
    testutil::WriteFile(Path, ini.toStdString());
    TStarted P({"/ini", Path.toStdString()});
    // A bad value stops the start; the program does not fall back to a default for that key.
    QVERIFY(!P.Ok);
    // Exactly one message, and the check also guards the access to Errors[0] below, because a
    // failing QCOMPARE leaves the function.
    QCOMPARE(P.Dialogs->Errors.size(), std::size_t(1));
    const std::string &E = P.Dialogs->Errors[0];
    QVERIFY2(E.find("bad.ini") != std::string::npos, E.c_str());
    QVERIFY2(E.find(expected.toStdString()) != std::string::npos, E.c_str());
}

void TestViewSettings::saveKeepsTheUsersFile()
{
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("mine.ini");
    // Comments, blank lines, an odd order, spacing of the user's own, a key the program does
    // not know, and a section the program does not know.
    const std::string Mine = "; my settings\n"
                             "[Series dust]\n"
                             "Display=no   \n"
                             "\n"
                             "[Series CO2]\n"
                             "# red, as in the paper\n"
                             "color   =   $0000FF\n"
                             "MyNote = keep me\n"
                             "\n"
                             "[Elsewhere]\n"
                             "x = 1\n";
    testutil::WriteFile(Path, Mine);
    // Held by pointer so that the first program can be ended in the middle of the test, before the
    // second one starts.
    auto Started = std::make_unique<TStarted>(std::vector<std::string>{"/ini", Path.toStdString()});
    TStarted &P = *Started;
    QVERIFY(P.Ok);
    QVERIFY(!P.Form().ViewChanged());
    // Nothing changed: the file stays byte for byte.
    QVERIFY(P.Form().SaveSettings());
    QCOMPARE(QString::fromStdString(testutil::ReadFile(Path)), QString::fromStdString(Mine));

    // Three cases in one save: the colour key exists, Marks is lacking in a section that exists,
    // and [Axis Left] is lacking altogether.
    P.Model().Series(0)->SetSeriesColor(0x00FF00);
    P.Model().Series(0)->SetMarksVisible(true);
    P.Model().LeftAxis().SetLogarithmic(true);
    QVERIFY(P.Form().ViewChanged());
    QVERIFY(P.Form().SaveSettings());
    QVERIFY(!P.Form().ViewChanged());
    // $0000FF becomes $00FF00 with the lower-case key and its spacing kept. Marks goes after the
    // last key of [Series CO2], ahead of the blank line, and the new section goes to the end after
    // a blank line of its own.
    QCOMPARE(testutil::ReadFile(Path), std::string("; my settings\n"
                                                   "[Series dust]\n"
                                                   "Display=no   \n"
                                                   "\n"
                                                   "[Series CO2]\n"
                                                   "# red, as in the paper\n"
                                                   "color   =   $00FF00\n"
                                                   "MyNote = keep me\n"
                                                   "Marks = yes\n"
                                                   "\n"
                                                   "[Elsewhere]\n"
                                                   "x = 1\n"
                                                   "\n"
                                                   "[Axis Left]\n"
                                                   "Logarithmic = yes\n"));
    // The file before the save is the backup.
    QCOMPARE(testutil::ReadFile(Folder.Dir.filePath("mine.bak")), Mine);
    // The saved file makes the same view.
    const std::string Saved = ViewFingerprint(P.Form());
    // Ends the first program, so P must not be used below. Saved was taken beforehand for that
    // reason.
    Started.reset();
    TStarted Again({"/ini", Path.toStdString()});
    QVERIFY(Again.Ok);
    QCOMPARE(ViewFingerprint(Again.Form()), Saved);
}

void TestViewSettings::saveKeepsWhatTheCommandLineAdded()
{
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("view.ini");
    // The file starts with a comment and no keys, so whatever the second start finds in it was put
    // there by the save.
    testutil::WriteFile(Path, "; mine\n");
    std::string Saved;
    {
        TStarted P({"/ini", Path.toStdString(), "/add", Folder.Path("core.txt"), "/columns", "co2", "/ka"});
        QVERIFY(P.Ok);
        // The seven built-in series and the co2 column from the command line.
        QCOMPARE(P.Model().SeriesCount(), 8);
        // Nothing is changed after the start, yet the save has to write what /add, /columns and
        // /ka brought in.
        QVERIFY(P.Form().SaveSettings());
        Saved = ViewFingerprint(P.Form());
    }
    const std::string Text = testutil::ReadFile(Path);
    QVERIFY2(Text.find("AgeLabels = ka\n") != std::string::npos, Text.c_str());
    // The record is written with its full path, and the column given by name as 1:3; co2 stands
    // third in Record.
    QVERIFY2(Text.find("[Record 1]\nFile = " + Folder.Path("core.txt") + "\nColumns = 1:3\n") != std::string::npos,
             Text.c_str());
    // The file alone makes the same view.
    TStarted Again({"/ini", Path.toStdString()});
    QVERIFY(Again.Ok);
    QCOMPARE(Again.Model().SeriesCount(), 8);
    QCOMPARE(ViewFingerprint(Again.Form()), Saved);
}

void TestViewSettings::failedSaveKeepsTheOldFile()
{
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("view.ini");
    const std::string Old = "[Chart]\nStacked = no\n";
    testutil::WriteFile(Path, Old);
    TStarted P({"/ini", Path.toStdString()});
    QVERIFY(P.Ok);
    // Makes the view differ from the file, so that the save has something to write.
    P.Model().LeftAxis().SetInverted(true);
    // The save's temporary file cannot be made: a folder has its name.
    QVERIFY(QDir(Folder.Dir.path()).mkdir("view.qxb"));
    // The failure is reported twice over: by the return value and by one error dialog.
    QVERIFY(!P.Form().SaveSettings());
    QCOMPARE(P.Dialogs->Errors.size(), std::size_t(1));
    const std::string &E = P.Dialogs->Errors[0];
    QVERIFY2(E.find("could not be saved to " + Path.toStdString()) != std::string::npos, E.c_str());
    QVERIFY2(E.find("left as it was") != std::string::npos, E.c_str());
    QCOMPARE(testutil::ReadFile(Path), Old);
    // A failed save must leave the view marked as changed, or closing the window would lose the
    // change without a question.
    QVERIFY(P.Form().ViewChanged());
    // Save as into a folder that is not there: said, and the settings file stays the one it was.
    P.Dialogs->SaveFileAnswers.push_back(Folder.Path("no/such/folder/view.ini"));
    QVERIFY(!P.Form().SaveSettingsAs());
    // Errors collects messages over the whole test, so the second failure brings the count to 2.
    QCOMPARE(P.Dialogs->Errors.size(), std::size_t(2));
    QCOMPARE(P.Form().qxINI_File1->FullPath(), Path.toStdString());
    // Save as elsewhere works, and the new file is the settings file from then on.
    QVERIFY(QDir(Folder.Dir.path()).rmdir("view.qxb"));
    // The answer has to be queued before SaveSettingsAs runs, since that call takes it in place of
    // a user's choice.
    P.Dialogs->SaveFileAnswers.push_back(Folder.Path("other.ini"));
    QVERIFY(P.Form().SaveSettingsAs());
    QCOMPARE(P.Form().qxINI_File1->FullPath(), Folder.Path("other.ini"));
    QVERIFY(testutil::ReadFile(Folder.Dir.filePath("other.ini")).find("Inverted = yes") != std::string::npos);
    // Saving under another name leaves the first file as it was, even though that save succeeded.
    QCOMPARE(testutil::ReadFile(Path), Old);
}

// closes says whether the window goes away and saved whether the file is rewritten. Cancel is the
// row where neither happens.
void TestViewSettings::closingAsksAboutAnUnsavedView_data()
{
    QTest::addColumn<int>("answer"); // -1: no change, no question
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("no change") << -1 << true << false;
    QTest::newRow("save") << int(TqxAnswer::Yes) << true << true;
    QTest::newRow("discard") << int(TqxAnswer::No) << true << false;
    QTest::newRow("cancel") << int(TqxAnswer::Cancel) << false << false;
}

void TestViewSettings::closingAsksAboutAnUnsavedView()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("view.ini");
    const std::string Old = "[Chart]\nStacked = no\n";
    testutil::WriteFile(Path, Old);
    TStarted P({"/ini", Path.toStdString()});
    QVERIFY(P.Ok);
    // The window must be visible first: in the cancel row the test expects it still to be visible
    // after close().
    P.Form().show();
    // Without a change no answer is queued either, because no question is expected.
    if (answer >= 0) {
        P.Model().BottomAxis().SetGridVisible(false);
        P.Dialogs->Answers.push_back(static_cast<TqxAnswer>(answer));
    }
    QCOMPARE(P.Form().close(), closes);
    QCOMPARE(P.Dialogs->Questions.size(), std::size_t(answer >= 0 ? 1 : 0));
    if (answer >= 0)
        QVERIFY(P.Dialogs->Questions[0].find(Path.toStdString()) != std::string::npos);
    QCOMPARE(P.Form().isVisible(), !closes);
    const std::string Now = testutil::ReadFile(Path);
    // Compares two truths: the file differs from its old text in the save row and in no other.
    QCOMPARE(Now != Old, saved);
    if (saved)
        QVERIFY2(Now.find("[Axis Bottom]\nGrid = no\n") != std::string::npos, Now.c_str());
}

// The modes are octal, as chmod takes them: 0640 lets the owner read and write and the group read.
void TestViewSettings::saveKeepsModeAndLink_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("600") << 0600 << false;
    QTest::newRow("640") << 0640 << false;
    QTest::newRow("644") << 0644 << false;
    QTest::newRow("640 through a symbolic link to another folder") << 0640 << true;
}

// Ctrl+S writes into the file the settings came from as it is: its mode stays, and a
// symbolic link stays a link to the file it names, which gets the view.
void TestViewSettings::saveKeepsModeAndLink()
{
    QFETCH(int, mode);
    QFETCH(bool, throughLink);
    TFolder Folder;
    const std::string Old = "[Chart]\nStacked = no\n";
    QVERIFY(QDir(Folder.Dir.path()).mkdir("mine"));
    // File is where the bytes live and Named is what the program is told. They are the same path
    // unless the row goes through the link.
    const QString File = Folder.Dir.filePath(throughLink ? "mine/real.ini" : "view.ini");
    const QString Named = Folder.Dir.filePath("view.ini");
    testutil::WriteFile(File, Old);
    // The link's target is relative, so it is resolved from the folder the link is in.
    if (throughLink)
        QVERIFY(::symlink("mine/real.ini", qPrintable(Named)) == 0);
    // Set after the file is written, because the mode of a newly made file depends on the
    // process's umask.
    QVERIFY(::chmod(qPrintable(File), static_cast<mode_t>(mode)) == 0);
    TStarted P({"/ini", Named.toStdString()});
    QVERIFY(P.Ok);
    P.Model().LeftAxis().SetInverted(true);
    // Goes through the menu action and not SaveSettings directly, so the action's connection is
    // tested too.
    P.Form().SaveSettings_UIAction->trigger();
    QVERIFY2(P.Dialogs->Errors.empty(), P.Dialogs->Errors.empty() ? "" : P.Dialogs->Errors[0].c_str());
    QVERIFY(!P.Form().ViewChanged());
    QCOMPARE(QFileInfo(Named).isSymLink(), throughLink);
    const std::string Now = testutil::ReadFile(File);
    QVERIFY2(Now.find("Inverted = yes") != std::string::npos, Now.c_str());
    struct stat St {};
    QVERIFY(::stat(qPrintable(File), &St) == 0);
    // The mask drops the file type bits, which st_mode holds as well, and leaves the permissions
    // to compare.
    QCOMPARE(int(St.st_mode & 07777), mode);
    // The backup beside the file written; nothing left beside the link.
    const QString Backup = QFileInfo(File).absolutePath() + "/" + QFileInfo(File).completeBaseName() + ".bak";
    // Through the link the backup is mine/real.bak; without it, view.bak. It must have the old
    // text and, checked next, the same mode, so a private file gets no more open copy.
    QCOMPARE(testutil::ReadFile(Backup), Old);
    QVERIFY(::stat(qPrintable(Backup), &St) == 0);
    QCOMPARE(int(St.st_mode & 07777), mode);
    // The pattern would also catch a leftover view.qxb. The list is sorted by name, so view.bak
    // comes before view.ini.
    QCOMPARE(QDir(Folder.Dir.path()).entryList({"view.*"}, QDir::AllEntries | QDir::System),
             QStringList(throughLink ? QStringList{"view.ini"} : QStringList{"view.bak", "view.ini"}));
}

void TestViewSettings::writeProtectedFileOffersSaveAs_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("Save settings as accepted") << true;
    QTest::newRow("declined") << false;
}

// A file without write permission for its owner is not replaced, whoever runs the program
// (the superuser too): the question says so and offers another file.
void TestViewSettings::writeProtectedFileOffersSaveAs()
{
    QFETCH(bool, saveAs);
    TFolder Folder;
    const QString Path = Folder.Dir.filePath("view.ini");
    const std::string Old = "[Chart]\nStacked = no\n";
    testutil::WriteFile(Path, Old);
    // Mode 444 still lets the program read the file, so the start succeeds and the save is the
    // step that meets the protection.
    QVERIFY(::chmod(qPrintable(Path), 0444) == 0);
    TStarted P({"/ini", Path.toStdString()});
    QVERIFY(P.Ok);
    P.Model().LeftAxis().SetInverted(true);
    P.Dialogs->YesNoAnswers.push_back(saveAs);
    // Queued in both rows; when the offer is declined no file dialog opens, and the answer stays
    // unused.
    P.Dialogs->SaveFileAnswers.push_back(Folder.Path("other.ini"));
    // SaveSettings counts as successful when the view went to the other file instead.
    QCOMPARE(P.Form().SaveSettings(), saveAs);
    QCOMPARE(P.Dialogs->Questions.size(), std::size_t(1));
    const std::string &Q = P.Dialogs->Questions[0];
    QVERIFY2(Q.find(Path.toStdString() + " is write-protected (mode 444)") != std::string::npos, Q.c_str());
    QVERIFY2(Q.find("Save settings as") != std::string::npos, Q.c_str());
    QVERIFY(P.Dialogs->Errors.empty());
    QCOMPARE(testutil::ReadFile(Path), Old);
    // The protection is noticed before any work is done, so neither a backup nor a temporary file
    // is left.
    QVERIFY(!QFileInfo::exists(Folder.Dir.filePath("view.bak")) && !QFileInfo::exists(Folder.Dir.filePath("view.qxb")));
    QCOMPARE(P.Dialogs->FileDialogIsSave.size(), std::size_t(saveAs ? 1 : 0));
    QCOMPARE(QFileInfo::exists(Folder.Dir.filePath("other.ini")), saveAs);
    QCOMPARE(P.Form().qxINI_File1->FullPath(), saveAs ? Folder.Path("other.ini") : Path.toStdString());
    // Declining leaves the change unsaved, so the view still counts as changed.
    QCOMPARE(P.Form().ViewChanged(), !saveAs);
}

// PROGRAM and HERE are placeholders the test replaces, since neither folder is known while the
// table is written.
void TestViewSettings::missingNamedFileIsSaid_data()
{
    QTest::addColumn<QString>("named"); // empty: no /ini
    QTest::addColumn<QString>("lookedAt"); // PROGRAM: the program's folder; HERE: the current one
    QTest::newRow("a name alone: beside the program") << "nosuch-view.ini" << "PROGRAM/nosuch-view.ini";
    // The expected path has sub/.. folded away, so the message shows the plain path.
    QTest::newRow("a relative path: from the current folder") << "sub/../nosuch.ini" << "HERE/nosuch.ini";
    QTest::newRow("a full path") << "HERE/none.ini" << "HERE/none.ini";
    QTest::newRow("not named: no warning") << "" << "";
}

void TestViewSettings::missingNamedFileIsSaid()
{
    QFETCH(QString, named);
    QFETCH(QString, lookedAt);
    TFolder Folder;
    // Makes the folder the relative row passes through, so that sub/.. names a real place.
    QVERIFY(QDir(Folder.Dir.path()).mkdir("sub"));
    // Read after Folder is built, so it is the folder the program is started in.
    const QString Here = QDir::current().absolutePath();
    named.replace("HERE", Here);
    lookedAt.replace("HERE", Here).replace("PROGRAM", QCoreApplication::applicationDirPath());
    TStarted P(named.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{"/ini", named.toStdString()});
    // A missing file does not stop the start, unlike a file with a bad value.
    QVERIFY(P.Ok);
    const std::string Said = P.Form().qxINI_File1->NotFoundWarning();
    // With no /ini there is nothing to miss, so the warning is empty and the status line is not
    // looked at.
    if (lookedAt.isEmpty()) {
        QCOMPARE(Said, std::string());
        return;
    }
    QCOMPARE(Said, "settings file " + lookedAt.toStdString() +
                       " not found (a name without a folder is looked for in the program's folder); the built-in "
                       "settings are used");
    // The status line says it too.
    P.Form().UpdateStatus();
    // contains and not equality, as the label may hold other text beside the warning.
    QVERIFY2(P.Form().Status_UILabel->text().contains(QString::fromStdString(Said)),
             qPrintable(P.Form().Status_UILabel->text()));
}

// Supplies main with a QApplication, which the windows need. The class is declared in this source
// file, so the moc output has to be included after it.
QTEST_MAIN(TestViewSettings)
#include "tst_viewsettings.moc"
