// The analysis library on small hand-made series whose answers can be worked out on paper
// (grids, correlations, p values from the closed forms of Student's t for 1, 2, 4 and 6 degrees
// of freedom, lags) and on generated series with a known answer (a sinusoid's frequency, an
// AR(1) process's persistence time). The comparison with NumPy and SciPy is reference.py's.
#include "qxAnalysis.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>

using namespace icecore::analysis;
using TValues = QList<double>;

namespace {

// NaN has two uses in the tables below: in a series it is a missing value, in a wanted result it
// means that the row does not check that number. Since NaN equals nothing, itself included, the
// tests ask for it with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The spans point into the lists and copy nothing, so X and Y must outlive the view. Temporaries
// will do only within the one expression that uses the view.
TSeriesView View(const TValues &X, const TValues &Y)
{
    return {std::span<const double>(X.constData(), static_cast<std::size_t>(X.size())),
            std::span<const double>(Y.constData(), static_cast<std::size_t>(Y.size()))};
}

TSeriesView View(const std::vector<double> &X, const std::vector<double> &Y)
{
    return {X, Y};
}

// The values come from repeated addition, so rounding builds up. The slack of 1e-12 keeps the last
// value when the sum lands just above it: 0.1 added three times gives 0.30000000000000004, which a
// plain comparison with 0.3 would drop. The value is kept as summed, not set to Last.
TValues Range(double First, double Last, double Step)
{
    TValues V;
    for (double X = First; X <= Last + 1e-12; X += Step)
        V << X;
    return V;
}

TValues Map(const TValues &X, double (*F)(double))
{
    TValues Y;
    for (double V : X)
        Y << F(V);
    return Y;
}

// The tolerance is absolute for wanted values up to 1 in size and relative above: at B = 1000 the
// default allows a difference of 1e-9. B is the wanted value, as it sets the scale. A NaN on
// either side gives false, so an unexpected NaN fails a check.
bool Near(double A, double B, double Tolerance = 1e-12)
{
    return std::fabs(A - B) <= Tolerance * std::max(1.0, std::fabs(B));
}

// Seventeen significant digits tell apart two doubles that differ in the last bit, so a failure
// message shows the difference that made it fail.
QString Text(const std::vector<double> &V)
{
    QStringList Parts;
    for (double X : V)
        Parts << QString::number(X, 'g', 17);
    return Parts.join(' ');
}

// A failed check returns from this helper, not from the test that called it, so the caller's later
// checks may still run and report. The sizes are compared first because the loop indexes Want by
// the positions of Got.
void CompareValues(const std::vector<double> &Got, const TValues &Want, const char *What)
{
    QVERIFY2(Got.size() == static_cast<std::size_t>(Want.size()), qPrintable(QString("%1: %2").arg(What, Text(Got))));
    for (std::size_t I = 0; I < Got.size(); ++I)
        QVERIFY2(Near(Got[I], Want[static_cast<qsizetype>(I)]),
                 qPrintable(QString("%1[%2]: %3").arg(What).arg(I).arg(Text(Got))));
}

// The error of F, or an empty text when it throws none.
template <class F> QString ErrorOf(F &&Run)
{
    // Exceptions not derived from EAnalysisError pass through to the test framework. The tests
    // look for a non-empty message in the text returned, so a call that throws nothing fails them
    // too.
    try {
        Run();
    } catch (const EAnalysisError &E) {
        return QString::fromUtf8(E.what());
    }
    return {};
}

// Reproducible numbers on every platform (the standard distributions are not).
struct TRandom {
    // The C++ standard fixes the sequence this engine gives for a seed, so the arithmetic below is
    // what must stay the same for the series to repeat.
    std::mt19937_64 Engine;
    explicit TRandom(unsigned Seed) : Engine(Seed) {}
    // The shift keeps the top 53 bits, as many as a double's mantissa holds, and the factor 2^-53
    // scales them without rounding. The result lies in [0, 1): 0 can occur, 1 cannot.
    double Uniform() { return static_cast<double>(Engine() >> 11) * 0x1.0p-53; }
    double Normal()
    {
        // The Box-Muller transform: two uniform numbers give one normal one, and the second that
        // the method could give is not used. Taking 1 - Uniform() puts U in (0, 1], so the
        // logarithm is not asked for 0. U is drawn before V; swapping the draws would change each
        // series generated from a seed.
        const double U = 1 - Uniform(), V = Uniform();
        return std::sqrt(-2 * std::log(U)) * std::cos(2 * std::numbers::pi * V);
    }
};

// The data tables hold a spacing as an int, and the tests cast it back.
enum class TSpacing { Even, Uneven, Clumped };

// N sample times from Offset on, of mean spacing 1.
std::vector<double> Times(TSpacing Spacing, std::size_t N, unsigned Seed, double Offset = 0)
{
    // The generator is local, so the times depend on the arguments alone and two calls with one
    // seed agree. The result ascends, which Ar1 needs. Tests that want another order reverse the
    // series afterwards.
    TRandom R(Seed);
    std::vector<double> X(N);
    double T = Offset;
    for (std::size_t I = 0; I < N; ++I) {
        X[I] = T;
        switch (Spacing) {
        case TSpacing::Even:
            T += 1;
            break;
        case TSpacing::Uneven:
            // An exponentially distributed gap of mean 1, as between random independent events.
            // The argument of the logarithm lies in (0, 1], so the gap is finite and not negative.
            T += -std::log(1 - R.Uniform());
            break;
        case TSpacing::Clumped: // bursts of close values with long gaps between
            // Nineteen gaps below 0.5, of mean 0.25, are followed by one of 10, so a burst of 20
            // values with its gap takes up about 14.75 units.
            T += I % 20 == 19 ? 10.0 : 0.5 * R.Uniform();
            break;
        }
    }
    return X;
}

// An AR(1) process of persistence time Tau (0: white noise) at the times X, unit variance.
std::vector<double> Ar1(const std::vector<double> &X, double Tau, unsigned Seed)
{
    // X must hold at least one value and must not descend. A negative gap would make A greater
    // than 1 and the square root below that of a negative number.
    TRandom R(Seed);
    std::vector<double> Y(X.size());
    // The first value is drawn with the variance the process keeps, so the series needs no run-in
    // before it is stationary.
    Y[0] = R.Normal();
    for (std::size_t I = 1; I < X.size(); ++I) {
        // The memory fades with the real gap between two times, which makes the process right for
        // uneven sampling. With Tau 5 and a gap of 1, A is exp(-0.2) = 0.819, and the new noise is
        // scaled by sqrt(1 - 0.670) = 0.574, which keeps the variance at 1.
        const double A = Tau > 0 ? std::exp(-(X[I] - X[I - 1]) / Tau) : 0.0;
        Y[I] = A * Y[I - 1] + std::sqrt(1 - A * A) * R.Normal();
    }
    return Y;
}

// P(|T| >= t) for Student's t with 1, 2, 4 or 6 degrees of freedom, from the closed forms with
// theta = atan(t / sqrt(df)).
double TwoSidedP(double T, int Df)
{
    // T must not be negative; callers pass a size. For T = sqrt 3 and one degree of freedom theta
    // is pi / 3 and the result 1/3; for T = 2 and two degrees the sine is sqrt(2/3) and the result
    // about 0.184.
    const double Theta = std::atan(T / std::sqrt(static_cast<double>(Df)));
    const double S = std::sin(Theta), C2 = std::cos(Theta) * std::cos(Theta);
    switch (Df) {
    case 1:
        return 1 - 2 * Theta / std::numbers::pi;
    case 2:
        return 1 - S;
    case 4:
        return 1 - S * (1 + C2 / 2);
    case 6:
        return 1 - S * (1 + C2 / 2 + 3 * C2 * C2 / 8);
    }
    // No closed form is given here for other degrees of freedom. Near is false for NaN, so a row
    // that asks for one fails.
    return NaN;
}

// A curve with no period, so that one shift alone brings two copies of it together.
double Curve(double X)
{
    return std::sin(0.3 * X) + 0.01 * X * X;
}

// What Curve shows at x this shows at x + 3, so a lag of +3 applied to the first series lays it on
// the second. It is a plain function because Map takes a function pointer, which a lambda with
// captures cannot become.
double CurveShifted3(double X)
{
    return Curve(X - 3);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the test of the same name, which then runs once per row, so the two names must match.
// The class has no fields: no test depends on what another left behind.
class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    void grid_data();
    void grid();
    void gridErrors_data();
    void gridErrors();
    void correlation_data();
    void correlation();
    void constantSeries();
    void lagScan_data();
    void lagScan();
    void lagScanMatchesGrids();
    void lagErrors_data();
    void lagErrors();
    void defaultFrequencies_data();
    void defaultFrequencies();
    void sinusoidPeak_data();
    void sinusoidPeak();
    void fastMatchesDirect_data();
    void fastMatchesDirect();
    void spectrumErrors_data();
    void spectrumErrors();
    void persistence_data();
    void persistence();
    void redNoiseLevelAndPeaks();
    void binMeans_data();
    void binMeans();
    void lagScanMatchesBinnedGrids();
    void surrogateLevel_data();
    void surrogateLevel();
    void surrogatesRepeatAndCancel();
    void spectrumSetupErrors_data();
    void spectrumSetupErrors();
};

void TestAnalysis::grid_data()
{
    QTest::addColumn<TValues>("xa");
    QTest::addColumn<TValues>("ya");
    QTest::addColumn<TValues>("xb");
    QTest::addColumn<TValues>("yb");
    QTest::addColumn<double>("step"); // 0: the default
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("wantStep");
    QTest::addColumn<TValues>("wantX");
    QTest::addColumn<TValues>("wantA");
    QTest::addColumn<TValues>("wantB");

    // The base case: A is y = 10x, sampled at whole x, and B is sampled halfway between. The
    // overlap runs from 0.5 to 3.5, the grid starts at its first point, and A is read off its line
    // as 5, 15, 25, 35. The rows that follow disturb the input in ways that must leave this answer
    // as it is.
    const TValues X4 = {0, 1, 2, 3, 4}, Y4 = {0, 10, 20, 30, 40};
    const TValues Xb = {0.5, 1.5, 2.5, 3.5}, Yb = {1, 2, 3, 4};
    const TValues GridX = {0.5, 1.5, 2.5, 3.5}, GridA = {5, 15, 25, 35};
    QTest::newRow("ascending") << X4 << Y4 << Xb << Yb << 0.0 << 0.0 << 1.0 << GridX << GridA << Yb;
    QTest::newRow("A descending") << TValues{4, 3, 2, 1, 0} << TValues{40, 30, 20, 10, 0} << Xb << Yb << 0.0 << 0.0
                                  << 1.0 << GridX << GridA << Yb;
    // The x and y values have to be sorted as pairs. Sorting x alone would leave B as 3, 1, 4, 2
    // where 1, 2, 3, 4 is wanted.
    QTest::newRow("B unsorted") << X4 << Y4 << TValues{2.5, 0.5, 3.5, 1.5} << TValues{3, 1, 4, 2} << 0.0 << 0.0 << 1.0
                                << GridX << GridA << Yb;
    // 10 and 30 at x = 2 are one value 20: taking either alone would bend the line.
    QTest::newRow("equal x averaged") << TValues{0, 1, 2, 2, 3, 4} << TValues{0, 10, 10, 30, 30, 40} << Xb << Yb << 0.0
                                      << 0.0 << 1.0 << GridX << GridA << Yb;
    // Without the value at x = 2 the line runs from 10 at 1 to 30 at 3 and still passes through 15
    // at 1.5 and 25 at 2.5. A's spacings become 1, 2, 1, whose median is still 1, so the default
    // step does not change either.
    QTest::newRow("missing y left out") << X4 << TValues{0, 10, NaN, 30, 40} << Xb << Yb << 0.0 << 0.0 << 1.0 << GridX
                                        << GridA << Yb;
    // The y of 999 belongs to the missing x. It would show up in the wanted values if the pair
    // were not dropped as a whole.
    QTest::newRow("missing x left out") << TValues{0, 1, NaN, 3, 4} << TValues{0, 10, 999, 30, 40} << Xb << Yb << 0.0
                                        << 0.0 << 1.0 << GridX << GridA << Yb;
    QTest::newRow("infinite y left out") << X4 << TValues{0, 10, Inf, 30, 40} << Xb << Yb << 0.0 << 0.0 << 1.0 << GridX
                                         << GridA << Yb;
    // A's median spacing is 1 and B's is 2. The coarser one sets the step, so 2 is wanted and each
    // second value of A appears on the grid.
    QTest::newRow("default: the larger median spacing")
        << Range(0, 8, 1) << Range(0, 80, 10) << TValues{0, 2, 4, 6, 8} << TValues{0, 2, 4, 6, 8} << 0.0 << 0.0 << 2.0
        << TValues{0, 2, 4, 6, 8} << TValues{0, 20, 40, 60, 80} << TValues{0, 2, 4, 6, 8};
    // Spacings 1, 3, 2, 4: the median of an even count is the mean of the middle two.
    QTest::newRow("median of four spacings")
        << Range(0, 10, 1) << Range(0, 100, 10) << TValues{0, 1, 4, 6, 10} << TValues{0, 1, 4, 6, 10} << 0.0 << 0.0
        << 2.5 << TValues{0, 2.5, 5, 7.5, 10} << TValues{0, 25, 50, 75, 100} << TValues{0, 2.5, 5, 7.5, 10};
    // 0.3 / 0.1 is 2.9999999999999996 in doubles: the point at the overlap's end is kept, at 0.3.
    QTest::newRow("last point on the overlap's end")
        << TValues{0, 0.1, 0.2, 0.3} << TValues{0, 1, 2, 3} << TValues{0, 0.1, 0.2, 0.3} << TValues{3, 2, 1, 0} << 0.1
        << 0.0 << 0.1 << TValues{0, 0.1, 0.2, 0.3} << TValues{0, 1, 2, 3} << TValues{3, 2, 1, 0};
    // The overlap is 0 to 4 and the points are 0, 1.5 and 3. The next would be 4.5, past the end,
    // so the grid stops 1 short of it and is not stretched to fit.
    QTest::newRow("step short of the overlap's end") << X4 << Y4 << X4 << TValues{4, 3, 2, 1, 0} << 1.5 << 0.0 << 1.5
                                                     << TValues{0, 1.5, 3} << TValues{0, 15, 30} << TValues{4, 2.5, 1};
    // The shift is added to A's x: A then spans 1.5 to 5.5. The grid is in B's x, so A keeps its
    // own sample values while B is interpolated between its whole x.
    QTest::newRow("A shifted") << X4 << Y4 << Range(0, 6, 1) << Range(0, 6, 1) << 0.0 << 1.5 << 1.0
                               << TValues{1.5, 2.5, 3.5, 4.5, 5.5} << TValues{0, 10, 20, 30, 40}
                               << TValues{1.5, 2.5, 3.5, 4.5, 5.5};
    // A now spans -1 to 3, and its first value falls before B starts. The grid runs from 0 to 3
    // and A's 10, first measured at x = 1, stands at 0.
    QTest::newRow("A shifted back") << X4 << Y4 << Range(0, 6, 1) << Range(0, 6, 1) << 0.0 << -1.0 << 1.0
                                    << TValues{0, 1, 2, 3} << TValues{10, 20, 30, 40} << TValues{0, 1, 2, 3};
}

void TestAnalysis::grid()
{
    QFETCH(TValues, xa);
    QFETCH(TValues, ya);
    QFETCH(TValues, xb);
    QFETCH(TValues, yb);
    QFETCH(double, step);
    QFETCH(double, shift);
    QFETCH(double, wantStep);
    QFETCH(TValues, wantX);
    QFETCH(TValues, wantA);
    QFETCH(TValues, wantB);

    const TCommonGrid G = MakeCommonGrid(View(xa, ya), View(xb, yb), step, shift);
    QCOMPARE(G.Step, wantStep);
    // A step of 0 asks for the default. The grid has to report that it chose the step itself, and
    // also which step it chose.
    QCOMPARE(G.DefaultStep, step == 0);
    QCOMPARE(G.Start, wantX.front());
    CompareValues(G.X, wantX, "x");
    QCOMPARE(G.X.back(), wantX.back()); // the end exactly, not a rounding past it
    CompareValues(G.A, wantA, "A");
    CompareValues(G.B, wantB, "B");
    QVERIFY2(G.Method.find(std::to_string(wantX.size()) + " points") != std::string::npos, G.Method.c_str());
}

void TestAnalysis::gridErrors_data()
{
    QTest::addColumn<TValues>("xa");
    QTest::addColumn<TValues>("ya");
    QTest::addColumn<TValues>("xb");
    QTest::addColumn<TValues>("yb");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("shift");
    QTest::addColumn<QString>("message");

    // The rows give a part of the message, enough to tell which check refused the input and, in
    // some rows, the numbers it reports.
    const TValues X = {0, 1, 2, 3}, Y = {1, 2, 4, 3};
    QTest::newRow("no overlap") << X << Y << TValues{5, 6, 7} << TValues{1, 2, 3} << 0.0 << 0.0
                                << "the series do not overlap in x: series A spans 0 to 3, series B 5 to 7";
    // A moves to 3.5 to 6.5 and B stays at 0 to 3, so the shift has to be applied before the
    // overlap is tested.
    QTest::newRow("shifted apart") << X << Y << X << Y << 0.0 << 3.5 << "do not overlap";
    QTest::newRow("touching ends") << X << Y << TValues{3, 4, 5} << TValues{1, 2, 3} << 0.0 << 0.0
                                   << "the overlap 3 to 3 holds 1 grid point at a step of 1, at least 3 needed";
    QTest::newRow("two grid points") << X << Y << TValues{2, 3, 4, 5} << TValues{1, 2, 3, 4} << 0.0 << 0.0
                                     << "holds 2 grid points";
    // The overlap is 0 to 3; at a step of 2 it holds the points 0 and 2, one fewer than needed.
    QTest::newRow("step above the overlap") << X << Y << X << Y << 2.0 << 0.0 << "holds 2 grid points";
    QTest::newRow("negative step") << X << Y << X << Y << -1.0 << 0.0
                                   << "grid step -1: a step must be a positive number";
    // NaN is neither above nor below 0, so a check written as "step <= 0" would let it through.
    // This row and the next hold the check to finite numbers. Zero is not among the errors because
    // it asks for the default.
    QTest::newRow("step not a number") << X << Y << X << Y << NaN << 0.0 << "a step must be a positive number";
    QTest::newRow("infinite step") << X << Y << X << Y << Inf << 0.0 << "a step must be a positive number";
    // An overlap of 3 at this step would need 300 million points, six times the bound.
    QTest::newRow("too many grid points") << X << Y << X << Y << 1e-8 << 0.0 << "more than 50000000 grid points";
    // The two values at x = 1 are merged before the count, so the message speaks of 1 value, not
    // 2.
    QTest::newRow("A one distinct x") << TValues{1, 1} << TValues{2, 3} << X << Y << 0.0 << 0.0
                                      << "series A: 1 value at distinct x";
    QTest::newRow("B all missing") << X << Y << X << TValues{NaN, NaN, NaN, NaN} << 0.0 << 0.0 << "series B: 0 values";
    QTest::newRow("lengths differ") << X << TValues{1, 2} << X << Y << 0.0 << 0.0
                                    << "series A: 4 x values but 2 y values";
    QTest::newRow("shift not a number") << X << Y << X << Y << 0.0 << NaN << "shift of series A";
}

void TestAnalysis::gridErrors()
{
    QFETCH(TValues, xa);
    QFETCH(TValues, ya);
    QFETCH(TValues, xb);
    QFETCH(TValues, yb);
    QFETCH(double, step);
    QFETCH(double, shift);
    QFETCH(QString, message);
    // The series themselves are built outside the analysis library, so the error text can come
    // only from making the grid.
    const QString Error = ErrorOf([&] { MakeCommonGrid(View(xa, ya), View(xb, yb), step, shift); });
    QVERIFY2(Error.contains(message), qPrintable(Error));
}

void TestAnalysis::correlation_data()
{
    QTest::addColumn<TValues>("a");
    QTest::addColumn<TValues>("b");
    QTest::addColumn<double>("r"); // NaN: not worked out
    QTest::addColumn<double>("rho1");
    QTest::addColumn<double>("rho2");
    QTest::addColumn<double>("nEff");
    QTest::addColumn<double>("p");

    // a = 1, 0, -1 has no lag-1 autocorrelation: n_eff = n.
    QTest::newRow("n 3, t = sqrt 3") << TValues{1, 0, -1} << TValues{0, 0, 1} << -std::sqrt(3.0) / 2 << 0.0 << -1.0 / 6
                                     << 3.0 << 1.0 / 3;
    // The means are 0 and 1/4, the sum of products is 1 and the sums of squares are 2 and 3/4, so
    // r = 1 / sqrt(1.5) = sqrt(2/3). With n_eff = 4 there are 2 degrees of freedom and t = r *
    // sqrt(2 / (1 - r^2)) = 2.
    QTest::newRow("n 4, t = 2") << TValues{1, 0, -1, 0} << TValues{1, 0, 0, 0} << std::sqrt(2.0 / 3) << 0.0 << -1.0 / 12
                                << 4.0 << TwoSidedP(2, 2);
    QTest::newRow("n 8, t = sqrt 6") << TValues{1, 0, -1, 0, 1, 0, -1, 0} << TValues{1, 1, 0, 0, 1, 1, 0, 0}
                                     << std::sqrt(0.5) << 0.0 << 0.125 << 8.0 << TwoSidedP(std::sqrt(6.0), 6);
    // Autocorrelations of opposite signs would give n_eff above n: n it is.
    QTest::newRow("n_eff held at n") << TValues{1, -1, 1, -1, 1, -1} << TValues{1, 2, 3, 4, 5, 7}
                                     << -4 / std::sqrt(140.0) << -5.0 / 6 << 92.0 / 210 << 6.0
                                     << TwoSidedP(8 / std::sqrt(124.0), 4);
    // Deviations -2 to 2 give a lag-1 autocorrelation of 4 / 10 = 0.4 for both series. Then n_eff
    // = 5 * (1 - 0.16) / (1 + 0.16) = 4.2 / 1.16, about 3.62. A perfect correlation makes t
    // infinite, so p must come out as 0 and not as NaN.
    QTest::newRow("r = 1") << TValues{1, 2, 3, 4, 5} << TValues{3, 5, 7, 9, 11} << 1.0 << 0.4 << 0.4 << 4.2 / 1.16
                           << 0.0;
    QTest::newRow("r = -1") << TValues{1, 2, 3, 4, 5} << TValues{11, 9, 7, 5, 3} << -1.0 << 0.4 << 0.4 << 4.2 / 1.16
                            << 0.0;
    // Smooth series persist over most of their length: n_eff would fall below 3.
    TValues HalfCosine, Ramp;
    for (int K = 0; K < 20; ++K) {
        HalfCosine << std::cos(std::numbers::pi * K / 19);
        Ramp << K;
    }
    // Only the lower bound on n_eff is of interest here. The other wants are NaN, and the test
    // then works out p from the r it got.
    QTest::newRow("n_eff held at 3") << HalfCosine << Ramp << NaN << NaN << NaN << 3.0 << NaN;
}

void TestAnalysis::correlation()
{
    QFETCH(TValues, a);
    QFETCH(TValues, b);
    QFETCH(double, r);
    QFETCH(double, rho1);
    QFETCH(double, rho2);
    QFETCH(double, nEff);
    QFETCH(double, p);

    // The grid is filled by hand so that the correlation is tested apart from the gridding. X is
    // given its length but no real values: the wanted numbers follow from A and B and their order
    // alone.
    TCommonGrid G;
    G.A.assign(a.begin(), a.end());
    G.B.assign(b.begin(), b.end());
    G.X.resize(G.A.size());
    const TCorrelation C = Correlate(G);
    QCOMPARE(C.N, static_cast<std::size_t>(a.size()));
    if (!std::isnan(r)) {
        QVERIFY2(Near(C.R, r), qPrintable(QString::number(C.R, 'g', 17)));
        QVERIFY(Near(C.R2, r * r));
    }
    // The mark on rho1 switches off the check of both autocorrelations, so a row has to give both
    // or neither.
    if (!std::isnan(rho1))
        QVERIFY2(Near(C.Rho1, rho1) && Near(C.Rho2, rho2),
                 qPrintable(QString("%1 %2").arg(C.Rho1, 0, 'g', 17).arg(C.Rho2, 0, 'g', 17)));
    QVERIFY2(Near(C.NEff, nEff), qPrintable(QString::number(C.NEff, 'g', 17)));
    // A row may leave p as NaN only if its n_eff is 3. The other branch takes one degree of
    // freedom for granted, where t is |r| / sqrt(1 - r^2) with no further factor.
    if (!std::isnan(p))
        QVERIFY2(Near(C.P, p, 1e-10), qPrintable(QString::number(C.P, 'g', 17)));
    else // n_eff 3: one degree of freedom
        QVERIFY(Near(C.P, TwoSidedP(std::fabs(C.R) / std::sqrt(1 - C.R2), 1), 1e-10));
}

void TestAnalysis::constantSeries()
{
    // A constant series has no variance, and r would be 0 divided by 0. The library has to say so,
    // and to name the series concerned, which is why the same data is tried again with A and B
    // swapped.
    TCommonGrid G;
    G.X = {0, 1, 2, 3};
    G.A = {1, 2, 3, 5};
    G.B = {2, 2, 2, 2};
    QCOMPARE(ErrorOf([&] { Correlate(G); }), QString("series B is constant on the common grid: no correlation"));
    std::swap(G.A, G.B);
    QCOMPARE(ErrorOf([&] { Correlate(G); }), QString("series A is constant on the common grid: no correlation"));
    G.B.pop_back();
    QVERIFY(!ErrorOf([&] { Correlate(G); }).isEmpty());

    // A lag scan leaves such lags without r: with no other lag, that is an error.
    const TValues X = Range(0, 10, 1), Y = Map(X, Curve), Flat(X.size(), 4.0);
    // A lag shifts A but does not change B's values, so B is flat at each of the five lags from -2
    // to 2 and no r is left to choose the best from.
    QVERIFY(ErrorOf([&] { ScanLags(View(X, Y), View(X, Flat), 0, -2, 2, 1); }).contains("with both varying"));
}

// The wanted count is (last - first) / step + 1, here 11, 1, 7 and 7. Where the range does not
// reach 3, as with -0.3 to 0.3, the best lag is its end nearest to 3. In the last row the lags
// -150, -100, 100 and 150 have no r.
void TestAnalysis::lagScan_data()
{
    QTest::addColumn<double>("lagMin");
    QTest::addColumn<double>("lagMax");
    QTest::addColumn<double>("lagStep");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("lastLag");
    QTest::addColumn<int>("withoutR");   // lags whose overlap holds fewer than 3 points
    QTest::addColumn<double>("bestLag"); // NaN: not worked out

    // B is A's curve 3 units later: A shifted by 3 lies on it, r = 1.
    QTest::newRow("lags -5..5") << -5.0 << 5.0 << 1.0 << 11 << 5.0 << 0 << 3.0;
    QTest::newRow("one lag") << 3.0 << 3.0 << 1.0 << 1 << 3.0 << 0 << 3.0;
    // 0.6 / 0.1 is 5.999999999999999 in doubles: the last lag is kept, at 0.3.
    QTest::newRow("last lag by rounding") << -0.3 << 0.3 << 0.1 << 7 << 0.3 << 0 << 0.3;
    // Shifts of 100 leave one common point, 150 none.
    QTest::newRow("lags past the overlap") << -150.0 << 150.0 << 50.0 << 7 << 150.0 << 4 << NaN;
}

void TestAnalysis::lagScan()
{
    QFETCH(double, lagMin);
    QFETCH(double, lagMax);
    QFETCH(double, lagStep);
    QFETCH(int, count);
    QFETCH(double, lastLag);
    QFETCH(int, withoutR);
    QFETCH(double, bestLag);

    const TValues X = Range(0, 100, 1);
    const TValues Ya = Map(X, Curve), Yb = Map(X, CurveShifted3);
    // The step of 0 gives the default, 1, the spacing of both series; the formula for the wanted
    // point counts below relies on it.
    const TLagScan S = ScanLags(View(X, Ya), View(X, Yb), 0, lagMin, lagMax, lagStep);
    QCOMPARE(S.Step, 1.0);
    QCOMPARE(S.Points.size(), static_cast<std::size_t>(count));
    QCOMPARE(S.Points.front().Lag, lagMin);
    QCOMPARE(S.Points.back().Lag, lastLag);
    int Without = 0;
    for (const TLagPoint &L : S.Points) {
        // A lag without r must report a count of 0, even where, as at 100, one grid point is still
        // shared.
        QCOMPARE(std::isnan(L.R), L.N == 0);
        // At lag 5 the overlap is 5 to 100 and holds 96 points. At lag 0.3 it is 99.7 long and
        // holds 100. The small slack in the wanted count keeps a length that rounds to just below
        // a whole number from losing a point.
        if (std::isnan(L.R))
            ++Without;
        else // the overlap of [lag, 100 + lag] and [0, 100] at a step of 1
            QCOMPARE(L.N, static_cast<std::size_t>(std::floor(100 - std::fabs(L.Lag) + 1e-9)) + 1);
        QVERIFY(std::isnan(L.R) || L.R <= S.RBestLag);
    }
    QCOMPARE(Without, withoutR);
    // The best lag is known where the range ends before 3 as well, but r = 1 holds only at 3,
    // where the two curves coincide.
    if (!std::isnan(bestLag)) {
        QVERIFY2(Near(S.BestLag, bestLag), qPrintable(QString::number(S.BestLag, 'g', 17)));
        if (bestLag == 3.0)
            QVERIFY(Near(S.RBestLag, 1.0));
    }
}

// Each lag's r and point count as the grid and correlation of that one shift give them, on
// uneven series with equal x, gaps and a descending order, at lags where either series opens
// the overlap and where the overlap ends on a grid point or between two.
void TestAnalysis::lagScanMatchesGrids()
{
    // A starts at 100 and B at 95, so within the scanned lags each of them gets its turn at
    // opening the overlap. The seeds differ so that times and values are unrelated.
    std::vector<double> Xa = Times(TSpacing::Uneven, 700, 41, 100), Xb = Times(TSpacing::Clumped, 500, 42, 95);
    std::vector<double> Ya = Ar1(Xa, 5, 43), Yb = Ar1(Xb, 8, 44);
    // The series are disturbed after Ar1 has run, because Ar1 needs ascending times and a NaN in
    // its output would not be passed on. Copying the later time onto the earlier one makes two
    // equal x without breaking the order.
    Xa[10] = Xa[11];
    Ya[200] = NaN;
    // Only x is reversed, so each y now goes with another x. That does not matter for this test:
    // the scan and the single grids are given the same pairs, and only their agreement is checked.
    std::reverse(Xb.begin(), Xb.end());
    // The steps are the default, a fine one that is no round number, and a coarse one. Each is
    // scanned at 17 lags, 7.3 apart, so most shifts put A's samples off the grid points.
    for (const double Step : {0.0, 0.37, 2.0}) {
        const TLagScan S = ScanLags(View(Xa, Ya), View(Xb, Yb), Step, -60, 60, 7.3);
        for (const TLagPoint &L : S.Points) {
            // The step passed is the one the scan reports, not the 0 it may have been given, so
            // both sides work on the same grid. Near is false for NaN, so this also requires an r
            // at each lag.
            const TCommonGrid G = MakeCommonGrid(View(Xa, Ya), View(Xb, Yb), S.Step, L.Lag);
            QCOMPARE(L.N, G.X.size());
            QVERIFY2(Near(L.R, Correlate(G).R, 1e-11),
                     qPrintable(QString("step %1, lag %2: %3").arg(Step).arg(L.Lag).arg(L.R, 0, 'g', 17)));
        }
    }
}

void TestAnalysis::lagErrors_data()
{
    QTest::addColumn<double>("lagMin");
    QTest::addColumn<double>("lagMax");
    QTest::addColumn<double>("lagStep");
    QTest::addColumn<QString>("message");
    QTest::newRow("step 0") << -5.0 << 5.0 << 0.0 << "lags from -5 to 5 in steps of 0: the lags need";
    QTest::newRow("negative step") << -5.0 << 5.0 << -1.0 << "a step above 0";
    QTest::newRow("first above last") << 5.0 << -5.0 << 1.0 << "a first lag not above the last";
    // Comparisons with NaN are false, so a test for "first above last" alone would accept it.
    QTest::newRow("not a number") << NaN << 5.0 << 1.0 << "lags from nan";
    // The range holds 20,000,001 lags, twenty times the bound.
    QTest::newRow("too many lags") << -1e7 << 1e7 << 1.0 << "are more than 1000000 lags";
    QTest::newRow("no lag overlaps") << 500.0 << 600.0 << 10.0 << "no lag from 500 to 600 leaves";
    // Neither number is over its own bound here: 400,001 lags are below a million, and 10,001
    // points are a modest grid. It is their product that is refused.
    QTest::newRow("too much work") << -50000.0 << 50000.0 << 0.25
                                   << "400001 lags of up to 10001 grid points each are too much work";
}

void TestAnalysis::lagErrors()
{
    QFETCH(double, lagMin);
    QFETCH(double, lagMax);
    QFETCH(double, lagStep);
    QFETCH(QString, message);
    const TValues X = Range(0, 100, 1), Y = Map(X, Curve);
    // A lag step of 0.25 marks the row on too much work, which needs a fine grid: 100 / 0.01 + 1 =
    // 10,001 points. A new row with a lag step of 0.25 would get this grid step as well.
    const double Step = lagStep == 0.25 ? 0.01 : 0.0;
    const QString Error = ErrorOf([&] { ScanLags(View(X, Y), View(X, Y), Step, lagMin, lagMax, lagStep); });
    QVERIFY2(Error.contains(message), qPrintable(Error));
}

void TestAnalysis::defaultFrequencies_data()
{
    QTest::addColumn<TValues>("x");
    QTest::addColumn<TValues>("y");
    QTest::addColumn<double>("ofac");
    QTest::addColumn<double>("hifac");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("df");

    // The frequency step is 1 / (ofac * span), so ofac 4 gives 1 / 40 = 0.025. The frequencies run
    // up to hifac times the average Nyquist frequency, which makes ofac * hifac * n / 2 = 10 of
    // them.
    const TValues X = {0, 1, 3, 6, 10}, Y = {1, 3, 2, 5, 4};
    // 5 values over 10: the average Nyquist frequency is 5 / 20 = 0.25.
    QTest::newRow("ofac 4") << X << Y << 4.0 << 1.0 << 10 << 0.025;
    // The step is 1 / 20 = 0.05 and the upper limit 3 * 0.25 = 0.75, which gives 15 frequencies.
    QTest::newRow("ofac 2, hifac 3") << X << Y << 2.0 << 3.0 << 15 << 0.05;
    // Here 0.25 / 0.1 is 2.5, and the half is dropped: the last frequency, 0.2, stays below the
    // limit.
    QTest::newRow("count rounded down") << X << Y << 1.0 << 1.0 << 2 << 0.1;
    QTest::newRow("descending") << TValues{10, 6, 3, 1, 0} << Y << 4.0 << 1.0 << 10 << 0.025;
    // Six values were passed, but the two at x = 1 count as one. Counting six would give 12
    // frequencies.
    QTest::newRow("equal x counted once")
        << TValues{0, 1, 1, 3, 6, 10} << TValues{1, 3, 4, 2, 5, 4} << 4.0 << 1.0 << 10 << 0.025;
    QTest::newRow("missing value left out")
        << TValues{0, 1, 2, 3, 6, 10} << TValues{1, 3, NaN, 2, 5, 4} << 4.0 << 1.0 << 10 << 0.025;
    // More than four million frequencies: only memory bounds them.
    QTest::newRow("4,000,010 frequencies") << X << Y << 1600004.0 << 1.0 << 4000010 << 1 / 16000040.0;
}

void TestAnalysis::defaultFrequencies()
{
    QFETCH(TValues, x);
    QFETCH(TValues, y);
    QFETCH(double, ofac);
    QFETCH(double, hifac);
    QFETCH(int, count);
    QFETCH(double, df);
    const std::vector<double> F = DefaultFrequencies(View(x, y), ofac, hifac);
    QCOMPARE(F.size(), static_cast<std::size_t>(count));
    // The first frequency is one step, not 0, since a series without its mean has nothing at
    // frequency 0. Other tests read the step from the first element for this reason.
    for (std::size_t K = 0; K < F.size(); ++K)
        QVERIFY(Near(F[K], static_cast<double>(K + 1) * df));
    // The fast method has to choose the very same frequencies. Comparing the vectors allows no
    // rounding difference, and the check runs for the row with four million frequencies as well.
    const TPeriodogram Fast = LombScargleFast(View(x, y), ofac, hifac);
    QCOMPARE(Fast.Frequency, F);
}

void TestAnalysis::sinusoidPeak_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<double>("f0");

    QTest::newRow("even") << int(TSpacing::Even) << false << 1.0 / 16;
    QTest::newRow("uneven") << int(TSpacing::Uneven) << false << 0.0371;
    // The test adds a partner to each of the 400 times, so 800 values lie over about 400 units and
    // their average Nyquist frequency is about 1. The sinusoid at 0.83 is still below it.
    QTest::newRow("uneven, near the average Nyquist frequency") << int(TSpacing::Uneven) << false << 0.83;
    QTest::newRow("clumped") << int(TSpacing::Clumped) << false << 0.047;
    QTest::newRow("descending") << int(TSpacing::Uneven) << true << 0.0371;
}

void TestAnalysis::sinusoidPeak()
{
    QFETCH(int, spacing);
    QFETCH(bool, descending);
    QFETCH(double, f0);

    // A sinusoid about 10 whose values sum to 0 about 10: at 400 even times, 25 whole periods;
    // at uneven times, each time with its partner half a period later. Removing the mean then
    // leaves the sinusoid alone, which explains all of the variance at its frequency.
    std::vector<double> X = Times(TSpacing(spacing), 400, 11, 1000);
    if (TSpacing(spacing) != TSpacing::Even) {
        const std::size_t N = X.size();
        // N was read before the loop because X grows within it. Half a period later the sine has
        // the opposite sign, so each pair sums to twice the offset of 10. The partners fall among
        // the original times, and the list has to be sorted again.
        for (std::size_t I = 0; I < N; ++I)
            X.push_back(X[I] + 0.5 / f0);
        std::sort(X.begin(), X.end());
    }
    std::vector<double> Y(X.size());
    for (std::size_t I = 0; I < X.size(); ++I)
        Y[I] = 10 + 2.5 * std::sin(2 * std::numbers::pi * f0 * (X[I] - 1000) + 0.7);
    // Both lists are reversed, so each value keeps its time. The sinusoid is the same one and must
    // give the same peak.
    if (descending) {
        std::reverse(X.begin(), X.end());
        std::reverse(Y.begin(), Y.end());
    }
    const TSeriesView S = View(X, Y);

    // The power is a share of the variance: 1 at f0, where the sinusoid explains all of it, and
    // below one half at the two frequencies well away from it.
    const std::vector<double> AtF0 = {f0 / 3, f0, 1.5 * f0};
    const TPeriodogram Direct = LombScargleDirect(S, AtF0);
    QVERIFY2(std::fabs(Direct.Power[1] - 1) <= 1e-10, qPrintable(QString::number(Direct.Power[1], 'g', 17)));
    QVERIFY(Direct.Power[0] < 0.5 && Direct.Power[2] < 0.5);

    // The fast method on a grid through f0, and on the default grid, where the peak is the
    // frequency nearest f0.
    const std::vector<double> Default = DefaultFrequencies(S);
    // The first default frequency is one step, so it serves as the step. The grid starts 7 steps
    // below f0, which puts f0 at index 7, in the middle of the 15 frequencies, and that is where
    // the greatest power is expected.
    const double Df = Default[0];
    const TPeriodogram Fast = LombScargleFast(S, f0 - 7 * Df, Df, 15);
    QVERIFY2(std::fabs(Fast.Power[7] - 1) <= 1e-4, qPrintable(QString::number(Fast.Power[7], 'g', 17)));
    QCOMPARE(std::max_element(Fast.Power.begin(), Fast.Power.end()) - Fast.Power.begin(), 7);

    const TPeriodogram OnDefault = LombScargleFast(S);
    QVERIFY(f0 <= Default.back());
    const auto Peak = std::max_element(OnDefault.Power.begin(), OnDefault.Power.end()) - OnDefault.Power.begin();
    // The nearest point of a regular grid is at most half a step away. Since f0 need not be on the
    // default grid, the power found there may be a little below 1, hence the looser bound of 0.9.
    QVERIFY2(std::fabs(OnDefault.Frequency[static_cast<std::size_t>(Peak)] - f0) <= Df / 2,
             qPrintable(QString::number(OnDefault.Frequency[static_cast<std::size_t>(Peak)])));
    QVERIFY(OnDefault.Power[static_cast<std::size_t>(Peak)] > 0.9);
}

void TestAnalysis::fastMatchesDirect_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("offset"); // of the times
    QTest::addColumn<double>("tau");    // red noise; 0: white
    QTest::addColumn<double>("ofac");
    QTest::addColumn<double>("hifac");

    QTest::newRow("white noise, uneven") << int(TSpacing::Uneven) << 1500 << 0.0 << 0.0 << 4.0 << 1.0;
    QTest::newRow("red noise, uneven, hifac 2") << int(TSpacing::Uneven) << 1500 << 0.0 << 5.0 << 4.0 << 2.0;
    QTest::newRow("red noise, even") << int(TSpacing::Even) << 1000 << 0.0 << 3.0 << 4.0 << 1.0;
    QTest::newRow("clumped, hifac 4") << int(TSpacing::Clumped) << 800 << 0.0 << 2.0 << 2.0 << 4.0;
    // At x near 400,000 a frequency of 0.5 has gone through some 200,000 cycles. This row shows
    // whether the phases keep their accuracy when the series lies far from 0.
    QTest::newRow("far from 0 (ages in years)") << int(TSpacing::Uneven) << 1000 << 4.0e5 << 4.0 << 4.0 << 1.0;
    // With ofac 4 and hifac 1, five values give only 10 frequencies, the smallest case in the
    // table.
    QTest::newRow("five values") << int(TSpacing::Uneven) << 5 << 0.0 << 0.0 << 4.0 << 1.0;
    QTest::newRow("ofac 1") << int(TSpacing::Uneven) << 1000 << 0.0 << 1.0 << 1.0 << 1.0;
}

void TestAnalysis::fastMatchesDirect()
{
    QFETCH(int, spacing);
    QFETCH(int, n);
    QFETCH(double, offset);
    QFETCH(double, tau);
    QFETCH(double, ofac);
    QFETCH(double, hifac);

    const std::vector<double> X = Times(TSpacing(spacing), static_cast<std::size_t>(n), 5, offset);
    const std::vector<double> Y = Ar1(X, tau, 6);
    const TPeriodogram Fast = LombScargleFast(View(X, Y), ofac, hifac);
    // The direct sums are taken at the frequencies the fast method chose, so the powers can be
    // compared by index. The largest difference decides. As the power is at most 1, the bound of
    // 1e-4 is an absolute one.
    const TPeriodogram Direct = LombScargleDirect(View(X, Y), Fast.Frequency);
    double Worst = 0;
    for (std::size_t K = 0; K < Fast.Power.size(); ++K)
        Worst = std::max(Worst, std::fabs(Fast.Power[K] - Direct.Power[K]));
    QVERIFY2(Worst <= 1e-4, qPrintable(QString::number(Worst)));

    // A frequency grid that starts off the multiples of its step, and one that starts on a
    // far multiple (both read from complex transforms).
    const double Df = Fast.Frequency[0];
    // The first start lies between the second and third multiples of the step, the second on the
    // multiple 3000. The fast method must not assume that its grid starts at one step, as the
    // default one does.
    for (const double F0 : {2.37 * Df, 3000 * Df}) {
        // At most 300 frequencies are taken, which bounds the work of the direct sums. The row of
        // five values has only 10 to give.
        const std::size_t Count = std::min<std::size_t>(Fast.Frequency.size(), 300);
        const TPeriodogram Grid = LombScargleFast(View(X, Y), F0, Df, Count);
        const TPeriodogram Exact = LombScargleDirect(View(X, Y), Grid.Frequency);
        QCOMPARE(Grid.Frequency.size(), Count);
        QVERIFY(Near(Grid.Frequency.back(), F0 + static_cast<double>(Count - 1) * Df));
        for (std::size_t K = 0; K < Count; ++K)
            QVERIFY2(std::fabs(Grid.Power[K] - Exact.Power[K]) <= 1e-4,
                     qPrintable(QString("%1: %2 %3").arg(K).arg(Grid.Power[K]).arg(Exact.Power[K])));
    }
}

void TestAnalysis::spectrumErrors_data()
{
    QTest::addColumn<TValues>("x");
    QTest::addColumn<TValues>("y");
    QTest::addColumn<int>("call");     // 0 default frequencies, 1 direct, 2 fast grid, 3 spectrum, 4 direct
    QTest::addColumn<double>("value"); // ofac; the frequency; the grid's step; ofac; the frequencies' count
    QTest::addColumn<QString>("message");

    const TValues X = {0, 1, 2, 3, 5}, Y = {1, 3, 2, 5, 4};
    // The values at x = 1 are merged first, which leaves two where three are needed.
    QTest::newRow("two values") << TValues{0, 1, 1} << TValues{1, 2, 3} << 0 << 4.0
                                << "series: 2 values at distinct x (missing values left out), at least 3 needed";
    // Removing the mean leaves nothing, and the power, a share of the variance, would be 0 divided
    // by 0.
    QTest::newRow("values all equal") << X << TValues{2, 2, 2, 2, 2} << 1 << 0.1
                                      << "series: all 5 values are equal: no spectrum";
    QTest::newRow("ofac 0") << X << Y << 0 << 0.0 << "both must be positive numbers";
    QTest::newRow("ofac not a number") << X << Y << 3 << NaN << "both must be positive numbers";
    // The value goes in as the second frequency, after a valid 0.05, so the check has to look past
    // the first one.
    QTest::newRow("negative frequency") << X << Y << 1 << -0.1 << "frequency -0.1: frequencies must be numbers >= 0";
    QTest::newRow("frequency step 0") << X << Y << 2 << 0.0 << "the step above 0";
    // 100,001 values at 10,000 frequencies: refused before any sum.
    const TValues Many = Range(0, 100000, 1);
    // The direct method needs a term for each value at each frequency, here about a billion. The
    // value column holds the number of frequencies in this row.
    QTest::newRow("direct sums too many") << Many << Map(Many, Curve) << 4 << 10000.0
                                          << "100001 values at 10000 frequencies are too many for the direct sums";
    // These points lie on y = 2x + 1. They are not all equal, so the check for a constant series
    // does not catch them, but nothing is left once the line is taken away.
    QTest::newRow("a straight line") << X << TValues{1, 3, 5, 7, 11} << 3 << 4.0
                                     << "the values lie on a straight line: no red noise can be fitted";
}

void TestAnalysis::spectrumErrors()
{
    QFETCH(TValues, x);
    QFETCH(TValues, y);
    QFETCH(int, call);
    QFETCH(double, value);
    QFETCH(QString, message);
    const QString Error = ErrorOf([&] {
        // The call column picks the function under test, because the rows share one kind of data
        // but not one signature. A number without a case of its own runs the full spectrum, as 3
        // does.
        switch (call) {
        case 0:
            DefaultFrequencies(View(x, y), value);
            break;
        case 1: {
            const std::vector<double> F = {0.05, value};
            LombScargleDirect(View(x, y), F);
            break;
        }
        case 2:
            LombScargleFast(View(x, y), 0.1, value, 10);
            break;
        case 4:
            // All the frequencies are the same valid 0.01, so their number is the one thing that
            // can be refused.
            LombScargleDirect(View(x, y), std::vector<double>(static_cast<std::size_t>(value), 0.01));
            break;
        default:
            AnalyseSpectrum(View(x, y), value);
        }
    });
    QVERIFY2(Error.contains(message), qPrintable(Error));
}

void TestAnalysis::persistence_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<double>("tau");   // 0: white noise
    QTest::addColumn<double>("scale"); // of the times: the estimate is in the caller's units

    QTest::newRow("tau 2, uneven") << int(TSpacing::Uneven) << 2.0 << 1.0;
    QTest::newRow("tau 5, even") << int(TSpacing::Even) << 5.0 << 1.0;
    QTest::newRow("tau 0.7, uneven") << int(TSpacing::Uneven) << 0.7 << 1.0;
    QTest::newRow("tau 3 kyr, in years") << int(TSpacing::Uneven) << 3.0 << 1000.0;
    QTest::newRow("white noise") << int(TSpacing::Uneven) << 0.0 << 1.0;
}

void TestAnalysis::persistence()
{
    QFETCH(int, spacing);
    QFETCH(double, tau);
    QFETCH(double, scale);

    std::vector<double> X = Times(TSpacing(spacing), 5000, 21);
    std::vector<double> Y = Ar1(X, tau, 22);
    // The times are scaled after the values were made, so the series itself is unchanged and its
    // persistence time grows by the same factor. With tau 3 and scale 1000 the estimate should be
    // near 3000, and it is divided by the scale before the comparison.
    for (double &V : X)
        V *= scale;
    const TPersistence P = EstimatePersistence(View(X, Y));
    QVERIFY(Near(P.MeanSpacing, (X.back() - X.front()) / static_cast<double>(X.size() - 1)));
    // White noise has no persistence time to compare with, so only the correlation over a mean
    // spacing is checked, and the test ends before the checks that need a tau.
    if (tau == 0) {
        QVERIFY2(P.Rho < 0.05, qPrintable(QString::number(P.Rho)));
        return;
    }
    // The estimate comes from one random series of 5000 values and so has an error of its own. The
    // bound of 15 % accepts 1.7 to 2.3 for a tau of 2.
    QVERIFY2(std::fabs(P.Tau / scale - tau) <= 0.15 * tau, qPrintable(QString::number(P.Tau / scale)));
    // Rho is the correlation left after one mean spacing. For tau 5 and a spacing of 1 that is
    // exp(-0.2), about 0.82.
    QVERIFY(Near(P.Rho, std::exp(-P.MeanSpacing / P.Tau)));
    QVERIFY(!P.WhiteNoise && !P.RandomWalk);
}

void TestAnalysis::redNoiseLevelAndPeaks()
{
    // A 41-unit cycle in red noise, unevenly sampled over about 1500 units.
    const std::vector<double> X = Times(TSpacing::Uneven, 1500, 31);
    // The noise has variance 1 and the cycle added to it 1.5 * 1.5 / 2 = 1.125, so the cycle
    // carries about half of the total, gathered at one frequency. It should be the strongest peak.
    std::vector<double> Y = Ar1(X, 2, 32);
    for (std::size_t I = 0; I < X.size(); ++I)
        Y[I] += 1.5 * std::sin(2 * std::numbers::pi * X[I] / 41);
    const TSpectrum S = AnalyseSpectrum(View(X, Y));

    const std::size_t K = S.Curve.Frequency.size();
    QCOMPARE(S.Curve.Frequency, DefaultFrequencies(View(X, Y)));
    QCOMPARE(S.RedNoise.size(), K);
    QCOMPARE(S.Level95.size(), K);
    const double Df = S.Curve.Frequency[0];
    QVERIFY(!S.Peaks.empty());
    // The cycle's frequency need not be on the grid, and the noise can move the maximum a little,
    // so one whole step of difference is allowed.
    QVERIFY2(std::fabs(S.Peaks[0].Frequency - 1.0 / 41) <= Df, qPrintable(QString::number(S.Peaks[0].Period)));
    QVERIFY(Near(S.Peaks[0].Period, 1 / S.Peaks[0].Frequency));
    QVERIFY(S.Tau > 0 && Near(S.Rho, std::exp(-(X.back() - X.front()) / static_cast<double>(X.size() - 1) / S.Tau)));

    // The 95 % point of chi-squared with 2 degrees of freedom, over 2, is -ln 0.05.
    const double Factor = -std::log(0.05);
    for (std::size_t I = 0; I < K; ++I)
        QVERIFY(Near(S.Level95[I], S.RedNoise[I] * Factor, 1e-10));
    // The red noise has the periodogram's mean; being AR(1), it falls with frequency up to the
    // Nyquist frequency of the mean spacing (and rises again past it, where the default
    // frequencies may end).
    const double MeanRed = std::accumulate(S.RedNoise.begin(), S.RedNoise.end(), 0.0) / static_cast<double>(K);
    const double MeanPower = std::accumulate(S.Curve.Power.begin(), S.Curve.Power.end(), 0.0) / static_cast<double>(K);
    QVERIFY(Near(MeanRed, MeanPower, 1e-10));
    // This takes n - 1 gaps over the span, the Nyquist frequency of the mean spacing. The default
    // frequencies run up to n / (2 * span), slightly higher, so the loop needs its second
    // condition to stop where the red noise may turn.
    const double Nyquist = (static_cast<double>(X.size()) - 1) / (2 * (X.back() - X.front()));
    for (std::size_t I = 1; I < K && S.Curve.Frequency[I] <= Nyquist; ++I)
        QVERIFY(S.RedNoise[I] < S.RedNoise[I - 1]);

    // Every peak is a local maximum above its level, strongest first, and every local maximum
    // above its level is a peak.
    std::size_t Maxima = 0;
    // The comparison is strict on the left only, so a flat top of two equal powers counts once, at
    // its first point. The two ends are left out because they lack a neighbour.
    for (std::size_t I = 1; I + 1 < K; ++I)
        if (S.Curve.Power[I] > S.Curve.Power[I - 1] && S.Curve.Power[I] >= S.Curve.Power[I + 1] &&
            S.Curve.Power[I] > S.Level95[I])
            ++Maxima;
    const bool Ends = (S.Curve.Power[0] > S.Curve.Power[1] && S.Curve.Power[0] > S.Level95[0]) ||
                      (S.Curve.Power[K - 1] > S.Curve.Power[K - 2] && S.Curve.Power[K - 1] > S.Level95[K - 1]);
    // The test leaves open whether a maximum at either end of the curve is listed. If one of them
    // qualifies, up to two more peaks than the inner maxima are accepted; otherwise the numbers
    // must be equal.
    QVERIFY(S.Peaks.size() >= Maxima && S.Peaks.size() <= Maxima + (Ends ? 2 : 0));
    for (std::size_t I = 0; I < S.Peaks.size(); ++I) {
        QVERIFY(S.Peaks[I].Power > S.Peaks[I].Level);
        if (I > 0)
            QVERIFY(S.Peaks[I].Power <= S.Peaks[I - 1].Power);
    }
    QVERIFY2(S.Method.find("tau = ") != std::string::npos, S.Method.c_str());
}

void TestAnalysis::binMeans_data()
{
    QTest::addColumn<TValues>("xa");
    QTest::addColumn<TValues>("ya");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("gridding");
    QTest::addColumn<bool>("binnedA");
    QTest::addColumn<TValues>("wantA");

    // A has four values per step of B's spacing: y = x^2, whose means over a step differ from
    // its values at the grid points. B is 0..4 by 1.
    TValues Fine = Range(0, 4, 0.25), Squares;
    for (double X : Fine)
        Squares << X * X;
    // A step reaches half a step to each side of its grid point, lower edge included. The one at 0
    // holds x = 0 and 0.25, mean 0.0625 / 2 = 0.03125. The one at 1 holds 0.5, 0.75, 1 and 1.25,
    // mean 3.375 / 4 = 0.84375. The one at 4 holds just the three values 3.5, 3.75 and 4.
    const TValues Means = {0.03125, 0.84375, 3.59375, 8.34375, 42.3125 / 3};
    QTest::newRow("automatic: four values per step averaged")
        << Fine << Squares << 0.0 << int(TGridding::Auto) << true << Means;
    // The same data read at the grid points gives the plain squares. The row shows that an
    // explicit choice overrides what the automatic one would do.
    QTest::newRow("interpolation asked for")
        << Fine << Squares << 0.0 << int(TGridding::Interpolate) << false << TValues{0, 1, 4, 9, 16};
    QTest::newRow("means asked for") << Fine << Squares << 0.0 << int(TGridding::BinMean) << true << Means;
    // Two values per step are not more than two: interpolated.
    QTest::newRow("automatic: two values per step interpolated")
        << Range(0, 4, 0.5) << Map(Range(0, 4, 0.5), [](double X) { return X * X; }) << 0.0 << int(TGridding::Auto)
        << false << TValues{0, 1, 4, 9, 16};
    // A gap: the step at 1 holds none of A's values and takes the line from 0.2 to 3.9.
    QTest::newRow("an empty step interpolated") << TValues{0, 0.1, 0.2, 3.9, 4.0} << TValues{0, 1, 2, 39, 40} << 1.0
                                                << int(TGridding::BinMean) << true << TValues{1, 10, 20, 30, 39.5};
}

void TestAnalysis::binMeans()
{
    QFETCH(TValues, xa);
    QFETCH(TValues, ya);
    QFETCH(double, step);
    QFETCH(int, gridding);
    QFETCH(bool, binnedA);
    QFETCH(TValues, wantA);
    const TValues Xb = Range(0, 4, 1), Yb = {3, 1, 4, 1, 5};
    const TGridding G = TGridding(gridding);
    // Both series are given the same gridding, so under the automatic choice they can still be
    // treated differently: A may be averaged while B, with one value to a step, is interpolated.
    const TCommonGrid Grid = MakeCommonGrid(View(xa, ya), View(Xb, Yb), step, 0, G, G);
    CompareValues(Grid.X, Range(0, 4, 1), "x");
    CompareValues(Grid.A, wantA, "A");
    CompareValues(Grid.B, Yb, "B"); // one value in each of its steps, or interpolated at its own x
    QCOMPARE(Grid.BinnedA, binnedA);
    // B is averaged only if means were asked for. Its values do not show which way was taken, as
    // both give the same numbers, so the flag has to be checked.
    QCOMPARE(Grid.BinnedB, G == TGridding::BinMean);
    // The method names each series' gridding.
    const std::string Mean = "the mean of its values within each step";
    QVERIFY2(Grid.MethodA.find(binnedA ? Mean : "linear interpolation") != std::string::npos, Grid.MethodA.c_str());
    QVERIFY2(Grid.Method.find(Grid.MethodA) != std::string::npos && Grid.Method.find(Grid.MethodB) != std::string::npos,
             Grid.Method.c_str());
}

void TestAnalysis::lagScanMatchesBinnedGrids()
{
    // A dense record against a sparse one: each lag's r is that of the grid made for it.
    const std::vector<double> Xa = Times(TSpacing::Uneven, 3000, 51, 0), Xb = Times(TSpacing::Clumped, 300, 52, 10);
    // Xb5 holds the times of Xb multiplied by 10, so B starts at 100 and is far sparser than A.
    // That gives a default step wide enough to hold several of A's values, the case in which they
    // are averaged.
    std::vector<double> Xb5 = Xb;
    for (double &X : Xb5)
        X *= 10;
    const std::vector<double> Ya = Ar1(Xa, 20, 53), Yb = Ar1(Xb5, 20, 54);
    for (const TGridding G : {TGridding::Auto, TGridding::BinMean}) {
        // The default step is used, since it is the spacing of the sparse series that makes the
        // averaging worthwhile. The same gridding goes to the scan and to the single grids.
        const TLagScan S = ScanLags(View(Xa, Ya), View(Xb5, Yb), 0, -40, 40, 3.3, G, G);
        for (const TLagPoint &L : S.Points) {
            const TCommonGrid Grid = MakeCommonGrid(View(Xa, Ya), View(Xb5, Yb), S.Step, L.Lag, G, G);
            // This makes sure that the automatic choice did average A. If the series were changed
            // so that it interpolated, the comparison would still hold but would no longer cover
            // the means.
            QVERIFY(Grid.BinnedA);
            QCOMPARE(L.N, Grid.X.size());
            QVERIFY2(Near(L.R, Correlate(Grid).R, 1e-11), qPrintable(QString("lag %1").arg(L.Lag)));
        }
    }
}

void TestAnalysis::surrogateLevel_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<double>("tau");
    QTest::addColumn<double>("hifac");

    QTest::newRow("red noise, uneven") << int(TSpacing::Uneven) << 3.0 << 1.0;
    QTest::newRow("red noise, clumped, past the Nyquist frequency") << int(TSpacing::Clumped) << 3.0 << 2.0;
    QTest::newRow("white noise, uneven") << int(TSpacing::Uneven) << 0.0 << 1.0;
}

void TestAnalysis::surrogateLevel()
{
    QFETCH(int, spacing);
    QFETCH(double, tau);
    QFETCH(double, hifac);
    // Red noise itself: about 5 % of its powers lie above a 95 % level that holds on its
    // sampling, at low and at high frequencies alike.
    const std::vector<double> X = Times(TSpacing(spacing), 1200, 61);
    // The series contains no cycle, so a power above the level is there by chance alone.
    const std::vector<double> Y = Ar1(X, tau, 62);
    TSpectrumSetup Setup;
    Setup.Hifac = hifac;
    Setup.Surrogates = 400;
    const TSpectrum S = AnalyseSpectrum(View(X, Y), Setup);
    const std::size_t K = S.Curve.Frequency.size();
    QCOMPARE(S.Level95.size(), K);
    QCOMPARE(S.RedNoise.size(), K);
    QCOMPARE(S.CorrectedPower.size(), K);
    QCOMPARE(S.Surrogates, std::size_t(400));
    // The two halves of the frequencies are counted apart. A level too low at one end and too high
    // at the other could still average out at 5 % over the whole curve.
    std::size_t Above[2] = {0, 0}, Count[2] = {0, 0};
    for (std::size_t I = 0; I < K; ++I) {
        // The level must lie above the noise it is a level of, and it cannot exceed 1, the
        // greatest power a curve can have.
        QVERIFY(S.Level95[I] > S.RedNoise[I] && S.Level95[I] <= 1);
        const std::size_t Half = I < K / 2 ? 0 : 1;
        ++Count[Half];
        Above[Half] += S.Curve.Power[I] > S.Level95[I] ? 1 : 0;
        // The correction undoes what the sampling does to the shape of the noise. Where the
        // surrogates' mean is twice the analytic red noise, the power is halved.
        QVERIFY(Near(S.CorrectedPower[I], S.Curve.Power[I] * S.Analytic[I] / S.RedNoise[I], 1e-12));
    }
    for (int Half = 0; Half < 2; ++Half) {
        // The share expected is 0.05. The bounds of 0.01 and 0.11 leave room for chance, since
        // neighbouring powers are not independent and half a curve holds a limited number of them.
        const double Share = static_cast<double>(Above[Half]) / static_cast<double>(Count[Half]);
        QVERIFY2(Share > 0.01 && Share < 0.11, qPrintable(QString("half %1: %2 above").arg(Half).arg(Share)));
    }
    // The seed is not set in this test, so the method text has to name the default, 1. With it and
    // the number of surrogates a reader can repeat the result.
    QVERIFY2(S.Method.find("400 AR(1) surrogates") != std::string::npos && S.Method.find("seed 1") != std::string::npos,
             S.Method.c_str());
}

void TestAnalysis::surrogatesRepeatAndCancel()
{
    const std::vector<double> X = Times(TSpacing::Uneven, 800, 71);
    const std::vector<double> Y = Ar1(X, 2, 72);
    TSpectrumSetup Setup;
    Setup.Surrogates = 60;
    Setup.Seed = 9;
    // The same seed gives the same level whatever the threads; another seed another.
    Setup.Threads = 1;
    // One thread gives the reference. The second run differs in having three threads and a
    // progress counter, and neither may change the numbers.
    const TSpectrum One = AnalyseSpectrum(View(X, Y), Setup);
    Setup.Threads = 3;
    TAnalysisProgress Progress;
    Setup.Progress = &Progress;
    const TSpectrum Three = AnalyseSpectrum(View(X, Y), Setup);
    // The vectors are compared for equality, with no tolerance. It holds only if each surrogate's
    // numbers are independent of which thread makes it and of the order in which they finish.
    QCOMPARE(One.Level95, Three.Level95);
    // The counters have to reach the full number of surrogates by the time the call returns.
    QCOMPARE(Progress.Done.load(), std::size_t(60));
    QCOMPARE(Progress.Total.load(), std::size_t(60));
    Setup.Seed = 10;
    // The setup holds only a pointer to the progress object, so it is cleared here and the
    // counters checked above are not used again.
    Setup.Progress = nullptr;
    QVERIFY(AnalyseSpectrum(View(X, Y), Setup).Level95 != One.Level95);

    // Cancelled: the surrogates stop with their own error.
    TAnalysisProgress Cancelled;
    // Cancel is set before the call starts, so the count in the message is certain: none of the 60
    // surrogates is done. Cancelling from another thread would make it a matter of timing.
    Cancelled.Cancel = true;
    Setup.Progress = &Cancelled;
    bool Stopped = false;
    // The test catches the type itself instead of using ErrorOf, because callers need to tell a
    // cancelled run from a failed one.
    try {
        AnalyseSpectrum(View(X, Y), Setup);
    } catch (const EAnalysisCancelled &E) {
        Stopped = QString(E.what()).contains("cancelled after 0 of 60 surrogates");
    }
    QVERIFY(Stopped);
}

void TestAnalysis::spectrumSetupErrors_data()
{
    QTest::addColumn<double>("fmax");
    QTest::addColumn<double>("ofac");
    QTest::addColumn<int>("surrogates");
    QTest::addColumn<double>("memory"); // bytes available
    QTest::addColumn<QString>("message");

    QTest::newRow("too few surrogates") << 0.0 << 4.0 << 5 << -1.0 << "5 surrogates: give from 20";
    // The first frequency is 1 / (4 * 99), about 0.0025, so a limit of 1e-6 leaves none. In the
    // other rows a limit of 0 means that none was set.
    QTest::newRow("highest frequency below the first")
        << 1e-6 << 4.0 << 0 << -1.0 << "highest frequency 1e-06 is below the first frequency";
    QTest::newRow("highest frequency negative") << -1.0 << 4.0 << 0 << -1.0 << "it must be a positive number";
    // 100 values over a span of 99: ofac 1e6 asks for 5e7 frequencies, more than 10 GB.
    QTest::newRow("more than memory holds")
        << 0.0 << 1e6 << 0 << 1e9 << "a spectrum of 100 values at 50000000 frequencies needs about";
    // The memory given is 1e9 bytes, and 1e9 / 1048576 is 954 to the nearest whole number. The
    // message has to say what was available and what would fit.
    QTest::newRow("names what fits") << 0.0 << 1e6 << 0 << 1e9 << "of memory, more than the 954 MB available: at most";
    // The spectrum itself is small here, 200 frequencies. It is the 1000 surrogates that do not
    // fit in 20,000 bytes, so the advice has to mention them too.
    QTest::newRow("surrogates named") << 0.0 << 4.0 << 1000 << 2e4 << "or fewer surrogates";
}

void TestAnalysis::spectrumSetupErrors()
{
    QFETCH(double, fmax);
    QFETCH(double, ofac);
    QFETCH(int, surrogates);
    QFETCH(double, memory);
    QFETCH(QString, message);
    const TValues X = Range(0, 99, 1);
    // The values neither are constant nor lie on a straight line, so the checks for those cases
    // cannot come before the error that a row asks for.
    const TValues Y = Map(X, [](double V) { return std::sin(V) + 0.01 * V * V; });
    TSpectrumSetup Setup;
    Setup.Fmax = fmax;
    Setup.Ofac = ofac;
    Setup.Surrogates = static_cast<std::size_t>(surrogates);
    // Stating the memory in the setup makes the refusal the same on each machine, whatever it has
    // free.
    Setup.MemoryAvailable = memory;
    const QString Error = ErrorOf([&] { AnalyseSpectrum(View(X, Y), Setup); });
    QVERIFY2(Error.contains(message), qPrintable(Error));
}

// This main function creates no application object, as the tests need neither an event loop nor a
// window. The moc output is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_APPLESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
