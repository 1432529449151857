// The file component base: manages one file on behalf of its owner (its name and
// directory, reading it when the owner has finished loading, the open and save dialogs, a
// prompt to save changes, writing through a temporary file with a backup of the previous
// version, and error events). A descendant or the owner supplies the procedures that read
// and write the file, or links a plain-text edit or an image label whose content is read
// and written directly.
#pragma once

#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxEvents.h"
#include "qxTextFile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>

// A file event: the sender and the file's name.
using Tqx_FileEvent = std::function<void(QObject *Sender, const std::string &AFilename)>;
// An error while reading or writing; returns true when the error is handled.
using Tqx_FileErrorEvent = std::function<bool(QObject *Sender, const std::string &AFilename, const std::exception &E)>;
// Reads a file that the component has opened.
using Tqx_ReadProc = std::function<void(QObject *Sender, TTextFileReader &File)>;
// Writes the content into a file that the component has created.
using Tqx_WriteProc = std::function<void(QObject *Sender, TTextFileWriter &File)>;

// A file that holds no picture the image label can show.
class EInvalidGraphic : public EqxError {
public:
    using EqxError::EqxError;
};

// A file the user has taken write permission from: a save does not replace it.
class EWriteProtected : public EInOutError {
public:
    using EInOutError::EInOutError;
};

class TqxCustomFile_IO : public QObject {
    Q_OBJECT
public:
    explicit TqxCustomFile_IO(QObject *Owner);

    // File name without directory. Assigning a text with a directory part also sets Directory.
    const std::string &Filename() const { return FFilename; }
    virtual void SetFilename(const std::string &Value);
    // Directory, ending with a path separator. Assigning keeps everything up to and
    // including the last separator of the text given.
    const std::string &Directory() const { return FDirectory; }
    virtual void SetDirectory(const std::string &Value);
    // Directory (with a separator added when missing) followed by Filename.
    const std::string &FullPath() const { return FFullPath; }

    bool OpenOnLoad = false;
    bool AutoOpenDialog = false;
    // Dialog filter: label and patterns pairs joined by "|", or one of the presets "pas" and "c".
    std::string Filter;

    // The titles of the open and save dialogs.
    virtual std::string OpenDialogTitle() const { return OpenDialog.Title; }
    virtual void SetOpenDialogTitle(const std::string &Value) { OpenDialog.Title = Value; }
    virtual std::string SaveDialogTitle() const { return SaveDialog.Title; }
    virtual void SetSaveDialogTitle(const std::string &Value) { SaveDialog.Title = Value; }

    // The plain-text edit (QPlainTextEdit) or image label (QLabel) whose content is read
    // and written instead of calling the procedures; none when it has been destroyed.
    QWidget *LinkedComponent() const { return FLinkedComponent.data(); }
    // Linking a control of another class than the one linked so far, or none, empties Filter.
    virtual void SetLinkedComponent(QWidget *C);

    bool MakeBackup() const { return FMakeBackup; }
    // Setting False also empties BackupExtention.
    virtual void SetMakeBackup(bool Value);
    // Reads as "bak" when nothing is stored.
    virtual std::string BackupExtention() const;
    void SetBackupExtention(const std::string &Value) { FBackupExtention = Value; }
    // The temporary file of writes with a backup; without a directory it lies in the
    // current directory.
    const std::string &TempFilename() const { return FTempFilename; }
    virtual void SetTempFilename(const std::string &Name) { FTempFilename = Name; }
    // The name the previous file takes when a write replaces it.
    std::string BackupFilename() const;
    // The same for the file at Path: beside it, with the backup extension.
    std::string BackupFilenameOf(const std::string &Path) const;

    // With a linked edit, its own modified flag; with a linked image, that of its picture.
    virtual bool Modified() const;
    virtual void SetModified(bool Value);

    // The filter given to the dialogs.
    virtual std::string EffectiveFilter() const;

    Tqx_FileEvent OpenProc; // replaces reading after the open dialog
    Tqx_FileEvent SaveProc; // replaces WriteToFile in Save and SaveAs
    Tqx_ReadProc ReadProc;
    Tqx_WriteProc WriteProc;
    Tqx_FileEvent OnNotFound;
    TNotifyEvent OnReadComplete;
    TNotifyEvent OnWriteComplete;
    Tqx_FileErrorEvent OnReadError;
    Tqx_FileErrorEvent OnWriteError;

    // The component's two dialogs, as they were last prepared.
    TqxFileDialogSetup OpenDialog;
    TqxFileDialogSetup SaveDialog;

    // The after-loading step, run once by the owner when it has set the component's
    // properties: reads the file when OpenOnLoad is set.
    virtual void Loaded();
    // Reads the file at FullPath, then runs the read-complete step.
    virtual void ReadFromFile();
    // Filename := AFilename, then ReadFromFile.
    virtual void OpenFile(const std::string &AFilename);
    // The open dialog, then reading the chosen file.
    virtual void OpenWithDialog();
    // Writes to FullPath.
    virtual void Save();
    // The save dialog, then writing to the chosen file.
    virtual void SaveAs();
    // After the save prompt, empties the linked control and Filename.
    virtual void NewFile();
    // Writes to AFilename (through TempFilename, with a backup, when MakeBackup is set).
    virtual void WriteToFile(const std::string &AFilename);
    // True when the caller may go on: nothing unsaved, or the user saved or declined.
    virtual bool CheckSaveChanges();

protected:
    // True when a missing file has been dealt with and no read must follow.
    virtual bool HandleNotFound();
    virtual void DoReadComplete();
    virtual void DoWriteComplete();
    virtual bool DoReadError(const std::string &AFilename, const std::exception &E);
    virtual bool DoWriteError(const std::string &AFilename, const std::exception &E);
    // The file a write creates: FullPath, or TempFilename (emptied first) with MakeBackup.
    virtual std::string WriteTarget();
    // The previous file at FullPath becomes the backup, and TempFilename takes its name.
    // The name holds the complete old or the complete new content at every moment. A
    // FullPath that is a symbolic link stays one: the file it leads to is replaced, and its
    // backup lies beside that file.
    virtual void BackupAndReplace();
    // Raises EWriteProtected when the file a save to Path would replace (Path, or the file
    // its links lead to) is there and its permission bits do not let the user write it.
    void RefuseWriteProtected(const std::string &Path) const;

    // The file-system steps of BackupAndReplace, each true on success.
    virtual bool RemoveFile(const std::string &Path);
    // Makes Backup a second name of Path's content (a hard link, or a durable copy where
    // the file system has no links).
    virtual bool LinkOrCopyFile(const std::string &Path, const std::string &Backup);
    // Puts From in place of To in one step.
    virtual bool RenameFile(const std::string &From, const std::string &To);

    // What the component reads, for the message that refuses a folder, named pipe, device
    // or socket: "regular file", or "text file" and "picture file" with a linked control.
    virtual std::string FileDescription() const;
    // Raises EInOutError "<path> is a folder, not a <description>" (or a named pipe, a
    // device, a socket) when Path names something other than a regular file; nothing when
    // it is a regular file or absent.
    void RefuseNonRegularFile(const std::string &Path) const;

    // How often the read-complete step has run.
    int ReadCompleteCount() const { return FReadCompleteCount; }
    // The widget the dialogs belong to: the nearest widget among the owners, or none.
    QWidget *DialogParent() const;

private:
    void UpdateFullPath();
    void PrepareOpenDialog(const std::string &FileName);

    std::string FFilename;
    std::string FDirectory;
    std::string FFullPath;
    QPointer<QWidget> FLinkedComponent;
    bool FMakeBackup = false;
    std::string FBackupExtention;
    std::string FTempFilename = "qxFile_IO.tempfile";
    mutable bool FModified = false; // a linked edit's flag is copied in when read
    int FReadCompleteCount = 0;
};
