// The command line read once: every switch of the help is read, each with its message when its
// value is missing; typical command lines and what the reading holds.
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxCommandLine.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

// Arguments written as one text, "|" between them (captions hold blanks).
std::vector<std::string> Split(const QString &Text)
{
    // Splitting an empty text would give one empty word, not none, so that case returns early and
    // stands for a command line without arguments.
    std::vector<std::string> Result;
    if (Text.isEmpty())
        return Result;
    for (const QString &Word : Text.split('|'))
        Result.push_back(Word.toStdString());
    return Result;
}

// 17 significant digits tell any two doubles apart, so a value read inexactly shows. The price is
// that 0.1 would print as 0.10000000000000001; the rows use values such as 0.5 and 8, which print
// short.
std::string Number(double V)
{
    return QString::number(V, 'g', 17).toStdString();
}

// What a reading holds, one item per switch given, "; " between them: the value errors in the
// order of the help, then each value as read, then the unknown switches and the warnings.
QString Holds(const TqxCommandLine &C)
{
    // The text is compared whole, so an item too many, too few or out of order fails the row. The
    // order of the Add calls below is therefore part of what the expected texts rely on.
    std::string S;
    const auto Add = [&S](const std::string &Item) { S += (S.empty() ? "" : "; ") + Item; };
    for (const std::string &E : C.ValueErrors())
        Add("error: " + E);
    if (C.Help)
        Add("help");
    if (C.Version)
        Add("version");
    // The settings file and the data folder are plain strings without a Given flag: empty means
    // not given, and a switch without its value shows as NullValue_xx.
    if (!C.Ini.empty())
        Add("ini " + C.Ini);
    if (!C.Data.empty())
        Add("data " + C.Data);
    // A switch whose value was refused is left out here, because its message already stands among
    // the value errors at the front.
    const auto Name = [&Add](const char *Switch, const TqxSwitchValue<std::string> &V) {
        if (V.Given && V.Error.empty())
            Add(std::string(Switch) + " " + V.Value);
    };
    Name("export", C.Export);
    Name("write-settings", C.WriteSettings);
    Name("describe", C.Describe);
    Name("figure", C.Figure);
    if (C.Size.Given && C.Size.Error.empty())
        Add("size " + std::to_string(C.Size.Value.Width) + "x" + std::to_string(C.Size.Value.Height));
    if (C.XAxis.Given && C.XAxis.Error.empty())
        Add("xaxis " + std::to_string(C.XAxis.Value));
    // A switch that was not given adds nothing, which keeps it apart from one given as no. A bare
    // /stacked reads as yes.
    const auto YesNo = [&Add](const char *Switch, const TqxSwitchValue<bool> &V) {
        if (V.Given && V.Error.empty())
            Add(std::string(Switch) + (V.Value ? " yes" : " no"));
    };
    YesNo("stacked", C.Stacked);
    YesNo("legend", C.Legend);
    YesNo("ka", C.Ka);
    // One error covers the whole list of records: when it is set, no record is listed, not even
    // one that was itself well formed. Without /add the list is empty and the loop adds nothing.
    if (C.Records.Error.empty())
        for (const TRecordArgument &R : C.Records.Value)
            Add("add " + R.File + (R.Columns.empty() ? "" : " columns " + R.Columns) +
                (R.XColumn.empty() ? "" : " xcolumn " + R.XColumn) + (R.XUnit.empty() ? "" : " xunit " + R.XUnit));
    // The value is tested before it is dereferenced, since a command line may ask for no analysis.
    // Both kinds share this one value, and Compare tells them apart.
    if (C.Analysis.Error.empty() && C.Analysis.Value) {
        std::string Captions;
        // Captions are joined with " | ", so that two captions cannot be mistaken for two items,
        // which "; " separates.
        for (const std::string &Caption : C.Analysis.Value->Captions)
            Captions += (Captions.empty() ? "" : " | ") + Caption;
        Add((C.Analysis.Value->Compare ? "compare " : "spectrum ") + Captions);
    }
    if (C.Gridding.Given && C.Gridding.Error.empty())
        Add("gridding " + C.Gridding.Value);
    if (C.Ofac.Given && C.Ofac.Error.empty())
        Add("ofac " + Number(C.Ofac.Value));
    if (C.Fmax.Given && C.Fmax.Error.empty())
        Add("fmax " + Number(C.Fmax.Value));
    if (C.Surrogates.Given && C.Surrogates.Error.empty())
        Add("surrogates " + std::to_string(C.Surrogates.Value));
    if (C.Seed.Given && C.Seed.Error.empty())
        Add("seed " + std::to_string(C.Seed.Value));
    // These are the unknown switches and stray values, added without the "error: " prefix that
    // marks a value error.
    for (const std::string &E : C.Errors)
        Add(E);
    for (const std::string &W : C.Warnings)
        Add(W);
    return QString::fromStdString(S);
}

// Each switch the help names, and what the reading holds when it is given without a value
// (after "/add a.txt" for the switches of an added record).
struct TMissing {
    const char *Switch;
    const char *Holds;
};
// The rows without "error: " are switches that can stand alone, such as /ka and /version, and the
// two that read as NullValue_xx. The help test compares these names with the switches the program
// knows, so a new switch needs a row here.
const TMissing Missing[] = {
    {"ini", "ini NullValue_xx"},
    {"?", "help"},
    {"export", "error: The switch /export needs the name of the file to write, as in /export figure.png"},
    {"size", "error: The switch /size needs the figure's size as WIDTHxHEIGHT in pixels, the width from 240 and "
             "the height from 180 to 10000, as in /size 1200x800; got nothing"},
    {"xaxis", "error: The switch /xaxis needs one of depth, ice or air; got nothing"},
    {"data", "data NullValue_xx"},
    {"stacked", "stacked yes"},
    {"legend", "legend yes"},
    {"add", "error: The switch /add needs the file of a record, as in /add FILE"},
    {"columns", "error: The switch /columns needs the columns, as in /columns d18O,temp"},
    {"xcolumn", "error: The switch /xcolumn needs the name of a column, as in /xcolumn age_calBP"},
    {"xunit", "error: The switch /xunit needs a unit, as in /xunit \"yr BP\""},
    {"ka", "ka yes"},
    {"describe", "error: The switch /describe needs the file of a record, as in /describe FILE"},
    {"version", "version"},
    {"write-settings", "error: The switch /write-settings needs the name of the settings file to write, as in "
                       "/write-settings view.ini"},
    {"compare", "error: The switch /compare needs the captions of two series, each one argument, as in /compare "
                "\"CO2 (ppmv)\" \"Delta T (K)\""},
    {"spectrum", "error: The switch /spectrum needs the caption of one series as one argument, as in /spectrum "
                 "\"Delta T (K)\""},
    {"gridding", "error: The switch /gridding needs auto, interpolate or mean; got nothing"},
    {"ofac", "error: The switch /ofac needs a number above 0, as in /ofac 4; got nothing"},
    {"fmax", "error: The switch /fmax needs a number above 0, as in /fmax 0.1; got nothing"},
    {"surrogates", "error: The switch /surrogates needs a whole number from 0, as in /surrogates 1000; got nothing"},
    {"seed", "error: The switch /seed needs a whole number from 0, as in /seed 7; got nothing"},
    {"figure", "error: The switch /figure needs the name of the figure to write, as in /figure spectrum.png"},
};

// These three describe the /add before them. Given alone they would bring the message about the
// missing /add instead of the one about their own value.
bool OfRecord(const std::string &Switch)
{
    return Switch == "columns" || Switch == "xcolumn" || Switch == "xunit";
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void help_namesEverySwitchRead();
    void switchWithoutValue_data();
    void switchWithoutValue();
    void typicalCommandLines_data();
    void typicalCommandLines();
    void programCommandLine_followsTheArguments();
};

void TestCommandLine::help_namesEverySwitchRead()
{
    // The switches the help lines begin with ("   /size WxH ..."), those the reading knows,
    // and those this suite gives without a value are the same.
    std::set<std::string> Help;
    // Three blanks, a slash, the name, then a blank or tab. The class includes "?" and "-" for /?
    // and /write-settings; lines indented differently are taken as running text.
    const QRegularExpression Switch(R"(^   /([a-z?-]+)[ \t])");
    for (const std::string &Line : CommandLineHelp())
        if (const QRegularExpressionMatch M = Switch.match(QString::fromStdString(Line)); M.hasMatch())
            Help.insert(M.captured(1).toStdString());
    // The question mark is put in by hand; being a set, it would absorb a second one from the
    // list.
    std::set<std::string> Known = {"?"};
    // The added semicolon closes the last item, so the loop needs no special case for it.
    const std::string List = CommandLineSwitches() + ";";
    // Each item starts with one character that is not part of the name and is skipped. For an item
    // of four characters at 0, Next is 4, and the three characters from 1 are taken.
    for (std::size_t At = 0, Next; (Next = List.find(';', At)) != std::string::npos; At = Next + 1)
        Known.insert(List.substr(At + 1, Next - At - 1));
    std::set<std::string> Tested;
    for (const TMissing &M : Missing)
        Tested.insert(M.Switch);
    // Comparing both sets with Known finds a difference in either direction: a switch without a
    // help line or a row above, and a help line or row for a switch that is not read.
    QCOMPARE(Help, Known);
    QCOMPARE(Tested, Known);
    // Each is read in any of its spellings, with a value, as a switch the program knows.
    for (const std::string &S : Known)
        for (const std::string Prefix : {"/", "-", "--"}) {
            // For many switches "x" is a bad value, as for /size, but that is a value error.
            // Errors stays empty as long as the name itself is recognised, which is all this
            // checks.
            const TqxCommandLine C(std::vector<std::string>{Prefix + S + "=x"});
            QVERIFY2(C.Errors.empty(), (Prefix + S).c_str());
        }
}

void TestCommandLine::switchWithoutValue_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("holds");
    for (const TMissing &M : Missing) {
        // For columns this gives "/add|a.txt|/columns", for size just "/size". The switch comes
        // last, so nothing after it can be taken for its value.
        const std::string Args = (OfRecord(M.Switch) ? "/add|a.txt|/" : "/") + std::string(M.Switch);
        QTest::newRow(M.Switch) << QString::fromStdString(Args) << QString::fromUtf8(M.Holds);
    }
}

void TestCommandLine::switchWithoutValue()
{
    QFETCH(QString, arguments);
    QFETCH(QString, holds);
    QCOMPARE(Holds(TqxCommandLine(Split(arguments))), holds);
}

void TestCommandLine::typicalCommandLines_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("holds");
    QTest::newRow("nothing") << ""
                             << "";
    // The axis is held as a number: depth is 0 here and air is 2 in the next row.
    QTest::newRow("figure") << "/export|out.png|/size|800x600|/xaxis|depth|/stacked"
                            << "export out.png; size 800x600; xaxis 0; stacked yes";
    // Switch names, the word AIR and the X in the size are read in any case, and 240 x 180 is the
    // smallest size accepted. The result follows the help's order, so xaxis comes before legend
    // although it was given after it.
    QTest::newRow("dashes, any case") << "--export=out.svg|--legend|no|-xaxis|AIR|/Size|240X180"
                                      << "export out.svg; size 240x180; xaxis 2; legend no";
    QTest::newRow("folder at the top") << "--data=/srv|/ka|no"
                                       << "data /srv; ka no";
    // A path like this one is taken as the value despite its leading slash, whereas /x.ini in the
    // next row counts as a switch of its own and leaves /ini without a value. The form with "="
    // avoids the question.
    QTest::newRow("path as value") << "/data|/srv/records/"
                                   << "data /srv/records/";
    QTest::newRow("value lost to a switch")
        << "/ini|/x.ini"
        << "ini NullValue_xx; unknown switch /x.ini; to give /ini a value that starts with \"/\", write --ini=/x.ini";
    // The word after an unknown switch goes with it: "red" gets no message of its own.
    QTest::newRow("unknown switch") << "/export|a.png|/colour|red"
                                    << "export a.png; unknown switch /colour";
    QTest::newRow("value before any switch") << "figure.png|/export|a.png"
                                             << "export a.png; figure.png: a value without a switch before it";
    // Each /columns, /xcolumn and /xunit belongs to the latest /add. The unit came as two
    // arguments, ka and BP, and is joined with a blank.
    QTest::newRow("records") << "/add|a.txt|/columns|co2,d18O|/xcolumn|age|/add|b.lpd|/xunit|ka|BP|/add|c.tab"
                             << "add a.txt columns co2,d18O xcolumn age; add b.lpd xunit ka BP; add c.tab";
    // The file of the later /add is not listed, because the error stands for all the records.
    QTest::newRow("columns before add") << "/columns|co2|/add|a.txt"
                                        << "error: The switch /columns chooses columns of the /add before it: "
                                           "write /add FILE /columns LIST";
    QTest::newRow("columns twice") << "/add|a.txt|/columns|co2|/columns|d18O"
                                   << "error: /columns is given twice for a.txt: name all its columns in one list";
    QTest::newRow("compare") << "/compare|CO2 (ppmv)|Delta T (K)|/gridding|mean|/export|lag.csv"
                             << "export lag.csv; compare CO2 (ppmv) | Delta T (K); gridding mean";
    // The example in the message depends on the rest of the line: with /compare it names lag.csv,
    // while a lone /export is shown figure.png. The comparison itself is still read.
    QTest::newRow("compare, export without a file")
        << "/compare|A|B|/export"
        << "error: The switch /export needs the name of the file to write, as in /export lag.csv; compare A | B";
    // The caption holds blanks but is one argument. Zero surrogates is the lowest number allowed
    // and counts as given.
    QTest::newRow("spectrum") << "--spectrum=Delta T (K)|/ofac|8|/fmax|0.5|/surrogates|0|/seed|42|/figure|s.png"
                              << "figure s.png; spectrum Delta T (K); ofac 8; fmax 0.5; surrogates 0; seed 42";
    // Neither analysis is kept: the clash is the error of the value they share, so no captions are
    // listed.
    QTest::newRow("compare and spectrum") << "/compare|A|B|/spectrum|C"
                                          << "error: Give one of /compare and /spectrum, once";
    // The seed comes first on the command line but last in the messages. The size 100x100 is well
    // formed and refused for being below 240 and 180.
    QTest::newRow("bad values, in the help's order")
        << "/seed|-1|/stacked|maybe|/size|100x100"
        << "error: The switch /size needs the figure's size as WIDTHxHEIGHT in pixels, the width from 240 and the "
           "height from 180 to 10000, as in /size 1200x800; got \"100x100\"; error: The switch /stacked takes yes, "
           "no or nothing; got \"maybe\"; error: The switch /seed needs a whole number from 0, as in /seed 7; got "
           "\"-1\"";
    // The first value wins. The last /export has no value, yet it only adds to the count of 3 and
    // brings no message about a missing file name.
    QTest::newRow("twice") << "/xaxis|depth|/xaxis|ice|/export|a.png|/export|b.png|/export"
                           << "export a.png; xaxis 0; warning: /xaxis given twice; the first value, depth, is used; "
                              "warning: /export given 3 times; the first value, a.png, is used";
    // An empty value after "=" counts as the switch not being there, unlike a bare /export, which
    // is an error.
    QTest::newRow("empty value is not given") << "--export=|--describe="
                                              << "";
    // The spellings help and h are checked here and in the next row because the list of known
    // switches has only "?" for them.
    QTest::newRow("help") << "--help"
                          << "help";
    QTest::newRow("help, short") << "-h"
                                 << "help";
    QTest::newRow("describe") << "/describe|../shared/x.txt"
                              << "describe ../shared/x.txt";
    QTest::newRow("write-settings with a figure") << "/write-settings|view.ini|/export|a.pdf|/version"
                                                  << "version; export a.pdf; write-settings view.ini";
}

void TestCommandLine::typicalCommandLines()
{
    QFETCH(QString, arguments);
    QFETCH(QString, holds);
    QCOMPARE(Holds(TqxCommandLine(Split(arguments))), holds);
}

// The reading is shared and kept between calls, so this test compares addresses as well as values:
// equal values alone would not show that the arguments were read only once.
void TestCommandLine::programCommandLine_followsTheArguments()
{
    SetProgramArguments(std::vector<std::string>{"/xaxis", "air"});
    const std::shared_ptr<const TqxCommandLine> First = ProgramCommandLine();
    QCOMPARE(First->XAxis.Get(), 2);
    // The same arguments give the same reading; others a new one, the first one still held.
    QCOMPARE(ProgramCommandLine().get(), First.get());
    // First still holds its own share of the old reading, so that object must stay alive and
    // unchanged while the program moves on to a new one.
    SetProgramArguments(std::vector<std::string>{"/xaxis", "depth"});
    QCOMPARE(ProgramCommandLine()->XAxis.Get(), 0);
    QCOMPARE(First->XAxis.Get(), 2);
    // The arguments set here outlast this function, so it ends by passing an empty optional in
    // place of a list, which keeps "/xaxis depth" from staying in force.
    SetProgramArguments(std::nullopt);
}

// Reading arguments needs no window, so the suite runs with a core application and no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
