/*
 * Writes a chart, a window or a ready picture to a file in the format its extension names, or puts
 * a picture on the clipboard. The public functions check the name first, then choose a writer by
 * ExportKind. Charts go to PDF and SVG as vector drawings; other picture formats, and windows in
 * every format, pass through a QImage. The writers here share one order: open a QSaveFile, draw
 * into it, finish the drawing, commit. A failure on the way throws before the commit, so an
 * existing file keeps its old contents.
 */
#include "qxImageExport.h"

#include "qxChartView.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxJpeg.h"
#include "qxScreenText.h"
#include "qxPlottedData.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

const char *const Creator = "Ice Core Data";

// Changes A to Z only, whatever the locale, so that ".PNG" and ".png" compare equal.
std::string LowerAscii(std::string Text)
{
    for (char &C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string ExtensionList()
{
    std::string List;
    for (const std::string &Ext : ExportExtensions())
        List += (List.empty() ? "" : ", ") + Ext;
    return List;
}

bool IsTableName(const std::string &FileName)
{
    return LowerAscii(ExtractFileExt(FileName)) == TableExtension;
}

// Callers rely on this not returning. The exception destroys their uncommitted QSaveFile, which
// discards the temporary file.
[[noreturn]] void CannotCreate(const std::string &FileName)
{
    throw EqxError("Cannot create file " + FileName);
}

// Opens the temporary file that becomes FileName on Commit.
void OpenSaveFile(QSaveFile &File, const std::string &FileName)
{
    File.setFileName(QString::fromStdString(FileName));
    if (!File.open(QIODevice::WriteOnly))
        CannotCreate(FileName);
}

void Commit(QSaveFile &File, const std::string &FileName)
{
    // An error in an earlier write also makes the commit fail, so this test catches a disk that
    // filled up while drawing.
    if (!File.commit())
        CannotCreate(FileName);
}

void WriteRaster(const QImage &Picture, const std::string &FileName, const char *Format)
{
    QSaveFile File;
    OpenSaveFile(File, FileName);
    if (Picture.isNull() || !Picture.save(&File, Format))
        CannotCreate(FileName);
    Commit(File, FileName);
}

// Records the picture's pixel ratio as its resolution, so that it prints at the size it
// had on the screen.
void SetResolution(QImage &Picture, double Ratio)
{
    // 96 dots per inch at ratio 1, with 0.0254 metres to the inch: ratio 1 gives 3780 dots per
    // metre, ratio 2 gives 7559.
    const int DotsPerMeter = static_cast<int>(std::lround(96.0 * Ratio / 0.0254));
    Picture.setDotsPerMeterX(DotsPerMeter);
    Picture.setDotsPerMeterY(DotsPerMeter);
}

// The title becomes document metadata, a single line, so the chart's title lines are joined with
// blanks.
QString ChartTitle(TqxChartView &Chart)
{
    QStringList Lines;
    for (const std::string &L : Chart.Model().Title().Lines())
        Lines << ToScreenText(L);
    return Lines.join(' ');
}

// QCustomPlot writes the PDF itself, to a file name of its own; the bytes then go to the
// target through a save file like every other export.
void WriteChartPdf(TqxChartView &Chart, const std::string &FileName)
{
    QSaveFile File;
    // The target is opened before anything is drawn, so a folder that cannot be written to is
    // reported at once.
    OpenSaveFile(File, FileName);
    // Removed with its contents when the function is left, by an exception too.
    QTemporaryDir Scratch;
    if (!Scratch.isValid())
        CannotCreate(FileName);
    const QString PdfName = Scratch.filePath("chart.pdf");
    // Has to come before savePdf, which draws the plot in its present state.
    Chart.SyncNow();
    // Width and height 0 stand for the plot's own size. epNoCosmetic gives hairline pens a real
    // width, so that they scale with the page.
    if (!Chart.Plot()->savePdf(PdfName, 0, 0, QCP::epNoCosmetic, Creator, ChartTitle(Chart)))
        CannotCreate(FileName);
    QFile Pdf(PdfName);
    if (!Pdf.open(QIODevice::ReadOnly))
        CannotCreate(FileName);
    const QByteArray Bytes = Pdf.readAll();
    // An empty PDF or a short write counts as failure; otherwise a damaged file would be
    // committed.
    if (Bytes.isEmpty() || File.write(Bytes) != Bytes.size())
        CannotCreate(FileName);
    Commit(File, FileName);
}

void SetupSvg(QSvgGenerator &Svg, QIODevice &Device, const QSize &Size, const QString &Title)
{
    // The generator keeps only the pointer, so Device must outlive the painting; callers declare
    // the file before the generator.
    Svg.setOutputDevice(&Device);
    // Only a view box: the drawing's size is then its size in pixels. A size would be written
    // in millimetres, which readers round up to a pixel more.
    Svg.setViewBox(QRect(QPoint(0, 0), Size));
    Svg.setTitle(Title);
    Svg.setDescription(Creator);
}

void WriteChartSvg(TqxChartView &Chart, const std::string &FileName)
{
    QSaveFile File;
    OpenSaveFile(File, FileName);
    const QSize Size = Chart.size();
    QSvgGenerator Svg;
    SetupSvg(Svg, File, Size, ChartTitle(Chart));
    QCPPainter Painter;
    if (!Painter.begin(&Svg))
        CannotCreate(FileName);
    // Each call adds a flag to the mode and leaves the other set. The first turns off corrections
    // meant for pixels, the second gives zero-width pens a real width.
    Painter.setMode(QCPPainter::pmVectorized);
    Painter.setMode(QCPPainter::pmNonCosmetic);
    Chart.RenderTo(Painter, Size, QColor(Qt::white));
    // The generator writes its document when painting ends, so this must come before the commit.
    Painter.end();
    Commit(File, FileName);
}

void WritePicturePdf(const QImage &Picture, const std::string &FileName)
{
    QSaveFile File;
    OpenSaveFile(File, FileName);
    // A picture of 1280 by 960 pixels at ratio 2 measures 640 by 480 here. The page gets 640 by
    // 480 points, and all the pixels are kept in it.
    const QSizeF Size = Picture.deviceIndependentSize();
    {
        // The inner block destroys the writer before the commit, while its device is still open.
        QPdfWriter Pdf(&File);
        Pdf.setCreator(Creator);
        Pdf.setResolution(72); // one logical pixel to one point
        Pdf.setPageLayout(QPageLayout(QPageSize(Size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        QPainter Painter;
        if (!Painter.begin(&Pdf))
            CannotCreate(FileName);
        // Without this hint the PDF engine may store the picture as a JPEG.
        Painter.setRenderHint(QPainter::LosslessImageRendering);
        Painter.drawImage(QRectF(QPointF(0, 0), Size), Picture);
        Painter.end();
    }
    Commit(File, FileName);
}

void WritePictureSvg(const QImage &Picture, const std::string &FileName)
{
    QSaveFile File;
    OpenSaveFile(File, FileName);
    // The view box takes whole numbers, so a size such as 400.5 is rounded.
    const QSize Size = Picture.deviceIndependentSize().toSize();
    QSvgGenerator Svg;
    SetupSvg(Svg, File, Size, QString());
    QPainter Painter;
    if (!Painter.begin(&Svg))
        CannotCreate(FileName);
    Painter.drawImage(QRect(QPoint(0, 0), Size), Picture);
    Painter.end();
    Commit(File, FileName);
}

} // namespace

const std::vector<std::string> &ExportExtensions()
{
    // An extension added here passes the name checks at once, so it also needs its branch in
    // ExportPicture, whose last branch writes SVG for whatever is left.
    static const std::vector<std::string> Extensions{".jpg", ".jpeg", ".bmp", ".png", ".pdf", ".svg"};
    return Extensions;
}

// Gives the extension in lower case with its dot, "Plot.PNG" giving ".png", or an empty text for a
// format not on the list. The writers are chosen by this value.
std::string ExportKind(const std::string &FileName)
{
    const std::string Ext = LowerAscii(ExtractFileExt(FileName));
    const std::vector<std::string> &Known = ExportExtensions();
    return std::find(Known.begin(), Known.end(), Ext) != Known.end() ? Ext : std::string();
}

void CheckExportFileName(const std::string &FileName)
{
    if (!ExportKind(FileName).empty())
        return;
    // A table name is valid for ExportChart but not for a picture or a window, so it gets a
    // message of its own.
    if (IsTableName(FileName))
        throw EqxError("Cannot save " + FileName +
                       ": a \".csv\" table holds the data of the chart alone, not a picture. Use one of " +
                       ExtensionList() + ".");
    const std::string Ext = ExtractFileExt(FileName);
    const std::string Why =
        Ext.empty() ? "the name has no extension" : "the extension \"" + Ext + "\" is not a format this program writes";
    throw EqxError("Cannot save " + FileName + ": " + Why + ". Use one of " + ExtensionList() + ".");
}

// The check for charts, which besides the picture formats may be saved as a table.
void CheckChartExportFileName(const std::string &FileName)
{
    if (!ExportKind(FileName).empty() || IsTableName(FileName))
        return;
    const std::string Ext = ExtractFileExt(FileName);
    const std::string Why =
        Ext.empty() ? "the name has no extension" : "the extension \"" + Ext + "\" is not a format this program writes";
    throw EqxError("Cannot save " + FileName + ": " + Why + ". Use one of " + ExtensionList() + ", " + TableExtension +
                   ".");
}

double ScreenPixelRatio(const QWidget &Widget)
{
    const double Ratio = Widget.devicePixelRatioF();
    // The ratio is used as a scale, and zero would leave a picture without size.
    return Ratio > 0.0 ? Ratio : 1.0;
}

QImage ChartPicture(TqxChartView &Chart, const QColor &Background)
{
    const double Ratio = ScreenPixelRatio(Chart);
    QImage Picture = Chart.RenderImageAt(Chart.size(), Background, Ratio);
    // Must be the ratio the picture was rendered with, or it would print at another size.
    SetResolution(Picture, Ratio);
    return Picture;
}

QImage WindowPicture(QWidget &Window)
{
    // grab() paints the widget and all its children at the pixel ratio of its screen.
    QImage Picture = Window.grab().toImage();
    SetResolution(Picture, Picture.devicePixelRatio());
    return Picture;
}

// Background reaches only JPEG and PNG. BMP and SVG are drawn on white, and the PDF and table
// writers are given no colour.
void ExportChart(TqxChartView &Chart, const std::string &FileName, const QColor &Background)
{
    CheckChartExportFileName(FileName);
    const std::string Kind = ExportKind(FileName);
    // A figure of the overlay carries its legend inside the plot.
    const TqxFigureScope Figure(Chart);
    // Tested first because Kind is empty for a table; the last branch would refuse the name.
    if (IsTableName(FileName))
        SavePlottedData(Chart, FileName);
    else if (Kind == ".pdf")
        WriteChartPdf(Chart, FileName);
    else if (Kind == ".svg")
        WriteChartSvg(Chart, FileName);
    else if (Kind == ".bmp")
        WriteRaster(ChartPicture(Chart, Qt::white), FileName, "BMP");
    else
        ExportPicture(ChartPicture(Chart, Background), FileName);
}

void ExportPicture(const QImage &Picture, const std::string &FileName)
{
    // Repeats the check for callers that come here directly. After it Kind is one of the listed
    // extensions, so the last branch can only be ".svg".
    CheckExportFileName(FileName);
    const std::string Kind = ExportKind(FileName);
    if (Kind == ".jpg" || Kind == ".jpeg")
        SaveJpegFile(Picture, FileName);
    else if (Kind == ".bmp")
        WriteRaster(Picture, FileName, "BMP");
    else if (Kind == ".png")
        WriteRaster(Picture, FileName, "PNG");
    else if (Kind == ".pdf")
        WritePicturePdf(Picture, FileName);
    else
        WritePictureSvg(Picture, FileName);
}

void ExportWindow(QWidget &Window, const std::string &FileName)
{
    // Checked here as well, so that a bad name fails before the window is painted.
    CheckExportFileName(FileName);
    ExportPicture(WindowPicture(Window), FileName);
}

void CopyChartToClipboard(TqxChartView &Chart)
{
    // Held while the picture is rendered, as in ExportChart, so that the copy and the exported
    // file show the same figure.
    const TqxFigureScope Figure(Chart);
    CopyPictureToClipboard(ChartPicture(Chart, Qt::white));
}

void CopyPictureToClipboard(const QImage &Picture)
{
    QGuiApplication::clipboard()->setImage(Picture);
}
