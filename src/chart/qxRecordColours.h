// The colour of a series added from an archive record: one that no series of the chart has,
// as the eye tells colours apart. The colour-blind-safe palette first, in its order, skipping
// a palette colour that looks the same as one in use (a settings file's "$BBGGRR" may differ
// from the palette's value by a step or two); once the palette is used up, the colour of a
// fixed grid that lies farthest from every colour in use and from the background.
//
// Colours are compared by their distance in CIELAB (sRGB, D65). The chooser keeps, for each
// colour it may give, its distance to the nearest colour in use, and takes in only the
// series added since it was last asked, so adding thousands of series costs a constant per
// series.
#pragma once

#include "qxGraphics.h"

#include <cstdint>
#include <vector>

class TqxRecordColours {
public:
    TqxRecordColours();

    // Colours closer than this (CIELAB distance) count as the same colour.
    static constexpr double SameColour = 10.0;

    // The colour for a new series of a chart whose series have the colours Used (in series
    // order) over Background.
    TColor Next(const std::vector<TColor> &Used, TColor Background);
    // The same from a function giving series I's colour of Count series, for a chart whose
    // colours are at Revision (TChart::ColourRevision): unchanged since the last call or
    // Added, nothing is read; else only the series after those seen last when the ones seen
    // kept their colours.
    template <class TColourOf> TColor Next(int Count, TColourOf ColourOf, TColor Background, std::uint64_t Revision)
    {
        if (Revision != FRevision || static_cast<std::size_t>(Count) != FSeen.size() || Background != FBackground) {
            bool Same = Background == FBackground && static_cast<std::size_t>(Count) >= FSeen.size();
            for (std::size_t I = 0; Same && I < FSeen.size(); ++I)
                Same = ColourOf(static_cast<int>(I)) == FSeen[I];
            if (!Same)
                Reset(Background);
            for (int I = static_cast<int>(FSeen.size()); I < Count; ++I)
                Take(ColourOf(I));
            FRevision = Revision;
        }
        return Choose();
    }
    // A series of Colour was added after the others, the chart's colours going from Before to
    // After (TChart::ColourRevision) and Count series: taken in when the chooser had followed
    // the chart up to Before, else the next call reads the colours again.
    void Added(TColor Colour, int Count, std::uint64_t Before, std::uint64_t After)
    {
        if (FRevision != Before || FSeen.size() + 1 != static_cast<std::size_t>(Count))
            return;
        Take(Colour);
        FRevision = After;
    }

    // The CIELAB distance of two colours.
    static double Distance(TColor A, TColor B);

private:
    struct TLab {
        double L, A, B;
    };
    static TLab Lab(TColor C);
    static double Distance(const TLab &A, const TLab &B);
    void Reset(TColor Background);
    void Take(TColor C);
    TColor Choose() const;

    // The palette, then the grid.
    std::vector<TColor> FCandidates;
    std::vector<TLab> FLab;
    std::vector<double> FNearest; // each candidate's distance to the nearest colour in use
    std::size_t FPaletteSize = 0;
    std::vector<TColor> FSeen;
    TColor FBackground = clWhite;
    std::uint64_t FRevision = ~std::uint64_t(0);
};
