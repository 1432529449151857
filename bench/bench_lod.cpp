// Panning and zooming a chart of a ten-million-point series beside seven ordinary ones: the
// median time of a frame (a new key range, then a replot) in the chart view, whose long
// series are drawn from a min/max summary, and in a plain QCustomPlot whose graphs sample
// every visible point (adaptive sampling), in one run.
#include "BenchFrames.h"
#include "BenchUtil.h"
#include "qxChartView.h"
#include "qxLodSummary.h"

#include <QApplication>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int LongCount = 10'000'000;
constexpr int OrdinaryCount = 3000;
constexpr int OrdinarySeries = 7;
const QSize ChartSize(841, 466);
constexpr int FramesPerZoom = 12;

struct TSeries {
    std::vector<double> X, Y;
};

std::vector<TSeries> MakeSeries()
{
    std::vector<TSeries> All;
    std::mt19937 Random(5);
    std::uniform_real_distribution<double> Noise(-2.0, 2.0);
    TSeries Long;
    Long.X.resize(LongCount);
    Long.Y.resize(LongCount);
    for (int I = 0; I < LongCount; ++I) {
        Long.X[I] = I;
        Long.Y[I] = 10.0 * std::sin(I * 2e-6) + Noise(Random) + (I % 1000003 == 0 ? 60.0 : 0.0);
    }
    All.push_back(std::move(Long));
    for (int S = 0; S < OrdinarySeries; ++S) {
        TSeries Short;
        for (int I = 0; I < OrdinaryCount; ++I) {
            Short.X.push_back(double(I) * LongCount / OrdinaryCount);
            Short.Y.push_back(20.0 * std::sin(I * 0.01 + S) + S * 5.0);
        }
        All.push_back(std::move(Short));
    }
    return All;
}

// A plain graph sampled from the summary as the chart view's graphs are (without their
// caching of the line for an unchanged key range): the summary's share of a frame, in the
// same plot as the plain graphs.
class TLodGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void getOptimizedLineData(QVector<QCPGraphData> *LineData, const QCPGraphDataContainer::const_iterator &Begin,
                              const QCPGraphDataContainer::const_iterator &End) const override
    {
        if (!FLine.Sample(mKeyAxis.data(), *mDataContainer, Begin, End, LineData))
            QCPGraph::getOptimizedLineData(LineData, Begin, End);
    }

private:
    mutable TLodLine FLine;
};

void FillPlot(QCustomPlot &Plot, const std::vector<TSeries> &Data, bool Summary, const QSize &Size)
{
    for (const TSeries &S : Data) {
        QCPGraph *Graph = Summary ? new TLodGraph(Plot.xAxis, Plot.yAxis) : Plot.addGraph();
        Graph->setAdaptiveSampling(true);
        QVector<QCPGraphData> Points(static_cast<qsizetype>(S.X.size()));
        for (std::size_t I = 0; I < S.X.size(); ++I)
            Points[static_cast<qsizetype>(I)] = QCPGraphData(S.X[I], S.Y[I]);
        Graph->data()->set(Points, true);
    }
    Plot.yAxis->setRange(-40, 80);
    Plot.resize(Size);
    Plot.show();
    QCoreApplication::processEvents();
}

double FirstFrameMs(QCustomPlot *Plot)
{
    return BenchFrames::FrameMs(Plot, QCPRange(0, LongCount));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const std::vector<TSeries> Data = MakeSeries();
    const std::vector<QCPRange> Ranges = BenchFrames::PanZoomRanges(0, LongCount, FramesPerZoom);

    TqxChartView View;
    for (const TSeries &S : Data)
        View.Model().AddLineSeries()->AddXYs(S.X.data(), S.Y.data(), static_cast<int>(S.X.size()));
    View.Model().LeftAxis().SetMinMax(-40, 80);
    View.resize(ChartSize);
    View.show();
    QCoreApplication::processEvents();
    View.SyncNow();

    // "--profile PART": only the chart view's frames of a pan at that part of the whole range
    // (0.01: a hundredth), many times, for a profiler to look at.
    if (argc > 2 && std::string(argv[1]) == "--profile") {
        const double Part = std::atof(argv[2]);
        std::vector<QCPRange> Pan;
        for (int Step = 0; Step < 2000; ++Step) {
            const double From = (LongCount - Part * LongCount) * (Step % 200) / 199.0;
            Pan.emplace_back(From, From + Part * LongCount);
        }
        std::printf("chart view, %g of the range: median frame %.2f ms\n", Part,
                    BenchFrames::MedianFrameMs(View.Plot(), Pan));
        return 0;
    }

    QCustomPlot Plain, WithSummary;
    FillPlot(Plain, Data, false, View.Plot()->size());
    FillPlot(WithSummary, Data, true, View.Plot()->size());

    const double ViewFirst = FirstFrameMs(View.Plot());
    const double PlainFirst = FirstFrameMs(&Plain);
    const double SummaryFirst = FirstFrameMs(&WithSummary);
    const double ViewMedian = BenchFrames::MedianFrameMs(View.Plot(), Ranges);
    const double PlainMedian = BenchFrames::MedianFrameMs(&Plain, Ranges);
    const double SummaryMedian = BenchFrames::MedianFrameMs(&WithSummary, Ranges);
    // The same frames by zoom (frames of one width are consecutive).
    struct TZoom {
        double Width, View, Plain, Summary;
    };
    std::vector<TZoom> ByZoom;
    for (std::size_t From = 0; From < Ranges.size(); From += FramesPerZoom) {
        const std::vector<QCPRange> Part(Ranges.begin() + From, Ranges.begin() + From + FramesPerZoom);
        ByZoom.push_back({Ranges[From].size(), BenchFrames::MedianFrameMs(View.Plot(), Part),
                          BenchFrames::MedianFrameMs(&Plain, Part), BenchFrames::MedianFrameMs(&WithSummary, Part)});
    }

    std::printf(
        "pan/zoom frames of a %d-point series with %d series of %d points, plot %dx%d, %zu frames at %zu zooms\n",
        LongCount, OrdinarySeries, OrdinaryCount, View.Plot()->width(), View.Plot()->height(), Ranges.size(),
        ByZoom.size());
    std::printf("  (chart view: the program's view, summary for the long series; plain: QCustomPlot, QCPGraph with\n"
                "   adaptive sampling; plain+summary: the same plain plot, its graphs sampled from the summary)\n");
    std::printf("  %-24s %12s %12s %15s %12s %12s\n", "", "chart view", "plain", "plain+summary", "view/plain",
                "summ/plain");
    const auto Line = [](const char *Name, double V, double P, double S) {
        std::printf("  %-24s %9.2f ms %9.2f ms %12.2f ms %12.3f %12.3f\n", Name, V, P, S, V / P, S / P);
    };
    Line("whole range, first", ViewFirst, PlainFirst, SummaryFirst);
    Line("median of all frames", ViewMedian, PlainMedian, SummaryMedian);
    for (const TZoom &Z : ByZoom) {
        const std::string Name = "median, " + std::to_string(static_cast<long long>(Z.Width)) + " keys wide";
        Line(Name.c_str(), Z.View, Z.Plain, Z.Summary);
    }
    std::printf("  goal, median <= 16 ms and <= 0.25 x plain: chart view %s, plain+summary %s\n",
                ViewMedian <= 16.0 && ViewMedian <= 0.25 * PlainMedian ? "met" : "not met",
                SummaryMedian <= 16.0 && SummaryMedian <= 0.25 * PlainMedian ? "met" : "not met");
    std::fflush(stdout);
    std::printf("uptime: %s\n", BenchUtil::Uptime().c_str());
    return 0;
}
