// Small adapters over Qt controls with the change-event rules the forms rely on: a control
// raises its change or click event when its value is set from code and differs from the old
// value, exactly as for a user action, and raises nothing when the value stays the same.
#pragma once

#include "qxGraphics.h"
#include "qxEvents.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <functional>
#include <string>

class QButtonGroup;
class QRadioButton;

// A check box whose Click follows every change of its state, by the user or by code, and
// whose ContextPopup is raised when the user asks for its context menu.
class TqxCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TqxCheckBox(const QString &Caption = QString(), QWidget *Parent = nullptr);
    int Tag = 0;
    bool Checked() const { return isChecked(); }
    void SetChecked(bool Value) { setChecked(Value); }
signals:
    void Click();
    void ContextPopup(const QPoint &MousePos);
};

// A group of radio buttons with one selected item (or none, index -1). Click follows every
// change of the selected item.
class TqxRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TqxRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent = nullptr,
                  Qt::Orientation Orientation = Qt::Vertical);
    int ItemIndex() const { return FIndex; }
    void SetItemIndex(int Index);
    int Count() const;
    QRadioButton *Button(int Index) const;
signals:
    void Click();

private:
    void ButtonToggled(int Id, bool Checked);
    QButtonGroup *FGroup;
    int FIndex = -1;
};

// A scroll bar that takes range and position in one step and reports a change of its
// position once, also when the new range clamps it.
class TqxScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TqxScrollBar(Qt::Orientation Orientation, QWidget *Parent = nullptr);
    int Position() const { return value(); }
    void SetPosition(int Value);
    // Min above Max is refused: nothing changes.
    void SetParams(int Position, int Min, int Max);
signals:
    void Change();

private:
    bool FSilent = false;
};

// A single-line edit with an optional keystroke filter. The filter sees each typed
// character (backspace as '\b', other control keys as their control code) and may replace
// it by '\0' to discard the keystroke; navigation and delete keys are not filtered, nor is
// text pasted through the context menu. Change follows every change of the text; Done follows
// Enter or Return (also when the filter discards it) and the edit's losing the focus.
class TqxEdit : public QLineEdit {
    Q_OBJECT
public:
    using TKeyPressEvent = std::function<void(char &Key)>;
    explicit TqxEdit(QWidget *Parent = nullptr);
    TKeyPressEvent OnKeyPress;
    std::string Text() const { return text().toStdString(); }
    void SetText(const std::string &Value) { setText(QString::fromStdString(Value)); }
    // The colour of the text; an invalid colour restores the palette's window text colour.
    void SetTextColor(const QColor &Color);
signals:
    void Change();
    void Done();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};

// A colour swatch: shows a colour and raises Click when clicked with the left button.
class TqxColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TqxColorPanel(QWidget *Parent = nullptr);
    int Tag = 0;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    QSize sizeHint() const override { return {17, 17}; }
signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TColor FColor = clBlack;
};

// A list whose selected row is set from code without raising Click; Click follows the
// user's choice of a row.
class TqxListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TqxListBox(QWidget *Parent = nullptr);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int Index);
signals:
    void Click();

private:
    bool FSilent = false;
};

// A timer component used only as an event slot: it is never started, its OnTimer handler
// is called directly by its owner.
class TqxTimer : public QObject {
    Q_OBJECT
public:
    explicit TqxTimer(QObject *Owner = nullptr) : QObject(Owner) {}
    bool Enabled = false;
    int Interval = 100;
    TNotifyEvent OnTimer;
};

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor &Color);
QFont ToQFont(const TChartFont &Font);
TChartFont FromQFont(const QFont &Font, TColor Color);
