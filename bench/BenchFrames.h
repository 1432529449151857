// Frames of a pan and zoom across a chart, for the benchmarks that time them: a sequence of
// new key ranges at a few zooms, and the time of a frame (the new range set on the plot's
// bottom axis, then a replot drawn at once).
#pragma once

#include "BenchUtil.h"

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace BenchFrames {

// The widths of the views a pan crosses the data at, as parts of the whole key range: the
// whole range first, then narrower and narrower.
constexpr double ZoomParts[] = {1.0, 0.3, 0.1, 0.01, 0.001};
constexpr int Zooms = static_cast<int>(sizeof ZoomParts / sizeof ZoomParts[0]);

// Key ranges of a pan across [Lower, Upper] at each zoom, FramesPerZoom frames a zoom, the
// frames of one zoom consecutive. The whole range moves by a ten-thousandth of itself a frame,
// so that every frame is a new range.
inline std::vector<QCPRange> PanZoomRanges(double Lower, double Upper, int FramesPerZoom)
{
    std::vector<QCPRange> All;
    const double Whole = Upper - Lower;
    for (const double Part : ZoomParts) {
        const double Width = Whole * Part;
        for (int Step = 0; Step < FramesPerZoom; ++Step) {
            const double From =
                Lower + (Whole - Width) * Step / (FramesPerZoom - 1.0) - (Part >= 1.0 ? Step * 1e-4 * Whole : 0.0);
            All.emplace_back(From, From + Width);
        }
    }
    return All;
}

// The time of one frame: Range on the bottom axis, then the plot drawn at once.
inline double FrameMs(QCustomPlot *Plot, const QCPRange &Range)
{
    const auto Start = std::chrono::steady_clock::now();
    Plot->xAxis->setRange(Range);
    Plot->replot(QCustomPlot::rpImmediateRefresh);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// The median time of a frame over Ranges, in order.
inline double MedianFrameMs(QCustomPlot *Plot, const std::vector<QCPRange> &Ranges)
{
    std::vector<double> Ms;
    Ms.reserve(Ranges.size());
    for (const QCPRange &R : Ranges)
        Ms.push_back(FrameMs(Plot, R));
    return BenchUtil::Median(std::move(Ms));
}

} // namespace BenchFrames
