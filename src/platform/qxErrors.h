// Errors raised by the platform layer and the components built on it.
//
// An error carries the bare message text (Message) and, where known, the file it concerns,
// the line of that file, and the folder the file was looked for in. what() gives the full
// report, e.g. "vostok_icecore_co2.txt, line 23: '1,5' is not a valid floating point value".
#pragma once

#include <exception>
#include <string>

class EqxError : public std::exception {
public:
    explicit EqxError(std::string Message);

    const std::string &Message() const { return FMessage; }
    const std::string &FileName() const { return FFileName; }
    int Line() const { return FLine; }
    const std::string &Folder() const { return FFolder; }

    // Names the place of the error; Line 0 means "no particular line".
    void SetPlace(const std::string &FileName, int Line, const std::string &Folder = std::string());
    // Names the file as the subject of the message: "<file> <message>", e.g.
    // "vostok_icecore_co2.txt is a folder, not a data file".
    void SetSubject(const std::string &FileName);

    const char *what() const noexcept override { return FFull.c_str(); }

private:
    void Compose();

    std::string FMessage;
    std::string FFileName;
    int FLine = 0;
    std::string FFolder;
    bool FSubject = false;
    std::string FFull;
};

// A text that is not a number of the expected kind.
class EConvertError : public EqxError {
public:
    using EqxError::EqxError;
};

// A file that cannot be opened, read or written. ErrorCode follows the run-time library's
// numbering: 2 file not found, 3 path not found, 5 access denied, 19 write-protected (a
// read-only file system), 21 no medium, 101 disk write error (disk full, file too large),
// 103 file not open. Other system errors keep their errno.
class EInOutError : public EqxError {
public:
    EInOutError(int ErrorCode, std::string Message);
    int ErrorCode() const { return FErrorCode; }

    // The error for an operating-system error number (errno) met while opening or reading.
    static EInOutError FromErrno(int Errno);
    // The error's message as the reason in a longer message, after a colon: its first letter
    // in lower case ("permission denied"), unless the first word is an abbreviation ("I/O").
    std::string Reason() const;

private:
    int FErrorCode;
};

// A file that could not be opened by a component that manages it.
class EFOpenError : public EqxError {
public:
    using EqxError::EqxError;
};

// An object that is not of the class it is taken for.
class EInvalidCast : public EqxError {
public:
    using EqxError::EqxError;
};
