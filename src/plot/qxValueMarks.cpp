/*
 * Paints a text above each point of a plottable that lies in the axis rect, reading the points
 * through the 1D interface; SetLabels only stores texts, which the next draw matches to points by
 * index.
 */
#include "qxValueMarks.h"

#include "qxScreenText.h"

#include <QFontMetricsF>

void TValueMarks::draw(QCPPainter *Painter)
{
    if (!FPlottable || !FPlottable->keyAxis() || !FPlottable->valueAxis())
        return;
    QCPPlottableInterface1D *Data = FPlottable->interface1D();
    if (!Data || Data->dataCount() == 0)
        return;

    // Graph data is sorted by x, so only the points within the visible x range are looked at.
    int Begin = 0, End = Data->dataCount();
    // Other plottables, such as curves, may not be in x order, so all their points are walked.
    if (qobject_cast<QCPGraph *>(FPlottable.data())) {
        const QCPRange Keys = FPlottable->keyAxis()->range();
        Begin = Data->findBegin(Keys.lower);
        End = Data->findEnd(Keys.upper);
    }

    const QRectF Area = FPlottable->keyAxis()->axisRect()->rect();
    const QFont Font = mParentPlot->font();
    const bool Labelled = !FLabels.isEmpty();
    const QFontMetricsF Metrics(Font);
    const double Lift = 4.0;
    Painter->setFont(Font);
    Painter->setPen(FColor);
    for (int I = Begin; I < End; ++I) {
        const double Y = Data->dataMainValue(I);
        const QPointF At = FPlottable->coordsToPixels(Data->dataMainKey(I), Y);
        // Needed for graphs too: findBegin and findEnd include a point beyond each side by
        // default.
        if (!Area.contains(At))
            continue;
        // With 3 labels for 5 points, points 3 and 4 get no text, not their values.
        const QString Text = !Labelled ? QString::number(Y, 'g', 6) : I < FLabels.size() ? FLabels[I] : QString();
        if (Text.isEmpty())
            continue;
        const double Width = Metrics.horizontalAdvance(Text);
        // drawText takes the baseline: at y 100 with descent 3 it is 93, leaving the text's bottom
        // at 96.
        Painter->drawText(QPointF(At.x() - Width / 2.0, At.y() - Lift - Metrics.descent()), Text);
    }
}

void TValueMarks::SetLabels(const std::vector<std::string> &Labels)
{
    FLabels.clear();
    for (const std::string &L : Labels)
        FLabels.append(ToScreenText(L));
}
