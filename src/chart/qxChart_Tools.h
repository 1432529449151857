// The chart tools object: turns settings sections into line series of one chart, binds each
// series to its legend element and to the data file that feeds it, fills and refills the
// series, carries out the legend's clicks and opens the chart properties dialog.
//
// The record at position i of SeriesList, the chart's series i, the SeriesIndex of the
// legend element bound to it and its controls' tags all denote the same series: every
// series of the chart is created here, in order, and none is ever removed.
#pragma once

#include "qxChartView.h"
#include "qxDatafile.h"
#include "qxINI_File.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TqxLegendElement;

struct T_qx_Series_Record {
    std::string Section;    // settings section of the series
    std::string SeriesType; // y quantity name handed to FillSeries
    TqxLegendElement *Legend = nullptr;
    TqxDatafile *Datafile = nullptr; // shared by the series that show quantities of one file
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

    // Chart title, left and bottom axis titles from Section.
    void SetChartLabels(const std::string &Section);
    // Creates, configures and binds one series and gives it its first fill.
    void AddSeries(std::string Section, const std::string &XQuantity, TqxDatafile *Datafile, TqxLegendElement *Legend);
    void BindSeries(int Index, const std::string &Section, TqxDatafile *Datafile, TqxLegendElement *Legend,
                    const std::string &XQuantity);
    void RefreshAllSeries(const std::string &XQuantity);
    // Refills one series with its scaling from the chart properties dialog.
    void RefreshSeries(int Index, const std::string &XQuantity);

    // Why the shown series Index draws nothing, or empty when it has points (or is hidden).
    std::string SeriesProblem(int Index) const;

    void SeriesCheckBoxClick(QObject *Sender);
    void SeriesColorPanelClick(QObject *Sender);
    void ShowProperties();
    void ShowSeriesProperties(int Index);
};
