// Writes the manual page from its template and the program's help text, so that the page
// lists the switches the program itself knows, in the words of "icecore /?".
//
//   icecore_manpage TEMPLATE OUTPUT
//
// The template's marker line under OPTIONS becomes one tagged paragraph per switch line of the
// help ("   /name args\t- what it does"), then a paragraph for each line after the switches.
// A help without switch lines, or a template without the marker, is an error: nothing is
// written and the status is 1.
#include "AppSettings.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char *const Marker = ".\\\" The switches of the help text go here.";

// Text as roff prints it: a backslash escaped, every "-" a minus sign (so that "--data=/srv"
// reads and copies as typed), a line that would start a request kept as text.
std::string Roff(const std::string &Text)
{
    std::string Out;
    for (char C : Text) {
        if (C == '\\')
            Out += "\\e";
        else if (C == '-')
            Out += "\\-";
        else
            Out += C;
    }
    if (!Out.empty() && (Out[0] == '.' || Out[0] == '\''))
        Out.insert(0, "\\&");
    return Out;
}

// The OPTIONS section's body made from the help lines; empty when no line is a switch.
std::string SwitchParagraphs(const TStringList &Help)
{
    // "   /name args\t- what it does", the arguments optional.
    const auto SplitSwitchLine = [](const std::string &Line, std::string &Name, std::string &Args,
                                    std::string &What) {
        const std::size_t First = Line.find_first_not_of(" \t");
        const std::size_t Dash = Line.find("\t- ");
        if (First == 0 || First == std::string::npos || Line[First] != '/' || Dash == std::string::npos || Dash < First)
            return false;
        const std::string Head = Line.substr(First, Dash - First);
        const std::size_t Blank = Head.find_first_of(" \t");
        Name = Head.substr(0, Blank);
        Args.clear();
        if (Blank != std::string::npos) {
            const std::size_t From = Head.find_first_not_of(" \t", Blank);
            const std::size_t To = Head.find_last_not_of(" \t");
            if (From != std::string::npos)
                Args = Head.substr(From, To - From + 1);
        }
        What = Line.substr(Dash + 3);
        return true;
    };
    std::string Body;
    bool SwitchSeen = false;
    for (const std::string &Line : Help) {
        std::string Name, Args, What;
        if (SplitSwitchLine(Line, Name, Args, What)) {
            SwitchSeen = true;
            Body += ".TP\n\\fB" + Roff(Name) + "\\fR";
            if (!Args.empty())
                Body += " \\fI" + Roff(Args) + "\\fR";
            Body += "\n" + Roff(What) + "\n";
        } else if (!SwitchSeen && !Line.empty() && Line.back() == ':') {
            // "Command line options:" introduces the list the section heading names.
        } else if (!Line.empty()) {
            Body += ".PP\n" + Roff(Line) + "\n";
        }
    }
    return SwitchSeen ? Body : std::string();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argc > 0 ? argv[0] : "icecore_manpage");
        return 1;
    }
    std::ifstream In(argv[1]);
    if (!In) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::string Switches = SwitchParagraphs(AppCmdLineHelp());
    if (Switches.empty()) {
        std::fprintf(stderr, "the help text lists no switch lines (\"   /name\\t- ...\")\n");
        return 1;
    }
    std::ostringstream Page;
    bool MarkerSeen = false;
    for (std::string Line; std::getline(In, Line);) {
        if (Line == Marker) {
            Page << Switches;
            MarkerSeen = true;
        } else {
            Page << Line << '\n';
        }
    }
    if (!MarkerSeen) {
        std::fprintf(stderr, "%s: the line \"%s\" is missing\n", argv[1], Marker);
        return 1;
    }
    std::ofstream Out(argv[2], std::ios::binary | std::ios::trunc);
    Out << Page.str();
    Out.close();
    if (!Out) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
