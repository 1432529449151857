/*
 * Parses sectioned key=value text into records held in memory, and reads or changes them by
 * section and key. Loaded sets the order: switches come first because they can rename the file and
 * pin values, then the built-in text, then the file. Both texts pass through ParseLine and
 * StoreValue, which leaves a command-line value in force. Lookups go through FindRecord, a binary
 * search over the sorted section index followed by a hash lookup inside the section, and
 * FindOrAddRecord creates what is missing. A successful search also moves the shared current
 * section and record, so a lookup is not free of side effects.
 */
#include "qxINI_File.h"
#include "qxINI_File_Lines.h"

#include <unordered_set>

#include "qxApplication.h"
#include "qxDialogs.h"
#include "qxFileUtil.h"
#include "qxNumText.h"
#include "qxScreenText.h"
#include "qxSwitchWords.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

using namespace qxIniLines;

namespace {

// Collation weight of one byte of an upper-cased section name.
int CollationWeight(unsigned char C)
{
    // The offsets put the bytes in separate bands: '0' (48) becomes 304, 'A' (65) becomes 577, and
    // '_' (95) stays 95, ahead of both, although its plain byte value lies after 'A'. Different
    // bytes keep different weights, so equal weights mean equal bytes.
    if (C >= '0' && C <= '9')
        return 256 + C;
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))
        return 512 + C;
    if (C >= 128)
        return 768 + C;
    return C; // punctuation and controls first
}

// Why the settings file at Path cannot be read, with the error number of the reason; no
// reason when it can be read, or when it is absent from a folder that exists (Absent).
struct TReadProblem {
    int Code = 0;
    std::string Reason;
    bool Absent = false;
};

// Tries the path in three steps: stat for existence, a check of the kind of file, then a trial
// open. An absent file comes back with an empty Reason, so callers that care about absence must
// test Absent.
TReadProblem SettingsFileProblem(const std::string &Path)
{
    TReadProblem P;
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0) {
        // Copied at once, because a later library call may overwrite errno.
        const int Err = errno;
        if (Err != ENOENT) {
            const EInOutError E = EInOutError::FromErrno(Err);
            return {E.ErrorCode(), E.Reason(), false};
        }
        // A file that is not there, wherever it was looked for, leaves the built-in settings
        // in force, as a missing settings file always does.
        P.Absent = true;
        return P;
    }
    // Checked before the open: opening a named pipe for reading would block until something writes
    // to it.
    const std::string Kind = NonRegularFileKind(Path);
    if (!Kind.empty())
        return {5, "is " + Kind, false};
    // Opening asks the system itself whether reading is allowed, which permission bits alone do
    // not settle. The descriptor is closed again, as the real read opens the file on its own.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        const EInOutError E = EInOutError::FromErrno(errno);
        return {E.ErrorCode(), E.Reason(), false};
    }
    ::close(Fd);
    return P;
}

} // namespace

TqxINI_File::TqxINI_File(QObject *Owner) : TqxCustomFile_IO(Owner)
{
    CmdLineHelp = {"Command line options:", "   /ini filename\t- Specifies the ini file to use",
                   "   /?           \t- Gets this help"};
    // ReadCommandLine clears this when the help ends the program, and Loaded clears it when the
    // file is absent and IgnoreNotFound is set.
    OpenOnLoad = true;
    Filter = "*.ini|*.ini";
    // The lambdas call virtual methods through this, so an override of ReadIniText or WriteIniFile
    // in a derived class is the one that runs.
    ReadProc = [this](QObject *Sender, TTextFileReader &File) { ReadIniText(Sender, File); };
    SaveProc = [this](QObject *Sender, const std::string &AFilename) { WriteIniFile(Sender, AFilename); };
    // The settings file is the executable's name with the extension ".ini", beside it.
    SetFilename(ChangeFileExt(ExtractFileName(ExecutablePath()), ".ini"));
}

TqxINI_File::~TqxINI_File() = default;

std::string TqxINI_File::FileDescription() const
{
    return "settings file";
}

// Compares weight by weight; when one key is the start of the other, the shorter sorts first, so
// "AB" precedes "ABC". A result of 0 means the two strings are identical, so callers must
// upper-case both sides to match without regard to case.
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

// Binary search over the half-open range [Lo, Hi). On a miss the position returned is where the
// name must be inserted to keep the order: with "A" and "C" in the index, "B" compares with "C"
// (Hi = 1), then with "A" (Lo = 1), and gives {1, false}.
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

// The command line must come first: it can replace the file name used further down, and the values
// it maps must already be in their records when StoreValue meets the same keys in the texts.
void TqxINI_File::Loaded()
{
    if (!Ignore_CmdLine) {
        ReadCommandLine();
        // The help has ended the program: nothing is loaded for a window that never shows.
        if (FHelpEndedProgram)
            return;
    }
    if (!INI_Default.empty()) {
        // While this is set, StoreValue also records the text's values as defaults. It is cleared
        // before the file is read, so file values do not become defaults.
        FLoadingDefaults = true;
        ReadIniStrings(INI_Default);
        FLoadingDefaults = false;
    }
    // Only a file absent from a folder that exists is a missing file; a folder in its place,
    // a file that cannot be read or a path that cannot be followed is refused by the read
    // with a message.
    if (IgnoreNotFound && SettingsFileProblem(FullPath()).Absent) {
        // A file the user named is said to be missing, with where it was looked for: a name
        // without a folder is looked for beside the program, not in the current folder.
        if (OpenOnLoad && FNamedOnCommandLine) {
            // The error_code overload reports failure without throwing; the warning then shows the
            // path as FullPath gave it.
            std::error_code Ec;
            const std::filesystem::path Full = std::filesystem::absolute(FullPath(), Ec).lexically_normal();
            FNotFoundWarning = "settings file " + (Ec ? FullPath() : Full.string()) +
                               " not found (a name without a folder is looked for in the program's folder); "
                               "the built-in settings are used";
            std::fprintf(stderr, "warning: %s\n", FNotFoundWarning.c_str());
            std::fflush(stderr);
        }
        OpenOnLoad = false;
    }
    // Comparing the count before and after tells whether the base class's load already reported
    // completion. If it did not, the built-in text still counts as a finished read and is reported
    // here, so listeners are not told twice.
    const int CompletedBefore = ReadCompleteCount();
    TqxCustomFile_IO::Loaded();
    if (!INI_Default.empty() && ReadCompleteCount() == CompletedBefore)
        DoReadComplete();
}

// Looks for a problem first so that the message can name the path and the reason. An absent file
// has no Reason and goes on to the base class, as does a read when there is a linked component.
void TqxINI_File::ReadFromFile()
{
    const std::string Path = FullPath();
    const TReadProblem Problem = SettingsFileProblem(Path);
    if (Problem.Reason.empty() || LinkedComponent()) {
        TqxCustomFile_IO::ReadFromFile();
        return;
    }
    // The error is built before it is thrown because DoReadError gets the first chance at it; the
    // throw happens when that returns false.
    const EInOutError E(Problem.Code, "cannot read settings file " + Path + ": " + Problem.Reason);
    if (!DoReadError(Path, E))
        throw E;
}

bool TqxINI_File::StartsSwitchArgument(const std::string &Argument, std::string &Rest)
{
    return StartsSwitchWord(Argument, Rest);
}

TStringList TqxINI_File::SplitCommandLine(const std::vector<std::string> &Arguments)
{
    TStringList Texts;
    for (const TqxSwitchWord &W : SwitchWords(Arguments))
        Texts.push_back(W.Text);
    return Texts;
}

TStringList TqxINI_File::CommandLineErrors(const std::vector<std::string> &Arguments, const std::string &Parms)
{
    return UnknownSwitchErrors(SwitchWords(Arguments), Parms);
}

TStringList TqxINI_File::CommandLineWarnings(const std::vector<std::string> &Arguments, const std::string &Parms,
                                             const std::string &Repeatable)
{
    return RepeatedSwitchWarnings(SwitchWords(Arguments), Parms, Repeatable);
}

std::string TqxINI_File::HelpText(const TStringList &Errors, const TStringList &Help)
{
    return SwitchHelpText(Errors, Help);
}

std::string TqxINI_File::SwitchEntry(const std::string &SwitchText)
{
    return SwitchWordEntry(SwitchText);
}

// Fills CmdLineValues before anything else, since GetCmdLineParam, CommandLineValid and the map
// all read from it.
void TqxINI_File::ReadCommandLine()
{
    const std::vector<std::string> Arguments = ProgramArguments();
    for (const std::string &Text : SplitCommandLine(Arguments))
        CmdLineValues.push_back(SwitchEntry(Text));

    // A switch given twice keeps its first value (GetCmdLineParam finds the first entry);
    // the user learns that the later one was not used.
    for (const std::string &Warning : CommandLineWarnings(Arguments, CmdLineParms, CmdLineRepeatable))
        std::fprintf(stderr, "%s\n", Warning.c_str());
    std::fflush(stderr);

    const std::string IniName = GetCmdLineParam("INI");
    if (!IniName.empty())
        SetFilename(IniName);
    // Lets Loaded warn about a missing file that the user asked for, while a missing default file
    // passes silently.
    FNamedOnCommandLine = !IniName.empty();

    // A bare "/?" passes this test because a switch without a value still yields a non-empty
    // placeholder text.
    if (!GetCmdLineParam("?").empty() || !CommandLineValid()) {
        // What is wrong comes first, then the help.
        std::string Text = HelpText(CommandLineErrors(Arguments, CmdLineParms), CmdLineHelp);
        // The handler gets the text by reference. If it empties the text, the block below is
        // skipped: no box appears, the program is not ended and the load goes on.
        if (OnCmdLnHelp)
            OnCmdLnHelp(Text);
        if (!Text.empty()) {
            // A request for the help ends the program normally; an unknown switch is a
            // usage error. Either way the help also reaches the terminal.
            bool Unknown = false;
            // "?" is exempt here, so "/?" alone ends with status 0, while "/?" together with an
            // unlisted switch ends with status 2 and writes to stderr.
            for (const std::string &Entry : CmdLineValues)
                if (SwitchEntryName(Entry) != "?" && !SwitchListed(SwitchEntryName(Entry)))
                    Unknown = true;
            std::FILE *Out = Unknown ? stderr : stdout;
            std::fputs(Text.c_str(), Out);
            std::fflush(Out);
            Dialogs().ShowMessageBox(DialogParent(), std::string(), Text);
            OpenOnLoad = false;
            // Tells Loaded to stop after this method, since asking for the program's end need not
            // interrupt the code that is running.
            FHelpEndedProgram = true;
            RequestProgramEnd(Unknown ? 2 : 0);
        }
    }
    ApplyCmdLineMap();
    if (OnMapCmdLine)
        OnMapCmdLine(this);
}

bool TqxINI_File::SwitchListed(const std::string &Name) const
{
    return ListedSwitch(CmdLineParms, Name);
}

// Stops at the first unlisted switch; an empty command line is valid.
bool TqxINI_File::CommandLineValid()
{
    for (const std::string &Entry : CmdLineValues)
        if (!SwitchListed(SwitchEntryName(Entry)))
            return false;
    return true;
}

// The prefix is removed once from the requested name, and the first entry with that name wins. An
// empty result can mean that the switch is absent or that the name was nothing but a prefix.
std::string TqxINI_File::GetCmdLineParam(const std::string &Name)
{
    std::string Wanted = Name;
    // "--" must be tested before the single "-"; otherwise "--ini" would become "-ini" and match
    // nothing.
    if (Wanted.rfind("--", 0) == 0)
        Wanted = Wanted.substr(2);
    else if (!Wanted.empty() && (Wanted[0] == '/' || Wanted[0] == '-'))
        Wanted = Wanted.substr(1);
    if (Wanted.empty())
        return {};
    for (const std::string &Entry : CmdLineValues)
        if (SameTextAscii(SwitchEntryName(Entry), Wanted))
            return SwitchEntryValue(Entry);
    return {};
}

// A map line has the form switch=section;key. With "/w=Window;Width" and 800 given for /w, the key
// Width of [Window] becomes 800. Blank lines are skipped, and an incomplete line is reported
// without stopping the lines after it.
void TqxINI_File::ApplyCmdLineMap()
{
    for (const std::string &Line : CmdLineMap) {
        const std::string L = Trim(Line);
        if (L.empty())
            continue;
        const std::string Switch = Trim(TextBefore(L, "=", false));
        const std::string Rest = Trim(TextAfter(L, "=", false));
        const std::string Section = Trim(TextBefore(Rest, ";", false));
        const std::string Key = Trim(TextAfter(Rest, ";", false));
        if (!Switch.empty() && !Section.empty() && !Key.empty()) {
            const std::string Value = GetCmdLineParam(Switch);
            // A switch that was not given leaves its key alone, so the default text or the file
            // decides the value.
            if (!Value.empty())
                SetCmdLineValue(Section, Key, Value);
        } else {
            Dialogs().ShowMessageBox(DialogParent(), "Command Line Map Error",
                                     "The following is not a valid CmdLineMap string\r\n\r\n" + Line);
        }
    }
}

// CmdLineValue is what StoreValue tests later, so a value set here holds against the texts when it
// is not empty.
void TqxINI_File::SetCmdLineValue(const std::string &Section, const std::string &Key, const std::string &Value)
{
    T_qx_ini_Record *Record = FindOrAddRecord(Section, Key);
    Record->Value = Value;
    Record->CmdLineValue = Value;
    Record->Origin = qxVO_CmdLine;
}

void TqxINI_File::ReadIniText(QObject * /*Sender*/, TTextFileReader &File)
{
    // Keys ahead of the first header belong to this section; the reset also stops a name left over
    // from an earlier parse or lookup from claiming them.
    FCurrentSectionName = StartOfFileSection;
    FParseOrigin = qxVO_File;
    // A reader that is already past the start has no first line in this sense, so its next line is
    // parsed with its bytes as they are.
    for (bool First = File.Position() == 0; !File.Eof(); First = false) {
        const std::string Line = File.ReadLine();
        ParseLine(First ? WithoutBom(Line) : Line);
    }
    // Back to the resting state, so that lines parsed outside a file read are not credited to the
    // file.
    FParseOrigin = qxVO_BuiltIn;
}

// Does not set FLoadingDefaults itself: called outside Loaded's default step, it stores values
// without recording them as defaults.
void TqxINI_File::ReadIniStrings(const TStringList &Lines)
{
    FCurrentSectionName = StartOfFileSection;
    FParseOrigin = qxVO_BuiltIn;
    for (const std::string &Line : Lines)
        ParseLine(Line);
}

void TqxINI_File::ParseLine(const std::string &Line)
{
    const std::string S = Trim(Line);
    if (S.empty() || IsCommentStart(S[0]))
        return;
    // For "[Series CO2]", 12 characters long, positions 2 to 11 give "Series CO2". A header just
    // changes the current name; the section is created when its first key is stored, so a header
    // without keys leaves nothing in the store.
    if (S[0] == '[') {
        // The last character is dropped whatever it is; the name is not trimmed.
        FCurrentSectionName = CopyFromTo(S, 2, static_cast<int>(S.size()) - 1);
        return;
    }
    // The split is at the first '=', so "Formula = a=b" gives the key "Formula" and the value
    // "a=b". A line without '=' is ignored.
    const auto Eq = S.find('=');
    if (Eq == std::string::npos)
        return;
    StoreValue(Trim(S.substr(0, Eq)), Trim(S.substr(Eq + 1)));
}

// Later text overwrites earlier text, so the last of several equal keys in a file wins. With 600
// in the default text, 800 in the file and 1024 from the command line, FileValue ends as 800 while
// Value stays 1024 and Origin stays qxVO_CmdLine.
void TqxINI_File::StoreValue(const std::string &Key, const std::string &Value)
{
    // A copy, because FindSection assigns FCurrentSectionName; passing the member itself would
    // make its argument and its target the same string.
    const std::string SectionName = FCurrentSectionName;
    T_qx_ini_Record *Record = FindRecord(SectionName, Key);
    if (!Record) {
        Record = FindOrAddRecord(SectionName, Key);
        if (FLoadingDefaults)
            Record->DefaultValue = Value;
    }
    Record->FileValue = Value;
    if (Record->CmdLineValue.empty()) {
        Record->Value = Value;
        Record->Origin = FParseOrigin;
    }
    FCurrentSectionName = SectionName;
}

// On a miss the current section, list and name stay as they were. On a hit the current name takes
// the caller's spelling, not the stored one, and this is the same field that ParseLine uses to
// place keys.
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

// The index is checked by size alone, so code that replaces a record or renames a key without
// changing the number of records must clear KeyIndex itself. If a list holds the same key twice,
// the sizes cannot match and the index is rebuilt at each lookup.
T_qx_ini_Record *TqxINI_File::FindRecord(const std::string &Section, const std::string &Key)
{
    if (!FindSection(Section))
        return nullptr;
    T_qx_ini_Section &S = *FCurrentSection;
    if (S.KeyIndex.size() != S.RecordList.size()) {
        // Keys match in ASCII case only, so the upper-cased key is the index key; the first
        // record of a key is the one every lookup finds.
        S.KeyIndex.clear();
        for (const auto &Record : S.RecordList)
            S.KeyIndex.emplace(AsciiUpperCase(Record->Key), Record.get());
    }
    const auto It = S.KeyIndex.find(AsciiUpperCase(Key));
    if (It == S.KeyIndex.end())
        return nullptr;
    FCurrentRecord = It->second;
    return FCurrentRecord;
}

// A new record starts with an empty value and built-in origin. It becomes the current record, but
// when its section is new too, FCurrentSection stays where it was.
T_qx_ini_Record *TqxINI_File::FindOrAddRecord(const std::string &Section, const std::string &Key)
{
    if (T_qx_ini_Record *Found = FindRecord(Section, Key))
        return Found;
    const std::string Upper = AsciiUpperCase(Section);
    // Searched again because FindRecord does not say whether the section or just the key was
    // missing; on a miss Pos is the insertion place that keeps the index sorted.
    auto [Pos, Exists] = SearchIndex(Upper);
    T_qx_ini_Section *Target;
    if (Exists) {
        Target = FSectionIndex[Pos].second;
    } else {
        auto NewSection = std::make_unique<T_qx_ini_Section>();
        NewSection->Name = Section;
        Target = NewSection.get();
        // FSections owns the section while the index holds a plain pointer. Growth of the vector
        // moves the unique_ptr, not the section, so that pointer stays valid.
        FSections.push_back(std::move(NewSection));
        FSectionIndex.insert(FSectionIndex.begin() + static_cast<std::ptrdiff_t>(Pos), {Upper, Target});
    }
    auto Record = std::make_unique<T_qx_ini_Record>();
    Record->Key = Key;
    FCurrentRecord = Record.get();
    Target->RecordList.push_back(std::move(Record));
    // The list has just grown by one, so an index that was in step is now exactly one short, such
    // as 3 against 4. Any other difference is left for FindRecord to repair by a full rebuild.
    if (Target->KeyIndex.size() + 1 == Target->RecordList.size())
        Target->KeyIndex.emplace(AsciiUpperCase(Key), FCurrentRecord);
    return FCurrentRecord;
}

// The lookup itself creates an absent key, so a later ReadStringDefault finds the record and
// returns its empty value.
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
    // An existing record wins even when its value is empty: with "Color=" in the file the result
    // is empty, not Default. Default is still recorded for the key.
    if (T_qx_ini_Record *Record = FindRecord(Section, Key)) {
        Record->DefaultValue = Default;
        return Record->Value;
    }
    T_qx_ini_Record *Record = FindOrAddRecord(Section, Key);
    Record->Value = Default;
    Record->DefaultValue = Default;
    return Default;
}

// A section number out of range, such as -1, keeps the list that is already current and reads the
// record from there. Just the list and the record move; FCurrentSection and the current name do
// not.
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

// Compares texts, and an unchanged value returns early with mark and origin untouched. With 800 in
// the file, writing 900 sets the mark "M" and the Modified flag; writing 800 again clears the mark
// but leaves the flag set.
void TqxINI_File::WriteString(const std::string &Section, const std::string &Key, const std::string &NewValue)
{
    T_qx_ini_Record *Record = FindRecord(Section, Key);
    if (!Record) {
        Record = FindOrAddRecord(Section, Key);
        Record->Value = NewValue;
        Record->Origin = qxVO_BuiltIn;
        Record->Mark = "A";
        SetModified(true);
        return;
    }
    if (Record->Value == NewValue)
        return;
    Record->Value = NewValue;
    Record->Origin = qxVO_BuiltIn;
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

std::string TqxINI_File::ValuePlace(const std::string &Section, const std::string &Key)
{
    std::string Source = "built-in settings";
    std::string SectionName = Section;
    std::string KeyName = Key;
    // FindRecord makes the section that holds the key current, which the use of FCurrentSection
    // below depends on. An absent key is not created and is reported as built-in, in the caller's
    // spelling.
    if (T_qx_ini_Record *Record = FindRecord(Section, Key)) {
        // The spellings the user wrote, where the file gave them.
        SectionName = FCurrentSection->Name;
        KeyName = Record->Key;
        if (Record->Origin == qxVO_File)
            Source = Filename();
        else if (Record->Origin == qxVO_CmdLine)
            Source = "command line";
    }
    return Source + ", section [" + SectionName + "], key " + KeyName;
}

// Text that is not a number, empty text included, reads as 0. The reads with a default behave the
// same way: an unreadable stored value gives 0, not the default.
double TqxINI_File::TextToFloat(const std::string &Text)
{
    double Value = 0.0;
    return TryStrToFloat(Text, Value) ? Value : 0.0;
}

// Goes through double, so fractions are cut toward zero: "2.9" gives 2 and "-2.9" gives -2.
// "3000000000" is held at 2147483647.
std::int32_t TqxINI_File::TextToInteger(const std::string &Text)
{
    const double Value = std::trunc(TextToFloat(Text));
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined in C++.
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

// The change test works on text, so writing 7 over "007" from the file counts as a modification.
void TqxINI_File::WriteInteger(const std::string &Section, const std::string &Key, std::int32_t Value)
{
    WriteString(Section, Key, IntToStr(Value));
}

double TqxINI_File::ReadFloat(const std::string &Section, const std::string &Key)
{
    return TextToFloat(ReadString(Section, Key));
}

// The default makes a round trip through text, so what comes back has the precision that
// FloatToStr writes.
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

// Widening float to double is exact, and going through the virtual WriteFloatFixed lets one
// override serve both.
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

// Finding the section also makes it the current one. The list includes keys that earlier lookups
// added, not just those read from a text.
void TqxINI_File::GetKeyNames(const std::string &Section, TStringList &Strings)
{
    Strings.clear();
    if (T_qx_ini_RecordList *List = FindSection(Section))
        for (const auto &Record : *List)
            Strings.push_back(Record->Key);
}
