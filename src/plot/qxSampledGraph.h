// A graph (x never decreasing) that keeps the line QCustomPlot samples from its points for
// the plot's width. The sampling reduces a million points to a few per pixel column, and it
// depends only on the points and on where they fall along the key axis, not on the value
// axis: while neither changes, each drawing reuses it, so that a full redraw after another
// series moved the vertical range costs a few thousand points per graph, not a million.
//
// A graph can instead read its points from two columns a reader holds (SetColumns): then its
// own data container holds only what the current view draws (the summary's few points per
// pixel column, or the visible points with one beyond each side), made on each drawing where
// the view changed, while the 1D interface (data count, keys, values, searches) answers for
// all the columns' points. No copy of the whole series is made.
//
// A long series is sampled from the level-of-detail summary of its points (qxLodSummary.h);
// the unsorted long curve has its own drawing (qxSampledCurve.h).
#pragma once

#include "qxChartModel.h"
#include "qxLodSummary.h"

#include <qcustomplot.h>

class TSampledGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;
    // Called when the graph's points are replaced.
    void ForgetSampling()
    {
        FValid = false;
        FWindowValid = false;
        FSummary.Forget();
    }
    int Samplings() const { return FSamplings; }

    // The columns to draw from (none: the data container, as set by the caller).
    void SetColumns(const TSharedColumns &Columns);
    bool ReadsColumns() const { return FColumns.Held(); }

    // The 1D interface over the columns.
    int dataCount() const override { return ReadsColumns() ? static_cast<int>(FColumns.Count) : QCPGraph::dataCount(); }
    double dataMainKey(int Index) const override
    {
        return ReadsColumns() ? FColumns.Key(Index) : QCPGraph::dataMainKey(Index);
    }
    double dataSortKey(int Index) const override
    {
        return ReadsColumns() ? FColumns.Key(Index) : QCPGraph::dataSortKey(Index);
    }
    double dataMainValue(int Index) const override
    {
        return ReadsColumns() ? FColumns.Value(Index) : QCPGraph::dataMainValue(Index);
    }
    QCPRange dataValueRange(int Index) const override
    {
        return ReadsColumns() ? QCPRange(FColumns.Value(Index), FColumns.Value(Index))
                              : QCPGraph::dataValueRange(Index);
    }
    QPointF dataPixelPosition(int Index) const override
    {
        return ReadsColumns() ? coordsToPixels(FColumns.Key(Index), FColumns.Value(Index))
                              : QCPGraph::dataPixelPosition(Index);
    }
    int findBegin(double SortKey, bool ExpandedRange = true) const override;
    int findEnd(double SortKey, bool ExpandedRange = true) const override;
    QCPRange getKeyRange(bool &FoundRange, QCP::SignDomain InSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &FoundRange, QCP::SignDomain InSignDomain = QCP::sdBoth,
                           const QCPRange &InKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *Painter) override;
    // A dense line (DenseFactor points or more per pixel column, drawn from the summary) is
    // drawn without antialiasing: its strokes run up and down each pixel column, where
    // smoothing only blurs the least and greatest value into the next column, and costs more
    // than the rest of the series' drawing.
    void applyDefaultAntialiasingHint(QCPPainter *Painter) const override
    {
        applyAntialiasingHint(Painter, mAntialiased && !FDense, QCP::aePlottables);
    }

    void getOptimizedLineData(QVector<QCPGraphData> *LineData, const QCPGraphDataContainer::const_iterator &Begin,
                              const QCPGraphDataContainer::const_iterator &End) const override;

private:
    // A long series is sampled from a min/max summary of its points: a few steps per pixel
    // column (of a linear or logarithmic key axis) instead of a walk over every visible point,
    // with the same line as QCustomPlot's adaptive sampling (each column's least and greatest
    // value, so single-point spikes stay). Short series and views of under two points per
    // pixel column are left to QCustomPlot.
    bool SampleFromSummary(QVector<QCPGraphData> *LineData, const QCPGraphDataContainer::const_iterator &Begin,
                           const QCPGraphDataContainer::const_iterator &End) const
    {
        return mAdaptiveSampling && mValueAxis &&
               FSummary.Sample(mKeyAxis.data(), *mDataContainer, Begin, End, LineData);
    }
    mutable TLodLine FSummary;

    static constexpr double DenseFactor = 16.0;
    // Whether Points points fill the key axis' pixel columns densely.
    static bool IsDense(const QCPAxis &Key, qsizetype Points);
    mutable bool FDense = false;

    // The first point whose key is not below Key, and the first whose key is above it.
    qsizetype LowerIndex(double Key) const;
    qsizetype UpperIndex(double Key) const;
    template <class TOf> QCPRange ScanRange(bool &FoundRange, QCP::SignDomain Domain, TOf Of) const;

    // The points the current view draws, into the data container: the summary's line where
    // it serves, else the visible points and one beyond each side (as QCPGraph would look at).
    void MakeWindow();
    TSharedColumns FColumns;
    QVector<QCPGraphData> FWindow;
    bool FWindowSampled = false;
    bool FWindowValid = false;

    // What the sampling depends on besides the points: the visible part, and the place and
    // scale of the key axis (its two ends in pixels fix a linear or logarithmic mapping).
    struct TKey {
        qsizetype First = 0, End = 0, Size = 0;
        double Lower = 0.0, Upper = 0.0, LowerPixel = 0.0, UpperPixel = 0.0;
        QCPAxis::ScaleType Scale = QCPAxis::stLinear;
        bool Adaptive = false;
        bool operator==(const TKey &O) const
        {
            return First == O.First && End == O.End && Size == O.Size && Lower == O.Lower && Upper == O.Upper &&
                   LowerPixel == O.LowerPixel && UpperPixel == O.UpperPixel && Scale == O.Scale &&
                   Adaptive == O.Adaptive;
        }
    };
    TKey KeyOf(const QCPAxis &Key, qsizetype First, qsizetype End, qsizetype Size) const;
    mutable TKey FKey;
    TKey FWindowKey;
    mutable QVector<QCPGraphData> FLine;
    mutable bool FValid = false;
    mutable int FSamplings = 0;
};
