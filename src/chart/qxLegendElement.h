// The legend element: a check box that shows or hides one series and carries its caption,
// and a colour swatch that shows the series colour and opens a colour dialog. A right-click
// on the check box opens the chart properties dialog on the series; a right-click on the
// swatch opens a menu of analyses of the series (Compare..., Spectrum...). The element holds no
// chart logic: it forwards each action to the chart tools object it is bound to.
#pragma once

#include "qxControls.h"

#include <QFrame>

class QLabel;
class QToolButton;
class T_qxChart_Tools;

class TqxLegendElement : public QFrame {
    Q_OBJECT
public:
    explicit TqxLegendElement(QWidget *Parent = nullptr);

    TqxCheckBox *Series_UICheckBox;
    TqxColorPanel *Series_Color_UIPanel;
    // A short line under the check box saying why the series draws nothing ("no depth in this
    // record"); hidden while there is nothing to say.
    QLabel *Note_UILabel;
    // A small button that removes the entry's series; shown only for a series added from an
    // archive record (SetRemovable). A click sends RemoveClicked: the window removes it.
    QToolButton *Remove_UIButton;
    // The chart tools object that owns the series; none until bound.
    T_qxChart_Tools *Tools = nullptr;
    int SeriesIndex = 0;

    // SeriesIndex and both controls' tags := Index.
    void SetSeriesIndex(int Index);
    // Shows Text (UTF-8) under the check box and as its tool tip; an empty text hides it.
    void SetNote(const std::string &Text);
    // When above 0, the note stays on one line of at most this many pixels, shortened with
    // "..." when longer (the whole text is the tool tip); else it wraps.
    void SetNoteWidth(int Pixels);
    std::string Note() const;
    void SetRemovable(bool Value);

signals:
    void RemoveClicked();
    // From the menu of a right-click on the colour swatch (or beside the check box): compare
    // the series with another, or its spectrum. The window opens the Analyse window.
    void AnalyseRequested(bool Spectrum);

public:
    void Series_UICheckBoxClick(QObject *Sender);
    void Series_Color_UIPanelClick(QObject *Sender);
    void ShowProperties_OnRightClick(QObject *Sender, const QPoint &MousePos, bool &Handled);

private:
    QString FNote;
    int FNoteWidth = 0;
};
