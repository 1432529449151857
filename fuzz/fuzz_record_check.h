// What every record a text reader gives must hold, whatever its input: a table's loaded
// columns have one cell per row, numbers in number columns and texts in text columns only,
// names unique within the table, and no infinite number (such cells are missing values). A
// broken rule aborts the fuzz run.
#pragma once

#include "qxRecord.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

inline void CheckRecord(const TRecord &Record, const std::string &FileName)
{
    if (Record.FileName != FileName)
        std::abort();
    for (const TRecordTable &T : Record.Tables) {
        std::set<std::string> Names;
        for (const TRecordColumn &C : T.Columns) {
            if (!Names.insert(C.Name).second || C.Name.empty())
                std::abort();
            if (C.Numeric() && (C.Values.size() != T.Rows || !C.Texts.empty()))
                std::abort();
            if (!C.Numeric() && (C.Texts.size() != T.Rows || !C.Values.empty()))
                std::abort();
            if (C.Role != TRecordRole::Age && C.AgeKind != TAgeKind::Unknown)
                std::abort();
            if (C.Count() + C.Missing() != T.Rows)
                std::abort();
            for (const double V : C.Values)
                if (std::isinf(V))
                    std::abort();
        }
    }
}
