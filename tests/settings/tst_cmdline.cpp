// The settings component's command line: switches, "/ini", the help and the map.
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxFileUtil.h"
#include "qxINI_File.h"

#include <cstdio>
#include <unistd.h>

// Drives the settings component with made-up command lines and compares what it records, shows,
// prints and loads with the expected text. Most tests build a TStarted, which installs the
// arguments and a scripted help box, then call either ReadCommandLine alone or Loaded for the
// whole start; the error and warning tables call static functions and need no component. Arguments
// and the request to end the program are process-wide state, so they are reset around each test
// row. Lists of lines are folded into one string with "|" so that a table cell can hold them.
Q_DECLARE_METATYPE(std::string)

using Args = std::vector<std::string>;
// QTest::addColumn and QFETCH accept only types known to Qt's metatype system, so the cell types
// of the tables are registered here, ahead of their first use.
Q_DECLARE_METATYPE(Args)

namespace {

// Compared character by character with the box and the streams, so the tabs, the padding and the
// final line break all count.
const std::string HelpText = "Command line options:\n"
                             "   /ini filename\t- Specifies the ini file to use\n"
                             "   /?           \t- Gets this help\n";

// The help box's text after what is wrong with the command line (lines joined by "|").
std::string HelpAfter(const std::string &Errors)
{
    // Without errors the help stands alone, with no blank line in front of it.
    if (Errors.empty())
        return HelpText;
    std::string Text = Errors;
    for (char &C : Text)
        if (C == '|')
            C = '\n';
    // The errors "a|b" become the lines a and b, one blank line, then the help.
    return Text + "\n\n" + HelpText;
}

std::string ExeDir()
{
    return ExtractFilePath(ExecutablePath());
}

// An empty list gives an empty string, and so does a list holding one empty line; the two look
// alike in a comparison.
std::string Joined(const TStringList &Lines)
{
    std::string Out;
    for (const std::string &L : Lines)
        Out += (Out.empty() ? "" : "|") + L;
    return Out;
}

// What the program writes to one of its standard streams while it lives.
class TCapturedStream {
public:
    // Points the descriptor itself at a temporary file, so output is caught whether it comes
    // through stdio, iostreams or a direct write.
    explicit TCapturedStream(int Fd) : FFd(Fd)
    {
        // On failure QVERIFY leaves the constructor with FSaved still -1, so nothing is redirected
        // and Restore has nothing to undo.
        QVERIFY(FFile.open());
        // Text still buffered from before belongs to the real stream; flushed after the switch it
        // would land in the file.
        std::fflush(nullptr);
        // The duplicate keeps the original stream reachable once dup2 has replaced Fd.
        FSaved = ::dup(Fd);
        ::dup2(FFile.handle(), Fd);
    }
    ~TCapturedStream() { Restore(); }
    // Ends the capture as well as returning it; a second call returns the same text, since Restore
    // then does nothing.
    std::string Text()
    {
        // Restoring first flushes the stdio buffers into the file, so the read below sees
        // everything written.
        Restore();
        return testutil::ReadFile(FFile.fileName());
    }

private:
    void Restore()
    {
        // Makes Restore harmless to repeat: Text calls it, and the destructor calls it again.
        if (FSaved < 0)
            return;
        // Must come before dup2 puts the old stream back, or the last buffered output would escape
        // the capture.
        std::fflush(nullptr);
        ::dup2(FSaved, FFd);
        ::close(FSaved);
        FSaved = -1;
    }
    int FFd;
    // A negative value means that no stream is waiting to be restored.
    int FSaved = -1;
    // Destroyed after the destructor's body has run, so the stream is already restored when the
    // temporary file is deleted.
    QTemporaryFile FFile;
};

// A settings component started with Arguments, its help box scripted.
struct TStarted {
    // Declared before S, so the scripted dialogs are in place when the component is created and
    // outlive it.
    TDialogsScope Dialogs;
    std::unique_ptr<TqxINI_File> S = std::make_unique<TqxINI_File>(nullptr);
    // Counts finished reads: 1 after a normal start, 0 when the help stopped it.
    int Completed = 0;
    // Only prepares the start; each test sets further properties and then calls ReadCommandLine or
    // Loaded itself.
    explicit TStarted(const Args &Arguments, const TStringList &Defaults = {"[Chart]", "Title = Default"})
    {
        SetProgramArguments(Arguments);
        S->INI_Default = Defaults;
        // The handler holds this object's address, so a TStarted has to stay where it was built.
        S->OnReadComplete = [this](QObject *) { ++Completed; };
    }
};

} // namespace

// Qt Test runs the private slots as tests; a slot named with the suffix _data fills the table for
// the slot without it, which then runs once per row. The slots init and cleanup run before and
// after every row.
class TestCmdLine : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearProgramEndRequest(); }
    // Runs even when a comparison has left the test early, so one failing row does not pass its
    // arguments or end request on to the next.
    void cleanup()
    {
        // No value rather than an empty list, because an empty list is itself a command line, as
        // the row "no switches" shows.
        SetProgramArguments(std::nullopt);
        ClearProgramEndRequest();
    }

    void switches_data();
    void switches();
    void commandLineErrors_data();
    void commandLineErrors();
    void commandLineWarnings_data();
    void commandLineWarnings();
    void help_endsProgramWithoutLoading_data();
    void help_endsProgramWithoutLoading();
    void switchGivenTwice_warnedOnStandardErrorOnly();
    void helpEmptiedByHandler_loadsNormally();
    void ignoreCmdLine_skipsTheCommandLine();
    void getCmdLineParam_data();
    void getCmdLineParam();
    void map_setsKeyOverDefaultsAndFile();
    void map_badLinesReportedOthersApplied();
    void iniSwitch_readsTheNamedFile();
};

// Command lines as the shell hands them over, after the program's own path.
void TestCmdLine::switches_data()
{
    QTest::addColumn<Args>("arguments");
    QTest::addColumn<std::string>("entries");   // CmdLineValues joined by "|"
    QTest::addColumn<std::string>("filename");  // Filename afterwards
    QTest::addColumn<std::string>("directory"); // Directory afterwards; "<exe>" the executable's
    QTest::addColumn<int>("exitCode");          // -1: the program goes on
    QTest::addColumn<std::string>("errors");    // the lines above the help, joined by "|"

    // The file name expected when no switch names one: that of the executable with the ending
    // .ini, so foo would give foo.ini. It is worked out at run time to follow the test program's
    // own name.
    const std::string Own = ChangeFileExt(ExtractFileName(ExecutablePath()), ".ini");
    QTest::newRow("no switches") << Args{} << std::string() << Own << std::string("<exe>") << -1 << std::string();
    QTest::newRow("/ini name: beside the executable")
        << Args{"/ini", "other.ini"} << std::string("INI=other.ini") << std::string("other.ini") << std::string("<exe>")
        << -1 << std::string();
    // The quotes are part of the argument here and are expected to be gone from the entry. The
    // path splits after its last slash, which stays with the directory.
    QTest::newRow("/INI quoted path with blanks")
        << Args{"/INI", "\"/home/me/My Settings/a.ini\""} << std::string("INI=/home/me/My Settings/a.ini")
        << std::string("a.ini") << std::string("/home/me/My Settings/") << -1 << std::string();
    QTest::newRow("/ini path with a blank, unquoted by the shell")
        << Args{"/ini", "/home/me/other dir/my.ini"} << std::string("INI=/home/me/other dir/my.ini")
        << std::string("my.ini") << std::string("/home/me/other dir/") << -1 << std::string();
    QTest::newRow("/ini=absolute path") << Args{"/ini=/home/me/runs/a.ini"} << std::string("INI=/home/me/runs/a.ini")
                                        << std::string("a.ini") << std::string("/home/me/runs/") << -1 << std::string();
    QTest::newRow("--ini=relative path") << Args{"--ini=../a.ini"} << std::string("INI=../a.ini")
                                         << std::string("a.ini") << std::string("../") << -1 << std::string();
    QTest::newRow("-ini name") << Args{"-ini", "a.ini"} << std::string("INI=a.ini") << std::string("a.ini")
                               << std::string("<exe>") << -1 << std::string();
    QTest::newRow("/ini = a.ini") << Args{"/ini", "=", "a.ini"} << std::string("INI=a.ini") << std::string("a.ini")
                                  << std::string("<exe>") << -1 << std::string();
    // Words up to the next switch belong to one value: "my" and "settings.ini" become "my
    // settings.ini".
    QTest::newRow("value words joined by one blank")
        << Args{"/ini", "my", "settings.ini"} << std::string("INI=my settings.ini") << std::string("my settings.ini")
        << std::string("<exe>") << -1 << std::string();
    // A dash normally starts a switch; before a digit it does not, so negative numbers can be
    // given as values.
    QTest::newRow("a dash and a digit is a value") << Args{"/ini", "-5"} << std::string("INI=-5") << std::string("-5")
                                                   << std::string("<exe>") << -1 << std::string();
    // Both entries stay in CmdLineValues, in the order given, but only the first decides Filename.
    QTest::newRow("/ini twice: the first wins")
        << Args{"/ini", "a.ini", "/ini", "b.ini"} << std::string("INI=a.ini|INI=b.ini") << std::string("a.ini")
        << std::string("<exe>") << -1 << std::string();
    // A switch with no value at all is recorded with the marker NullValue_xx. The next row
    // differs: "/ini=" gives an empty value, which leaves the file name alone.
    QTest::newRow("/ini without value") << Args{"/ini"} << std::string("INI=NullValue_xx")
                                        << std::string("NullValue_xx") << std::string("<exe>") << -1 << std::string();
    QTest::newRow("/ini= keeps the file name")
        << Args{"/ini="} << std::string("INI=") << Own << std::string("<exe>") << -1 << std::string();
    // A colon does not separate name and value, so the whole word is the name. Entries hold names
    // in capitals, while the error repeats the word as it was typed.
    QTest::newRow("/ini:a.ini is unknown") << Args{"/ini:a.ini"} << std::string("INI:A.INI=NullValue_xx") << Own
                                           << std::string("<exe>") << 2 << std::string("unknown switch /ini:a.ini");
    QTest::newRow("/=x has an empty name")
        << Args{"/=x"} << std::string("=") << Own << std::string("<exe>") << 2 << std::string("unknown switch /=x");
    // Help that was asked for ends the program with exit code 0; the three spellings are all
    // recorded under the name "?".
    QTest::newRow("/?") << Args{"/?"} << std::string("?=NullValue_xx") << Own << std::string("<exe>") << 0
                        << std::string();
    QTest::newRow("--help") << Args{"--help"} << std::string("?=NullValue_xx") << Own << std::string("<exe>") << 0
                            << std::string();
    QTest::newRow("-h") << Args{"-h"} << std::string("?=NullValue_xx") << Own << std::string("<exe>") << 0
                        << std::string();
    QTest::newRow("/bogus") << Args{"/bogus"} << std::string("BOGUS=NullValue_xx") << Own << std::string("<exe>") << 2
                            << std::string("unknown switch /bogus");
    // An unknown switch outweighs the request for help: the exit code is 2 and the error stands
    // above the help text.
    QTest::newRow("/? with an unknown switch")
        << Args{"/?", "/bogus"} << std::string("?=NullValue_xx|BOGUS=NullValue_xx") << Own << std::string("<exe>") << 2
        << std::string("unknown switch /bogus");
    // A word starting with a slash is read as a switch, so /ini is left without a value and two
    // entries result. The second error line tells the user how to write such a value.
    QTest::newRow("/ini /x.ini: the value read as a switch")
        << Args{"/ini", "/x.ini"} << std::string("INI=NullValue_xx|X.INI=NullValue_xx") << std::string("NullValue_xx")
        << std::string("<exe>") << 2
        << std::string("unknown switch /x.ini|to give /ini a value that starts with \"/\", write --ini=/x.ini");
    // The stray word is recorded like a switch without a value and reported, yet the /ini after it
    // still takes effect.
    QTest::newRow("argument before the first switch")
        << Args{"a.ini", "/ini", "b.ini"} << std::string("A.INI=NullValue_xx|INI=b.ini") << std::string("b.ini")
        << std::string("<exe>") << 2 << std::string("a.ini: a value without a switch before it");
}

void TestCmdLine::switches()
{
    QFETCH(Args, arguments);
    QFETCH(std::string, entries);
    QFETCH(std::string, filename);
    QFETCH(std::string, directory);
    QFETCH(int, exitCode);
    QFETCH(std::string, errors);

    TStarted T(arguments);
    // Called directly instead of through Loaded, so the entries, file name and directory are
    // checked as this step leaves them.
    T.S->ReadCommandLine();
    QCOMPARE(Joined(T.S->CmdLineValues), entries);
    QCOMPARE(T.S->Filename(), filename);
    QCOMPARE(T.S->Directory(), directory == "<exe>" ? ExeDir() : directory);
    // The -1 in the table stands for no request to end; 0 and 2 both expect one.
    QCOMPARE(ProgramEndRequested(), exitCode >= 0);
    if (exitCode >= 0) {
        QCOMPARE(ProgramEndExitCode(), exitCode);
        // Comparing the whole list also proves that the box was shown exactly once.
        QCOMPARE(T.Dialogs->Messages, std::vector<std::string>{HelpAfter(errors)});
    } else {
        QVERIFY(T.Dialogs->Messages.empty());
    }
}

// What is wrong with a command line, for the switches /ini, /data and /stacked.
void TestCmdLine::commandLineErrors_data()
{
    QTest::addColumn<Args>("arguments");
    QTest::addColumn<std::string>("errors"); // joined by "|"
    const std::string Hint = "to give /ini a value that starts with \"/\", write ";
    // The help switch counts as known although the list handed to the function does not name it.
    QTest::newRow("every switch known") << Args{"/ini", "a.ini", "--data=/srv", "/stacked", "/?"} << std::string();
    QTest::newRow("none") << Args{} << std::string();
    // Only the switch is reported; "red" is taken as its value and gets no line of its own.
    QTest::newRow("unknown, with a value") << Args{"--colour", "red"} << std::string("unknown switch --colour");
    // The error names the switch up to the "=", unlike "/=x" further down, where the name is empty
    // and the whole word is shown.
    QTest::newRow("unknown, with =") << Args{"/colour=red"} << std::string("unknown switch /colour");
    QTest::newRow("a file name after a switch without value")
        << Args{"/ini", "/x.ini"} << "unknown switch /x.ini|" + Hint + "--ini=/x.ini";
    // Relies on /tmp existing: it has no file ending, and the row with /bogus after /stacked shows
    // that such a name alone brings no hint.
    QTest::newRow("a folder that exists after a switch without value")
        << Args{"/data", "/tmp", "/stacked"}
        << std::string("unknown switch /tmp|to give /data a value that starts with \"/\", write --data=/tmp");
    // The hint keeps the user's capitals but always writes the switch with a slash and the
    // suggested form with two dashes.
    QTest::newRow("spelled in capitals and with dashes")
        << Args{"--INI", "/X.INI"}
        << std::string("unknown switch /X.INI|to give /INI a value that starts with \"/\", write --INI=/X.INI");
    // The suggestion takes in the word that followed, "/my" plus "settings.ini", and quotes the
    // result because of the blank.
    QTest::newRow("a name with a blank is quoted")
        << Args{"/ini", "/my", "settings.ini"} << "unknown switch /my|" + Hint + "--ini=\"/my settings.ini\"";
    // No hint here, because /ini already has a.ini as its value.
    QTest::newRow("the switch before has its value")
        << Args{"/ini", "a.ini", "/x.ini"} << std::string("unknown switch /x.ini");
    QTest::newRow("a name that is no path") << Args{"/stacked", "/bogus"} << std::string("unknown switch /bogus");
    QTest::newRow("dashes never start a path") << Args{"/ini", "--x.ini"} << std::string("unknown switch --x.ini");
    // The hint is given only after a known switch, so the two words are reported separately.
    QTest::newRow("after an unknown switch")
        << Args{"/bogus", "/x.ini"} << std::string("unknown switch /bogus|unknown switch /x.ini");
    QTest::newRow("empty name") << Args{"/=x"} << std::string("unknown switch /=x");
    QTest::newRow("a value before the first switch")
        << Args{"a.ini", "/ini", "b.ini"} << std::string("a.ini: a value without a switch before it");
}

void TestCmdLine::commandLineErrors()
{
    QFETCH(Args, arguments);
    QFETCH(std::string, errors);
    // The known switches are passed as one string separated by semicolons, the same form the
    // CmdLineParms property takes.
    QCOMPARE(Joined(TqxINI_File::CommandLineErrors(arguments, "/ini;/data;/stacked")), errors);
}

void TestCmdLine::commandLineWarnings_data()
{
    QTest::addColumn<Args>("arguments");
    QTest::addColumn<std::string>("warnings"); // joined by "|"
    QTest::newRow("each once") << Args{"/xaxis", "depth", "/ini", "a.ini"} << std::string();
    QTest::newRow("twice") << Args{"/xaxis", "depth", "/xaxis", "ice"}
                           << std::string("warning: /xaxis given twice; the first value, depth, is used");
    // Prefix and case do not matter when occurrences are counted, so all three are /xaxis. Two are
    // worded as "twice", three as "3 times".
    QTest::newRow("three times, spelled three ways")
        << Args{"--xaxis=air", "/XAXIS", "depth", "-xaxis", "ice"}
        << std::string("warning: /xaxis given 3 times; the first value, air, is used");
    // The first occurrence wins even when it has no value and the later one does.
    QTest::newRow("first without a value") << Args{"/stacked", "/stacked", "no"}
                                           << std::string("warning: /stacked given twice; the first, without a value, "
                                                          "is used");
    // The warnings follow the command line, not the list of known switches, in which /ini comes
    // before /stacked.
    QTest::newRow("two switches, in the order first given")
        << Args{"/stacked", "no", "/ini", "a.ini", "/ini", "b.ini", "/stacked"}
        << std::string("warning: /stacked given twice; the first value, no, is used|"
                       "warning: /ini given twice; the first value, a.ini, is used");
    // "/?" and "-h" are the same switch given twice, and /bogus is repeated as well, but neither
    // brings a warning.
    QTest::newRow("the help and unknown switches are not warned about")
        << Args{"/?", "-h", "/bogus", "/bogus"} << std::string();
}

void TestCmdLine::commandLineWarnings()
{
    QFETCH(Args, arguments);
    QFETCH(std::string, warnings);
    QCOMPARE(Joined(TqxINI_File::CommandLineWarnings(arguments, "/ini;/xaxis;/stacked")), warnings);
}

void TestCmdLine::help_endsProgramWithoutLoading_data()
{
    QTest::addColumn<Args>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("onStdout");
    QTest::addColumn<std::string>("errors"); // the lines above the help, joined by "|"
    // Help that was asked for is expected on standard output; help shown because of an error goes
    // to standard error.
    QTest::newRow("/?") << Args{"/?"} << 0 << true << std::string();
    QTest::newRow("/bogus") << Args{"/bogus"} << 2 << false << std::string("unknown switch /bogus");
    QTest::newRow("/ini /x.ini")
        << Args{"/ini", "/x.ini"} << 2 << false
        << std::string("unknown switch /x.ini|to give /ini a value that starts with \"/\", write --ini=/x.ini");
}

void TestCmdLine::help_endsProgramWithoutLoading()
{
    QFETCH(Args, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, onStdout);
    QFETCH(std::string, errors);

    TStarted T(arguments);
    std::string Out;
    std::string Err;
    {
        TCapturedStream CapturedOut(1);
        TCapturedStream CapturedErr(2);
        // Runs the whole start, not just the command line, so that the checks below can show that
        // it stopped before loading.
        T.S->Loaded();
        // Both captures end before the comparisons, since Qt Test's own failure messages would
        // otherwise go into the captured file.
        Out = CapturedOut.Text();
        Err = CapturedErr.Text();
    }
    // What is wrong stands above the help, on standard error and in the box alike.
    QCOMPARE(Out, onStdout ? HelpText : std::string());
    QCOMPARE(Err, onStdout ? std::string() : HelpAfter(errors));
    QCOMPARE(T.Dialogs->Messages, std::vector<std::string>{HelpAfter(errors)});
    QVERIFY(ProgramEndRequested());
    QCOMPARE(ProgramEndExitCode(), exitCode);
    // The flag is expected to be off after the help, and no completed read is counted.
    QVERIFY(!T.S->OpenOnLoad);
    QCOMPARE(T.Completed, 0);
}

void TestCmdLine::switchGivenTwice_warnedOnStandardErrorOnly()
{
    // Both files exist with different titles, so the title read at the end tells which one was
    // used.
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("a.ini"), "[Chart]\r\nTitle = From a.ini\r\n");
    testutil::WriteFile(Dir.filePath("b.ini"), "[Chart]\r\nTitle = From b.ini\r\n");
    const std::string A = Dir.filePath("a.ini").toStdString();
    // The two spellings, "/ini" with a separate value and "--ini=", count as the same switch.
    TStarted T(Args{"/ini", A, "--ini=" + Dir.filePath("b.ini").toStdString()});
    std::string Out;
    std::string Err;
    {
        TCapturedStream CapturedOut(1);
        TCapturedStream CapturedErr(2);
        T.S->Loaded();
        Out = CapturedOut.Text();
        Err = CapturedErr.Text();
    }
    QCOMPARE(Err, "warning: /ini given twice; the first value, " + A + ", is used\n");
    QCOMPARE(Out, std::string());
    // A repeated switch is only a warning: there is no box and no request to end, and the read
    // completes.
    QVERIFY(T.Dialogs->Messages.empty());
    QVERIFY(!ProgramEndRequested());
    QCOMPARE(T.Completed, 1);
    QCOMPARE(T.S->ReadString("Chart", "Title"), std::string("From a.ini"));
}

void TestCmdLine::helpEmptiedByHandler_loadsNormally()
{
    TStarted T(Args{"/bogus"});
    // The handler receives the help text by reference and may change it. Left empty, it cancels
    // both the box and the end of the program, even for an unknown switch.
    T.S->OnCmdLnHelp = [](std::string &Text) { Text.clear(); };
    T.S->Loaded();
    QVERIFY(T.Dialogs->Messages.empty());
    QVERIFY(!ProgramEndRequested());
    QCOMPARE(T.Completed, 1);
    // The title comes from the default text that TStarted supplies, which shows that loading went
    // on.
    QCOMPARE(T.S->ReadString("Chart", "Title"), std::string("Default"));
}

void TestCmdLine::ignoreCmdLine_skipsTheCommandLine()
{
    TStarted T(Args{"/bogus"});
    // Has to be set before Loaded, which is where the command line would be read.
    T.S->Ignore_CmdLine = true;
    T.S->Loaded();
    // Nothing was recorded at all, so the unknown switch could not bring up the help.
    QVERIFY(T.S->CmdLineValues.empty());
    QVERIFY(!ProgramEndRequested());
    QCOMPARE(T.Completed, 1);
}

// Three results are told apart: the value of a switch, the marker NullValue_xx for one given
// without a value, and an empty string for one not given. Names match with or without a prefix and
// in either case; a name with nothing left after its prefix counts as not given.
void TestCmdLine::getCmdLineParam_data()
{
    QTest::addColumn<std::string>("name");
    QTest::addColumn<std::string>("value");
    QTest::newRow("plain") << std::string("ini") << std::string("a.ini");
    QTest::newRow("with slash") << std::string("/INI") << std::string("a.ini");
    QTest::newRow("with dashes") << std::string("--ini") << std::string("a.ini");
    QTest::newRow("flag without value") << std::string("/w") << std::string("NullValue_xx");
    QTest::newRow("not given") << std::string("/x") << std::string();
    QTest::newRow("empty name") << std::string() << std::string();
    QTest::newRow("slash alone") << std::string("/") << std::string();
}

void TestCmdLine::getCmdLineParam()
{
    QFETCH(std::string, name);
    QFETCH(std::string, value);
    TStarted T(Args{"/ini", "a.ini", "/w"});
    // Makes /w a known switch; otherwise it would be reported as unknown.
    T.S->CmdLineParms = "/ini;/w";
    T.S->ReadCommandLine();
    QCOMPARE(T.S->GetCmdLineParam(name), value);
}

// Width has three sources: 100 in the default text, 800 in the file and 640 on the command line,
// which wins. Height has only the first two, so the file's 600 wins.
void TestCmdLine::map_setsKeyOverDefaultsAndFile()
{
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("a.ini"), "[Window]\r\nWidth = 800\r\nHeight = 600\r\n");
    TStarted T(Args{"/w", "640", "/flag", "/ini", (Dir.path() + "/a.ini").toStdString()},
               {"[Window]", "Width = 100", "Height = 100"});
    // The switch /h2 is known and mapped below but not given, which is the case the last check
    // needs.
    T.S->CmdLineParms = "/ini;/w;/flag;/h2";
    // Each line reads switch = section ; key, with or without blanks around the separators.
    T.S->CmdLineMap = {"w = Window ; Width", "flag=Window;Flag", "h2 = Window ; Height"};
    T.S->Loaded();
    QVERIFY(T.Dialogs->Messages.empty());
    QCOMPARE(T.S->ReadString("Window", "Width"), std::string("640"));
    // The record keeps the file's 800 beside the command line's 640, so the override does not
    // erase what the file said.
    QCOMPARE(T.S->FindRecord("Window", "Width")->FileValue, std::string("800"));
    QCOMPARE(T.S->FindRecord("Window", "Width")->CmdLineValue, std::string("640"));
    // This field stays empty although the default text has Width = 100.
    QCOMPARE(T.S->FindRecord("Window", "Width")->DefaultValue, std::string());
    // Given without a value, a mapped switch sets its key to the null value.
    QCOMPARE(T.S->ReadString("Window", "Flag"), std::string("NullValue_xx"));
    // A switch not given leaves its key to the default text and the file.
    QCOMPARE(T.S->ReadString("Window", "Height"), std::string("600"));
}

void TestCmdLine::map_badLinesReportedOthersApplied()
{
    TStarted T(Args{"/w", "640"});
    T.S->CmdLineParms = "/ini;/w";
    // The first line lacks the semicolon and key, the third the switch name; both are reported.
    // The blank line is skipped silently, and the last line is good.
    T.S->CmdLineMap = {"w = Window", "  ", "= Window ; Width", "w = Window ; Width"};
    T.S->Loaded();
    // One message per bad line, in map order, each quoting the line as it was written.
    QCOMPARE(T.Dialogs->Messages,
             (std::vector<std::string>{"The following is not a valid CmdLineMap string\r\n\r\nw = Window",
                                       "The following is not a valid CmdLineMap string\r\n\r\n= Window ; Width"}));
    QCOMPARE(T.Dialogs->MessageCaptions,
             (std::vector<std::string>{"Command Line Map Error", "Command Line Map Error"}));
    // The good line after the bad ones was still applied.
    QCOMPARE(T.S->ReadString("Window", "Width"), std::string("640"));
}

void TestCmdLine::iniSwitch_readsTheNamedFile()
{
    QTemporaryDir Dir;
    // The folder name has a blank in it, so the test covers a path that reaches the program as one
    // argument with a blank inside.
    QDir().mkpath(Dir.filePath("other dir"));
    testutil::WriteFile(Dir.filePath("other dir/my.ini"), "[Chart]\r\nTitle = From my.ini\r\n");
    TStarted T(Args{"/ini", Dir.filePath("other dir/my.ini").toStdString()});
    T.S->Loaded();
    QCOMPARE(T.Completed, 1);
    QCOMPARE(T.S->ReadString("Chart", "Title"), std::string("From my.ini"));
}

// Starts the tests with a core application only, so no display is needed; the dialogs are
// scripted. The .moc file included below is needed because the Q_OBJECT class is defined in a
// source file rather than a header.
QTEST_GUILESS_MAIN(TestCmdLine)
#include "tst_cmdline.moc"
