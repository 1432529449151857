// The windows on the screen they open on: first size, minimum size, what can be read at it,
// and where the chart properties dialog opens. CTest runs this suite on virtual screens of
// the offscreen platform (a small one at a scale factor of 2, and a desktop-size one);
// ICECORE_TEST_SCREEN names the available area, in logical pixels, each run expects.
#include "Program.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxApplication.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <qcustomplot.h>

namespace {

const char *const DataFiles[] = {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"};
const QSize DesignedSize(841, 466);

// The program started on the sample data in a working folder, with scripted dialogs.
struct TStartedProgram {
    QTemporaryDir Dir;
    QString Old = QDir::currentPath();
    TDialogsScope Dialogs;
    TProgramWindows W;
    TStartedProgram()
    {
        for (const char *Name : DataFiles)
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Dir.filePath(Name));
        QDir::setCurrent(Dir.path());
    }
    ~TStartedProgram() { QDir::setCurrent(Old); }
    bool Start() { return StartProgram(W); }
};

QRect Available(const QWidget *W)
{
    return W->screen()->availableGeometry();
}

// A widget's rectangle in the coordinates of its window.
QRect InWindow(const QWidget *W)
{
    return QRect(W->mapTo(W->window(), QPoint(0, 0)), W->size());
}

QString Text(const QRect &R)
{
    return QString("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

// Each widget lies inside Outer and overlaps none of the others, and none is squeezed below
// the height it needs.
void CheckApart(const QList<const QWidget *> &Widgets, const QRect &Outer)
{
    for (qsizetype I = 0; I < Widgets.size(); ++I) {
        const QWidget *A = Widgets[I];
        const QRect RA = InWindow(A);
        QVERIFY2(Outer.contains(RA), qPrintable(A->objectName() + " at " + Text(RA) + " outside " + Text(Outer)));
        QVERIFY2(A->height() >= A->minimumSizeHint().height(),
                 qPrintable(A->objectName() + QString(" squeezed to height %1").arg(A->height())));
        for (qsizetype J = I + 1; J < Widgets.size(); ++J) {
            const QRect RB = InWindow(Widgets[J]);
            QVERIFY2(!RA.intersects(RB), qPrintable(A->objectName() + " at " + Text(RA) + " overlaps " +
                                                    Widgets[J]->objectName() + " at " + Text(RB)));
        }
    }
}

// The tick labels of an axis as drawn: none runs into the next, and there are at least two,
// so the axis has a scale.
void CheckTickLabelsApart(QCPAxis *Axis)
{
    const QVector<double> Ticks = Axis->tickVector();
    const QVector<QString> Labels = Axis->tickVectorLabels();
    QVERIFY2(Ticks.size() >= 2, qPrintable(QString("%1 tick labels on an axis").arg(Ticks.size())));
    const QFontMetrics Metrics(Axis->tickLabelFont());
    const bool Horizontal = Axis->orientation() == Qt::Horizontal;
    std::vector<std::pair<double, double>> Spans; // pixel extent of each label along the axis
    for (qsizetype I = 0; I < Ticks.size(); ++I) {
        const double At = Axis->coordToPixel(Ticks[I]);
        const double Half = (Horizontal ? Metrics.horizontalAdvance(Labels[I]) : Metrics.height()) / 2.0;
        Spans.emplace_back(At - Half, At + Half);
    }
    std::sort(Spans.begin(), Spans.end());
    for (std::size_t I = 1; I < Spans.size(); ++I)
        QVERIFY2(Spans[I].first >= Spans[I - 1].second + 2.0,
                 qPrintable(QString("tick labels %1 and %2 run together: %3")
                                .arg(I - 1)
                                .arg(I)
                                .arg(QStringList(Labels.begin(), Labels.end()).join(", "))));
}

} // namespace

class TestWindowSize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { QFile::remove(QCoreApplication::applicationDirPath() + "/tst_windowsize.ini"); }

    void firstSize_fitsAvailableArea();
    void size_nothingOverlapsAndTicksReadable_data();
    void size_nothingOverlapsAndTicksReadable();
    void dialog_fitsAndOpensBesideMainWindow_data();
    void dialog_fitsAndOpensBesideMainWindow();
    void dialogClose_hidesAndReopensWhereLeft();
};

void TestWindowSize::initTestCase()
{
    SetProgramArguments(std::vector<std::string>{});
    cleanup();
    // The run's virtual screen is in force: otherwise every check below would hold on the
    // platform's default screen and prove nothing about this one.
    const QByteArray Expected = qgetenv("ICECORE_TEST_SCREEN");
    if (!Expected.isEmpty()) {
        const QList<QByteArray> WH = Expected.split('x');
        QCOMPARE(WH.size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(WH[0].toInt(), WH[1].toInt()));
    }
}

void TestWindowSize::firstSize_fitsAvailableArea()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const QRect Area = Available(&F);
    QVERIFY2(Area.contains(F.frameGeometry()),
             qPrintable("window at " + Text(F.frameGeometry()) + " outside the available area " + Text(Area)));
    QVERIFY(F.width() >= F.minimumWidth() && F.height() >= F.minimumHeight());
    // The minimum fits, so the window can always be made to fit.
    QVERIFY2(F.minimumSize().width() <= Area.width() && F.minimumSize().height() <= Area.height(),
             qPrintable(QString("minimum %1x%2").arg(F.minimumWidth()).arg(F.minimumHeight())));
    // The designed size where it fits; as much of it as fits otherwise.
    const QMargins Frame(F.geometry().left() - F.frameGeometry().left(), F.geometry().top() - F.frameGeometry().top(),
                         F.frameGeometry().right() - F.geometry().right(),
                         F.frameGeometry().bottom() - F.geometry().bottom());
    const QSize Room = Area.size().shrunkBy(Frame);
    QCOMPARE(F.size(), DesignedSize.boundedTo(Room).expandedTo(F.minimumSize()));
    QVERIFY(P.Dialogs->Errors.empty());
}

void TestWindowSize::size_nothingOverlapsAndTicksReadable_data()
{
    QTest::addColumn<QSize>("size"); // resized to this, or to the minimum where that is larger
    QTest::newRow("minimum") << QSize(1, 1);
    QTest::newRow("500 x 350") << QSize(500, 350);
    QTest::newRow("narrow and tall") << QSize(1, 600);
    QTest::newRow("designed") << DesignedSize;
}

void TestWindowSize::size_nothingOverlapsAndTicksReadable()
{
    QFETCH(QSize, size);
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const QSize Expected = size.expandedTo(F.minimumSize());
    F.resize(size);
    QTRY_COMPARE(F.size(), Expected);
    F.layout()->activate();
    QCoreApplication::processEvents();

    CheckApart({F.Chart1, F.Readout_UILabel, F.Panel1, F.Panel2, F.RadioGroup1, F.SetChartProperties_UIButton},
               F.rect());
    QList<const QWidget *> Rows;
    for (int I = 0; I <= 4; ++I)
        Rows << F.Legend[static_cast<std::size_t>(I)];
    CheckApart(Rows, InWindow(F.Panel1));
    CheckApart({F.Legend[5], F.Label1, F.Legend[6], F.Label2}, InWindow(F.Panel2));
    QList<const QWidget *> Items;
    for (int I = 0; I < F.RadioGroup1->Count(); ++I)
        Items << F.RadioGroup1->Button(I);
    CheckApart(Items, InWindow(F.RadioGroup1));
    // Every legend caption is shown whole.
    for (const TqxLegendElement *L : F.Legend)
        QVERIFY2(L->Series_UICheckBox->width() >= L->Series_UICheckBox->sizeHint().width(),
                 qPrintable(L->Series_UICheckBox->text() + " cut"));

    QCustomPlot *Plot = F.Chart1->Plot();
    Plot->replot();
    CheckTickLabelsApart(Plot->xAxis);
    CheckTickLabelsApart(Plot->yAxis);
}

void TestWindowSize::dialog_fitsAndOpensBesideMainWindow_data()
{
    QTest::addColumn<QString>("mainAt");
    QTest::newRow("main window on the left") << "left";
    QTest::newRow("main window on the right") << "right";
    QTest::newRow("main window where it opened") << "";
}

void TestWindowSize::dialog_fitsAndOpensBesideMainWindow()
{
    QFETCH(QString, mainAt);
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const QRect Area = Available(&F);
    if (mainAt == "left")
        F.move(Area.topLeft());
    else if (mainAt == "right")
        F.move(Area.x() + Area.width() - F.frameGeometry().width(), Area.y());
    QTRY_VERIFY(Area.contains(F.frameGeometry()));

    F.SetChartProperties_UIButton->click();
    TqxChartProperties_Form &D = *P.W.Properties;
    QVERIFY(D.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    const QRect Main = F.frameGeometry(), Dialog = D.frameGeometry();
    QVERIFY2(Area.contains(Dialog),
             qPrintable("dialog at " + Text(Dialog) + " outside the available area " + Text(Area)));
    QVERIFY(D.width() >= D.minimumSizeHint().width() && D.height() >= D.minimumSizeHint().height());

    const int RoomRight = Area.x() + Area.width() - (Main.x() + Main.width());
    const int RoomLeft = Main.x() - Area.x();
    if (RoomRight >= Dialog.width()) {
        QCOMPARE(Dialog.x(), Main.x() + Main.width());
        QCOMPARE(Dialog.y(), Main.y());
    } else if (RoomLeft >= Dialog.width()) {
        QCOMPARE(Dialog.x() + Dialog.width(), Main.x());
        QCOMPARE(Dialog.y(), Main.y());
    } else {
        // No room beside it: the dialog covers the side of the main window with the legend,
        // so the left part of the chart stays in view.
        QCOMPARE(Dialog.x() + Dialog.width(), Area.x() + Area.width());
    }
    if (mainAt == "left" && Area.width() >= Main.width() + Dialog.width())
        QVERIFY(!Main.intersects(Dialog));
}

void TestWindowSize::dialogClose_hidesAndReopensWhereLeft()
{
    TStartedProgram P;
    QVERIFY(P.Start());
    TForm1 &F = *P.W.Form1;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    F.SetChartProperties_UIButton->click();
    TqxChartProperties_Form &D = *P.W.Properties;
    QVERIFY(QTest::qWaitForWindowExposed(&D));

    QPushButton *Close = D.findChild<QPushButton *>("Close_UIButton");
    QVERIFY(Close);
    QCOMPARE(Close->text(), QString("Close"));
    QCOMPARE(Close->parentWidget(), D.Panel1);
    QVERIFY(Close->isVisible());
    QVERIFY(!D.Apply_UIButton->isVisible());

    // The user moves it, picks another series and closes it with the button.
    const QRect Area = Available(&D);
    D.move(Area.topLeft() + QPoint(10, 5));
    const QPoint LeftAt = D.pos();
    D.Series_UIListBox->SetItemIndex(3);
    QTest::mouseClick(Close, Qt::LeftButton);
    QVERIFY(!D.isVisible());
    QVERIFY(F.isVisible());

    // Opened again, it is where the user left it, with its state kept.
    F.SetChartProperties_UIButton->click();
    QVERIFY(D.isVisible());
    QCOMPARE(D.pos(), LeftAt);
    QCOMPARE(D.Series_UIListBox->ItemIndex(), 3);
    QVERIFY(P.Dialogs->Errors.empty());
}

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
