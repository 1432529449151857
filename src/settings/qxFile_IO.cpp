/*
 * Keeps one file's name, directory and joined path, and moves content between that file and a
 * linked edit, a linked image label or the owner's procedures. A read runs from the name through
 * the missing-file step and the refusal of folders and pipes to the control or ReadProc, then to
 * the completion step that clears the modified mark. A write first takes over the given name and,
 * with backups on, fills the temporary file, which the completion step then puts in place of the
 * old one. Completion must come after the content is stored, since it resets the mark and may
 * rename the file just written. Most exceptions from either path are offered to an error event
 * first and go on to the caller when it does not handle them.
 */
#include "qxFile_IO.h"

#include "qxFileUtil.h"
#include "qxSafeFile.h"
#include "qxScreenText.h"

#include <QByteArray>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An image label keeps whether its picture has unsaved changes in this property.
const char *const PictureModifiedProperty = "qxPictureModified";

// A null widget gives null, as does one of another class, so callers can pass LinkedComponent()
// without testing it first.
QPlainTextEdit *AsMemo(QWidget *C)
{
    return qobject_cast<QPlainTextEdit *>(C);
}

QLabel *AsImage(QWidget *C)
{
    return qobject_cast<QLabel *>(C);
}

// A label that shows text or nothing has a null pixmap and counts as having no picture.
bool HasPicture(const QLabel *Image)
{
    return !Image->pixmap().isNull();
}

// "label|patterns" pairs joined by "|".
std::string JoinPairs(std::initializer_list<std::pair<const char *, const char *>> Pairs)
{
    // The pairs {"A", "*.a"} and {"B", "*.b"} give "A|*.a|B|*.b"; the bar goes before every pair
    // but the first, so none is left at the end.
    std::string Result;
    for (const auto &[Label, Patterns] : Pairs) {
        if (!Result.empty())
            Result += '|';
        Result += std::string(Label) + '|' + Patterns;
    }
    return Result;
}

// Every picture format Qt reads, all of them first, then one entry per format.
std::string PictureFilter()
{
    std::string All;
    // Each entry here starts with its own bar, so the whole can follow the patterns of the first
    // entry directly. With png and gif the result is "All Pictures (*.png;*.gif)|*.png;*.gif|PNG
    // Images (*.png)|*.png|GIF Images (*.gif)|*.gif".
    std::string Each;
    for (const QByteArray &Format : QImageReader::supportedImageFormats()) {
        const std::string Ext = Format.toLower().toStdString();
        const std::string Pattern = "*." + Ext;
        All += (All.empty() ? "" : ";") + Pattern;
        Each += "|" + Format.toUpper().toStdString() + " Images (" + Pattern + ")|" + Pattern;
    }
    return "All Pictures (" + All + ")|" + All + Each;
}

} // namespace

TqxCustomFile_IO::TqxCustomFile_IO(QObject *Owner) : QObject(Owner)
{
    // The directory starts as the program's own, so a name given without a directory is looked for
    // there and not in the current directory. Called from a constructor, this runs this class's
    // SetDirectory even when a descendant overrides it.
    SetDirectory(ExtractFilePath(ExecutablePath()));
    OpenDialog.FileMustExist = true;
    SaveDialog.FileMustExist = false;
}

// Must run after each change of either part, because FullPath() returns the stored text. "/data"
// and "a.txt" give "/data/a.txt"; an empty directory adds no separator, so the name stays
// relative.
void TqxCustomFile_IO::UpdateFullPath()
{
    FFullPath = FDirectory;
    if (!FFullPath.empty() && FFullPath.back() != '/')
        FFullPath += '/';
    FFullPath += FFilename;
}

void TqxCustomFile_IO::SetDirectory(const std::string &Value)
{
    // Text after the last separator is dropped: "/data/run" sets "/data/", and "/data/run/" is
    // needed to set the folder run.
    FDirectory = ExtractFilePath(Value);
    UpdateFullPath();
}

void TqxCustomFile_IO::SetFilename(const std::string &Value)
{
    // Save passes FullPath() by reference down to here, so Value may be the very string that
    // UpdateFullPath rewrites. Both parts must be taken from it before that call.
    FFilename = ExtractFileName(Value);
    const std::string Dir = ExtractFilePath(Value);
    // A bare name keeps the directory set before; so does an empty text, after which FullPath is
    // the directory alone.
    if (!Dir.empty())
        FDirectory = Dir;
    UpdateFullPath();
}

void TqxCustomFile_IO::SetLinkedComponent(QWidget *C)
{
    const QWidget *Old = FLinkedComponent.data();
    // The class names must be equal, so a subclass counts as another class. The first link has no
    // old control to match and empties Filter too, so a filter of one's own has to be set after
    // linking.
    const bool SameClass = C && Old && std::string(C->metaObject()->className()) == Old->metaObject()->className();
    if (!SameClass)
        Filter.clear();
    // The guarded pointer drops the link when the control is destroyed first.
    FLinkedComponent = C;
}

void TqxCustomFile_IO::SetMakeBackup(bool Value)
{
    FMakeBackup = Value;
    if (!Value)
        FBackupExtention.clear();
}

std::string TqxCustomFile_IO::BackupExtention() const
{
    return FBackupExtention.empty() ? std::string("bak") : FBackupExtention;
}

std::string TqxCustomFile_IO::BackupFilename() const
{
    return BackupFilenameOf(FullPath());
}

std::string TqxCustomFile_IO::BackupFilenameOf(const std::string &Path) const
{
    // With "old" stored, "/data/a.ini" gives "/data/a.old". Ext stays empty when "~" meets a name
    // without an extension, and is "." when an override of BackupExtention returns nothing; both
    // end as ".bak".
    std::string Ext;
    const std::string Wanted = BackupExtention();
    if (Wanted == "~") {
        // a.ini backs up as a.~ini; a name without an extension falls back to ".bak".
        const std::string FileExt = ExtractFileExt(ExtractFileName(Path));
        if (!FileExt.empty())
            Ext = ".~" + FileExt.substr(1);
    } else {
        Ext = "." + Wanted;
    }
    if (Ext.empty() || Ext == ".")
        Ext = ".bak";
    return ChangeFileExt(Path, Ext);
}

bool TqxCustomFile_IO::Modified() const
{
    QWidget *C = LinkedComponent();
    if (QPlainTextEdit *Memo = AsMemo(C)) {
        // The copy lets the last state read still answer after the edit has been destroyed, when
        // the last line of this method is reached.
        FModified = Memo->document()->isModified();
        return FModified;
    }
    // An image's mark is the label's own property, not FModified, and a label without a picture is
    // never modified.
    if (QLabel *Image = AsImage(C))
        return HasPicture(Image) && Image->property(PictureModifiedProperty).toBool();
    return FModified;
}

void TqxCustomFile_IO::SetModified(bool Value)
{
    // Stored whatever is linked, since it is the whole answer when there is no edit or label. For
    // a label the mark is set only while it has a picture, so a new picture must be in place
    // before this is called.
    FModified = Value;
    QWidget *C = LinkedComponent();
    if (QPlainTextEdit *Memo = AsMemo(C))
        Memo->document()->setModified(Value);
    else if (QLabel *Image = AsImage(C); Image && HasPicture(Image))
        Image->setProperty(PictureModifiedProperty, Value);
}

std::string TqxCustomFile_IO::EffectiveFilter() const
{
    // The presets are tested before Filter is used as written, because "pas" and "c" are names and
    // not filter text. An empty Filter leaves the choice to the kind of linked control.
    if (Filter == "pas")
        return JoinPairs({{"Text Files", "*.ini;*.txt;*.log;*.dat;*.cfg;*.pas;*.dfm;*.dpr"},
                          {"Text Files (*.txt)", "*.txt"},
                          {"Ini Files (*.ini)", "*.ini"},
                          {"Source Files (*.pas)", "*.pas"},
                          {"Project Text Files (*.pas;*.dfm;*.dpr)", "*.pas;*.dfm;*.dpr"},
                          {"Log Files (*.log)", "*.log"},
                          {"Data Files (*.dat)", "*.dat"},
                          {"Config Files (*.cfg)", "*.cfg"},
                          {"All Files (*.*)", "*.*"}});
    if (Filter == "c")
        return JoinPairs({{"Text Files", "*.ini;*.txt;*.log;*.dat;*.cfg;*.c;*.cpp;*.cxx;*.h;*.hpp;makefile"},
                          {"Text Files (*.txt)", "*.txt"},
                          {"Ini Files (*.ini)", "*.ini"},
                          {"Source Files (*.c;*.cpp;*.cxx;*.h;*.hpp;makefile)", "*.c;*.cpp;*.cxx;*.h;*.hpp;makefile"},
                          {"Log Files (*.log)", "*.log"},
                          {"Data Files (*.dat)", "*.dat"},
                          {"Config Files (*.cfg)", "*.cfg"},
                          {"All Files (*.*)", "*.*"}});
    if (!Filter.empty())
        return Filter;
    QWidget *C = LinkedComponent();
    if (AsMemo(C))
        return JoinPairs({{"Text Files", "*.ini;*.txt;*.log;*.dat;*.cfg"},
                          {"Text Files (*.txt)", "*.txt"},
                          {"Ini Files (*.ini)", "*.ini"},
                          {"Log Files (*.log)", "*.log"},
                          {"Data Files (*.dat)", "*.dat"},
                          {"Config Files (*.cfg)", "*.cfg"},
                          {"All Files (*.*)", "*.*"}});
    if (AsImage(C))
        return PictureFilter();
    return "All Files (*.*)|*.*";
}

QWidget *TqxCustomFile_IO::DialogParent() const
{
    // The search starts at the parent and climbs, so plain objects between this one and a window
    // are passed over. isWidgetType makes the static cast valid.
    for (QObject *O = parent(); O; O = O->parent())
        if (O->isWidgetType())
            return static_cast<QWidget *>(O);
    return nullptr;
}

void TqxCustomFile_IO::PrepareOpenDialog(const std::string &FileName)
{
    OpenDialog.FileName = FileName;
    OpenDialog.InitialDir = Directory();
    OpenDialog.Filter = EffectiveFilter();
    OpenDialog.FileMustExist = true;
    OpenDialog.PathMustExist = true;
}

void TqxCustomFile_IO::Loaded()
{
    if (OpenOnLoad) {
        // Cleared before the read, so that a second call, or one made from a read event, does not
        // read the file again.
        OpenOnLoad = false;
        ReadFromFile();
    }
}

void TqxCustomFile_IO::OpenFile(const std::string &AFilename)
{
    SetFilename(AFilename);
    ReadFromFile();
}

std::string TqxCustomFile_IO::FileDescription() const
{
    QWidget *C = LinkedComponent();
    if (AsMemo(C))
        return "text file";
    if (AsImage(C))
        return "picture file";
    return "regular file";
}

void TqxCustomFile_IO::RefuseNonRegularFile(const std::string &Path) const
{
    // Opening a named pipe waits for a writer, and a folder or a device gives no content or
    // an unhelpful error: such a file is refused before it is opened.
    const std::string Kind = NonRegularFileKind(Path);
    if (!Kind.empty())
        throw EInOutError(5, Path + " is " + Kind + ", not a " + FileDescription());
}

void TqxCustomFile_IO::ReadFromFile()
{
    // A folder does not count as an existing file: it is refused below rather than looked
    // for as a missing file.
    if (NonRegularFileKind(FullPath()).empty() && HandleNotFound())
        return;
    // Taken only now, because HandleNotFound may have set another name from its dialog.
    const std::string Path = FullPath();
    QWidget *C = LinkedComponent();
    try {
        RefuseNonRegularFile(Path);
        // ReadProc serves only when nothing is linked. With neither, or with a control that is no
        // edit or label, nothing is read and the completion step does not run.
        if (!C) {
            if (ReadProc) {
                TTextFileReader File;
                File.Open(Path);
                ReadProc(this, File);
                File.Close();
                DoReadComplete();
            }
        } else if (QPlainTextEdit *Memo = AsMemo(C)) {
            TTextFileReader File;
            File.Open(Path);
            std::string Text;
            // The break goes before every line but the first: lines a and b become "a\nb", with
            // none at the end. The bytes are joined first and decoded as UTF-8 in one piece.
            for (bool First = true; !File.Eof(); First = false)
                Text += (First ? "" : "\n") + File.ReadLine();
            Memo->setPlainText(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
            DoReadComplete();
        } else if (QLabel *Image = AsImage(C)) {
            QPixmap Picture;
            if (!Picture.load(QString::fromStdString(Path))) {
                // The name already belongs to the new file, so the label is emptied rather than
                // left showing the previous file's picture.
                Image->clear();
                EInvalidGraphic E("Unknown picture file format");
                E.SetPlace(Path, 0);
                throw E;
            }
            Image->setPixmap(Picture);
            DoReadComplete();
        }
    } catch (const EInvalidGraphic &) {
        // A file that is no picture goes straight to the caller; OnReadError is not asked.
        throw;
    } catch (const std::exception &E) {
        // This also receives what ReadProc or OnReadComplete throws, since both run inside the try
        // block.
        if (!DoReadError(Path, E))
            throw;
    }
}

bool TqxCustomFile_IO::HandleNotFound()
{
    if (FileExists(FullPath()))
        return false;
    // The remedies are tried in order: the dialog, then OnNotFound, then the error event.
    // Cancelling the dialog moves on to the next one.
    if (AutoOpenDialog) {
        PrepareOpenDialog(Filename());
        std::string Chosen;
        if (Dialogs().ExecuteOpenFileDialog(DialogParent(), OpenDialog, Chosen)) {
            SetFilename(Chosen);
            // False sends ReadFromFile on to read the file just chosen.
            return false;
        }
    }
    if (OnNotFound) {
        OnNotFound(this, FullPath());
        return true;
    }
    try {
        // Thrown and caught on the spot, so that OnReadError gets it like any failed read, and the
        // bare throw below passes it on when nobody handles it.
        throw EFOpenError("File not found\n\n        " + FullPath());
    } catch (const EFOpenError &E) {
        if (!DoReadError(FullPath(), E))
            throw;
    }
    return true;
}

void TqxCustomFile_IO::DoReadComplete()
{
    ++FReadCompleteCount;
    // Follows the loading of the content, whose arrival may itself have marked the control as
    // changed.
    SetModified(false);
    if (OnReadComplete)
        OnReadComplete(this);
}

void TqxCustomFile_IO::DoWriteComplete()
{
    SetModified(false);
    // The replacement comes before the event, so a handler finds the new content under FullPath.
    // If it throws, OnWriteComplete does not run and the exception reaches the handlers in
    // WriteToFile.
    if (MakeBackup())
        BackupAndReplace();
    if (OnWriteComplete)
        OnWriteComplete(this);
}

bool TqxCustomFile_IO::DoReadError(const std::string &AFilename, const std::exception &E)
{
    // Without a handler the error counts as not handled, and the caller throws it again.
    return OnReadError ? OnReadError(this, AFilename, E) : false;
}

bool TqxCustomFile_IO::DoWriteError(const std::string &AFilename, const std::exception &E)
{
    return OnWriteError ? OnWriteError(this, AFilename, E) : false;
}

void TqxCustomFile_IO::OpenWithDialog()
{
    PrepareOpenDialog(std::string());
    if (!CheckSaveChanges())
        return;
    std::string Chosen;
    if (!Dialogs().ExecuteOpenFileDialog(DialogParent(), OpenDialog, Chosen))
        return;
    // Set before OpenProc runs, so the procedure finds FullPath already naming the chosen file.
    SetFilename(Chosen);
    if (OpenProc)
        OpenProc(this, Chosen);
    else
        ReadFromFile();
}

void TqxCustomFile_IO::Save()
{
    if (SaveProc)
        SaveProc(this, FullPath());
    else
        WriteToFile(FullPath());
}

void TqxCustomFile_IO::SaveAs()
{
    SaveDialog.FileName = Filename();
    SaveDialog.InitialDir = Directory();
    SaveDialog.Filter = EffectiveFilter();
    SaveDialog.FileMustExist = false;
    SaveDialog.PathMustExist = true;
    std::string Chosen;
    if (!Dialogs().ExecuteSaveFileDialog(DialogParent(), SaveDialog, Chosen))
        return;
    // No and Cancel both end the save here, and the dialog is not shown again.
    if (FileExists(Chosen) &&
        Dialogs().AskYesNoCancel(DialogParent(), "Confirm", "OK to overwrite " + Chosen) != TqxAnswer::Yes)
        return;
    // SaveProc gets the chosen path while Filename and Directory stay as they were; WriteToFile
    // takes the path over as the new name.
    if (SaveProc)
        SaveProc(this, Chosen);
    else
        WriteToFile(Chosen);
}

void TqxCustomFile_IO::NewFile()
{
    if (!CheckSaveChanges())
        return;
    QWidget *C = LinkedComponent();
    if (QPlainTextEdit *Memo = AsMemo(C))
        Memo->clear();
    else if (QLabel *Image = AsImage(C))
        Image->clear();
    SetFilename(std::string());
}

bool TqxCustomFile_IO::CheckSaveChanges()
{
    if (!Modified())
        return true;
    switch (Dialogs().AskYesNoCancel(DialogParent(), "Save Changes", "Do you want to save your changes?")) {
    case TqxAnswer::Cancel:
        return false;
    case TqxAnswer::No:
        return true;
    case TqxAnswer::Yes:
        break;
    }
    SaveAs();
    // SaveAs returns nothing, so the mark tells whether a save took place: a cancelled dialog or a
    // refused overwrite leaves it set, and the caller must stop.
    return !Modified();
}

std::string TqxCustomFile_IO::WriteTarget()
{
    if (!MakeBackup())
        return FullPath();
    // A temporary file left by an earlier write is removed before the new one is created.
    if (FileExists(TempFilename()))
        RemoveFile(TempFilename());
    return TempFilename();
}

void TqxCustomFile_IO::WriteToFile(const std::string &AFilename)
{
    // Must precede WriteTarget, which without a backup returns FullPath. The new name stays even
    // when the write then fails.
    SetFilename(AFilename);
    const std::string Target = WriteTarget();
    QWidget *C = LinkedComponent();
    try {
        try {
            // Writing into a named pipe waits for a reader; a folder cannot be replaced.
            RefuseNonRegularFile(FullPath());
            if (QPlainTextEdit *Memo = AsMemo(C)) {
                TTextFileWriter File;
                File.Rewrite(Target);
                const QString Text = Memo->toPlainText();
                // Splitting an empty text gives one empty part, which would be written as a blank
                // line; the test keeps the file empty.
                if (!Text.isEmpty())
                    for (const QString &Line : Text.split('\n'))
                        File.WriteLine(Line.toUtf8().toStdString());
                // The file is committed before the completion step, which may rename it.
                File.Commit();
                DoWriteComplete();
            } else if (QLabel *Image = AsImage(C)) {
                // The format follows the file's own extension, since the target may be the
                // temporary file.
                const QByteArray Format = QByteArray::fromStdString(ExtractFileExt(Filename())).mid(1).toUpper();
                // ".png" becomes "PNG". Without an extension the null format lets Qt choose by the
                // target's suffix. Both the save and SyncFile must succeed before the picture may
                // replace the old file.
                if (!Image->pixmap().save(QString::fromStdString(Target), Format.isEmpty() ? nullptr : Format.data()) ||
                    !SyncFile(Target)) {
                    EInOutError E(101, "Unable to write the picture");
                    E.SetPlace(Target, 0);
                    throw E;
                }
                DoWriteComplete();
            } else if (WriteProc) {
                // Reached with no control or with one that is neither edit nor label. If WriteProc
                // is empty as well, nothing is written and no completion follows.
                TTextFileWriter File;
                File.Rewrite(Target);
                WriteProc(this, File);
                File.Commit();
                DoWriteComplete();
            }
        } catch (const EInOutError &E) {
            std::string Suffix;
            if (E.ErrorCode() == 19)
                Suffix = " - Floppy is write protected";
            else if (E.ErrorCode() == 21)
                Suffix = " - No disk in floppy drive";
            if (Suffix.empty())
                throw;
            // The exception is rebuilt with the same code and place and a longer message. It is
            // thrown from the inner block so that the outer handler, and with it OnWriteError,
            // sees the added words.
            EInOutError Marked(E.ErrorCode(), E.Message() + Suffix);
            Marked.SetPlace(E.FileName(), E.Line(), E.Folder());
            throw Marked;
        }
    } catch (const std::exception &E) {
        // The handler is given the file actually being written, which with a backup is the
        // temporary one and not FullPath.
        if (!DoWriteError(Target, E))
            throw;
    }
}

void TqxCustomFile_IO::BackupAndReplace()
{
    // Through a symbolic link, the file it leads to is replaced and the link kept.
    const std::string Path = FileReplacedBy(FullPath()).Path;
    // The steps call the virtual methods, so a descendant that overrides one changes what happens
    // here. The backup's name comes from the resolved path, which places it beside the real file.
    const TqxReplaceSteps Steps{
        [this](const std::string &File) { return RemoveFile(File); },
        [this](const std::string &File, const std::string &Backup) { return LinkOrCopyFile(File, Backup); },
        [this](const std::string &From, const std::string &To) { return RenameFile(From, To); }};
    switch (ReplaceWithBackup(TempFilename(), Path, BackupFilenameOf(Path), Steps)) {
    case TqxReplaceResult::Done:
        return;
    case TqxReplaceResult::RemoveBackupFailed:
        throw EqxError("Unable to delete backup file.");
    case TqxReplaceResult::BackupFailed:
        throw EqxError("Unable to create backup file.");
    case TqxReplaceResult::RenameFailed:
        throw EqxError("Unable to complete the file save.");
    }
}

void TqxCustomFile_IO::RefuseWriteProtected(const std::string &Path) const
{
    const TReplacedFile File = FileReplacedBy(Path);
    // A rename needs write permission on the folder, not on the file replaced, so the file's own
    // bits have to be checked here. An absent file or one that is not regular passes.
    if (!File.Exists || !S_ISREG(File.Info.st_mode) || WritePermitted(File.Info))
        return;
    // The mask leaves at most four octal digits, which fit with the ending zero; mode 0444 prints
    // as "444".
    char Mode[8];
    std::snprintf(Mode, sizeof Mode, "%03o", static_cast<unsigned>(File.Info.st_mode & 07777));
    throw EWriteProtected(5, File.Path + " is write-protected (mode " + Mode +
                                 "): it was not replaced; give the write permission back or save to another file");
}

bool TqxCustomFile_IO::RemoveFile(const std::string &Path)
{
    // A file that is not there gives false as well.
    return ::unlink(Path.c_str()) == 0;
}

bool TqxCustomFile_IO::LinkOrCopyFile(const std::string &Path, const std::string &Backup)
{
    // The leading colons choose the free function; without them the method would call itself
    // without end.
    return ::LinkOrCopyFile(Path, Backup);
}

bool TqxCustomFile_IO::RenameFile(const std::string &From, const std::string &To)
{
    // An existing To is replaced in one step. Both names must lie on the same file system, or the
    // call fails and gives false.
    return ::rename(From.c_str(), To.c_str()) == 0;
}
