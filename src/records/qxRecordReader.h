// Opens an archive file of any format read here, recognised by its content, not its name.
#pragma once

#include "qxRecord.h"

#include <string>
#include <string_view>

class TRecordFileBytes;

struct TRecordReadOptions {
    // LiPD ensemble and distribution tables are listed without their values unless this is
    // set (they can be far larger than the record itself).
    bool LoadEnsembles = false;
};

// Reads FileName (a file, or the folder of an unzipped LiPD record). Throws ERecordError
// naming the file when it cannot be read, when no reader recognises it (the message says
// what was looked for), or when it holds no table with a numeric column.
TRecord ReadRecordFile(const std::string &FileName, const TRecordReadOptions &Options = {});

// The readers, each given the file's text as UTF-8 with a byte order mark removed (the
// LiPD reader is given the raw bytes). Each Is... looks only at the content.
bool IsPangaeaText(std::string_view Text);
TRecord ReadPangaeaText(const std::string &FileName, std::string_view Text);
bool IsNoaaTemplateText(std::string_view Text);
// Pages, when given, holds Text (Text lies in its View()): a large file's rows are read from it a piece at a time.
TRecord ReadNoaaTemplateText(const std::string &FileName, std::string_view Text, TRecordFileBytes *Pages = nullptr);
bool IsDelimitedText(std::string_view Text);
TRecord ReadDelimitedText(const std::string &FileName, std::string_view Text);
// The older free-text files: tables found under their column title lines; a record without
// a table is an error.
TRecord ReadNoaaPlainText(const std::string &FileName, std::string_view Text);
bool IsLipdZip(std::string_view Bytes);
TRecord ReadLipdZip(const std::string &FileName, std::string_view Bytes, const TRecordReadOptions &Options);
// A folder holding a LiPD record's .jsonld file and its CSV tables.
bool IsLipdFolder(const std::string &Folder);
TRecord ReadLipdFolder(const std::string &Folder, const TRecordReadOptions &Options);
// The .jsonld file of an unzipped LiPD record, read as it is named (not another .jsonld file
// beside it), its CSV tables from its folder.
TRecord ReadLipdJsonLd(const std::string &JsonLdFile, const TRecordReadOptions &Options);
