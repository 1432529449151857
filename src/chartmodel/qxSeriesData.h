// How a line series holds its points: x and y pairs in the form QCustomPlot's graphs draw
// from, so the view hands the same buffer to its graph (Qt's containers share on copy)
// instead of copying it. Labels and per-point colours are held only once a point has one.
// Only the chart model and its view see this.
//
// The chart model takes from QCustomPlot only this point type and its container, never its
// code: points are made by PointXY, which builds the two doubles without calling the type's
// out-of-line constructors, so the model and the readers that fill it link neither
// QCustomPlot nor the widget libraries it needs.
#pragma once

#include "qxChartModel.h"

#include <qcustomplot.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

static_assert(sizeof(QCPGraphData) == 2 * sizeof(double) && std::is_trivially_copyable_v<QCPGraphData>,
              "QCPGraphData is a plain pair of doubles");

// A point of the drawing's type, key X and value Y.
inline QCPGraphData PointXY(double X, double Y)
{
    const QCPGraphData P = std::bit_cast<QCPGraphData>(std::array<double, 2>{X, Y});
    return P;
}

struct TLineSeriesData {
    // The points are either XY or, when Columns.Held(), the columns (XY then empty).
    TSharedColumns Columns;
    QVector<QCPGraphData> XY;        // in the order the points are held; key is x, value is y
    std::vector<std::string> Labels; // empty while no point has a label, else one per point
    std::vector<TColor> Colors;      // empty while every point takes the series colour
    bool XSorted = true;             // x never decreases in the order held
};
