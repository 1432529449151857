// Figures from the command line, made in-process: the figure switches, the file written at
// the size asked for, and the start errors that end with status 1 and write nothing. Also the
// data folder of "/data" for a start with the window. Figures onto targets that are no plain
// file: pipes and devices are refused, a link to a file is followed.
#include "AppSettings.h"
#include "ExportTargets.h"
#include "FigureExport.h"
#include "FigureWindows.h"
#include "Program.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxApplication.h"
#include "qxErrors.h"

#include <QImage>
#include <QRegularExpression>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Makes std::string usable as a column type of the test tables: addColumn and QFETCH carry values
// in a QVariant, which has to know the type. It stands at global scope, ahead of the first table
// that uses it.
Q_DECLARE_METATYPE(std::string)

namespace {

// The names TFolders copies. Several tests remove or damage one of these copies in the temporary
// folder, so the files in the source folder stay as they are.
const char *const DataFiles[] = {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"};

// The settings file beside the test program. Tests write it to stand for the user's settings, and
// init() and cleanup() remove it around each row. It is worked out on each call because
// applicationDirPath() needs the application object to exist.
QString SettingsPath()
{
    return QCoreApplication::applicationDirPath() + "/tst_figureexport.ini";
}

// Turns a table row's text into an argument list. There is no quoting, so an argument that may
// hold a space, such as a temporary path, is put into the list directly by the tests instead.
// "/export fig.pdf /size 640x480" gives four arguments.
std::vector<std::string> Words(const QString &Line)
{
    std::vector<std::string> Args;
    for (const QString &W : Line.split(' ', Qt::SkipEmptyParts))
        Args.push_back(W.toStdString());
    return Args;
}

// A folder with the sample data files, and an empty current folder, so that the data can be
// found only through "/data".
struct TFolders {
    // The members are set up in this order before the constructor's body runs, so Old holds the
    // folder from before the change to Work.
    QTemporaryDir Data;
    QTemporaryDir Work;
    QString Old = QDir::currentPath();
    TFolders()
    {
        // ICECORE_SOURCE_DIR is a string literal that the build defines; the compiler joins it
        // with "/data/".
        for (const char *Name : DataFiles)
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Data.filePath(Name));
        // Relative file names used by a test now end up in Work, which is why the tests can list
        // that folder to see whether a file was written.
        QDir::setCurrent(Work.path());
    }
    // The destructor's body runs before the members are destroyed, so the process has left Work by
    // the time QTemporaryDir removes it.
    ~TFolders() { QDir::setCurrent(Old); }
    std::string DataDir() const { return Data.path().toStdString(); }
    QString Out(const QString &Name) const { return Work.filePath(Name); }
};

// What a stream of the process (1 or 2) receives while the capture lives.
class TCapture {
public:
    // Works on the descriptor and not on the FILE object, so output written past stdio is caught
    // as well. The descriptor is first duplicated to keep the real target, then pointed at a
    // temporary file.
    TCapture(int Fd, std::FILE *Stream) : FFd(Fd), FStream(Stream)
    {
        FFile.open();
        // Text still in the buffer belongs to the time before the capture. Without the flush it
        // would be written out later and turn up in the captured text.
        std::fflush(FStream);
        FSaved = ::dup(FFd);
        ::dup2(FFile.handle(), FFd);
    }
    // Gives the stream back on an early return or an exception too, when Text() was never reached.
    ~TCapture() { Restore(); }
    // Ends the capture and returns what was written; output after this call goes to the real
    // stream again.
    QString Text()
    {
        Restore();
        // The stream's descriptor and the file's own share one file position, which stands at the
        // end after the writing. Without the seek the read would start there and find no text.
        FFile.seek(0);
        return QString::fromUtf8(FFile.readAll());
    }

private:
    // Called from both Text() and the destructor. The first call does the work and sets FSaved to
    // -1, so the second one returns at once and does not close a descriptor number that may be in
    // use again by then.
    void Restore()
    {
        if (FSaved < 0)
            return;
        // Flushed while the descriptor still leads to the temporary file; after the dup2 the
        // buffered rest would go to the real stream and be missing from the text.
        std::fflush(FStream);
        ::dup2(FSaved, FFd);
        ::close(FSaved);
        FSaved = -1;
    }
    int FFd;
    std::FILE *FStream;
    // The duplicate of the real stream while the capture lives, -1 when there is no stream to give
    // back.
    int FSaved = -1;
    QTemporaryFile FFile;
};

// One run of the figure export with its standard output and error.
struct TRun {
    // Stays -1 until RunExport has returned, a value apart from the statuses 0 and 1 that the
    // tests expect.
    int Code = -1;
    QString Out;
    QString Err;
};

// Calls RunExport in this process with both streams captured. Both are restored before it returns,
// so the messages of a failed check in the caller reach the real output. If RunExport throws, the
// destructors of the captures restore them.
TRun Run(const std::vector<std::string> &Args)
{
    TRun R;
    TCapture Out(1, stdout);
    TCapture Err(2, stderr);
    R.Code = RunExport(Args);
    R.Out = Out.Text();
    R.Err = Err.Text();
    return R;
}

// A named rectangle of the chart's layout where text is drawn.
struct TTextBox {
    QString Name;
    // In pixels of the chart widget, with the origin at its top left corner.
    QRectF Rect;
};

// Where the chart's texts stand as QCustomPlot lays them out: the title's text, and for each
// shown axis its tick labels and its title (a vertical title turned up its side).
std::vector<TTextBox> TextBoxes(TqxChartView &View)
{
    // The boxes are worked out again from the axes' public properties, in the order outward from
    // the axis: tick, padding, tick labels, padding, title. The tick vectors and the layout
    // rectangles must be current, so the caller replots first.
    QCustomPlot *Plot = View.Plot();
    std::vector<TTextBox> Boxes;
    QCPLayoutGrid *Layout = Plot->plotLayout();
    // The title is found by its type, wherever it stands in the layout. An empty cell gives a null
    // pointer, which the cast passes on as null.
    for (int I = 0; I < Layout->elementCount(); ++I) {
        if (auto *Title = qobject_cast<QCPTextElement *>(Layout->elementAt(I))) {
            // The element's own rectangle can be much wider than its words; this is the extent of
            // the centred text alone.
            const QRect Text = QFontMetrics(Title->font()).boundingRect(Title->rect(), Qt::AlignCenter, Title->text());
            Boxes.push_back({"title", Text});
        }
    }
    for (QCPAxisRect *Area : Plot->axisRects()) {
        const QRect R = Area->rect();
        for (QCPAxis *Axis : Area->axes()) {
            // A hidden axis draws no text, so it must not add boxes that would count as overlaps.
            if (!Axis->visible())
                continue;
            const bool Horizontal = Axis->orientation() == Qt::Horizontal;
            // The direction away from the plot area: -1 towards smaller pixel values for the left
            // and top axes, 1 for the right and bottom ones.
            const int Side = Axis->axisType() == QCPAxis::atLeft || Axis->axisType() == QCPAxis::atTop ? -1 : 1;
            // The distance from the edge of the plot area to the near side of the tick labels.
            // With no offset, ticks reaching 5 pixels out, subticks reaching 2 and a padding of 4,
            // it is 0 + 5 + 4 = 9.
            const double Out =
                Axis->offset() + std::max(Axis->tickLengthOut(), Axis->subTickLengthOut()) + Axis->tickLabelPadding();
            const QFontMetricsF Tick(Axis->tickLabelFont());
            // How far the largest tick label reaches away from the axis: its height on a
            // horizontal axis, its width on a vertical one. The axis title starts beyond it. It
            // stays 0 when no tick label is shown, and the title then moves closer.
            double Deepest = 0.0;
            if (Axis->tickLabels()) {
                const QVector<double> Ticks = Axis->tickVector();
                const QVector<QString> Labels = Axis->tickVectorLabels();
                // Bounded by both vectors, so a tick without a label is passed over and not read
                // past the end.
                for (qsizetype I = 0; I < Ticks.size() && I < Labels.size(); ++I) {
                    // A tick outside the shown range has no place along the axis; its box would
                    // lie beyond the plot area and be reported wrongly.
                    if (!Axis->range().contains(Ticks[I]))
                        continue;
                    const double P = Axis->coordToPixel(Ticks[I]);
                    const QSizeF Size(Tick.horizontalAdvance(Labels[I]), Tick.height());
                    Deepest = std::max(Deepest, Horizontal ? Size.height() : Size.width());
                    QRectF Box(QPointF(0, 0), Size);
                    // The box is placed by its centre, hence the half height or width. For a
                    // bottom axis with the plot's edge at 600, Out 9 and labels 14 high, the
                    // centre is at 600 + 9 + 7 = 616 and the box runs from 609 to 623.
                    if (Horizontal)
                        Box.moveCenter(QPointF(P, Side > 0 ? R.bottom() + Out + Size.height() / 2
                                                           : R.top() - Out - Size.height() / 2));
                    else
                        Box.moveCenter(QPointF(
                            Side > 0 ? R.right() + Out + Size.width() / 2 : R.left() - Out - Size.width() / 2, P));
                    // The axis name and the label go into the name so that a failed check tells
                    // which two texts met.
                    Boxes.push_back({Axis->objectName() + " tick " + Labels[I], Box});
                }
            }
            // An axis without a title is done here; the boxes of its tick labels have been added
            // already.
            if (Axis->label().isEmpty())
                continue;
            const QFontMetricsF Label(Axis->labelFont());
            // The title may have several lines. Its length along the axis is that of the longest
            // line, its depth the line height times the number of lines: two lines of 15 pixels
            // make it 30 deep.
            double Long = 0.0;
            const QStringList Lines = Axis->label().split('\n');
            for (const QString &L : Lines)
                Long = std::max(Long, Label.horizontalAdvance(L));
            const double Deep = Label.height() * Lines.size();
            // The near side of the title, measured from the edge of the plot area past the deepest
            // tick label.
            const double From = Out + Deepest + Axis->labelPadding();
            // A vertical axis has its title turned by a quarter, so length and depth change
            // places.
            QRectF Box = Horizontal ? QRectF(0, 0, Long, Deep) : QRectF(0, 0, Deep, Long);
            // The title is centred on the plot area along the axis, and pushed out by half its
            // depth across it.
            if (Horizontal)
                Box.moveCenter(
                    QPointF(R.center().x(), Side > 0 ? R.bottom() + From + Deep / 2 : R.top() - From - Deep / 2));
            else
                Box.moveCenter(
                    QPointF(Side > 0 ? R.right() + From + Deep / 2 : R.left() - From - Deep / 2, R.center().y()));
            Boxes.push_back({"title of an axis: " + Axis->label(), Box});
        }
    }
    return Boxes;
}

// The texts that run into each other or out of the figure, as lines "a / b".
QStringList Overlaps(TqxChartView &View)
{
    // Brings the layout and the ticks up to date with the present size; TextBoxes only reads what
    // the last replot left.
    View.Plot()->replot();
    const std::vector<TTextBox> Boxes = TextBoxes(View);
    const QRectF Figure(QPointF(0, 0), View.size());
    QStringList Found;
    for (std::size_t I = 0; I < Boxes.size(); ++I) {
        // Each box gives up one pixel on every side, so that boxes which touch, or meet by
        // rounding, do not count. One ending at 100 and one starting at 99 become 99 and 100 and
        // pass; a start at 97 becomes 98 and is reported.
        const QRectF A = Boxes[I].Rect.adjusted(1, 1, -1, -1);
        if (!Figure.contains(A))
            Found << Boxes[I].Name + " / the figure's edge";
        for (std::size_t J = I + 1; J < Boxes.size(); ++J)
            if (A.intersects(Boxes[J].Rect.adjusted(1, 1, -1, -1)))
                Found << Boxes[I].Name + " / " + Boxes[J].Name;
    }
    return Found;
}

} // namespace

// Qt Test runs the private slots. A slot with the ending _data fills the table for the slot of the
// same name, which then runs once for each row, with init() before and cleanup() after it. State
// of the process that a test changes, such as the program's arguments, the settings file or a
// request to end, has to be put back, as the next row runs in the same process.
class TestFigureExport : public QObject {
    Q_OBJECT
private slots:
    // The suite's own arguments are not the program's switches.
    void initTestCase() { SetProgramArguments(std::vector<std::string>{}); }
    // A settings file left by a run that was broken off would otherwise change the first figure.
    void init() { QFile::remove(SettingsPath()); }
    void cleanup()
    {
        QFile::remove(SettingsPath());
        // The request to end that a help box leaves behind is kept outside the windows and would
        // still stand in the next test.
        ClearProgramEndRequest();
    }

    void figureRequested_byEitherSpelling_data();
    void figureRequested_byEitherSpelling();
    void options_read_data();
    void options_read();
    void badOptions_nameTheSwitch_data();
    void badOptions_nameTheSwitch();
    void figure_writtenAtSizeAsked_data();
    void figure_writtenAtSizeAsked();
    void axisChoice_titlesTheFigure_data();
    void axisChoice_titlesTheFigure();
    void failure_exitsOneWritesNothingShowsNoBox_data();
    void failure_exitsOneWritesNothingShowsNoBox();
    void help_printedExitsZero();
    void leastSize_laidOutWithoutOverlap_data();
    void leastSize_laidOutWithoutOverlap();
    void specialTarget_refusedLinkFollowed_data();
    void specialTarget_refusedLinkFollowed();
    void replacedFile_keepsItsPermissions();
    void dataFolder_startWithWindow_data();
    void dataFolder_startWithWindow();
    void dataFolder_missingFileNamesFolder_data();
    void dataFolder_missingFileNamesFolder();
    void dataFolder_unusable_saysWhy_data();
    void dataFolder_unusable_saysWhy();
    void settingsFile_unreadable_named_data();
    void settingsFile_unreadable_named();
    void settingsFile_byteOrderMark_firstSectionCounts();
    void switchGivenTwice_firstValueUsedAndWarned();
    void unknownSwitch_windowHelpBoxSaysWhatIsWrong();
};

void TestFigureExport::figureRequested_byEitherSpelling_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<bool>("requested");
    QTest::newRow("slash") << "/export fig.png" << true;
    QTest::newRow("double dash") << "--export fig.png" << true;
    QTest::newRow("with equals") << "--export=fig.png" << true;
    QTest::newRow("upper case, after other switches") << "/ini my.ini /EXPORT fig.png" << true;
    // Has to count as a request although it cannot succeed: the run then ends with an error
    // message and does not open the window.
    QTest::newRow("without a name: still a request, refused later") << "/export" << true;
    QTest::newRow("none") << "/ini my.ini /data here" << false;
    // The word alone, without a slash or dashes, is the value of /ini here.
    QTest::newRow("a value, not a switch") << "/ini export" << false;
}

void TestFigureExport::figureRequested_byEitherSpelling()
{
    QFETCH(QString, args);
    QFETCH(bool, requested);
    QCOMPARE(FigureRequested(Words(args)), requested);
}

void TestFigureExport::options_read_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<std::string>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The place of the choice in the axis list: 0 depth, 1 age of ice, 2 age of air.
    // leastSize_laidOutWithoutOverlap sets the window's radio group by the same numbers.
    QTest::addColumn<int>("axisItem");
    // -1: no /stacked switch (the settings decide), 0: the overlay, 1: the stack.
    QTest::addColumn<int>("stacked");
    QTest::newRow("defaults") << "/export fig.png" << std::string("fig.png") << 1200 << 800 << 1 << -1;
    QTest::newRow("all given") << "/export fig.pdf /size 640x480 /xaxis depth /stacked" << std::string("fig.pdf") << 640
                               << 480 << 0 << 1;
    // Switch names and the values of /xaxis, /size and /stacked are read without regard to case,
    // while the file name keeps its capitals.
    QTest::newRow("dashes, equals, capitals") << "--export=a.SVG --size=300X200 --xaxis=AIR --stacked=YES"
                                              << std::string("a.SVG") << 300 << 200 << 2 << 1;
    // Two things that are easy to break: /stacked without a value must not swallow the switch
    // after it, and the name for /export may start with a slash, which for /ini or /data is
    // refused as an unknown switch.
    QTest::newRow("path with folders, stack before the file")
        << "/xaxis ice /stacked /export /tmp/some/fig.jpeg" << std::string("/tmp/some/fig.jpeg") << 1200 << 800 << 1
        << 1;
    // Both limits belong to the allowed range: 240 is the least width and 10000 the greatest side.
    QTest::newRow("smallest and largest sides, overlay asked for")
        << "/export f.bmp /size 240x10000 /stacked no" << std::string("f.bmp") << 240 << 10000 << 1 << 0;
    QTest::newRow("plotted data") << "/export table.CSV" << std::string("table.CSV") << 1200 << 800 << 1 << -1;
}

void TestFigureExport::options_read()
{
    QFETCH(QString, args);
    QFETCH(std::string, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, axisItem);
    const TFigureOptions O = ParseFigureOptions(Words(args));
    QCOMPARE(O.FileName, file);
    QCOMPARE(O.Width, width);
    QCOMPARE(O.Height, height);
    QCOMPARE(O.XAxisItem, axisItem);
    QFETCH(int, stacked);
    // An optional bool becomes one number for the comparison: -1 when the switch was not given,
    // else 0 or 1. Unset and "no" must stay apart, as only the first leaves the choice to the
    // settings.
    QCOMPARE(O.Stacked.has_value() ? int(*O.Stacked) : -1, stacked);
}

void TestFigureExport::badOptions_nameTheSwitch_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("message");
    // The next word is a known switch, so it is not taken as the file's name.
    QTest::newRow("export without a name") << "/export /size 640x480"
                                           << "The switch /export needs the name";
    QTest::newRow("format not written") << "/export fig.gif"
                                        << "Cannot save fig.gif: the extension \".gif\"";
    QTest::newRow("no extension") << "/export fig"
                                  << "Cannot save fig: the name has no extension";
    QTest::newRow("size with one side") << "/export f.png /size 1200"
                                        << "The switch /size needs";
    QTest::newRow("size without a value") << "/export f.png /size"
                                          << "got nothing";
    // One below the least width of 240, with a height that is allowed; the next row does the same
    // for the height with 179.
    QTest::newRow("size below the least width") << "/export f.png /size 239x800"
                                                << "the width from 240 and the height from 180";
    QTest::newRow("size below the least height") << "/export f.png /size 800x179"
                                                 << "the width from 240 and the height from 180";
    QTest::newRow("size zero") << "/export f.png /size 0x800"
                               << "got \"0x800\"";
    QTest::newRow("size too large") << "/export f.png /size 12000x800"
                                    << "from 180 to 10000";
    QTest::newRow("size negative") << "/export f.png /size 1200x-800"
                                   << "got \"1200x-800\"";
    // Here and in the next row a reader that stops at the first character it cannot use would find
    // a number and go on. The whole value has to be two whole numbers joined by an "x".
    QTest::newRow("size with decimals") << "/export f.png /size 1200.5x800"
                                        << "got \"1200.5x800\"";
    QTest::newRow("size with three sides") << "/export f.png /size 10x20x30"
                                           << "got \"10x20x30\"";
    // Beyond the range of a 32-bit int. The value must be refused as it was typed, and not wrapped
    // round to some other width.
    QTest::newRow("size too large for an int") << "/export f.png /size 99999999999x800"
                                               << "got \"99999999999x800\"";
    QTest::newRow("unknown axis") << "/export f.png /xaxis age"
                                  << "The switch /xaxis needs one of depth, ice or air; "
                                     "got \"age\"";
    QTest::newRow("axis without a value") << "/export f.png /xaxis"
                                          << "got nothing";
    QTest::newRow("stacked with another value") << "/export f.png /stacked maybe"
                                                << "The switch /stacked takes yes, no or nothing; got \"maybe\"";
}

void TestFigureExport::badOptions_nameTheSwitch()
{
    QFETCH(QString, args);
    QFETCH(QString, message);
    // QFAIL leaves the test when no exception came. An exception that is not an EqxError is not
    // caught here and fails the test as well.
    try {
        ParseFigureOptions(Words(args));
        QFAIL("no error");
    } catch (const EqxError &E) {
        // The rows hold only the telling part of each message, so the test looks for it inside the
        // text.
        QVERIFY2(QString::fromStdString(E.what()).contains(message), E.what());
    }
    // The same through the program: status 1, the message on standard error, no file.
    TFolders F;
    // No /data is given and the current folder is empty, yet the message about the switch must
    // still be the one reported.
    const TRun R = Run(Words(args));
    QCOMPARE(R.Code, 1);
    QVERIFY2(R.Err.contains(message), qPrintable(R.Err));
    QVERIFY(R.Out.isEmpty());
    // The rows name their files without a folder, so a figure written by mistake would lie in
    // Work.
    QCOMPARE(QDir(F.Work.path()).entryList(QDir::Files), QStringList());
}

void TestFigureExport::figure_writtenAtSizeAsked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The bytes the file has to begin with, so that the format is checked by the content and not
    // by the extension. A width of 0 marks the formats whose pixels are not checked.
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("png, default size") << "fig.png" << QString() << 1200 << 800 << QByteArray("\x89PNG");
    QTest::newRow("png, small and tall") << "fig.png"
                                         << "300x700" << 300 << 700 << QByteArray("\x89PNG");
    QTest::newRow("jpeg") << "fig.jpg"
                          << "640x480" << 640 << 480 << QByteArray("\xFF\xD8\xFF");
    QTest::newRow("bitmap") << "fig.bmp"
                            << "640x480" << 640 << 480 << QByteArray("BM");
    QTest::newRow("pdf") << "fig.pdf" << QString() << 0 << 0 << QByteArray("%PDF");
    QTest::newRow("svg") << "fig.svg"
                         << "640x480" << 0 << 0 << QByteArray("<?xml");
}

void TestFigureExport::figure_writtenAtSizeAsked()
{
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, start);
    TFolders F;
    TDialogsScope Dialogs;
    std::vector<std::string> Args = {"/data", F.DataDir(), "/export", F.Out(name).toStdString()};
    if (!size.isEmpty())
        Args.insert(Args.end(), {"/size", size.toStdString()});
    const TRun R = Run(Args);
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    // Standard output holds the path as it was given and a line end, with no other text.
    QCOMPARE(R.Out, F.Out(name) + "\n");
    QCOMPARE(R.Err, QString());
    const QByteArray Bytes = QByteArray::fromStdString(testutil::ReadFile(F.Out(name)));
    QVERIFY2(Bytes.startsWith(start), Bytes.left(16).toHex().constData());
    if (width > 0) {
        const QImage Picture(F.Out(name));
        QCOMPARE(Picture.size(), QSize(width, height));
        // A chart was drawn: the picture is not one colour.
        const QImage Small = Picture.convertToFormat(QImage::Format_RGB32);
        // Every seventh pixel in both directions is compared with the top left one, and both loops
        // stop at the first that differs. An empty figure of 1200x800 would cost 172 times 115
        // looks.
        bool Drawn = false;
        for (int Y = 0; Y < Small.height() && !Drawn; Y += 7)
            for (int X = 0; X < Small.width() && !Drawn; X += 7)
                Drawn = Small.pixel(X, Y) != Small.pixel(0, 0);
        QVERIFY(Drawn);
    }
    if (name.endsWith(".svg"))
        QVERIFY(Bytes.contains("viewBox=\"0 0 640 480\""));
    // Nothing was shown and no box was asked for.
    QVERIFY(Dialogs->Errors.empty());
    QVERIFY(Dialogs->Messages.empty());
    // The export builds its chart in this process, so a window it had shown would still be found
    // among the application's top-level widgets.
    for (QWidget *Top : QApplication::topLevelWidgets())
        QVERIFY(!Top->isVisible());
}

void TestFigureExport::axisChoice_titlesTheFigure_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("title");
    // The two ages share one title, so this test tells depth from age, but not the age of ice from
    // the age of air.
    QTest::newRow("default: age of ice") << QString() << "Years BP (yr)";
    QTest::newRow("depth") << "depth"
                           << "Depth (m)";
    QTest::newRow("age of air") << "air"
                                << "Years BP (yr)";
}

void TestFigureExport::axisChoice_titlesTheFigure()
{
    QFETCH(QString, axis);
    QFETCH(QString, title);
    TFolders F;
    std::vector<std::string> Args = {"/data", F.DataDir(), "/export", F.Out("fig.svg").toStdString()};
    if (!axis.isEmpty())
        Args.insert(Args.end(), {"/xaxis", axis.toStdString()});
    const TRun R = Run(Args);
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    const QString Svg = QString::fromStdString(testutil::ReadFile(F.Out("fig.svg")));
    // The title has to be the whole content of an SVG element. This also requires the text to be
    // written as text, since letters drawn as outlines would not be found.
    QVERIFY2(Svg.contains(">" + title + "<"), qPrintable(title));
    // A figure that carried both titles would pass the check above; the title of the other choice
    // must be absent.
    const QString Other = title == "Depth (m)" ? "Years BP (yr)" : "Depth (m)";
    QVERIFY(!Svg.contains(">" + Other + "<"));
}

void TestFigureExport::failure_exitsOneWritesNothingShowsNoBox_data()
{
    QTest::addColumn<QString>("remove");
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<QString>("extra");
    // "%1" stands for the data folder, whose temporary name is known only when the test runs.
    QTest::addColumn<QString>("message");
    QTest::newRow("missing data file") << "vostok_icecore_dustnat.txt" << std::string() << QString()
                                       << "vostok_icecore_dustnat.txt: File not found (looked for in the folder %1)";
    QTest::newRow("colour that is not an integer")
        << QString() << std::string("[Series CO2]\ncolor = xyz\n") << QString() << "'xyz' is not a valid integer value";
    QTest::newRow("unknown switch") << QString() << std::string() << "/colour red"
                                    << "unknown switch /colour\n\nCommand line options:";
    // A value that starts with a slash is read as a switch of its own. The message then has to
    // show the spelling with "=", which joins the value to its switch.
    QTest::newRow("a value read as a switch")
        << QString() << std::string() << "/ini /x.ini"
        << "unknown switch /x.ini\nto give /ini a value that starts with \"/\", write --ini=/x.ini\n\n"
           "Command line options:";
    QTest::newRow("data switch without a folder") << QString() << std::string() << "/data"
                                                  << "The switch /data needs the folder that holds the data files";
}

void TestFigureExport::failure_exitsOneWritesNothingShowsNoBox()
{
    QFETCH(QString, remove);
    QFETCH(std::string, settings);
    QFETCH(QString, extra);
    QFETCH(QString, message);
    TFolders F;
    if (!remove.isEmpty())
        QVERIFY(QFile::remove(F.Data.filePath(remove)));
    if (!settings.empty())
        testutil::WriteFile(SettingsPath(), settings);
    // An earlier figure of the same name is left as it was.
    testutil::WriteFile(F.Out("old.png"), "earlier figure");
    // This is the very name the run is told to write, so a failing run may neither empty nor
    // replace it. old.png only stands beside it and must survive too.
    testutil::WriteFile(F.Out("fig.png"), "earlier figure");
    TDialogsScope Dialogs;
    std::vector<std::string> Args = {"/export", F.Out("fig.png").toStdString()};
    // The usual pair of /data and its folder is left out in this row: of a switch given twice the
    // first value is used, and the fault would not be reached.
    if (extra == "/data")
        Args.push_back("/data"); // last, without a folder
    else
        Args.insert(Args.end(), {"/data", F.DataDir()});
    if (!extra.isEmpty() && extra != "/data")
        for (const std::string &W : Words(extra))
            Args.push_back(W);
    const TRun R = Run(Args);
    QCOMPARE(R.Code, 1);
    QVERIFY(R.Out.isEmpty());
    // arg() is called only where the place exists, as Qt prints a warning for a text without one.
    const QString Expected = message.contains("%1") ? message.arg(F.Data.path()) : message;
    QVERIFY2(R.Err.contains(Expected), qPrintable(R.Err));
    QCOMPARE(testutil::ReadFile(F.Out("fig.png")), std::string("earlier figure"));
    // QDir lists by name unless told otherwise, so the order here is fixed.
    QCOMPARE(QDir(F.Work.path()).entryList(QDir::Files), QStringList({"fig.png", "old.png"}));
    QVERIFY(Dialogs->Errors.empty());
    QVERIFY(Dialogs->Messages.empty());
    for (QWidget *Top : QApplication::topLevelWidgets())
        QVERIFY(!Top->isVisible());
}

void TestFigureExport::help_printedExitsZero()
{
    TFolders F;
    // The help switch wins over a complete export request: status 0, the text on standard output
    // and no figure.
    const TRun R = Run({"/export", F.Out("fig.png").toStdString(), "/?"});
    QCOMPARE(R.Code, 0);
    QVERIFY2(R.Out.startsWith("Command line options:\n"), qPrintable(R.Out));
    for (const std::string &Line : AppCmdLineHelp())
        QVERIFY2(R.Out.contains(QString::fromStdString(Line)), Line.c_str());
    QVERIFY(!QFile::exists(F.Out("fig.png")));
}

void TestFigureExport::specialTarget_refusedLinkFollowed_data()
{
    using exporttarget::TKind;
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("kind");
    // Six extensions with five kinds of target give thirty rows. The kind travels as an int, so
    // the enum needs no declaration as a metatype.
    for (const char *Ext : {".png", ".jpg", ".bmp", ".pdf", ".svg", ".csv"})
        for (TKind Kind : {TKind::Fifo, TKind::CharDevice, TKind::LinkToFile, TKind::LinkToFifo, TKind::LinkToDevice})
            QTest::addRow("%s onto a %s", Ext, exporttarget::KindName(Kind)) << QString(Ext) << int(Kind);
    // These two kinds are tried with one extension only, which brings the table to thirty-two
    // rows.
    for (TKind Kind : {TKind::DanglingLink, TKind::LinkLoop})
        QTest::addRow(".png onto a %s", exporttarget::KindName(Kind)) << ".png" << int(Kind);
}

void TestFigureExport::specialTarget_refusedLinkFollowed()
{
    QFETCH(QString, ext);
    QFETCH(int, kind);
    const auto Kind = exporttarget::TKind(kind);
    TFolders F;
    TDialogsScope Dialogs;
    const QString Path = F.Out("fig" + ext);
    // A text from Make is the reason why this kind of target could not be set up here. The row is
    // then skipped and not failed.
    if (const QString Why = exporttarget::Make(Path, Kind); !Why.isEmpty())
        QSKIP(qPrintable(Why));
    // Taken after the target was made and before the run, so that the comparison below covers the
    // target itself as well.
    const QStringList Before = exporttarget::Listing(F.Work.path());
    const TRun R = Run({"/data", F.DataDir(), "/export", Path.toStdString(), "/size", "320x240"});
    QVERIFY(Dialogs->Errors.empty());
    // An empty text marks a kind that has to be written; for the others it is the complete message
    // expected on standard error.
    const QString Refusal = exporttarget::Refusal(Path, Kind);
    if (!Refusal.isEmpty()) {
        // Status 1, the message naming the file, and everything in the folder as it was: the
        // pipe or device still one, no file beside it.
        QCOMPARE(R.Code, 1);
        QCOMPARE(R.Err, Refusal + "\n");
        QVERIFY(R.Out.isEmpty());
        QCOMPARE(exporttarget::Listing(F.Work.path()), Before);
        return;
    }
    // The link stays, the file it leads to holds the whole figure, and nothing else is left.
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    QCOMPARE(R.Out, Path + "\n");
    QCOMPARE(exporttarget::Describe(Path), "link to real-fig" + ext);
    const QByteArray Bytes = QByteArray::fromStdString(testutil::ReadFile(exporttarget::LinkedFile(Path)));
    QVERIFY2(exporttarget::Whole(Bytes, ext), Bytes.left(32).toHex().constData());
    // Hidden entries are listed too, so a temporary file left by the writing would show up beside
    // the link and its file.
    QCOMPARE(QDir(F.Work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"fig" + ext, "real-fig" + ext}));
}

void TestFigureExport::replacedFile_keepsItsPermissions()
{
    TFolders F;
    const QString Path = F.Out("fig.png");
    testutil::WriteFile(Path, "earlier figure");
    // Read and write for the owner, nothing for the group, read for others. A new file does not
    // get this mode under the usual umasks, which give 0644, 0640 or 0600, so the check below
    // cannot pass by chance.
    QVERIFY(::chmod(QFile::encodeName(Path).constData(), 0604) == 0);
    const TRun R = Run({"/data", F.DataDir(), "/export", Path.toStdString(), "/size", "320x240"});
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    // The earlier content was plain text, so a picture of this size proves that the file was
    // written anew.
    QCOMPARE(QImage(Path).size(), QSize(320, 240));
    struct stat St {};
    QVERIFY(::stat(QFile::encodeName(Path).constData(), &St) == 0);
    // st_mode also holds the type of the file; the mask leaves the permission bits and the three
    // special ones.
    QCOMPARE(St.st_mode & 07777, mode_t(0604));
}

void TestFigureExport::dataFolder_startWithWindow_data()
{
    // The data files can be read before the start by PreloadDataFiles or during it by
    // StartProgram. Both ways must end the same, so each row takes one of them.
    QTest::addColumn<bool>("readAhead");
    QTest::addColumn<QString>("spelling");
    QTest::newRow("read by the load sequence") << false << "/data";
    QTest::newRow("read ahead") << true << "--data";
}

void TestFigureExport::dataFolder_startWithWindow()
{
    QFETCH(bool, readAhead);
    QFETCH(QString, spelling);
    TFolders F;
    TDialogsScope Dialogs;
    // The folder is given with a slash at its end, and the file name checked below must still hold
    // just one slash between folder and file.
    SetProgramArguments(std::vector<std::string>{spelling.toStdString(), F.DataDir() + "/"});
    if (readAhead)
        PreloadDataFiles();
    TProgramWindows W;
    const bool Started = StartProgram(W);
    // Reset before the first check: a failed check returns at once, and the next test would start
    // with these switches.
    SetProgramArguments(std::vector<std::string>{});
    // The message is built whether or not the check fails, so the list may be indexed only when it
    // holds an error.
    QVERIFY2(Started, Dialogs->Errors.empty() ? "" : Dialogs->Errors[0].c_str());
    QCOMPARE(W.Form1->CO2File->FileName, F.DataDir() + "/vostok_icecore_co2.txt");
    QVERIFY(W.Form1->CO2File->RecordCount() > 0);
    QVERIFY(W.Form1->VolcanoFile->RecordCount() > 0);
    // Records that were read are not enough; the points must have reached the chart as well.
    QVERIFY(W.Form1->Chart1->Model().Series(6)->Count() > 0);
}

void TestFigureExport::dataFolder_missingFileNamesFolder_data()
{
    dataFolder_startWithWindow_data();
}

void TestFigureExport::dataFolder_missingFileNamesFolder()
{
    QFETCH(bool, readAhead);
    QFETCH(QString, spelling);
    TFolders F;
    // Missing from the named folder but present in the current one. A start that fell back to the
    // current folder would succeed, and the test would notice.
    QVERIFY(QFile::remove(F.Data.filePath("Greenland_volcano.txt")));
    // The file lies in the current folder, where it is no longer looked for.
    QVERIFY(QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/Greenland_volcano.txt"),
                        F.Work.filePath("Greenland_volcano.txt")));
    TDialogsScope Dialogs;
    SetProgramArguments(std::vector<std::string>{spelling.toStdString(), F.DataDir()});
    if (readAhead)
        PreloadDataFiles();
    TProgramWindows W;
    const bool Started = StartProgram(W);
    SetProgramArguments(std::vector<std::string>{});
    QVERIFY(!Started);
    // One box also when the files were read ahead, where the missing file could be met twice.
    QCOMPARE(Dialogs->Errors.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(Dialogs->Errors[0]), F.Data.filePath("Greenland_volcano.txt") +
                                                             ": File not found (looked for in the folder " +
                                                             F.Data.path() + ")");
}

// A "/data" folder that cannot be used, and a data file behind a path that cannot be followed,
// are reported with the reason: for a figure on standard error with status 1, for a start with
// the window in the error report, with the files read ahead or not.
void TestFigureExport::dataFolder_unusable_saysWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("folder");  // the value of /data; %1 the data folder, %2 the work folder
    QTest::addColumn<QString>("message"); // the same places
    QTest::newRow("missing") << QString() << "%2/none"
                             << "/data: %2/none does not exist";
    // The path exists but is a file. The row after it goes one step further, through that file,
    // and has a reason of its own.
    QTest::newRow("a file") << QString() << "%1/vostok_icecore_co2.txt"
                            << "/data: %1/vostok_icecore_co2.txt is a file, not a folder";
    QTest::newRow("a file on its path") << QString() << "%1/vostok_icecore_co2.txt/sub"
                                        << "/data: %1/vostok_icecore_co2.txt/sub: a part of the path is not a folder";
    QTest::newRow("a symbolic link loop") << "folder loop"
                                          << "%2/loop"
                                          << "/data: %2/loop: too many levels of symbolic links";
    QTest::newRow("a data file that is a symbolic link loop")
        << "file loop"
        << "%1"
        << "%1/vostok_icecore_dustnat.txt: Too many levels of symbolic links (looked for in the folder %1)";
}

void TestFigureExport::dataFolder_unusable_saysWhy()
{
    QFETCH(QString, setup);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    TFolders F;
    if (setup == "folder loop") {
        // A link that names itself: following it never comes to an end, and the system gives up
        // with an error.
        QVERIFY(QFile::link(F.Work.filePath("loop"), F.Work.filePath("loop")));
    } else if (setup == "file loop") {
        const QString Dust = F.Data.filePath("vostok_icecore_dustnat.txt");
        // The name must be free first, because link() does not replace an existing file.
        QVERIFY(QFile::remove(Dust));
        QVERIFY(QFile::link(Dust, Dust));
    }
    // Fills in the two folders wherever they are named; the message of the last row names the data
    // folder twice. The text is taken by value since replace() changes it in place, and a text
    // without a place passes through unchanged.
    const auto Placed = [&](QString Text) { return Text.replace("%1", F.Data.path()).replace("%2", F.Work.path()); };
    const std::string Folder = Placed(folder).toStdString();
    const QString Expected = Placed(message);

    TDialogsScope Dialogs;
    const TRun R = Run({"/export", F.Out("fig.png").toStdString(), "/data", Folder});
    QCOMPARE(R.Code, 1);
    // Compared whole, so neither a second message nor a warning may stand beside the reason.
    QCOMPARE(R.Err, Expected + "\n");
    QVERIFY(R.Out.isEmpty());
    QVERIFY(!QFile::exists(F.Out("fig.png")));
    QVERIFY(Dialogs->Errors.empty());

    for (const bool ReadAhead : {false, true}) {
        // A scope of its own for each pass, so that the errors of the first start are not counted
        // in the second.
        TDialogsScope WindowDialogs;
        SetProgramArguments(std::vector<std::string>{"/data", Folder});
        TProgramWindows W;
        bool Started = true;
        QString Err;
        {
            // The capture covers the reading ahead and the start, and ends with this block, so
            // that messages of failed checks below are not swallowed.
            TCapture Capture(2, stderr);
            if (ReadAhead)
                PreloadDataFiles();
            Started = StartProgram(W);
            Err = Capture.Text();
        }
        SetProgramArguments(std::vector<std::string>{});
        QVERIFY(!Started);
        // Exactly one error box, with the same words the figure run printed.
        QCOMPARE(WindowDialogs->Errors, std::vector<std::string>{Expected.toStdString()});
        QVERIFY2(Err.contains(Expected + "\n"), qPrintable(Err));
    }
}

// A settings file that cannot be read is named with the reason, whether it lies beside the
// program or is named with "/ini".
void TestFigureExport::settingsFile_unreadable_named_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder beside the program") << "folder"
                                                 << "is a folder";
    QTest::newRow("a symbolic link loop named with /ini") << "loop"
                                                          << "too many levels of symbolic links";
    QTest::newRow("named with /ini behind a file") << "file on the path"
                                                   << "a part of the path is not a folder";
}

void TestFigureExport::settingsFile_unreadable_named()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    TFolders F;
    QString Path = SettingsPath();
    // Used by both halves of the test: with /export added for the figure, and as they are for the
    // start with the window.
    std::vector<std::string> Switches = {"/data", F.DataDir()};
    if (setup == "folder") {
        // A folder in the place where the settings file is looked for.
        QVERIFY(QDir().mkdir(Path));
    } else {
        // The second path goes through a data file as if it were a folder, so it cannot be
        // followed to its end.
        Path = setup == "loop" ? F.Work.filePath("loop.ini") : F.Data.filePath("Greenland_volcano.txt/my.ini");
        if (setup == "loop")
            QVERIFY(QFile::link(Path, Path));
        Switches.insert(Switches.end(), {"/ini", Path.toStdString()});
    }
    // cleanup() removes only a file, so the folder made above would stay and spoil the tests that
    // follow. This takes it away on every return; in the other rows there is no folder of that
    // name and rmdir() does nothing.
    struct TRemoveFolder {
        QString Path;
        ~TRemoveFolder() { QDir().rmdir(Path); }
    } Remove{SettingsPath()};
    const QString Expected = "cannot read settings file " + Path + ": " + reason;

    TDialogsScope Dialogs;
    std::vector<std::string> Args = Switches;
    Args.insert(Args.end(), {"/export", F.Out("fig.png").toStdString()});
    const TRun R = Run(Args);
    QCOMPARE(R.Code, 1);
    QCOMPARE(R.Err, Expected + "\n");
    QVERIFY(!QFile::exists(F.Out("fig.png")));
    QVERIFY(Dialogs->Errors.empty());

    // With the window: the error box and standard error.
    SetProgramArguments(Switches);
    TProgramWindows W;
    bool Started = true;
    QString Err;
    {
        TCapture Capture(2, stderr);
        Started = StartProgram(W);
        Err = Capture.Text();
    }
    SetProgramArguments(std::vector<std::string>{});
    QVERIFY(!Started);
    QCOMPARE(Dialogs->Errors, std::vector<std::string>{Expected.toStdString()});
    QVERIFY2(Err.contains(Expected + "\n"), qPrintable(Err));
}

void TestFigureExport::settingsFile_byteOrderMark_firstSectionCounts()
{
    TFolders F;
    // The mark stands right before the first section's bracket. If it were taken as part of that
    // line, [Chart] would not be recognised and its title would be lost. The line ends are those
    // of Windows.
    testutil::WriteFile(SettingsPath(), "\xEF\xBB\xBF[Chart]\r\nTitle = Title from the file\r\n");
    const TRun R = Run({"/data", F.DataDir(), "/export", F.Out("fig.svg").toStdString()});
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    QVERIFY(QString::fromStdString(testutil::ReadFile(F.Out("fig.svg"))).contains(">Title from the file<"));
}

void TestFigureExport::switchGivenTwice_firstValueUsedAndWarned()
{
    TFolders F;
    // The second spelling uses dashes and "=", and must still be seen as the same switch given
    // twice.
    const TRun R =
        Run({"/data", F.DataDir(), "/export", F.Out("fig.svg").toStdString(), "/xaxis", "depth", "--xaxis=ice"});
    QCOMPARE(R.Code, 0);
    // The figure against depth says as well that the dust record is not drawn.
    QCOMPARE(R.Err, QString("warning: /xaxis given twice; the first value, depth, is used\n"
                            "warning: Dust (ppm) is not drawn: no depth in this record\n"));
    QCOMPARE(R.Out, F.Out("fig.svg") + "\n");
    QVERIFY(QString::fromStdString(testutil::ReadFile(F.Out("fig.svg"))).contains(">Depth (m)<"));
}

void TestFigureExport::unknownSwitch_windowHelpBoxSaysWhatIsWrong()
{
    TFolders F;
    TDialogsScope Dialogs;
    // "/tmp" starts with a slash, so it is read as an unknown switch and /data is left without its
    // folder.
    SetProgramArguments(std::vector<std::string>{"/data", "/tmp"});
    PreloadDataFiles();
    TProgramWindows W;
    QString Err;
    {
        TCapture Capture(2, stderr);
        // Unlike a failed start, this one returns true: the help box has been shown, and the end
        // of the program is asked for through the request checked below.
        QVERIFY(StartProgram(W));
        Err = Capture.Text();
    }
    SetProgramArguments(std::vector<std::string>{});
    QVERIFY(ProgramEndRequested());
    // Status 2 for the start with the window, where a figure run ends with 1 for the same mistake.
    QCOMPARE(ProgramEndExitCode(), 2);
    const std::string WhatIsWrong = "unknown switch /tmp\nto give /data a value that starts with \"/\", write "
                                    "--data=/tmp\n\nCommand line options:\n";
    QCOMPARE(Dialogs->Messages.size(), std::size_t(1));
    // Looking back from position 0 can match only at the start, so this tests the beginning of the
    // text; the list of switches follows it.
    QVERIFY2(Dialogs->Messages[0].rfind(WhatIsWrong, 0) == 0, Dialogs->Messages[0].c_str());
    QVERIFY(Err.startsWith(QString::fromStdString(WhatIsWrong)));
    QVERIFY(Dialogs->Errors.empty());
}

// Makes the application object that the widgets need and runs the slots. The moc output is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFigureExport)
#include "tst_figureexport.moc"

void TestFigureExport::leastSize_laidOutWithoutOverlap_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<QString>("size"); // empty: the least size the error of a smaller one names
    QTest::newRow("overlay, age of ice, least size") << 1 << false << "240x180";
    QTest::newRow("overlay, depth, least size") << 0 << false << "240x180";
    QTest::newRow("overlay, least width, tall") << 2 << false << "240x900";
    QTest::newRow("overlay, default size") << 1 << false << "1200x800";
    // The stack needs more room than the overlay, and its least size is not written down here: the
    // test takes it from the program's own error message.
    QTest::newRow("stack, age of ice, its least size") << 1 << true << "";
    QTest::newRow("stack, depth, its least size") << 0 << true << "";
    QTest::newRow("stack, default size") << 1 << true << "1200x800";
}

void TestFigureExport::leastSize_laidOutWithoutOverlap()
{
    QFETCH(int, axis);
    QFETCH(bool, stacked);
    QFETCH(QString, size);
    TFolders F;
    // Ordered by the axis numbers, so that the switch and the radio group set below mean the same
    // choice.
    const char *const Axes[] = {"depth", "ice", "air"};
    std::vector<std::string> Args = {"/data", F.DataDir(), "/xaxis", Axes[axis], "/stacked", stacked ? "yes" : "no"};
    if (size.isEmpty()) {
        // Too small for the stack: the error names the least size, which is then accepted.
        std::vector<std::string> Small = Args;
        // The least size of the overlay, which the parser accepts; the refusal has to come from
        // the stacked layout.
        Small.insert(Small.end(), {"/export", F.Out("small.png").toStdString(), "/size", "240x180"});
        const TRun R = Run(Small);
        QCOMPARE(R.Code, 1);
        // Only the size after "/size" is captured, the one the user is told to type. The run below
        // uses it, so the advice in the message is tested as well.
        const QRegularExpressionMatch M =
            QRegularExpression("needs at least \\d+x\\d+, as in /size (\\d+x\\d+)").match(R.Err);
        QVERIFY2(M.hasMatch(), qPrintable(R.Err));
        size = M.captured(1);
        QVERIFY(!QFile::exists(F.Out("small.png")));
    }
    Args.insert(Args.end(), {"/export", F.Out("fig.png").toStdString(), "/size", size.toStdString()});
    const TRun R = Run(Args);
    QVERIFY2(R.Code == 0, qPrintable(R.Err));
    const QStringList Sides = size.split('x');
    QCOMPARE(QImage(F.Out("fig.png")).size(), QSize(Sides[0].toInt(), Sides[1].toInt()));

    // The same figure laid out again, its texts looked at.
    SetProgramArguments(Args);
    // The written picture cannot tell where its texts stand, so the chart is built a second time
    // in a window and measured there.
    TDialogsScope Dialogs;
    TProgramWindows W;
    QVERIFY(StartProgram(W));
    // The row's choices are set on the controls themselves, so the measured chart has them
    // whatever the start made of the switches.
    W.Form1->RadioGroup1->SetItemIndex(axis);
    W.Form1->Stacked_UICheckBox->setChecked(stacked);
    {
        // The chart has the figure's size while this object lives, so the overlaps are looked for
        // inside the block.
        TChartAlone Alone(*W.Form1, Sides[0].toInt(), Sides[1].toInt());
        QCOMPARE(W.Form1->Chart1->size(), QSize(Sides[0].toInt(), Sides[1].toInt()));
        const QStringList Found = Overlaps(*W.Form1->Chart1);
        QVERIFY2(Found.isEmpty(), qPrintable(Found.join("\n")));
    }
    SetProgramArguments(std::vector<std::string>{});
}
