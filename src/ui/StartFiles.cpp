#include "StartFiles.h"

#include "AppSettings.h"
#include "FileReading.h"
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "qxCommandLine.h"
#include "qxRecordReader.h"

#include <QWidget>

#include <exception>
#include <vector>

// The data files and the records of the start read ahead of the main window.
struct TPreload {
    struct TFile {
        std::string Name;
        std::unique_ptr<TqxDatafile> Reader;
        std::exception_ptr Error;
    };
    std::vector<TFile> Files;
    // A record as the load sequence reads it first (its path, the default read options).
    struct TRecordFile {
        std::string Path;
        std::shared_ptr<const TRecord> Record;
        std::exception_ptr Error;
        bool Taken = false;
    };
    std::vector<TRecordFile> Records;
    // The progress window of the reading, kept on screen while the window is built.
    std::unique_ptr<QWidget> Progress;
};

namespace {

std::unique_ptr<TPreload> Preloaded;
// The files read ahead that the window being built takes its files from.
TPreload *Taking = nullptr;

// The files of the records the load sequence will add, in its order: those of the settings
// file's "[Record N]" sections, then those of "/add". The settings file is found and read as
// the window's settings component will find and read it; what cannot be read here is left
// out (the load sequence reports it), and so is everything when the command line ends the
// start with its help.
std::vector<std::string> StartRecordPaths()
{
    std::vector<std::string> Paths;
    const std::shared_ptr<const TqxCommandLine> CommandLine = ProgramCommandLine();
    if (!CommandLine->Errors.empty() || !CommandLine->Value("?").empty())
        return Paths;
    TqxINI_File Settings(nullptr);
    ConfigureAppSettings(Settings);
    if (!CommandLine->Ini.empty())
        Settings.SetFilename(CommandLine->Ini);
    Settings.OnReadError = [](QObject *, const std::string &, const std::exception &) { return true; };
    try {
        Settings.ReadFromFile();
        for (int N = 1; N <= MaxStartRecords; ++N)
            if (std::string Path = StartRecordPath(Settings, "Record " + std::to_string(N)); !Path.empty())
                Paths.push_back(std::move(Path));
    } catch (const std::exception &) {
        Paths.clear();
    }
    try {
        for (const TRecordArgument &A : CommandLine->Records.Get())
            Paths.push_back(A.File);
    } catch (const std::exception &) {
    }
    return Paths;
}

} // namespace

TStartFilesTaken::TStartFilesTaken() : FAhead(std::move(Preloaded))
{
    Taking = FAhead.get();
}

TStartFilesTaken::~TStartFilesTaken()
{
    Taking = nullptr;
}

std::unique_ptr<TqxDatafile> TakeStartDataFile(const std::string &Name)
{
    if (!Taking)
        return nullptr;
    for (TPreload::TFile &F : Taking->Files) {
        if (F.Name != Name || !F.Reader)
            continue;
        std::unique_ptr<TqxDatafile> Reader = std::move(F.Reader);
        const std::exception_ptr Error = F.Error;
        if (Error)
            std::rethrow_exception(Error);
        return Reader;
    }
    return nullptr;
}

std::shared_ptr<const TRecord> LoadStartRecord(const std::string &Path)
{
    if (Taking) {
        for (TPreload::TRecordFile &R : Taking->Records) {
            if (R.Taken || R.Path != Path)
                continue;
            R.Taken = true;
            if (R.Error)
                std::rethrow_exception(R.Error);
            return std::move(R.Record);
        }
    }
    return std::make_shared<const TRecord>(ReadRecordFile(Path));
}

std::string StartRecordPath(TqxINI_File &Settings, const std::string &Section)
{
    std::string Path = Settings.ReadString(Section, "File");
    if (!Path.empty() && Path.front() != '/' && !Settings.Directory().empty())
        Path = Settings.Directory() + Path;
    return Path;
}

void PreloadDataFiles()
{
    // The files are looked for where the load sequence will look: in the folder of "/data".
    const std::string Folder = ProgramCommandLine()->Data;
    // The load sequence reports the switch without its folder, or with one it cannot use.
    if (Folder == "NullValue_xx" || !DataFolderError(Folder).empty())
        return;
    auto Preload = std::make_unique<TPreload>();
    Preload->Files.push_back({DataFilePath(Folder, Co2FileName), std::make_unique<TqxVostok_icecore_co2_file>(), {}});
    Preload->Files.push_back(
        {DataFilePath(Folder, DeltaTFileName), std::make_unique<TqxVostok_icecore_deltaT_file>(), {}});
    Preload->Files.push_back(
        {DataFilePath(Folder, DustFileName), std::make_unique<TqxVostok_icecore_dustnat_file>(), {}});
    Preload->Files.push_back(
        {DataFilePath(Folder, VolcanoFileName), std::make_unique<TqxGreenland_volcano_file>(), {}});
    // The records the load sequence will add after them, in its order.
    for (std::string &Path : StartRecordPaths())
        Preload->Records.push_back({std::move(Path), nullptr, {}, false});

    std::vector<TFileRead> Reads;
    for (TPreload::TFile &F : Preload->Files) {
        TqxDatafile *Reader = F.Reader.get();
        const std::string Name = F.Name;
        Reads.push_back({F.Name,
                         [Reader, Name](const std::function<void(std::uintmax_t)> &Progress) {
                             Reader->OnProgress = [&Progress](std::size_t Bytes, std::size_t) { Progress(Bytes); };
                             try {
                                 Reader->LoadFromFile(Name);
                             } catch (...) {
                                 Reader->OnProgress = nullptr;
                                 throw;
                             }
                             Reader->OnProgress = nullptr;
                         },
                         true,
                         {}});
    }
    for (TPreload::TRecordFile &R : Preload->Records)
        Reads.push_back({R.Path,
                         [&R](const std::function<void(std::uintmax_t)> &) {
                             R.Record = std::make_shared<const TRecord>(ReadRecordFile(R.Path));
                         },
                         false,
                         {}});
    ReadFilesWithProgress(Reads, nullptr, &Preload->Progress);
    // Each error waits for the load sequence to reach its file.
    for (std::size_t I = 0; I < Preload->Files.size(); ++I)
        Preload->Files[I].Error = Reads[I].Error;
    for (std::size_t I = 0; I < Preload->Records.size(); ++I)
        Preload->Records[I].Error = Reads[Preload->Files.size() + I].Error;
    Preloaded = std::move(Preload);
}
