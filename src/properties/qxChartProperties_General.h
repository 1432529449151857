// The General page of the chart properties dialog: the chart title's lines and font, and
// pictures of the chart alone ("Just the Graph") or of the whole main window ("Full
// Application") to the clipboard or to a file whose kind follows its extension; for the chart
// alone, a ".csv" name writes the plotted data as a table. The
// handlers are members of TqxChartProperties_Form, defined in qxChartProperties_General.cpp.
#pragma once

#include "qxControls.h"

class QPlainTextEdit;
class QPushButton;

// The save dialog's filters: "All" with every extension the export writes, then one entry
// per format, the JPEG and bitmap entries first, then the lossless and vector formats. The
// chart's filter ("Just the Graph") also offers the table of the plotted data.
inline constexpr const char *SaveImageFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg)|*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "PNG Image File (*.png)|*.png|PDF Document (*.pdf)|*.pdf|SVG Drawing (*.svg)|*.svg";
inline constexpr const char *SaveChartFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg;*.csv)|*.jpg;*.jpeg;*.bmp;*.png;*.pdf;*.svg;*.csv|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "PNG Image File (*.png)|*.png|PDF Document (*.pdf)|*.pdf|SVG Drawing (*.svg)|*.svg|"
    "CSV Table (*.csv)|*.csv";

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
