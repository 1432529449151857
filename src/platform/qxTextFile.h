// Byte-exact reading and writing of text files, line by line.
//
// A line ends at CR, at LF, or at CR LF. A byte 26 (Ctrl-Z) ends the text: the end test is
// true at it and a line read stops in front of it. A final line without a line end is read
// like any other. Lines have no length limit; bytes are passed through unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TTextFileReader {
public:
    // Opens the file for reading; raises EInOutError when it cannot be opened or read.
    void Open(const std::string &Path);
    // Reads from a text held in memory instead of a file.
    void OpenText(std::string Text);
    // Reads from bytes held by the caller, without copying them; they must outlive the reading.
    void OpenBuffer(const char *Data, std::size_t Size);
    void Close();
    bool IsOpen() const { return FOpen; }

    // True when no byte remains or the next byte is 26. Raises EInOutError (103, "File not
    // open") when nothing is open.
    bool Eof() const;
    // The next line without its line end; an empty text at the end.
    std::string ReadLine();
    // How many lines ReadLine has delivered since the file was opened.
    int LineNumber() const { return FLineNumber; }

    // The bytes read from, the offset of the next byte, the count of the bytes, and the offset
    // where the text ends (the first byte 26, or the size), for readers that scan the rest of
    // the text themselves.
    const char *Bytes() const { return FBuf; }
    std::size_t Position() const { return FPos; }
    std::size_t Size() const { return FSize; }
    std::size_t TextEnd() const;

    // All bytes of a file; raises EInOutError when it cannot be opened or read.
    static std::string ReadFileBytes(const std::string &Path);
    // The same into a buffer that is not cleared first (Size gets the byte count).
    static std::unique_ptr<char[]> ReadFileBuffer(const std::string &Path, std::size_t &Size);

private:
    void CheckOpen() const;

    std::string FData;     // the text when the reader holds it
    const char *FBuf = ""; // the bytes read from: FData's or the caller's
    std::size_t FSize = 0;
    std::size_t FPos = 0;
    int FLineNumber = 0;
    bool FOpen = false;
};

// A file's bytes, whole; raises EInOutError when it cannot be opened or read.
std::string ReadFileBytes(const std::string &Path);

// All lines of a text, split by the same rules.
std::vector<std::string> SplitTextLines(const std::string &Text);

// Byte-exact writing of a text file: every line ends with CR LF, bytes pass unchanged.
// Errors raise EInOutError naming the file.
struct stat;

class TTextFileWriter {
public:
    TTextFileWriter() = default;
    TTextFileWriter(const TTextFileWriter &) = delete;
    TTextFileWriter &operator=(const TTextFileWriter &) = delete;
    // Closes a file still open without reporting anything.
    ~TTextFileWriter();

    // Creates the file, or empties an existing one.
    void Rewrite(const std::string &Path);
    // Creates a new file (an existing one is an error) with the permissions of the file Like
    // describes, and its owner and group where the system allows, before anything is
    // written: a file taking another's place is never readable by more people, even for a
    // moment. Without Like, as Rewrite creates files.
    void CreateLike(const std::string &Path, const struct stat *Like);
    void Write(const std::string &Text);
    // Line followed by the line break (CR LF unless SetLineBreak says otherwise).
    void WriteLine(const std::string &Line);
    // The line break WriteLine ends lines with: CR LF unless set otherwise.
    void SetLineBreak(const std::string &Value) { FLineBreak = Value; }
    // Writes out what is held back and closes.
    void Close();
    // Writes out what is held back, makes the content durable on disk and closes: after it
    // returns, the content survives a crash.
    void Commit();
    // Closes without writing out anything held back and without reporting errors.
    void Abandon();
    // Writes into a file opened elsewhere (Fd, named Path in messages), which stays its
    // opener's to flush to the disk and to close: Abandon and the destructor leave it open.
    void Attach(int Fd, const std::string &Path);
    // Writes out what is held back and lets go of the attached file, still open.
    void Detach();
    bool IsOpen() const { return FFd >= 0; }
    const std::string &Path() const { return FPath; }

private:
    void CheckOpen() const;
    void Flush();
    [[noreturn]] void Fail(int Errno);

    std::string FPath;
    std::string FBuffer;
    std::string FLineBreak = "\r\n";
    int FFd = -1;
    bool FAttached = false;
};
