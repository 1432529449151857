#include "qxRecordReader.h"

#include "qxCommon.h"
#include "qxRecordFile.h"

#include <sys/stat.h>

#include <utility>

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// What the message for a file no reader recognises says was looked for.
constexpr const char *LookedFor =
    "looked for a NOAA template file (\"#\" header lines with \"##\" variable lines), a PANGAEA "
    "export (\"/* DATA DESCRIPTION:\"), a LiPD file (a zip or folder with a .jsonld file), a CSV "
    "or TSV table with one header line, and a text table under a line of column titles";

bool IsJsonLdName(const std::string &FileName)
{
    constexpr std::string_view Ext = ".jsonld";
    return FileName.size() > Ext.size() && EndsWithNoCase(FileName, Ext);
}

void CheckTables(const TRecord &Record)
{
    for (const TRecordTable &T : Record.Tables)
        if (T.Loaded && T.HasNumericColumn())
            return;
    if (Record.Tables.empty())
        throw ERecordError(Record.FileName + ": no table found; " + LookedFor);
    throw ERecordError(Record.FileName + ": no table with a numeric column (" + Record.Format + ")");
}

} // namespace

TRecord ReadRecordFile(const std::string &FileName, const TRecordReadOptions &Options)
{
    struct stat St {};
    if (::stat(FileName.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
        if (!IsLipdFolder(FileName))
            throw ERecordError("cannot read " + FileName + ": it is a folder without a LiPD record (a .jsonld file)");
        TRecord Record = ReadLipdFolder(FileName, Options);
        CheckTables(Record);
        return Record;
    }
    // The JSON-LD file of an unzipped LiPD record is read as named; its folder holds the tables
    // it names.
    if (IsJsonLdName(FileName) && ::stat(FileName.c_str(), &St) == 0 && S_ISREG(St.st_mode)) {
        TRecord Record = ReadLipdJsonLd(FileName, Options);
        CheckTables(Record);
        return Record;
    }
    TRecordFileBytes File(FileName);
    const std::string_view Bytes = File.View();
    TRecord Record;
    // A file changed under the reader gives that message, whatever the reading made of it.
    try {
        if (IsLipdZip(Bytes)) {
            Record = ReadLipdZip(FileName, Bytes, Options);
        } else {
            const TTextBytes Kind = File.Classify();
            if (Kind == TTextBytes::Binary)
                throw ERecordError(FileName + ": not a text file (it holds NUL bytes) and not a LiPD zip; " +
                                   LookedFor);
            // Valid UTF-8 (nearly every file) is read where it lies: a large file is held once.
            std::string Converted;
            std::string_view View = Bytes;
            if (Kind == TTextBytes::OtherText) {
                Converted = RecordTextToUtf8(View);
                View = Converted;
            }
            if (View.substr(0, Bom.size()) == Bom)
                View.remove_prefix(Bom.size());
            if (IsPangaeaText(View))
                Record = ReadPangaeaText(FileName, View);
            else if (IsNoaaTemplateText(View))
                Record = ReadNoaaTemplateText(FileName, View, Converted.empty() ? &File : nullptr);
            else if (IsDelimitedText(View))
                Record = ReadDelimitedText(FileName, View);
            else
                Record = ReadNoaaPlainText(FileName, View);
        }
    } catch (...) {
        File.CheckUnchanged();
        throw;
    }
    File.CheckUnchanged();
    CheckTables(Record);
    return Record;
}
