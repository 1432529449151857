// The ice cores the built-in chronologies cover, known by the names a record's site metadata
// gives them, and the phase of a measured quantity: whether it is dated by the age of the ice
// or by the age of the air (gas) enclosed in it.
#pragma once

#include <optional>
#include <string_view>

enum class TCore { Vostok, EpicaDomeC, Edml, TalosDome, Ngrip };

// "Vostok", "EPICA Dome C", "EDML", "Talos Dome", "NGRIP".
const char *CoreName(TCore Core);
// The short name of the core's built-in tables: "VK", "EDC", "EDML", "TALDICE", "NGRIP".
const char *CoreCode(TCore Core);

// The core a site text names, matched without regard to case, punctuation or spaces, as whole
// words of the text: "Vostok"; "EPICA Dome C", "Dome C", "EDC"; "EDML", "Dronning Maud Land",
// "Kohnen"; "Talos Dome", "TALDICE"; "NorthGRIP", "NGRIP", "North GRIP" ("EPICA Dome C ice
// core, Antarctica" is EPICA Dome C; "EDC3" and "Dome Fuji" are none). A text that names two
// different cores matches neither; so does one that names none.
std::optional<TCore> MatchCore(std::string_view Site);

enum class TPhase { Ice, Gas };

// Gas for CO2, CH4, N2O, d15N (δ15N), d18O of O2 or of the air (d18Oatm) named by the quantity's
// name or its description; ice for everything else (deuterium, δD, d18O of the ice, dust,
// temperature, ...).
TPhase PhaseOf(std::string_view Name, std::string_view Description = {});
