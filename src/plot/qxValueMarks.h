// Draws the y value of every point of one plottable as text just above the point. One
// layerable paints all texts of a series, which stays cheap for long series; points outside
// the axis rect are skipped.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVector>

#include <qcustomplot.h>

#include <string>
#include <vector>

class TValueMarks : public QCPLayerable {
public:
    TValueMarks(QCPAbstractPlottable *Plottable, const QColor &Color)
        : QCPLayerable(Plottable->parentPlot()), FPlottable(Plottable), FColor(Color)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *Painter) const override
    {
        applyAntialiasingHint(Painter, mAntialiased, QCP::aeItems);
    }

    QRect clipRect() const override
    {
        if (FPlottable && FPlottable->keyAxis())
            return FPlottable->keyAxis()->axisRect()->rect();
        return QCPLayerable::clipRect();
    }

    void draw(QCPPainter *Painter) override;

public:
    // The points' own labels, drawn in place of their values (empty: the values); an empty
    // label draws nothing at its point.
    void SetLabels(const std::vector<std::string> &Labels);

private:
    QPointer<QCPAbstractPlottable> FPlottable;
    QColor FColor;
    QVector<QString> FLabels;
};
