/*
 * Converts view settings between values and the text kept in settings keys. The font writer and
 * reader are counterparts: four parts parted by commas, with the colour in the same form as a
 * colour on its own. Reading raises EConvertError at the first part it cannot use, so no half-read
 * font is returned.
 */
#include "qxViewKeys.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxNumText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

std::string YesNoText(bool Value)
{
    return Value ? "yes" : "no";
}

std::string ColorText(TColor Color)
{
    // The mask keeps the low 24 bits, so at most six hex digits follow the "$": 255 becomes
    // "$0000FF".
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "$%06X", static_cast<unsigned>(Color) & 0xFFFFFFu);
    return Buffer;
}

std::string FontText(const TChartFont &Font)
{
    std::string Style;
    if (Font.Bold)
        Style += "bold";
    if (Font.Italic)
        Style += std::string(Style.empty() ? "" : " ") + "italic";
    if (Font.Underline)
        Style += std::string(Style.empty() ? "" : " ") + "underline";
    if (Style.empty())
        Style = "regular";
    return Font.Name + ", " + std::to_string(Font.Size) + ", " + Style + ", " + ColorText(Font.Color);
}

TChartFont FontFromText(const std::string &Text)
{
    const std::string Form = "a font is written \"Name, size, style, $BBGGRR\", as in \"Arial, 10, bold, $000000\"";
    std::vector<std::string> Parts;
    std::string Part;
    std::istringstream In(Text);
    while (std::getline(In, Part, ','))
        Parts.push_back(Trim(Part));
    // Exactly four parts are needed, and the name may not be empty, before any part is read by its
    // index.
    if (Parts.size() != 4 || Parts[0].empty())
        throw EConvertError("'" + Text + "': " + Form);
    TChartFont Font;
    Font.Name = Parts[0];
    std::int32_t Size = 0;
    if (!TryStrToInt(Parts[1], Size) || Size < 1 || Size > 200)
        throw EConvertError("'" + Text + "': the size " + Parts[1] + " is not a whole number of points from 1 to 200");
    Font.Size = Size;
    std::istringstream Styles(Parts[2]);
    std::string Word;
    // Style words may come in any order and case. "regular" sets no flag, so "regular bold" reads
    // as bold.
    while (Styles >> Word) {
        if (SameTextAscii(Word, "bold"))
            Font.Bold = true;
        else if (SameTextAscii(Word, "italic"))
            Font.Italic = true;
        else if (SameTextAscii(Word, "underline"))
            Font.Underline = true;
        else if (!SameTextAscii(Word, "regular"))
            throw EConvertError("'" + Text + "': the style '" + Word + "' is none of regular, bold, italic, underline");
    }
    std::int32_t Color = 0;
    if (!TryStrToInt(Parts[3], Color))
        throw EConvertError("'" + Text + "': the colour " + Parts[3] + " is not $BBGGRR");
    Font.Color = Color;
    return Font;
}
