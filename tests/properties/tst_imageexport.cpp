// Pictures written by the chart properties dialog, each read back by a program that is not
// ours: ImageMagick's identify, djpeg, pdftoppm and pdftotext, rsvg-convert. A check whose
// program is not installed is skipped with a message. Also the exports onto a full disk,
// which leave the old file as it was.
#include "ExportTargets.h"
#include "Program.h"
#include "ScriptedDialogs.h"
#include "TestUtil.h"
#include "qxImageExport.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char *const DataFiles[] = {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"};

// The program started with scripted dialogs on the sample data, in a working folder that
// also receives the pictures.
struct TProgram {
    QTemporaryDir Dir;
    QString Old = QDir::currentPath();
    TDialogsScope Dialogs;
    TProgramWindows W;

    TProgram()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + "/tst_imageexport.ini");
        for (const char *Name : DataFiles)
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Dir.filePath(Name));
        QDir::setCurrent(Dir.path());
    }
    ~TProgram() { QDir::setCurrent(Old); }

    bool Start()
    {
        if (!StartProgram(W))
            return false;
        W.Form1->show();
        W.Form1->SetChartProperties_UIButton->click();
        return W.Properties->isVisible();
    }
    // Saves through the General page's "Save ..." button, in the working folder.
    QString Save(int Item, const QString &Name) { return SaveAs(Item, Dir.filePath(Name)); }
    QString SaveAs(int Item, const QString &Path)
    {
        W.Properties->PageControl1->setCurrentWidget(W.Properties->TabSheet_General);
        W.Properties->GeneralImageSelect_UIRadioGroup->Button(Item)->click();
        Dialogs->SaveAnswers.push_back(Path.toStdString());
        W.Properties->Button3->click();
        return Path;
    }
    QSize ChartSize() const { return W.Form1->Chart1->size(); }
    QSize WindowSize() const { return W.Form1->size(); }
};

// Runs an outside program; its standard output, or a null array when it is not installed.
// A program that fails fails the test.
QByteArray Run(const QString &Program, const QStringList &Arguments)
{
    if (QStandardPaths::findExecutable(Program).isEmpty())
        return QByteArray();
    QProcess P;
    P.start(Program, Arguments);
    if (!P.waitForFinished(60000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(Program), P.readAllStandardError().constData());
        return QByteArray("failed");
    }
    const QByteArray Out = P.readAllStandardOutput();
    return Out.isNull() ? QByteArray("") : Out;
}

#define REQUIRE_TOOL(Out, Program)                                                                                     \
    do {                                                                                                               \
        if ((Out).isNull())                                                                                            \
            QSKIP(Program " is not installed");                                                                        \
        QVERIFY2((Out) != "failed", Program " could not read the file");                                               \
    } while (false)

QString SizeText(const QSize &S)
{
    return QString("%1 %2").arg(S.width()).arg(S.height());
}

// The mean difference per colour channel between Part and the same-sized region of
// Picture at At.
double MeanDifference(const QImage &Picture, const QImage &Part, const QPoint &At)
{
    const QImage A = Picture.convertToFormat(QImage::Format_RGB32);
    const QImage B = Part.convertToFormat(QImage::Format_RGB32);
    double Sum = 0.0;
    for (int Y = 0; Y < B.height(); ++Y)
        for (int X = 0; X < B.width(); ++X) {
            const QRgb P = A.pixel(At.x() + X, At.y() + Y), Q = B.pixel(X, Y);
            Sum += std::abs(qRed(P) - qRed(Q)) + std::abs(qGreen(P) - qGreen(Q)) + std::abs(qBlue(P) - qBlue(Q));
        }
    return Sum / (3.0 * B.width() * B.height());
}

// The bounding box of the first line of text from the top of a picture on white: the rows
// from the first that holds a dark pixel down to the next that holds none.
QRect TopTextBox(const QImage &Picture)
{
    const QImage P = Picture.convertToFormat(QImage::Format_RGB32);
    QRect Box;
    for (int Y = 0; Y < P.height(); ++Y) {
        int Left = P.width(), Right = -1;
        for (int X = 0; X < P.width(); ++X)
            if (qGray(P.pixel(X, Y)) < 128) {
                Left = std::min(Left, X);
                Right = X;
            }
        if (Right < 0 && !Box.isNull())
            break;
        if (Right >= 0)
            Box = Box.united(QRect(Left, Y, Right - Left + 1, 1));
    }
    return Box;
}

// A small file system of its own on a temporary folder (a tmpfs of 64 KiB, which only root
// can mount), unmounted again when done.
struct TSmallDisk {
    QTemporaryDir Dir;
    QString Why; // empty when mounted
    TSmallDisk()
    {
        if (::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            Why = QString("cannot mount a small file system (needs root): ") + std::strerror(errno);
    }
    ~TSmallDisk()
    {
        if (Why.isEmpty())
            ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
    }
    // Fills what is left with one file; true when the disk then refuses even one byte more.
    bool Fill()
    {
        const int Fd = ::open(QFile::encodeName(Dir.filePath("filler")).constData(), O_WRONLY | O_CREAT, 0644);
        if (Fd < 0)
            return false;
        const char Block[4096] = {};
        while (::write(Fd, Block, sizeof Block) > 0) {
        }
        while (::write(Fd, Block, 1) > 0) {
        }
        const bool Full = errno == ENOSPC;
        ::close(Fd);
        return Full;
    }
};

} // namespace

class TestImageExport : public QObject {
    Q_OBJECT
private slots:
    void saveFilters_madeFromTheFormatList();
    void graphJpeg_isBaseline24BitQuality90();
    void rasterFiles_openWithTheirSize_data();
    void rasterFiles_openWithTheirSize();
    void pdf_rendersWithTheTitle_data();
    void pdf_rendersWithTheTitle();
    void svg_rendersWithTheTitle_data();
    void svg_rendersWithTheTitle();
    void fullApplication_showsTheLegendPanels_data();
    void fullApplication_showsTheLegendPanels();
    void stackedPdf_showsEveryPanelsTitle();
    void svgText_sameSizeAsInPdf_data();
    void svgText_sameSizeAsInPdf();
    void fullDisk_messageOldFileKept_data();
    void fullDisk_messageOldFileKept();
    void specialTarget_refusedLinkFollowed_data();
    void specialTarget_refusedLinkFollowed();
};

void TestImageExport::saveFilters_madeFromTheFormatList()
{
    // The filters the save dialogs have always shown, byte for byte, now made from the
    // export's list of formats.
    QCOMPARE(SaveImageFilter,
             std::string("All (*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg)|*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg|"
                         "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                         "PNG Image File (*.png)|*.png|PDF Document (*.pdf)|*.pdf|SVG Drawing (*.svg)|*.svg"));
    QCOMPARE(SaveChartFilter,
             std::string("All (*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg;*.csv)|*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg;*.csv|"
                         "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                         "PNG Image File (*.png)|*.png|PDF Document (*.pdf)|*.pdf|SVG Drawing (*.svg)|*.svg|"
                         "CSV Table (*.csv)|*.csv"));
    QCOMPARE(ExportFilter(TableFormat()), std::string("CSV Table (*.csv)|*.csv"));
    // Every format of the list is one the export writes, and only the JPEG, bitmap and PNG
    // hold pixels.
    std::string Raster;
    for (const TqxExportFormat &Format : ExportFormats()) {
        QCOMPARE(ExportKind("a" + Format.Extension), Format.Extension);
        if (Format.Kind == TqxExportFormat::Raster)
            Raster += Format.Extension;
    }
    QCOMPARE(Raster, std::string(".jpg.jpeg.bmp.png"));
}

void TestImageExport::graphJpeg_isBaseline24BitQuality90()
{
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Save(0, "chart.JPG");
    QVERIFY(P.Dialogs->Errors.empty());

    const QString Info = QString::fromUtf8(Run("identify", {"-verbose", Path}));
    REQUIRE_TOOL(Info.toUtf8(), "identify");
    const QSize S = P.ChartSize();
    for (const QString &Line :
         {QString("Format: JPEG"), QString("Geometry: %1x%2+0+0").arg(S.width()).arg(S.height()),
          QString("Quality: 90"), QString("Interlace: None"), QString("Colorspace: sRGB"), QString("Type: TrueColor")})
        QVERIFY2(Info.contains(Line), qPrintable(Line + " not in:\n" + Info.left(1500)));

    // djpeg decodes it into a colour (three-channel) picture of the chart's size.
    const QByteArray Pnm = Run("djpeg", {"-pnm", Path});
    REQUIRE_TOOL(Pnm, "djpeg");
    QVERIFY2(Pnm.startsWith("P6\n" + SizeText(S).toLatin1() + "\n"), Pnm.left(20).constData());
}

void TestImageExport::rasterFiles_openWithTheirSize_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow("graph bmp") << 0 << "chart.bmp"
                               << "BMP";
    QTest::newRow("graph png") << 0 << "chart.png"
                               << "PNG";
    QTest::newRow("application jpeg") << 1 << "window.jpeg"
                                      << "JPEG";
    QTest::newRow("application bmp") << 1 << "window.Bmp"
                                     << "BMP";
    QTest::newRow("application png") << 1 << "window.png"
                                     << "PNG";
}

void TestImageExport::rasterFiles_openWithTheirSize()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(QString, format);
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Save(item, name);
    QVERIFY(P.Dialogs->Errors.empty());
    const QByteArray Out = Run("identify", {"-format", "%m %w %h", Path});
    REQUIRE_TOOL(Out, "identify");
    const QString Expected = format + " " + SizeText(item == 0 ? P.ChartSize() : P.WindowSize());
    QCOMPARE(QString::fromUtf8(Out).replace("BMP3", "BMP"), Expected);
}

void TestImageExport::pdf_rendersWithTheTitle_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("just the graph") << 0;
    QTest::newRow("full application") << 1;
}

void TestImageExport::pdf_rendersWithTheTitle()
{
    QFETCH(int, item);
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Save(item, "figure.pdf");
    QVERIFY(P.Dialogs->Errors.empty());
    // One page the size of the picture, one point to a pixel, rendered at 72 dpi.
    const QString Prefix = P.Dir.filePath("page");
    REQUIRE_TOOL(Run("pdftoppm", {"-png", "-r", "72", "-singlefile", Path, Prefix}), "pdftoppm");
    const QByteArray Out = Run("identify", {"-format", "%w %h", Prefix + ".png"});
    REQUIRE_TOOL(Out, "identify");
    QCOMPARE(QString::fromUtf8(Out), SizeText(item == 0 ? P.ChartSize() : P.WindowSize()));
    if (item == 0) {
        // The chart is vector graphics: its title is text in the document.
        const QByteArray Text = Run("pdftotext", {Path, "-"});
        REQUIRE_TOOL(Text, "pdftotext");
        QVERIFY2(Text.contains("Ice Core Data - Vostok"), Text.constData());
    }
}

void TestImageExport::svg_rendersWithTheTitle_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("just the graph") << 0;
    QTest::newRow("full application") << 1;
}

void TestImageExport::svg_rendersWithTheTitle()
{
    QFETCH(int, item);
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Save(item, "figure.svg");
    QVERIFY(P.Dialogs->Errors.empty());
    const QString Png = P.Dir.filePath("figure-svg.png");
    REQUIRE_TOOL(Run("rsvg-convert", {"-o", Png, Path}), "rsvg-convert");
    const QByteArray Out = Run("identify", {"-format", "%w %h", Png});
    REQUIRE_TOOL(Out, "identify");
    QCOMPARE(QString::fromUtf8(Out), SizeText(item == 0 ? P.ChartSize() : P.WindowSize()));
    if (item == 0) {
        const std::string Svg = testutil::ReadFile(Path);
        QVERIFY(Svg.find(">Ice Core Data - Vostok<") != std::string::npos);
    }
}

void TestImageExport::fullApplication_showsTheLegendPanels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("png") << "window.png" << 0.0;
    QTest::newRow("bmp") << "window.bmp" << 0.0;
    QTest::newRow("jpeg") << "window.jpeg" << 4.0;
}

void TestImageExport::fullApplication_showsTheLegendPanels()
{
    QFETCH(QString, name);
    QFETCH(double, tolerance);
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Save(1, name);
    QVERIFY(P.Dialogs->Errors.empty());
    // ImageMagick turns the file into a PNG, which is compared with the panels as drawn.
    const QString Png = P.Dir.filePath("converted.png");
    REQUIRE_TOOL(Run("convert", {Path, "PNG24:" + Png}), "convert");
    const QImage Picture(Png);
    QCOMPARE(Picture.size(), P.WindowSize());
    for (QWidget *Panel : {static_cast<QWidget *>(P.W.Form1->Panel1), static_cast<QWidget *>(P.W.Form1->Panel2)}) {
        const QPoint At = Panel->mapTo(P.W.Form1.get(), QPoint(0, 0));
        const double Difference = MeanDifference(Picture, Panel->grab().toImage(), At);
        QVERIFY2(Difference <= tolerance, qPrintable(QString::number(Difference)));
    }
}

void TestImageExport::stackedPdf_showsEveryPanelsTitle()
{
    TProgram P;
    QVERIFY(P.Start());
    P.W.Form1->Stacked_UICheckBox->click();
    const QString Path = P.Save(0, "stack.pdf");
    QVERIFY(P.Dialogs->Errors.empty());
    // A copy to look at, when asked for.
    if (const QByteArray Keep = qgetenv("ICECORE_KEEP_PDF"); !Keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(Keep));
        QFile::copy(Path, QString::fromLocal8Bit(Keep));
    }
    const QByteArray Text = Run("pdftotext", {Path, "-"});
    REQUIRE_TOOL(Text, "pdftotext");
    // The stack's panels are vector graphics too: each shown series' caption is text, under
    // the chart's title, above the shared axis' title.
    QVERIFY2(Text.contains("Ice Core Data - Vostok"), Text.constData());
    QVERIFY2(Text.contains("Years BP (yr)"), Text.constData());
    for (const char *Part : {"CO2", "d-Depth", "Delta AgeIce", "Delta AgeAir", "Delta T", "Dust", "(ppmv)", "(cm/yr)"})
        QVERIFY2(Text.contains(Part), Part);
    QVERIFY(!Text.contains("Delta Air"));
}

void TestImageExport::svgText_sameSizeAsInPdf_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::newRow("overlay") << false;
    QTest::newRow("stack") << true;
}

void TestImageExport::svgText_sameSizeAsInPdf()
{
    QFETCH(bool, stacked);
    TProgram P;
    QVERIFY(P.Start());
    if (stacked)
        P.W.Form1->Stacked_UICheckBox->click();
    const QString Pdf = P.Save(0, "figure.pdf");
    const QString Svg = P.Save(0, "figure.svg");
    QVERIFY(P.Dialogs->Errors.empty());
    // Both drawn at one pixel to a logical pixel of the chart: the PDF at 72 dpi (a point to
    // a pixel), the SVG at its view box.
    const QString Prefix = P.Dir.filePath("pdf");
    REQUIRE_TOOL(Run("pdftoppm", {"-png", "-r", "72", "-singlefile", Pdf, Prefix}), "pdftoppm");
    REQUIRE_TOOL(Run("rsvg-convert", {"-o", P.Dir.filePath("svg.png"), Svg}), "rsvg-convert");
    const QImage FromPdf(Prefix + ".png"), FromSvg(P.Dir.filePath("svg.png"));
    QCOMPARE(FromPdf.size(), P.ChartSize());
    QCOMPARE(FromSvg.size(), P.ChartSize());
    // The title's line of text: as wide and as high in both, within a few percent.
    const QRect A = TopTextBox(FromPdf), B = TopTextBox(FromSvg);
    auto Text = [](const QRect &R) { return QString::asprintf("%dx%d at %d,%d", R.width(), R.height(), R.x(), R.y()); };
    const QString Boxes = "PDF " + Text(A) + "; SVG " + Text(B);
    QVERIFY2(A.width() > 50 && A.height() > 5, qPrintable(Boxes));
    QVERIFY2(std::abs(A.width() - B.width()) <= std::max(2.0, 0.03 * A.width()), qPrintable(Boxes));
    QVERIFY2(std::abs(A.height() - B.height()) <= std::max(2.0, 0.08 * A.height()), qPrintable(Boxes));
}

void TestImageExport::fullDisk_messageOldFileKept_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    for (const char *Ext : {".png", ".jpg", ".bmp", ".pdf", ".svg", ".csv"})
        QTest::addRow("graph %s", Ext) << 0 << QString("chart") + Ext;
    for (const char *Ext : {".png", ".jpeg", ".bmp", ".pdf", ".svg"})
        QTest::addRow("application %s", Ext) << 1 << QString("window") + Ext;
}

void TestImageExport::fullDisk_messageOldFileKept()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    TSmallDisk Disk;
    if (!Disk.Why.isEmpty())
        QSKIP(qPrintable(Disk.Why));
    const QString Path = Disk.Dir.filePath(name);
    testutil::WriteFile(Path, exporttarget::OldBytes);
    QVERIFY(Disk.Fill());
    const QStringList Before = exporttarget::Listing(Disk.Dir.path());

    TProgram P;
    QVERIFY(P.Start());
    P.Dialogs->YesNoAnswers.push_back(true); // replace the old file
    P.SaveAs(item, Path);
    QCOMPARE(P.Dialogs->Questions.size(), std::size_t(1));
    QCOMPARE(P.Dialogs->Errors,
             std::vector<std::string>{"Cannot create file " + Path.toStdString() + ": no space left on device"});
    // The old file byte for byte, and no temporary file left.
    QCOMPARE(testutil::ReadFile(Path), exporttarget::OldBytes);
    QCOMPARE(exporttarget::Listing(Disk.Dir.path()), Before);
}

void TestImageExport::specialTarget_refusedLinkFollowed_data()
{
    using exporttarget::TKind;
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    for (const char *Ext : {".png", ".jpg", ".bmp", ".pdf", ".svg"})
        for (TKind Kind : {TKind::Fifo, TKind::LinkToFile, TKind::LinkToDevice})
            QTest::addRow("application %s onto a %s", Ext, exporttarget::KindName(Kind))
                << 1 << QString("window") + Ext << int(Kind);
    QTest::addRow("graph .csv onto a named pipe") << 0 << "table.csv" << int(TKind::Fifo);
    QTest::addRow("graph .svg onto a link loop") << 0 << "chart.svg" << int(TKind::LinkLoop);
}

void TestImageExport::specialTarget_refusedLinkFollowed()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(int, kind);
    const auto Kind = exporttarget::TKind(kind);
    TProgram P;
    QVERIFY(P.Start());
    const QString Path = P.Dir.filePath(name);
    if (const QString Why = exporttarget::Make(Path, Kind); !Why.isEmpty())
        QSKIP(qPrintable(Why));
    const QStringList Before = exporttarget::Listing(P.Dir.path());
    P.Dialogs->YesNoAnswers.push_back(true);
    P.SaveAs(item, Path);
    const QString Refusal = exporttarget::Refusal(Path, Kind);
    if (!Refusal.isEmpty()) {
        // Refused before any question, and nothing written.
        QCOMPARE(P.Dialogs->Errors, std::vector<std::string>{Refusal.toStdString()});
        QVERIFY(P.Dialogs->Questions.empty());
        QCOMPARE(exporttarget::Listing(P.Dir.path()), Before);
        return;
    }
    // A link to a file: asked about, and the file it leads to replaced; the link stays.
    QVERIFY2(P.Dialogs->Errors.empty(), P.Dialogs->Errors.empty() ? "" : P.Dialogs->Errors[0].c_str());
    QCOMPARE(P.Dialogs->Questions.size(), std::size_t(1));
    QCOMPARE(exporttarget::Describe(Path), "link to real-" + name);
    const QByteArray Bytes = QByteArray::fromStdString(testutil::ReadFile(exporttarget::LinkedFile(Path)));
    QVERIFY(exporttarget::Whole(Bytes, "." + QFileInfo(name).suffix()));
    if (!name.endsWith(".svg") && !name.endsWith(".pdf"))
        QCOMPARE(QImage::fromData(Bytes).size(), P.WindowSize());
}

QTEST_MAIN(TestImageExport)
#include "tst_imageexport.moc"
