// The settings parser over any text, followed by every lookup a program makes (the string,
// integer and float reads of every key of every section, and the section and key lists),
// and by a save in each of the three write modes: the text as a settings file, parsed,
// saved, and the saved file parsed again gives every key the save wrote its value back.
#include "qxErrors.h"
#include "qxINI_File.h"
#include "qxTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A folder of this process for the files of the saves, in memory where the system has one.
// (libFuzzer ends the process without running exit handlers: the folder, with its three
// small files, stays behind.)
const std::string &WorkFolder()
{
    static const std::string Folder = [] {
        for (const char *Base : {"/dev/shm", "/tmp"}) {
            std::string Pattern = std::string(Base) + "/icecore-fuzz-ini-XXXXXX";
            if (::mkdtemp(Pattern.data()))
                return Pattern + "/";
        }
        std::abort();
    }();
    return Folder;
}

void WriteBytes(const std::string &Path, const std::string &Bytes)
{
    std::FILE *F = std::fopen(Path.c_str(), "wb");
    if (!F || std::fwrite(Bytes.data(), 1, Bytes.size(), F) != Bytes.size() || std::fclose(F) != 0)
        std::abort();
}

void Parse(TqxINI_File &Ini, const std::string &Text)
{
    TTextFileReader Reader;
    Reader.OpenText(Text);
    Ini.ReadIniText(nullptr, Reader);
}

// Text saved as a settings file in Mode. qxWM_AddSection writes the section SectionPick
// picks among the store's sections, or with a negative pick the section current after the
// parse, as the program would save it.
void CheckSave(const std::string &Text, TqxINI_File_WriteMode Mode, bool WindowsCompatible, int SectionPick)
{
    const std::string Path = WorkFolder() + "settings.ini";
    WriteBytes(Path, Text);
    TqxINI_File Ini(nullptr);
    Ini.SetFilename(Path);
    Parse(Ini, Text);
    Ini.WriteMode = Mode;
    Ini.WindowsCompatible = WindowsCompatible;
    TStringList Sections;
    Ini.GetSectionNames(Sections);
    if (Mode == qxWM_AddSection && SectionPick >= 0 && !Sections.empty())
        Ini.FindSection(Sections[static_cast<std::size_t>(SectionPick) % Sections.size()]);
    Ini.WriteIniFile(nullptr, Path);

    TqxINI_File Back(nullptr);
    TTextFileReader Reader;
    Reader.Open(Path);
    Back.ReadIniText(nullptr, Reader);
    for (const std::string &Section : Sections) {
        TStringList Keys;
        Ini.GetKeyNames(Section, Keys);
        for (const std::string &Key : Keys) {
            const T_qx_ini_Record *Written = Ini.FindRecord(Section, Key);
            if (Written->Mark != "W")
                continue;
            const T_qx_ini_Record *Read = Back.FindRecord(Section, Key);
            if (!Read || Read->Value != Written->Value) {
                std::fprintf(stderr, "mode %d, section [%s], key %s: wrote '%s', read back '%s'\n", int(Mode),
                             Section.c_str(), Key.c_str(), Written->Value.c_str(),
                             Read ? Read->Value.c_str() : "(absent)");
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char *>(Data), Size);
    TqxINI_File Ini(nullptr);
    Parse(Ini, Text);

    TStringList Sections;
    Ini.GetSectionNames(Sections);
    if (static_cast<int>(Sections.size()) != Ini.SectionCount())
        std::abort();
    for (const std::string &Section : Sections) {
        TStringList Keys;
        Ini.GetKeyNames(Section, Keys);
        for (const std::string &Key : Keys) {
            const std::string Value = Ini.ReadString(Section, Key);
            if (Ini.ReadStringDefault(Section, Key, "default") != Value)
                std::abort();
            // The index and the record list agree: a key finds its own record.
            if (Ini.FindRecord(Section, Key)->Key != Key)
                std::abort();
            try {
                (void)Ini.ReadInteger(Section, Key);
            } catch (const EConvertError &) {
            }
            try {
                (void)Ini.ReadFloat(Section, Key);
            } catch (const EConvertError &) {
            }
            (void)Ini.ValuePlace(Section, Key);
        }
    }
    for (int S = 0; S < Ini.SectionCount(); ++S)
        (void)Ini.ReadStringAt(S, 0);

    // One save per input, its mode and line format chosen by the first byte: a save goes
    // through files, so that saving in every mode each time would make the target slow.
    const unsigned Choice = Size > 0 ? Data[0] : 0;
    const bool WindowsCompatible = (Choice & 4) != 0;
    switch (Choice & 3) {
    case 0:
        CheckSave(Text, qxWM_Update, WindowsCompatible, -1);
        break;
    case 1:
        CheckSave(Text, qxWM_Generate, WindowsCompatible, -1);
        break;
    case 2:
        CheckSave(Text, qxWM_AddSection, WindowsCompatible, -1);
        break;
    default:
        CheckSave(Text, qxWM_AddSection, WindowsCompatible, static_cast<int>(Size));
        break;
    }
    return 0;
}
