/*
 * Turns a chart, a window or a finished picture into a file or a clipboard image, the writer being
 * chosen by the file name's extension. Chart and window exports first check the name, then the
 * target, and only then draw, so a refused name costs no rendering. Window pictures and most
 * raster charts end in ExportPicture, while tables and vector charts have writers of their own.
 * The PDF, SVG, BMP and PNG writers pass WriteExportFile a callback that fills the device it is
 * given and returns false on failure. Dialog filters, name checks and error messages all draw on
 * the same static format tables.
 */
#include "qxImageExport.h"

#include "qxChartView.h"
#include "qxCommon.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxJpeg.h"
#include "qxPlottedData.h"
#include "qxSafeFile.h"
#include "qxScreenText.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

const char *const Creator = "Ice Core Data";

std::string ExtensionList()
{
    std::string List;
    for (const std::string &Ext : ExportExtensions())
        List += (List.empty() ? "" : ", ") + Ext;
    return List;
}

// The table has a test of its own because ExportExtensions() leaves it out: ExportKind gives an
// empty string for "data.csv" just as it does for an unknown extension.
bool IsTableName(const std::string &FileName)
{
    return AsciiLowerCase(ExtractFileExt(FileName)) == TableExtension;
}

void WriteRaster(const QImage &Picture, const std::string &FileName, const char *Format)
{
    // A null picture counts as a failed write, so it cannot replace the target with an empty file.
    // The format is passed by name, so the encoder does not depend on what the device is called.
    WriteExportFile(FileName, [&](QIODevice &Out) { return !Picture.isNull() && Picture.save(&Out, Format); });
}

// Records the picture's pixel ratio as its resolution, so that it prints at the size it
// had on the screen.
void SetResolution(QImage &Picture, double Ratio)
{
    // 96 dots per inch for each unit of pixel ratio, converted to dots per metre with 0.0254 m to
    // the inch: ratio 1 gives 3779.5, rounded to 3780, and ratio 2 gives 7559.
    const int DotsPerMeter = static_cast<int>(std::lround(96.0 * Ratio / 0.0254));
    Picture.setDotsPerMeterX(DotsPerMeter);
    Picture.setDotsPerMeterY(DotsPerMeter);
}

QString ChartTitle(TqxChartView &Chart)
{
    QStringList Lines;
    for (const std::string &L : Chart.Model().Title().Lines())
        Lines << ToScreenText(L);
    // Document titles are a single line, so the chart's title lines are joined with blanks.
    return Lines.join(' ');
}

// QCustomPlot writes the PDF itself, to a file name of its own; the bytes then go to the
// target through the checked writer like every other export.
void WriteChartPdf(TqxChartView &Chart, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        // The folder and the PDF in it are removed when the callback returns, on the failing paths
        // too. It is declared before the QFile, which is therefore closed first.
        QTemporaryDir Scratch;
        if (!Scratch.isValid())
            return false;
        const QString PdfName = Scratch.filePath("chart.pdf");
        // savePdf draws the plot directly, not through the view, so the plot has to be brought up
        // to date beforehand.
        Chart.SyncNow();
        // Zero width and height mean the plot's present size. epNoCosmetic gives cosmetic pens a
        // real width, so that lines scale with the drawing when a reader zooms in.
        if (!Chart.Plot()->savePdf(PdfName, 0, 0, QCP::epNoCosmetic, Creator, ChartTitle(Chart)))
            return false;
        QFile Pdf(PdfName);
        if (!Pdf.open(QIODevice::ReadOnly))
            return false;
        const QByteArray Bytes = Pdf.readAll();
        // An empty result, which is also what a failed read returns, and a short write both count
        // as failures.
        return !Bytes.isEmpty() && Out.write(Bytes) == Bytes.size();
    });
}

void SetupSvg(QSvgGenerator &Svg, QIODevice &Device, const QSize &Size, const QString &Title)
{
    Svg.setOutputDevice(&Device);
    // Only a view box: the drawing's size is then its size in pixels. A size would be written
    // in millimetres, which readers round up to a pixel more.
    Svg.setViewBox(QRect(QPoint(0, 0), Size));
    Svg.setTitle(Title);
    Svg.setDescription(Creator);
}

void WriteChartSvg(TqxChartView &Chart, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        const QSize Size = Chart.size();
        // The generator writes the last of its text when it goes: it lives in this scope only,
        // so that every byte has reached Out before the file is checked and closed.
        QSvgGenerator Svg;
        // The chart's fonts are sized in points for the screen's resolution, as they are in
        // the PNG and the PDF; at the generator's own 72 dpi the text would come out smaller.
        SetupSvg(Svg, Out, Size, ChartTitle(Chart));
        Svg.setResolution(Chart.logicalDpiY());
        // Declared after the generator, so it is destroyed first, even on the early return.
        QCPPainter Painter;
        if (!Painter.begin(&Svg))
            return false;
        // Each call adds one flag and leaves the others set, so both modes hold while the chart is
        // drawn.
        Painter.setMode(QCPPainter::pmVectorized);
        Painter.setMode(QCPPainter::pmNonCosmetic);
        Chart.RenderTo(Painter, Size, QColor(Qt::white));
        return Painter.end();
    });
}

void WritePicturePdf(const QImage &Picture, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        // The size in logical pixels: a picture of 1600 x 1000 pixels at ratio 2 makes a page of
        // 800 x 500 points, with all its pixels kept and drawn into that area.
        const QSizeF Size = Picture.deviceIndependentSize();
        QPdfWriter Pdf(&Out);
        Pdf.setCreator(Creator);
        Pdf.setResolution(72); // one logical pixel to one point
        // ExactMatch keeps the page at the picture's own size; a fuzzy match could snap it to a
        // standard paper size close by. The empty margins let the picture fill the page.
        Pdf.setPageLayout(QPageLayout(QPageSize(Size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        QPainter Painter;
        if (!Painter.begin(&Pdf))
            return false;
        // Without this hint the PDF engine may store the picture as a JPEG.
        Painter.setRenderHint(QPainter::LosslessImageRendering);
        Painter.drawImage(QRectF(QPointF(0, 0), Size), Picture);
        return Painter.end();
    });
}

void WritePictureSvg(const QImage &Picture, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        // The view box takes whole numbers, so a fractional logical size is rounded: 801 x 601
        // pixels at ratio 1.5 become 534 x 401.
        const QSize Size = Picture.deviceIndependentSize().toSize();
        QSvgGenerator Svg;
        SetupSvg(Svg, Out, Size, QString());
        QPainter Painter;
        if (!Painter.begin(&Svg))
            return false;
        Painter.drawImage(QRect(QPoint(0, 0), Size), Picture);
        return Painter.end();
    });
}

} // namespace

const std::vector<TqxExportFormat> &ExportFormats()
{
    // The order here is the order of the dialog's entries and of the extensions listed in error
    // messages. An extension added here is accepted by ExportKind at once, so ExportPicture needs
    // a branch for it too: its last branch writes SVG.
    static const std::vector<TqxExportFormat> Formats{
        {".jpg", "JPEG Image File", TqxExportFormat::Raster}, {".jpeg", "JPEG Image File", TqxExportFormat::Raster},
        {".bmp", "Bitmaps", TqxExportFormat::Raster},         {".png", "PNG Image File", TqxExportFormat::Raster},
        {".pdf", "PDF Document", TqxExportFormat::Vector},    {".svg", "SVG Drawing", TqxExportFormat::Vector}};
    return Formats;
}

const TqxExportFormat &TableFormat()
{
    static const TqxExportFormat Table{TableExtension, "CSV Table", TqxExportFormat::Table};
    return Table;
}

const std::vector<std::string> &ExportExtensions()
{
    static const std::vector<std::string> Extensions = [] {
        std::vector<std::string> List;
        for (const TqxExportFormat &Format : ExportFormats())
            List.push_back(Format.Extension);
        return List;
    }();
    return Extensions;
}

std::string ExportFilter(const TqxExportFormat &Format)
{
    const std::string Pattern = "*" + Format.Extension;
    return Format.Name + " (" + Pattern + ")|" + Pattern;
}

std::string ExportFilter(bool WithTable)
{
    // Pointers into the static tables, which outlive this call.
    std::vector<const TqxExportFormat *> Formats;
    for (const TqxExportFormat &Format : ExportFormats())
        Formats.push_back(&Format);
    if (WithTable)
        Formats.push_back(&TableFormat());
    std::string All;
    std::string Each;
    for (const TqxExportFormat *Format : Formats) {
        // The patterns of the "All" entry are joined by semicolons, as "*.jpg;*.jpeg;*.bmp". That
        // entry comes first, so with 1-based indices ".jpg" is entry 2, ".png" entry 5 and the
        // table, when present, entry 8.
        All += (All.empty() ? "*" : ";*") + Format->Extension;
        Each += "|" + ExportFilter(*Format);
    }
    return "All (" + All + ")|" + All + Each;
}

std::string ExportKind(const std::string &FileName)
{
    const std::string Ext = AsciiLowerCase(ExtractFileExt(FileName));
    const std::vector<std::string> &Known = ExportExtensions();
    // "Plot.PNG" gives ".png". The empty result doubles as the answer "not a picture format" for
    // the name checks.
    return std::find(Known.begin(), Known.end(), Ext) != Known.end() ? Ext : std::string();
}

void CheckExportFileName(const std::string &FileName)
{
    if (!ExportKind(FileName).empty())
        return;
    // A table name is valid for a chart but not for a picture, so it gets a message that says why
    // instead of being called an unknown format.
    if (IsTableName(FileName))
        throw EqxError("Cannot save " + FileName +
                       ": a \".csv\" table holds the data of the chart alone, not a picture. Use one of " +
                       ExtensionList() + ".");
    const std::string Ext = ExtractFileExt(FileName);
    const std::string Why =
        Ext.empty() ? "the name has no extension" : "the extension \"" + Ext + "\" is not a format this program writes";
    throw EqxError("Cannot save " + FileName + ": " + Why + ". Use one of " + ExtensionList() + ".");
}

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

bool CheckExportTarget(const std::string &FileName)
{
    return CheckWriteTarget(FileName).Exists;
}

void WriteExportFile(const std::string &FileName, const std::function<bool(QIODevice &Out)> &Write)
{
    WriteFileSafely(FileName, Write);
}

double ScreenPixelRatio(const QWidget &Widget)
{
    const double Ratio = Widget.devicePixelRatioF();
    // A ratio of zero would give a picture without pixels and a resolution of zero.
    return Ratio > 0.0 ? Ratio : 1.0;
}

QImage ChartPicture(TqxChartView &Chart, const QColor &Background)
{
    const double Ratio = ScreenPixelRatio(Chart);
    QImage Picture = Chart.RenderImageAt(Chart.size(), Background, Ratio);
    SetResolution(Picture, Ratio);
    return Picture;
}

QImage WindowPicture(QWidget &Window)
{
    // grab() paints the widget and all its children at the pixel ratio of its screen.
    QImage Picture = Window.grab().toImage();
    // The ratio is read from the grabbed picture itself, so the resolution matches the pixels it
    // really has.
    SetResolution(Picture, Picture.devicePixelRatio());
    return Picture;
}

void ExportChart(TqxChartView &Chart, const std::string &FileName, const QColor &Background)
{
    CheckChartExportFileName(FileName);
    // A target that cannot be written is refused before the chart is drawn.
    CheckExportTarget(FileName);
    const std::string Kind = ExportKind(FileName);
    // A figure of the overlay carries its legend inside the plot.
    const TqxFigureScope Figure(Chart);
    // Kind is empty for a table, so the table is recognised by its name. The last branch is left
    // with ".jpg", ".jpeg" and ".png", the formats that take the caller's Background.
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
    // Checked here as well, since callers may come with a picture directly. Once it passes, Kind
    // is one of the six picture extensions, and the final branch can only be ".svg".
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
    CheckExportFileName(FileName);
    CheckExportTarget(FileName);
    ExportPicture(WindowPicture(Window), FileName);
}

void CopyChartToClipboard(TqxChartView &Chart)
{
    // A named local, so that it lasts until the picture has been drawn and handed over.
    const TqxFigureScope Figure(Chart);
    CopyPictureToClipboard(ChartPicture(Chart, Qt::white));
}

void CopyPictureToClipboard(const QImage &Picture)
{
    QGuiApplication::clipboard()->setImage(Picture);
}

std::string AskExportFileName(QWidget *Parent, const std::string &Filter, int &FilterIndex,
                              const std::function<void(const std::string &)> &Check)
{
    std::string Name;
    if (!Dialogs().ExecuteSaveDialog(Parent, Filter, FilterIndex, Name))
        return std::string();
    // The extension is added before the checks, so that they judge the name really written: "core"
    // with the PNG entry chosen becomes "core.png", and it is that file whose replacement is
    // confirmed.
    if (ExtractFileExt(Name).empty())
        Name += FilterExtension(Filter, FilterIndex);
    if (Check)
        Check(Name);
    // The target check runs first and raises for a target that cannot be written; the question is
    // put only when a file is already there.
    if (CheckExportTarget(Name) &&
        !Dialogs().AskYesNo(Parent, "Confirm", Name + " already exists.\nDo you want to replace it?"))
        return std::string();
    return Name;
}
