#include "qxINI_File.h"

#include "qxFileUtil.h"
#include "qxNumText.h"

#include <cmath>
#include <limits>

namespace {

const char *const StartOfFileSection = "__StartOfFile";

// Collation weight of one byte of an upper-cased section name.
int CollationWeight(unsigned char C)
{
    if (C >= '0' && C <= '9')
        return 256 + C;
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))
        return 512 + C;
    if (C >= 128)
        return 768 + C;
    return C; // punctuation and controls first
}

bool IsCommentStart(char C)
{
    return C == '/' || C == ';' || C == ':' || C == '\'';
}

} // namespace

TqxINI_File::TqxINI_File(QObject *Owner) : TqxCustomFile_IO(Owner)
{
    CmdLineHelp = {"Command line options:", "   /ini filename\t- Specifies the ini file to use",
                   "   /?           \t- Gets this help"};
    OpenOnLoad = true;
    Filter = "*.ini|*.ini";
    ReadProc = [this](QObject *Sender, TTextFileReader &File) { ReadIniText(Sender, File); };
    // The settings file is the executable's name with the extension ".ini", beside it.
    SetFilename(ChangeFileExt(ExtractFileName(ExecutablePath()), ".ini"));
}

TqxINI_File::~TqxINI_File() = default;

int TqxINI_File::CompareSectionKeys(const std::string &A, const std::string &B)
{
    const std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        const int Wa = CollationWeight(static_cast<unsigned char>(A[I]));
        const int Wb = CollationWeight(static_cast<unsigned char>(B[I]));
        if (Wa != Wb)
            return Wa < Wb ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

std::pair<std::size_t, bool> TqxINI_File::SearchIndex(const std::string &UpperName) const
{
    std::size_t Lo = 0;
    std::size_t Hi = FSectionIndex.size();
    while (Lo < Hi) {
        const std::size_t Mid = (Lo + Hi) / 2;
        const int C = CompareSectionKeys(FSectionIndex[Mid].first, UpperName);
        if (C == 0)
            return {Mid, true};
        if (C < 0)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return {Lo, false};
}

void TqxINI_File::Loaded()
{
    if (!Ignore_CmdLine)
        ReadCommandLine();
    if (!INI_Default.empty()) {
        FLoadingDefaults = true;
        ReadIniStrings(INI_Default);
        FLoadingDefaults = false;
    }
    if (IgnoreNotFound && !FileExists(FullPath()))
        OpenOnLoad = false;
    const int CompletedBefore = ReadCompleteCount();
    TqxCustomFile_IO::Loaded();
    if (!INI_Default.empty() && ReadCompleteCount() == CompletedBefore)
        DoReadComplete();
}

void TqxINI_File::ReadCommandLine()
{
    // Switches on the command line are not interpreted yet; the step keeps its place at the
    // head of the load sequence.
}

void TqxINI_File::ReadIniText(QObject * /*Sender*/, TTextFileReader &File)
{
    FCurrentSectionName = StartOfFileSection;
    while (!File.Eof())
        ParseLine(File.ReadLine());
}

void TqxINI_File::ReadIniStrings(const TStringList &Lines)
{
    FCurrentSectionName = StartOfFileSection;
    for (const std::string &Line : Lines)
        ParseLine(Line);
}

void TqxINI_File::ParseLine(const std::string &Line)
{
    const std::string S = Trim(Line);
    if (S.empty() || IsCommentStart(S[0]))
        return;
    if (S[0] == '[') {
        // The last character is dropped whatever it is; the name is not trimmed.
        FCurrentSectionName = CopyFromTo(S, 2, static_cast<int>(S.size()) - 1);
        return;
    }
    const auto Eq = S.find('=');
    if (Eq == std::string::npos)
        return;
    StoreValue(Trim(S.substr(0, Eq)), Trim(S.substr(Eq + 1)));
}

void TqxINI_File::StoreValue(const std::string &Key, const std::string &Value)
{
    const std::string SectionName = FCurrentSectionName;
    T_qx_ini_Record *Record = FindRecord(SectionName, Key);
    if (!Record) {
        Record = FindOrAddRecord(SectionName, Key);
        if (FLoadingDefaults)
            Record->DefaultValue = Value;
    }
    Record->FileValue = Value;
    if (Record->CmdLineValue.empty())
        Record->Value = Value;
    FCurrentSectionName = SectionName;
}

T_qx_ini_RecordList *TqxINI_File::FindSection(const std::string &Name)
{
    const auto [Pos, Found] = SearchIndex(AsciiUpperCase(Name));
    if (!Found)
        return nullptr;
    FCurrentSection = FSectionIndex[Pos].second;
    FCurrentRecordList = &FCurrentSection->RecordList;
    FCurrentSectionName = Name;
    return FCurrentRecordList;
}

T_qx_ini_Record *TqxINI_File::FindRecord(const std::string &Section, const std::string &Key)
{
    T_qx_ini_RecordList *List = FindSection(Section);
    if (!List)
        return nullptr;
    for (const auto &Record : *List)
        if (SameTextAscii(Record->Key, Key)) {
            FCurrentRecord = Record.get();
            return Record.get();
        }
    return nullptr;
}

T_qx_ini_Record *TqxINI_File::FindOrAddRecord(const std::string &Section, const std::string &Key)
{
    if (T_qx_ini_Record *Found = FindRecord(Section, Key))
        return Found;
    const std::string Upper = AsciiUpperCase(Section);
    auto [Pos, Exists] = SearchIndex(Upper);
    T_qx_ini_Section *Target;
    if (Exists) {
        Target = FSectionIndex[Pos].second;
    } else {
        auto NewSection = std::make_unique<T_qx_ini_Section>();
        NewSection->Name = Section;
        Target = NewSection.get();
        FSections.push_back(std::move(NewSection));
        FSectionIndex.insert(FSectionIndex.begin() + static_cast<std::ptrdiff_t>(Pos), {Upper, Target});
    }
    auto Record = std::make_unique<T_qx_ini_Record>();
    Record->Key = Key;
    Target->RecordList.push_back(std::move(Record));
    FCurrentRecord = Target->RecordList.back().get();
    return FCurrentRecord;
}

std::string TqxINI_File::ReadString(const std::string &Section, const std::string &Key)
{
    if (T_qx_ini_Record *Record = FindRecord(Section, Key))
        return Record->Value;
    FindOrAddRecord(Section, Key);
    return {};
}

std::string TqxINI_File::ReadStringDefault(const std::string &Section, const std::string &Key,
                                           const std::string &Default)
{
    if (T_qx_ini_Record *Record = FindRecord(Section, Key)) {
        Record->DefaultValue = Default;
        return Record->Value;
    }
    T_qx_ini_Record *Record = FindOrAddRecord(Section, Key);
    Record->Value = Default;
    Record->DefaultValue = Default;
    return Default;
}

std::string TqxINI_File::ReadStringAt(int SectionNo, int RecordNo)
{
    if (SectionNo >= 0 && SectionNo < static_cast<int>(FSectionIndex.size()))
        FCurrentRecordList = &FSectionIndex[static_cast<std::size_t>(SectionNo)].second->RecordList;
    if (FCurrentRecordList && RecordNo >= 0 && RecordNo < static_cast<int>(FCurrentRecordList->size())) {
        FCurrentRecord = (*FCurrentRecordList)[static_cast<std::size_t>(RecordNo)].get();
        return FCurrentRecord->Value;
    }
    return {};
}

void TqxINI_File::WriteString(const std::string &Section, const std::string &Key, const std::string &NewValue)
{
    T_qx_ini_Record *Record = FindRecord(Section, Key);
    if (!Record) {
        Record = FindOrAddRecord(Section, Key);
        Record->Value = NewValue;
        Record->Mark = "A";
        SetModified(true);
        return;
    }
    if (Record->Value == NewValue)
        return;
    Record->Value = NewValue;
    const bool FileEmpty = Record->FileValue.empty();
    if (!Record->CmdLineValue.empty() || (FileEmpty && !NewValue.empty()) ||
        (!FileEmpty && NewValue == Record->FileValue) ||
        (FileEmpty && NewValue.empty() && Record->DefaultValue.empty())) {
        Record->Mark.clear();
    } else if (!FileEmpty) {
        Record->Mark = "M";
        SetModified(true);
    } else {
        // No file value, the new value is empty and there is a default.
        Record->Mark = "A";
        SetModified(true);
    }
}

double TqxINI_File::TextToFloat(const std::string &Text)
{
    double Value = 0.0;
    return TryStrToFloat(Text, Value) ? Value : 0.0;
}

std::int32_t TqxINI_File::TextToInteger(const std::string &Text)
{
    const double Value = std::trunc(TextToFloat(Text));
    if (Value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (Value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(Value);
}

std::int32_t TqxINI_File::ReadInteger(const std::string &Section, const std::string &Key)
{
    return TextToInteger(ReadString(Section, Key));
}

std::int32_t TqxINI_File::ReadIntegerDefault(const std::string &Section, const std::string &Key, std::int32_t Default)
{
    return TextToInteger(ReadStringDefault(Section, Key, IntToStr(Default)));
}

void TqxINI_File::WriteInteger(const std::string &Section, const std::string &Key, std::int32_t Value)
{
    WriteString(Section, Key, IntToStr(Value));
}

double TqxINI_File::ReadFloat(const std::string &Section, const std::string &Key)
{
    return TextToFloat(ReadString(Section, Key));
}

double TqxINI_File::ReadFloatDefault(const std::string &Section, const std::string &Key, double Default)
{
    return TextToFloat(ReadStringDefault(Section, Key, FloatToStr(Default)));
}

void TqxINI_File::WriteFloat(const std::string &Section, const std::string &Key, double Value)
{
    WriteString(Section, Key, FloatToStr(Value));
}

void TqxINI_File::WriteFloatFixed(const std::string &Section, const std::string &Key, double Value, int Decimals)
{
    WriteString(Section, Key, FormatFixed4(Decimals, Value));
}

void TqxINI_File::WriteSingleFixed(const std::string &Section, const std::string &Key, float Value, int Decimals)
{
    WriteFloatFixed(Section, Key, static_cast<double>(Value), Decimals);
}

void TqxINI_File::GetSectionNames(TStringList &Strings)
{
    Strings.clear();
    for (const auto &Entry : FSectionIndex)
        Strings.push_back(Entry.second->Name);
}

void TqxINI_File::GetKeyNames(const std::string &Section, TStringList &Strings)
{
    Strings.clear();
    if (T_qx_ini_RecordList *List = FindSection(Section))
        for (const auto &Record : *List)
            Strings.push_back(Record->Key);
}
