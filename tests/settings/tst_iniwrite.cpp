// Writing the settings file: the three write modes, the backup, and faults during a save
// after which the file under its name must hold its complete old or complete new content.
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxINI_File.h"

#include <QDir>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Saves settings into a temporary folder and compares the bytes left on disk, both for saves that
// succeed and for saves stopped at a chosen point. A TSettingsFolder writes a.ini and loads it
// into a TFaultyIni; the test then changes values in the store and calls Save or WriteIniFile. A
// save first completes a.qxb, then keeps the old file as a.bak, and at the end renames a.qxb over
// a.ini. TFaultyIni overrides the file steps after a.qxb is written, so a test can look at the
// disk before each one or make it fail.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(TqxINI_File_WriteMode)

namespace {

// A change to make in the store: section, key, value.
struct TChange {
    // The value "<read>" is a marker used by writeModes: the section is then read with ReadString
    // instead of being written.
    std::string Section, Key, Value;
};
using TChanges = std::vector<TChange>;

} // namespace

// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it.
Q_DECLARE_METATYPE(TChanges)

namespace {

// A settings component whose file-system steps can be made to fail, and which checks at
// each step that the file under its name is whole.
class TFaultyIni : public TqxINI_File {
public:
    using TqxINI_File::TqxINI_File;
    // Empty lets each step through, since no step has an empty name.
    std::string FailStep; // "remove", "link" or "rename"
    // Called before the step touches the disk, also when that step is about to fail.
    std::function<void(const std::string &Step)> BeforeStep;
    // Filled before the step is tried, so a rename that fails is listed too.
    std::vector<std::pair<std::string, std::string>> Renames; // From, To of each rename

protected:
    // Step stands on the left of &&, so a step chosen to fail returns false without calling the
    // real one and the disk stays as it was.
    bool RemoveFile(const std::string &Path) override { return Step("remove") && TqxINI_File::RemoveFile(Path); }
    bool LinkOrCopyFile(const std::string &Path, const std::string &Backup) override
    {
        return Step("link") && TqxINI_File::LinkOrCopyFile(Path, Backup);
    }
    bool RenameFile(const std::string &From, const std::string &To) override
    {
        Renames.emplace_back(From, To);
        return Step("rename") && TqxINI_File::RenameFile(From, To);
    }

private:
    // Runs the hook first and then says whether the step may go ahead. The test for an empty hook
    // is needed because calling an empty std::function throws.
    bool Step(const std::string &Name)
    {
        if (BeforeStep)
            BeforeStep(Name);
        return FailStep != Name;
    }
};

// A folder with the settings file a.ini holding Content, and the component loaded from it.
struct TSettingsFolder {
    // Declared before the component so that the component is destroyed while its folder still
    // exists.
    QTemporaryDir Dir;
    // A pointer so that a test can replace the component after it has changed the folder, as the
    // one with symbolic links does.
    std::unique_ptr<TFaultyIni> S;
    explicit TSettingsFolder(const std::string &Content, bool WithFile = true)
    {
        // Gives the component an empty argument list in place of the test program's own; cleanup()
        // takes it back by passing std::nullopt.
        SetProgramArguments(std::vector<std::string>{});
        // The file has to be there before Loaded() below, which fills the store from it; a file
        // written later would not be in the store.
        if (WithFile)
            testutil::WriteFile(Path("a.ini"), Content);
        S = std::make_unique<TFaultyIni>(nullptr);
        S->SetDirectory(Dir.path().toStdString() + "/");
        S->SetFilename("a.ini");
        S->Loaded();
    }
    QString Path(const char *Name) const { return Dir.filePath(Name); }
    std::string Read(const char *Name) const { return testutil::ReadFile(Path(Name)); }
    // Follows symbolic links, so a link whose target is missing counts as not existing.
    bool Exists(const char *Name) const { return QFileInfo::exists(Path(Name)); }
};

// The two blanks after Title are there on purpose: an update has to keep them and change nothing
// but the value, which gives NewContent.
const std::string OldContent = "[Chart]\r\nTitle  = Old\r\nylabel = y\r\n";
const std::string NewContent = "[Chart]\r\nTitle  = New\r\nylabel = y\r\n";

} // namespace

class TestIniWrite : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this after each test function and each data row, also after a failed one, so the
    // arguments set by a TSettingsFolder do not outlive it.
    void cleanup() { SetProgramArguments(std::nullopt); }

    void writeModes_data();
    void writeModes();
    void saveTwice_keepsLatestPreviousAsBackup();
    void saveAs_writesOldLinesUnderNewName();
    void missingFile_updateWritesEmptyFile();
    void updateTextFile_rewritesValues();
    void namesThatClash_data();
    void namesThatClash();

    void everyStep_leavesWholeFileUnderItsName();
    void backupStepFails_data();
    void backupStepFails();
    void tempCannotBeCreated_data();
    void tempCannotBeCreated();
    void fileSizeLimit_keepsOldFile();
    void readOnlyFolder_keepsOldFile();

    void throughLink_targetReplacedLinkKept_data();
    void throughLink_targetReplacedLinkKept();
    void modeOwnerAndGroupKept_data();
    void modeOwnerAndGroupKept();
    void writeProtected_notReplaced_data();
    void writeProtected_notReplaced();
};

void TestIniWrite::writeModes_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<TqxINI_File_WriteMode>("mode");
    // Goes to WindowsCompatible, which makes generated lines read a=1, without padding or blanks
    // around the equals sign.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<TChanges>("changes");
    QTest::addColumn<std::string>("section"); // the section of qxWM_AddSection
    QTest::addColumn<std::string>("expected");

    const TChanges NewTitle{{"Chart", "Title", "New"}};
    // Update mode copies the old lines and replaces only what follows the equals sign and its
    // blanks: from "Title  = Old" it keeps "Title  = " and puts "New" behind it.
    QTest::newRow("update: spacing up to the value kept")
        << std::string("[Chart]\r\nTitle  = Old\r\n") << qxWM_Update << false << NewTitle << std::string()
        << std::string("[Chart]\r\nTitle  = New\r\n");
    QTest::newRow("update: no blanks around =") << std::string("[Chart]\r\nTitle=Old\r\n") << qxWM_Update << false
                                                << NewTitle << std::string() << std::string("[Chart]\r\nTitle=New\r\n");
    QTest::newRow("update: tab after = kept") << std::string("[Chart]\r\nTitle=\tOld\r\n") << qxWM_Update << false
                                              << NewTitle << std::string() << std::string("[Chart]\r\nTitle=\tNew\r\n");
    QTest::newRow("update: duplicate keys both rewritten")
        << std::string("[Chart]\r\nTitle = a\r\nTitle = b\r\n") << qxWM_Update << false << NewTitle << std::string()
        << std::string("[Chart]\r\nTitle = New\r\nTitle = New\r\n");
    // Update mode works from the lines of the file, so a key or a section that exists only in the
    // store has no line to be written to and is left out.
    QTest::newRow("update: key only in the store not added")
        << std::string("[Chart]\r\nTitle = Old\r\n") << qxWM_Update << false
        << TChanges{{"Chart", "Extra", "1"}, {"Other", "k", "v"}} << std::string()
        << std::string("[Chart]\r\nTitle = Old\r\n");
    // A key before any header belongs to the section "__StartOfFile". The text "Old ; not a
    // comment" is one value and is replaced whole, the indent stays, and Title under [Other] keeps
    // its own value.
    QTest::newRow("update: comments, blank lines, key before any header; LF in, CR LF out")
        << std::string("k=1\n; note\n[Chart]\n\n  Title = Old ; not a comment\n[Other]\nTitle = same\n") << qxWM_Update
        << false << TChanges{{"Chart", "Title", "New"}, {"__StartOfFile", "k", "2"}} << std::string()
        << std::string("k=2\r\n; note\r\n[Chart]\r\n\r\n  Title = New\r\n[Other]\r\nTitle = same\r\n");
    QTest::newRow("update: a value cleared is written empty")
        << std::string("[Chart]\r\nTitle = Old\r\n") << qxWM_Update << false << TChanges{{"Chart", "Title", ""}}
        << std::string() << std::string("[Chart]\r\nTitle = \r\n");
    // The length is given because a string built from the literal alone would end at the NUL. The
    // lines take 9 + 13 + 7 + 5 = 34 bytes, and as "New" is as long as "Old" the result has 34
    // too.
    QTest::newRow("update: lines after a NUL kept, as the read sees them")
        << std::string("[Chart]\r\nTitle = Old\r\n\0junk\r\nk=1\r\n", 34) << qxWM_Update << false << NewTitle
        << std::string() << std::string("[Chart]\r\nTitle = New\r\n\0junk\r\nk=1\r\n", 34);
    // The lines after the Ctrl-Z are not copied to the new file, but the backup still has them, as
    // writeModes compares a.bak with the whole input.
    QTest::newRow("update: a Ctrl-Z ends the file, as the read sees it")
        << std::string("[Chart]\r\nTitle = Old\x1a\r\nTitle = hidden\r\n") << qxWM_Update << false << NewTitle
        << std::string() << std::string("[Chart]\r\nTitle = New\r\n");
    // The three bytes in front of the first header must not hide it; otherwise Title would not be
    // found under [Chart] and would stay "Old".
    QTest::newRow("update: a byte order mark kept, the first section rewritten behind it")
        << std::string("\xEF\xBB\xBF[Chart]\r\nTitle = Old\r\n") << qxWM_Update << false << NewTitle << std::string()
        << std::string("\xEF\xBB\xBF[Chart]\r\nTitle = New\r\n");
    // Only [A] is written anew, as "a = 2" with an empty line after it; the line b=2 in the next
    // section keeps its form.
    QTest::newRow("add section: the first section found behind a byte order mark")
        << std::string("\xEF\xBB\xBF[A]\r\na=1\r\n[B]\r\nb=2\r\n") << qxWM_AddSection << false
        << TChanges{{"A", "a", "2"}} << std::string("A")
        << std::string("\xEF\xBB\xBF[A]\r\na = 2\r\n\r\n[B]\r\nb=2\r\n");
    // The result is 4 bytes longer than the 21 of the input: two blanks around the equals sign and
    // the CR LF of the empty line.
    QTest::newRow("add section: a NUL in a later section kept")
        << std::string("[A]\r\na=1\r\n[B]\r\nb=\0x\r\n", 21) << qxWM_AddSection << false << TChanges{{"A", "a", "2"}}
        << std::string("A") << std::string("[A]\r\na = 2\r\n\r\n[B]\r\nb=\0x\r\n", 25);

    // Generate mode builds the file from the store, so the comment is gone. The longest key,
    // Title, has 5 letters, so "a" is filled up with 4 blanks before " = ".
    QTest::newRow("generate: key column as wide as the longest key")
        << std::string("[Chart]\r\na=1\r\n; gone\r\nTitle=x\r\n") << qxWM_Generate << false << TChanges{}
        << std::string() << std::string("[Chart]\r\na     = 1\r\nTitle = x\r\n");
    QTest::newRow("generate: compatible lines")
        << std::string("[Chart]\r\na=1\r\nTitle=x\r\n") << qxWM_Generate << true << TChanges{} << std::string()
        << std::string("[Chart]\r\na=1\r\nTitle=x\r\n");
    // Sections are sorted without regard to case: b comes before New, though a capital N has the
    // lower byte value. Reading a key that is not there is enough to create it, so [New] appears
    // with an empty key.
    QTest::newRow("generate: sections in index order, start-of-file keys first, empty lines between")
        << std::string("k = v\r\n[b]\r\nx = 1\r\n[A]\r\ny = 2\r\n") << qxWM_Generate << false
        << TChanges{{"New", "", "<read>"}} << std::string()
        << std::string("k = v\r\n\r\n[A]\r\ny = 2\r\n\r\n[b]\r\nx = 1\r\n\r\n[New]\r\nkey = \r\n");
    // The first three bytes are the file's mark and the next three belong to the key, so both
    // groups have to come out again.
    QTest::newRow("generate: a first key beginning with a byte order mark's bytes keeps them behind a mark")
        << std::string("\xEF\xBB\xBF\xEF\xBB\xBFk=v\r\n") << qxWM_Generate << false << TChanges{} << std::string()
        << std::string("\xEF\xBB\xBF\xEF\xBB\xBFk = v\r\n");
    // By their bytes a blank and an exclamation mark sort ahead of the underscore in
    // "__StartOfFile", so these two sections would come first in plain order. Keys written below a
    // header would belong to that section at the next read.
    QTest::newRow("generate: start-of-file keys first, also before sections that sort ahead of them")
        << std::string("k = v\r\n[ b]\r\nx = 1\r\n[!A]\r\ny = 2\r\n") << qxWM_Generate << false << TChanges{}
        << std::string() << std::string("k = v\r\n\r\n[ b]\r\nx = 1\r\n\r\n[!A]\r\ny = 2\r\n");

    const std::string ThreeSections = "[A]\r\na=1\r\n[Series CO2]\r\n; old comment\r\ncolor=1\r\n[B]\r\nb=2\r\n";
    const TChanges Co2{{"Series CO2", "color", "2"}, {"Series CO2", "caption", "CO2"}};
    // The section is replaced from its header up to the next one: its old comment goes, both keys
    // are padded to the 7 letters of "caption", and an empty line parts it from [B]. The lines of
    // [A] and [B] are copied as they are.
    QTest::newRow("add section: in the middle")
        << ThreeSections << qxWM_AddSection << false << Co2 << std::string("Series CO2")
        << std::string("[A]\r\na=1\r\n[Series CO2]\r\ncolor   = 2\r\n"
                       "caption = CO2\r\n\r\n[B]\r\nb=2\r\n");
    // The header is found without regard to case and keeps the spelling it has in the file.
    // Nothing follows the section, so no empty line is added.
    QTest::newRow("add section: last in the file")
        << std::string("[A]\r\na=1\r\n[series co2]\r\ncolor=1\r\n") << qxWM_AddSection << false << Co2
        << std::string("Series CO2") << std::string("[A]\r\na=1\r\n[series co2]\r\ncolor   = 2\r\ncaption = CO2\r\n");
    QTest::newRow("add section: appended at the end")
        << std::string("[A]\r\na=1\r\n") << qxWM_AddSection << false << TChanges{{"Series CO2", "color", "2"}}
        << std::string("Series CO2") << std::string("[A]\r\na=1\r\n\r\n[Series CO2]\r\ncolor = 2\r\n");
}

void TestIniWrite::writeModes()
{
    QFETCH(std::string, input);
    QFETCH(TqxINI_File_WriteMode, mode);
    QFETCH(bool, windows);
    QFETCH(TChanges, changes);
    QFETCH(std::string, section);
    QFETCH(std::string, expected);

    TSettingsFolder F(input);
    for (const TChange &C : changes) {
        // Reading instead of writing leaves a key in the store that was never given a value.
        if (C.Value == "<read>")
            F.S->ReadString(C.Section, "key");
        else
            F.S->WriteString(C.Section, C.Key, C.Value);
    }
    F.S->WriteMode = mode;
    F.S->WindowsCompatible = windows;
    // More than a check: Save() is not told a section, so the one found here is the one
    // qxWM_AddSection writes.
    if (!section.empty())
        QVERIFY(F.S->FindSection(section));
    F.S->Save();
    QCOMPARE(F.Read("a.ini"), expected);
    // The backup has to equal the raw input, with its LF line ends, NUL bytes and anything behind
    // a Ctrl-Z.
    QCOMPARE(F.Read("a.bak"), input);
    QVERIFY(!F.Exists("a.qxb"));
    QVERIFY(!F.S->Modified());
}

// The second save has to replace the backup made by the first, so a.bak ends up with the result of
// the first save and not with the content from before both.
void TestIniWrite::saveTwice_keepsLatestPreviousAsBackup()
{
    TSettingsFolder F(OldContent);
    int Completed = 0;
    F.S->OnWriteComplete = [&](QObject *) { ++Completed; };
    F.S->WriteString("Chart", "Title", "New");
    F.S->Save();
    F.S->WriteString("Chart", "Title", "Newer");
    F.S->Save();
    QCOMPARE(F.Read("a.ini"), std::string("[Chart]\r\nTitle  = Newer\r\nylabel = y\r\n"));
    QCOMPARE(F.Read("a.bak"), NewContent);
    QCOMPARE(Completed, 2);
    QCOMPARE(F.S->FindRecord("Chart", "Title")->Mark, std::string("W"));
}

// Saving under a new name takes the lines from the old file, with the new values put in, and
// leaves the old file itself untouched. The component then goes on under the new name.
void TestIniWrite::saveAs_writesOldLinesUnderNewName()
{
    TSettingsFolder F(OldContent);
    F.S->WriteString("Chart", "Title", "New");
    F.S->WriteIniFile(nullptr, F.Path("b.ini").toStdString());
    QCOMPARE(F.S->Filename(), std::string("b.ini"));
    QCOMPARE(F.Read("b.ini"), NewContent);
    QCOMPARE(F.Read("a.ini"), OldContent);
    QVERIFY(!F.Exists("a.qxb"));
    // Into another folder: the temporary file is made there, so that putting it in the new
    // file's place is a rename within one file system (another disk, a USB stick).
    QVERIFY(QDir(F.Dir.path()).mkdir("elsewhere"));
    // Emptied so that the last entry is sure to come from the save into the other folder.
    F.S->Renames.clear();
    F.S->WriteString("Chart", "Title", "Newer");
    F.S->WriteIniFile(nullptr, F.Path("elsewhere/c.ini").toStdString());
    QVERIFY(!F.S->Renames.empty());
    // The temporary file takes its base name from the component's current file, b.ini, but its
    // folder from the new file.
    QCOMPARE(F.S->Renames.back().first, F.Path("elsewhere/b.qxb").toStdString());
    QCOMPARE(F.S->Renames.back().second, F.Path("elsewhere/c.ini").toStdString());
    QVERIFY(F.Read("elsewhere/c.ini").find("Newer") != std::string::npos);
    QVERIFY(!F.Exists("b.qxb") && !F.Exists("elsewhere/b.qxb"));
}

// Without an old file an update has no lines to rewrite, so the new value does not appear and the
// result is an empty file. There was nothing to keep either, so no backup is made.
void TestIniWrite::missingFile_updateWritesEmptyFile()
{
    TSettingsFolder F(std::string(), false);
    F.S->WriteString("Chart", "Title", "New");
    F.S->Save();
    QVERIFY(F.Exists("a.ini"));
    QCOMPARE(F.Read("a.ini"), std::string());
    QVERIFY(!F.Exists("a.bak"));
}

void TestIniWrite::updateTextFile_rewritesValues()
{
    TSettingsFolder F(OldContent);
    F.S->WriteString("Chart", "Title", "New");
    TTextFileReader In;
    // The section is matched without regard to case. Only Title is in the store, so the comment
    // and "other = 1" pass through, and ylabel, which the store has and this text lacks, is not
    // added.
    In.OpenText("; c\n[chart]\nTitle= x\nother = 1\n");
    TTextFileWriter Out;
    Out.Rewrite(F.Path("out.ini").toStdString());
    F.S->UpdateTextFile(In, Out);
    // Closed before the file is read back, so that what was written has reached it.
    Out.Close();
    QCOMPARE(F.Read("out.ini"), std::string("; c\r\n[chart]\r\nTitle= New\r\nother = 1\r\n"));
}

// A settings file whose own name is its temporary or its backup name.
void TestIniWrite::namesThatClash_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<std::string>("backupExtension");
    QTest::addColumn<QString>("backup"); // empty: no backup
    // The usual temporary name for this file would be a.qxb, the file itself; writing there would
    // destroy the only copy before the new content is complete.
    QTest::newRow("file named like the temporary file") << QString("a.qxb") << std::string() << QString("a.bak");
    // a.ini with the extension "ini" gives a.ini again, so the row expects no backup at all.
    QTest::newRow("backup name is the file's name") << QString("a.ini") << std::string("ini") << QString();
}

void TestIniWrite::namesThatClash()
{
    QFETCH(QString, filename);
    QFETCH(std::string, backupExtension);
    QFETCH(QString, backup);
    TSettingsFolder F(std::string(), false);
    testutil::WriteFile(F.Dir.filePath(filename), OldContent);
    // The folder was built without a file, so this call is what names the file and reads it.
    F.S->OpenFile(filename.toStdString());
    F.S->SetBackupExtention(backupExtension);
    std::vector<std::string> Seen;
    F.S->BeforeStep = [&](const std::string &) { Seen.push_back(testutil::ReadFile(F.Dir.filePath(filename))); };
    F.S->WriteString("Chart", "Title", "New");
    F.S->Save();
    // Compares with a list of the same length, each entry the old content, so the check holds
    // however many steps the row goes through.
    QCOMPARE(Seen, std::vector<std::string>(Seen.size(), OldContent));
    QCOMPARE(testutil::ReadFile(F.Dir.filePath(filename)), NewContent);
    if (!backup.isEmpty())
        QCOMPARE(testutil::ReadFile(F.Dir.filePath(backup)), OldContent);
    // Counts the files to show that no temporary file is left under whatever name it had: the
    // settings file alone, or with its backup.
    QCOMPARE(QDir(F.Dir.path()).entryList(QDir::Files).size(), backup.isEmpty() ? 1 : 2);
}

// A crash may come between any two steps of the replacement: the name must never stand
// empty or half written.
void TestIniWrite::everyStep_leavesWholeFileUnderItsName()
{
    TSettingsFolder F(OldContent);
    // An older backup has to be there so that the first step has a file to delete.
    testutil::WriteFile(F.Path("a.bak"), "older backup");
    std::vector<std::string> Steps;
    // a.qxb is compared as well, because the old file may be given up only once the new content is
    // complete beside it.
    F.S->BeforeStep = [&](const std::string &Step) {
        Steps.push_back(Step);
        QCOMPARE(F.Read("a.ini"), OldContent);
        QCOMPARE(F.Read("a.qxb"), NewContent);
    };
    F.S->WriteString("Chart", "Title", "New");
    F.S->Save();
    // The backup is made by linking or copying, not by moving a.ini away, so the name is never
    // empty before the rename replaces it. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    QCOMPARE(Steps, (std::vector<std::string>{"remove", "link", "rename"}));
    QCOMPARE(F.Read("a.ini"), NewContent);
    QCOMPARE(F.Read("a.bak"), OldContent);
}

void TestIniWrite::backupStepFails_data()
{
    QTest::addColumn<std::string>("step");
    QTest::addColumn<std::string>("message");
    QTest::newRow("old backup cannot be deleted")
        << std::string("remove") << std::string("Unable to delete backup file.");
    QTest::newRow("backup cannot be made") << std::string("link") << std::string("Unable to create backup file.");
    QTest::newRow("rename fails") << std::string("rename") << std::string("Unable to complete the file save.");
}

// A failure in one of the steps after the writing is raised straight to the caller. Both error
// events would return true and so hide it, which is why the test checks that neither was called.
void TestIniWrite::backupStepFails()
{
    QFETCH(std::string, step);
    QFETCH(std::string, message);
    TSettingsFolder F(OldContent);
    testutil::WriteFile(F.Path("a.bak"), "older backup");
    bool Offered = false;
    F.S->OnReadError = [&](QObject *, const std::string &, const std::exception &) { return Offered = true; };
    // A copy of the same function; both note the call in the one variable Offered.
    F.S->OnWriteError = F.S->OnReadError;
    F.S->FailStep = step;
    F.S->WriteString("Chart", "Title", "New");
    std::string Raised;
    try {
        F.S->Save();
    } catch (const std::exception &E) {
        Raised = E.what();
    }
    QCOMPARE(Raised, message);
    QVERIFY(!Offered);
    QCOMPARE(F.Read("a.ini"), OldContent);
    // The temporary file keeps the complete new content for whoever looks.
    QCOMPARE(F.Read("a.qxb"), NewContent);
}

void TestIniWrite::tempCannotBeCreated_data()
{
    QTest::addColumn<bool>("handled");
    QTest::newRow("not handled: raised") << false;
    QTest::newRow("handled by OnReadError") << true;
}

void TestIniWrite::tempCannotBeCreated()
{
    QFETCH(bool, handled);
    TSettingsFolder F(OldContent);
    // A folder where the temporary file would go.
    QVERIFY(QDir().mkpath(F.Path("a.qxb")));
    std::string OfferedName;
    bool WriteErrorOffered = false;
    // The failure comes while the save is being set up and goes to OnReadError, not OnWriteError.
    // The event is given the settings file's path, a.ini, while the message names a.qxb.
    F.S->OnReadError = [&](QObject *, const std::string &Name, const std::exception &) {
        OfferedName = Name;
        return handled;
    };
    F.S->OnWriteError = [&](QObject *, const std::string &, const std::exception &) {
        return WriteErrorOffered = true;
    };
    F.S->WriteString("Chart", "Title", "New");
    bool Raised = false;
    try {
        // Saves under a new name so that the name afterwards shows how far the save got; the
        // temporary file is still named after a.ini, the current file.
        F.S->WriteIniFile(nullptr, F.Path("b.ini").toStdString());
    } catch (const EInOutError &E) {
        Raised = true;
        QVERIFY2(std::string(E.what()).find("a.qxb") != std::string::npos, E.what());
    }
    QCOMPARE(Raised, !handled);
    QCOMPARE(OfferedName, F.Path("a.ini").toStdString());
    QVERIFY(!WriteErrorOffered);
    QCOMPARE(F.Read("a.ini"), OldContent);
    QVERIFY(!F.Exists("a.bak"));
    QVERIFY(F.S->Modified());
    // Only a handled error lets the save take the new name.
    QCOMPARE(F.S->Filename(), std::string(handled ? "b.ini" : "a.ini"));
}

void TestIniWrite::fileSizeLimit_keepsOldFile()
{
    TSettingsFolder F(OldContent);
    // Four times the limit set below, so the new content cannot fit into the temporary file.
    F.S->WriteString("Chart", "Title", std::string(4096, 'x'));
    struct rlimit Old {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &Old) == 0);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error code the component can report.
    auto *OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Small = Old;
    // Only the soft limit is lowered, because without privileges a lowered hard limit could not be
    // raised again.
    Small.rlim_cur = 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &Small) == 0);
    std::string Raised;
    try {
        F.S->Save();
    } catch (const EInOutError &E) {
        Raised = E.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
    // Checked only after the limit and the signal handler are put back, since a failed check
    // leaves the function at once.
    QVERIFY2(Raised.find("a.qxb: File too large") != std::string::npos, Raised.c_str());
    QCOMPARE(F.Read("a.ini"), OldContent);
    // An incomplete temporary file is deleted, unlike the complete one that stays when a later
    // step fails.
    QVERIFY(!F.Exists("a.qxb"));
    QVERIFY(F.S->Modified());
}

// Permission bits do not stop the superuser; the immutable flag does.
void TestIniWrite::readOnlyFolder_keepsOldFile()
{
    TSettingsFolder F(OldContent);
    const QByteArray Folder = F.Dir.path().toLocal8Bit();
    QFile::setPermissions(F.Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY);
    int Flags = 0;
    bool Immutable = false;
    // The flags are read first so that one bit can be added to them and Restore can later put back
    // exactly what was there.
    if (Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0) {
        int NewFlags = Flags | FS_IMMUTABLE_FL;
        Immutable = ::ioctl(Fd, FS_IOC_SETFLAGS, &NewFlags) == 0;
    }
    // Has to run on each way out, because the temporary folder cannot be deleted while it is
    // read-only. The immutable flag goes first, since permissions cannot be changed while it is
    // set.
    const auto Restore = [&] {
        if (Immutable)
            ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
        if (Fd >= 0)
            ::close(Fd);
        QFile::setPermissions(F.Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // Tries what the save would do, creating a file. If that works, neither the permissions nor
    // the flag took effect here, and the test is skipped instead of failing.
    QFile Probe(F.Path("probe"));
    if (Probe.open(QIODevice::WriteOnly)) {
        Probe.close();
        Probe.remove();
        Restore();
        QSKIP("this folder cannot be made read-only here");
    }
    F.S->WriteString("Chart", "Title", "New");
    std::string Raised;
    try {
        F.S->Save();
    } catch (const EInOutError &E) {
        Raised = E.what();
    }
    Restore();
    QVERIFY2(Raised.find("a.qxb") != std::string::npos, Raised.c_str());
    QCOMPARE(F.Read("a.ini"), OldContent);
    QVERIFY(!F.Exists("a.bak"));
}

void TestIniWrite::throughLink_targetReplacedLinkKept_data()
{
    QTest::addColumn<QStringList>("links"); // a.ini, then each link's text in turn
    QTest::addColumn<QString>("target");
    QTest::newRow("relative link") << QStringList{"real/b.ini"} << "real/b.ini";
    // "ABS" is replaced by the test folder's path, which is not known before the test runs.
    QTest::newRow("absolute link") << QStringList{"ABS/real/b.ini"} << "real/b.ini";
    QTest::newRow("link to a link in another folder") << QStringList{"real/mid.ini", "b.ini"} << "real/b.ini";
    QTest::newRow("dangling link") << QStringList{"real/none.ini"} << "";
}

void TestIniWrite::throughLink_targetReplacedLinkKept()
{
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    TSettingsFolder F(OldContent, false);
    QVERIFY(QDir(F.Dir.path()).mkdir("real"));
    // Left out for the dangling link, which has no target.
    if (!target.isEmpty())
        testutil::WriteFile(F.Path(qPrintable(target)), OldContent);
    // Each link lies where the one before it leads; a relative one counts from its folder.
    QString At = F.Path("a.ini");
    // For the third row, a.ini is made to point to real/mid.ini, and At moves there; the next link
    // is made at that place with the text "b.ini", which leads to real/b.ini because it counts
    // from the folder real.
    for (QString Link : links) {
        Link.replace("ABS", F.Dir.path());
        QVERIFY(::symlink(qPrintable(Link), qPrintable(At)) == 0);
        At = Link.startsWith('/') ? Link : QFileInfo(At).absolutePath() + "/" + Link;
    }
    // The first component was loaded when there was no a.ini, so a new one is made that reads
    // through the finished links.
    F.S = std::make_unique<TFaultyIni>(nullptr);
    F.S->SetDirectory(F.Dir.path().toStdString() + "/");
    F.S->SetFilename("a.ini");
    F.S->Loaded();
    F.S->WriteString("Chart", "Title", "New");
    std::string Raised;
    try {
        F.S->Save();
    } catch (const EInOutError &E) {
        Raised = E.what();
    }
    QVERIFY(QFileInfo(F.Path("a.ini")).isSymLink());
    // The temporary file has to be gone from beside the link, beside the target and beside the
    // link in between; the backup must not lie next to the link.
    QVERIFY(!F.Exists("a.qxb") && !F.Exists("a.bak") && !F.Exists("real/b.qxb") && !F.Exists("real/mid.qxb"));
    if (target.isEmpty()) {
        // A link that leads nowhere is an error naming both ends; the missing target is not
        // created.
        QVERIFY2(Raised.find("a.ini is a symbolic link to " + F.Path("real/none.ini").toStdString() +
                             ", which does not exist") != std::string::npos,
                 Raised.c_str());
        QVERIFY(!F.Exists("real/none.ini"));
        return;
    }
    QVERIFY2(Raised.empty(), Raised.c_str());
    QCOMPARE(F.Read(qPrintable(target)), NewContent);
    // The backup beside the file replaced.
    QCOMPARE(F.Read("real/b.bak"), OldContent);
}

void TestIniWrite::modeOwnerAndGroupKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("600, a private file") << 0600;
    QTest::newRow("640") << 0640;
    QTest::newRow("644") << 0644;
    QTest::newRow("664, wider than the user's mask") << 0664;
    QTest::newRow("620") << 0620;
}

void TestIniWrite::modeOwnerAndGroupKept()
{
    QFETCH(int, mode);
    TSettingsFolder F(OldContent);
    const QByteArray Path = F.Path("a.ini").toLocal8Bit();
    QVERIFY(::chmod(Path.constData(), static_cast<mode_t>(mode)) == 0);
    // The superuser saves a file of someone else's as that person's.
    const bool Root = ::geteuid() == 0;
    if (Root)
        QVERIFY(::chown(Path.constData(), 65534, 65534) == 0);
    struct stat Before {};
    QVERIFY(::stat(Path.constData(), &Before) == 0);
    // Keeps the permission bits and drops the file type. A missing file gives -1, while TempMode
    // starts at -2, so a hook that never ran can be told from a file that was not there.
    const auto ModeOf = [&](const char *Name) {
        struct stat St {};
        return ::stat(F.Path(Name).toLocal8Bit().constData(), &St) == 0 ? int(St.st_mode & 07777) : -1;
    };
    // The temporary file has the mode when it is complete, whatever the user's mask.
    int TempMode = -2;
    F.S->BeforeStep = [&](const std::string &Step) {
        if (Step == "rename")
            TempMode = ModeOf("a.qxb");
    };
    // With this mask a new file gets at most mode 600, so 640, 644, 664 and 620 can come out right
    // only if the mode is set explicitly. The old mask is put back before the checks, which may
    // leave the function.
    const mode_t OldMask = ::umask(077);
    F.S->WriteString("Chart", "Title", "New");
    F.S->Save();
    ::umask(OldMask);
    QCOMPARE(F.Read("a.ini"), NewContent);
    QCOMPARE(TempMode, mode);
    QCOMPARE(ModeOf("a.ini"), mode);
    QCOMPARE(ModeOf("a.bak"), mode);
    struct stat After {};
    QVERIFY(::stat(Path.constData(), &After) == 0);
    QCOMPARE(After.st_uid, Before.st_uid);
    QCOMPARE(After.st_gid, Before.st_gid);
}

void TestIniWrite::writeProtected_notReplaced_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("444") << 0444 << false;
    QTest::newRow("400") << 0400 << false;
    // In 464 the owner has read only and the group read and write; the save is refused all the
    // same.
    QTest::newRow("464: the group may, the owner may not") << 0464 << false;
    QTest::newRow("444 through a symbolic link") << 0444 << true;
}

// The owner's permission bits decide, for the superuser too, so that the test says the same
// whoever runs it.
void TestIniWrite::writeProtected_notReplaced()
{
    QFETCH(int, mode);
    QFETCH(bool, throughLink);
    TSettingsFolder F(OldContent);
    const QString Protected = F.Path(throughLink ? "b.ini" : "a.ini");
    if (throughLink) {
        // The component was loaded before this and still uses the name a.ini, which from here on
        // is a link to the protected file.
        QVERIFY(QFile::rename(F.Path("a.ini"), Protected));
        QVERIFY(::symlink("b.ini", qPrintable(F.Path("a.ini"))) == 0);
    }
    QVERIFY(::chmod(Protected.toLocal8Bit().constData(), static_cast<mode_t>(mode)) == 0);
    F.S->WriteString("Chart", "Title", "New");
    std::string Raised;
    try {
        F.S->Save();
    } catch (const EWriteProtected &E) {
        Raised = E.what();
    }
    char Mode[8];
    // Writes the mode in octal, as the message shows it: 0444 becomes "444".
    std::snprintf(Mode, sizeof Mode, "%03o", mode);
    // The message names the file that is protected, so through the link it is b.ini and not the
    // name the component has.
    QVERIFY2(Raised.find(Protected.toStdString() + " is write-protected (mode " + Mode + ")") != std::string::npos,
             Raised.c_str());
    QCOMPARE(testutil::ReadFile(Protected), OldContent);
    struct stat St {};
    QVERIFY(::stat(Protected.toLocal8Bit().constData(), &St) == 0);
    QCOMPARE(int(St.st_mode & 07777), mode);
    // Nothing may be left under either name, and the store still counts as modified, so the values
    // can be saved elsewhere.
    QVERIFY(!F.Exists("a.qxb") && !F.Exists("b.qxb") && !F.Exists("a.bak") && !F.Exists("b.bak"));
    QVERIFY(F.S->Modified());
}

// No widgets are used here, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TestIniWrite)
#include "tst_iniwrite.moc"
