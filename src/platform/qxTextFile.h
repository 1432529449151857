// Byte-exact reading of text files, line by line.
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

// All lines of a text, split by the same rules.
std::vector<std::string> SplitTextLines(const std::string &Text);
