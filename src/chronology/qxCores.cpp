#include "qxCores.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The words of a text, lower case, split at anything but ASCII letters and digits; the Greek
// delta (δ, Δ) reads as "d" and a "delta" or "d" before a word starting with a digit joins it
// ("δ 15N", "delta15N" -> "d15n").
std::vector<std::string> Words(std::string_view Text)
{
    std::vector<std::string> Out;
    std::string W;
    const auto Flush = [&] {
        if (W.empty())
            return;
        if (W.size() > 5 && W.compare(0, 5, "delta") == 0 && std::isdigit(static_cast<unsigned char>(W[5])))
            W.erase(1, 4);
        if (!Out.empty() && (Out.back() == "d" || Out.back() == "delta") &&
            std::isdigit(static_cast<unsigned char>(W[0])))
            Out.back() = "d" + W;
        else
            Out.push_back(W);
        W.clear();
    };
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        if (C == 0xCE && i + 1 < Text.size() && (Text[i + 1] == '\xB4' || Text[i + 1] == '\x94')) {
            W += 'd';
            ++i;
        } else if (C < 128 && std::isalnum(C)) {
            W += static_cast<char>(std::tolower(C));
        } else {
            Flush();
        }
    }
    Flush();
    return Out;
}

struct TAlias {
    TCore Core;
    const char *Joined; // the name's words joined, lower case
};

constexpr std::array<TAlias, 11> Aliases{{
    {TCore::Vostok, "vostok"},
    {TCore::EpicaDomeC, "epicadomec"},
    {TCore::EpicaDomeC, "domec"},
    {TCore::EpicaDomeC, "edc"},
    {TCore::Edml, "edml"},
    {TCore::Edml, "dronningmaudland"},
    {TCore::Edml, "kohnen"},
    {TCore::TalosDome, "talosdome"},
    {TCore::TalosDome, "taldice"},
    {TCore::Ngrip, "northgrip"},
    {TCore::Ngrip, "ngrip"},
}};

} // namespace

const char *CoreName(TCore Core)
{
    switch (Core) {
    case TCore::Vostok:
        return "Vostok";
    case TCore::EpicaDomeC:
        return "EPICA Dome C";
    case TCore::Edml:
        return "EDML";
    case TCore::TalosDome:
        return "Talos Dome";
    case TCore::Ngrip:
        return "NGRIP";
    }
    return "";
}

const char *CoreCode(TCore Core)
{
    switch (Core) {
    case TCore::Vostok:
        return "VK";
    case TCore::EpicaDomeC:
        return "EDC";
    case TCore::Edml:
        return "EDML";
    case TCore::TalosDome:
        return "TALDICE";
    case TCore::Ngrip:
        return "NGRIP";
    }
    return "";
}

std::optional<TCore> MatchCore(std::string_view Site)
{
    const std::vector<std::string> W = Words(Site);
    std::optional<TCore> Found;
    // Every run of whole words, joined, against every name ("North GRIP", "north-grip" and
    // "NorthGRIP" all join to "northgrip"); no name has more than four words.
    for (std::size_t i = 0; i < W.size(); ++i) {
        std::string Joined;
        for (std::size_t k = i; k < W.size() && k < i + 4; ++k) {
            Joined += W[k];
            for (const TAlias &A : Aliases)
                if (Joined == A.Joined) {
                    if (Found && *Found != A.Core)
                        return std::nullopt;
                    Found = A.Core;
                }
        }
    }
    return Found;
}

namespace {

bool GasWords(const std::vector<std::string> &W)
{
    for (std::size_t i = 0; i < W.size(); ++i) {
        const std::string &X = W[i];
        if (X == "co2" || X == "ch4" || X == "n2o" || X == "d15n" || X == "d15n2" || X == "d18oatm" || X == "d18oair" ||
            X == "d18oo2" || X == "d18o2")
            return true;
        // d18O of O2, of the air, of atmospheric oxygen, d18O-atm.
        if (X == "d18o")
            for (std::size_t k = i + 1; k < W.size() && k <= i + 3; ++k)
                if (W[k] == "o2" || W[k] == "air" || W[k] == "atm" || W[k] == "atmospheric" || W[k] == "oxygen")
                    return true;
    }
    return false;
}

} // namespace

TPhase PhaseOf(std::string_view Name, std::string_view Description)
{
    return GasWords(Words(Name)) || GasWords(Words(Description)) ? TPhase::Gas : TPhase::Ice;
}
