// How the words of a command line read as switches. The settings component's own reading of
// its switches (/ini, /?) and the program's command line both follow these rules:
//
//   - "/name" starts a switch unless the name (up to the first blank, "=" or tab) holds
//     another "/", so that a path such as /home/me/a.ini is a value; "-name" and "--name"
//     start one when a letter or "?" follows the dashes;
//   - the words after a switch, up to the next switch, are its value words; a word before
//     the first switch has no switch to belong to and counts as a switch of its own;
//   - a switch's entry is "NAME=value": the name upper-cased ("help" and "h" read as "?"),
//     the value after the first blank, "=" or tab, trimmed and unquoted, or SwitchNoValue
//     for a switch without one;
//   - a list of switches is ";"-separated with their "/" ("/ini;/export"), compared without
//     regard to case.
//
// The C++ standard library and the common text utilities only.
#pragma once

#include "qxCommon.h"

#include <string>
#include <vector>

// The value of a switch written without one.
inline constexpr const char *SwitchNoValue = "NullValue_xx";

// One switch of a command line as it was typed.
struct TqxSwitchWord {
    std::string Prefix; // "/", "-" or "--"; empty for words before the first switch
    std::string Text;   // the switch text: its name and value words joined by one blank, trimmed
};

// Whether one argument starts a switch; Rest is its text without the prefix.
bool StartsSwitchWord(const std::string &Argument, std::string &Rest);
// The switches of a command line (the arguments after the program's own path), in order.
std::vector<TqxSwitchWord> SwitchWords(const std::vector<std::string> &Arguments);
// The entry of one switch text: NAME=value.
std::string SwitchWordEntry(const std::string &SwitchText);
// The name and the value of an entry.
std::string SwitchEntryName(const std::string &Entry);
std::string SwitchEntryValue(const std::string &Entry);
// Whether Name (without its "/") is one of the switches of Parms.
bool ListedSwitch(const std::string &Parms, const std::string &Name);
// What is wrong with the switches for Parms, one line each in command-line order: "unknown
// switch /x.ini" for each switch not listed ("/?" is known), ": a value without a switch
// before it" for a word before the first switch, and after one that reads as a path while
// the switch before it has no value, how to give that value ("to give /ini a value that
// starts with "/", write --ini=/x.ini"). Empty when every switch is known.
TStringList UnknownSwitchErrors(const std::vector<TqxSwitchWord> &Words, const std::string &Parms);
// A warning for each switch of Parms given more than once, which keeps its first value:
// "warning: /xaxis given twice; the first value, depth, is used". The switches of
// Repeatable may be given more than once.
TStringList RepeatedSwitchWarnings(const std::vector<TqxSwitchWord> &Words, const std::string &Parms,
                                   const std::string &Repeatable);
// The help's text: the errors, a blank line after them, then the help lines; every line
// ends with a line end.
std::string SwitchHelpText(const TStringList &Errors, const TStringList &Help);
