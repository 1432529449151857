// How a line series holds its points: x and y pairs in the form QCustomPlot's graphs draw
// from, so the view hands the same buffer to its graph (Qt's containers share on copy)
// instead of copying it. Labels and per-point colours are held only once a point has one.
// Only the chart model and its view see this.
#pragma once

#include "qxChartModel.h"

#include <qcustomplot.h>

#include <string>
#include <vector>

struct TLineSeriesData {
    QVector<QCPGraphData> XY;        // in the order the points are held; key is x, value is y
    std::vector<std::string> Labels; // empty while no point has a label, else one per point
    std::vector<TColor> Colors;      // empty while every point takes the series colour
    bool XSorted = true;             // x never decreases in the order held
};
