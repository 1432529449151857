// What a record's column is to a chart, decided from the words the file uses for it: its
// name, its unit and its description. Every archive reader gives its columns their roles
// here, so that a depth or an age is known by the same words whatever the format.
#pragma once

#include "qxRecord.h"

#include <string_view>

struct TColumnRole {
    TRecordRole Role = TRecordRole::Value;
    TAgeKind AgeKind = TAgeKind::Unknown;
};

// Depth: a name that says depth (depth, depth_m, depth_top, Depth ice/snow, ztop, zbot,
// mid-depth), or any other name with a length unit (m, cm, mm) unless it names another
// length (elevation, height, thickness, accumulation, size). Age: a name that says age
// or time (age, age_calBP, gas_ageBP, age_CE, year, Age of the ice, Gas age, kyr BP), a
// column with a time unit (yr BP, ka, b2k, AD, CE, years) whose name is not that of an
// error, a rate or a difference, or a cryptic name whose description starts with an age
// ("Calibrated age", "EDC3 age scale"). The age is the gas's (air's) when the name or, failing
// that, the description says gas, air or a gas (age_gas, gas_age, age_CO2, EDC3_gas_a, Mean
// age of the air), the ice's when it says ice or firn. Anything else is a value. Never Text:
// whether a column is text is the reader's finding from its cells.
TColumnRole DecideColumnRole(std::string_view Name, std::string_view Unit, std::string_view Description);

// Gives every column of Table that is not a text column its role from its name, unit and
// description.
void AssignColumnRoles(TRecordTable &Table);
