// The file component base: manages one file on behalf of its owner (its name and
// directory, reading it when the owner has finished loading, and error events). A
// descendant supplies the procedure that reads the opened file.
#pragma once

#include "qxEvents.h"
#include "qxTextFile.h"

#include <QObject>

#include <exception>
#include <functional>
#include <string>

// A missing file: the sender and the file's full path.
using Tqx_FileEvent = std::function<void(QObject *Sender, const std::string &AFilename)>;
// An error while reading or writing; returns true when the error is handled.
using Tqx_FileErrorEvent = std::function<bool(QObject *Sender, const std::string &AFilename, const std::exception &E)>;
// Reads a file that the component has opened.
using Tqx_ReadProc = std::function<void(QObject *Sender, TTextFileReader &File)>;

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
    std::string Filter;

    bool MakeBackup() const { return FMakeBackup; }
    // Setting False also empties BackupExtention.
    virtual void SetMakeBackup(bool Value);
    // Reads as "bak" when nothing is stored.
    virtual std::string BackupExtention() const;
    void SetBackupExtention(const std::string &Value) { FBackupExtention = Value; }

    virtual bool Modified() const { return FModified; }
    virtual void SetModified(bool Value) { FModified = Value; }

    Tqx_ReadProc ReadProc;
    Tqx_FileEvent OnNotFound;
    TNotifyEvent OnReadComplete;
    Tqx_FileErrorEvent OnReadError;

    // The after-loading step, run once by the owner when it has set the component's
    // properties: reads the file when OpenOnLoad is set.
    virtual void Loaded();
    // Reads the file at FullPath through ReadProc, then runs the read-complete step.
    virtual void ReadFromFile();
    // Filename := AFilename, then ReadFromFile.
    virtual void OpenFile(const std::string &AFilename);

protected:
    // True when a missing file has been dealt with and no read must follow.
    virtual bool HandleNotFound();
    virtual void DoReadComplete();
    virtual bool DoReadError(const std::string &AFilename, const std::exception &E);
    // How often the read-complete step has run.
    int ReadCompleteCount() const { return FReadCompleteCount; }

private:
    void UpdateFullPath();

    std::string FFilename;
    std::string FDirectory;
    std::string FFullPath;
    bool FMakeBackup = false;
    std::string FBackupExtention;
    bool FModified = false;
    int FReadCompleteCount = 0;
};
