// The min/max summary of a long series against its points, and spikes of single points
// drawn to their full height from it in a chart of ten million points.
#include "qxChartView.h"
#include "qxLodSummary.h"

#include <QtTest>

#include <qcustomplot.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

using TPoints = QVector<QCPGraphData>;

// Keys 0, 1, 2, ... unless given.
TPoints Points(const QList<double> &Values, const QList<double> &Keys = {})
{
    TPoints P;
    for (qsizetype I = 0; I < Values.size(); ++I)
        P.append(QCPGraphData(Keys.isEmpty() ? double(I) : Keys[I], Values[I]));
    return P;
}

// Random values with gaps (a NaN for about one value in GapEvery) and keys advancing by 0,
// 1 or 2 (so runs of equal keys and empty columns occur).
TPoints RandomPoints(int Count, int GapEvery, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<double> Value(-50.0, 50.0);
    std::uniform_int_distribution<int> Step(0, 2), Gap(0, GapEvery > 0 ? GapEvery - 1 : 0);
    TPoints P;
    double Key = -300.0;
    for (int I = 0; I < Count; ++I) {
        Key += Step(Random);
        P.append(QCPGraphData(Key, GapEvery > 0 && Gap(Random) == 0 ? NaN : Value(Random)));
    }
    return P;
}

struct TBrute {
    double Min = 0.0, Max = 0.0;
    qsizetype Values = 0, FirstGap = -1, LastGap = -1;
};

TBrute BruteSpan(const TPoints &P, qsizetype Lo, qsizetype Hi)
{
    TBrute B;
    for (qsizetype I = Lo; I < Hi; ++I) {
        const double V = P[I].value;
        if (std::isnan(V)) {
            B.LastGap = I;
            if (B.FirstGap < 0)
                B.FirstGap = I;
        } else {
            B.Min = B.Values ? std::min(B.Min, V) : V;
            B.Max = B.Values ? std::max(B.Max, V) : V;
            ++B.Values;
        }
    }
    return B;
}

} // namespace

class TestLodSummary : public QObject {
    Q_OBJECT

private slots:
    void spanAgreesWithPoints_data();
    void spanAgreesWithPoints();
    void columnsAgreeWithPoints_data();
    void columnsAgreeWithPoints();
    void gapsBreakTheLine_data();
    void gapsBreakTheLine();
    void spikesReachTheirValue_data();
    void spikesReachTheirValue();

private:
    std::unique_ptr<TqxChartView> FSpiky[3];
};

void TestLodSummary::spanAgreesWithPoints_data()
{
    QTest::addColumn<int>("Shift");
    QTest::addColumn<TPoints>("Data");
    QTest::addColumn<qsizetype>("Lo");
    QTest::addColumn<qsizetype>("Hi");

    const TPoints Random = RandomPoints(70000, 50, 7);
    const TPoints Dense = RandomPoints(70000, 0, 8);
    for (int Shift : {1, 2, 4, 6}) {
        const qsizetype Block = qsizetype(1) << Shift;
        auto Row = [&](const char *Name, const TPoints &P, qsizetype Lo, qsizetype Hi) {
            QTest::addRow("%s, blocks of %lld", Name, static_cast<long long>(Block)) << Shift << P << Lo << Hi;
        };
        Row("all points", Random, 0, Random.size());
        Row("inside one block", Random, Block * 3 + 1, Block * 4 - 1);
        Row("starts and ends inside blocks", Random, Block + 1, Random.size() - Block / 2 - 1);
        Row("block boundaries exactly", Random, Block * Block, Block * Block * 3);
        Row("one point", Random, 12345, 12346);
        Row("empty span", Random, 500, 500);
        Row("no gaps", Dense, 17, 69999);
        Row("past the end", Random, 69990, 80000);
        Row("all gaps", Points({NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN}), 0, 9);
        Row("gap at each end", Points({NaN, 3, 9, -2, 4, 4, 1, 0, NaN}), 0, 9);
        Row("single point series", Points({42}), 0, 1);
        Row("empty series", TPoints(), 0, 0);
    }
    // Long enough (in blocks of two) that the summary is made in two halves: gaps in one
    // half only, and spans across the halves' seam.
    const TPoints LongDense = RandomPoints(200000, 0, 9);
    TPoints EarlyGaps = LongDense, LateGaps = LongDense;
    for (const qsizetype I : {5, 777, 99999})
        EarlyGaps[I].value = NaN;
    for (const qsizetype I : {100000, 150001, 199999})
        LateGaps[I].value = NaN;
    QTest::newRow("long, no gaps, across the seam") << 1 << LongDense << qsizetype(3) << qsizetype(199998);
    QTest::newRow("long, gaps in the first half") << 1 << EarlyGaps << qsizetype(0) << qsizetype(200000);
    QTest::newRow("long, gaps in the first half, span after them") << 1 << EarlyGaps << qsizetype(100000)
                                                                    << qsizetype(180001);
    QTest::newRow("long, gaps in the second half") << 1 << LateGaps << qsizetype(99001) << qsizetype(150003);
    QTest::newRow("long, gaps in the second half, span before them") << 1 << LateGaps << qsizetype(1)
                                                                      << qsizetype(99999);
}

void TestLodSummary::spanAgreesWithPoints()
{
    QFETCH(int, Shift);
    QFETCH(TPoints, Data);
    QFETCH(qsizetype, Lo);
    QFETCH(qsizetype, Hi);

    TLodSummary Summary(Shift);
    Summary.Build(Data.constData(), Data.size());
    const TLodSummary::TSpan S = Summary.Span(Data.constData(), Lo, Hi);
    const TBrute B = BruteSpan(Data, Lo, std::min(Hi, Data.size()));
    QCOMPARE(S.Values, B.Values);
    QCOMPARE(S.FirstGap, B.FirstGap);
    QCOMPARE(S.LastGap, B.LastGap);
    if (B.Values > 0) {
        QCOMPARE(S.Min, B.Min);
        QCOMPARE(S.Max, B.Max);
    }
    // The quick span tells the same where no point is NaN, and that there is one elsewhere.
    Hi = std::min(Hi, Data.size());
    if (Lo < Hi) {
        double Min = 0.0, Max = 0.0;
        const bool WithoutGaps = Summary.SpanWithoutGaps(Data.constData(), Lo, Hi, Min, Max);
        QCOMPARE(WithoutGaps, B.FirstGap < 0);
        if (WithoutGaps) {
            QCOMPARE(Min, B.Min);
            QCOMPARE(Max, B.Max);
        }
    }
}

void TestLodSummary::columnsAgreeWithPoints_data()
{
    QTest::addColumn<int>("Shift");
    QTest::addColumn<TPoints>("Data");
    QTest::addColumn<qsizetype>("Begin");
    QTest::addColumn<qsizetype>("End");
    QTest::addColumn<double>("Offset");
    QTest::addColumn<double>("Scale");

    const TPoints Random = RandomPoints(60000, 40, 11);
    const TPoints Dense = RandomPoints(60000, 0, 12);
    // All keys equal: one column.
    TPoints Equal = RandomPoints(3000, 0, 13);
    for (QCPGraphData &P : Equal)
        P.key = 5.0;
    for (int Shift : {1, 3, 6}) {
        auto Row = [&](const char *Name, const TPoints &P, qsizetype Begin, qsizetype End, double Offset,
                       double Scale) {
            QTest::addRow("%s, blocks of %d", Name, 1 << Shift) << Shift << P << Begin << End << Offset << Scale;
        };
        Row("hundreds of points a column", Random, 0, Random.size(), 40.0, 0.007);
        Row("a few points a column", Random, 0, Random.size(), 40.3, 0.4);
        Row("one point or none a column", Random, 0, Random.size(), 0.0, 3.0);
        Row("reversed axis", Random, 0, Random.size(), 900.0, -0.013);
        Row("part of the points", Random, 777, 51234, 12.5, 0.05);
        Row("no gaps", Dense, 0, Dense.size(), 10.0, 0.011);
        Row("equal keys", Equal, 0, Equal.size(), 10.0, 1.0);
        Row("one point", Points({3.5}), 0, 1, 0.0, 1.0);
        Row("empty", TPoints(), 0, 0, 0.0, 1.0);
    }
}

// Every pixel column of the sampled line spans the least to the greatest value of the points
// in that column (leaving out only a column's one value between its first and last gap,
// which no line reaches),
// holds a gap exactly where the points have one, and no column without points gets any.
void TestLodSummary::columnsAgreeWithPoints()
{
    QFETCH(int, Shift);
    QFETCH(TPoints, Data);
    QFETCH(qsizetype, Begin);
    QFETCH(qsizetype, End);
    QFETCH(double, Offset);
    QFETCH(double, Scale);

    TLodSummary Summary(Shift);
    Summary.Build(Data.constData(), Data.size());
    TPoints Line;
    Summary.Sample(Data.constData(), Begin, End, Offset, Scale, &Line);

    struct TColumn {
        double Min = std::numeric_limits<double>::infinity(), Max = -std::numeric_limits<double>::infinity();
        bool Gap = false;
    };
    const auto ColumnOf = [&](double Key) { return TLodSummary::Column(Key, Offset, Scale); };
    std::map<std::int64_t, TColumn> Expected, Drawn;
    // Where each column's points start, and its first and last gap.
    struct TRun {
        qsizetype First = -1, FirstGap = -1, LastGap = -1;
    };
    std::map<std::int64_t, TRun> Runs;
    for (qsizetype I = Begin; I < End; ++I) {
        TRun &R = Runs[ColumnOf(Data[I].key)];
        if (R.First < 0)
            R.First = I;
        if (std::isnan(Data[I].value)) {
            if (R.FirstGap < 0)
                R.FirstGap = I;
            R.LastGap = I;
        }
    }
    for (qsizetype I = Begin; I < End; ++I) {
        const std::int64_t Column = ColumnOf(Data[I].key);
        TColumn &C = Expected[Column];
        const double V = Data[I].value;
        if (std::isnan(V)) {
            C.Gap = true;
            continue;
        }
        // The one value between a column's first and last gap draws no line.
        const TRun &R = Runs[Column];
        if (R.FirstGap >= 0 && I > R.FirstGap && I < R.LastGap) {
            qsizetype Inside = 0;
            for (qsizetype J = R.FirstGap + 1; J < R.LastGap; ++J)
                Inside += std::isnan(Data[J].value) ? 0 : 1;
            if (Inside == 1)
                continue;
        }
        C.Min = std::min(C.Min, V);
        C.Max = std::max(C.Max, V);
    }
    for (qsizetype I = 0; I < Line.size(); ++I) {
        if (I > 0)
            QVERIFY2(Line[I].key >= Line[I - 1].key, "the line runs in the order of the points");
        TColumn &C = Drawn[ColumnOf(Line[I].key)];
        if (std::isnan(Line[I].value)) {
            C.Gap = true;
        } else {
            C.Min = std::min(C.Min, Line[I].value);
            C.Max = std::max(C.Max, Line[I].value);
        }
    }
    QCOMPARE(Drawn.size(), Expected.size());
    for (const auto &[Column, Want] : Expected) {
        QVERIFY2(Drawn.count(Column), qPrintable(QStringLiteral("column %1 is drawn").arg(Column)));
        const TColumn &Got = Drawn[Column];
        const QString Where = QStringLiteral("column %1").arg(Column);
        QVERIFY2(Got.Gap == Want.Gap, qPrintable(Where));
        QVERIFY2(Got.Min == Want.Min, qPrintable(Where));
        QVERIFY2(Got.Max == Want.Max, qPrintable(Where));
    }
}

void TestLodSummary::gapsBreakTheLine_data()
{
    QTest::addColumn<TPoints>("Data");
    QTest::addColumn<QList<int>>("Shape");

    // Eight points a column (keys 0..7 in column 0, 8..15 in column 1, ...). Shape: the
    // line's values per column as counts of finite values between breaks, e.g. {2, 0} is
    // "two values, then a break".
    auto Eight = [](QList<double> Values) {
        TPoints P;
        for (qsizetype I = 0; I < Values.size(); ++I)
            P.append(QCPGraphData(double(I), Values[I]));
        return P;
    };
    QTest::newRow("no gap: least and greatest") << Eight({1, 2, 3, 4, 5, 6, 7, 8}) << QList<int>{2};
    QTest::newRow("gap in the middle: both sides kept apart")
        << Eight({1, 2, 3, NaN, 5, 6, 7, 8}) << QList<int>{2, 2};
    QTest::newRow("gap first: joined only to the next column")
        << Eight({NaN, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}) << QList<int>{0, 4};
    QTest::newRow("gap last: joined only to the column before")
        << Eight({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, NaN}) << QList<int>{4, 0};
    QTest::newRow("an island between two gaps: a stroke of its own")
        << Eight({1, NaN, 3, 4, 5, NaN, 7, 8}) << QList<int>{1, 2, 2};
    QTest::newRow("a lone value between two gaps: no line")
        << Eight({1, 2, NaN, 4, NaN, 6, 7, 8}) << QList<int>{2, 2};
    QTest::newRow("all gaps") << Eight({NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN}) << QList<int>{0, 0};
}

// The runs of finite values in the sampled line: a NaN ends a run, so the line is broken
// exactly where the points have a gap.
void TestLodSummary::gapsBreakTheLine()
{
    QFETCH(TPoints, Data);
    QFETCH(QList<int>, Shape);

    TLodSummary Summary(2);
    Summary.Build(Data.constData(), Data.size());
    TPoints Line;
    Summary.Sample(Data.constData(), 0, Data.size(), 0.0, 1.0 / 8.0, &Line);
    QList<int> Runs{0};
    for (const QCPGraphData &P : Line) {
        if (std::isnan(P.value))
            Runs.append(0);
        else
            ++Runs.last();
    }
    QCOMPARE(Runs, Shape);
}

void TestLodSummary::spikesReachTheirValue_data()
{
    QTest::addColumn<double>("Lower");
    QTest::addColumn<double>("Upper");
    QTest::addColumn<int>("Spike");
    QTest::addColumn<double>("EdgeShift");
    QTest::addColumn<int>("Held");

    // Spikes at known indices (see spikesReachTheirValue); EdgeShift, where not NaN, moves
    // the range so that the spike falls that far from the left edge of a pixel column. Held:
    // the series' own copy of the points (0), two columns read where they are (1), the same
    // columns with the values mapped by y x -1 + 0 (2: an upward spike points down).
    for (int Held = 0; Held < 3; ++Held) {
        const char *How = Held == 0 ? "copied" : Held == 1 ? "columns" : "columns, y x -1";
        const auto Row = [&](const char *Name) -> QTestData & { return QTest::addRow("%s, %s", How, Name); };
        Row("whole range, upward spike") << 0.0 << 1e7 << 2345678 << NaN << Held;
        Row("whole range, downward spike") << 0.0 << 1e7 << 7654321 << NaN << Held;
        Row("zoom around a spike") << 2245678.0 << 2445678.0 << 2345678 << NaN << Held;
        Row("narrow zoom") << 7653000.0 << 7656000.0 << 7654321 << NaN << Held;
        Row("spike at the right edge of a column") << 2300000.0 << 2400000.0 << 2345678 << 0.98 << Held;
        Row("spike at the left edge of a column") << 2300000.0 << 2400000.0 << 2345678 << 0.02 << Held;
        Row("whole range, spike near a column edge") << 0.0 << 1e7 << 2345678 << 0.97 << Held;
        // A logarithmic key axis: columns of many points at the high keys (Lower < 0 here
        // stands for the axis made logarithmic over [-Lower, Upper]).
        Row("logarithmic axis, upward spike") << -1.0 << 1e7 << 2345678 << NaN << Held;
        Row("logarithmic axis, downward spike") << -1e5 << 1e7 << 7654321 << NaN << Held;
    }
}

// A chart of ten million points of smooth noise with single-point spikes, drawn at several
// zooms: the spike's pixel column reaches the spike's value in the drawing.
void TestLodSummary::spikesReachTheirValue()
{
    QFETCH(double, Lower);
    QFETCH(double, Upper);
    QFETCH(int, Spike);
    QFETCH(double, EdgeShift);
    QFETCH(int, Held);

    constexpr int Count = 10'000'000;
    QList<int> Up{2345678, 5000001}, Down{7654321};
    if (Held == 2)
        std::swap(Up, Down);
    std::unique_ptr<TqxChartView> &Spiky = FSpiky[Held];
    // The rows come by way of holding: one chart of ten million points at a time.
    for (int Other = 0; Other < 3; ++Other)
        if (Other != Held)
            FSpiky[Other].reset();
    if (!Spiky) {
        Spiky = std::make_unique<TqxChartView>();
        auto Columns = std::make_shared<std::array<std::vector<double>, 2>>();
        std::vector<double> &X = (*Columns)[0];
        std::vector<double> &Y = (*Columns)[1];
        X.resize(Count);
        Y.resize(Count);
        std::mt19937 Random(3);
        std::uniform_real_distribution<double> Noise(-2.0, 2.0);
        for (int I = 0; I < Count; ++I) {
            X[I] = I;
            Y[I] = 10.0 * std::sin(I * 2e-6) + Noise(Random);
        }
        for (int I : Up)
            Y[I] = Held == 2 ? -90.0 : 90.0;
        for (int I : Down)
            Y[I] = Held == 2 ? 90.0 : -90.0;
        TLineSeries *S = Spiky->Model().AddLineSeries();
        S->SetSeriesColor(clRed);
        if (Held == 0) {
            S->AddXYs(X.data(), Y.data(), Count);
        } else {
            TSharedColumns Shared;
            Shared.X = X.data();
            Shared.Y = Y.data();
            Shared.Count = Count;
            Shared.YScale = Held == 2 ? -1.0 : 1.0;
            Shared.Owner = Columns;
            S->ShareColumns(Shared);
        }
        QVERIFY(Spiky->Model().LeftAxis().SetMinMax(-100, 100));
        Spiky->resize(700, 450);
        Spiky->show();
        QCoreApplication::processEvents();
    }
    TqxChartView &View = *Spiky;
    const bool Log = Lower < 0.0;
    View.Model().BottomAxis().SetLogarithmic(Log);
    QVERIFY(View.Model().BottomAxis().SetMinMax(Log ? -Lower : Lower, Upper));
    View.SyncNow();
    QCustomPlot *Plot = View.Plot();
    Plot->replot(QCustomPlot::rpImmediateRefresh);
    QCPAxis *Keys = View.SeriesPlottable(0)->keyAxis();
    QCPAxis *Values = View.SeriesPlottable(0)->valueAxis();
    if (!std::isnan(EdgeShift)) {
        // Moving the range can move the axis rect (other tick labels): move until it stays.
        double From = Lower, To = Upper;
        for (int Try = 0; Try < 5; ++Try) {
            const double Pixel = Keys->coordToPixel(Spike);
            if (std::abs(Pixel - std::floor(Pixel) - EdgeShift) < 0.01)
                break;
            const double Move = (Pixel - (std::floor(Pixel) + EdgeShift)) * (To - From) / Keys->axisRect()->width();
            From += Move;
            To += Move;
            QVERIFY(View.Model().BottomAxis().SetMinMax(From, To));
            View.SyncNow();
            Plot->replot(QCustomPlot::rpImmediateRefresh);
        }
        const double Pixel = Keys->coordToPixel(Spike);
        QVERIFY(std::abs(Pixel - std::floor(Pixel) - EdgeShift) < 0.01);
    }
    QCOMPARE(View.SeriesPlottable(0)->interface1D()->dataCount(), Count);
    const QImage Image = Plot->toPixmap().toImage();
    if (Held > 0) {
        // One copy of the numbers: the graph holds only the line of the view, a few points
        // per pixel column, not the ten million.
        const auto *Graph = qobject_cast<QCPGraph *>(View.SeriesPlottable(0));
        QVERIFY(Graph);
        QVERIFY2(Graph->data()->size() <= 4 * Plot->width() + 8, qPrintable(QString::number(Graph->data()->size())));
        QCOMPARE(View.Model().Series(0)->HeldBytes(), std::size_t(0));
    }
    const int Column = static_cast<int>(std::floor(Keys->coordToPixel(Spike)));
    const double Height = Up.contains(Spike) ? 90.0 : -90.0;
    const int Want = static_cast<int>(std::lround(Values->coordToPixel(Height)));
    const int Top = static_cast<int>(Values->coordToPixel(100.0)), Bottom = static_cast<int>(Values->coordToPixel(-100.0));

    // The outermost red pixel of the spike's column, from above for an upward spike.
    const auto Red = [&](int Y) {
        const QColor C = Image.pixelColor(Column, Y);
        return C.red() > 150 && C.red() - C.green() > 60 && C.red() - C.blue() > 60;
    };
    int Reached = -1;
    for (int Y = Top; Y <= Bottom && Reached < 0; ++Y) {
        const int Row = Height > 0 ? Y : Top + Bottom - Y;
        if (Red(Row))
            Reached = Row;
    }
    QVERIFY2(std::abs(Reached - Want) <= 1,
             qPrintable(QStringLiteral("column %1 reaches row %2, the spike is at row %3").arg(Column).arg(Reached).arg(Want)));

    // A dense line (here the keys are the indices: sixteen points a pixel column and more) is
    // drawn without smoothing, its pixels in the series' own colour; a sparser one smoothed.
    const QCPRange Range = Keys->range();
    const bool Dense = Range.upper - std::max(Range.lower, 0.0) >= 16.0 * Keys->axisRect()->width();
    int Pure = 0, Blended = 0;
    for (int Y = Top; Y <= Bottom; ++Y)
        for (int X = std::max(Column - 20, 0); X < std::min(Column + 20, Image.width()); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            if (C == QColor(255, 0, 0))
                ++Pure;
            else if (C.red() > C.green() + 30 && C.green() == C.blue())
                ++Blended;
        }
    QVERIFY(Pure > 0);
    if (Dense)
        QCOMPARE(Blended, 0);
    else
        QVERIFY(Blended > 0);
}

QTEST_MAIN(TestLodSummary)
#include "tst_lodsummary.moc"
