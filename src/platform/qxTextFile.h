// Byte-exact reading and writing of text files, line by line.
//
// A line ends at CR, at LF, or at CR LF. A byte 26 (Ctrl-Z) ends the text: the end test is
// true at it and a line read stops in front of it. A final line without a line end is read
// like any other. Lines have no length limit; bytes are passed through unchanged.
#pragma once

#include <string>
#include <vector>

class TTextFileReader {
public:
    // Opens the file for reading; raises EInOutError when it cannot be opened or read.
    void Open(const std::string &Path);
    // Reads from a text held in memory instead of a file.
    void OpenText(std::string Text);
    void Close();
    bool IsOpen() const { return FOpen; }

    // True when no byte remains or the next byte is 26. Raises EInOutError (103, "File not
    // open") when nothing is open.
    bool Eof() const;
    // The next line without its line end; an empty text at the end.
    std::string ReadLine();
    // How many lines ReadLine has delivered since the file was opened.
    int LineNumber() const { return FLineNumber; }

private:
    void CheckOpen() const;

    std::string FData;
    std::string::size_type FPos = 0;
    int FLineNumber = 0;
    bool FOpen = false;
};

// A file's bytes, whole; raises EInOutError when it cannot be opened or read.
std::string ReadFileBytes(const std::string &Path);

// All lines of a text, split by the same rules.
std::vector<std::string> SplitTextLines(const std::string &Text);

// Byte-exact writing of a text file: every line ends with CR LF, bytes pass unchanged.
// Errors raise EInOutError naming the file.
class TTextFileWriter {
public:
    TTextFileWriter() = default;
    TTextFileWriter(const TTextFileWriter &) = delete;
    TTextFileWriter &operator=(const TTextFileWriter &) = delete;
    // Closes a file still open without reporting anything.
    ~TTextFileWriter();

    // Creates the file, or empties an existing one.
    void Rewrite(const std::string &Path);
    void Write(const std::string &Text);
    // Line followed by CR LF.
    void WriteLine(const std::string &Line);
    // Writes out what is held back and closes.
    void Close();
    // Writes out what is held back, makes the content durable on disk and closes: after it
    // returns, the content survives a crash.
    void Commit();
    // Closes without writing out anything held back and without reporting errors.
    void Abandon();
    bool IsOpen() const { return FFd >= 0; }
    const std::string &Path() const { return FPath; }

private:
    void CheckOpen() const;
    void Flush();
    [[noreturn]] void Fail(int Errno);

    std::string FPath;
    std::string FBuffer;
    int FFd = -1;
};
