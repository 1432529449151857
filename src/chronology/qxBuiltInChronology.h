// The chronologies the program carries: AICC2023 (Bouchet et al. 2023, Clim. Past 19,
// 2257-2286, doi:10.5194/cp-19-2257-2023) for Vostok, EPICA Dome C, EDML, Talos Dome and
// NGRIP, compiled in as resources of this library (data/chronology/aicc2023/<CODE>.tsv, made
// by scripts/make_chronology_data.py): depth, ice age, its 1-sigma, air age, its 1-sigma.
#pragma once

#include "qxChronology.h"
#include "qxCores.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The names of the built-in chronologies: "AICC2023".
std::vector<std::string> BuiltInChronologyNames();

// The built-in chronology Name (matched without regard to case) of Core, read once and shared;
// throws EChronologyError for a name not carried.
std::shared_ptr<const TChronology> BuiltInChronology(std::string_view Name, TCore Core);

// The resource path of its table (":/chronology/aicc2023/VK.tsv").
std::string BuiltInChronologyPath(std::string_view Name, TCore Core);
