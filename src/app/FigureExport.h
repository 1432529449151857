// Figures from the command line: "/export FILE" starts the program without its window, draws
// the chart as the main window would at "/size WIDTHxHEIGHT" (default 1200x800), with the
// horizontal axis of "/xaxis depth|ice|air", stacked or not ("/stacked"), and writes FILE by
// the chart export's rules for its extension (a ".csv" name gets the plotted data).
#pragma once

#include "qxCommandLine.h"

#include <optional>
#include <string>
#include <vector>

struct TFigureOptions {
    std::string FileName;
    int Width = 1200;
    int Height = 800;
    // The item of the main window's axis choice: 0 depth, 1 age of ice, 2 age of air.
    int XAxisItem = 1;
    // Whether "/xaxis" chose it; else the settings' "XAxis" key (or the start's choice) holds.
    bool XAxisGiven = false;
    // "/write-settings FILE": the settings of the view are written to FILE (with or without a
    // figure).
    std::string SettingsFileName;
    // "/stacked" (or "/stacked yes") draws the stack, "/stacked no" the overlay; without the
    // switch the chart is drawn as the settings file's "Stacked" key starts it.
    std::optional<bool> Stacked;
    // "/legend no" leaves the legend out of an overlay figure ("/legend", "/legend yes" put it
    // in); without the switch the settings file's "FigureLegend" key decides (default yes).
    std::optional<bool> Legend;
};

// Whether a command line asks for a figure (or "/write-settings", "/compare", "/spectrum").
bool FigureRequested(const TqxCommandLine &CommandLine);
// The figure switches of a command line. Raises EqxError with a message naming the switch
// for a missing file name, a file name whose extension is not a format the export writes,
// a size that is not WIDTHxHEIGHT in whole pixels within bounds, an unknown axis, or a
// "/stacked" value other than yes or no.
TFigureOptions ParseFigureOptions(const TqxCommandLine &CommandLine);

// Chooses the platform before the application object is created: with no display to draw on,
// Qt's offscreen platform (unless QT_QPA_PLATFORM names one); and one device pixel per
// pixel asked for, so that the picture has exactly the size given. From here on the
// library's warnings stay off standard error, which carries the figure's errors only.
void PrepareFigurePlatform();

// Starts the program on the command line's arguments (they become the program's arguments while it runs) without
// showing a window and writes the figure. What the figure leaves out (a shown series without
// points and why, rows a data file's reading ignored) is printed on standard error as
// "warning: ..." lines; they do not change the status. Success prints the file's name on
// standard output and gives 0. Any error, of the switches, the settings or the data, prints its
// message on standard error, writes nothing and gives 1; no message box is shown. An unknown
// switch prints what is wrong, then the help, on standard error and gives 1. "/?" prints the help
// and gives 0. Needs the application object.
int RunExport(const TqxCommandLine &CommandLine);
