#include "qxSampledCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// An axis' mapping from values to pixels, as a line for a linear axis (one multiply and add a
// point instead of a call).
struct TAxisMap {
    const QCPAxis *Axis = nullptr;
    bool Linear = false;
    double A = 0.0, B = 0.0;

    explicit TAxisMap(const QCPAxis *Of) : Axis(Of)
    {
        const QCPRange R = Of->range();
        if (Of->scaleType() == QCPAxis::stLinear && R.size() > 0.0) {
            const double P1 = Of->coordToPixel(R.lower);
            const double P2 = Of->coordToPixel(R.upper);
            A = (P2 - P1) / (R.upper - R.lower);
            B = P1 - A * R.lower;
            Linear = std::isfinite(A) && std::isfinite(B);
        }
    }
    double operator()(double V) const { return Linear ? A * V + B : Axis->coordToPixel(V); }
};

// Cuts the segment P-Q to Box (Liang-Barsky); false when none of it lies inside.
bool ClipSegment(const QPointF &P, const QPointF &Q, const QRectF &Box, QPointF &A, QPointF &B)
{
    const double DX = Q.x() - P.x(), DY = Q.y() - P.y();
    double T0 = 0.0, T1 = 1.0;
    const double Ps[4] = {-DX, DX, -DY, DY};
    const double Qs[4] = {P.x() - Box.left(), Box.right() - P.x(), P.y() - Box.top(), Box.bottom() - P.y()};
    for (int I = 0; I < 4; ++I) {
        if (Ps[I] == 0.0) {
            if (Qs[I] < 0.0)
                return false;
            continue;
        }
        const double T = Qs[I] / Ps[I];
        if (Ps[I] < 0.0)
            T0 = std::max(T0, T);
        else
            T1 = std::min(T1, T);
        if (T0 > T1)
            return false;
    }
    A = QPointF(P.x() + T0 * DX, P.y() + T0 * DY);
    B = QPointF(P.x() + T1 * DX, P.y() + T1 * DY);
    return true;
}

// Collects the line's points, one pixel column's run of points at a time.
class TRunLine {
public:
    explicit TRunLine(QVector<QPointF> &Out) : FOut(Out) {}

    void Add(const QPointF &P)
    {
        const double Column = std::floor(P.x());
        if (FOpen && Column == FColumn) {
            ++FAt;
            if (P.y() < FMin.y()) {
                FMin = P;
                FMinAt = FAt;
            }
            if (P.y() > FMax.y()) {
                FMax = P;
                FMaxAt = FAt;
            }
            FLast = P;
            FLastAt = FAt;
            return;
        }
        Flush();
        FOpen = true;
        FColumn = Column;
        FFirst = FMin = FMax = FLast = P;
        FAt = FMinAt = FMaxAt = FLastAt = 0;
    }
    // The line stops here and starts anew at the next point.
    void Break()
    {
        Flush();
        if (!FOut.isEmpty() && !std::isnan(FOut.constLast().x()))
            FOut.append(QPointF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()));
    }
    void Flush()
    {
        if (!FOpen)
            return;
        FOpen = false;
        FOut.append(FFirst);
        // The least and greatest in the order they came, then the last; none twice.
        const bool MinFirst = FMinAt <= FMaxAt;
        const QPointF &P1 = MinFirst ? FMin : FMax;
        const QPointF &P2 = MinFirst ? FMax : FMin;
        const long A1 = MinFirst ? FMinAt : FMaxAt;
        const long A2 = MinFirst ? FMaxAt : FMinAt;
        if (A1 != 0 && A1 != FLastAt)
            FOut.append(P1);
        if (A2 != 0 && A2 != FLastAt && A2 != A1)
            FOut.append(P2);
        if (FLastAt != 0)
            FOut.append(FLast);
    }

private:
    QVector<QPointF> &FOut;
    bool FOpen = false;
    double FColumn = 0.0;
    QPointF FFirst, FMin, FMax, FLast;
    long FAt = 0, FMinAt = 0, FMaxAt = 0, FLastAt = 0;
};

} // namespace

void TSampledCurve::draw(QCPPainter *Painter)
{
    QCPAxis *KeyAxis = mKeyAxis.data();
    QCPAxis *ValueAxis = mValueAxis.data();
    if (mDataContainer->size() < FReducedFrom || Painter->modes().testFlag(QCPPainter::pmVectorized) || !KeyAxis ||
        !ValueAxis || mBrush.style() != Qt::NoBrush || !mSelection.isEmpty()) {
        QCPCurve::draw(Painter);
        return;
    }
    const TAxisMap Key(KeyAxis), Value(ValueAxis);
    const bool KeyAcross = KeyAxis->orientation() == Qt::Horizontal;
    auto Pixel = [&](double K, double V) {
        const double PK = Key(K), PV = Value(V);
        return KeyAcross ? QPointF(PK, PV) : QPointF(PV, PK);
    };
    const QRectF Clip = clipRect();
    // Points inside this box are kept as they are: well off the plot, yet small enough for the
    // painter. A segment leaving it is cut at its edge.
    const double Margin = 4096.0;
    const QRectF Safe = Clip.adjusted(-Margin, -Margin, Margin, Margin);

    const bool Line = mLineStyle != lsNone && mPen.style() != Qt::NoPen && mPen.color().alpha() != 0;
    const bool Symbols = !mScatterStyle.isNone();
    QVector<QPointF> Lines;
    TRunLine Runs(Lines);
    QVector<QPointF> Marks;
    // One symbol per pixel: the pixels of the plot (and a symbol's reach around it) taken.
    const double Reach = std::ceil(mScatterStyle.size()) + 1.0;
    const QRect Cells = Clip.adjusted(-Reach, -Reach, Reach, Reach).toAlignedRect();
    std::vector<bool> Taken(Symbols ? static_cast<std::size_t>(Cells.width()) * static_cast<std::size_t>(Cells.height())
                                    : 0);

    bool HavePrevious = false, PreviousIn = false;
    QPointF Previous;
    for (auto It = mDataContainer->constBegin(); It != mDataContainer->constEnd(); ++It) {
        const QPointF P = Pixel(It->key, It->value);
        if (!std::isfinite(P.x()) || !std::isfinite(P.y())) {
            // A missing value: a gap in the line.
            Runs.Break();
            HavePrevious = false;
            continue;
        }
        if (Symbols) {
            const int CX = static_cast<int>(std::floor(P.x())) - Cells.left();
            const int CY = static_cast<int>(std::floor(P.y())) - Cells.top();
            if (P.x() >= Cells.left() && P.y() >= Cells.top() && CX < Cells.width() && CY < Cells.height()) {
                const std::size_t Cell = static_cast<std::size_t>(CY) * static_cast<std::size_t>(Cells.width()) +
                                         static_cast<std::size_t>(CX);
                if (!Taken[Cell]) {
                    Taken[Cell] = true;
                    Marks.append(P);
                }
            }
        }
        if (!Line)
            continue;
        const bool In = Safe.contains(P);
        if (!HavePrevious) {
            if (In)
                Runs.Add(P);
        } else if (PreviousIn && In) {
            Runs.Add(P);
        } else {
            QPointF A, B;
            if (ClipSegment(Previous, P, Safe, A, B)) {
                if (!PreviousIn) {
                    Runs.Break();
                    Runs.Add(A);
                }
                Runs.Add(B);
                if (!In)
                    Runs.Break();
            } else {
                Runs.Break();
            }
        }
        Previous = P;
        PreviousIn = In;
        HavePrevious = true;
    }
    Runs.Flush();

    if (Line) {
        Painter->setPen(mPen);
        Painter->setBrush(Qt::NoBrush);
        drawCurveLine(Painter, Lines);
    }
    if (Symbols)
        drawScatterPlot(Painter, Marks, mScatterStyle);
}
