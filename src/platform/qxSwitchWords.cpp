#include "qxSwitchWords.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

bool IsAsciiLetter(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// A switch's name as typed: its text up to the first blank, "=" or tab.
std::string TypedName(const std::string &Text)
{
    return Text.substr(0, Text.find_first_of(" =\t"));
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

} // namespace

bool StartsSwitchWord(const std::string &Arg, std::string &Rest)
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

std::vector<TqxSwitchWord> SwitchWords(const std::vector<std::string> &Arguments)
{
    std::vector<TqxSwitchWord> Words;
    bool InSwitch = false;
    for (const std::string &Arg : Arguments) {
        std::string Rest;
        if (StartsSwitchWord(Arg, Rest)) {
            Words.push_back({Arg.substr(0, Arg.size() - Rest.size()), Rest});
            InSwitch = true;
        } else if (InSwitch) {
            Words.back().Text += " " + Arg;
        } else {
            // Nothing before the first switch has a switch to belong to: it is a switch of
            // its own, which no list of switches holds.
            Words.push_back({std::string(), Arg});
        }
    }
    for (TqxSwitchWord &W : Words)
        W.Text = Trim(W.Text);
    return Words;
}

std::string SwitchWordEntry(const std::string &SwitchText)
{
    const std::string S = Trim(SwitchText);
    std::string Name = S;
    std::string Value = SwitchNoValue;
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

std::string SwitchEntryName(const std::string &Entry)
{
    return Entry.substr(0, Entry.find('='));
}

std::string SwitchEntryValue(const std::string &Entry)
{
    const auto Eq = Entry.find('=');
    return Eq == std::string::npos ? std::string() : Entry.substr(Eq + 1);
}

bool ListedSwitch(const std::string &Parms, const std::string &Name)
{
    return PosFrom(Parms + ";", "/" + Name + ";", 1, false) > 0;
}

TStringList UnknownSwitchErrors(const std::vector<TqxSwitchWord> &Words, const std::string &Parms)
{
    TStringList Errors;
    for (std::size_t I = 0; I < Words.size(); ++I) {
        const TqxSwitchWord &W = Words[I];
        const std::string Name = SwitchEntryName(SwitchWordEntry(W.Text));
        // A word before the first switch counts as a switch of its own.
        if (Name == "?" || ListedSwitch(Parms, Name))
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
        const TqxSwitchWord &Before = Words[I - 1];
        const std::string BeforeEntry = SwitchWordEntry(Before.Text);
        if (Before.Prefix.empty() || SwitchEntryValue(BeforeEntry) != SwitchNoValue ||
            !ListedSwitch(Parms, SwitchEntryName(BeforeEntry)))
            continue;
        const std::string Value = "/" + W.Text;
        const std::string Switch = TypedName(Before.Text);
        Errors.push_back("to give /" + Switch + " a value that starts with \"/\", write --" + Switch + "=" +
                         (Value.find(' ') == std::string::npos ? Value : "\"" + Value + "\""));
    }
    return Errors;
}

TStringList RepeatedSwitchWarnings(const std::vector<TqxSwitchWord> &Words, const std::string &Parms,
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
    for (const TqxSwitchWord &W : Words) {
        const std::string Entry = SwitchWordEntry(W.Text);
        const std::string Name = SwitchEntryName(Entry);
        if (W.Prefix.empty() || Name == "?" || !ListedSwitch(Parms, Name) || ListedSwitch(Repeatable, Name))
            continue;
        const auto It = std::find_if(Given.begin(), Given.end(), [&](const TGiven &G) { return G.Name == Name; });
        if (It != Given.end())
            ++It->Count;
        else
            Given.push_back({Name, TypedName(W.Text), SwitchEntryValue(Entry), 1});
    }
    TStringList Warnings;
    for (const TGiven &G : Given) {
        if (G.Count < 2)
            continue;
        const std::string Times = G.Count == 2 ? std::string("twice") : std::to_string(G.Count) + " times";
        const std::string First = G.Value == SwitchNoValue || G.Value.empty()
                                      ? std::string("the first, without a value, is used")
                                      : "the first value, " + G.Value + ", is used";
        Warnings.push_back("warning: /" + G.Typed + " given " + Times + "; " + First);
    }
    return Warnings;
}

std::string SwitchHelpText(const TStringList &Errors, const TStringList &Help)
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
