/*
 * Brings a record file's bytes into memory, by a watched mapping where possible and by plain
 * reading otherwise, and gives them as one view. For large mapped files the text is also walked in
 * pieces copied through the descriptor, each ending at a line end where it can. Classify makes
 * that walk once, on two threads, and notes comment lines and line feed counts; later line queries
 * answer from these notes, or scan or decline without them. The last part tells UTF-8, other text
 * and binary apart and converts other text to UTF-8. Because a mapped file can change under its
 * reader, Changed and CheckUnchanged compare it with its state at opening.
 */
#include "qxRecordFile.h"

#include "qxLaneCount.h"
#include "qxRecord.h"
#include "qxRecordText.h"
#include "qxSideTask.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Opens FileName for reading, a regular file only; its size in Size, and what the system
// says of it in Info when asked.
int OpenRecordFile(const std::string &FileName, std::size_t &Size, struct stat *Info = nullptr)
{
    const auto Fail = [&](const std::string &Reason) {
        return ERecordError("cannot read " + FileName + ": " + Reason);
    };
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait here and never reach
    // the check for a regular file.
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        throw Fail(std::strerror(errno));
    struct stat St {};
    if (::fstat(Fd, &St) != 0) {
        // close may overwrite errno, so the reason is kept first.
        const int E = errno;
        ::close(Fd);
        throw Fail(std::strerror(E));
    }
    if (S_ISDIR(St.st_mode)) {
        ::close(Fd);
        throw Fail("it is a folder");
    }
    if (!S_ISREG(St.st_mode)) {
        ::close(Fd);
        throw Fail("it is not a regular file");
    }
    Size = static_cast<std::size_t>(St.st_size);
    if (Info)
        *Info = St;
    return Fd;
}

// Reads the open file to its end (it may have grown since its size was taken); closes it.
std::string ReadOpenFile(const std::string &FileName, int Fd, std::size_t Size)
{
    // The error number is passed in, and so read before close can change it.
    const auto Fail = [&](int E) {
        ::close(Fd);
        return ERecordError("cannot read " + FileName + ": " + std::strerror(E));
    };
    std::string Bytes;
    Bytes.reserve(Size);
    // Comes between reserve and resize because resize is the first to write to the buffer.
    AdviseLargeBuffer(Bytes.data(), Bytes.capacity());
    Bytes.resize(Size);
    std::size_t Got = 0;
    while (true) {
        if (Got == Bytes.size()) {
            // The end, unless the file grew while being read: look before growing the text,
            // which would copy all of it.
            char Probe[4096];
            const ssize_t More = ::read(Fd, Probe, sizeof Probe);
            if (More < 0 && errno == EINTR)
                continue;
            if (More < 0)
                throw Fail(errno);
            if (More == 0)
                break;
            Bytes.append(Probe, static_cast<std::size_t>(More));
            Got = Bytes.size();
            // Room for the next reads to go straight into the text. If a file of 100 bytes grew to
            // 150, the probe brings the last 50, the text is widened to 65686, the next read finds
            // the end, and the final resize trims it to 150.
            Bytes.resize(Bytes.size() + 65536);
            continue;
        }
        const ssize_t N = ::read(Fd, Bytes.data() + Got, Bytes.size() - Got);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            throw Fail(errno);
        }
        // The file ended before its stated size; the resize below drops the unread tail.
        if (N == 0)
            break;
        Got += static_cast<std::size_t>(N);
    }
    ::close(Fd);
    Bytes.resize(Got);
    return Bytes;
}

} // namespace

std::string ReadRecordBytes(const std::string &FileName)
{
    std::size_t Size = 0;
    const int Fd = OpenRecordFile(FileName, Size);
    return ReadOpenFile(FileName, Fd, Size);
}

TRecordFileBytes::TRecordFileBytes(const std::string &FileName) : FileName(FileName)
{
    std::size_t Size = 0;
    struct stat Info {};
    const int Fd = OpenRecordFile(FileName, Size, &Info);
    // From 8 MiB on, pages are not loaded in advance and Fd is kept, which makes Copy read through
    // the descriptor instead of touching the mapping.
    constexpr std::size_t Large = std::size_t(8) << 20;
    // A mapping of length zero is refused by the system, so an empty file takes the plain read
    // below, as does one whose mapping fails or cannot be watched.
    if (Size > 0) {
        void *P = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | (Size < Large ? MAP_POPULATE : 0), Fd, 0);
        if (P != MAP_FAILED) {
            // Another program may cut the file short while it is read: the pages past its new
            // end are then zeros, and Changed() says so, rather than the program ending.
            Guard = std::make_unique<TMappingGuard>(P, Size);
            if (!Guard->Watched()) {
                Guard.reset();
                ::munmap(P, Size);
            } else {
                Mapped = P;
                MappedSize = Size;
                Bytes = std::string_view(static_cast<const char *>(P), Size);
                // Size and time come from the same fstat that gave the mapping its length, so any
                // later difference counts as a change.
                OpenedSize = Info.st_size;
                OpenedTime = Info.st_mtim;
                if (Size < Large) {
                    // Kept only for the fstat in Changed. Fd itself must stay negative here,
                    // because Copy and Classify take that to mean the bytes can be used directly
                    // in memory.
                    StatFd = Fd;
                    return;
                }
                this->Fd = Fd;
                return;
            }
        }
    }
    // ReadOpenFile closes the descriptor, so neither member takes it over. Read owns the bytes
    // that the view points to.
    Read = ReadOpenFile(FileName, Fd, Size);
    Bytes = Read;
}

TRecordFileBytes::~TRecordFileBytes()
{
    // The watch ends before the pages go: the addresses may be mapped again by anyone.
    Guard.reset();
    if (Mapped)
        ::munmap(Mapped, MappedSize);
    if (Fd >= 0)
        ::close(Fd);
    if (StatFd >= 0)
        ::close(StatFd);
}

bool TRecordFileBytes::Changed() const
{
    // Without a guard the bytes are a private copy, which later changes to the file cannot reach.
    if (!Guard)
        return false;
    if (Guard->Broken())
        return true;
    struct stat Now {};
    // When the file's state can no longer be asked, it is taken as changed.
    if (::fstat(Fd >= 0 ? Fd : StatFd, &Now) != 0)
        return true;
    return Now.st_size != OpenedSize || Now.st_mtim.tv_sec != OpenedTime.tv_sec ||
           Now.st_mtim.tv_nsec != OpenedTime.tv_nsec;
}

void TRecordFileBytes::CheckUnchanged() const
{
    if (Changed())
        throw ERecordError("cannot read " + FileName + ": the file changed while it was read");
}

// Offset and Length must lie within the view; nothing here checks them. The large-file path uses
// pread, which leaves the descriptor's position alone, so both threads of Classify can share one
// Fd.
void TRecordFileBytes::Copy(std::size_t Offset, char *To, std::size_t Length) const
{
    if (Fd < 0) {
        std::memcpy(To, Bytes.data() + Offset, Length);
        return;
    }
    std::size_t Got = 0;
    while (Got < Length) {
        const ssize_t N = ::pread(Fd, To + Got, Length - Got, static_cast<off_t>(Offset + Got));
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            throw ERecordError("cannot read " + FileName + ": " + std::strerror(errno));
        // The end came before the length taken at opening, so the file has been cut short.
        if (N == 0)
            throw ERecordError("cannot read " + FileName + ": the file changed while it was read");
        Got += static_cast<std::size_t>(N);
    }
}

namespace {

// The line feeds of Piece (whole lines, the first starting at its start), and its lines
// that start with '#': their offsets (Piece starts at Offset) and the line feeds before
// them, counted on from Lfs.
template <class F> void NoteLines(std::string_view Piece, std::size_t Offset, std::size_t &Lfs, F &&OnComment)
{
    std::size_t Pos = 0;
    while (Pos < Piece.size()) {
        std::size_t Lines = 0;
        const std::size_t At = FindCommentLine(Piece, Pos, Lines);
        if (At >= Piece.size()) {
            // Lines also counts a last line without a line feed, which must not count as a feed:
            // "a\nb" has 2 lines but adds 1.
            Lfs += Lines - (Piece.back() != '\n');
            return;
        }
        // Each line skipped ended in a line feed, so here lines and feeds are the same number.
        Lfs += Lines;
        OnComment(Offset + At, Lfs);
        const void *Lf = std::memchr(Piece.data() + At, '\n', Piece.size() - At);
        if (!Lf)
            return;
        // The comment line's own feed is added only after it was noted. For "a\n#b\nc" at offset
        // 100 the note is (102, 1), and Lfs ends at 2.
        ++Lfs;
        Pos = static_cast<std::size_t>(static_cast<const char *>(Lf) - Piece.data()) + 1;
    }
}

// The CRs of Text that no LF follows (a CR at its end among them).
std::size_t CountLoneCrs(std::string_view Text)
{
    const char *const B = Text.data();
    const std::size_t N = Text.size();
    std::size_t Count = 0;
    std::size_t I = 0;
#ifdef __SSE2__
    // 16 bytes a step: the CRs, less those with an LF next, counted in byte lanes.
    const __m128i Cr = _mm_set1_epi8('\r');
    const __m128i Lf = _mm_set1_epi8('\n');
    TLaneCount Lanes;
    // Next reads one byte further than Here, so a step needs 17 bytes, not 16.
    for (; I + 17 <= N; I += 16) {
        const __m128i Here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + I));
        const __m128i Next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + I + 1));
        // andnot inverts its first operand: what remains is a CR whose next byte is not an LF.
        Lanes.Add(_mm_andnot_si128(_mm_cmpeq_epi8(Next, Lf), _mm_cmpeq_epi8(Here, Cr)));
        Lanes.Step(Count);
    }
    Count += Lanes.Total();
#endif
    // Finishes the tail, or does all the work without SSE2. The last byte has no successor, so a
    // CR there counts as lone.
    for (; I < N; ++I)
        Count += B[I] == '\r' && (I + 1 == N || B[I + 1] != '\n');
    return Count;
}

} // namespace

TTextBytes TRecordFileBytes::Classify()
{
    // Bytes held in memory are checked in one go and no notes are made, so FindCommentLine scans
    // them directly and CountLineEnds declines.
    if (Fd < 0)
        return ClassifyTextBytes(Bytes);
    // Two halves, each from a line start, the second on a worker; each piece holds whole
    // lines, so no character is cut in two.
    struct THalf {
        bool Nul = false;
        bool Other = false;
        std::size_t Lfs = 0;
        std::size_t LoneCrs = 0;
        std::vector<TCommentLine> Comments;
        std::vector<TCommentLine> Pieces;
    };
    const auto Look = [this](std::size_t From, std::size_t To, THalf &H) {
        TTextPieces Pieces(*this, From, To);
        while (Pieces.Next()) {
            const std::string_view Piece(Pieces.Begin(), static_cast<std::size_t>(Pieces.End() - Pieces.Begin()));
            // One NUL settles the kind, so the costly check stops, but the line notes must still
            // cover the rest of the half.
            if (!H.Nul) {
                const TTextBytes Kind = ClassifyTextBytes(Piece);
                H.Nul = Kind == TTextBytes::Binary;
                H.Other = H.Other || Kind == TTextBytes::OtherText;
            }
            // Stored before NoteLines advances Lfs, so the count is that of the feeds before the
            // piece.
            H.Pieces.push_back({Pieces.Offset(), H.Lfs});
            NoteLines(Piece, Pieces.Offset(), H.Lfs,
                      [&](std::size_t At, std::size_t Lfs) { H.Comments.push_back({At, Lfs}); });
            // Pieces end after a line feed or at the end of the range, so a CR LF pair is not
            // split and its CR not mistaken for a lone one.
            H.LoneCrs += CountLoneCrs(Piece);
        }
    };
    const char *const Begin = Bytes.data();
    const std::size_t Mid =
        static_cast<std::size_t>(SecondHalfStart(Begin, Begin + Bytes.size(), std::ptrdiff_t(8) << 20) - Begin);
    THalf First, Second;
    {
        // The worker writes only Second and this thread only First, so no lock is needed; neither
        // is merged before Join.
        TSideTask Worker([&] { Look(Mid, Bytes.size(), Second); });
        Look(0, Mid, First);
        Worker.Join();
        // A read error on the worker is raised again here, on the caller's thread.
        if (Worker.Error())
            std::rethrow_exception(Worker.Error());
    }
    CommentLines = std::move(First.Comments);
    for (TCommentLine &C : Second.Comments) {
        // The second half counted from 0 at Mid. If the first half has 1000 feeds, a comment with
        // 5 before it becomes 1005. Offsets already refer to the whole file, and appending keeps
        // them ascending, as the binary searches require.
        C.LfsBefore += First.Lfs;
        CommentLines.push_back(C);
    }
    PieceStarts = std::move(First.Pieces);
    for (TCommentLine &P : Second.Pieces) {
        P.LfsBefore += First.Lfs;
        PieceStarts.push_back(P);
    }
    AllLfs = First.Lfs + Second.Lfs;
    LoneCrs = First.LoneCrs + Second.LoneCrs;
    // Set only once all the notes are complete, so an exception above does not leave partial ones
    // in use.
    Noted = true;
    // A NUL in either half outweighs whatever the other half found.
    if (First.Nul || Second.Nul)
        return TTextBytes::Binary;
    return First.Other || Second.Other ? TTextBytes::OtherText : TTextBytes::Utf8;
}

std::size_t TRecordFileBytes::LfsBefore(std::size_t Offset) const
{
    // From the last place noted before Offset (a comment line, a piece, or the start),
    // counted on.
    std::size_t From = 0, Lfs = 0;
    for (const std::vector<TCommentLine> *Places : {&CommentLines, &PieceStarts}) {
        // upper_bound gives the first place after Offset, so the one before it is the last at or
        // before Offset. With a note at 4000 saying 120 feeds and Offset 5000, only bytes 4000 to
        // 4999 are counted and added to 120. The noted piece starts keep that stretch short where
        // comments are rare.
        auto It = std::upper_bound(Places->begin(), Places->end(), Offset,
                                   [](std::size_t O, const TCommentLine &C) { return O < C.At; });
        if (It != Places->begin() && (--It)->At > From) {
            From = It->At;
            Lfs = It->LfsBefore;
        }
    }
    TTextPieces Pieces(*this, From, Offset);
    while (Pieces.Next())
        Lfs += static_cast<std::size_t>(std::count(Pieces.Begin(), Pieces.End(), '\n'));
    return Lfs;
}

std::size_t TRecordFileBytes::FindCommentLine(std::size_t Pos, std::size_t &Lines) const
{
    if (!Noted)
        return ::FindCommentLine(Bytes, Pos, Lines);
    const std::size_t N = Bytes.size();
    if (Pos >= N) {
        Lines = 0;
        return N;
    }
    // Pos is taken to be a line start. The search below looks strictly after Pos, so a comment
    // line at Pos itself must be caught here.
    if (Bytes[Pos] == '#') {
        Lines = 0;
        return Pos;
    }
    const auto It = std::upper_bound(CommentLines.begin(), CommentLines.end(), Pos,
                                     [](std::size_t O, const TCommentLine &C) { return O < C.At; });
    const std::size_t End = It != CommentLines.end() ? It->At : N;
    const std::size_t LfsAtEnd = It != CommentLines.end() ? It->LfsBefore : AllLfs;
    // With 30 feeds before Pos and 40 before the comment line found, 10 lines are skipped. When no
    // comment follows, a last line without a feed adds one, to agree with the direct scan.
    Lines = LfsAtEnd - LfsBefore(Pos) + (End == N && Bytes[N - 1] != '\n');
    return End;
}

bool TRecordFileBytes::CountLineEnds(std::size_t From, std::size_t To, std::size_t &Ends) const
{
    // The notes know only line feeds, so a lone CR anywhere in the file makes them unfit for
    // counting line ends. On false, Ends is left as it was and the caller has to count for itself.
    if (!Noted || LoneCrs > 0 || From > To || To > Bytes.size())
        return false;
    Ends = LfsBefore(To) - LfsBefore(From);
    return true;
}

TTextPieces::TTextPieces(const TRecordFileBytes &File, std::size_t From, std::size_t To)
    : File(File), At(From), To(std::min(To, File.View().size()))
{
    // The member To is clamped to the file's size, the parameter of the same name is not, hence
    // this->To. The buffer starts uninitialized because Copy fills what Next uses.
    if (File.Pieces() && At < this->To)
        Buffer = std::make_unique_for_overwrite<char[]>(PieceBytes);
}

// Gives the next stretch of the range through Begin, End and Offset. With a buffer, those pointers
// hold only until the next call, which overwrites it.
bool TTextPieces::Next()
{
    if (At >= To)
        return false;
    const std::string_view Text = File.View();
    FOffset = At;
    // Without a buffer the whole rest of the range is a single piece, straight from the view.
    if (!Buffer) {
        FBegin = Text.data() + At;
        FEnd = Text.data() + To;
        At = To;
        return true;
    }
    const std::size_t Length = std::min(PieceBytes, To - At);
    File.Copy(At, Buffer.get(), Length);
    std::size_t Whole = Length;
    // Only a piece with more text after it has to be cut back to a line end; the last one may end
    // without a feed.
    if (At + Length < To) {
        const void *Lf = ::memrchr(Buffer.get(), '\n', Length);
        if (!Lf) {
            // A line longer than the buffer: read where it lies.
            const void *Far = std::memchr(Text.data() + At + Length, '\n', To - At - Length);
            // The search began past the copied part, which is known to hold no feed. The piece
            // ends just after the feed found, or at To.
            const std::size_t Stop =
                Far ? static_cast<std::size_t>(static_cast<const char *>(Far) - Text.data()) + 1 : To;
            FBegin = Text.data() + At;
            FEnd = Text.data() + Stop;
            At = Stop;
            return true;
        }
        Whole = static_cast<std::size_t>(static_cast<const char *>(Lf) - Buffer.get()) + 1;
    }
    FBegin = Buffer.get();
    FEnd = FBegin + Whole;
    // Advances only past the whole lines. From "ab\ncd\nefgh" the piece takes 6 bytes, and "efgh"
    // is read again at the start of the next.
    At += Whole;
    return true;
}

namespace {

// Valid UTF-8 up to the first NUL byte, or to the end; in At, where the check stopped (the
// NUL byte, the first byte that is not UTF-8, or the end).
bool ValidUtf8UpToNul(std::string_view S, std::size_t &At)
{
    std::size_t I = 0;
    const std::size_t N = S.size();
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    while (I < N) {
#ifdef __SSE2__
        // Runs of ASCII without NUL, the bulk of every data file, 64 bytes at a time: the
        // bytes' high bits, and their least value against zero.
        while (I + 64 <= N) {
            const auto *B = reinterpret_cast<const __m128i *>(S.data() + I);
            const __m128i V0 = _mm_loadu_si128(B), V1 = _mm_loadu_si128(B + 1);
            const __m128i V2 = _mm_loadu_si128(B + 2), V3 = _mm_loadu_si128(B + 3);
            const __m128i Or = _mm_or_si128(_mm_or_si128(V0, V1), _mm_or_si128(V2, V3));
            const __m128i Min = _mm_min_epu8(_mm_min_epu8(V0, V1), _mm_min_epu8(V2, V3));
            // Stops on a byte of 0x80 or more, or on a NUL; the narrower steps below then find
            // which byte it is.
            if (_mm_movemask_epi8(Or) | _mm_movemask_epi8(_mm_cmpeq_epi8(Min, _mm_setzero_si128())))
                break;
            I += 64;
        }
#endif
        while (I + 8 <= N) {
            std::uint64_t Block;
            std::memcpy(&Block, S.data() + I, 8);
            // The second term is nonzero exactly when one of the eight bytes is zero: subtracting
            // 1 sets the high bit of a zero byte, and ~Block leaves out bytes that had it already.
            if ((Block & Highs) | ((Block - Ones) & ~Block & Highs))
                break;
            I += 8;
        }
        if (I >= N)
            break;
        const auto C = static_cast<unsigned char>(S[I]);
        if (C == 0) {
            At = I;
            return true;
        }
        // Steps singly over the ASCII before the byte that stopped the blocks, then the loop tries
        // the blocks again.
        if (C < 0x80) {
            ++I;
            continue;
        }
        int More = 0;
        unsigned Min = 0;
        unsigned Cp = 0;
        // Set before the checks, so each failure below reports the first byte of the bad sequence.
        At = I;
        if ((C & 0xE0) == 0xC0) {
            More = 1;
            Min = 0x80;
            Cp = C & 0x1F;
        } else if ((C & 0xF0) == 0xE0) {
            More = 2;
            Min = 0x800;
            Cp = C & 0x0F;
        } else if ((C & 0xF8) == 0xF0) {
            More = 3;
            Min = 0x10000;
            Cp = C & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end is invalid: a lead byte at 9 of 10 that needs one more
        // byte fails, as 9 + 1 is not below 10.
        if (I + static_cast<std::size_t>(More) >= N)
            return false;
        for (int K = 1; K <= More; ++K) {
            const auto D = static_cast<unsigned char>(S[I + static_cast<std::size_t>(K)]);
            if ((D & 0xC0) != 0x80)
                return false;
            Cp = (Cp << 6) | (D & 0x3F);
        }
        // Refuses values written longer than needed, values past Unicode's end, and surrogates.
        // The bytes C1 81 decode to 0x41, below the 0x80 a two-byte form must reach.
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
            return false;
        I += static_cast<std::size_t>(More) + 1;
    }
    At = N;
    return true;
}

bool ValidUtf8(std::string_view S)
{
    // A NUL byte is valid UTF-8: the check goes on past it.
    while (true) {
        std::size_t At = 0;
        if (!ValidUtf8UpToNul(S, At))
            return false;
        if (At >= S.size())
            return true;
        // Drops the NUL too, or the next round would stop at the same byte.
        S.remove_prefix(At + 1);
    }
}

// Windows-1252's 0x80 to 0x9F; 0 where the code page leaves the byte undefined (taken as the
// C1 control of the same number, as Latin-1 does).
constexpr unsigned short Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Handles code points below 0x10000, which covers single bytes and the table's entries. For 0x20AC
// it writes E2 82 AC.
void AppendUtf8(std::string &Out, unsigned Cp)
{
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

} // namespace

TTextBytes ClassifyTextBytes(std::string_view Bytes)
{
    std::size_t At = 0;
    const bool Utf8 = ValidUtf8UpToNul(Bytes, At);
    // The check may stop at a bad byte before any NUL, so the rest is searched too; a NUL anywhere
    // makes the bytes binary, even if they are not UTF-8.
    if (At < Bytes.size() && (Bytes[At] == '\0' || Bytes.find('\0', At) != std::string_view::npos))
        return TTextBytes::Binary;
    return Utf8 ? TTextBytes::Utf8 : TTextBytes::OtherText;
}

std::string RecordTextToUtf8(std::string &&Bytes)
{
    // Text that is already UTF-8 is handed on in its own buffer, with no second copy of a large
    // file.
    if (ValidUtf8(Bytes))
        return std::move(Bytes);
    return RecordTextToUtf8(std::string_view(Bytes));
}

std::string RecordTextToUtf8(std::string_view Text)
{
    if (ValidUtf8(Text)) {
        std::string Out;
        Out.reserve(Text.size());
        AdviseLargeBuffer(Out.data(), Out.capacity());
        Out.append(Text);
        return Out;
    }
    std::string Out;
    // An estimate, not a limit: a byte from 0x80 up becomes two or three, and the string grows if
    // an eighth more is not enough.
    Out.reserve(Text.size() + Text.size() / 8);
    AdviseLargeBuffer(Out.data(), Out.capacity());
    for (const char Ch : Text) {
        const auto C = static_cast<unsigned char>(Ch);
        // Bytes from 0xA0 up, and those the table leaves at 0, keep their number as code point:
        // 0xE9 becomes C3 A9.
        if (C < 0x80)
            Out += Ch;
        else if (C < 0xA0 && Cp1252High[C - 0x80] != 0)
            AppendUtf8(Out, Cp1252High[C - 0x80]);
        else
            AppendUtf8(Out, C);
    }
    return Out;
}
