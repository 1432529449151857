// The x and y values a line series holds, in order, for comparisons in tests.
#pragma once

#include "qxChartModel.h"

#include <QList>

inline QList<double> Xs(const TLineSeries &S)
{
    QList<double> X;
    for (const TChartPoint &P : S.Points())
        X << P.X;
    return X;
}

inline QList<double> Ys(const TLineSeries &S)
{
    QList<double> Y;
    for (const TChartPoint &P : S.Points())
        Y << P.Y;
    return Y;
}
