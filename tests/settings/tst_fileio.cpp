// The file component base: backup names, dialogs, the save prompt, writing through the
// temporary file, linked controls and the error events of a write.
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxFileUtil.h"
#include "qxFile_IO.h"
#include "qxINI_File.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Checks the file component against real files in a temporary folder, with its dialogs answered
// from a script. Most cases build a TFileFolder, queue the dialog answers, set the events they
// watch, call the component, and then compare the files on disk, the recorded dialogs and the
// count of completed writes. Answers have to be queued before the call that opens the dialog,
// because the call runs to its end before the test goes on. An error event that returns true
// settles the error; one that returns false lets it reach the caller as an exception.
Q_DECLARE_METATYPE(std::string)

namespace {

// A component in a folder of its own whose write procedure writes Content.
struct TFileFolder {
    // Declared first so that it is destroyed last: the component F goes before the dialog script,
    // and the folder is removed from disk when both are gone.
    QTemporaryDir Dir;
    TDialogsScope Dialogs;
    TqxCustomFile_IO F{nullptr};
    // Written byte for byte by File.Write, so the line end has to be part of the string; WriteLine
    // adds its own.
    std::string Content = "new\r\n";
    // Stays 0 when a write is refused, fails or is handled by an error event, which is how the
    // tests tell a finished write from an abandoned one.
    int Completed = 0;
    TFileFolder()
    {
        // Directories are given with a closing slash, and Folder() returns the same form, so that
        // Directory() and a dialog's InitialDir can be compared with it directly.
        F.SetDirectory(Dir.path().toStdString() + "/");
        F.SetFilename("a.ini");
        // Both events capture this, so a TFileFolder has to stay where it was built; in a copied
        // or moved one they would still use the old object. No a.ini is created here: a test that
        // needs one writes it.
        F.WriteProc = [this](QObject *, TTextFileWriter &File) { File.Write(Content); };
        F.OnWriteComplete = [this](QObject *) { ++Completed; };
    }
    std::string Path(const char *Name) const { return Dir.filePath(Name).toStdString(); }
    std::string Folder() const { return Dir.path().toStdString() + "/"; }
    std::string Read(const char *Name) const { return testutil::ReadFile(Dir.filePath(Name)); }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table of the slot with the same name, which then runs once for each row.
class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void backupNames_data();
    void backupNames();
    void makeBackupFalse_emptiesExtension();
    void writeToFile_throughTemporaryFile();
    void writeToFile_withoutBackupWritesInPlace();
    void checkSaveChanges_data();
    void checkSaveChanges();
    void saveAs_existingFileAnsweredNo_writesNothing();
    void saveAs_setsUpDialogAndUsesSaveProc();
    void newFile_clearsAfterPrompt();
    void writeErrors_getSuffixAndReachOnWriteError_data();
    void writeErrors_getSuffixAndReachOnWriteError();
    void tempInMissingFolder_errorReachesOnWriteError();
    void renameIntoMissingFolder_reachesOnWriteError();
    void effectiveFilter_data();
    void effectiveFilter();
    void linkedComponent_classChangeEmptiesFilter();
    void linkedMemo_readWriteAndModified();
    void linkedImage_invalidPictureRaisedAtOnce();
    void autoOpenDialog_offersOpenDialogForMissingFile();
    void openWithDialog_readsChosenFile();
    void nonRegularFile_refusedBeforeOpening_data();
    void nonRegularFile_refusedBeforeOpening();
};

// For a.ini an empty extension gives a.bak, and "~" goes in front of the file's own extension,
// giving a.~ini. Where there is no extension to mark, "~" falls back to a.bak. Another text
// replaces the extension as it stands, with a dot put before it, so ".old" ends up as a..old.
void TestFileIO::backupNames_data()
{
    QTest::addColumn<std::string>("filename");
    QTest::addColumn<std::string>("extension");
    QTest::addColumn<std::string>("backup");
    QTest::newRow("default") << std::string("a.ini") << std::string() << std::string("a.bak");
    QTest::newRow("tilde") << std::string("a.ini") << std::string("~") << std::string("a.~ini");
    QTest::newRow("old") << std::string("a.ini") << std::string("old") << std::string("a.old");
    QTest::newRow("dot old") << std::string("a.ini") << std::string(".old") << std::string("a..old");
    QTest::newRow("tilde without extension") << std::string("a") << std::string("~") << std::string("a.bak");
    QTest::newRow("without extension") << std::string("a") << std::string("old") << std::string("a.old");
}

// Only names are worked out here; no file is read or written, so the folder /data/ need not exist.
void TestFileIO::backupNames()
{
    QFETCH(std::string, filename);
    QFETCH(std::string, extension);
    QFETCH(std::string, backup);
    TqxCustomFile_IO F(nullptr);
    F.SetDirectory("/data/");
    F.SetFilename(filename);
    // Comes before the extension is set, because turning the backup off resets an extension set
    // earlier, as the next test shows.
    F.SetMakeBackup(true);
    F.SetBackupExtention(extension);
    QCOMPARE(F.BackupFilename(), "/data/" + backup);
}

void TestFileIO::makeBackupFalse_emptiesExtension()
{
    TqxCustomFile_IO F(nullptr);
    F.SetBackupExtention("old");
    F.SetMakeBackup(false);
    // The extension does not read back as empty after the reset but as the default "bak"; the
    // "old" set before is lost.
    QCOMPARE(F.BackupExtention(), std::string("bak"));
    QCOMPARE(F.TempFilename(), std::string("qxFile_IO.tempfile"));
}

// Follows a write with backup from start to end: the temporary file is emptied, the write
// procedure fills it, the old a.ini becomes a.bak and the temporary file takes the name a.ini.
void TestFileIO::writeToFile_throughTemporaryFile()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("a.ini")), "old\r\n");
    // Old content in the temporary file shows whether it is emptied first; if the write were
    // appended, this text would end up in a.ini.
    testutil::WriteFile(QString::fromStdString(T.Path("t.tmp")), "stale temporary file");
    T.F.SetMakeBackup(true);
    T.F.SetTempFilename(T.Path("t.tmp"));
    std::string SeenInTemp;
    // Runs in the middle of the write, the one moment when both files can be seen. A failed
    // QCOMPARE in here leaves only this lambda, so the rest of the test still runs.
    T.F.WriteProc = [&](QObject *, TTextFileWriter &File) {
        // The write goes to the emptied temporary file while the file keeps its content.
        SeenInTemp = File.Path();
        QCOMPARE(T.Read("t.tmp"), std::string());
        QCOMPARE(T.Read("a.ini"), std::string("old\r\n"));
        File.WriteLine("new");
    };
    // Set so that the check after the write proves something: a completed write has to clear the
    // flag.
    T.F.SetModified(true);
    T.F.WriteToFile(T.Path("a.ini"));
    QCOMPARE(SeenInTemp, T.Path("t.tmp"));
    QCOMPARE(T.Read("a.ini"), std::string("new\r\n"));
    QCOMPARE(T.Read("a.bak"), std::string("old\r\n"));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(T.Path("t.tmp"))));
    QVERIFY(!T.F.Modified());
    QCOMPARE(T.Completed, 1);
}

// MakeBackup is left as constructed. Writing to b.ini also makes it the component's current name,
// while a.ini, the name before, keeps its content and b.ini gets no backup.
void TestFileIO::writeToFile_withoutBackupWritesInPlace()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("a.ini")), "old\r\n");
    T.F.WriteToFile(T.Path("b.ini"));
    QCOMPARE(T.F.Filename(), std::string("b.ini"));
    QCOMPARE(T.Read("b.ini"), std::string("new\r\n"));
    QCOMPARE(T.Read("a.ini"), std::string("old\r\n"));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(T.Path("b.bak"))));
}

// The result tells the caller whether it may go on and drop the current content. No gives true
// without writing; Cancel gives false; Yes gives true only if the save dialog that follows is
// answered with a file.
void TestFileIO::checkSaveChanges_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // TqxAnswer
    QTest::addColumn<bool>("saveChosen");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("written");
    // The Cancel queued here must stay unused: if the question were asked without changes, the
    // result would be false instead of true.
    QTest::newRow("nothing to save") << false << int(TqxAnswer::Cancel) << false << true << false;
    QTest::newRow("cancel") << true << int(TqxAnswer::Cancel) << false << false << false;
    QTest::newRow("no") << true << int(TqxAnswer::No) << false << true << false;
    QTest::newRow("yes, save dialog cancelled") << true << int(TqxAnswer::Yes) << false << false << false;
    QTest::newRow("yes, saved") << true << int(TqxAnswer::Yes) << true << true << true;
}

void TestFileIO::checkSaveChanges()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveChosen);
    QFETCH(bool, result);
    QFETCH(bool, written);
    TFileFolder T;
    T.F.SetModified(modified);
    T.Dialogs->Answers.push_back(static_cast<TqxAnswer>(answer));
    // When no file name is queued, the save dialog counts as cancelled, which the row "yes, save
    // dialog cancelled" relies on.
    if (saveChosen)
        T.Dialogs->SaveFileAnswers.push_back(T.Path("saved.ini"));
    QCOMPARE(T.F.CheckSaveChanges(), result);
    if (modified) {
        QCOMPARE(T.Dialogs->Questions, std::vector<std::string>{"Do you want to save your changes?"});
        QCOMPARE(T.Dialogs->QuestionCaptions, std::vector<std::string>{"Save Changes"});
    } else {
        QVERIFY(T.Dialogs->Questions.empty());
    }
    // Yes opens the save dialog, never a silent save.
    QCOMPARE(T.Dialogs->FileDialogIsSave, std::vector<bool>(answer == int(TqxAnswer::Yes) && modified ? 1 : 0, true));
    QCOMPARE(QFileInfo::exists(QString::fromStdString(T.Path("saved.ini"))), written);
}

// The chosen file exists, so SaveAs asks a second question before it touches anything. After No
// the file keeps its content and the component its old name, so a later Save does not go to b.ini.
void TestFileIO::saveAs_existingFileAnsweredNo_writesNothing()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("b.ini")), "keep\r\n");
    T.Dialogs->SaveFileAnswers.push_back(T.Path("b.ini"));
    T.Dialogs->Answers.push_back(TqxAnswer::No);
    T.F.SaveAs();
    QCOMPARE(T.Dialogs->Questions, std::vector<std::string>{"OK to overwrite " + T.Path("b.ini")});
    QCOMPARE(T.Read("b.ini"), std::string("keep\r\n"));
    QCOMPARE(T.F.Filename(), std::string("a.ini"));
    QCOMPARE(T.Completed, 0);
}

void TestFileIO::saveAs_setsUpDialogAndUsesSaveProc()
{
    TFileFolder T;
    T.F.SetSaveDialogTitle("Save the settings");
    std::string Saved;
    // Takes the place of real saving for this test: it gets the full path chosen in the dialog and
    // only notes it.
    T.F.SaveProc = [&](QObject *, const std::string &Name) { Saved = Name; };
    T.Dialogs->SaveFileAnswers.push_back(T.Path("new.ini"));
    T.F.SaveAs();
    QCOMPARE(Saved, T.Path("new.ini"));
    // new.ini does not exist yet, so there is nothing to overwrite and no question.
    QVERIFY(T.Dialogs->Questions.empty());
    const TqxFileDialogSetup &D = T.Dialogs->FileDialogSetups.at(0);
    QCOMPARE(D.Title, std::string("Save the settings"));
    // The dialog gets the bare name and the folder apart, in FileName and InitialDir, not one
    // joined path.
    QCOMPARE(D.FileName, std::string("a.ini"));
    QCOMPARE(D.InitialDir, T.Folder());
    QCOMPARE(D.Filter, std::string("All Files (*.*)|*.*"));
    // A save dialog has to accept a name that does not exist yet, but the folder must be there.
    // The open dialog further down expects FileMustExist to be true.
    QVERIFY(!D.FileMustExist);
    QVERIFY(D.PathMustExist);
}

void TestFileIO::newFile_clearsAfterPrompt()
{
    TFileFolder T;
    QPlainTextEdit Memo;
    T.F.SetLinkedComponent(&Memo);
    Memo.setPlainText("text");
    // setPlainText leaves the document unmodified, so the flag is set by hand; without it NewFile
    // would find no changes and ask nothing.
    Memo.document()->setModified(true);
    // Used up in order: the first NewFile is cancelled and must change nothing, the second is
    // answered No and clears the memo without saving.
    T.Dialogs->Answers = {TqxAnswer::Cancel, TqxAnswer::No};
    T.F.NewFile();
    QCOMPARE(Memo.toPlainText(), QString("text"));
    QCOMPARE(T.F.Filename(), std::string("a.ini"));
    T.F.NewFile();
    QVERIFY(Memo.toPlainText().isEmpty());
    QCOMPARE(T.F.Filename(), std::string());
    // NewFile forgets the name but keeps the folder.
    QCOMPARE(T.F.Directory(), T.Folder());
}

// The message is the system's text for the errno. Two codes get a further hint after a dash, EROFS
// and ENOMEDIUM; ENOSPC shows that other text passes unchanged.
void TestFileIO::writeErrors_getSuffixAndReachOnWriteError_data()
{
    QTest::addColumn<int>("error"); // errno
    QTest::addColumn<std::string>("message");
    QTest::newRow("read-only file system") << EROFS << std::string("Read-only file system - Floppy is write protected");
    QTest::newRow("no medium") << ENOMEDIUM << std::string("No medium found - No disk in floppy drive");
    QTest::newRow("disk full") << ENOSPC << std::string("No space left on device");
}

void TestFileIO::writeErrors_getSuffixAndReachOnWriteError()
{
    QFETCH(int, error);
    QFETCH(std::string, message);
    TFileFolder T;
    // Throws from inside the write procedure, so the error takes the same way as a real fault
    // during writing, without needing a full or missing disk.
    T.F.WriteProc = [error](QObject *, TTextFileWriter &) { throw EInOutError::FromErrno(error); };
    std::string Offered;
    std::string OfferedName;
    T.F.OnWriteError = [&](QObject *, const std::string &Name, const std::exception &E) {
        OfferedName = Name;
        Offered = E.what();
        // Not handled, so WriteToFile has to raise the error after offering it.
        return false;
    };
    std::string Raised;
    try {
        T.F.WriteToFile(T.Path("a.ini"));
    } catch (const EInOutError &E) {
        Raised = E.what();
    }
    // The event and the caller see the same text, so the hint is added before the event is called.
    QCOMPARE(Offered, message);
    QCOMPARE(Raised, message);
    QCOMPARE(OfferedName, T.Path("a.ini"));
    QCOMPARE(T.Completed, 0);
}

// The temporary file cannot be opened because its folder is missing. The event is given the name
// of the file that failed, the temporary one, and since it returns true nothing is raised and
// a.ini is left alone.
void TestFileIO::tempInMissingFolder_errorReachesOnWriteError()
{
    TFileFolder T;
    T.F.SetMakeBackup(true);
    T.F.SetTempFilename(T.Path("missing/t.tmp"));
    testutil::WriteFile(QString::fromStdString(T.Path("a.ini")), "old\r\n");
    std::string OfferedName;
    T.F.OnWriteError = [&](QObject *, const std::string &Name, const std::exception &) {
        OfferedName = Name;
        return true;
    };
    T.F.WriteToFile(T.Path("a.ini"));
    QCOMPARE(OfferedName, T.Path("missing/t.tmp"));
    QCOMPARE(T.Read("a.ini"), std::string("old\r\n"));
    QCOMPARE(T.Completed, 0);
}

// The temporary file lies in a folder that exists, so the writing itself succeeds and only the
// last step, giving it the target's name, fails. That failure too goes through OnWriteError before
// it is raised.
void TestFileIO::renameIntoMissingFolder_reachesOnWriteError()
{
    TFileFolder T;
    T.F.SetMakeBackup(true);
    T.F.SetTempFilename(T.Path("t.tmp"));
    std::string Offered;
    T.F.OnWriteError = [&](QObject *, const std::string &, const std::exception &E) {
        Offered = E.what();
        return false;
    };
    QVERIFY_THROWS_EXCEPTION(EqxError, T.F.WriteToFile(T.Path("missing/a.ini")));
    QCOMPARE(Offered, std::string("Unable to complete the file save."));
    // The complete new content stays in the temporary file.
    QCOMPARE(T.Read("t.tmp"), std::string("new\r\n"));
    QCOMPARE(T.Completed, 0);
}

// "pas" and "c" are short forms that expand to a whole list with source files; they are compared
// with case, so "PAS" passes through as a filter of its own. A filter that is set wins over the
// linked memo. With none set, a memo gives the list of text files and no component gives "All
// Files".
void TestFileIO::effectiveFilter_data()
{
    QTest::addColumn<std::string>("filter");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("pas") << std::string("pas") << false
                         << std::string("Text Files|*.ini;*.txt;*.log;*.dat;*.cfg;*.pas;*.dfm;*.dpr|"
                                        "Text Files (*.txt)|*.txt|Ini Files (*.ini)|*.ini|"
                                        "Source Files (*.pas)|*.pas|"
                                        "Project Text Files (*.pas;*.dfm;*.dpr)|*.pas;*.dfm;*.dpr|"
                                        "Log Files (*.log)|*.log|Data Files (*.dat)|*.dat|"
                                        "Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*");
    QTest::newRow("c") << std::string("c") << false
                       << std::string("Text Files|*.ini;*.txt;*.log;*.dat;*.cfg;*.c;*.cpp;*.cxx;*.h;*.hpp;makefile|"
                                      "Text Files (*.txt)|*.txt|Ini Files (*.ini)|*.ini|"
                                      "Source Files (*.c;*.cpp;*.cxx;*.h;*.hpp;makefile)|"
                                      "*.c;*.cpp;*.cxx;*.h;*.hpp;makefile|"
                                      "Log Files (*.log)|*.log|Data Files (*.dat)|*.dat|"
                                      "Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*");
    QTest::newRow("case counts") << std::string("PAS") << false << std::string("PAS");
    QTest::newRow("own filter") << std::string("Data|*.dat") << true << std::string("Data|*.dat");
    QTest::newRow("none") << std::string() << false << std::string("All Files (*.*)|*.*");
    QTest::newRow("memo") << std::string() << true
                          << std::string("Text Files|*.ini;*.txt;*.log;*.dat;*.cfg|Text Files (*.txt)|*.txt|"
                                         "Ini Files (*.ini)|*.ini|Log Files (*.log)|*.log|"
                                         "Data Files (*.dat)|*.dat|Config Files (*.cfg)|*.cfg|"
                                         "All Files (*.*)|*.*");
}

void TestFileIO::effectiveFilter()
{
    QFETCH(std::string, filter);
    QFETCH(bool, memo);
    QFETCH(std::string, expected);
    TqxCustomFile_IO F(nullptr);
    QPlainTextEdit Memo;
    if (memo)
        F.SetLinkedComponent(&Memo);
    // Set after linking, since linking a component of another class empties Filter and would wipe
    // the row's value.
    F.Filter = filter;
    QCOMPARE(F.EffectiveFilter(), expected);
}

// Filter is emptied when the class of the linked component changes, from none to memo or from memo
// to label, and kept when one memo takes the place of another.
void TestFileIO::linkedComponent_classChangeEmptiesFilter()
{
    TqxINI_File S(nullptr);
    QCOMPARE(S.EffectiveFilter(), std::string("*.ini|*.ini"));
    // On the heap because it is deleted further down while still linked, to show that the
    // component then lets go of it and returns a null pointer.
    auto *Memo = new QPlainTextEdit;
    QPlainTextEdit Other;
    S.SetLinkedComponent(Memo);
    QCOMPARE(S.Filter, std::string());
    S.Filter = "x|*.x";
    S.SetLinkedComponent(&Other);
    QCOMPARE(S.Filter, std::string("x|*.x"));
    QLabel Image;
    S.SetLinkedComponent(&Image);
    QCOMPARE(S.Filter, std::string());
    // rfind with position 0 can match only at the start, so this asks whether the filter begins
    // with the text.
    QVERIFY(S.EffectiveFilter().rfind("All Pictures (", 0) == 0);
    S.SetLinkedComponent(Memo);
    delete Memo;
    QCOMPARE(S.LinkedComponent(), nullptr);
}

void TestFileIO::linkedMemo_readWriteAndModified()
{
    TFileFolder T;
    // One line ends in LF and the other in CR LF, to show that reading takes both, that writing
    // makes them all CR LF, and that the backup still holds the original bytes.
    testutil::WriteFile(QString::fromStdString(T.Path("a.ini")), "one\ntwo\r\n");
    QPlainTextEdit Memo;
    T.F.SetLinkedComponent(&Memo);
    T.F.ReadFromFile();
    QCOMPARE(Memo.toPlainText(), QString("one\ntwo"));
    QVERIFY(!T.F.Modified());
    // Changes only the memo's document; Modified() of the component has to follow it without being
    // told.
    Memo.appendPlainText("three");
    QVERIFY(T.F.Modified());
    T.F.SetMakeBackup(true);
    T.F.SetTempFilename(T.Path("a.tmp"));
    T.F.Save();
    QCOMPARE(T.Read("a.ini"), std::string("one\r\ntwo\r\nthree\r\n"));
    QCOMPARE(T.Read("a.bak"), std::string("one\ntwo\r\n"));
    QVERIFY(!Memo.document()->isModified());
}

void TestFileIO::linkedImage_invalidPictureRaisedAtOnce()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("a.ini")), "not a picture");
    QLabel Image;
    QPixmap P(4, 4);
    P.fill(Qt::red);
    // A valid picture beforehand, so that the null pixmap at the end proves the failed read
    // cleared it.
    Image.setPixmap(P);
    T.F.SetLinkedComponent(&Image);
    bool Offered = false;
    // Notes the call and returns true in one expression. If the event were called, the error would
    // count as handled and the check for the exception would fail as well.
    T.F.OnReadError = [&](QObject *, const std::string &, const std::exception &) { return Offered = true; };
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, T.F.ReadFromFile());
    QVERIFY(!Offered);
    QVERIFY(Image.pixmap().isNull());
}

// a.ini is never created, so both reads find no file and open the dialog. Cancelling it leads to
// OnNotFound with the missing file's path; choosing a file reads that file and makes it the
// current name.
void TestFileIO::autoOpenDialog_offersOpenDialogForMissingFile()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("other.ini")), "x\r\n");
    std::string Read;
    T.F.ReadProc = [&](QObject *, TTextFileReader &File) { Read = File.ReadLine(); };
    std::string NotFound;
    T.F.OnNotFound = [&](QObject *, const std::string &Name) { NotFound = Name; };
    T.F.AutoOpenDialog = true;
    T.F.SetOpenDialogTitle("Open settings");
    // std::nullopt stands for a cancelled dialog; one entry is used by each read.
    T.Dialogs->OpenFileAnswers = {std::nullopt, T.Path("other.ini")};

    T.F.ReadFromFile(); // cancelled: the not-found event
    QCOMPARE(NotFound, T.Path("a.ini"));
    QCOMPARE(Read, std::string());
    // A reference into the recorded list, so it is used before the second read below records
    // another dialog.
    const TqxFileDialogSetup &D = T.Dialogs->FileDialogSetups.at(0);
    QCOMPARE(D.Title, std::string("Open settings"));
    QCOMPARE(D.FileName, std::string("a.ini"));
    QCOMPARE(D.InitialDir, T.Folder());
    QVERIFY(D.FileMustExist);

    T.F.ReadFromFile(); // a file chosen: it is read
    QCOMPARE(Read, std::string("x"));
    QCOMPARE(T.F.Filename(), std::string("other.ini"));
}

void TestFileIO::openWithDialog_readsChosenFile()
{
    TFileFolder T;
    testutil::WriteFile(QString::fromStdString(T.Path("b.ini")), "b\r\n");
    std::string Read;
    T.F.ReadProc = [&](QObject *, TTextFileReader &File) { Read = File.ReadLine(); };
    T.F.SetModified(true);
    // The unsaved change makes each call ask first. Cancel ends the first one before a dialog
    // opens, so the single file answer is still there for the second.
    T.Dialogs->Answers = {TqxAnswer::Cancel, TqxAnswer::No};
    T.Dialogs->OpenFileAnswers = {T.Path("b.ini")};
    T.F.OpenWithDialog(); // the save prompt cancelled: no dialog
    QVERIFY(T.Dialogs->FileDialogSetups.empty());
    T.F.OpenWithDialog();
    QCOMPARE(Read, std::string("b"));
    QCOMPARE(T.F.Filename(), std::string("b.ini"));
    // Opened on request, the dialog starts without a name, unlike the one for a missing file,
    // which offers a.ini.
    QCOMPARE(T.Dialogs->FileDialogSetups.at(0).FileName, std::string());
}

// The tests create widgets, so they need the application object this macro makes. The two
// definitions below it belong to slots already declared in the class, so they may follow main.
QTEST_MAIN(TestFileIO)
void TestFileIO::nonRegularFile_refusedBeforeOpening_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("linked"); // "", "memo" or "image"
    // The end of the message follows what is linked: a memo expects a text file, a label a picture
    // file, and with nothing linked it is a regular file.
    QTest::addColumn<QString>("description");
    QTest::newRow("folder") << "a folder" << QString() << "regular file";
    QTest::newRow("named pipe") << "a named pipe (FIFO)" << QString() << "regular file";
    QTest::newRow("socket") << "a socket" << QString() << "regular file";
    QTest::newRow("named pipe, linked edit") << "a named pipe (FIFO)"
                                             << "memo"
                                             << "text file";
    QTest::newRow("named pipe, linked image") << "a named pipe (FIFO)"
                                              << "image"
                                              << "picture file";
    QTest::newRow("folder, linked image") << "a folder"
                                          << "image"
                                          << "picture file";
    QTest::newRow("device") << "a device" << QString() << "regular file";
}

void TestFileIO::nonRegularFile_refusedBeforeOpening()
{
    QFETCH(QString, kind);
    QFETCH(QString, linked);
    QFETCH(QString, description);
    TFileFolder T;
    std::string Path = T.Path("a.ini");
    if (kind == "a folder") {
        QVERIFY(QDir().mkdir(QString::fromStdString(Path)));
    } else if (kind == "a named pipe (FIFO)") {
        // Opening a pipe for reading waits until someone writes to it, so if the component opened
        // before it checked, this row would never finish.
        QVERIFY(::mkfifo(Path.c_str(), 0600) == 0);
    } else if (kind == "a socket") {
        Path = T.Path("a.sock");
        const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(Fd >= 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        // The address holds the path in a short fixed array, so a very long temporary folder fails
        // here instead of binding a cut-off name.
        QVERIFY(Path.size() < sizeof Address.sun_path);
        std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
        // bind creates the socket's entry in the folder, and the entry stays after the descriptor
        // is closed. The result is checked after the close, so a failure does not leave the
        // descriptor open.
        const bool Bound = ::bind(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof Address) == 0;
        ::close(Fd);
        QVERIFY(Bound);
    } else {
        Path = "/dev/null";
    }
    // A whole path is given as the name, because /dev/null lies outside the test's folder.
    T.F.SetFilename(Path);
    QPlainTextEdit Memo;
    QLabel Image;
    if (linked == "memo")
        T.F.SetLinkedComponent(&Memo);
    else if (linked == "image")
        T.F.SetLinkedComponent(&Image);
    int Reads = 0;
    T.F.ReadProc = [&](QObject *, TTextFileReader &) { ++Reads; };
    // For the last row this gives "/dev/null is a device, not a regular file".
    const QString Message = QString::fromStdString(Path) + " is " + kind + ", not a " + description;

    // Raised when nobody handles it, handed to OnReadError otherwise.
    try {
        T.F.ReadFromFile();
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(QString(E.what()), Message);
    }
    std::string Reported;
    T.F.OnReadError = [&](QObject *, const std::string &, const std::exception &E) {
        Reported = E.what();
        return true;
    };
    T.F.ReadFromFile();
    QCOMPARE(QString::fromStdString(Reported), Message);
    QCOMPARE(Reads, 0);
    QCOMPARE(T.Dialogs->Errors.size(), std::size_t(0));

    // Writing onto it in place is refused too (a pipe would wait for a reader).
    if (linked.isEmpty() && kind != "a device") {
        // Emptied so that the message left from the read cannot pass for the one expected from the
        // write.
        Reported.clear();
        T.F.OnWriteError = [&](QObject *, const std::string &, const std::exception &E) {
            Reported = E.what();
            return true;
        };
        T.F.WriteToFile(Path);
        QCOMPARE(QString::fromStdString(Reported), Message);
        QCOMPARE(T.Completed, 0);
    }
}

#include "tst_fileio.moc"
