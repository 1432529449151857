// The settings component: holds a sectioned key/value text in memory and answers lookups.
//
// It layers, in this order, the command line, a built-in default text (INI_Default) and the
// settings file. Sections match without regard to case; keys match without regard to ASCII
// case. Values are kept exactly as parsed (trimmed, nothing else).
#pragma once

#include "qxCommon.h"
#include "qxFile_IO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct T_qx_ini_Record {
    std::string Key;          // spelled as at its first occurrence
    std::string Value;        // the value every lookup returns
    std::string DefaultValue; // from the default text or the latest read with a default
    std::string FileValue;    // the value most recently parsed from a text
    std::string CmdLineValue; // the value the command-line map gave the key
    std::string Spare;
    std::string Mark; // "", "A" added, "M" modified, "W" written
};

using T_qx_ini_RecordList = std::vector<std::unique_ptr<T_qx_ini_Record>>;

class T_qx_ini_Section {
public:
    std::string Name; // spelled as at its first occurrence
    T_qx_ini_RecordList RecordList;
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
    TStringList CmdLineHelp;
    bool WindowsCompatible = false;
    TqxINI_File_WriteMode WriteMode = qxWM_Update;
    TStringList INI_Default;
    TStringList CmdLineMap;
    bool IgnoreNotFound = true;
    bool Ignore_CmdLine = false;

    // The load sequence: command line, default text, file; raises OnReadComplete once when
    // there is a default text.
    void Loaded() override;

    // Parses an opened file to its end.
    virtual void ReadIniText(QObject *Sender, TTextFileReader &File);
    // Parses every line of the list, first to last.
    virtual void ReadIniStrings(const TStringList &Lines);
    // Reads the process command line (switches are not interpreted yet).
    virtual void ReadCommandLine();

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
    // Position of Key in the index, and whether it is there.
    std::pair<std::size_t, bool> SearchIndex(const std::string &UpperName) const;
    static std::int32_t TextToInteger(const std::string &Text);
    static double TextToFloat(const std::string &Text);

    std::vector<std::unique_ptr<T_qx_ini_Section>> FSections;
    std::vector<std::pair<std::string, T_qx_ini_Section *>> FSectionIndex;

    T_qx_ini_Section *FCurrentSection = nullptr;
    T_qx_ini_RecordList *FCurrentRecordList = nullptr;
    T_qx_ini_Record *FCurrentRecord = nullptr;
    std::string FCurrentSectionName;
    bool FLoadingDefaults = false;
};
