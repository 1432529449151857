/*
 * Names a series by the first text it has and builds the figure form on that same caption, so the
 * two differ only by the transform's suffix and the screen conversion.
 */
#include "qxSeriesCaption.h"

#include "qxScreenText.h"

std::string SeriesCaption(const TLineSeries &Series, int Index)
{
    if (!Series.Title().empty())
        return Series.Title();
    if (!Series.Identifier().empty())
        return Series.Identifier();
    return "Series " + std::to_string(Index);
}

QString SeriesFigureCaption(const TLineSeries &Series, int Index)
{
    const std::string Transform = TransformText(Series.Transform());
    return ToScreenText(SeriesCaption(Series, Index)) +
           QString::fromUtf8(Transform.data(), static_cast<qsizetype>(Transform.size()));
}
