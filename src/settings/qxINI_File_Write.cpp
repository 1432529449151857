// The settings component's writer: the save procedure and the three ways it writes the store
// (update, generate, one section).
#include "qxINI_File.h"
#include "qxINI_File_Lines.h"

#include "qxFileUtil.h"
#include "qxSafeFile.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using namespace qxIniLines;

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
    // The temporary file takes the settings file's name with ".qxb", in the folder of the file
    // the save replaces: a save into another folder ("Save settings as...") then renames it
    // within one file system (another disk, a USB stick).
    std::string Temp = ExtractFilePath(Replaced.Path) + ExtractFileName(ChangeFileExt(Beside, ".qxb"));
    if (Temp == Beside || Temp == Replaced.Path)
        Temp += ".qxb"; // a file named *.qxb must not be written over in place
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

    // The temporary file beside the file, with the replaced file's permissions (and owner
    // and group): the settings component names it (TempFilename) and its descendants may
    // replace the steps that put it in the file's place (BackupAndReplace), so a failed
    // replacement leaves it, complete, for whoever looks.
    TqxSafeWriteSteps Steps;
    Steps.Target = {Replaced.Path, Replaced.Exists, Replaced.Info};
    Steps.TempName = Temp;
    Steps.ModeRequired = true;
    Steps.KeepTempIfReplaceFails = true;
    Steps.Fail = [](int Error, const std::string &TempPath) {
        EInOutError E = EInOutError::FromErrno(Error);
        E.SetPlace(TempPath, 0);
        throw E;
    };
    Steps.Write = [this](int Fd, const std::string &TempPath) {
        TTextFileWriter F;
        if (!LineBreak.empty())
            F.SetLineBreak(LineBreak);
        F.Attach(Fd, TempPath);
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
        F.Detach();
        return true;
    };
    bool Replacing = false;
    Steps.Replace = [&](const std::string &) {
        // The store is on disk, in the complete temporary file.
        Replacing = true;
        SetModified(false);
        SetFilename(AFilename);
        BackupAndReplace();
    };
    try {
        WriteThroughTemporaryFile(Steps);
    } catch (const std::exception &E) {
        // Before the replacement the temporary file is gone and the error is offered to
        // OnReadError; an error of the replacement itself is the caller's.
        if (Replacing || !DoReadError(Target, E))
            throw;
        SetFilename(AFilename);
        return;
    }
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
        if (SkipEmptyKeys && std::none_of(Section.RecordList.begin(), Section.RecordList.end(),
                                          [](const auto &R) { return !R->Value.empty() || !R->DefaultValue.empty(); }))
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
