/*
 * Checks the built-in settings text, the command line help and the set-up of the settings
 * component, then what a program gets when it reads settings with and without a file.
 * LoadAppSettings takes a component through the same steps for most of the tests: configure it,
 * point it at a folder, then call Loaded, after which values can be read. Each test makes its own
 * component on a fresh temporary folder, so no values pass from one to the next. The last test
 * runs two readers of the command line over the same arguments and compares them result by result.
 */
#include "AppSettings.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxChartModel.h"
#include "qxNumText.h"

// Qt Test keeps column values in QVariant, so std::string has to be known as a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::string)

namespace {

// The application's settings component, loaded from Dir (where a test may put a file).
std::unique_ptr<TqxINI_File> LoadAppSettings(const QTemporaryDir &Dir, int *Completed = nullptr)
{
    auto S = std::make_unique<TqxINI_File>(nullptr);
    // Configuration comes before Loaded, because it switches on OpenOnLoad and supplies the
    // built-in text in INI_Default.
    ConfigureAppSettings(*S);
    // QTemporaryDir::path has no trailing separator, so the slash is added here.
    S->SetDirectory(Dir.path().toStdString() + "/");
    // The handler has to be in place before Loaded, which is where the reading completes. It holds
    // the caller's pointer, so the counter must live as long as the returned component.
    if (Completed)
        S->OnReadComplete = [Completed](QObject *) { ++*Completed; };
    S->Loaded();
    return S;
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    // The suite's own arguments are not the program's switches.
    void initTestCase() { SetProgramArguments(std::vector<std::string>{}); }
    void builtInText_isExact();
    void componentConfiguration();
    void noSettingsFile_chartValuesInForce_data();
    void noSettingsFile_chartValuesInForce();
    void noSettingsFile_seriesValuesInForce_data();
    void noSettingsFile_seriesValuesInForce();
    void fileWithOnlyChartTitle_overridesInAnyCase();
    void colourTexts_hexIsBlueGreenRed();
    void missingCaption_defaultsToSeriesAndIndex();
    void captionInKa_data();
    void captionInKa();
    void commandLine_readsAsTheSettingsComponent_data();
    void commandLine_readsAsTheSettingsComponent();
};

void TestAppSettings::builtInText_isExact()
{
    const TStringList &L = AppDefaultSettingsText();
    // The count includes the two empty entries at the end, L[73] and L[74]. The indexes below
    // start from 0 and move if a line is put in before them.
    QCOMPARE(L.size(), std::size_t(75));
    QCOMPARE(L[1], std::string("Title  = Ice Core Data - Vostok"));
    QCOMPARE(L[13], std::string("color    = $FF00F0"));
    QCOMPARE(L[60], std::string("SeriesType = scaled_deltaT"));
    QCOMPARE(L[72], std::string("SeriesType = volcanic sulfate"));
    QVERIFY(L[73].empty() && L[74].empty());
    const TStringList &H = AppCmdLineHelp();
    const char *const Own[] = {"   /export file ", "   /size WxH    ", "   /xaxis axis  ", "   /data folder ",
                               "   /stacked [no]", "   /legend [no] ", "   /add file    ", "   /columns list",
                               "   /xcolumn name", "   /xunit unit  ",
                               "   /ka [no]     ", "   /describe    ", "   /version     ",
                               "   /write-settings file", "   /compare A B ", "   /spectrum A  ",
                               "   /gridding how", "   /ofac X      ", "   /fmax F      ", "   /surrogates N",
                               "   /seed N      ", "   /figure file "};
    const std::size_t N = std::size(Own);
    // Three fixed lines come first, then one for each entry of Own, then two closing notes. With
    // the 22 entries here that is 27 lines, and the notes are H[25] and H[26].
    QCOMPARE(H.size(), 3 + N + 2);
    QCOMPARE(H[0], std::string("Command line options:"));
    QCOMPARE(H[1], std::string("   /ini filename\t- Specifies the ini file to use"));
    QCOMPARE(H[2], std::string("   /?           \t- Gets this help"));
    // The program's own switches follow, in the same columns (a switch too long for the
    // first column is followed by its tab at once).
    for (std::size_t I = 3; I < 3 + N; ++I) {
        const std::string Head = Own[I - 3];
        // A head padded to 16 characters has its tab at 16. "   /write-settings file" is 23
        // characters long, so there the tab is expected at 23.
        const std::size_t Tab = std::max(std::size_t(16), Head.size());
        QCOMPARE(H[I].find('\t'), Tab);
        QCOMPARE(H[I].substr(0, Head.size()), Head);
        QCOMPARE(H[I].substr(Tab, 3), std::string("\t- "));
    }
    // Then how switches are written: a switch given twice, a value that starts with "/".
    QCOMPARE(H[3 + N],
             std::string("A switch given twice keeps its first value; /add, /columns, /xcolumn and /xunit are given once "
                         "for each record."));
    QVERIFY2(H[4 + N].find("--data=/srv") != std::string::npos, H[4 + N].c_str());
}

void TestAppSettings::componentConfiguration()
{
    TqxINI_File S(nullptr);
    ConfigureAppSettings(S);
    QVERIFY(S.OpenOnLoad);
    QVERIFY(!S.AutoOpenDialog);
    QVERIFY(!S.MakeBackup());
    QCOMPARE(S.CmdLineParms,
             std::string("/ini;/export;/size;/xaxis;/data;/stacked;/legend;/add;/columns;/xcolumn;/xunit;/describe;/ka;/"
                         "version;/compare;/spectrum;/write-settings;/gridding;/ofac;/fmax;/surrogates;/seed;/figure"));
    // These four are also in CmdLineParms; this second list only marks which of the known switches
    // may be given again without a warning.
    QCOMPARE(S.CmdLineRepeatable, std::string("/add;/columns;/xcolumn;/xunit"));
    QCOMPARE(S.CmdLineParms, AppCmdLineParms());
    QVERIFY(S.IgnoreNotFound);
    QVERIFY(!S.Ignore_CmdLine);
    QVERIFY(!S.WindowsCompatible);
    QCOMPARE(S.WriteMode, qxWM_Update);
    QVERIFY(S.CmdLineMap.empty());
    QCOMPARE(S.INI_Default, AppDefaultSettingsText());
}

void TestAppSettings::noSettingsFile_chartValuesInForce_data()
{
    QTest::addColumn<std::string>("section");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<std::string>("value");
    QTest::newRow("title") << std::string("Chart") << std::string("Title") << std::string("Ice Core Data - Vostok");
    QTest::newRow("ylabel, the later line")
        << std::string("Chart") << std::string("ylabel") << std::string("Just some numbers - see series");
    QTest::newRow("xlabel") << std::string("Chart") << std::string("xlabel") << std::string("Years BP (yr)");
    QTest::newRow("depth caption") << std::string("xAxis depth") << std::string("caption") << std::string("Depth (m)");
    QTest::newRow("age caption") << std::string("xAxis age") << std::string("caption") << std::string("Years BP (yr)");
}

void TestAppSettings::noSettingsFile_chartValuesInForce()
{
    QFETCH(std::string, section);
    QFETCH(std::string, key);
    QFETCH(std::string, value);
    QTemporaryDir Dir;
    int Completed = 0;
    auto S = LoadAppSettings(Dir, &Completed);
    // The folder is empty, so this also shows that completion is reported exactly once when there
    // is no file to read.
    QCOMPARE(Completed, 1);
    QCOMPARE(S->ReadString(section, key), value);
}

void TestAppSettings::noSettingsFile_seriesValuesInForce_data()
{
    QTest::addColumn<std::string>("section");
    QTest::addColumn<std::string>("color");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<std::string>("caption");
    QTest::addColumn<std::string>("seriesType");
    // The colour text is hexadecimal in the order blue, green, red: $FF00F0 is blue FF, green 00,
    // red F0. The numbers after it are listed as red, green, blue.
    QTest::newRow("0") << std::string("Series CO2") << std::string("$FF00F0") << 0xF0 << 0x00 << 0xFF
                       << std::string("CO2 (ppmv)") << std::string("CO2");
    QTest::newRow("1") << std::string("Series DeltaDepth") << std::string("$0010FF") << 0xFF << 0x10 << 0x00
                       << std::string("d-Depth (cm/yr)") << std::string("DeltaDepth");
    QTest::newRow("2") << std::string("Series DeltaAgeIce") << std::string("$FF0F0F") << 0x0F << 0x0F << 0xFF
                       << std::string("Delta AgeIce (yr)") << std::string("DeltaAgeIce");
    QTest::newRow("3") << std::string("Series DeltaAgeAir") << std::string("$0030FF") << 0xFF << 0x30 << 0x00
                       << std::string("Delta AgeAir (yr)") << std::string("DeltaAgeAir");
    QTest::newRow("4") << std::string("Series DeltaAge") << std::string("$0010FF") << 0xFF << 0x10 << 0x00
                       << std::string("Delta Air (yr)") << std::string("DeltaAge");
    QTest::newRow("5") << std::string("Series DeltaT") << std::string("$0030FF") << 0xFF << 0x30 << 0x00
                       << std::string("Delta T (K)") << std::string("scaled_deltaT");
    QTest::newRow("6") << std::string("Series dust") << std::string("$00C0FF") << 0xFF << 0xC0 << 0x00
                       << std::string("Dust (ppm)") << std::string("scaled_dust");
}

void TestAppSettings::noSettingsFile_seriesValuesInForce()
{
    QFETCH(std::string, section);
    QFETCH(std::string, color);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(std::string, caption);
    QFETCH(std::string, seriesType);
    QTemporaryDir Dir;
    auto S = LoadAppSettings(Dir);
    QCOMPARE(S->ReadString(section, "color"), color);
    const TColor C = StrToInt(S->ReadString(section, "color"));
    QCOMPARE(RedOf(C), red);
    QCOMPARE(GreenOf(C), green);
    QCOMPARE(BlueOf(C), blue);
    // The default differs from every expected caption, so the check fails if the caption is
    // missing from the built-in text.
    QCOMPARE(S->ReadStringDefault(section, "Caption", "Series x"), caption);
    QCOMPARE(S->ReadStringDefault(section, "Display", "yes"), std::string("yes"));
    QCOMPARE(S->ReadString(section, "SeriesType"), seriesType);
}

void TestAppSettings::fileWithOnlyChartTitle_overridesInAnyCase()
{
    QTemporaryDir Dir;
    // Section and key are written in mixed case on purpose, while the reads below use "Chart" and
    // "Title".
    testutil::WriteFile(Dir.filePath("my.ini"), "[cHaRt]\ntItLe = My own title\n");
    auto S = std::make_unique<TqxINI_File>(nullptr);
    ConfigureAppSettings(*S);
    S->SetDirectory(Dir.path().toStdString() + "/");
    S->SetFilename("my.ini");
    S->Loaded();
    QCOMPARE(S->ReadStringDefault("Chart", "Title", "Chart title"), std::string("My own title"));
    // The file has no ylabel and no series section, so these values show that a file is laid over
    // the built-in text key by key and does not replace it as a whole.
    QCOMPARE(S->ReadStringDefault("Chart", "ylabel", "Chart ylabel"), std::string("Just some numbers - see series"));
    QCOMPARE(S->ReadString("Series dust", "SeriesType"), std::string("scaled_dust"));
}

void TestAppSettings::colourTexts_hexIsBlueGreenRed()
{
    QCOMPARE(StrToInt("$0000FF"), StrToInt("255"));
    // Red is the lowest byte of a TColor, so $0000FF, which is 255, is red and $FF0000 is blue.
    QCOMPARE(StrToInt("$0000FF"), clRed);
    QCOMPARE(StrToInt("$FF0000"), clBlue);
}

void TestAppSettings::missingCaption_defaultsToSeriesAndIndex()
{
    QTemporaryDir Dir;
    auto S = LoadAppSettings(Dir);
    QCOMPARE(S->ReadStringDefault("series 3", "Caption", "Series 3"), std::string("Series 3"));
    // This read passes no default and still gets "Series 3": the default given to the read before
    // it has been kept in the settings. The order of the two reads therefore matters.
    QCOMPARE(S->ReadString("series 3", "Caption"), std::string("Series 3"));
}


void TestAppSettings::captionInKa_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("ka");
    QTest::newRow("built-in") << "Years BP (yr)" << "Years BP (ka)";
    QTest::newRow("yr BP") << "Age of ice (yr BP)" << "Age of ice (ka BP)";
    QTest::newRow("years") << "Age (years)" << "Age (ka)";
    // Only the last unit is changed, so a "(yr)" earlier in the caption stays as it is.
    QTest::newRow("the last unit") << "Age (yr) (yr BP)" << "Age (yr) (ka BP)";
    QTest::newRow("no unit") << "Age" << "Age (ka)";
    // With a caption but no unit, " (ka)" is appended; an empty caption gives the bare unit
    // without parentheses.
    QTest::newRow("empty") << "" << "ka";
}

void TestAppSettings::captionInKa()
{
    QFETCH(QString, caption);
    QFETCH(QString, ka);
    QCOMPARE(QString::fromStdString(CaptionInKa(caption.toStdString())), ka);
}

// The program's reading of its command line and the settings component's own reading of it
// split, name and find unknown and repeated switches by the same rules.
void TestAppSettings::commandLine_readsAsTheSettingsComponent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("figure") << QStringList{"/export", "a b.png", "/size", "800x600", "--xaxis=depth", "-stacked"};
    // Values that themselves begin with "/" must be told apart from switches, both after a space
    // and after "=".
    QTest::newRow("paths") << QStringList{"/data", "/srv/records/", "/ini", "/x.ini", "--ini=/y.ini"};
    QTest::newRow("unknown, before any switch") << QStringList{"a.png", "/colour", "red", "--Help", "/INI", "x"};
    // /xaxis and /ka are not repeatable but come more than once, while /add may be repeated, so
    // the warnings have both kinds to sort out.
    QTest::newRow("twice, records") << QStringList{"/xaxis", "ice", "/xaxis", "/add", "a", "/columns", "c",
                                                   "/add", "b", "/xaxis", "air", "/ka", "/ka=no"};
    // Edge cases of splitting: quotes inside an argument, lone dashes, a negative number, a tab
    // between switch and value, an empty value and a doubled slash.
    QTest::newRow("quotes, tabs, dashes") << QStringList{"/spectrum", "\"Delta T (K)\"", "-", "--", "-1", "/ofac\t8",
                                                         "/h", "/?", "/legend=", "//x"};
}

void TestAppSettings::commandLine_readsAsTheSettingsComponent()
{
    QFETCH(QStringList, arguments);
    std::vector<std::string> Args;
    for (const QString &A : arguments)
        Args.push_back(A.toStdString());
    const TqxCommandLine Read(Args);
    QCOMPARE(Read.Errors, TqxINI_File::CommandLineErrors(Args, AppCmdLineParms()));
    // Only the warnings take the list of repeatable switches; a repeated switch is a warning here
    // and not an error.
    QCOMPARE(Read.Warnings, TqxINI_File::CommandLineWarnings(Args, AppCmdLineParms(), AppCmdLineRepeatable()));
    const TStringList Texts = TqxINI_File::SplitCommandLine(Args);
    QCOMPARE(CmdLineSwitchTexts(Args), Texts);
    // The two splits were just found equal, so one list is enough to compare how each text is
    // matched to a switch.
    for (const std::string &Text : Texts)
        QCOMPARE(CmdLineSwitchEntry(Text), TqxINI_File::SwitchEntry(Text));
    for (const std::string &A : Args) {
        // Both strings start empty and are compared whatever the functions return, so the two must
        // also leave the same text behind for an argument that starts no switch.
        std::string Ours, Theirs;
        QCOMPARE(StartsCmdLineSwitch(A, Ours), TqxINI_File::StartsSwitchArgument(A, Theirs));
        QCOMPARE(Ours, Theirs);
    }
    QCOMPARE(CmdLineHelpText(Read.Errors, CommandLineHelp()), TqxINI_File::HelpText(Read.Errors, AppCmdLineHelp()));
}

// The guiless main creates a QCoreApplication, so these tests need no display; code that makes
// widgets cannot be tested here.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
