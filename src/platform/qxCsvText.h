// Texts as fields of a comma-separated line, as spreadsheets and pandas.read_csv read them.
#pragma once

#include <string>

// Text as one field: quoted, with its quotes doubled, when it holds a comma, a quote or a
// line end, or (with QuoteEdgeSpaces) begins or ends with a blank, which some readers would
// drop; as it is otherwise.
std::string CsvField(const std::string &Text, bool QuoteEdgeSpaces = true);
