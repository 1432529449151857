// The settings parser over any text, followed by every lookup a program makes: the string,
// integer and float reads of every key of every section, and the section and key lists.
#include "qxErrors.h"
#include "qxINI_File.h"
#include "qxTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char *>(Data), Size);
    TqxINI_File Ini(nullptr);
    TTextFileReader Reader;
    Reader.OpenText(Text);
    Ini.ReadIniText(nullptr, Reader);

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
            try {
                (void)Ini.ReadInteger(Section, Key);
            } catch (const EConvertError &) {
            }
            try {
                (void)Ini.ReadFloat(Section, Key);
            } catch (const EConvertError &) {
            }
        }
    }
    for (int S = 0; S < Ini.SectionCount(); ++S)
        (void)Ini.ReadStringAt(S, 0);
    return 0;
}
