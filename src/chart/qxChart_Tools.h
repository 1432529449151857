// The chart tools object: turns settings sections into line series of one chart, binds each
// series to its legend element and to the data file that feeds it, fills and refills the
// series, carries out the legend's clicks and opens the chart properties dialog.
//
// The record at position i of SeriesList, the chart's series i, the SeriesIndex of the
// legend element bound to it and its controls' tags all denote the same series: every
// series of the chart is created here, in order. The series of the settings file stay for
// the whole run; a series added from an archive record comes after them and may be removed
// again, which moves the ones after it up by one (their legend elements are told).
#pragma once

#include "qxChartView.h"
#include "qxDatafile.h"
#include "qxINI_File.h"
#include "qxRecordDatafile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TqxLegendElement;
class TqxRecordColours;

struct T_qx_Series_Record {
    std::string Section;    // settings section of the series
    std::string SeriesType; // y quantity name handed to FillSeries
    TqxLegendElement *Legend = nullptr;
    TqxDatafile *Datafile = nullptr; // shared by the series that show quantities of one file
    // A series added from an archive record owns its data file (Datafile points to it).
    std::unique_ptr<TqxRecordDatafile> RecordFile;
};

// How a series added from an archive record starts.
struct TRecordSeriesSetup {
    std::string Caption; // empty: the column's own caption (TqxRecordDatafile::DefaultCaption)
    bool ColorGiven = false;
    TColor Color = clBlack; // with ColorGiven; else the next colour not shown (RecordColor)
    bool Display = true;
};

class T_qxChart_Tools {
public:
    T_qxChart_Tools(TqxChartView *Chart, TqxINI_File *Settings);
    ~T_qxChart_Tools();

    TqxChartView *Chart;
    TqxINI_File *Settings;
    // The form that owns the settings component: legend elements are looked up among its
    // children and the colour dialog belongs to it.
    QWidget *OwnerForm;
    std::vector<std::unique_ptr<T_qx_Series_Record>> SeriesList;
    // Given to the bottom and top axes' automatic range on every check box toggle.
    bool AxisAutomaticOnToggle = true;
    // Stretched quantities ("scaled_deltaT") are filled unstretched while this is set (the
    // stacked view, where each series has an axis of its own).
    bool DrawUnstretched = false;

    // Makes the chart properties dialog when it is asked for before the program made it (the
    // program makes it once the chart is on the screen); set by the program.
    std::function<void()> MakeProperties;

    // Chart title, left and bottom axis titles from Section.
    void SetChartLabels(const std::string &Section);
    // Creates, configures and binds one series and gives it its first fill.
    void AddSeries(std::string Section, const std::string &XQuantity, TqxDatafile *Datafile, TqxLegendElement *Legend);
    void BindSeries(int Index, const std::string &Section, TqxDatafile *Datafile, TqxLegendElement *Legend,
                    const std::string &XQuantity);
    void RefreshAllSeries(const std::string &XQuantity);
    // Refills one series with its scaling from the chart properties dialog.
    void RefreshSeries(int Index, const std::string &XQuantity);

    // Adds a series for a column of an archive record after the others, bound to Legend, and
    // fills it against XQuantity; gives its index.
    int AddRecordSeries(std::unique_ptr<TqxRecordDatafile> File, const TRecordSeriesSetup &Setup,
                        TqxLegendElement *Legend, const std::string &XQuantity);
    // True for a series added from an archive record.
    bool IsRecordSeries(int Index) const;
    // Removes a series added from an archive record: its series and its entry in SeriesList
    // go, the legend elements after it get their new indexes; Legend is not deleted (the
    // window owns it). False, and nothing changes, for a series of the settings file.
    bool RemoveRecordSeries(int Index);
    // A colour for a new series that no series of the chart has yet, as the eye tells colours
    // apart, from a palette whose colours stay apart for colour-blind eyes; after the palette,
    // the colour farthest from those in use (TqxRecordColours).
    TColor RecordColor() const;

    // Why the shown series Index draws nothing, or empty when it has points (or is hidden).
    std::string SeriesProblem(int Index) const;

    void SeriesCheckBoxClick(QObject *Sender);
    void SeriesColorPanelClick(QObject *Sender);
    void ShowProperties();
    void ShowSeriesProperties(int Index);

private:
    // What RecordColor has looked at so far, so that each call reads only the new series.
    mutable std::unique_ptr<TqxRecordColours> FRecordColours;
};
