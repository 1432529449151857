#include "qxFile_IO.h"

#include "qxErrors.h"
#include "qxFileUtil.h"

TqxCustomFile_IO::TqxCustomFile_IO(QObject *Owner) : QObject(Owner)
{
    SetDirectory(ExtractFilePath(ExecutablePath()));
}

void TqxCustomFile_IO::UpdateFullPath()
{
    FFullPath = FDirectory;
    if (!FFullPath.empty() && FFullPath.back() != '/')
        FFullPath += '/';
    FFullPath += FFilename;
}

void TqxCustomFile_IO::SetDirectory(const std::string &Value)
{
    FDirectory = ExtractFilePath(Value);
    UpdateFullPath();
}

void TqxCustomFile_IO::SetFilename(const std::string &Value)
{
    FFilename = ExtractFileName(Value);
    const std::string Dir = ExtractFilePath(Value);
    if (!Dir.empty())
        FDirectory = Dir;
    UpdateFullPath();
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

void TqxCustomFile_IO::Loaded()
{
    if (OpenOnLoad) {
        OpenOnLoad = false;
        ReadFromFile();
    }
}

void TqxCustomFile_IO::OpenFile(const std::string &AFilename)
{
    SetFilename(AFilename);
    ReadFromFile();
}

void TqxCustomFile_IO::ReadFromFile()
{
    if (HandleNotFound())
        return;
    const std::string Path = FullPath();
    try {
        if (ReadProc) {
            TTextFileReader File;
            File.Open(Path);
            ReadProc(this, File);
            File.Close();
            DoReadComplete();
        }
    } catch (const std::exception &E) {
        if (!DoReadError(Path, E))
            throw;
    }
}

bool TqxCustomFile_IO::HandleNotFound()
{
    if (FileExists(FullPath()))
        return false;
    if (OnNotFound) {
        OnNotFound(this, FullPath());
        return true;
    }
    try {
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
    SetModified(false);
    if (OnReadComplete)
        OnReadComplete(this);
}

bool TqxCustomFile_IO::DoReadError(const std::string &AFilename, const std::exception &E)
{
    return OnReadError ? OnReadError(this, AFilename, E) : false;
}
