// Text helpers the archive readers share: the whole file as bytes, UTF-8 from the older
// files' single-byte code page, trimming, and number cells parsed as the C locale writes
// them, whatever the user's locale.
#pragma once

#include "qxLargeBuffer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The file's bytes. Throws ERecordError naming the file and the reason when it cannot be
// read (missing, a folder, no permission, not a regular file).
std::string ReadRecordBytes(const std::string &FileName);

// A file's bytes for one read. A file of less than 8 MB is mapped into memory rather than
// copied: the system's cached pages are shared, which costs a fraction of the page faults and
// the copy of reading it into a buffer of our own (most of a first read's time). A larger
// file is read into memory backed by huge pages, where a mapping's page-table entries (one
// each 4 KB) would cost more than the copy. Files the system gives no size for (/proc and
// the like) are read into a buffer. Throws as ReadRecordBytes does.
class TRecordFileBytes {
public:
    explicit TRecordFileBytes(const std::string &FileName);
    ~TRecordFileBytes();
    TRecordFileBytes(const TRecordFileBytes &) = delete;
    TRecordFileBytes &operator=(const TRecordFileBytes &) = delete;

    std::string_view View() const { return Bytes; }

    // A reader that reads a large text once may give back the pages it has passed: the whole
    // pages of the text from From to To are returned to the system (their bytes are gone
    // until restored). Nothing happens for a text that is a mapping of the file or a buffer.
    // From and To lie in View(); threads may give back parts of their own at the same time.
    void ReleaseRange(const char *From, const char *To);
    // Reads the bytes of the released pages again from the file, for a reader that needs
    // the text once more. Throws ERecordError when the file changed since it was read.
    void RestoreReleased();

private:
    std::string FileName;
    std::string_view Bytes;
    void *Mapped = nullptr;
    std::size_t MappedSize = 0;
    std::string Read;
    // The text's own copy in huge pages (large files): the file stays open for a restore.
    bool OwnCopy = false;
    int Fd = -1;
    std::int64_t FileMtime = 0;
    // The bytes given back lie from ReleasedFrom to ReleasedTo (offsets in the text).
    std::mutex ReleaseLock;
    std::size_t ReleasedFrom = 0;
    std::size_t ReleasedTo = 0;
};

// What a file's bytes are: valid UTF-8 text (a byte order mark counts as text), text in
// some other code page, or not text at all (it holds a NUL byte). One pass over the bytes.
enum class TTextBytes { Utf8, OtherText, Binary };
TTextBytes ClassifyTextBytes(std::string_view Bytes);

// Text as UTF-8: valid UTF-8 is kept as it is; otherwise each byte is taken as
// Windows-1252 (a superset of Latin-1's printable characters) and converted.
std::string RecordTextToUtf8(std::string_view Text);
// The same for a whole file's bytes, which are moved, not copied, when they are valid UTF-8
// (a byte order mark is kept): a large file is then held once, not twice.
std::string RecordTextToUtf8(std::string &&Bytes);

// Text without leading and trailing blanks (spaces, tabs, CR, LF, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view Text);

// A number cell: blanks around it are allowed, an optional sign, digits with "." as the
// decimal separator, an exponent, "nan" and "inf" in any case. True and the value when the
// whole cell is one number; false for an empty cell or anything else.
bool ParseNumberCell(std::string_view Cell, double &Value);

// The line of Text that starts at Pos, without its line end (LF, CR LF, or a lone CR); Pos
// moves past the line end. At the end of Text it gives an empty line and leaves Pos at
// Text.size().
std::string_view NextTextLine(std::string_view Text, std::size_t &Pos);

// How many lines Text has, as NextTextLine reads them (a last line without a line end
// counts): a quick count for reserving the columns' vectors. A file whose lines end in
// LF or CR LF is counted by its LFs; one without any LF by its CRs.
std::size_t CountTextLines(std::string_view Text);

// From Pos, the start of a line in Text whose lines end in LF (or CR LF): the start of the
// first line that begins with '#' (Text.size() when none does), and in Lines how many lines
// lie before it (a last line without a line end counts). A block's worth of bytes at a
// time, for the rows of a large table.
std::size_t FindCommentLine(std::string_view Text, std::size_t Pos, std::size_t &Lines);

// A number written with commas grouping its thousands ("122,950", "-1,234,567.5"), blanks
// around it allowed. False for anything else, including a number without commas.
bool ParseGroupedNumber(std::string_view Cell, double &Value);

// A number with a comma as its decimal separator ("-12,5"), as semicolon-separated files
// write them. False for anything else, including a number with a decimal point.
bool ParseDecimalCommaNumber(std::string_view Cell, double &Value);

// A column title split into the name and the unit it gives in a last pair of brackets:
// "Temperature (C)" gives "Temperature" and "C", "d18O [per mil SMOW]" gives "d18O" and
// "per mil SMOW". A title without such brackets is all name; so is a title that is only
// brackets.
struct TNameUnit {
    std::string Name;
    std::string Unit;
};
TNameUnit SplitNameUnit(std::string_view Title);

// Text compared letter by letter without regard to ASCII case.
bool EqualNoCase(std::string_view A, std::string_view B);

// The unit a column description gives at its end, for files that describe their columns in
// prose ("Column 2: Top depth (m)", "Column 1: Age, ss09sea, years before 2000 AD"): the
// text of a last pair of brackets, or else of a last comma-separated part, when it is short
// enough to be a unit (six words at most, not starting with a digit). Empty otherwise.
std::string UnitFromDescription(std::string_view Description);
