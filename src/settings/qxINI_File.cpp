#include "qxINI_File.h"

#include <unordered_set>

#include "qxApplication.h"
#include "qxDialogs.h"
#include "qxFileUtil.h"
#include "qxNumText.h"
#include "qxScreenText.h"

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

const char *const NullValue = "NullValue_xx";

bool IsAsciiLetter(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Whether an argument starts a switch, and the switch text after its prefix. "/name" starts
// one when the name (up to the first blank, "=" or tab) holds no other "/", so that a path
// such as /home/me/a.ini is a value; "-x" and "--x" when a letter or "?" follows the dashes.
bool StartsSwitch(const std::string &Arg, std::string &Rest)
{
    if (!Arg.empty() && Arg[0] == '/') {
        const std::string Name = Arg.substr(1, Arg.find_first_of(" =\t", 1) - 1);
        if (Name.find('/') != std::string::npos)
            return false;
        Rest = Arg.substr(1);
        return true;
    }
    const std::size_t Dashes = Arg.rfind("--", 0) == 0 ? 2 : (Arg.rfind('-', 0) == 0 ? 1 : 0);
    if (Dashes > 0 && Arg.size() > Dashes && (IsAsciiLetter(Arg[Dashes]) || Arg[Dashes] == '?')) {
        Rest = Arg.substr(Dashes);
        return true;
    }
    return false;
}

// One switch of a command line as it was typed.
struct TSwitchWord {
    std::string Prefix; // "/", "-" or "--"; empty for words before the first switch
    std::string Text;   // the switch text: its name and value words joined by one blank, trimmed
};

std::vector<TSwitchWord> SwitchWords(const std::vector<std::string> &Arguments)
{
    std::vector<TSwitchWord> Words;
    bool InSwitch = false;
    for (const std::string &Arg : Arguments) {
        std::string Rest;
        if (StartsSwitch(Arg, Rest)) {
            Words.push_back({Arg.substr(0, Arg.size() - Rest.size()), Rest});
            InSwitch = true;
        } else if (InSwitch) {
            Words.back().Text += " " + Arg;
        } else {
            // Nothing before the first switch has a switch to belong to: it is a switch of
            // its own, which CommandLineValid rejects.
            Words.push_back({std::string(), Arg});
        }
    }
    for (TSwitchWord &W : Words)
        W.Text = Trim(W.Text);
    return Words;
}

// A switch's name as typed: its text up to the first blank, "=" or tab.
std::string TypedName(const std::string &Text)
{
    return Text.substr(0, Text.find_first_of(" =\t"));
}

bool Listed(const std::string &Parms, const std::string &Name)
{
    return PosFrom(Parms + ";", "/" + Name + ";", 1, false) > 0;
}

// Whether the text of a switch typed with "/" reads as a path that lost its value's place:
// a file name with an extension, or something that exists at the top of the file system.
bool ReadsAsPath(const std::string &Text)
{
    if (Text.find('.') != std::string::npos)
        return true;
    struct stat St {};
    return ::stat(("/" + Text).c_str(), &St) == 0;
}

// Editors on some systems open a UTF-8 text with a byte order mark. It belongs to no line:
// the first line of a file is read without it (and a save writes it back in front).
const char *const Utf8Bom = "\xEF\xBB\xBF";

std::size_t BomLength(const std::string &FirstLine)
{
    return FirstLine.rfind(Utf8Bom, 0) == 0 ? 3 : 0;
}

std::string WithoutBom(const std::string &FirstLine)
{
    return FirstLine.substr(BomLength(FirstLine));
}

// Why the settings file at Path cannot be read, with the error number of the reason; no
// reason when it can be read, or when it is absent from a folder that exists (Absent).
struct TReadProblem {
    int Code = 0;
    std::string Reason;
    bool Absent = false;
};

TReadProblem SettingsFileProblem(const std::string &Path)
{
    TReadProblem P;
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0) {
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
    const std::string Kind = NonRegularFileKind(Path);
    if (!Kind.empty())
        return {5, "is " + Kind, false};
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        const EInOutError E = EInOutError::FromErrno(errno);
        return {E.ErrorCode(), E.Reason(), false};
    }
    ::close(Fd);
    return P;
}

// The name and the value of a CmdLineValues entry.
std::string EntryName(const std::string &Entry)
{
    return Entry.substr(0, Entry.find('='));
}

std::string EntryValue(const std::string &Entry)
{
    const auto Eq = Entry.find('=');
    return Eq == std::string::npos ? std::string() : Entry.substr(Eq + 1);
}

} // namespace

TqxINI_File::TqxINI_File(QObject *Owner) : TqxCustomFile_IO(Owner)
{
    CmdLineHelp = {"Command line options:", "   /ini filename\t- Specifies the ini file to use",
                   "   /?           \t- Gets this help"};
    OpenOnLoad = true;
    Filter = "*.ini|*.ini";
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
    if (!Ignore_CmdLine) {
        ReadCommandLine();
        // The help has ended the program: nothing is loaded for a window that never shows.
        if (FHelpEndedProgram)
            return;
    }
    if (!INI_Default.empty()) {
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
    const int CompletedBefore = ReadCompleteCount();
    TqxCustomFile_IO::Loaded();
    if (!INI_Default.empty() && ReadCompleteCount() == CompletedBefore)
        DoReadComplete();
}

void TqxINI_File::ReadFromFile()
{
    const std::string Path = FullPath();
    const TReadProblem Problem = SettingsFileProblem(Path);
    if (Problem.Reason.empty() || LinkedComponent()) {
        TqxCustomFile_IO::ReadFromFile();
        return;
    }
    const EInOutError E(Problem.Code, "cannot read settings file " + Path + ": " + Problem.Reason);
    if (!DoReadError(Path, E))
        throw E;
}

bool TqxINI_File::StartsSwitchArgument(const std::string &Argument, std::string &Rest)
{
    return StartsSwitch(Argument, Rest);
}

TStringList TqxINI_File::SplitCommandLine(const std::vector<std::string> &Arguments)
{
    TStringList Texts;
    for (const TSwitchWord &W : SwitchWords(Arguments))
        Texts.push_back(W.Text);
    return Texts;
}

TStringList TqxINI_File::CommandLineErrors(const std::vector<std::string> &Arguments, const std::string &Parms)
{
    TStringList Errors;
    const std::vector<TSwitchWord> Words = SwitchWords(Arguments);
    for (std::size_t I = 0; I < Words.size(); ++I) {
        const TSwitchWord &W = Words[I];
        const std::string Name = EntryName(SwitchEntry(W.Text));
        // The same rule as CommandLineValid: a word before the first switch counts as a
        // switch of its own.
        if (Name == "?" || Listed(Parms, Name))
            continue;
        if (W.Prefix.empty()) {
            Errors.push_back(W.Text + ": a value without a switch before it");
            continue;
        }
        const std::string Typed = TypedName(W.Text);
        Errors.push_back("unknown switch " + W.Prefix + (Typed.empty() ? W.Text : Typed));
        // "/ini /x.ini": the value of /ini began with "/" and became a switch of its own.
        if (I == 0 || W.Prefix != "/" || !ReadsAsPath(W.Text))
            continue;
        const TSwitchWord &Before = Words[I - 1];
        const std::string BeforeEntry = SwitchEntry(Before.Text);
        if (Before.Prefix.empty() || EntryValue(BeforeEntry) != NullValue || !Listed(Parms, EntryName(BeforeEntry)))
            continue;
        const std::string Value = "/" + W.Text;
        const std::string Switch = TypedName(Before.Text);
        Errors.push_back("to give /" + Switch + " a value that starts with \"/\", write --" + Switch + "=" +
                         (Value.find(' ') == std::string::npos ? Value : "\"" + Value + "\""));
    }
    return Errors;
}

TStringList TqxINI_File::CommandLineWarnings(const std::vector<std::string> &Arguments, const std::string &Parms,
                                             const std::string &Repeatable)
{
    // Each listed switch with how often it is given and its first value, in the order of
    // first appearance.
    struct TGiven {
        std::string Name;
        std::string Typed;
        std::string Value;
        int Count;
    };
    std::vector<TGiven> Given;
    for (const TSwitchWord &W : SwitchWords(Arguments)) {
        const std::string Entry = SwitchEntry(W.Text);
        const std::string Name = EntryName(Entry);
        if (W.Prefix.empty() || Name == "?" || !Listed(Parms, Name) || Listed(Repeatable, Name))
            continue;
        const auto It = std::find_if(Given.begin(), Given.end(), [&](const TGiven &G) { return G.Name == Name; });
        if (It != Given.end())
            ++It->Count;
        else
            Given.push_back({Name, TypedName(W.Text), EntryValue(Entry), 1});
    }
    TStringList Warnings;
    for (const TGiven &G : Given) {
        if (G.Count < 2)
            continue;
        const std::string Times = G.Count == 2 ? std::string("twice") : std::to_string(G.Count) + " times";
        const std::string First = G.Value == NullValue || G.Value.empty()
                                      ? std::string("the first, without a value, is used")
                                      : "the first value, " + G.Value + ", is used";
        Warnings.push_back("warning: /" + G.Typed + " given " + Times + "; " + First);
    }
    return Warnings;
}

std::string TqxINI_File::HelpText(const TStringList &Errors, const TStringList &Help)
{
    std::string Text;
    for (const std::string &Line : Errors)
        Text += Line + "\n";
    if (!Errors.empty())
        Text += "\n";
    for (const std::string &Line : Help)
        Text += Line + "\n";
    return Text;
}

std::string TqxINI_File::SwitchEntry(const std::string &SwitchText)
{
    const std::string S = Trim(SwitchText);
    std::string Name = S;
    std::string Value = NullValue;
    const auto Sep = S.find_first_of(" =\t");
    if (Sep != std::string::npos) {
        Name = Trim(LeftPart(S, static_cast<int>(Sep)));
        Value = Trim(TextAfter(S, Name, false));
        if (!Value.empty() && Value[0] == '=')
            Value = Trim(TextAfter(Value, "=", false));
        Value = Unquote(Value);
    }
    // "--help" and "-h" are the usual ways to ask for the help on this platform.
    if (SameTextAscii(Name, "help") || SameTextAscii(Name, "h"))
        Name = "?";
    return AsciiUpperCase(Name) + "=" + Value;
}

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
    FNamedOnCommandLine = !IniName.empty();

    if (!GetCmdLineParam("?").empty() || !CommandLineValid()) {
        // What is wrong comes first, then the help.
        std::string Text = HelpText(CommandLineErrors(Arguments, CmdLineParms), CmdLineHelp);
        if (OnCmdLnHelp)
            OnCmdLnHelp(Text);
        if (!Text.empty()) {
            // A request for the help ends the program normally; an unknown switch is a
            // usage error. Either way the help also reaches the terminal.
            bool Unknown = false;
            for (const std::string &Entry : CmdLineValues)
                if (EntryName(Entry) != "?" && !SwitchListed(EntryName(Entry)))
                    Unknown = true;
            std::FILE *Out = Unknown ? stderr : stdout;
            std::fputs(Text.c_str(), Out);
            std::fflush(Out);
            Dialogs().ShowMessageBox(DialogParent(), std::string(), Text);
            OpenOnLoad = false;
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
    return Listed(CmdLineParms, Name);
}

bool TqxINI_File::CommandLineValid()
{
    for (const std::string &Entry : CmdLineValues)
        if (!SwitchListed(EntryName(Entry)))
            return false;
    return true;
}

std::string TqxINI_File::GetCmdLineParam(const std::string &Name)
{
    std::string Wanted = Name;
    if (Wanted.rfind("--", 0) == 0)
        Wanted = Wanted.substr(2);
    else if (!Wanted.empty() && (Wanted[0] == '/' || Wanted[0] == '-'))
        Wanted = Wanted.substr(1);
    if (Wanted.empty())
        return {};
    for (const std::string &Entry : CmdLineValues)
        if (SameTextAscii(EntryName(Entry), Wanted))
            return EntryValue(Entry);
    return {};
}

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
            if (!Value.empty())
                SetCmdLineValue(Section, Key, Value);
        } else {
            Dialogs().ShowMessageBox(DialogParent(), "Command Line Map Error",
                                     "The following is not a valid CmdLineMap string\r\n\r\n" + Line);
        }
    }
}

void TqxINI_File::SetCmdLineValue(const std::string &Section, const std::string &Key, const std::string &Value)
{
    T_qx_ini_Record *Record = FindOrAddRecord(Section, Key);
    Record->Value = Value;
    Record->CmdLineValue = Value;
    Record->Origin = qxVO_CmdLine;
}

void TqxINI_File::WriteIniFile(QObject * /*Sender*/, const std::string &AFilename)
{
    const std::string Target = FullPath();
    // The file the save replaces (FullPath once AFilename is taken): through a symbolic
    // link, the file it leads to, beside which the temporary file is made; the link stays.
    SetFilename(AFilename);
    const std::string Final = FullPath();
    SetFilename(Target);
    RefuseNonRegularFile(Target);
    RefuseNonRegularFile(Final);
    RefuseWriteProtected(Final);
    const TReplacedFile Replaced = FileReplacedBy(Final);
    const std::string Beside = FileReplacedBy(Target).Path;
    std::string Temp = ChangeFileExt(Beside, ".qxb");
    if (Temp == Beside)
        Temp = Beside + ".qxb"; // a file named *.qxb must not be written over in place
    SetTempFilename(Temp);
    FileLines.clear();
    if (FileExists(Target)) {
        try {
            // The save sees the lines the parse saw: NUL bytes are kept, and a byte 26
            // (Ctrl-Z) ends the text. (A save that saw fewer lines would drop the keys
            // after a NUL; one that saw more would wake the lines after the Ctrl-Z.)
            FileLines = SplitTextLines(ReadFileBytes(Target));
        } catch (EInOutError &E) {
            E.SetPlace(Target, 0);
            throw;
        }
    }

    TTextFileWriter F;
    if (!LineBreak.empty())
        F.SetLineBreak(LineBreak);
    bool Created = false;
    try {
        // A temporary file left by a save that was cut off goes; the new one is made with the
        // replaced file's permissions (and owner and group), never wider, before any byte.
        if (::unlink(Temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
            EInOutError E = EInOutError::FromErrno(errno);
            E.SetPlace(Temp, 0);
            throw E;
        }
        F.CreateLike(Temp, Replaced.Exists ? &Replaced.Info : nullptr);
        Created = true;
        switch (WriteMode) {
        case qxWM_Update:
            WriteUpdate(F);
            break;
        case qxWM_Generate:
            WriteGenerate(F);
            break;
        case qxWM_AddSection:
            WriteSection(F, FCurrentSectionName);
            break;
        }
        // On disk before it can take the file's place.
        F.Commit();
        SetModified(false);
    } catch (const std::exception &E) {
        F.Abandon();
        // An incomplete temporary file is of no use to anyone.
        if (Created)
            ::unlink(Temp.c_str());
        if (!DoReadError(Target, E))
            throw;
        SetFilename(AFilename);
        return;
    }
    SetFilename(AFilename);
    BackupAndReplace();
    if (OnWriteComplete)
        OnWriteComplete(this);
}

T_qx_ini_Record *TqxINI_File::LocateLine(const std::string &Line)
{
    const std::string S = Trim(Line);
    if (S.empty() || IsCommentStart(S[0]))
        return nullptr;
    if (S[0] == '[') {
        FCurrentSectionName = CopyFromTo(S, 2, static_cast<int>(S.size()) - 1);
        return nullptr;
    }
    const auto Eq = S.find('=');
    if (Eq == std::string::npos)
        return nullptr;
    return FindRecord(FCurrentSectionName, Trim(S.substr(0, Eq)));
}

std::string TqxINI_File::UpdatedLine(const std::string &Line, const T_qx_ini_Record &Record)
{
    std::size_t Cut = Line.find('=') + 1;
    while (Cut < Line.size() && (Line[Cut] == ' ' || Line[Cut] == '\t'))
        ++Cut;
    // A value in force only because the command line gave it goes back as the file had it.
    const bool FromCmdLine = !Record.CmdLineValue.empty() && Record.Value == Record.CmdLineValue;
    return Line.substr(0, Cut) + (FromCmdLine ? Record.FileValue : Record.Value);
}

void TqxINI_File::WriteUpdate(TTextFileWriter &F)
{
    if (AddNewKeys) {
        WriteUpdateAddingKeys(F);
        return;
    }
    FCurrentSectionName = StartOfFileSection;
    for (std::size_t I = 0; I < FileLines.size(); ++I) {
        const std::string &Line = FileLines[I];
        if (T_qx_ini_Record *Record = LocateLine(I == 0 ? WithoutBom(Line) : Line)) {
            F.WriteLine(UpdatedLine(Line, *Record));
            Record->Mark = "W";
        } else {
            F.WriteLine(Line);
        }
    }
}

void TqxINI_File::WriteUpdateAddingKeys(TTextFileWriter &F)
{
    // Which record each line sets, and in which section each line stands.
    const std::size_t N = FileLines.size();
    std::vector<T_qx_ini_Record *> Located(N, nullptr);
    std::vector<std::string> SectionOf(N);
    std::unordered_set<const T_qx_ini_Record *> InFile;
    FCurrentSectionName = StartOfFileSection;
    for (std::size_t I = 0; I < N; ++I) {
        Located[I] = LocateLine(I == 0 ? WithoutBom(FileLines[I]) : FileLines[I]);
        SectionOf[I] = AsciiUpperCase(FCurrentSectionName);
        if (Located[I])
            InFile.insert(Located[I]);
    }
    // The keys to add that the file does not have, by section, in the order the sections and
    // keys came about.
    std::vector<std::pair<const T_qx_ini_Section *, std::vector<const T_qx_ini_Record *>>> NewKeys;
    for (const auto &Section : FSections) {
        std::vector<const T_qx_ini_Record *> Keys;
        for (const auto &R : Section->RecordList)
            if (!InFile.count(R.get()) && R->AddOnSave)
                Keys.push_back(R.get());
        if (!Keys.empty())
            NewKeys.emplace_back(Section.get(), std::move(Keys));
    }
    // A section's new keys go after the last line of its last block in the file that is not
    // blank; the keys of sections the file does not have go at its end, under their headers.
    std::unordered_map<std::string, std::size_t> LastLine;
    for (std::size_t I = 0; I < N; ++I)
        if (!Trim(FileLines[I]).empty())
            LastLine[SectionOf[I]] = I;
    std::unordered_map<std::size_t, std::vector<std::size_t>> After; // line -> NewKeys entries
    std::vector<std::size_t> AtEnd;
    for (std::size_t K = 0; K < NewKeys.size(); ++K) {
        const auto Found = LastLine.find(AsciiUpperCase(NewKeys[K].first->Name));
        if (Found != LastLine.end())
            After[Found->second].push_back(K);
        else
            AtEnd.push_back(K);
    }
    const auto WriteKey = [&](const T_qx_ini_Record &R) {
        F.WriteLine(WindowsCompatible ? R.Key + "=" + R.Value : R.Key + " = " + R.Value);
    };
    const auto ValueOf = [](const std::string &Line) { return Trim(Line.substr(Line.find('=') + 1)); };
    for (std::size_t I = 0; I < N; ++I) {
        if (Located[I]) {
            // A line whose value stays is left exactly as the user wrote it.
            const std::string Updated = UpdatedLine(FileLines[I], *Located[I]);
            F.WriteLine(ValueOf(Updated) == ValueOf(FileLines[I]) ? FileLines[I] : Updated);
            Located[I]->Mark = "W";
        } else {
            F.WriteLine(FileLines[I]);
        }
        if (const auto Found = After.find(I); Found != After.end())
            for (const std::size_t K : Found->second)
                for (const T_qx_ini_Record *R : NewKeys[K].second)
                    WriteKey(*R);
    }
    bool First = N == 0;
    for (const std::size_t K : AtEnd) {
        const T_qx_ini_Section &Section = *NewKeys[K].first;
        const bool Start = SameTextAscii(Section.Name, StartOfFileSection);
        if (Start && N > 0)
            continue; // keys before any header cannot follow the file's sections
        if (!First)
            F.WriteLine(std::string());
        if (!Start)
            F.WriteLine("[" + Section.Name + "]");
        for (const T_qx_ini_Record *R : NewKeys[K].second)
            WriteKey(*R);
        First = false;
    }
}

void TqxINI_File::UpdateTextFile(TTextFileReader &Input, TTextFileWriter &Output)
{
    FCurrentSectionName = StartOfFileSection;
    for (bool First = Input.Position() == 0; !Input.Eof(); First = false) {
        const std::string Line = Input.ReadLine();
        if (T_qx_ini_Record *Record = LocateLine(First ? WithoutBom(Line) : Line)) {
            Output.WriteLine(UpdatedLine(Line, *Record));
            Record->Mark = "W";
        } else {
            Output.WriteLine(Line);
        }
    }
}

void TqxINI_File::WriteRecords(TTextFileWriter &F, const T_qx_ini_Section &Section)
{
    std::size_t Width = 0;
    for (const auto &Record : Section.RecordList)
        Width = std::max(Width, Record->Key.size());
    for (const auto &Record : Section.RecordList) {
        if (SkipEmptyKeys && Record->Value.empty() && Record->DefaultValue.empty())
            continue;
        if (WindowsCompatible)
            F.WriteLine(Record->Key + "=" + Record->Value);
        else
            F.WriteLine(Record->Key + std::string(Width - Record->Key.size(), ' ') + " = " + Record->Value);
        Record->Mark = "W";
    }
}

void TqxINI_File::WriteGenerate(TTextFileWriter &F)
{
    // The keys before any header open the file, whatever the index order: a section whose
    // name begins with a blank or with punctuation ahead of "_" sorts before them, and its
    // header would otherwise claim them when the file is read again.
    bool First = true;
    const auto [StartPos, HasStart] = SearchIndex(AsciiUpperCase(StartOfFileSection));
    if (HasStart) {
        // A first key that itself begins with the bytes of a byte order mark would lose them
        // when the file is read again, which skips such a mark: a mark in front keeps them.
        const T_qx_ini_Section &Start = *FSectionIndex[StartPos].second;
        if (!Start.RecordList.empty() && Start.RecordList.front()->Key.rfind(Utf8Bom, 0) == 0)
            F.Write(Utf8Bom);
        WriteRecords(F, Start);
        First = false;
    }
    for (std::size_t I = 0; I < FSectionIndex.size(); ++I) {
        if (HasStart && I == StartPos)
            continue;
        const T_qx_ini_Section &Section = *FSectionIndex[I].second;
        if (SkipEmptyKeys && std::none_of(Section.RecordList.begin(), Section.RecordList.end(), [](const auto &R) {
                return !R->Value.empty() || !R->DefaultValue.empty();
            }))
            continue;
        if (!First)
            F.WriteLine(std::string());
        F.WriteLine("[" + Section.Name + "]");
        WriteRecords(F, Section);
        First = false;
    }
}

void TqxINI_File::WriteSection(TTextFileWriter &F, const std::string &SectionName)
{
    const std::string Header = AsciiUpperCase("[" + SectionName + "]");
    const std::size_t N = FileLines.size();
    std::size_t I = 0;
    bool Matched = false;
    while (I < N && !Matched) {
        F.WriteLine(FileLines[I]);
        Matched = AsciiUpperCase(I == 0 ? WithoutBom(FileLines[I]) : FileLines[I]) == Header;
        ++I;
    }
    if (!Matched) {
        F.WriteLine(std::string());
        F.WriteLine("[" + SectionName + "]");
    }
    const auto [Pos, Found] = SearchIndex(AsciiUpperCase(SectionName));
    if (Found)
        WriteRecords(F, *FSectionIndex[Pos].second);
    if (Matched) {
        while (I < N && (FileLines[I].empty() || FileLines[I][0] != '['))
            ++I;
        if (I < N) {
            F.WriteLine(std::string());
            for (; I < N; ++I)
                F.WriteLine(FileLines[I]);
        }
    }
}

void TqxINI_File::ReadIniText(QObject * /*Sender*/, TTextFileReader &File)
{
    FCurrentSectionName = StartOfFileSection;
    FParseOrigin = qxVO_File;
    for (bool First = File.Position() == 0; !File.Eof(); First = false) {
        const std::string Line = File.ReadLine();
        ParseLine(First ? WithoutBom(Line) : Line);
    }
    FParseOrigin = qxVO_BuiltIn;
}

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
    if (Record->CmdLineValue.empty()) {
        Record->Value = Value;
        Record->Origin = FParseOrigin;
    }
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
    FCurrentRecord = Record.get();
    Target->RecordList.push_back(std::move(Record));
    if (Target->KeyIndex.size() + 1 == Target->RecordList.size())
        Target->KeyIndex.emplace(AsciiUpperCase(Key), FCurrentRecord);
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
