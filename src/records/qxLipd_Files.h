// The LiPD reader's access to a record's files: the members of its zip (read with libzip) or
// the files of its unzipped folder, each read within the limits on size a record is held to,
// and the choice of its JSON-LD file among them. For the LiPD reader's own files
// (qxLipd*.cpp) only.
#pragma once

#include "qxRecord.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qxLipdParts {

// No member of a zip (nor file of a folder) is read past this size, whatever the zip says
// about it; all the files of one record together not past the second.
constexpr std::size_t MaxMemberBytes = std::size_t(512) << 20;
constexpr std::size_t MaxRecordBytes = std::size_t(2) << 30;

// Path and name helpers of the reader (ASCII lower-casing; "/" between folders).
std::string Lowered(std::string_view S);
// Whether S ends in Suffix, which is lower case, in any case.
bool EndsWithNoCase(std::string_view S, std::string_view Suffix);
std::string BaseName(std::string_view Path);
std::string DirName(std::string_view Path);

// The record's files: the members of a zip or the files of a folder.
class TLipdFiles {
public:
    virtual ~TLipdFiles() = default;
    // Every file, by its path inside the record with "/" between folders.
    const std::vector<std::string> &Names() const { return AllNames; }
    bool Has(const std::string &Name) const { return Index.count(Name) != 0; }
    // The file's bytes; throws ERecordError naming it when it cannot be read.
    std::string Read(const std::string &Name)
    {
        // (A member that declares more than a member may have is refused by ReadMember.)
        if (const std::size_t Declared = DeclaredSize(Name);
            Declared <= MaxMemberBytes && ReadSoFar + Declared > MaxRecordBytes)
            throw ERecordError(Describe(Name) + ": the record's files together are larger than " +
                               std::to_string(MaxRecordBytes >> 20) + " MB; not read");
        std::string Bytes = ReadMember(Name);
        ReadSoFar += Bytes.size();
        if (ReadSoFar > MaxRecordBytes)
            throw ERecordError(Describe(Name) + ": the record's files together are larger than " +
                               std::to_string(MaxRecordBytes >> 20) + " MB; not read");
        return Bytes;
    }
    // How a message names the file.
    virtual std::string Describe(const std::string &Name) const = 0;

protected:
    virtual std::string ReadMember(const std::string &Name) = 0;
    // The size the file says it has before it is read (a zip member's header); 0 when unknown.
    virtual std::size_t DeclaredSize(const std::string &) const { return 0; }
    void Add(std::string Name, std::size_t Id)
    {
        if (Index.emplace(Name, Id).second)
            AllNames.push_back(std::move(Name));
    }
    std::size_t IdOf(const std::string &Name) const { return Index.at(Name); }

private:
    std::vector<std::string> AllNames;
    std::map<std::string, std::size_t> Index;
    std::size_t ReadSoFar = 0;
};

// The members of the zip whose bytes are Bytes (kept by the caller while they are read).
// Throws ERecordError naming FileName when the bytes cannot be read as a zip.
std::unique_ptr<TLipdFiles> OpenZipFiles(const std::string &FileName, std::string_view Bytes);
// The files of Folder. Named, when given, is a file of the folder that is taken as one of
// its files even where the folder is too large to be listed whole.
std::unique_ptr<TLipdFiles> OpenFolderFiles(const std::string &Folder, const std::string &Named = {});

// The files of a folder, a few folders deep at most and so many of them at most (the limits
// are in qxLipd_Files.cpp), without following links to folders.
std::vector<std::string> FolderFiles(const std::string &Folder);

// The JSON-LD file among the record's files: "metadata.jsonld" where there is one (LiPD 1.3),
// else "<dataset>.jsonld"; "context.jsonld" only holds the vocabulary. Empty when none.
std::string FindJsonLd(const std::vector<std::string> &Names, std::vector<std::string> &Others);

} // namespace qxLipdParts
