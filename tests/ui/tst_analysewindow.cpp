// The Analyse window over the main window's series: its pages computed from the legend's
// series, the legend entries' menu opening it, problems said on the page, the exports.
#include "AnalyseWindow.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxChartModel.h"
#include "qxChartView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <cmath>

namespace {

// TStarted copies these from the source tree's data folder into its temporary folder, so a test
// works on copies and leaves the originals alone.
const char *const DataFiles[] = {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"};

// A function and not a constant, because applicationDirPath() needs the application object, which
// exists only once the main made by QTEST_MAIN is running.
QString SettingsPath()
{
    return QCoreApplication::applicationDirPath() + "/tst_analysewindow.ini";
}

// The program started on the sample data, in a folder of its own, with scripted dialogs.
struct TStarted {
    // Members are destroyed in reverse order: the windows first, then the dialogs, and this folder
    // last. The windows can therefore still use the scripted dialogs and the files while they go.
    QTemporaryDir Dir;
    // Taken before the constructor's body changes the current folder; the destructor needs it to
    // go back.
    QString Old = QDir::currentPath();
    // Must stay declared before W, so that the scripted dialogs are in place before the windows
    // exist and outlast them.
    TDialogsScope Dialogs;
    TProgramWindows W;
    TStarted()
    {
        for (const char *Name : DataFiles)
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Dir.filePath(Name));
        // Done in the constructor, so StartProgram, which the tests call afterwards, already runs
        // in the scratch folder and relative file names resolve there.
        QDir::setCurrent(Dir.path());
    }
    // The body runs before the members are destroyed, so the process has left the folder by the
    // time QTemporaryDir removes it; some systems refuse to delete a current folder.
    ~TStarted() { QDir::setCurrent(Old); }
};

} // namespace

// Qt Test runs the private slots in the order declared and feeds each test from the slot of the
// same name ending in _data, once per row. A test that needs the windows builds its own TStarted,
// so entries, results and queued dialog answers don't carry over from one test or row to the next.
class TestAnalyseWindow : public QObject {
    Q_OBJECT
private slots:
    // Run once, before the first test: no program arguments, and no settings file left by an
    // earlier run. Removing a file that isn't there merely returns false, which is ignored.
    void initTestCase()
    {
        SetProgramArguments(std::vector<std::string>{});
        QFile::remove(SettingsPath());
    }
    void comparePage_fromTheLegendSeries();
    void spectrumPage_fromTheLegendMenu();
    void problems_saidOnThePage_data();
    void problems_saidOnThePage();
    void exports_writeFigureAndTable_data();
    void exports_writeFigureAndTable();
    void compareGridding_statedPerSeries();
    void spectrumChoices_data();
    void spectrumChoices();
    void spectrumMarks_labelledInTheirOwnColour();
    void spectrumProgress_cancelled();
    void figureExport_sizeAndExtension_data();
    void figureExport_sizeAndExtension();
    void surrogateProgressText_data();
    void surrogateProgressText();
};

// Compares CO2 (entry 0) with Delta T (entry 5) in both orders and checks the stored result, the
// texts and the two charts against each other, then repeats it with a typed lag range.
void TestAnalyseWindow::comparePage_fromTheLegendSeries()
{
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TForm1 &F = *P.W.Form1;
    // Chosen before the Analyse window is opened, so that the first comparison is already made on
    // the age of air.
    F.RadioGroup1->Button(2)->click(); // age of air: CO2 on the gas age
    F.Analyse_UIButton->click();
    TAnalyseWindow &W = F.Analyse();
    QVERIFY(W.isVisible());
    QCOMPARE(W.Pages->currentIndex(), 0);
    // Every legend series is offered, in the legend's order.
    QCOMPARE(W.SeriesA_UIComboBox->count(), F.Chart1->Model().SeriesCount());
    // Pins down index 5, which the later tests pass to ShowCompare and ShowSpectrum as Delta T.
    QCOMPARE(W.SeriesA_UIComboBox->itemText(5), QString("Delta T (K)"));

    W.ShowCompare(0, 5);
    QVERIFY(W.LastCompare().has_value());
    const TCompareResult &R = *W.LastCompare();
    QCOMPARE(R.CaptionA, std::string("CO2 (ppmv)"));
    // The caption carries the scale and shift of the drawn curve: a Delta T of -8 K is drawn at -8
    // × 10 + 250 = 170. The two escaped bytes are the UTF-8 multiplication sign, and the space
    // after them ends the hex escape.
    QCOMPARE(R.CaptionB, std::string("Delta T (K) \xC3\x97 10 + 250")); // the values as drawn
    QCOMPARE(R.Axis.XName, std::string("age of air"));
    // Delta T has no age of air: it is drawn, and compared, on its age of ice, as the texts say.
    QCOMPARE(R.XNameB, std::string("age of ice"));
    QVERIFY2(W.CompareMethod_UILabel->text().contains("A's age of air, B's age of ice"),
             qPrintable(W.CompareMethod_UILabel->text()));
    // With the order swapped A is Delta T, so the text must now name the age of ice as A's axis; a
    // text with a fixed axis name would fail here.
    W.ShowCompare(5, 0);
    QVERIFY2(W.CompareNumbers_UILabel->text().contains("added to A's age of ice"),
             qPrintable(W.CompareNumbers_UILabel->text()));
    // Back to CO2 as A, so that the charts and labels checked below belong to the first pair
    // again.
    W.ShowCompare(0, 5);
    // The scatter holds the gridded pairs, unjoined; the lag curve one point per lag.
    const TChart &Scatter = W.Scatter_UIChart->Model();
    QCOMPARE(Scatter.SeriesCount(), 1);
    QCOMPARE(static_cast<std::size_t>(Scatter.Series(0)->Count()), R.Grid.X.size());
    QVERIFY(!Scatter.Series(0)->LineVisible());
    QVERIFY(Scatter.Series(0)->PointerVisible());
    // The lag fields haven't been touched yet, so this is the number of lags in the default range.
    QCOMPARE(W.Lag_UIChart->Model().Series(0)->Count(), 101);
    QVERIFY2(W.CompareNumbers_UILabel->text().contains("r = "), qPrintable(W.CompareNumbers_UILabel->text()));
    QVERIFY2(W.CompareMethod_UILabel->text().contains("common grid"), qPrintable(W.CompareMethod_UILabel->text()));

    // The lag range typed in is used; in ka the lag axis is labelled in thousands of years.
    W.LagMin_UIEdit->setText("-2000");
    W.LagMax_UIEdit->setText("2000");
    W.LagStep_UIEdit->setText("500");
    F.SetAgeInKa(true);
    W.Compare_UIButton->click();
    // Both ends of the range count: from -2000 to 2000 in steps of 500 is 4000 / 500 + 1 = 9
    // points.
    QCOMPARE(W.Lag_UIChart->Model().Series(0)->Count(), 9);
    // With this divisor a lag of 2000 is labelled 2, which is what the title's ka calls for.
    QCOMPARE(W.Lag_UIChart->Model().BottomAxis().LabelDivisor(), 1000.0);
    QCOMPARE(W.Lag_UIChart->Model().BottomAxis().TitleCaption(), std::string("lag (ka)"));
    QVERIFY(P.Dialogs->Errors.empty());
}

// Both menu entries are tried on one window: the spectrum of entry 5, then a comparison starting
// from entry 0.
void TestAnalyseWindow::spectrumPage_fromTheLegendMenu()
{
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TForm1 &F = *P.W.Form1;
    // Emitting the signal stands in for picking the menu entry. True leads to the spectrum page
    // and false, further down, to the compare page.
    emit F.Legend[5]->AnalyseRequested(true);
    TAnalyseWindow &W = F.Analyse();
    QVERIFY(W.isVisible());
    QCOMPARE(W.Pages->currentIndex(), 1);
    QCOMPARE(W.SpectrumSeries_UIComboBox->currentText(), QString("Delta T (K)"));
    QVERIFY(W.LastSpectrum().has_value());
    const TChart &C = W.Spectrum_UIChart->Model();
    QVERIFY(C.BottomAxis().Logarithmic());
    QCOMPARE(C.BottomAxis().TitleCaption(), std::string("period (kyr)"));
    // Power, red noise, its 95 % level; the orbital periods within the periods shown.
    QVERIFY(C.SeriesCount() >= 3);
    // The first three series are the curves, so the marks of the orbital periods start at index 3.
    // Their titles are gathered in series order, which makes the comparison below check the order
    // as well as the set.
    QStringList Marks;
    for (int I = 3; I < C.SeriesCount(); ++I)
        Marks << QString::fromStdString(C.Series(I)->Title());
    // The extra parentheses keep the commas of the braced list from being read as further
    // arguments of the macro.
    QCOMPARE(Marks, (QStringList{"100 kyr", "41 kyr", "23 kyr", "19 kyr"}));
    // The periods are added rising: the curve is drawn in x order.
    QVERIFY(C.Series(0)->XNeverDecreases());

    // From the Compare entry of another legend entry's menu: that series is the first.
    emit F.Legend[0]->AnalyseRequested(false);
    QCOMPARE(W.Pages->currentIndex(), 0);
    QCOMPARE(W.SeriesA_UIComboBox->currentIndex(), 0);
    // Which series becomes B is left open; it must only differ from A, since a series compared
    // with itself would tell nothing.
    QVERIFY(W.SeriesB_UIComboBox->currentIndex() != 0);
}

void TestAnalyseWindow::problems_saidOnThePage_data()
{
    // An empty entry leaves that field at its default, so each row has a single bad value, and the
    // message can only come from that one.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("lagStep");
    QTest::addColumn<QString>("said");
    QTest::newRow("step not a number") << "abc"
                                       << ""
                                       << "Grid step: \"abc\" is not a number";
    QTest::newRow("negative step") << "-5"
                                   << ""
                                   << "Cannot compare";
    // A step of 0 is no step, as -5 is none: the same message, not the default step.
    QTest::newRow("step zero") << "0"
                               << ""
                               << "grid step 0: a step must be a positive number";
    // With a lag step of 0 the lags could never advance from the lowest to the highest, so it has
    // to be refused as well.
    QTest::newRow("lag step zero") << ""
                                   << "0"
                                   << "Cannot compare";
}

void TestAnalyseWindow::problems_saidOnThePage()
{
    QFETCH(QString, step);
    QFETCH(QString, lagStep);
    QFETCH(QString, said);
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TForm1 &F = *P.W.Form1;
    TAnalyseWindow &W = F.Analyse();
    // A good comparison comes first, so that there is a result and a drawn scatter for the bad
    // entry to clear. Without it the checks for no result and no series would pass on a fresh
    // window.
    W.ShowCompare(0, 5);
    QVERIFY(W.LastCompare().has_value());
    W.Step_UIEdit->setText(step);
    W.LagStep_UIEdit->setText(lagStep);
    W.Compare_UIButton->click();
    QVERIFY(!W.LastCompare().has_value());
    // The label's text is HTML, where the quotes around abc stand as entities; the expected text
    // is escaped the same way before the search.
    QVERIFY2(W.CompareNumbers_UILabel->text().contains(said.toHtmlEscaped()),
             qPrintable(W.CompareNumbers_UILabel->text()));
    QCOMPARE(W.Scatter_UIChart->Model().SeriesCount(), 0);
    // An export without a result says so; nothing is asked.
    W.CompareExportTable_UIButton->click();
    // Exactly one error, the export's: the failed comparison was reported on the page and added
    // none of its own.
    QCOMPARE(P.Dialogs->Errors.size(), std::size_t(1));
    // No filter was recorded, so the save dialog was never reached.
    QVERIFY(P.Dialogs->SaveFilters.empty());
}

void TestAnalyseWindow::exports_writeFigureAndTable_data()
{
    // Each row names the page, the file to write and the bytes it must start with. For the figures
    // those bytes are the format's signature, which shows that the extension decided the format
    // and not only the name.
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("compare figure") << true << "c.png" << QByteArray("\x89PNG");
    QTest::newRow("compare figure, SVG") << true << "c.svg" << QByteArray("<?xml");
    // The axis is the age of ice because this test leaves the age choice as it starts. The heading
    // runs to its line end, so an added column would fail; the spectrum table's row gives only the
    // first columns.
    QTest::newRow("compare table") << true << "c.csv"
                                   << QByteArray(
                                          "age of ice (yr),CO2 (ppmv),Delta T (K) \xC3\x97 10 + 250,lag (yr),r,n\n");
    QTest::newRow("spectrum figure") << false << "s.pdf" << QByteArray("%PDF");
    QTest::newRow("spectrum table") << false << "s.csv" << QByteArray("frequency (1/kyr),period (kyr),power,red noise");
}

void TestAnalyseWindow::exports_writeFigureAndTable()
{
    QFETCH(bool, compare);
    QFETCH(QString, name);
    QFETCH(QByteArray, starts);
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TForm1 &F = *P.W.Form1;
    TAnalyseWindow &W = F.Analyse();
    if (compare)
        W.ShowCompare(0, 5);
    else
        W.ShowSpectrum(5);
    W.show();
    const QString Path = P.Dir.filePath(name);
    // Queued before the click, because the click asks for the file name and writes the file before
    // it returns.
    P.Dialogs->SaveAnswers.push_back(Path.toStdString());
    const bool Table = name.endsWith(".csv");
    QPushButton *Button = compare ? (Table ? W.CompareExportTable_UIButton : W.CompareExportFigure_UIButton)
                                  : (Table ? W.SpectrumExportTable_UIButton : W.SpectrumExportFigure_UIButton);
    Button->click();
    // The message tests for emptiness again because front() must not be called on an empty list.
    QVERIFY2(P.Dialogs->Errors.empty(), P.Dialogs->Errors.empty() ? "" : P.Dialogs->Errors.front().c_str());
    QFile Out(Path);
    QVERIFY(Out.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Out.readAll();
    QVERIFY2(Bytes.startsWith(starts), Bytes.left(80).constData());
    if (Table) {
        // One line per grid point or lag (the longer), or per frequency.
        const qsizetype Lines = Bytes.count('\n') - 1;
        // The compare table sets grid points and lags side by side, so the longer of the two
        // decides its length. With 300 grid points and 101 lags there would be 300 lines after the
        // heading, thus 301 line ends, of which the count above takes off one.
        const std::size_t Want = compare ? std::max(W.LastCompare()->Grid.X.size(), W.LastCompare()->Lags.Points.size())
                                         : W.LastSpectrum()->Spectrum.Curve.Frequency.size();
        QCOMPARE(static_cast<std::size_t>(Lines), Want);
    }
}

// The gridding is chosen for each series by itself: here A is interpolated while B is averaged.
// The second half overrides that choice and checks that the numbers change along with the text.
void TestAnalyseWindow::compareGridding_statedPerSeries()
{
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TAnalyseWindow &W = P.W.Form1->Analyse();
    // CO2 against Delta T, whose values are many to each step of CO2's spacing: averaged.
    W.ShowCompare(0, 5);
    QVERIFY(W.LastCompare().has_value());
    QVERIFY(!W.LastCompare()->Grid.BinnedA);
    QVERIFY(W.LastCompare()->Grid.BinnedB);
    const QString Method = W.CompareMethod_UILabel->text();
    QVERIFY2(Method.contains("series A: linear interpolation") &&
                 Method.contains("series B: the mean of its values within each step"),
             qPrintable(Method));
    // Copied out as a number, because the next comparison replaces the result it comes from.
    const double Averaged = W.LastCompare()->Correlation.R;
    // Interpolation asked for: both series sampled at the grid points.
    W.Gridding_UIComboBox->setCurrentIndex(1);
    // The changed choice is applied by comparing again with the button.
    W.Compare_UIButton->click();
    QVERIFY(W.LastCompare().has_value());
    QVERIFY(!W.LastCompare()->Grid.BinnedB);
    // A different r shows that the choice reached the calculation and not just the description.
    QVERIFY(W.LastCompare()->Correlation.R != Averaged);
    QVERIFY2(W.CompareMethod_UILabel->text().contains("series B: linear interpolation"),
             qPrintable(W.CompareMethod_UILabel->text()));
}

void TestAnalyseWindow::spectrumChoices_data()
{
    // The first three columns are typed into the page as they are, an empty one meaning the
    // default. The last holds the message expected when the entry is refused.
    QTest::addColumn<QString>("ofac");
    QTest::addColumn<QString>("fmax");
    QTest::addColumn<QString>("surrogates");
    QTest::addColumn<QString>("said"); // empty: computed

    QTest::newRow("defaults") << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("oversampling 2, highest frequency 0.5") << "2"
                                                           << "0.5"
                                                           << ""
                                                           << "";
    // A count of 0 is a valid choice, unlike 5 below: no surrogates are run, and the page says
    // that its level is the one for even spacing.
    QTest::newRow("the level for even spacing") << ""
                                                << ""
                                                << "0"
                                                << "";
    QTest::newRow("too few surrogates") << ""
                                        << ""
                                        << "5"
                                        << "5 surrogates: give from 20";
    QTest::newRow("oversampling 0") << "0"
                                    << ""
                                    << ""
                                    << "Oversampling: 0 is not a number above 0";
    // 1e3 would pass as a floating-point number, but a count has to be written as a whole number.
    QTest::newRow("surrogates not whole") << ""
                                          << ""
                                          << "1e3"
                                          << "Surrogates: \"1e3\" is not a whole number";
}

void TestAnalyseWindow::spectrumChoices()
{
    QFETCH(QString, ofac);
    QFETCH(QString, fmax);
    QFETCH(QString, surrogates);
    QFETCH(QString, said);
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TAnalyseWindow &W = P.W.Form1->Analyse();
    // All three fields are filled before ShowSpectrum, which reads them and has computed or
    // refused by the time it returns.
    W.Ofac_UIEdit->setText(ofac);
    W.Fmax_UIEdit->setText(fmax);
    W.Surrogates_UIEdit->setText(surrogates);
    W.ShowSpectrum(5);
    if (!said.isEmpty()) {
        QVERIFY(!W.LastSpectrum().has_value());
        QVERIFY2(W.SpectrumNumbers_UILabel->text().contains(said.toHtmlEscaped()),
                 qPrintable(W.SpectrumNumbers_UILabel->text()));
        return;
    }
    QVERIFY(W.LastSpectrum().has_value());
    const TSpectrumResult &R = *W.LastSpectrum();
    // Only an empty field means the default of 1000; a typed 0 isn't empty and stays 0.
    const std::size_t Count = surrogates.isEmpty() ? 1000 : surrogates.toULong();
    QCOMPARE(R.Spectrum.Surrogates, Count);
    const std::vector<double> &F = R.Spectrum.Curve.Frequency;
    const double Ofac = ofac.isEmpty() ? 4.0 : ofac.toDouble();
    // The step is 1 / (ofac x span); the last frequency at most the highest asked for.
    QVERIFY(std::fabs(F[1] - F[0] - F[0]) < 1e-12 * F[0]);
    // The first frequency equals the step, so the span follows from it: with an oversampling of 4
    // and F[0] = 0.000625 per kyr it is 1 / (0.000625 × 4) = 400 kyr. A wrong oversampling would
    // shift it.
    const double Span = 1.0 / (F[0] * Ofac);
    // The bounds are wide, yet narrow enough to catch a mix-up of units: 400 kyr counted in years
    // would be 400000.
    QVERIFY2(Span > 100 && Span < 1000, qPrintable(QString::number(Span)));
    // The frequencies are multiples of the step, so the last one needn't hit the limit exactly. It
    // must not pass it, and one more step (F[0]) would have to.
    if (!fmax.isEmpty())
        QVERIFY(F.back() <= fmax.toDouble() && F.back() + F[0] > fmax.toDouble());
    const QString Text = W.SpectrumNumbers_UILabel->text();
    QVERIFY2(Text.contains(Count > 0 ? QString("%1 AR(1) surrogates").arg(Count) : QString("evenly spaced")),
             qPrintable(Text));
}

void TestAnalyseWindow::spectrumMarks_labelledInTheirOwnColour()
{
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TAnalyseWindow &W = P.W.Form1->Analyse();
    W.ShowSpectrum(5);
    const TChart &C = W.Spectrum_UIChart->Model();
    // Makes sure that there is at least one mark; otherwise the loop below would check nothing and
    // pass.
    QVERIFY(C.SeriesCount() > 3);
    // Series 2 is the 95 % level, the curve that the marks must be told apart from.
    const TColor Level = C.Series(2)->SeriesColor();
    for (int I = 3; I < C.SeriesCount(); ++I) {
        const TLineSeries &Mark = *C.Series(I);
        QVERIFY(Mark.SeriesColor() != Level);
        QVERIFY(Mark.MarksVisible());
        // The label at the top of the line names the period.
        QCOMPARE(Mark.Point(1).Label, Mark.Title());
    }
}

// ShowSpectrum doesn't return until the surrogates are done or cancelled, so the test can't press
// Cancel after calling it. A timer started beforehand does so from the events handled while the
// spectrum is being computed.
void TestAnalyseWindow::spectrumProgress_cancelled()
{
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TAnalyseWindow &W = P.W.Form1->Analyse();
    W.show();
    // Far more surrogates than a moment's work: the progress dialog comes up, and its Cancel
    // stops them.
    W.Surrogates_UIEdit->setText("200000");
    bool Seen = false;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        // The dialog may not exist yet or may still be hidden, so each tick looks again, and
        // cancels only once it is really on show.
        if (auto *Dialog = W.findChild<QProgressDialog *>("SpectrumProgress"); Dialog && Dialog->isVisible()) {
            Seen = true;
            Dialog->cancel();
        }
    });
    // Has to be running before ShowSpectrum, which keeps the test waiting.
    Poll.start(50);
    W.ShowSpectrum(5);
    Poll.stop();
    // Shows that the missing result comes from the dialog's Cancel and not from some other
    // refusal.
    QVERIFY(Seen);
    QVERIFY(!W.LastSpectrum().has_value());
    QVERIFY2(W.SpectrumNumbers_UILabel->text().contains("spectrum cancelled after"),
             qPrintable(W.SpectrumNumbers_UILabel->text()));
    // Cancelling is the user's choice: the page mentions it, but no error dialog appears.
    QVERIFY(P.Dialogs->Errors.empty());
}

void TestAnalyseWindow::figureExport_sizeAndExtension_data()
{
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // A default QSize has negative sides and so counts as empty, which the test uses to mean the
    // size on screen.
    QTest::addColumn<QSize>("pixels"); // empty: the page's size

    QTest::newRow("spectrum at a size") << false << "700x500"
                                        << "s.png"
                                        << "s.png" << QSize(700, 500);
    QTest::newRow("compare at a size") << true << "900x400"
                                       << "c.png"
                                       << "c.png" << QSize(900, 400);
    // The name typed and the name written differ only in this row: without an extension the figure
    // is saved as PNG and .png is added.
    QTest::newRow("no extension under All") << false << ""
                                            << "figure"
                                            << "figure.png" << QSize();
}

void TestAnalyseWindow::figureExport_sizeAndExtension()
{
    QFETCH(bool, compare);
    QFETCH(QString, size);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QSize, pixels);
    TStarted P;
    QVERIFY(StartProgram(P.W));
    TAnalyseWindow &W = P.W.Form1->Analyse();
    if (compare)
        W.ShowCompare(0, 5);
    else
        W.ShowSpectrum(5);
    W.show();
    (compare ? W.CompareFigureSize_UIEdit : W.SpectrumFigureSize_UIEdit)->setText(size);
    // Read after the window is shown and before the export, so that it serves both as the expected
    // image size when none is typed and as the size to find again afterwards. The cast gives the
    // two branches of the conditional a common type.
    const QSize Shown = (compare ? static_cast<QWidget *>(W.ComparePlots) : W.Spectrum_UIChart)->size();
    P.Dialogs->SaveAnswers.push_back(P.Dir.filePath(name).toStdString());
    (compare ? W.CompareExportFigure_UIButton : W.SpectrumExportFigure_UIButton)->click();
    QVERIFY2(P.Dialogs->Errors.empty(), P.Dialogs->Errors.empty() ? "" : P.Dialogs->Errors.front().c_str());
    const QImage Image(P.Dir.filePath(written));
    QVERIFY(!Image.isNull());
    QCOMPARE(Image.size(), pixels.isEmpty() ? Shown : pixels);
    // A figure of the spectrum carries its legend.
    if (!compare) {
        // The legend's place is asked for while the figure scope is alive; the block ends the
        // scope before the page's own size is checked below.
        const TqxFigureScope Figure(*W.Spectrum_UIChart);
        QVERIFY(!W.Spectrum_UIChart->FigureLegendRect().isEmpty());
    }
    // The page keeps its size and place.
    QCOMPARE((compare ? static_cast<QWidget *>(W.ComparePlots) : W.Spectrum_UIChart)->size(), Shown);
    // An export that took the plots out of the page to draw them must have put them back; a widget
    // without a parent would be a window of its own.
    QVERIFY((compare ? static_cast<QWidget *>(W.ComparePlots) : W.Spectrum_UIChart)->parentWidget() != nullptr);
}

void TestAnalyseWindow::surrogateProgressText_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("said");
    // Added to the texts below before the streaming, since + binds tighter than <<.
    const QString Hint = " (fewer with /surrogates N or a lower /fmax)\n";
    // With none done there is no pace to reckon from, so no time left is given; 5.2 s is shown as
    // 5 s.
    QTest::newRow("none done yet") << 0 << 1000 << 5.2 << "spectrum: 0 of 1000 surrogates after 5 s" + Hint;
    // The time left follows from the pace so far: 500 in 15 s leaves 500 more, again 15 s.
    QTest::newRow("seconds left") << 500 << 1000 << 15.0 << "spectrum: 500 of 1000 surrogates after 15 s, about 15 s left" + Hint;
    // 3 in 9 s is 3 s each; the 997 left take 2991 s, which is 49.85 min and is shown as 50 min.
    QTest::newRow("minutes left") << 3 << 1000 << 9.0 << "spectrum: 3 of 1000 surrogates after 9 s, about 50 min left" + Hint;
    // Nothing remains, so the part about the time left is dropped instead of saying 0 s.
    QTest::newRow("all done") << 1000 << 1000 << 20.0 << "spectrum: 1000 of 1000 surrogates after 20 s" + Hint;
}

// A long command-line spectrum says how far its surrogates have got and how long the rest takes.
void TestAnalyseWindow::surrogateProgressText()
{
    // The rows hold plain ints, none negative, so the casts to std::size_t below keep their
    // values.
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(double, seconds);
    QFETCH(QString, said);
    QCOMPARE(QString::fromStdString(SurrogateProgressText(static_cast<std::size_t>(done), static_cast<std::size_t>(total), seconds)), said);
}

// Supplies main, which creates the application and runs the slots. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAnalyseWindow)
#include "tst_analysewindow.moc"
