// A curve (points joined in the order held, x going back and forth) that draws a long series
// at the resolution of the screen. Consecutive points that fall in one pixel column are drawn
// as the first of them, the least and greatest in the order they come, and the last: the line
// covers the same pixels, and a frame of ten million points draws a few thousand segments
// instead of ten million. Segments reaching far off the plot are cut at a wide margin, in their
// own direction. Gaps (a missing value) stay gaps; the point symbols, when shown, are drawn
// once per pixel.
//
// Short curves, and drawings into vector formats (PDF, SVG), where a reader may zoom in, are
// drawn point by point as the plain curve draws them.
#pragma once

#include <qcustomplot.h>

class TSampledCurve : public QCPCurve {
public:
    using QCPCurve::QCPCurve;

    // Curves with fewer points than this are drawn point by point.
    static constexpr int DefaultReducedFrom = 20000;
    void SetReducedFrom(int Count) { FReducedFrom = Count; }

protected:
    void draw(QCPPainter *Painter) override;

private:
    int FReducedFrom = DefaultReducedFrom;
};
