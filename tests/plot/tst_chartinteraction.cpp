// Zoom, pan and the value readout, driven by simulated mouse and key events on a chart view.
#include "TestInput.h"
#include "qxChartInteraction.h"

#include <QApplication>
#include <QtTest>

#include <qcustomplot.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using testutil::HoverAt;
using testutil::SendWheel;

// The two ends of an axis, copied before an event so that the range after it can be compared with
// the old one.
struct TRange {
    double Lo, Hi;
};

TRange RangeOf(const TChartAxis &A)
{
    return {A.Minimum(), A.Maximum()};
}

// The tolerance is absolute, so callers scale it, mostly to the span of the axis. A relative
// comparison would be too strict for range ends near zero. A NaN on either side makes the result
// false.
bool Near(double A, double B, double Tolerance)
{
    return std::abs(A - B) <= Tolerance;
}

// A chart view with two series, shown offscreen, and the controller attached.
struct TFixture {
    TqxChartView View;
    TqxChartInteraction *Interaction;
    // The series are filled before the view is shown, and the closing SyncNow brings the plot up
    // to the model. Tests can therefore read ranges and pixel positions straight after
    // construction; after changing the model they must sync again.
    TFixture()
    {
        TChart &M = View.Model();
        TLineSeries *A = M.AddLineSeries();
        A->SetIdentifier("Alpha");
        // The readout tests use these points by value: index 3 is (30, 82), index 7 is (70, 442)
        // and index 9 is (90, 730).
        for (int I = 0; I <= 10; ++I)
            A->AddXY(I * 10.0, 1.0 + I * I * 9.0); // 1 to 901, all above zero for a log axis
        TLineSeries *B = M.AddLineSeries();
        B->SetIdentifier("Beta");
        // Keeps the points as added, x = 50 before x = 20, so the point (20, 600) has index 1.
        // Sorting by x would swap the indexes the readout tests expect.
        B->SetXValuesOrder(loNone);
        B->AddXY(50, 800);
        B->AddXY(20, 600);
        Interaction = new TqxChartInteraction(&View);
        // Only series 0 gets a name for its x values. For Beta the empty text makes the readout
        // fall back to "x".
        Interaction->XQuantityName = [](int Index) { return Index == 0 ? std::string("Depth") : std::string(); };
        View.resize(600, 400);
        View.show();
        // A failed QVERIFY returns from the function it stands in, here the constructor, so the
        // SyncNow below is skipped.
        QVERIFY(QTest::qWaitForWindowExposed(&View));
        View.SyncNow();
    }
    QCustomPlot *Plot() { return View.Plot(); }
    QRect Area() { return View.Plot()->axisRect()->rect(); }
    TChartAxis &Bottom() { return View.Model().BottomAxis(); }
    TChartAxis &Left() { return View.Model().LeftAxis(); }
    // Syncs first, since the conversion uses the ranges the plot holds, not those of the model.
    // The result is rounded to a whole pixel and is measured on the bottom and left axes, so it
    // does not suit a series on the top or right axis.
    QPoint PixelOf(double X, double Y)
    {
        View.SyncNow();
        return QPoint(qRound(Plot()->xAxis->coordToPixel(X)), qRound(Plot()->yAxis->coordToPixel(Y)));
    }
    // The view draws what the model holds.
    void VerifyViewFollowsModel()
    {
        View.SyncNow();
        QCOMPARE(Plot()->xAxis->range().lower, Bottom().Minimum());
        QCOMPARE(Plot()->xAxis->range().upper, Bottom().Maximum());
        QCOMPARE(Plot()->yAxis->range().lower, Left().Minimum());
        QCOMPARE(Plot()->yAxis->range().upper, Left().Maximum());
    }
};

// Where to place the cursor: inside the plot area or over one of its axes.
QPoint PlaceIn(const QRect &Area, const QString &Where)
{
    // 12 pixels outside the plot area, over the axis, and a third of the way along it rather than
    // at its middle.
    if (Where == "bottom axis")
        return QPoint(Area.left() + Area.width() / 3, Area.bottom() + 12);
    if (Where == "left axis")
        return QPoint(Area.left() - 12, Area.top() + Area.height() / 3);
    // Off the centre on purpose: at the centre, a zoom around the cursor and a zoom around the
    // middle of the range would give the same result.
    return Area.center() + QPoint(37, -21);
}

} // namespace

// Most tests build their own TFixture, so ranges and marks do not carry over from one row to the
// next; the last test sets up its own view with long series. Events go to the plot widget, and the
// results are read from the model's axes and from the controller. The locale set in initTestCase
// is the one setting they share.
class TestChartInteraction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void numberTexts_data();
    void numberTexts();
    void wheel_zoomsAroundCursor_data();
    void wheel_zoomsAroundCursor();
    void wheel_farBeyondResolution_keepsUsableRange_data();
    void wheel_farBeyondResolution_keepsUsableRange();
    void leftDrag_pansContentWithCursor_data();
    void leftDrag_pansContentWithCursor();
    void rectangleDrag_zoomsToRectangle_data();
    void rectangleDrag_zoomsToRectangle();
    void doubleClickAndHome_returnEveryAxisToAutomatic_data();
    void doubleClickAndHome_returnEveryAxisToAutomatic();
    void keys_zoomAroundCentreAndPanByTenth_data();
    void keys_zoomAroundCentreAndPanByTenth();
    void readout_namesNearestShownPoint_data();
    void readout_namesNearestShownPoint();
    void readout_clearsWhenCursorLeaves();
    void readout_movesRingWithoutDrawingSeries();
    void readout_longSeries_namesPointOfFullSearch_data();
    void readout_longSeries_namesPointOfFullSearch();
};

void TestChartInteraction::initTestCase()
{
    // The texts must not follow a locale with a decimal comma.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The C locale governs functions such as printf, this one a default QLocale, so both are set.
    // If the German C locale is not installed, setlocale changes nothing and only the Qt side is
    // put to the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestChartInteraction::numberTexts_data()
{
    QTest::addColumn<double>("value");
    // A step chooses FloatTextToStep in the test, and 0 chooses ShortestFloatText, so one table
    // serves both functions.
    QTest::addColumn<double>("step"); // 0: shortest text
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal") << 284.7 << 0.0 << "284.7";
    QTest::newRow("whole") << 5679.0 << 0.0 << "5679";
    // The sum is not the double nearest to 0.3, so 17 digits are needed to read the same value
    // back.
    QTest::newRow("all digits a double holds") << 0.1 + 0.2 << 0.0 << "0.30000000000000004";
    QTest::newRow("negative") << -0.53 << 0.0 << "-0.53";
    QTest::newRow("negative zero") << -0.0 << 0.0 << "0";
    QTest::newRow("tiny") << 1.5e-7 << 0.0 << "1.5e-07";
    QTest::newRow("huge") << 2e20 << 0.0 << "2e+20";
    // A step of 1 or more leaves no decimals, but the value is rounded to ones, not to a multiple
    // of the step: 123456.789 gives 123457, not 123500.
    QTest::newRow("step of hundreds") << 123456.789 << 500.0 << "123457";
    // A step of 0.03 calls for two decimals, as its first significant digit stands in the second
    // place.
    QTest::newRow("step of hundredths") << 284.7312 << 0.03 << "284.73";
    QTest::newRow("step keeps trailing zeros") << 0.5 << 0.001 << "0.500";
    // Rounding -0.0004 to two decimals would give "-0.00"; the sign must go with the digits.
    QTest::newRow("rounds to zero without sign") << -0.0004 << 0.01 << "0.00";
}

void TestChartInteraction::numberTexts()
{
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(QString, text);
    const std::string Got = step == 0.0 ? ShortestFloatText(value) : FloatTextToStep(value, step);
    QCOMPARE(QString::fromStdString(Got), text);
}

void TestChartInteraction::wheel_zoomsAroundCursor_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("logLeft");
    QTest::addColumn<bool>("bottomZooms");
    QTest::addColumn<bool>("leftZooms");
    // 120 is one notch of a usual wheel in Qt's units, and positive values zoom in.
    QTest::newRow("in, inside the plot") << "inside" << 120 << false << true << true;
    QTest::newRow("out by two steps, inside the plot") << "inside" << -240 << false << true << true;
    QTest::newRow("over the bottom axis") << "bottom axis" << 120 << false << true << false;
    QTest::newRow("over the left axis") << "left axis" << 120 << false << false << true;
    QTest::newRow("logarithmic left axis") << "inside" << 120 << true << true << true;
}

void TestChartInteraction::wheel_zoomsAroundCursor()
{
    QFETCH(QString, where);
    QFETCH(int, delta);
    QFETCH(bool, logLeft);
    QFETCH(bool, bottomZooms);
    QFETCH(bool, leftZooms);
    TFixture F;
    F.Left().SetLogarithmic(logLeft);
    // The plot must have taken over the logarithmic scale before pixels are converted to values
    // below.
    F.View.SyncNow();
    const QPoint At = PlaceIn(F.Area(), where);
    // Ranges and cursor values are taken before the wheel event, because the zoom changes both the
    // ranges and what lies under the pixel.
    const TRange B = RangeOf(F.Bottom()), L = RangeOf(F.Left());
    const double CX = F.Plot()->xAxis->pixelToCoord(At.x());
    const double CY = F.Plot()->yAxis->pixelToCoord(At.y());
    // Notches multiply: -240 is two notches out, so the factor is WheelFactor to the power -2. A
    // factor below 1 shrinks the range.
    const double Factor = std::pow(TqxChartInteraction::WheelFactor, delta / 120.0);

    SendWheel(F.Plot(), At, delta);

    // A zoomed axis leaves automatic scaling, while one the cursor does not address must stay
    // automatic and keep its range.
    QCOMPARE(F.Bottom().Automatic(), !bottomZooms);
    QCOMPARE(F.Left().Automatic(), !leftZooms);
    if (bottomZooms) {
        const double Tol = (B.Hi - B.Lo) * 1e-9;
        // Each end moves towards the cursor value by the same factor, which keeps that value under
        // the cursor. With a range of 0 to 100, the cursor at 40 and a factor of 0.5, the new
        // range is 20 to 70, and 40 still lies two fifths of the way along.
        QVERIFY(Near(F.Bottom().Minimum(), CX + (B.Lo - CX) * Factor, Tol));
        QVERIFY(Near(F.Bottom().Maximum(), CX + (B.Hi - CX) * Factor, Tol));
    } else {
        QCOMPARE(F.Bottom().Minimum(), B.Lo);
        QCOMPARE(F.Bottom().Maximum(), B.Hi);
    }
    if (leftZooms && logLeft) {
        // On a logarithmic axis the same rule holds for the logarithms. With a range of 1 to 100,
        // the cursor at 10 and a factor of 0.5, the ends become about 3.16 and 31.6. The fixed
        // tolerance on logarithms is a relative one on the values.
        const double LC = std::log(CY);
        QVERIFY(Near(std::log(F.Left().Minimum()), LC + (std::log(L.Lo) - LC) * Factor, 1e-9));
        QVERIFY(Near(std::log(F.Left().Maximum()), LC + (std::log(L.Hi) - LC) * Factor, 1e-9));
    } else if (leftZooms) {
        const double Tol = (L.Hi - L.Lo) * 1e-9;
        QVERIFY(Near(F.Left().Minimum(), CY + (L.Lo - CY) * Factor, Tol));
        QVERIFY(Near(F.Left().Maximum(), CY + (L.Hi - CY) * Factor, Tol));
    }
    // No series uses the top and right axes here, so the wheel must not take them out of automatic
    // scaling.
    QVERIFY(F.View.Model().TopAxis().Automatic());
    QVERIFY(F.View.Model().RightAxis().Automatic());
    F.VerifyViewFollowsModel();
}

void TestChartInteraction::wheel_farBeyondResolution_keepsUsableRange_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("logLeft");
    QTest::newRow("in") << 120 << false;
    QTest::newRow("out") << -120 << false;
    QTest::newRow("in, logarithmic") << 120 << true;
    QTest::newRow("out, logarithmic") << -120 << true;
}

// Sends 300 events of 20 notches each, 6000 in all, at one place. Zooming without a limit would
// let the ends meet or run to infinity, and on a logarithmic axis the minimum could sink to zero.
void TestChartInteraction::wheel_farBeyondResolution_keepsUsableRange()
{
    QFETCH(int, delta);
    QFETCH(bool, logLeft);
    TFixture F;
    F.Left().SetLogarithmic(logLeft);
    F.View.SyncNow();
    const QPoint At = F.Area().center() + QPoint(37, -21);
    // Far more steps than a double resolves: the last usable range stays.
    for (int I = 0; I < 300; ++I)
        SendWheel(F.Plot(), At, 20 * delta);
    for (const TChartAxis *A : {&F.Bottom(), &F.Left()}) {
        // Both ends are checked for being finite first, since an infinite maximum would still pass
        // the comparison with the minimum.
        QVERIFY(std::isfinite(A->Minimum()) && std::isfinite(A->Maximum()));
        QVERIFY(A->Minimum() < A->Maximum());
        if (A->Logarithmic())
            QVERIFY(A->Minimum() > 0.0);
    }
    F.VerifyViewFollowsModel();
    // Back again, the chart still zooms.
    const double Span = F.Bottom().Maximum() - F.Bottom().Minimum();
    // One notch the other way must change the span, which shows that the axis has not got stuck at
    // its limit.
    SendWheel(F.Plot(), At, -delta);
    QVERIFY(F.Bottom().Maximum() - F.Bottom().Minimum() != Span);
}

void TestChartInteraction::leftDrag_pansContentWithCursor_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("invertBottom");
    QTest::addColumn<bool>("bottomPans");
    QTest::addColumn<bool>("leftPans");
    QTest::newRow("inside the plot") << "inside" << false << true << true;
    // On an inverted axis the same drag shifts the range the opposite way. The test needs no
    // separate sign for it, as it compares the value under the cursor.
    QTest::newRow("inverted bottom axis") << "inside" << true << true << true;
    QTest::newRow("over the bottom axis") << "bottom axis" << false << true << false;
    QTest::newRow("over the left axis") << "left axis" << false << false << true;
}

void TestChartInteraction::leftDrag_pansContentWithCursor()
{
    QFETCH(QString, where);
    QFETCH(bool, invertBottom);
    QFETCH(bool, bottomPans);
    QFETCH(bool, leftPans);
    TFixture F;
    F.Bottom().SetInverted(invertBottom);
    F.View.SyncNow();
    const TRange B = RangeOf(F.Bottom()), L = RangeOf(F.Left());
    const QPoint From = PlaceIn(F.Area(), where);
    // The drag goes left and down by different amounts, so a mix-up of the axes or of a direction
    // shows.
    const QPoint To = From + QPoint(-60, 45);
    // The values under the cursor where the drag starts.
    const double VX = F.Plot()->xAxis->pixelToCoord(From.x());
    const double VY = F.Plot()->yAxis->pixelToCoord(From.y());

    QTest::mousePress(F.Plot(), Qt::LeftButton, Qt::NoModifier, From);
    // The stop on the way catches a pan that adds up its steps wrongly: the result may depend only
    // on where the drag starts and ends.
    QTest::mouseMove(F.Plot(), From + QPoint(-25, 10));
    QTest::mouseMove(F.Plot(), To);
    QTest::mouseRelease(F.Plot(), Qt::LeftButton, Qt::NoModifier, To);
    // pixelToCoord below must work with the ranges after the drag.
    F.View.SyncNow();

    QCOMPARE(F.Bottom().Automatic(), !bottomPans);
    QCOMPARE(F.Left().Automatic(), !leftPans);
    // What was under the cursor has moved with it; the span is kept.
    if (bottomPans) {
        // The value from the start of the drag must now lie under its end. With 0 to 100 over 500
        // pixels, a drag of 60 to the left shifts the range to 12 to 112; the value 40 moves from
        // pixel 200 to pixel 140, where 12 + 140 / 5 = 40.
        QVERIFY(Near(F.Plot()->xAxis->pixelToCoord(To.x()), VX, (B.Hi - B.Lo) * 1e-9));
        QVERIFY(Near(F.Bottom().Maximum() - F.Bottom().Minimum(), B.Hi - B.Lo, (B.Hi - B.Lo) * 1e-9));
    } else {
        QCOMPARE(F.Bottom().Minimum(), B.Lo);
    }
    if (leftPans) {
        QVERIFY(Near(F.Plot()->yAxis->pixelToCoord(To.y()), VY, (L.Hi - L.Lo) * 1e-9));
        QVERIFY(Near(F.Left().Maximum() - F.Left().Minimum(), L.Hi - L.Lo, (L.Hi - L.Lo) * 1e-9));
    } else {
        QCOMPARE(F.Left().Minimum(), L.Lo);
    }
    F.VerifyViewFollowsModel();
}

void TestChartInteraction::rectangleDrag_zoomsToRectangle_data()
{
    // Button and modifiers travel as int, a type the table knows already, and are cast back in the
    // test.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("drag"); // from the start point
    QTest::addColumn<bool>("zooms");
    QTest::newRow("right button") << int(Qt::RightButton) << int(Qt::NoModifier) << QPoint(120, 80) << true;
    QTest::newRow("left button with Ctrl")
        << int(Qt::LeftButton) << int(Qt::ControlModifier) << QPoint(120, 80) << true;
    QTest::newRow("dragged up and to the left")
        << int(Qt::RightButton) << int(Qt::NoModifier) << QPoint(-90, -70) << true;
    // One short side is enough to reject the rectangle: it is 30 pixels high but only 3 wide. Both
    // axes then stay automatic.
    QTest::newRow("too small a rectangle") << int(Qt::RightButton) << int(Qt::NoModifier) << QPoint(3, 30) << false;
}

void TestChartInteraction::rectangleDrag_zoomsToRectangle()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QPoint, drag);
    QFETCH(bool, zooms);
    TFixture F;
    const QPoint From = F.Area().center();
    const QPoint To = From + drag;
    // A drag up or to the left gives a rectangle with negative size. Normalizing it puts left
    // before right and top before bottom, so the values below come out as minimum and maximum.
    const QRect Rect = QRect(From, To).normalized();
    const double X1 = F.Plot()->xAxis->pixelToCoord(Rect.left());
    const double X2 = F.Plot()->xAxis->pixelToCoord(Rect.right());
    // Pixel rows count downwards while values grow upwards, so the lower edge gives the minimum.
    // The values are read before the drag, as the zoom changes the conversion.
    const double Y1 = F.Plot()->yAxis->pixelToCoord(Rect.bottom());
    const double Y2 = F.Plot()->yAxis->pixelToCoord(Rect.top());
    const auto Button = Qt::MouseButton(button);
    const auto Mods = Qt::KeyboardModifiers(modifiers);

    QTest::mousePress(F.Plot(), Button, Mods, From);
    QTest::mouseMove(F.Plot(), From + drag / 2);
    QTest::mouseMove(F.Plot(), To);
    QTest::mouseRelease(F.Plot(), Button, Mods, To);

    QCOMPARE(!F.Bottom().Automatic(), zooms);
    QCOMPARE(!F.Left().Automatic(), zooms);
    if (zooms) {
        QCOMPARE(F.Bottom().Minimum(), X1);
        QCOMPARE(F.Bottom().Maximum(), X2);
        QCOMPARE(F.Left().Minimum(), Y1);
        QCOMPARE(F.Left().Maximum(), Y2);
    }
    F.VerifyViewFollowsModel();
}

void TestChartInteraction::doubleClickAndHome_returnEveryAxisToAutomatic_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double-click") << false;
    QTest::newRow("Home key") << true;
}

void TestChartInteraction::doubleClickAndHome_returnEveryAxisToAutomatic()
{
    QFETCH(bool, byKey);
    TFixture F;
    TChart &M = F.View.Model();
    // Moves Beta to the right and top axes so that all four axes carry a series and the wheel
    // takes each of them out of automatic scaling.
    M.Series(1)->SetVertAxis(aRightAxis);
    M.Series(1)->SetHorizAxis(aTopAxis);
    F.View.SyncNow();
    const TRange B = RangeOf(F.Bottom());
    SendWheel(F.Plot(), F.Area().center(), 240);
    // Without this check the test could pass on axes that had been automatic all along.
    for (TAxisKind K : {TAxisKind::Bottom, TAxisKind::Left, TAxisKind::Top, TAxisKind::Right})
        QVERIFY(!M.Axis(K).Automatic());

    if (byKey)
        QTest::keyClick(F.Plot(), Qt::Key_Home);
    else
        QTest::mouseDClick(F.Plot(), Qt::LeftButton, Qt::NoModifier, F.Area().center());

    for (TAxisKind K : {TAxisKind::Bottom, TAxisKind::Left, TAxisKind::Top, TAxisKind::Right})
        QVERIFY(M.Axis(K).Automatic());
    // Being automatic is not enough: the range worked out from the data must be back as it was
    // before the zoom.
    QCOMPARE(F.Bottom().Minimum(), B.Lo);
    QCOMPARE(F.Bottom().Maximum(), B.Hi);
    F.VerifyViewFollowsModel();
}

void TestChartInteraction::keys_zoomAroundCentreAndPanByTenth_data()
{
    QTest::addColumn<int>("key");
    // New range ends as fractions of the old span, measured from the old minimum.
    QTest::addColumn<double>("bottomLo");
    QTest::addColumn<double>("bottomHi");
    QTest::addColumn<double>("leftLo");
    QTest::addColumn<double>("leftHi");
    // Keeps the middle 80 percent of the span, a tenth cut off at each end.
    QTest::newRow("+") << int(Qt::Key_Plus) << 0.1 << 0.9 << 0.1 << 0.9;
    // The span grows to 1.25 times, the reciprocal of 0.8, so this key undoes "+": the added
    // quarter is split into an eighth at each end.
    QTest::newRow("-") << int(Qt::Key_Minus) << -0.125 << 1.125 << -0.125 << 1.125;
    // The range moves down by a tenth of its span, so 0 to 100 would become -10 to 90. The
    // fractions 0 and 1 stand for an axis left alone, and the test takes from them which axis must
    // stay automatic.
    QTest::newRow("left") << int(Qt::Key_Left) << -0.1 << 0.9 << 0.0 << 1.0;
    QTest::newRow("right") << int(Qt::Key_Right) << 0.1 << 1.1 << 0.0 << 1.0;
    QTest::newRow("up") << int(Qt::Key_Up) << 0.0 << 1.0 << 0.1 << 1.1;
    QTest::newRow("down") << int(Qt::Key_Down) << 0.0 << 1.0 << -0.1 << 0.9;
}

void TestChartInteraction::keys_zoomAroundCentreAndPanByTenth()
{
    QFETCH(int, key);
    QFETCH(double, bottomLo);
    QFETCH(double, bottomHi);
    QFETCH(double, leftLo);
    QFETCH(double, leftHi);
    TFixture F;
    const TRange B = RangeOf(F.Bottom()), L = RangeOf(F.Left());
    const double BS = B.Hi - B.Lo, LS = L.Hi - L.Lo;

    QTest::keyClick(F.Plot(), Qt::Key(key));

    QVERIFY(Near(F.Bottom().Minimum(), B.Lo + bottomLo * BS, BS * 1e-9));
    QVERIFY(Near(F.Bottom().Maximum(), B.Lo + bottomHi * BS, BS * 1e-9));
    QVERIFY(Near(F.Left().Minimum(), L.Lo + leftLo * LS, LS * 1e-9));
    QVERIFY(Near(F.Left().Maximum(), L.Lo + leftHi * LS, LS * 1e-9));
    // An arrow leaves the axes across its direction alone.
    QCOMPARE(F.Bottom().Automatic(), bottomLo == 0.0 && bottomHi == 1.0);
    QCOMPARE(F.Left().Automatic(), leftLo == 0.0 && leftHi == 1.0);
    F.VerifyViewFollowsModel();
}

void TestChartInteraction::readout_namesNearestShownPoint_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("hideBeta");
    QTest::addColumn<QString>("nearest"); // empty: none
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("point");
    QTest::newRow("on a point") << 30.0 << 82.0 << QPoint(0, 0) << false << "Alpha: Depth = 30, y = 82" << 0 << 3;
    // An offset of 3 and 4 pixels is a distance of 5, which must lie within the radius.
    QTest::newRow("a few pixels off") << 30.0 << 82.0 << QPoint(3, -4) << false << "Alpha: Depth = 30, y = 82" << 0
                                      << 3;
    // An offset of 7 and 5 pixels is a distance of about 8.6, which must lie outside it. A new
    // NearRadius has to fit between this row and the one above, or the rows must change with it.
    QTest::newRow("too far off") << 30.0 << 82.0 << QPoint(7, 5) << false << "" << -1 << -1;
    QTest::newRow("unnamed quantity") << 20.0 << 600.0 << QPoint(1, 1) << false << "Beta: x = 20, y = 600" << 1 << 1;
    // The cursor is exactly on a point of Beta, but the series is not shown and no point of Alpha
    // is near.
    QTest::newRow("hidden series") << 20.0 << 600.0 << QPoint(0, 0) << true << "" << -1 << -1;
}

void TestChartInteraction::readout_namesNearestShownPoint()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QPoint, offset);
    QFETCH(bool, hideBeta);
    QFETCH(QString, nearest);
    QFETCH(int, series);
    QFETCH(int, point);
    TFixture F;
    // Set before PixelOf, whose sync lets the plot take up the change before the pixel is worked
    // out.
    F.View.Model().Series(1)->SetActive(!hideBeta);
    QSignalSpy Changes(F.Interaction, &TqxChartInteraction::ReadoutChanged);
    const QPoint At = F.PixelOf(x, y) + offset;

    HoverAt(F.Plot(), At);

    const QString Text = F.Interaction->ReadoutText();
    QVERIFY(!Changes.isEmpty());
    // The last signal must carry the same text the getter returns.
    QCOMPARE(Changes.last().at(0).toString(), Text);
    // The cursor, in the units of the axes, to the resolution of a pixel.
    const QStringList Parts = Text.split("   |   ");
    // The separator stands only between the cursor values and a named point, so without a near
    // point the text is a single part.
    QCOMPARE(Parts.size(), nearest.isEmpty() ? 1 : 2);
    // The pattern accepts a decimal point and no comma, which also checks the readout under the
    // German locale. Being anchored at both ends, it allows only the bottom and left values here.
    const QRegularExpressionMatch Cursor = QRegularExpression(R"(^x = (-?[0-9.]+)   y = (-?[0-9.]+)$)").match(Parts[0]);
    QVERIFY2(Cursor.hasMatch(), qPrintable(Text));
    // The value one pixel stands for. The readout is rounded to about this, so its numbers may
    // differ from the exact cursor position by as much.
    const double StepX = std::abs(F.Plot()->xAxis->pixelToCoord(1) - F.Plot()->xAxis->pixelToCoord(0));
    const double StepY = std::abs(F.Plot()->yAxis->pixelToCoord(1) - F.Plot()->yAxis->pixelToCoord(0));
    QVERIFY(Near(Cursor.captured(1).toDouble(), F.Plot()->xAxis->pixelToCoord(At.x()), StepX));
    QVERIFY(Near(Cursor.captured(2).toDouble(), F.Plot()->yAxis->pixelToCoord(At.y()), StepY));
    if (!nearest.isEmpty())
        QCOMPARE(Parts[1], nearest);

    // The nearest point is marked on the chart.
    QCOMPARE(F.Interaction->MarkedSeries(), series);
    QCOMPARE(F.Interaction->MarkedPoint(), point);
    const QWidget *Ring = F.Interaction->MarkerRing();
    QVERIFY(Ring);
    // isHidden tells whether the ring itself was hidden, whatever the state of the widgets above
    // it.
    QCOMPARE(!Ring->isHidden(), series >= 0);
    if (series >= 0) {
        // Round the point's pixel, drawn by itself over the plot.
        const QPointF Centre = QRectF(Ring->geometry()).center();
        // Taken without the offset: the ring must surround the point, not the cursor.
        const QPoint Point = F.PixelOf(x, y);
        QVERIFY2(std::abs(Centre.x() - Point.x()) <= 1.0 && std::abs(Centre.y() - Point.y()) <= 1.0,
                 qPrintable(QString("ring at %1,%2, point at %3,%4").arg(Centre.x()).arg(Centre.y()).arg(Point.x()).arg(Point.y())));
    }
}

void TestChartInteraction::readout_clearsWhenCursorLeaves()
{
    TFixture F;
    F.View.Model().RightAxis().SetTitleCaption("unused");
    // With a series on the right axis the cursor part gains a third value, labelled "right y" even
    // though the axis has a caption.
    F.View.Model().Series(1)->SetVertAxis(aRightAxis);
    HoverAt(F.Plot(), F.PixelOf(30, 82));
    QVERIFY2(F.Interaction->ReadoutText().contains("   right y = "), qPrintable(F.Interaction->ReadoutText()));
    QCOMPARE(F.Interaction->MarkedSeries(), 0);

    // No real pointer leaves the window in a test, so the event is sent by hand. sendEvent returns
    // after it has been handled, and the results can be checked at once.
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(F.Plot(), &Leave);
    QCOMPARE(F.Interaction->ReadoutText(), QString());
    QCOMPARE(F.Interaction->MarkedSeries(), -1);
    QVERIFY(F.Interaction->MarkerRing()->isHidden());
}

void TestChartInteraction::readout_movesRingWithoutDrawingSeries()
{
    TFixture F;
    // Looks up the marked point in the model and compares its pixel with the centre of the ring.
    // It suits points on the bottom and left axes, which both series use here. QRectF keeps the
    // half pixel that the centre of a QRect would round away, and one pixel of leeway covers the
    // rounding.
    auto RingOnMarkedPoint = [&F] {
        const int Series = F.Interaction->MarkedSeries();
        QVERIFY(Series >= 0);
        const TChartPoint P = F.View.Model().Series(Series)->Point(F.Interaction->MarkedPoint());
        const QPoint Pixel = F.PixelOf(P.X, P.Y);
        const QPointF Centre = QRectF(F.Interaction->MarkerRing()->geometry()).center();
        QVERIFY(!F.Interaction->MarkerRing()->isHidden());
        QVERIFY2(std::abs(Centre.x() - Pixel.x()) <= 1.0 && std::abs(Centre.y() - Pixel.y()) <= 1.0,
                 qPrintable(QString("ring at %1,%2, point at %3,%4").arg(Centre.x()).arg(Centre.y()).arg(Pixel.x()).arg(Pixel.y())));
    };
    // Moves from point to point and off them draw no series: only the ring moves.
    QSignalSpy Drawings(F.Plot(), &QCustomPlot::beforeReplot);
    // Goes between the series as well: the first and last points belong to Alpha, the two in the
    // middle to Beta.
    for (const QPointF &XY : {QPointF(30, 82), QPointF(50, 800), QPointF(20, 600), QPointF(70, 442)}) {
        HoverAt(F.Plot(), F.PixelOf(XY.x(), XY.y()));
        RingOnMarkedPoint();
    }
    HoverAt(F.Plot(), F.PixelOf(35, 300));
    QVERIFY(F.Interaction->MarkerRing()->isHidden());
    // The spy was set up after the fixture had drawn, so the first drawing is not counted. PixelOf
    // syncs the view at each step, so this also shows that a sync without changes draws nothing.
    QCOMPARE(Drawings.count(), 0);

    // A pan draws the plot anew; the ring stays round its point, or goes with it out of view.
    HoverAt(F.Plot(), F.PixelOf(90, 730));
    QCOMPARE(F.Interaction->MarkedPoint(), 9);
    QTest::keyClick(F.Plot(), Qt::Key_Left);
    F.View.SyncNow();
    // The pan moves the range down by a tenth, which brings the point at x = 90 close to the right
    // edge: 0 to 100 would become -10 to 90. Either outcome is accepted, as long as ring and mark
    // agree.
    if (F.Interaction->MarkedSeries() >= 0)
        RingOnMarkedPoint();
    else
        QVERIFY(F.Interaction->MarkerRing()->isHidden());
    // Shows that the spy does notice drawings, which gives the count of zero above its meaning.
    QVERIFY(Drawings.count() > 0);
}

namespace {

// The nearest point as a search over a copy of every point finds it: the last of the nearest
// within the radius, over the series in order, each against its own axes.
std::pair<int, int> FullSearch(TqxChartView &View, const QPoint &At)
{
    QCustomPlot *Plot = View.Plot();
    const TChart &M = View.Model();
    // Distances are compared as squares, so the search starts from the squared radius and a point
    // farther away never replaces the initial -1, -1.
    double Best = TqxChartInteraction::NearRadius * TqxChartInteraction::NearRadius;
    std::pair<int, int> Found{-1, -1};
    for (int I = 0; I < M.SeriesCount(); ++I) {
        const TLineSeries &S = *M.Series(I);
        const QCPAxis *Key = S.HorizAxis() == aTopAxis ? Plot->xAxis2 : Plot->xAxis;
        const QCPAxis *Value = S.VertAxis() == aRightAxis ? Plot->yAxis2 : Plot->yAxis;
        // In a stack only the series of the panel under the cursor counts, measured on that
        // panel's own axes.
        if (View.Stacked()) {
            if (View.PanelSeries(View.PanelAt(At)) != I)
                continue;
            Key = View.Panel(View.PanelAt(At))->axis(QCPAxis::atBottom);
            Value = View.Panel(View.PanelAt(At))->axis(QCPAxis::atLeft);
        }
        if (!S.Active())
            continue;
        for (int J = 0; J < S.Count(); ++J) {
            const double X = S.XValue(J), Y = S.YValue(J);
            // A gap has no position on the plot, in x or in y, and cannot be the nearest point.
            if (!std::isfinite(X) || !std::isfinite(Y))
                continue;
            const double DX = Key->coordToPixel(X) - At.x();
            const double DY = Value->coordToPixel(Y) - At.y();
            // With "<=" a later point at the same distance replaces the earlier one. This order
            // decides which of several coinciding points is named, so the controller's quicker
            // search must keep to it.
            if (DX * DX + DY * DY <= Best) {
                Best = DX * DX + DY * DY;
                Found = {I, static_cast<int>(J)};
            }
        }
    }
    return Found;
}

} // namespace

void TestChartInteraction::readout_longSeries_namesPointOfFullSearch_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<bool>("otherAxes"); // the unsorted series on the top and right axes
    QTest::addColumn<bool>("zoomed");
    QTest::newRow("overlay") << false << false << false;
    QTest::newRow("overlay, zoomed in") << false << false << true;
    QTest::newRow("top and right axes") << false << true << false;
    QTest::newRow("top and right axes, zoomed in") << false << true << true;
    QTest::newRow("stack") << true << false << false;
    QTest::newRow("stack, zoomed in") << true << false << true;
}

// Long series, sorted with gaps and equal x, and unsorted (back and forth, with gaps), looked
// at from cursor positions all over the plot and on points: the readout names the point a
// search over every point names.
void TestChartInteraction::readout_longSeries_namesPointOfFullSearch()
{
    QFETCH(bool, stacked);
    QFETCH(bool, otherAxes);
    QFETCH(bool, zoomed);
    TqxChartView View;
    TChart &M = View.Model();
    // Enough points for many of them to share a pixel column, where a search that skips points
    // could go wrong.
    constexpr int N = 10000;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    TLineSeries *Sorted = M.AddLineSeries();
    Sorted->SetIdentifier("Sorted");
    Sorted->SetXValuesOrder(loNone);
    // The integer division gives x = 0, 0, 0, 1, 1, 1 and so on up to 3333. The first 20 points of
    // every 997 have no y value and form the gaps.
    for (int I = 0; I < N; ++I)
        Sorted->AddXY(I / 3, I % 997 < 20 ? NaN : 100.0 * std::sin(I / 40.0)); // three points at each x
    TLineSeries *Unsorted = M.AddLineSeries();
    Unsorted->SetIdentifier("Unsorted");
    Unsorted->SetXValuesOrder(loNone);
    // 7919 and N share no factor, so the remainders jump about without repeating: index 20 gives
    // 8380 and x of about 2793.58, index 21 gives 6299 and about 2099.92. The largest product,
    // some 79 million, fits an int. The gaps are in x here, unlike in the sorted series.
    for (int I = 0; I < N; ++I)
        Unsorted->AddXY(I % 1500 < 20 ? NaN : (I * 7919) % N / 3.0 + 0.25, 80.0 * std::cos(I / 25.0) + (I % 7));
    // Both kinds of series must really be present, or the comparison would cover only one kind of
    // search. Equal x values still count as never decreasing.
    QVERIFY(Sorted->XNeverDecreases());
    QVERIFY(!Unsorted->XNeverDecreases());
    if (otherAxes) {
        Unsorted->SetHorizAxis(aTopAxis);
        Unsorted->SetVertAxis(aRightAxis);
    }
    auto *Interaction = new TqxChartInteraction(&View);
    View.resize(700, 500);
    View.SetStacked(stacked);
    View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    View.SyncNow();
    if (zoomed) {
        // A window of 100 out of some 3333 in x leaves most points outside the view, which the
        // search must cope with.
        M.BottomAxis().SetMinMax(1300, 1400);
        M.TopAxis().SetMinMax(1300, 1400);
        View.SyncNow();
    }

    std::vector<QPoint> Places;
    const QRect Whole = View.Plot()->rect();
    // The grid covers the whole widget, with its axes and margins, so places where no readout is
    // expected are visited too.
    for (int X = Whole.left() + 3; X < Whole.right(); X += 61)
        for (int Y = Whole.top() + 5; Y < Whole.bottom(); Y += 43)
            Places.push_back(QPoint(X, Y));
    // On points of each series and a little beside them.
    for (int J = 0; J < N; J += 433) {
        for (const TLineSeries *S : {Sorted, Unsorted}) {
            // Each series is converted with the axes it is drawn on, as in FullSearch.
            const QCPAxis *Key = S == Unsorted && otherAxes ? View.Plot()->xAxis2 : View.Plot()->xAxis;
            const QCPAxis *Value = S == Unsorted && otherAxes ? View.Plot()->yAxis2 : View.Plot()->yAxis;
            // In a stack the panels have axes of their own, so pixels from the main axes would not
            // fit; there the grid alone supplies the places.
            if (!std::isfinite(S->YValue(J)) || stacked)
                continue;
            // A point outside the zoomed view has a pixel far off the widget: no place to hover.
            const double PX = Key->coordToPixel(S->XValue(J)), PY = Value->coordToPixel(S->YValue(J));
            // Written as a negated "inside" test because each comparison with NaN is false: a gap
            // in x fails the test and is skipped, where a plain "outside" test would let it
            // through.
            if (!(PX >= Whole.left() && PX <= Whole.right() && PY >= Whole.top() && PY <= Whole.bottom()))
                continue; // off the widget, or a gap in x
            // Shifts the place by -2 to 2 pixels in x, depending on J: for J = 433 it is 433 % 5 -
            // 2 = 1.
            Places.push_back(QPoint(qRound(PX) + J % 5 - 2, qRound(PY)));
        }
    }
    int Named = 0;
    for (const QPoint &At : Places) {
        HoverAt(View.Plot(), At);
        // Where the readout is empty nothing may be marked, even if a point lies within the
        // radius, so the full search is asked only where there is a text.
        const std::pair<int, int> Want =
            Interaction->ReadoutText().isEmpty() ? std::pair<int, int>{-1, -1} : FullSearch(View, At);
        QCOMPARE(std::make_pair(Interaction->MarkedSeries(), Interaction->MarkedPoint()), Want);
        // Adds 1 for each place where a point is expected.
        Named += Want.first >= 0;
    }
    // The table looks at points, not only at empty places.
    QVERIFY2(Named > 10, qPrintable(QString::number(Named)));
}

QTEST_MAIN(TestChartInteraction)
#include "tst_chartinteraction.moc"
