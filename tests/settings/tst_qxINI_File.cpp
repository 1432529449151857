/*
 * Checks the INI settings component TqxINI_File: its text parser, typed reads and writes, load
 * sequence, change marks, and the messages naming where a value or an error came from. Tests of
 * the text format feed lines straight to ReadIniStrings, while tests of loading put a file in a
 * temporary folder, fill INI_Default and call Loaded. Events and options have to be set before
 * Loaded, because reading and error reporting happen inside that call. Several lookups change the
 * component: ReadString adds an absent key, so the tests that count keys or sections use
 * GetKeyNames and SectionCount, which add nothing.
 */
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxErrors.h"
#include "qxINI_File.h"

#include <sys/stat.h>
#include <unistd.h>

// Qt Test passes column values through QVariant, so std::string has to be a declared metatype
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::string)

namespace {

// A settings component whose file lies in Dir (absent unless a test writes it).
std::unique_ptr<TqxINI_File> MakeSettings(const QTemporaryDir &Dir, const std::string &Name = "test.ini")
{
    auto S = std::make_unique<TqxINI_File>(nullptr);
    // The closing slash matters: SetDirectory drops what follows the last slash, so without it the
    // parent of the temporary folder would be used. The caller keeps Dir alive while S works with
    // the file, because QTemporaryDir removes the folder when it is destroyed.
    S->SetDirectory(Dir.path().toStdString() + "/");
    S->SetFilename(Name);
    return S;
}

// Parses the lines without Loaded, so neither a file nor INI_Default nor the events play a part.
// The tests of the text format use this one.
std::unique_ptr<TqxINI_File> Parsed(const TStringList &Lines)
{
    auto S = std::make_unique<TqxINI_File>(nullptr);
    S->ReadIniStrings(Lines);
    return S;
}

} // namespace

// Qt Test calls the private slots itself, initTestCase first. A slot whose name ends in _data
// fills the table for the slot of the same name without that ending, which then runs once per row.
// A new test therefore has to be declared here to be run.
class TestQxINIFile : public QObject {
    Q_OBJECT
private slots:
    // The suite's own arguments are not the program's switches.
    void initTestCase() { SetProgramArguments(std::vector<std::string>{}); }
    // The text format
    void keyBeforeFirstHeader_isInStartOfFileSection();
    void sectionHeaders_dropLastCharacterAndKeepBlanks();
    void sectionNames_matchWithoutRegardToCase();
    void headerWithoutKeys_createsNoSection();
    void comments_data();
    void comments();
    void keyLines_splitAtFirstEquals();
    void repeatedKey_keepsFirstSpellingAndLastValue();
    void manyKeysInOneSection_keepOrderFirstSpellingAndLastValue();
    void keys_matchInAsciiCaseOnly();
    void sectionIndex_ordersUnderscoreFirst();
    // Lookups
    void readString_absentKeyIsAdded();
    void readStringDefault_recordsDefault();
    // The load sequence
    void lineEnds_allReadTheSame_data();
    void lineEnds_allReadTheSame();
    void fileOverridesDefaults_readCompleteOnce();
    void missingFile_defaultsAloneReadCompleteOnce();
    void noDefaultsNoFile_readCompleteNotRaised();
    void missingFile_notIgnored_raisesFileNotFound();
    void missingFile_errorHandledByOnReadError();
    void settingsFileName_isExecutableNameWithIni();
    void directoryAndFilenameAssignment();
    // Typed values
    void readInteger_truncatesAndDefaultsToZero();
    void readIntegerDefault_recordsDefaultText();
    void readFloatDefault_storesGeneralFormat();
    void writeFloatFixed_data();
    void writeFloatFixed();
    void writeString_keepsChangeMarks();
    void readStringAt_walksTheIndex();
    void getKeyNames_ofAbsentSectionCreatesNothing();
    // Where a value stands, for messages
    void valuePlace_namesWhereTheValueCameFrom_data();
    void valuePlace_namesWhereTheValueCameFrom();
    void nonRegularSettingsFile_refusedWithItsKind_data();
    void nonRegularSettingsFile_refusedWithItsKind();
    void unreadableSettingsFile_namedWithTheReason_data();
    void unreadableSettingsFile_namedWithTheReason();
    void byteOrderMark_skippedAtTheStartOnly_data();
    void byteOrderMark_skippedAtTheStartOnly();
};

void TestQxINIFile::keyBeforeFirstHeader_isInStartOfFileSection()
{
    // The first line precedes any header, so it is filed under the reserved name __StartOfFile.
    // The second check shows that it does not leak into the section that follows.
    auto S = Parsed({"lonely = 1", "[A]", "k = 2"});
    QCOMPARE(S->ReadString("__StartOfFile", "lonely"), std::string("1"));
    QCOMPARE(S->ReadString("A", "lonely"), std::string());
}

void TestQxINIFile::sectionHeaders_dropLastCharacterAndKeepBlanks()
{
    // The name is what stands between the opening bracket and the last character of the line,
    // whatever that character is. So "[Chart" gives "Char", "[Chart]x" gives "Chart]", "[]" gives
    // the empty name, and "[ Chart ]" keeps both blanks. No line here yields plain "Chart", hence
    // the empty result at the end.
    auto S = Parsed({"[ Chart ]", "a = 1", "[Chart", "b = 2", "[]", "c = 3", "[Chart]x", "d = 4"});
    QCOMPARE(S->ReadString(" Chart ", "a"), std::string("1"));
    QCOMPARE(S->ReadString("Char", "b"), std::string("2"));
    QCOMPARE(S->ReadString("", "c"), std::string("3"));
    QCOMPARE(S->ReadString("Chart]", "d"), std::string("4"));
    QCOMPARE(S->ReadString("Chart", "a"), std::string());
}

void TestQxINIFile::sectionNames_matchWithoutRegardToCase()
{
    // Both headers lead to one section, listed under the spelling met first. Its two keys come
    // from different blocks of the text, yet both are found through a third spelling, "Chart".
    auto S = Parsed({"[CHART]", "Title = one", "[chart]", "ylabel = two"});
    TStringList Names;
    S->GetSectionNames(Names);
    QCOMPARE(Names, TStringList{"CHART"});
    QCOMPARE(S->ReadString("Chart", "title"), std::string("one"));
    QCOMPARE(S->ReadString("Chart", "YLABEL"), std::string("two"));
}

void TestQxINIFile::headerWithoutKeys_createsNoSection()
{
    // A section comes into being with its first key, not with its header. "[Empty]" is followed by
    // a blank line and the next header, so it leaves no trace in the list of names.
    auto S = Parsed({"[Empty]", "", "[Full]", "k = v"});
    TStringList Names;
    S->GetSectionNames(Names);
    QCOMPARE(Names, TStringList{"Full"});
}

void TestQxINIFile::comments_data()
{
    // The key column holds the name the line would give if it were taken as a key line. It is
    // compared in the row with stored set to true; in the others it merely shows what must not
    // appear.
    QTest::addColumn<std::string>("line");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<bool>("stored");
    QTest::newRow("semicolon") << std::string(";k = v") << std::string(";k") << false;
    // The leading blanks show that the comment character is looked for after trimming, not in the
    // first column.
    QTest::newRow("slash") << std::string("  /k = v") << std::string("/k") << false;
    QTest::newRow("colon") << std::string(":k = v") << std::string(":k") << false;
    QTest::newRow("apostrophe") << std::string("'k = v") << std::string("'k") << false;
    QTest::newRow("number sign is part of the key") << std::string("# k = v") << std::string("# k") << true;
    QTest::newRow("plain words") << std::string("no equals sign") << std::string("no equals sign") << false;
}

void TestQxINIFile::comments()
{
    QFETCH(std::string, line);
    QFETCH(std::string, key);
    QFETCH(bool, stored);
    auto S = Parsed({"[S]", line});
    TStringList Keys;
    // The names are fetched before any ReadString, since reading an absent key would add it and
    // spoil the count.
    S->GetKeyNames("S", Keys);
    QCOMPARE(Keys.size(), stored ? std::size_t(1) : std::size_t(0));
    if (stored) {
        QCOMPARE(Keys[0], key);
        QCOMPARE(S->ReadString("S", key), std::string("v"));
    }
}

void TestQxINIFile::keyLines_splitAtFirstEquals()
{
    // Key and value are trimmed separately after the split. "  k1 =  a=b  " splits at the first
    // equals sign into "k1" and "a=b", the second sign staying in the value. "=orphan" is stored
    // under the empty key, and the tabs around "x y" go while the blank inside stays.
    auto S = Parsed({"[S]", "  k1 =  a=b  ", "k2=", "=orphan", "\tk3\t=\t x y \t"});
    QCOMPARE(S->ReadString("S", "k1"), std::string("a=b"));
    QCOMPARE(S->ReadString("S", "k2"), std::string());
    QCOMPARE(S->ReadString("S", ""), std::string("orphan"));
    QCOMPARE(S->ReadString("S", "k3"), std::string("x y"));
    // An empty stored value wins over the default, which is still recorded.
    QCOMPARE(S->ReadStringDefault("S", "k2", "dflt"), std::string());
    // Value and DefaultValue are separate fields of the record: the value stays empty although the
    // default is now known.
    QCOMPARE(S->FindRecord("S", "k2")->DefaultValue, std::string("dflt"));
}

void TestQxINIFile::repeatedKey_keepsFirstSpellingAndLastValue()
{
    QTemporaryDir Dir;
    auto S = MakeSettings(Dir);
    // The same key comes three times in three spellings, the last time under a repeated header,
    // which continues the section instead of starting a new one.
    S->INI_Default = {"[Chart]", "yLabel = first", "other = x", "YLABEL = second", "[Chart]", "ylabel = third"};
    S->Loaded();
    TStringList Keys;
    S->GetKeyNames("Chart", Keys);
    // The two later spellings change the value but neither the listed name nor its position.
    QCOMPARE(Keys, (TStringList{"yLabel", "other"}));
    const T_qx_ini_Record *R = S->FindRecord("Chart", "ylabel");
    QCOMPARE(R->Value, std::string("third"));
    // The first occurrence supplies DefaultValue, and a later one overwrites Value and FileValue.
    // That holds here although there is no settings file and all three lines come from
    // INI_Default.
    QCOMPARE(R->DefaultValue, std::string("first"));
    QCOMPARE(R->FileValue, std::string("third"));
}

void TestQxINIFile::manyKeysInOneSection_keepOrderFirstSpellingAndLastValue()
{
    // A large file in one section: every key once in mixed case, then every hundredth key
    // again in lower case with a new value.
    const int N = 100000;
    // The second loop repeats 1000 keys, from key0 to key99900. Lookup by name has to stay quick
    // as the section grows, or loading this text would take very long.
    std::string Text = "[Big]\n";
    for (int I = 0; I < N; ++I)
        Text += "Key" + std::to_string(I) + " = v" + std::to_string(I) + "\n";
    for (int I = 0; I < N; I += 100)
        Text += "key" + std::to_string(I) + " = last" + std::to_string(I) + "\n";
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("test.ini"), Text);
    auto S = MakeSettings(Dir);
    S->Loaded();

    TStringList Keys;
    S->GetKeyNames("big", Keys);
    QCOMPARE(Keys.size(), std::size_t(N));
    // The order must be that of the first loop with its capital K, so the lower-case repeats may
    // neither move a key nor rename it.
    for (int I = 0; I < N; ++I)
        if (Keys[static_cast<std::size_t>(I)] != "Key" + std::to_string(I))
            QFAIL(qPrintable(QString("key %1 is %2").arg(I).arg(QString::fromStdString(Keys[std::size_t(I)]))));
    // Keys 0 and 99900 are multiples of 100 and so were given a second value; 99999 and 1 were not
    // and keep their first.
    QCOMPARE(S->ReadString("BIG", "KEY0"), std::string("last0"));
    QCOMPARE(S->ReadString("Big", "key99900"), std::string("last99900"));
    QCOMPARE(S->ReadString("Big", "kEy99999"), std::string("v99999"));
    QCOMPARE(S->ReadString("Big", "Key1"), std::string("v1"));
    // A key added after the parse goes to the end and is found like the others.
    S->WriteString("Big", "Added", "a");
    // Keys still holds the N names of the first call. A size of N + 1 afterwards shows that
    // GetKeyNames replaces the list and does not append to it.
    S->GetKeyNames("Big", Keys);
    QCOMPARE(Keys.size(), std::size_t(N + 1));
    QCOMPARE(Keys.back(), std::string("Added"));
    QCOMPARE(S->ReadString("big", "ADDED"), std::string("a"));
}

void TestQxINIFile::keys_matchInAsciiCaseOnly()
{
    // The bytes E9 and C9 are the small and the capital e with acute accent in Latin-1. "CAF"
    // matches "caf" because A to Z are folded, but E9 has to match itself, so the spelling with C9
    // is another key and reads as empty.
    auto S = Parsed({"[S]", "Title = t", "caf\xe9 = lower"});
    QCOMPARE(S->ReadString("S", "TITLE"), std::string("t"));
    QCOMPARE(S->ReadString("S", "CAF\xe9"), std::string("lower"));
    QCOMPARE(S->ReadString("S", "CAF\xc9"), std::string());
}

void TestQxINIFile::sectionIndex_ordersUnderscoreFirst()
{
    // A lone "[" gives the empty section name. The read on the next line is there for its side
    // effect: it adds __StartOfFile, which the text itself does not create.
    auto S = Parsed({"[beta]", "k = 1", "[1st]", "k = 2", "[Alpha]", "k = 3", "a = 0", "[", "k = 4"});
    S->ReadString("__StartOfFile", "k");
    TStringList Names;
    S->GetSectionNames(Names);
    // The index is sorted without regard to case, with the underscore ahead of digits and letters.
    // In plain ASCII order it would follow the digits and the capitals, and __StartOfFile would
    // come after "1st" and "Alpha". Callers that use section numbers, as ReadStringAt does, depend
    // on this order.
    QCOMPARE(Names, (TStringList{"", "__StartOfFile", "1st", "Alpha", "beta"}));
    QVERIFY(TqxINI_File::CompareSectionKeys("__STARTOFFILE", "0") < 0);
    QCOMPARE(TqxINI_File::CompareSectionKeys("AB", "AB"), 0);
}

void TestQxINIFile::readString_absentKeyIsAdded()
{
    auto S = Parsed({"[S]", "k = v"});
    // Reading is not free of side effects: the absent key gets a record, which FindRecord then
    // returns.
    QCOMPARE(S->ReadString("S", "absent"), std::string());
    QVERIFY(S->FindRecord("S", "absent"));
    // Reading from another section, even one created by that read, must leave the current section
    // as it was.
    const std::string Before = S->CurrentSectionName();
    QCOMPARE(S->ReadString("New Section", "key"), std::string());
    QCOMPARE(S->CurrentSectionName(), Before);
    TStringList Keys;
    S->GetKeyNames("New Section", Keys);
    QCOMPARE(Keys, TStringList{"key"});
    QCOMPARE(S->FindRecord("New Section", "key")->DefaultValue, std::string());
}

void TestQxINIFile::readStringDefault_recordsDefault()
{
    auto S = Parsed({"[S]", "k = v"});
    // The stored value is returned, and the default is only noted in the record. For the absent
    // key "new" the default becomes the value as well.
    QCOMPARE(S->ReadStringDefault("S", "k", "d1"), std::string("v"));
    QCOMPARE(S->FindRecord("S", "k")->DefaultValue, std::string("d1"));
    QCOMPARE(S->ReadStringDefault("S", "new", "d2"), std::string("d2"));
    const T_qx_ini_Record *R = S->FindRecord("S", "new");
    QCOMPARE(R->Value, std::string("d2"));
    QCOMPARE(R->DefaultValue, std::string("d2"));
    // The second read finds the key; the default of the first read is in force.
    QCOMPARE(S->ReadStringDefault("S", "new", "d3"), std::string("d2"));
}

void TestQxINIFile::lineEnds_allReadTheSame_data()
{
    QTest::addColumn<std::string>("eol");
    QTest::newRow("LF") << std::string("\n");
    QTest::newRow("CR LF") << std::string("\r\n");
    QTest::newRow("CR") << std::string("\r");
}

void TestQxINIFile::lineEnds_allReadTheSame()
{
    QFETCH(std::string, eol);
    QTemporaryDir Dir;
    // In the CR row the file holds no line feed at all, so a reader that splits at LF alone would
    // see one long line and find no section. The doubled line end also puts an empty line between
    // the sections.
    testutil::WriteFile(Dir.filePath("test.ini"),
                        "[Chart]" + eol + "Title = T" + eol + eol + "[Series CO2]" + eol + "color = 255" + eol);
    auto S = MakeSettings(Dir);
    S->Loaded();
    QCOMPARE(S->ReadString("Chart", "Title"), std::string("T"));
    QCOMPARE(S->ReadString("Series CO2", "color"), std::string("255"));
}

void TestQxINIFile::fileOverridesDefaults_readCompleteOnce()
{
    QTemporaryDir Dir;
    // The file spells section and key differently from the defaults, so overriding works only if
    // both are matched without regard to case.
    testutil::WriteFile(Dir.filePath("test.ini"), "[chart]\nTITLE = From file\n");
    auto S = MakeSettings(Dir);
    S->INI_Default = {"[Chart]", "Title = Default", "xLabel = X"};
    int Completed = 0;
    std::string TitleAtComplete;
    // The handler runs inside Loaded and reads through S, so it sees the state a user of the event
    // would see: the file's title must already have replaced the default.
    S->OnReadComplete = [&](QObject *) {
        ++Completed;
        TitleAtComplete = S->ReadString("Chart", "Title");
    };
    S->Loaded();
    QCOMPARE(Completed, 1);
    QCOMPARE(TitleAtComplete, std::string("From file"));
    QCOMPARE(S->ReadString("Chart", "xlabel"), std::string("X"));
    // The file replaces the value but not the recorded default, and xLabel, which the file does
    // not mention, keeps its built-in value.
    QCOMPARE(S->FindRecord("Chart", "Title")->DefaultValue, std::string("Default"));
    // OpenOnLoad is true after construction, and Loaded clears it.
    QVERIFY(!S->OpenOnLoad);
}

void TestQxINIFile::missingFile_defaultsAloneReadCompleteOnce()
{
    QTemporaryDir Dir;
    auto S = MakeSettings(Dir);
    S->INI_Default = {"[Chart]", "Title = Default"};
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    // IgnoreNotFound is left as constructed, and in that state a missing file raises nothing. The
    // event still comes once, for the defaults.
    S->Loaded();
    QCOMPARE(Completed, 1);
    QCOMPARE(S->ReadString("Chart", "Title"), std::string("Default"));
}

void TestQxINIFile::noDefaultsNoFile_readCompleteNotRaised()
{
    QTemporaryDir Dir;
    auto S = MakeSettings(Dir);
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    // With neither defaults nor a file nothing has been read, so there is nothing to report as
    // complete.
    S->Loaded();
    QCOMPARE(Completed, 0);
}

void TestQxINIFile::missingFile_notIgnored_raisesFileNotFound()
{
    QTemporaryDir Dir;
    auto S = MakeSettings(Dir);
    // With this switch off, a missing file ends Loaded with an exception. The defaults are present
    // on purpose: the event must not be raised for them once the error leaves Loaded.
    S->IgnoreNotFound = false;
    S->INI_Default = {"[Chart]", "Title = Default"};
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    try {
        S->Loaded();
        QFAIL("no error raised");
    } catch (const EFOpenError &E) {
        QCOMPARE(E.Message(), "File not found\n\n        " + Dir.path().toStdString() + "/test.ini");
    }
    QCOMPARE(Completed, 0);
}

void TestQxINIFile::missingFile_errorHandledByOnReadError()
{
    QTemporaryDir Dir;
    auto S = MakeSettings(Dir);
    S->IgnoreNotFound = false;
    S->INI_Default = {"[Chart]", "Title = Default"};
    std::string ErrorFile;
    // Returning true tells Loaded that the error has been dealt with, so it carries on instead of
    // throwing. The handler is given the full path, not the bare file name.
    S->OnReadError = [&](QObject *, const std::string &F, const std::exception &) {
        ErrorFile = F;
        return true;
    };
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    S->Loaded();
    QCOMPARE(ErrorFile, S->FullPath());
    QCOMPARE(Completed, 1); // raised on the defaults after the handled error
}

void TestQxINIFile::settingsFileName_isExecutableNameWithIni()
{
    // A new component takes its file name from the running program and its folder from where that
    // program lies. The test therefore depends on the executable being named tst_qxINI_File.
    TqxINI_File S(nullptr);
    QCOMPARE(S.Filename(), std::string("tst_qxINI_File.ini"));
    QCOMPARE(QString::fromStdString(S.Directory()), QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(S.FullPath(), S.Directory() + S.Filename());
    QVERIFY(S.OpenOnLoad);
    QCOMPARE(S.Filter, std::string("*.ini|*.ini"));
    QCOMPARE(S.CmdLineHelp.size(), std::size_t(3));
}

void TestQxINIFile::directoryAndFilenameAssignment()
{
    TqxINI_File S(nullptr);
    // What follows the last slash is taken for a file name and dropped: "/data/sets" becomes
    // "/data/", while "/data/sets/" stays whole.
    S.SetDirectory("/data/sets");
    QCOMPARE(S.Directory(), std::string("/data/"));
    S.SetDirectory("/data/sets/");
    QCOMPARE(S.Directory(), std::string("/data/sets/"));
    // A path in the file name replaces the directory, even by a relative one. A bare name such as
    // "y.ini" leaves the directory alone, so the order of SetDirectory and SetFilename matters.
    S.SetFilename("sub/x.ini");
    QCOMPARE(S.Filename(), std::string("x.ini"));
    QCOMPARE(S.Directory(), std::string("sub/"));
    S.SetFilename("y.ini");
    QCOMPARE(S.Directory(), std::string("sub/"));
    QCOMPARE(S.FullPath(), std::string("sub/y.ini"));
    S.SetMakeBackup(true);
    S.SetBackupExtention("old");
    // Switching backups off also puts the extension back to "bak", so an extension of one's own
    // has to be set again afterwards.
    S.SetMakeBackup(false);
    QCOMPARE(S.BackupExtention(), std::string("bak"));
}

void TestQxINIFile::readInteger_truncatesAndDefaultsToZero()
{
    // The text is read as a number and cut towards zero, so 12.9 gives 12 and -12.9 gives -12.
    // Text that is no number, or empty, gives 0, and 1e12 is held at the largest 32-bit value,
    // 2147483647.
    auto S = Parsed({"[S]", "a = 12.9", "b = -12.9", "c = letters", "d =", "e = 1e12"});
    QCOMPARE(S->ReadInteger("S", "a"), 12);
    QCOMPARE(S->ReadInteger("S", "b"), -12);
    QCOMPARE(S->ReadInteger("S", "c"), 0);
    QCOMPARE(S->ReadInteger("S", "d"), 0);
    QCOMPARE(S->ReadInteger("S", "e"), 2147483647);
    QCOMPARE(S->ReadInteger("S", "absent"), 0);
    QVERIFY(S->FindRecord("S", "absent"));
    // ReadInteger leaves the stored text alone, so the same key still gives its full value as a
    // float.
    QCOMPARE(S->ReadFloat("S", "a"), 12.9);
}

void TestQxINIFile::readIntegerDefault_recordsDefaultText()
{
    auto S = Parsed({"[S]", "letter = x"});
    QCOMPARE(S->ReadIntegerDefault("S", "absent", 7), 7);
    QCOMPARE(S->FindRecord("S", "absent")->Value, std::string("7"));
    QCOMPARE(S->FindRecord("S", "absent")->DefaultValue, std::string("7"));
    // The default stands in for an absent key, not for unreadable text: "x" gives 0 rather than 7,
    // though 7 is still recorded as the default.
    QCOMPARE(S->ReadIntegerDefault("S", "letter", 7), 0);
    QCOMPARE(S->FindRecord("S", "letter")->DefaultValue, std::string("7"));
}

void TestQxINIFile::readFloatDefault_storesGeneralFormat()
{
    auto S = Parsed({});
    // Values are stored as text in their shortest general form, without padding or trailing zeros:
    // 0.5 as "0.5" and 1000.0 as "1000".
    QCOMPARE(S->ReadFloatDefault("S", "f", 0.5), 0.5);
    QCOMPARE(S->FindRecord("S", "f")->Value, std::string("0.5"));
    S->WriteFloat("S", "g", 1000.0);
    QCOMPARE(S->ReadString("S", "g"), std::string("1000"));
}

void TestQxINIFile::writeFloatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<std::string>("text");
    QTest::newRow("two decimals") << 3.14159 << 2 << std::string("3.14");
    // The text is at least four characters wide, filled with blanks on the left, so 5 with no
    // decimals becomes three blanks and the digit. The other two rows already have four
    // characters.
    QTest::newRow("padded") << 5.0 << 0 << std::string("   5");
    QTest::newRow("negative") << -2.5 << 1 << std::string("-2.5");
}

void TestQxINIFile::writeFloatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(std::string, text);
    auto S = Parsed({});
    S->WriteFloatFixed("S", "k", value, decimals);
    // The leading blanks survive because a written value is not trimmed, unlike one parsed from a
    // line.
    QCOMPARE(S->ReadString("S", "k"), text);
    S->WriteSingleFixed("S", "s", static_cast<float>(value), decimals);
    QCOMPARE(S->ReadString("S", "s"), text);
}

void TestQxINIFile::writeString_keepsChangeMarks()
{
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("test.ini"), "[S]\nk = 10\n");
    auto S = MakeSettings(Dir);
    S->INI_Default = {"[S]", "d = default"};
    S->Loaded();
    // Loading, defaults included, does not count as a change.
    QVERIFY(!S->Modified());

    // The mark compares the new value with the one from the file, 10. Writing 10 changes nothing,
    // 20 sets "M", and going back to 10 clears the mark. Modified does not go back with it: once
    // set, it stays set although the record again agrees with the file.
    S->WriteString("S", "k", "10");
    QVERIFY(!S->Modified());
    S->WriteString("S", "k", "20");
    QCOMPARE(S->FindRecord("S", "k")->Mark, std::string("M"));
    QVERIFY(S->Modified());
    S->WriteString("S", "k", "10");
    QCOMPARE(S->FindRecord("S", "k")->Mark, std::string());
    QVERIFY(S->Modified());

    // Neither the section nor the key exists yet. WriteString creates both, marks the key as added
    // and puts the section into the index.
    S->WriteString("New", "added", "v");
    QCOMPARE(S->FindRecord("New", "added")->Mark, std::string("A"));
    TStringList Names;
    S->GetSectionNames(Names);
    QVERIFY(std::find(Names.begin(), Names.end(), "New") != Names.end());

    // A key with no file value: a non-empty value leaves no mark, emptying it with a
    // default marks it as added.
    auto T = Parsed({});
    T->ReadStringDefault("S", "x", "dflt");
    T->WriteString("S", "x", "other");
    QCOMPARE(T->FindRecord("S", "x")->Mark, std::string());
    QVERIFY(!T->Modified());
    T->WriteString("S", "x", "");
    QCOMPARE(T->FindRecord("S", "x")->Mark, std::string("A"));
    QVERIFY(T->Modified());
}

void TestQxINIFile::readStringAt_walksTheIndex()
{
    // Section numbers follow the sorted index, not the text: "a" is 0 and "b" is 1, although "b"
    // comes first in the lines.
    auto S = Parsed({"[b]", "k1 = b1", "[a]", "k1 = a1", "k2 = a2"});
    TqxINI_File Fresh(nullptr);
    QCOMPARE(Fresh.ReadStringAt(5, 0), std::string()); // nothing current yet
    QCOMPARE(S->ReadStringAt(0, 0), std::string("a1"));
    // A key number past the end gives an empty string, and section "a" remains the list used last,
    // which the call with -1 below relies on.
    QCOMPARE(S->ReadStringAt(0, 5), std::string());
    QCOMPARE(S->ReadStringAt(-1, 1), std::string("a2")); // the list used last
    QCOMPARE(S->ReadStringAt(1, 0), std::string("b1"));
}

void TestQxINIFile::getKeyNames_ofAbsentSectionCreatesNothing()
{
    auto S = Parsed({"[a]", "k = v"});
    // The old entry shows that the list is emptied even when the section is not found. Unlike
    // ReadString, this call does not add the section, so the count stays at 1.
    TStringList Keys{"stale"};
    S->GetKeyNames("absent", Keys);
    QVERIFY(Keys.empty());
    QCOMPARE(S->SectionCount(), 1);
}

void TestQxINIFile::valuePlace_namesWhereTheValueCameFrom_data()
{
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<std::string>("file");
    QTest::addColumn<std::string>("cmdLine");
    QTest::addColumn<std::string>("place");
    // The bar separates lines, so one QString column can hold a whole default text; the test
    // splits it again before filling INI_Default.
    const QString Builtin = "[Series CO2]|color = $FF00F0";
    QTest::newRow("settings file") << Builtin << std::string("[Series CO2]\ncolor = xyz\n") << std::string()
                                   << std::string("test.ini, section [Series CO2], key color");
    QTest::newRow("built-in text") << Builtin << std::string() << std::string()
                                   << std::string("built-in settings, section [Series CO2], key color");
    QTest::newRow("file sets another key") << Builtin << std::string("[Series CO2]\ncaption = x\n") << std::string()
                                           << std::string("built-in settings, section [Series CO2], key color");
    // The lookup asks for "Series CO2" and "color", but the message repeats the file's own
    // spelling, so a user can find the line by searching for it.
    QTest::newRow("spelled by the file") << QString() << std::string("[series co2]\nCOLOR = xyz\n") << std::string()
                                         << std::string("test.ini, section [series co2], key COLOR");
    QTest::newRow("command line over the file")
        << Builtin << std::string("[Series CO2]\ncolor = 1\n") << std::string("xyz")
        << std::string("command line, section [Series CO2], key color");
    // With no record to go by, the place is given as built-in settings, in the spelling that was
    // asked for.
    QTest::newRow("absent key") << QString() << std::string() << std::string()
                                << std::string("built-in settings, section [Series CO2], key color");
}

void TestQxINIFile::valuePlace_namesWhereTheValueCameFrom()
{
    QFETCH(QString, defaults);
    QFETCH(std::string, file);
    QFETCH(std::string, cmdLine);
    QFETCH(std::string, place);
    QTemporaryDir Dir;
    // An empty column means that no file is written at all, so those rows also go through the
    // missing-file case.
    if (!file.empty())
        testutil::WriteFile(Dir.filePath("test.ini"), file);
    auto S = MakeSettings(Dir);
    for (const QString &Line : defaults.split('|', Qt::SkipEmptyParts))
        S->INI_Default.push_back(Line.toStdString());
    // Set before Loaded, the command line value has to survive the reading of the file: in its row
    // "xyz" wins over 1.
    if (!cmdLine.empty())
        S->SetCmdLineValue("Series CO2", "color", cmdLine);
    S->Loaded();
    QCOMPARE(S->ValuePlace("Series CO2", "color"), place);
}

void TestQxINIFile::nonRegularSettingsFile_refusedWithItsKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "a folder";
    QTest::newRow("named pipe") << "a named pipe (FIFO)";
}

void TestQxINIFile::nonRegularSettingsFile_refusedWithItsKind()
{
    // The text in kind both picks what is created and ends the expected message, so a new row
    // needs a branch of its own below.
    QFETCH(QString, kind);
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("test.ini");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does so here. If the component opened the path before looking at its kind, this test would
    // hang instead of failing.
    if (kind == "a folder")
        QVERIFY(QDir().mkdir(Path));
    else
        QVERIFY(::mkfifo(Path.toLocal8Bit().constData(), 0600) == 0);
    // A missing settings file is no error, but something else in its place is.
    auto S = MakeSettings(Dir);
    S->INI_Default = {"[Chart]", "Title = Default"};
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    try {
        S->Loaded();
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(QString(E.what()), "cannot read settings file " + Path + ": is " + kind);
    }
    QCOMPARE(Completed, 0);
    // Saving onto it is refused as well, before anything is opened.
    S->WriteString("Chart", "Title", "New");
    try {
        S->Save();
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(QString(E.what()), Path + " is " + kind + ", not a settings file");
    }
}

// Whatever keeps the settings file from being read is named with the file: a missing file is
// no error (also in a folder that is not there), but a file behind a path that cannot be
// followed is not a missing file.
void TestQxINIFile::unreadableSettingsFile_namedWithTheReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name");   // the settings file's name in the temporary folder
    QTest::addColumn<QString>("reason"); // %1: the temporary folder
    QTest::newRow("a folder in its place") << "folder"
                                           << "test.ini"
                                           << "is a folder";
    QTest::newRow("a file where a folder of its path should be") << "file on the path"
                                                                 << "plain.txt/test.ini"
                                                                 << "a part of the path is not a folder";
    QTest::newRow("a symbolic link to itself") << "loop"
                                               << "test.ini"
                                               << "too many levels of symbolic links";
    QTest::newRow("no permission to read") << "chmod 000"
                                           << "test.ini"
                                           << "permission denied";
}

void TestQxINIFile::unreadableSettingsFile_namedWithTheReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir Dir;
    QString Path = Dir.filePath(name);
    if (setup == "folder") {
        QVERIFY(QDir().mkdir(Path));
    } else if (setup == "file on the path") {
        // A regular file takes the place of a folder in the path. The system reports this
        // differently from a missing file, so the error must not be passed over as "not found".
        testutil::WriteFile(Dir.filePath("plain.txt"), "[Chart]\nTitle = not this\n");
    } else if (setup == "loop") {
        QVERIFY(QFile::link(Path, Path));
    } else if (setup == "chmod 000") {
        testutil::WriteFile(Path, "[Chart]\nTitle = File\n");
        // An empty set of permissions is mode 000, which takes reading away from the owner too.
        QVERIFY(QFile::setPermissions(Path, QFileDevice::Permissions()));
        if (::access(Path.toLocal8Bit().constData(), R_OK) == 0) {
            // The superuser reads files whatever their permissions; the kernel's write-only
            // settings refuse reading to everyone.
            Path = "/proc/sys/vm/compact_memory";
            if (!QFileInfo::exists(Path) || ::access(Path.toLocal8Bit().constData(), R_OK) == 0)
                QSKIP("no file that this user cannot read: the superuser reads files whatever their permissions");
        }
    }
    // Built only now, because the branch for the superuser may have put another path into Path.
    const QString Message = "cannot read settings file " + Path + ": " + reason.arg(Dir.path());

    auto S = std::make_unique<TqxINI_File>(nullptr);
    // The full path goes in through SetFilename, which splits it into directory and name.
    // MakeSettings would not do, since Path may lie outside the temporary folder.
    S->SetFilename(Path.toStdString());
    S->INI_Default = {"[Chart]", "Title = Default"};
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    try {
        S->Loaded();
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(QString(E.what()), Message);
    }
    // The defaults alone would be enough for the event, as with a missing file, but an unreadable
    // file stops the load before it is raised.
    QCOMPARE(Completed, 0);

    // The same error is handed to the error event where there is one.
    auto Handled = std::make_unique<TqxINI_File>(nullptr);
    Handled->SetFilename(Path.toStdString());
    QString Reported;
    std::string ReportedFile;
    // Returning true keeps Loaded from throwing. The handler must receive the same text that the
    // exception carried above, together with the full path.
    Handled->OnReadError = [&](QObject *, const std::string &F, const std::exception &E) {
        Reported = E.what();
        ReportedFile = F;
        return true;
    };
    Handled->Loaded();
    QCOMPARE(Reported, Message);
    QCOMPARE(QString::fromStdString(ReportedFile), Path);
}

// Editors that write a UTF-8 byte order mark put it in front of the first line only.
void TestQxINIFile::byteOrderMark_skippedAtTheStartOnly_data()
{
    const std::string Bom = "\xEF\xBB\xBF";
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("section");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<std::string>("value");
    QTest::newRow("first section counts") << Bom + "[Chart]\nTitle = From file\n"
                                          << std::string("Chart") << std::string("Title") << std::string("From file");
    QTest::newRow("CR LF lines") << Bom + "[Chart]\r\nTitle = From file\r\n[Series CO2]\r\ncolor = 255\r\n"
                                 << std::string("Series CO2") << std::string("color") << std::string("255");
    // Once the mark is skipped the first line is empty, and it must be passed over like other
    // blank lines.
    QTest::newRow("CR LF right after the mark")
        << Bom + "\r\n[Chart]\r\nTitle = From file\r\n"
        << std::string("Chart") << std::string("Title") << std::string("From file");
    // Without the skip, the three bytes would become part of the key's name and "lonely" would not
    // be found.
    QTest::newRow("a key before any section")
        << Bom + "lonely = 1\r\n[Chart]\r\n"
        << std::string("__StartOfFile") << std::string("lonely") << std::string("1");
    QTest::newRow("the mark alone: the built-in values")
        << Bom << std::string("Chart") << std::string("Title") << std::string("Default");
    // Here the second line begins with the mark instead of a bracket, so it is no header, and
    // without an equals sign it is no key line either. It is dropped, and the title after it still
    // belongs to [Chart], not to [Other].
    QTest::newRow("the mark on a later line is not skipped")
        << "[Chart]\n" + Bom + "[Other]\nTitle = From file\n"
        << std::string("Chart") << std::string("Title") << std::string("From file");
}

void TestQxINIFile::byteOrderMark_skippedAtTheStartOnly()
{
    QFETCH(std::string, text);
    QFETCH(std::string, section);
    QFETCH(std::string, key);
    QFETCH(std::string, value);
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("test.ini"), text);
    auto S = MakeSettings(Dir);
    S->INI_Default = {"[Chart]", "Title = Default"};
    int Completed = 0;
    S->OnReadComplete = [&](QObject *) { ++Completed; };
    S->Loaded();
    // The defaults are read in each row, so the event comes once even when the file holds nothing
    // but the mark.
    QCOMPARE(Completed, 1);
    QCOMPARE(S->ReadString(section, key), value);
    // No name holds the mark's bytes: it was not taken for part of a header or a key.
    TStringList Names;
    S->GetSectionNames(Names);
    for (const std::string &Name : Names) {
        QVERIFY2(Name.find("\xEF\xBB\xBF") == std::string::npos, Name.c_str());
        TStringList Keys;
        S->GetKeyNames(Name, Keys);
        for (const std::string &Key : Keys)
            QVERIFY2(Key.find("\xEF\xBB\xBF") == std::string::npos, Key.c_str());
    }
}

// Runs the tests with a QCoreApplication and no display; the check of the default directory needs
// that object for applicationDirPath. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQxINIFile)
#include "tst_qxINI_File.moc"
