// The Axes page of the chart properties dialog: one of the chart's four axes at a time, its
// automatic or fixed range, logarithmic scale, direction, grid lines and title. Every change
// goes to the chart's axis at once; the page keeps no copy. The handlers are members of
// TqxChartProperties_Form, defined in qxChartProperties_Axes.cpp.
#pragma once

#include "qxControls.h"

class QLabel;
class QPushButton;

// The controls of the Axes page, owned by the dialog.
struct TqxChartProperties_AxesPage {
    QWidget *TabSheet_Axes = nullptr;
    TqxRadioGroup *RadioGroup_Axis = nullptr; // "Left", "Right", "Top", "Bottom"
    TqxEdit *AxisLabel_UIEdit = nullptr;
    QPushButton *AxesLabelFont_UIButton = nullptr;
    TqxCheckBox *CheckBox_AxisAutomatic = nullptr;
    TqxEdit *AxesMinimum_UIEdit = nullptr;
    TqxEdit *AxesMaximum_UIEdit = nullptr;
    QLabel *AxesMinMaxWarning_UILabel = nullptr;
    TqxCheckBox *CheckBox_AxisLog = nullptr;
    TqxCheckBox *CheckBox_AxisInvert = nullptr;
    TqxCheckBox *CheckBox_AxisDisplayGrid = nullptr;
    // Hidden and without behaviour: a decade range a logarithmic axis cannot take.
    QFrame *Panel3 = nullptr;
    TqxEdit *AxesFirstDecade_UIEdit = nullptr;
    TqxEdit *AxesLastDecade_UIEdit = nullptr;
};
