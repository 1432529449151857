// A record file's bytes, as the archive readers get them: the whole file read into memory, or
// mapped and, when large, read a piece at a time; what the bytes are (UTF-8, another code
// page, not text) and the text as UTF-8 from the older files' single-byte code page.
#pragma once

#include "qxLargeBuffer.h"
#include "qxMappingGuard.h"

#include <cstddef>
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
    // As FindCommentLine (qxRecordText.h) over View(), from Pos, a line start; from the notes of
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
