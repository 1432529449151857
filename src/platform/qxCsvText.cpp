/*
 * Decides whether a text needs quoting, then wraps it and doubles its inner quotes: say "hi"
 * becomes "say ""hi""".
 */
#include "qxCsvText.h"

std::string CsvField(const std::string &Text, bool QuoteEdgeSpaces)
{
    const bool Quote = Text.find_first_of(",\"\r\n") != std::string::npos ||
                       (QuoteEdgeSpaces && !Text.empty() && (Text.front() == ' ' || Text.back() == ' '));
    if (!Quote)
        return Text;
    std::string Result = "\"";
    for (char C : Text) {
        if (C == '"')
            Result += '"';
        Result += C;
    }
    return Result + '"';
}
