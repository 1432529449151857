// The Series page of the chart properties dialog: one of the chart's series is picked in a
// list; its axes, value marks and point markers are set on the series directly, while its
// scale, vertical offset and horizontal shift are kept in a TSeriesScaling record and reach
// the chart only through the dialog's change notification. The handlers are members of
// TqxChartProperties_Form, defined in qxChartProperties_Series.cpp.
#pragma once

#include "qxControls.h"

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Ranges and current values of one series' scaling, and its display flags.
struct TSeriesScaling {
    double OffsetMax = 1000.0;
    double OffsetMin = -1000.0;
    double OffsetCur = 0.0; // added to each scaled y value
    double ScaleMax = 10.0;
    double ScaleMin = 0.01;
    double ScaleCur = 1.0; // multiplies each y value
    double HorizMax = 1000.0;
    double HorizMin = -1000.0;
    double HorizCur = 0.0; // added to each x value
    bool EnableScaling = false;
    bool ShowMarkers = false;
    bool ShowValues = false;
    std::int32_t Decimals = 2; // decimal places of the scale: 0, 1 or 2
};

// The controls of the Series page, owned by the dialog.
struct TqxChartProperties_SeriesPage {
    QWidget *TabSheet_Series = nullptr;
    TqxListBox *Series_UIListBox = nullptr;
    TqxRadioGroup *RadioGroup_SeriesVertAxis = nullptr;
    TqxRadioGroup *RadioGroup_SeriesHorizAxis = nullptr;
    TqxCheckBox *SeriesValues_UICheckBox = nullptr;
    TqxCheckBox *SeriesMarkers_UICheckBox = nullptr;
    TqxCheckBox *SeriesEnableScaling_UICheckBox = nullptr;
    QPushButton *SeriesSetDefaults_UIButton = nullptr;
    TqxRadioGroup *SeriesMultiplier_UIRadioGroup = nullptr;
    TqxScrollBar *SeriesScale_UIScrollBar = nullptr;
    TqxScrollBar *SeriesOffset_UIScrollBar = nullptr;
    TqxScrollBar *SeriesHoriz_UIScrollBar = nullptr;
    TqxEdit *SeriesScaleMax_UIEdit = nullptr;
    TqxEdit *SeriesScaleMin_UIEdit = nullptr;
    TqxEdit *SeriesScaleCur_UIEdit = nullptr;
    TqxEdit *SeriesOffsetMax_UIEdit = nullptr;
    TqxEdit *SeriesOffsetMin_UIEdit = nullptr;
    TqxEdit *SeriesOffsetCur_UIEdit = nullptr;
    TqxEdit *SeriesHorizMax_UIEdit = nullptr;
    TqxEdit *SeriesHorizMin_UIEdit = nullptr;
    TqxEdit *SeriesHorizCur_UIEdit = nullptr;
    QLabel *Multiplier_UILabel = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
};
