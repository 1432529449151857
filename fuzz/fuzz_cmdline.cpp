// The command-line split over any argument list (the input's NUL bytes separate the
// arguments): it ends, every switch text is trimmed, there are no more texts than arguments,
// and each text's entry names the switch in upper case; the lookups and the map over the
// entries end too, and the errors about the command line name a switch exactly when one is
// unknown.
#include "qxCommon.h"
#include "qxINI_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    std::vector<std::string> Arguments;
    std::string Current;
    for (std::size_t I = 0; I < Size; ++I) {
        if (Data[I] == 0) {
            Arguments.push_back(Current);
            Current.clear();
        } else {
            Current += static_cast<char>(Data[I]);
        }
    }
    if (Size > 0)
        Arguments.push_back(Current);

    const TStringList Texts = TqxINI_File::SplitCommandLine(Arguments);
    if (Texts.size() > Arguments.size())
        std::abort();
    TqxINI_File Ini(nullptr);
    for (const std::string &Text : Texts) {
        if (Trim(Text) != Text)
            std::abort();
        const std::string Entry = TqxINI_File::SwitchEntry(Text);
        const auto Eq = Entry.find('=');
        if (Eq == std::string::npos)
            std::abort();
        const std::string Name = Entry.substr(0, Eq);
        if (AsciiUpperCase(Name) != Name)
            std::abort();
        Ini.CmdLineValues.push_back(Entry);
    }
    // The first entry of a name is the one a lookup finds, with any of the prefixes.
    for (const std::string &Entry : Ini.CmdLineValues) {
        const std::string Name = Entry.substr(0, Entry.find('='));
        const std::string Value = Ini.GetCmdLineParam(Name);
        // (A name that itself begins with "-" or "/" loses that to the prefix rule.)
        if (!Name.empty() && Name[0] != '-' && Name[0] != '/' && Ini.GetCmdLineParam("--" + Name) != Value)
            std::abort();
    }
    (void)Ini.CommandLineValid();
    Ini.CmdLineParms = "/ini;/w;/color";
    // What is wrong is said exactly when a switch other than "/?" is unknown.
    TqxINI_File Known(nullptr);
    Known.CmdLineParms = Ini.CmdLineParms;
    for (const std::string &Entry : Ini.CmdLineValues)
        if (Entry.substr(0, Entry.find('=')) != "?")
            Known.CmdLineValues.push_back(Entry);
    if (TqxINI_File::CommandLineErrors(Arguments, Ini.CmdLineParms).empty() != Known.CommandLineValid())
        std::abort();
    (void)TqxINI_File::CommandLineWarnings(Arguments, Ini.CmdLineParms);
    Ini.CmdLineMap = {"w = Window ; Width", "color = Series CO2 ; color"};
    Ini.ApplyCmdLineMap();
    const std::string Width = Ini.GetCmdLineParam("w");
    if (!Width.empty() && Ini.ReadString("Window", "Width") != Width)
        std::abort();
    return 0;
}
