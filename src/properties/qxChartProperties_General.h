// The General page of the chart properties dialog: the chart title's lines and font, and
// pictures of the chart alone ("Just the Graph") or of the whole main window ("Full
// Application") to the clipboard or to a file whose kind follows its extension; for the chart
// alone, a ".csv" name writes the plotted data as a table. The
// handlers are members of TqxChartProperties_Form, defined in qxChartProperties_General.cpp.
#pragma once

#include "qxControls.h"
#include "qxImageExport.h"

class QPlainTextEdit;
class QPushButton;

// The save dialog's filters, made from the export's list of formats (ExportFilter): "All"
// with every extension the export writes, then one entry per format, the JPEG and bitmap
// entries first, then the lossless and vector formats. The chart's filter ("Just the Graph")
// also offers the table of the plotted data.
inline const std::string SaveImageFilter = ExportFilter(false);
inline const std::string SaveChartFilter = ExportFilter(true);

// The controls of the General page, owned by the dialog.
struct TqxChartProperties_GeneralPage {
    QWidget *TabSheet_General = nullptr;
    QPlainTextEdit *GeneralTitle_UIMemo = nullptr;
    QPushButton *GeneralTitleFont_UIButton = nullptr;
    TqxRadioGroup *GeneralImageSelect_UIRadioGroup = nullptr; // "Just the Graph", "Full Application"
    QPushButton *Button3 = nullptr;                           // "Save ..."
    QPushButton *GeneralCopyToClipboard_UIButton = nullptr;
    QPushButton *Save_ini_UIButton = nullptr; // hidden at every show; no behaviour
    QPushButton *Read_ini_UIButton = nullptr; // hidden at every show; no behaviour
};
