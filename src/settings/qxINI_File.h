// The settings component: holds a sectioned key/value text in memory and answers lookups.
//
// It layers, in this order, the command line, a built-in default text (INI_Default) and the
// settings file. Sections match without regard to case; keys match without regard to ASCII
// case. Values are kept exactly as parsed (trimmed, nothing else).
#pragma once

#include "qxCommon.h"
#include "qxFile_IO.h"
#include "qxTextFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Where the value in force of a key came from.
enum TqxValueOrigin : std::uint8_t {
    qxVO_BuiltIn, // the built-in default text, or the program itself
    qxVO_File,    // the settings file
    qxVO_CmdLine, // the command line, through CmdLineMap
};

struct T_qx_ini_Record {
    std::string Key;          // spelled as at its first occurrence
    std::string Value;        // the value every lookup returns
    std::string DefaultValue; // from the default text or the latest read with a default
    std::string FileValue;    // the value most recently parsed from a text
    std::string CmdLineValue; // the value the command-line map gave the key
    std::string Spare;
    std::string Mark;                     // "", "A" added, "M" modified, "W" written
    TqxValueOrigin Origin = qxVO_BuiltIn; // where Value came from
    // Written by an update save with AddNewKeys where the file does not have the key.
    bool AddOnSave = false;
};

using T_qx_ini_RecordList = std::vector<std::unique_ptr<T_qx_ini_Record>>;

class T_qx_ini_Section {
public:
    std::string Name; // spelled as at its first occurrence
    T_qx_ini_RecordList RecordList;
    // The records by upper-cased key, so that a lookup does not walk the list. Rebuilt from
    // RecordList when the two disagree in size (a record added to the list directly).
    std::unordered_map<std::string, T_qx_ini_Record *> KeyIndex;
    std::uint8_t Flag1 = 0;
    std::uint8_t Flag2 = 0;
};

enum TqxINI_File_WriteMode { qxWM_Update, qxWM_Generate, qxWM_AddSection };

// May change or empty the help text before it is shown.
using TStringEvent = std::function<void(std::string &String1)>;

class TqxINI_File : public TqxCustomFile_IO {
    Q_OBJECT
public:
    explicit TqxINI_File(QObject *Owner);
    ~TqxINI_File() override;

    TStringEvent OnCmdLnHelp;
    TNotifyEvent OnMapCmdLine;
    std::string CmdLineParms = "/ini";
    // Switches of CmdLineParms that may be given more than once, each time with a value of
    // its own ("/add;/columns"): no warning when they are; GetCmdLineParam gives the first.
    std::string CmdLineRepeatable;
    TStringList CmdLineHelp;
    bool WindowsCompatible = false;
    TqxINI_File_WriteMode WriteMode = qxWM_Update;
    // In update mode, also writes the keys marked AddOnSave that the file does not have: at
    // the end of their section's last block, or under a header of their own at the end of
    // the file.
    // Off: update mode rewrites the values of the file's own lines only.
    bool AddNewKeys = false;
    // In generate mode, leaves out the keys without a value that have no default either
    // (those that lookups of absent keys added), and sections left with no key.
    bool SkipEmptyKeys = false;
    // The line break a save writes; empty: the text writer's own (CR LF).
    std::string LineBreak;
    TStringList INI_Default;
    TStringList CmdLineMap;
    bool IgnoreNotFound = true;
    bool Ignore_CmdLine = false;

    // The load sequence: command line, default text, file; raises OnReadComplete once when
    // there is a default text. When the command line's help ends the program, the load
    // stops after it.
    void Loaded() override;

    // When the settings file named with "/ini" was not found and the built-in settings are
    // used: what the warning says, with the full path looked at ("settings file
    // /opt/icecore/my.ini not found; ..."); empty otherwise. The load prints it on standard
    // error as "warning: ...".
    const std::string &NotFoundWarning() const { return FNotFoundWarning; }

    std::string FileDescription() const override;
    // Reads the settings file. Only an absent file in a folder that exists counts as not
    // found; anything else that keeps the file from being read is raised (or handed to
    // OnReadError) as "cannot read settings file <path>: <reason>", such as "permission
    // denied", "is a folder" or "too many levels of symbolic links".
    void ReadFromFile() override;

    // Parses an opened file to its end. A UTF-8 byte order mark at the very start of the
    // file is skipped; anywhere else its bytes stay part of the line.
    virtual void ReadIniText(QObject *Sender, TTextFileReader &File);
    // Parses every line of the list, first to last.
    virtual void ReadIniStrings(const TStringList &Lines);
    // The command-line step of the load sequence: the switches into CmdLineValues, a
    // warning on standard error for a switch given twice, "/ini" into Filename, the help
    // (after what is wrong) for "/?" and unknown switches, then the map.
    virtual void ReadCommandLine();
    // True when every switch found is listed in CmdLineParms.
    virtual bool CommandLineValid();
    // Copies switch values into settings keys as CmdLineMap says.
    virtual void ApplyCmdLineMap();
    // The value of a switch, given with or without its leading "/", "-" or "--"; empty
    // when the switch was not given, "NullValue_xx" when it was given without a value.
    virtual std::string GetCmdLineParam(const std::string &Name);
    // Sets a key from the command line; the value stays in force over default text and file.
    void SetCmdLineValue(const std::string &Section, const std::string &Key, const std::string &Value);

    // The switch texts of a command line (the arguments after the program's own path): each
    // switch's name, without its prefix, with its value arguments joined by one blank.
    static TStringList SplitCommandLine(const std::vector<std::string> &Arguments);
    // Whether one argument starts a switch ("/name", "-name", "--name", a name after a "/"
    // without another "/" in it); Rest is its text without the prefix.
    static bool StartsSwitchArgument(const std::string &Argument, std::string &Rest);
    // The CmdLineValues entry of one switch text: NAME=value.
    static std::string SwitchEntry(const std::string &SwitchText);
    // What is wrong with a command line for the switches of Parms ("/ini;/w"), one line each
    // in command-line order: "unknown switch /x.ini" for each switch not listed ("/?" is
    // known), and after one that reads as a path while the switch before it has no value,
    // how to give that value ("to give /ini a value that starts with "/", write
    // --ini=/x.ini"). Empty when every switch is known.
    static TStringList CommandLineErrors(const std::vector<std::string> &Arguments, const std::string &Parms);
    // A warning for each switch of Parms given more than once, which keeps its first value:
    // "warning: /xaxis given twice; the first value, depth, is used". The switches of
    // Repeatable may be given more than once.
    static TStringList CommandLineWarnings(const std::vector<std::string> &Arguments, const std::string &Parms,
                                           const std::string &Repeatable = std::string());
    // The help box's text: the errors, a blank line after them, then the help lines; every
    // line ends with a line end.
    static std::string HelpText(const TStringList &Errors, const TStringList &Help);

    // The switches found on the command line, "NAME=value", in command-line order.
    TStringList CmdLineValues;

    // The save procedure: writes the store through a temporary file beside the file, then
    // makes the previous file the backup.
    virtual void WriteIniFile(QObject *Sender, const std::string &AFilename);
    // Copies Input to Output with the values rewritten as an update save does.
    virtual void UpdateTextFile(TTextFileReader &Input, TTextFileWriter &Output);
    // The existing file with only its values rewritten (and the new keys, with AddNewKeys).
    virtual void WriteUpdate(TTextFileWriter &F);
    // The existing file with section SectionName replaced, or appended when it has none.
    virtual void WriteSection(TTextFileWriter &F, const std::string &SectionName);
    // The whole store, section by section.
    virtual void WriteGenerate(TTextFileWriter &F);
    // The record that a line of an existing file sets, or none; a header line moves
    // CurrentSectionName.
    T_qx_ini_Record *LocateLine(const std::string &Line);

    // The lines of the existing file, loaded at the start of every save.
    TStringList FileLines;

    void ParseLine(const std::string &Line);
    void StoreValue(const std::string &Key, const std::string &Value);

    // The section's records, or none; a found section becomes the current one.
    T_qx_ini_RecordList *FindSection(const std::string &Name);
    T_qx_ini_Record *FindRecord(const std::string &Section, const std::string &Key);
    // The record, created (with its section) when absent.
    T_qx_ini_Record *FindOrAddRecord(const std::string &Section, const std::string &Key);

    // The key's value; an absent key is added with an empty value.
    virtual std::string ReadString(const std::string &Section, const std::string &Key);
    // The key's value, recording Default as its default; an absent key is added with Default.
    virtual std::string ReadStringDefault(const std::string &Section, const std::string &Key,
                                          const std::string &Default);
    // The value of record RecordNo of section SectionNo (both 0-based, sections in index order).
    virtual std::string ReadStringAt(int SectionNo, int RecordNo);
    // Sets a value and keeps the change mark and the Modified flag.
    virtual void WriteString(const std::string &Section, const std::string &Key, const std::string &NewValue);

    // Where a key's value stands, for a message about it: the settings file's name (or
    // "built-in settings", or "command line"), the section and the key, as in
    // "icecore.ini, section [Series CO2], key color".
    std::string ValuePlace(const std::string &Section, const std::string &Key);

    virtual std::int32_t ReadInteger(const std::string &Section, const std::string &Key);
    virtual std::int32_t ReadIntegerDefault(const std::string &Section, const std::string &Key, std::int32_t Default);
    virtual void WriteInteger(const std::string &Section, const std::string &Key, std::int32_t Value);
    virtual double ReadFloat(const std::string &Section, const std::string &Key);
    virtual double ReadFloatDefault(const std::string &Section, const std::string &Key, double Default);
    virtual void WriteFloat(const std::string &Section, const std::string &Key, double Value);
    virtual void WriteFloatFixed(const std::string &Section, const std::string &Key, double Value, int Decimals);
    virtual void WriteSingleFixed(const std::string &Section, const std::string &Key, float Value, int Decimals);

    // Section names in index order.
    virtual void GetSectionNames(TStringList &Strings);
    // Key names of a section in file order; empty (and nothing created) for an absent section.
    virtual void GetKeyNames(const std::string &Section, TStringList &Strings);

    const std::string &CurrentSectionName() const { return FCurrentSectionName; }
    bool LoadingDefaults() const { return FLoadingDefaults; }
    int SectionCount() const { return static_cast<int>(FSectionIndex.size()); }

    // The order of the section index: upper-cased names, punctuation (the underscore
    // included) ahead of digits, digits ahead of letters.
    static int CompareSectionKeys(const std::string &A, const std::string &B);

private:
    // Whether a switch name is one of CmdLineParms.
    bool SwitchListed(const std::string &Name) const;
    // The rewritten form of a line that sets Record.
    static std::string UpdatedLine(const std::string &Line, const T_qx_ini_Record &Record);
    void WriteRecords(TTextFileWriter &F, const T_qx_ini_Section &Section);
    void WriteUpdateAddingKeys(TTextFileWriter &F);
    // Position of Key in the index, and whether it is there.
    std::pair<std::size_t, bool> SearchIndex(const std::string &UpperName) const;
    static std::int32_t TextToInteger(const std::string &Text);
    static double TextToFloat(const std::string &Text);

    std::vector<std::unique_ptr<T_qx_ini_Section>> FSections;
    std::vector<std::pair<std::string, T_qx_ini_Section *>> FSectionIndex;

    T_qx_ini_Section *FCurrentSection = nullptr;
    T_qx_ini_RecordList *FCurrentRecordList = nullptr;
    // The origin of the values that ParseLine stores.
    TqxValueOrigin FParseOrigin = qxVO_BuiltIn;
    T_qx_ini_Record *FCurrentRecord = nullptr;
    std::string FCurrentSectionName;
    bool FLoadingDefaults = false;
    bool FHelpEndedProgram = false;
    bool FNamedOnCommandLine = false;
    std::string FNotFoundWarning;
};
