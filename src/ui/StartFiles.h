// The files of the start: the four data files and the records the load sequence adds, read
// ahead of the main window on worker threads, and taken by the load sequence of the window
// being built.
#pragma once

#include "qxDatafile.h"
#include "qxINI_File.h"
#include "qxRecord.h"

#include <cstddef>
#include <memory>
#include <string>

// The data files' names, in the folder of "/data" or the current folder.
inline constexpr const char *Co2FileName = "vostok_icecore_co2.txt";
inline constexpr const char *DeltaTFileName = "vostok_icecore_deutnat.txt";
inline constexpr const char *DustFileName = "vostok_icecore_dustnat.txt";
inline constexpr const char *VolcanoFileName = "Greenland_volcano.txt";

// The most value columns of one "/add" without "/columns" that are added as series.
inline constexpr std::size_t MaxRecordSeriesAtOnce = 500;
// The highest N of the "[Record N]" sections the load sequence looks at.
inline constexpr int MaxStartRecords = 99;

// Reads the program's four data files from the current folder, or the folder given with
// "/data", and the records the start adds (the settings file's "[Record N]" files and those of
// "/add") on worker threads, before the main window is built. While that takes longer than a
// moment, a small window shows the file being read and how far it is. The load sequence of
// the next main window built takes the files from here, in its own order, each with the error
// its reading met (so a bad file still ends the start at the same point, with the same
// message); what it does not take is dropped. Without this, the load sequence reads the files
// itself.
void PreloadDataFiles();

struct TPreload;

// While it lives, the files read ahead serve the load sequence of the window being built, and
// only it: what it does not take is dropped with it, whether the sequence completes or not.
class TStartFilesTaken {
public:
    TStartFilesTaken();
    ~TStartFilesTaken();
    TStartFilesTaken(const TStartFilesTaken &) = delete;
    TStartFilesTaken &operator=(const TStartFilesTaken &) = delete;

private:
    std::unique_ptr<TPreload> FAhead;
};

// The reader of Name read ahead, loaded (its error raised here, where the sequence reads it),
// or nullptr when it was not read ahead.
std::unique_ptr<TqxDatafile> TakeStartDataFile(const std::string &Name);
// The reader of Name, loaded: taken from the files read ahead when they hold it, else read now.
template <class TReader> std::unique_ptr<TReader> LoadDataFile(const std::string &Name)
{
    if (std::unique_ptr<TqxDatafile> Reader = TakeStartDataFile(Name))
        return std::unique_ptr<TReader>(static_cast<TReader *>(Reader.release()));
    auto Reader = std::make_unique<TReader>();
    Reader->LoadFromFile(Name);
    return Reader;
}

// The record at Path read with the default options: taken from the records read ahead when
// they hold it and it is not taken yet (its error raised here, where the sequence reads it),
// else read now. A file named twice is read ahead twice, as it is read twice without.
std::shared_ptr<const TRecord> LoadStartRecord(const std::string &Path);

// The file of a "[Record N]" section of the settings, empty when it names none. A relative
// file name counts from the settings file's folder.
std::string StartRecordPath(TqxINI_File &Settings, const std::string &Section);
