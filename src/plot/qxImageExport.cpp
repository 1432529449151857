#include "qxImageExport.h"

#include "qxChartView.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxJpeg.h"
#include "qxScreenText.h"
#include "qxPlottedData.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const Creator = "Ice Core Data";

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

// Why a file could not be written, from the system's error number.
std::string Reason(int Error)
{
    switch (Error) {
    case ENOSPC:
        return "no space left on device";
    case EDQUOT:
        return "the disk quota is used up";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the file system is read-only";
    case ENOENT:
        return "its folder does not exist";
    case ENOTDIR:
        return "a part of its path is not a folder";
    case EIO:
        return "the device reported an input/output error";
    default: {
        std::string Text = std::strerror(Error);
        if (!Text.empty() && Text[0] >= 'A' && Text[0] <= 'Z')
            Text[0] = static_cast<char>(Text[0] - 'A' + 'a');
        return Text;
    }
    }
}

[[noreturn]] void CannotCreate(const std::string &FileName, int Error = 0)
{
    throw EqxError("Cannot create file " + FileName + (Error != 0 ? ": " + Reason(Error) : std::string()));
}

[[noreturn]] void CannotSave(const std::string &FileName, const std::string &Why)
{
    throw EqxError("Cannot save " + FileName + ": " + Why);
}

// What a file that is not a regular one is, as in "it is a named pipe".
std::string KindOfFile(mode_t Mode)
{
    if (S_ISFIFO(Mode))
        return "a named pipe";
    if (S_ISCHR(Mode))
        return "a character device";
    if (S_ISBLK(Mode))
        return "a block device";
    if (S_ISSOCK(Mode))
        return "a socket";
    if (S_ISDIR(Mode))
        return "a folder";
    return "a special file";
}

// The file an export of FileName writes: FileName itself, or the regular file its symbolic
// links lead to.
struct TExportTarget {
    std::string Path;
    bool Exists = false;
    struct stat Stat {};
};

// Symbolic links followed at most, as the system does before it reports a loop.
constexpr int MaxLinks = 40;

TExportTarget ResolveTarget(const std::string &FileName)
{
    TExportTarget Target;
    Target.Path = FileName;
    for (int Links = 0;; ++Links) {
        if (::lstat(Target.Path.c_str(), &Target.Stat) != 0) {
            const int Error = errno;
            if (Error == ELOOP)
                CannotSave(FileName, "its symbolic links go round in a loop");
            if (Error != ENOENT)
                CannotCreate(FileName, Error);
            if (Links > 0)
                CannotSave(FileName, "it is a symbolic link to " + Target.Path + ", which does not exist");
            return Target; // a new file; a missing folder is reported when the file is made
        }
        if (S_ISREG(Target.Stat.st_mode)) {
            Target.Exists = true;
            return Target;
        }
        if (!S_ISLNK(Target.Stat.st_mode)) {
            const std::string What = KindOfFile(Target.Stat.st_mode) + ", not a regular file";
            if (Links == 0)
                CannotSave(FileName, "it is " + What);
            CannotSave(FileName, "it is a symbolic link to " + Target.Path + ", " + What);
        }
        if (Links == MaxLinks)
            CannotSave(FileName, "its symbolic links go round in a loop");
        std::string Link(static_cast<std::size_t>(Target.Stat.st_size > 0 ? Target.Stat.st_size : 255) + 1, '\0');
        const ssize_t Length = ::readlink(Target.Path.c_str(), Link.data(), Link.size());
        if (Length < 0)
            CannotCreate(FileName, errno);
        Link.resize(static_cast<std::size_t>(Length));
        // A relative link is read from the folder the link lies in.
        Target.Path = Link.front() == '/' ? Link : ExtractFilePath(Target.Path) + Link;
    }
}

// An appending device on the temporary file: collects the bytes in pieces and writes each
// piece out, remembering the error of the first write that failed.
class TExportDevice : public QIODevice {
public:
    explicit TExportDevice(int Fd) : FFd(Fd) { open(QIODevice::WriteOnly); }
    ~TExportDevice() override { close(); }
    bool isSequential() const override { return true; }
    // The system's error number of the first failed write; 0 while all went well.
    int Error() const { return FError; }
    // Writes out what is collected; false when the system refused it.
    bool WriteOut()
    {
        qsizetype Done = 0;
        while (FError == 0 && Done < FPending.size()) {
            const ssize_t N = ::write(FFd, FPending.constData() + Done, static_cast<size_t>(FPending.size() - Done));
            if (N > 0)
                Done += N;
            else if (N < 0 && errno != EINTR)
                FError = errno;
            else if (N == 0)
                FError = EIO;
        }
        FPending.clear();
        return FError == 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Size) override
    {
        if (FError != 0)
            return -1;
        FPending.append(Data, static_cast<qsizetype>(Size));
        if (FPending.size() >= Piece && !WriteOut())
            return -1;
        return Size;
    }

private:
    static constexpr qsizetype Piece = 1 << 16;
    int FFd;
    int FError = 0;
    QByteArray FPending;
};

// The temporary file beside the target: a hidden name of its own in the target's folder,
// removed again unless it replaced the target.
class TTemporaryFile {
public:
    TTemporaryFile(const TExportTarget &Target, const std::string &FileName)
    {
        const std::string Folder = ExtractFilePath(Target.Path);
        const std::string Base = "." + ExtractFileName(Target.Path) + ".";
        // A replaced file keeps its permissions; a new one gets those the user's mask allows.
        const mode_t Mode = Target.Exists ? (Target.Stat.st_mode & 07777) : 0666;
        for (int Attempt = 0; FFd < 0; ++Attempt) {
            FPath = Folder + Base + QString::number(QRandomGenerator::global()->generate(), 36).toStdString() + ".tmp";
            FFd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
            if (FFd < 0 && (errno != EEXIST || Attempt == 100))
                CannotCreate(FileName, errno);
        }
        if (Target.Exists) {
            // The old file's owner (where root writes it) and mode, exactly; when either cannot
            // be given, the new file keeps those it was made with.
            [[maybe_unused]] const bool Owner =
                ::geteuid() != 0 || ::fchown(FFd, Target.Stat.st_uid, Target.Stat.st_gid) == 0;
            [[maybe_unused]] const bool Permissions = ::fchmod(FFd, Mode) == 0;
        }
    }
    ~TTemporaryFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile &) = delete;
    TTemporaryFile &operator=(const TTemporaryFile &) = delete;

    int Fd() const { return FFd; }
    // Flushes the file to the disk and closes it; the system's error number, or 0.
    int Close()
    {
        const int Synced = ::fsync(FFd) == 0 ? 0 : errno;
        const int Closed = ::close(FFd) == 0 ? 0 : errno;
        FFd = -1;
        return Synced != 0 && Synced != EINVAL ? Synced : Closed;
    }
    // Puts the file in the target's place; the system's error number, or 0.
    int Rename(const std::string &Target)
    {
        if (::rename(FPath.c_str(), Target.c_str()) != 0)
            return errno;
        FPath.clear();
        return 0;
    }

private:
    std::string FPath;
    int FFd = -1;
};

void WriteRaster(const QImage &Picture, const std::string &FileName, const char *Format)
{
    WriteExportFile(FileName, [&](QIODevice &Out) { return !Picture.isNull() && Picture.save(&Out, Format); });
}

// Records the picture's pixel ratio as its resolution, so that it prints at the size it
// had on the screen.
void SetResolution(QImage &Picture, double Ratio)
{
    const int DotsPerMeter = static_cast<int>(std::lround(96.0 * Ratio / 0.0254));
    Picture.setDotsPerMeterX(DotsPerMeter);
    Picture.setDotsPerMeterY(DotsPerMeter);
}

QString ChartTitle(TqxChartView &Chart)
{
    QStringList Lines;
    for (const std::string &L : Chart.Model().Title().Lines())
        Lines << ToScreenText(L);
    return Lines.join(' ');
}

// QCustomPlot writes the PDF itself, to a file name of its own; the bytes then go to the
// target through the checked writer like every other export.
void WriteChartPdf(TqxChartView &Chart, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        QTemporaryDir Scratch;
        if (!Scratch.isValid())
            return false;
        const QString PdfName = Scratch.filePath("chart.pdf");
        Chart.SyncNow();
        if (!Chart.Plot()->savePdf(PdfName, 0, 0, QCP::epNoCosmetic, Creator, ChartTitle(Chart)))
            return false;
        QFile Pdf(PdfName);
        if (!Pdf.open(QIODevice::ReadOnly))
            return false;
        const QByteArray Bytes = Pdf.readAll();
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
        QCPPainter Painter;
        if (!Painter.begin(&Svg))
            return false;
        Painter.setMode(QCPPainter::pmVectorized);
        Painter.setMode(QCPPainter::pmNonCosmetic);
        Chart.RenderTo(Painter, Size, QColor(Qt::white));
        return Painter.end();
    });
}

void WritePicturePdf(const QImage &Picture, const std::string &FileName)
{
    WriteExportFile(FileName, [&](QIODevice &Out) {
        const QSizeF Size = Picture.deviceIndependentSize();
        QPdfWriter Pdf(&Out);
        Pdf.setCreator(Creator);
        Pdf.setResolution(72); // one logical pixel to one point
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

const std::vector<std::string> &ExportExtensions()
{
    static const std::vector<std::string> Extensions{".jpg", ".jpeg", ".bmp", ".png", ".pdf", ".svg"};
    return Extensions;
}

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
    return ResolveTarget(FileName).Exists;
}

void WriteExportFile(const std::string &FileName, const std::function<bool(QIODevice &Out)> &Write)
{
    const TExportTarget Target = ResolveTarget(FileName);
    TTemporaryFile Temporary(Target, FileName);
    {
        TExportDevice Out(Temporary.Fd());
        const bool Written = Write(Out);
        if (!Out.WriteOut())
            CannotCreate(FileName, Out.Error());
        if (!Written)
            CannotCreate(FileName);
    }
    if (const int Error = Temporary.Close(); Error != 0)
        CannotCreate(FileName, Error);
    // The target may have been replaced while the file was written: a special file there
    // is still refused.
    ResolveTarget(Target.Path);
    if (const int Error = Temporary.Rename(Target.Path); Error != 0)
        CannotCreate(FileName, Error);
}

double ScreenPixelRatio(const QWidget &Widget)
{
    const double Ratio = Widget.devicePixelRatioF();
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
    if (ExtractFileExt(Name).empty())
        Name += FilterExtension(Filter, FilterIndex);
    if (Check)
        Check(Name);
    if (CheckExportTarget(Name) &&
        !Dialogs().AskYesNo(Parent, "Confirm", Name + " already exists.\nDo you want to replace it?"))
        return std::string();
    return Name;
}
