// Colours and font descriptions as plain values, shared by the chart model, the controls and
// the dialogs, so that none of them needs another's library for them.
//
// Colours are 32-bit integers with red in the low byte, green in the second and blue in the
// third (so "$0000FF" is pure red).
#pragma once

#include <cstdint>
#include <string>

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
// A point appended with this colour takes the colour of its series.
constexpr TColor clTeeColor = static_cast<TColor>(0x80000000u);

constexpr int RedOf(TColor C)
{
    return C & 0xFF;
}
constexpr int GreenOf(TColor C)
{
    return (C >> 8) & 0xFF;
}
constexpr int BlueOf(TColor C)
{
    return (C >> 16) & 0xFF;
}
constexpr TColor RGBColor(int R, int G, int B)
{
    return (R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16);
}

struct TChartFont {
    std::string Name = "Arial";
    int Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = clBlack;

    bool operator==(const TChartFont &) const = default;
};
