// Text helpers the archive readers share: the whole file as bytes, UTF-8 from the older
// files' single-byte code page, trimming, and number cells parsed as the C locale writes
// them, whatever the user's locale.
#pragma once

#include "qxLargeBuffer.h"
#include "qxMappingGuard.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The file's bytes. Throws ERecordError naming the file and the reason when it cannot be
// read (missing, a folder, no permission, not a regular file).
std::string ReadRecordBytes(const std::string &FileName);

// What a file's bytes are: valid UTF-8 text (a byte order mark counts as text), text in
// some other code page, or not text at all (it holds a NUL byte).
enum class TTextBytes { Utf8, OtherText, Binary };

// A file's bytes for one read: a mapping of the file into memory, or a buffer for files the
// system gives no size for (/proc and the like). A small file's pages are asked for at
// once (far cheaper than a fault on each as the reader first reaches it). A large file's
// pages are left where they are: readers that pass over all of its text read it a piece at
// a time into a buffer of their own (TTextPieces), and only the lines they read the general
// way are brought into memory. (Memory the program touches for the first time is dear, the
// more so on a virtual machine: a copy of the whole text, or a mapping of all of it, cost
// more than the reading itself.) Throws as ReadRecordBytes does.
//
// A mapped file that another program cuts short or rewrites while it is read never ends the
// program: the pages it lost read as zeros, and Changed() tells the reader, which must ask it
// when it is done (CheckUnchanged), whether it succeeded or failed.
class TRecordFileBytes {
public:
    explicit TRecordFileBytes(const std::string &FileName);
    ~TRecordFileBytes();
    TRecordFileBytes(const TRecordFileBytes &) = delete;
    TRecordFileBytes &operator=(const TRecordFileBytes &) = delete;

    std::string_view View() const { return Bytes; }
    const std::string &Name() const { return FileName; }

    // Whether the text is read a piece at a time (a large file) rather than where it lies.
    bool Pieces() const { return Fd >= 0; }
    // Copies Length bytes from Offset of the text to To. Throws ERecordError naming the file
    // when they cannot be read (the file shrank since it was opened).
    void Copy(std::size_t Offset, char *To, std::size_t Length) const;

    // Whether the mapped file changed since it was opened (it lost pages, or its size or
    // modification time is another): what was read from it is not the file. False for
    // bytes read into a buffer.
    bool Changed() const;
    // Throws ERecordError "cannot read FILE: the file changed while it was read" when
    // Changed().
    void CheckUnchanged() const;

    // What the bytes are, as ClassifyTextBytes tells. For a large file the same reading
    // notes where its lines start with '#' and how many line feeds come before them, for
    // FindCommentLine.
    TTextBytes Classify();
    // As FindCommentLine (below) over View(), from Pos, a line start; from the notes of
    // Classify where there are some.
    std::size_t FindCommentLine(std::size_t Pos, std::size_t &Lines) const;
    // From the notes of Classify, the count of the line ends from From to To, when every
    // line of the file ends in LF or CR LF; false otherwise (a line ends in a lone CR, or
    // there are no notes).
    bool CountLineEnds(std::size_t From, std::size_t To, std::size_t &Ends) const;

private:
    std::string FileName;
    std::string_view Bytes;
    void *Mapped = nullptr;
    std::size_t MappedSize = 0;
    std::string Read;
    // A large file stays open, for its pieces.
    int Fd = -1;
    // A small mapped file stays open too, to be looked at again after the reading.
    int StatFd = -1;
    std::unique_ptr<TMappingGuard> Guard;
    std::int64_t OpenedSize = 0;
    struct timespec OpenedTime {};
    // Classify's notes on a large file: the offsets of the lines that start with '#' (in
    // order), with the count of line feeds before each, and the count of all line feeds.
    struct TCommentLine {
        std::size_t At;
        std::size_t LfsBefore;
    };
    bool Noted = false;
    std::vector<TCommentLine> CommentLines;
    std::vector<TCommentLine> PieceStarts; // the same for the pieces read
    std::size_t AllLfs = 0;
    std::size_t LoneCrs = 0;
    std::size_t LfsBefore(std::size_t Offset) const;
};

// The text from From to To of a file's bytes, a piece of whole lines at a time (the last
// piece ends at To; a piece ends after a line feed otherwise). A large file's pieces are
// copied into a buffer of the reader's own; a small file's text is one piece where it lies.
class TTextPieces {
public:
    TTextPieces(const TRecordFileBytes &File, std::size_t From, std::size_t To);
    // The next piece; false after the last.
    bool Next();
    const char *Begin() const { return FBegin; }
    const char *End() const { return FEnd; }
    // The offset in the file's bytes of the piece's first byte.
    std::size_t Offset() const { return FOffset; }

private:
    static constexpr std::size_t PieceBytes = std::size_t(1) << 20;
    const TRecordFileBytes &File;
    std::size_t At;
    std::size_t To;
    std::unique_ptr<char[]> Buffer;
    const char *FBegin = nullptr;
    const char *FEnd = nullptr;
    std::size_t FOffset = 0;
};

// What Bytes are. One pass over them.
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
// A comment in the brackets ("Age (tentative)", "CO2 (preliminary)") is no unit: the title
// is then all name.
struct TNameUnit {
    std::string Name;
    std::string Unit;
};
TNameUnit SplitNameUnit(std::string_view Title);

// Whether a text in a unit's place is a comment on the values ("tentative", "preliminary",
// "estimated", "see notes"), not a unit: each of its words is such a word.
bool IsCommentNotUnit(std::string_view Text);

// The unit a column description gives at its end, for files that describe their columns in
// prose ("Column 2: Top depth (m)", "Column 1: Age, ss09sea, years before 2000 AD"): the
// text of a last pair of brackets, or else of a last comma-separated part, when it is short
// enough to be a unit (six words at most, not starting with a digit). Empty otherwise.
std::string UnitFromDescription(std::string_view Description);
