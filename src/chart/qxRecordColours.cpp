#include "qxRecordColours.h"

#include <cmath>
#include <limits>

namespace {

// Colours that stay apart for colour-blind eyes (Okabe and Ito): orange, sky blue, bluish
// green, blue, vermilion, reddish purple, yellow, black.
constexpr TColor RecordPalette[] = {RGBColor(230, 159, 0),  RGBColor(86, 180, 233), RGBColor(0, 158, 115),
                                    RGBColor(0, 114, 178),  RGBColor(213, 94, 0),   RGBColor(204, 121, 167),
                                    RGBColor(240, 228, 66), RGBColor(0, 0, 0)};

// Levels of each channel of the grid beyond the palette.
constexpr int GridLevels[] = {0, 51, 102, 153, 204, 255};

double Linear(int Channel)
{
    const double V = Channel / 255.0;
    return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
}

double LabF(double T)
{
    constexpr double Delta = 6.0 / 29.0;
    return T > Delta * Delta * Delta ? std::cbrt(T) : T / (3.0 * Delta * Delta) + 4.0 / 29.0;
}

} // namespace

TqxRecordColours::TqxRecordColours()
{
    for (const TColor C : RecordPalette)
        FCandidates.push_back(C);
    FPaletteSize = FCandidates.size();
    for (const int R : GridLevels)
        for (const int G : GridLevels)
            for (const int B : GridLevels)
                FCandidates.push_back(RGBColor(R, G, B));
    for (const TColor C : FCandidates)
        FLab.push_back(Lab(C));
    Reset(clWhite);
}

TqxRecordColours::TLab TqxRecordColours::Lab(TColor C)
{
    const double R = Linear(RedOf(C)), G = Linear(GreenOf(C)), B = Linear(BlueOf(C));
    // sRGB to XYZ, relative to the D65 white.
    const double X = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
    const double Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    const double Z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
    const double FX = LabF(X), FY = LabF(Y), FZ = LabF(Z);
    return {116.0 * FY - 16.0, 500.0 * (FX - FY), 200.0 * (FY - FZ)};
}

double TqxRecordColours::Distance(const TLab &A, const TLab &B)
{
    return std::hypot(A.L - B.L, A.A - B.A, A.B - B.B);
}

double TqxRecordColours::Distance(TColor A, TColor B)
{
    return Distance(Lab(A), Lab(B));
}

void TqxRecordColours::Reset(TColor Background)
{
    FSeen.clear();
    FBackground = Background;
    FNearest.assign(FCandidates.size(), std::numeric_limits<double>::infinity());
    // The background counts as in use for the grid only: a palette colour is never refused
    // for it (the palette's yellow on white is the palette's choice).
    const TLab Back = Lab(Background);
    for (std::size_t I = FPaletteSize; I < FCandidates.size(); ++I)
        FNearest[I] = Distance(FLab[I], Back);
}

void TqxRecordColours::Take(TColor C)
{
    FSeen.push_back(C);
    const TLab L = Lab(C);
    for (std::size_t I = 0; I < FCandidates.size(); ++I)
        FNearest[I] = std::min(FNearest[I], Distance(FLab[I], L));
}

TColor TqxRecordColours::Choose() const
{
    for (std::size_t I = 0; I < FPaletteSize; ++I)
        if (FNearest[I] >= SameColour)
            return FCandidates[I];
    std::size_t Best = FPaletteSize;
    for (std::size_t I = FPaletteSize + 1; I < FCandidates.size(); ++I)
        if (FNearest[I] > FNearest[Best])
            Best = I;
    return FCandidates[Best];
}

TColor TqxRecordColours::Next(const std::vector<TColor> &Used, TColor Background)
{
    // Without a revision the colours are read each time.
    FRevision = ~std::uint64_t(0);
    return Next(
        static_cast<int>(Used.size()), [&Used](int I) { return Used[static_cast<std::size_t>(I)]; }, Background,
        FRevision);
}
