// What the program reads in an archive record, as lines for people and scripts ("/describe").
#pragma once

#include "qxRecord.h"

#include <string>
#include <vector>

// The lines /describe prints for Record, each tab-separated, without line ends: "format",
// "title", "site", "citation", "doi", "archive", "chronology", "latitude", "longitude"
// (where the file gives them),
// "table<TAB>TABLE<TAB>name<TAB>kind<TAB>rows<TAB>loaded|listed", and per column
// "column<TAB>TABLE<TAB>INDEX<TAB>name<TAB>unit<TAB>role<TAB>count<TAB>missing<TAB>min<TAB>max"
// (TABLE and INDEX from 1 in file order; min and max in the file's unit, as short as reads
// back exactly; empty for a column without numbers), then a "note" line per note.
std::vector<std::string> DescribeRecordLines(const TRecord &Record);
