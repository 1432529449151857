// Pictures of the chart, or of a whole window, to the clipboard and to files chosen by the
// file name's extension (ignoring case):
//
//   .jpg .jpeg  JPEG (24-bit colour, quality 90, baseline)
//   .bmp        Windows bitmap
//   .png        PNG, lossless
//   .pdf .svg   the chart as vector graphics; a window's picture embedded as an image
//   .csv        the chart's plotted data as a table (the chart only; see qxPlottedData.h)
//
// The chart is drawn as it is shown: the overlay, or the stack of panels. Text has the same
// size relative to the drawing in every format: the SVG is written at the resolution the
// chart's fonts are laid out for on the screen, as the PDF is.
//
// Raster pictures of the chart are drawn at the screen's device pixel ratio, so they are as
// sharp as what the user sees.
//
// Every export file, in every format, goes through one checked writer (WriteExportFile, the
// platform's WriteFileSafely of qxSafeFile.h, which the settings writer shares):
//   - The target is looked at before anything is written. A named pipe, a character or block
//     device, a socket or a folder is refused with a message naming it ("Cannot save <name>:
//     it is a named pipe, not a regular file"). A symbolic link is followed to the file it
//     leads to: the link stays and its final target gets the new contents; a link to a file
//     that is not regular is refused as that file is, and a link that leads nowhere or round
//     in a loop gets a message saying so.
//   - The bytes go to a new temporary file beside the (final) target; every write, the flush
//     to the disk and the close are checked, and only a complete file is renamed over the
//     target. A replaced file keeps its permissions.
//   - A failure leaves the target as it was, byte for byte, and removes the temporary file;
//     it raises EqxError "Cannot create file <name>: <reason>", such as "no space left on
//     device", or "Cannot create file <name>" alone when no reason is known.
// A name this module cannot write gets a message naming the file and listing the working
// extensions (nothing is written then).
#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

class QIODevice;
class QWidget;
class TqxChartView;

// One kind of file the export writes: its extension (with the dot), its name in the save
// dialogs' filters, and whether it holds pixels, vector graphics or a table.
struct TqxExportFormat {
    enum TKind { Raster, Vector, Table };
    std::string Extension;
    std::string Name;
    TKind Kind;
};
// The pictures the export writes, in the save dialogs' order: ".jpg", ".jpeg", ".bmp",
// ".png", ".pdf", ".svg".
const std::vector<TqxExportFormat> &ExportFormats();
// The chart's plotted data table, ".csv".
const TqxExportFormat &TableFormat();
// The extensions of ExportFormats(), in their order.
const std::vector<std::string> &ExportExtensions();
// A save dialog's filter: "All" with every extension, then one entry per format ("PNG Image
// File (*.png)|*.png"), the table last when WithTable. Format alone gives its entry only.
std::string ExportFilter(bool WithTable);
std::string ExportFilter(const TqxExportFormat &Format);
// Ext (with its dot) lower-cased when it is one of ExportExtensions(), else empty.
std::string ExportKind(const std::string &FileName);
// Raises the unsupported-extension error when FileName's extension is not one of them.
void CheckExportFileName(const std::string &FileName);
// The extension of the chart's plotted data table (TableFormat()'s).
inline constexpr const char *TableExtension = ".csv";
// As CheckExportFileName for an export of the chart, which may also be a table.
void CheckChartExportFileName(const std::string &FileName);

// Raises the refusal when FileName is a name an export cannot write to: a named pipe, a
// device, a socket, a folder, or a symbolic link to one of those, to nothing, or round in a
// loop. True when a file is there (which an export replaces), false for a new name.
bool CheckExportTarget(const std::string &FileName);
// The save dialog of an export: asks for a name with Filter, starting on entry FilterIndex
// (1-based; the entry chosen is kept there for the next time); a name without an extension
// gets the chosen entry's ("All" names none and adds none); Check may refuse the name by
// raising; a pipe or a device is refused before any question, and a file already there is
// replaced only when the user says so. Empty when the user cancels or declines.
std::string AskExportFileName(QWidget *Parent, const std::string &Filter, int &FilterIndex,
                              const std::function<void(const std::string &)> &Check);
// Writes an export file as described above: Write gets the temporary file's device and
// returns false when it could not produce the contents. Errors raised by Write pass through,
// with the temporary file removed.
void WriteExportFile(const std::string &FileName, const std::function<bool(QIODevice &Out)> &Write);

// The ratio of device pixels to logical pixels on the screen that shows Widget.
double ScreenPixelRatio(const QWidget &Widget);

// The chart at its widget size, at the screen's pixel ratio, over Background.
QImage ChartPicture(TqxChartView &Chart, const QColor &Background);
// The window's client area with all its controls, at the screen's pixel ratio.
QImage WindowPicture(QWidget &Window);

// Writes the chart by FileName's extension. Raster formats get ChartPicture over
// Background (".bmp" over white, as the chart saves itself); ".pdf" and ".svg" the chart
// drawn as vector graphics; ".csv" the plotted data.
void ExportChart(TqxChartView &Chart, const std::string &FileName, const QColor &Background);
// Writes Picture by FileName's extension; ".pdf" and ".svg" hold it as one image at its
// logical size.
void ExportPicture(const QImage &Picture, const std::string &FileName);
// Writes the window's picture by FileName's extension.
void ExportWindow(QWidget &Window, const std::string &FileName);

// Puts the chart, drawn over white, on the clipboard.
void CopyChartToClipboard(TqxChartView &Chart);
void CopyPictureToClipboard(const QImage &Picture);
