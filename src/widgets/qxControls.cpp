/*
 * Thin Qt widgets that turn Qt's signals into a small set of their own, such as Click, Change and
 * Done, followed by conversions of colours and fonts. Some setters announce a change made by the
 * program just like one by the user, while others hold the signal back with FSilent; callers have
 * to know which, or a handler runs twice or not at all.
 */
#include "qxControls.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TqxCheckBox

TqxCheckBox::TqxCheckBox(const QString &Caption, QWidget *Parent) : QCheckBox(Caption, Parent)
{
    // Qt sends customContextMenuRequested only under this policy.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Follows toggled, so setChecked from code raises Click as well when it changes the state.
    connect(this, &QCheckBox::toggled, this, [this](bool) { emit Click(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) { emit ContextPopup(P); });
}

// ---------------------------------------------------------------- TqxRadioGroup

TqxRadioGroup::TqxRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent,
                             Qt::Orientation Orientation)
    : QGroupBox(Caption, Parent), FGroup(new QButtonGroup(this))
{
    auto *Layout =
        new QBoxLayout(Orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    Layout->setSpacing(2);
    for (int I = 0; I < Items.size(); ++I) {
        auto *B = new QRadioButton(Items[I], this);
        // The button's id is its index in Items; Button, ButtonToggled and SetItemIndex rely on
        // that.
        FGroup->addButton(B, I);
        Layout->addWidget(B);
    }
    connect(FGroup, &QButtonGroup::idToggled, this, &TqxRadioGroup::ButtonToggled);
}

int TqxRadioGroup::Count() const
{
    return static_cast<int>(FGroup->buttons().size());
}

QRadioButton *TqxRadioGroup::Button(int Index) const
{
    // Null for an index that no button has.
    return qobject_cast<QRadioButton *>(FGroup->button(Index));
}

void TqxRadioGroup::ButtonToggled(int Id, bool Checked)
{
    // Moving from item 0 to item 2 brings two calls, one for the button going off and one for the
    // button going on. Only the second counts, so there is one Click.
    if (!Checked || Id == FIndex)
        return;
    FIndex = Id;
    emit Click();
}

void TqxRadioGroup::SetItemIndex(int Index)
{
    // -1 is valid and means no choice. Anything outside the range, or the present index, is
    // ignored without a Click.
    if (Index < -1 || Index >= Count() || Index == FIndex)
        return;
    if (Index >= 0) {
        FGroup->button(Index)->setChecked(true); // raises Click through ButtonToggled
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the loop. ButtonToggled ignores buttons going off, which is why the index and the Click are
    // handled here.
    FGroup->setExclusive(false);
    for (QAbstractButton *B : FGroup->buttons())
        B->setChecked(false);
    FGroup->setExclusive(true);
    FIndex = -1;
    emit Click();
}

// ---------------------------------------------------------------- TqxScrollBar

TqxScrollBar::TqxScrollBar(Qt::Orientation Orientation, QWidget *Parent) : QScrollBar(Orientation, Parent)
{
    setSingleStep(1);
    setPageStep(10);
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
        if (!FSilent)
            emit Change();
    });
}

void TqxScrollBar::SetPosition(int Value)
{
    // Qt limits the value to the range, and Change follows only if it really moved.
    setValue(Value);
}

void TqxScrollBar::SetParams(int Position, int Min, int Max)
{
    if (Min > Max)
        return;
    const int Old = value();
    // Setting the range may already move the value. From 50 in 0..100 to position 150 in 100..200
    // it goes by way of 100; held silent, that makes one Change and not two.
    FSilent = true;
    setRange(Min, Max);
    setValue(Position);
    FSilent = false;
    if (value() != Old)
        emit Change();
}

// ---------------------------------------------------------------- TqxEdit

TqxEdit::TqxEdit(QWidget *Parent) : QLineEdit(Parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &) { emit Change(); });
    connect(this, &QLineEdit::editingFinished, this, &TqxEdit::Done);
}

void TqxEdit::SetTextColor(const QColor &Color)
{
    QPalette P = palette();
    // An invalid colour brings back the default text colour.
    P.setColor(QPalette::Text, Color.isValid() ? Color : QPalette().color(QPalette::Text));
    setPalette(P);
}

void TqxEdit::keyPressEvent(QKeyEvent *Event)
{
    const QString T = Event->text();
    // Delete and keys without text, such as the arrows, go straight to the line edit.
    if (OnKeyPress && Event->key() != Qt::Key_Delete && !T.isEmpty()) {
        const QChar Q = T.at(0);
        // Characters beyond ASCII all reach the handler as 127. The handler can only refuse a key
        // by setting it to 0; any other change is ignored, as the original event is passed on.
        char Key = Q.unicode() < 128 ? static_cast<char>(Q.unicode()) : '\x7f';
        OnKeyPress(Key);
        if (Key == '\0') {
            // A refused key never reaches QLineEdit, so Return would not finish the editing by
            // itself.
            Event->accept();
            // The typing is over all the same.
            if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
                emit Done();
            return;
        }
    }
    QLineEdit::keyPressEvent(Event);
}

// ---------------------------------------------------------------- TqxColorPanel

TqxColorPanel::TqxColorPanel(QWidget *Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(17, 17);
}

void TqxColorPanel::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TqxColorPanel::paintEvent(QPaintEvent *Event)
{
    QPainter P(this);
    P.fillRect(rect(), ToQColor(FColor));
    // The painter has to end before QFrame opens its own on the same widget; the frame is then
    // drawn over the fill.
    P.end();
    QFrame::paintEvent(Event);
}

void TqxColorPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    // Releasing the button outside the panel cancels the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit Click();
    QFrame::mouseReleaseEvent(Event);
}

// ---------------------------------------------------------------- TqxListBox

TqxListBox::TqxListBox(QWidget *Parent) : QListWidget(Parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!FSilent)
            emit Click();
    });
}

void TqxListBox::SetItemIndex(int Index)
{
    // Unlike TqxRadioGroup, selecting a row from code raises no Click.
    FSilent = true;
    setCurrentRow(Index);
    FSilent = false;
}

// ---------------------------------------------------------------- conversions

QColor ToQColor(TColor Color)
{
    return QColor(RedOf(Color), GreenOf(Color), BlueOf(Color));
}

TColor FromQColor(const QColor &Color)
{
    return RGBColor(Color.red(), Color.green(), Color.blue());
}

QFont ToQFont(const TChartFont &Font)
{
    // QFont has no colour, so Font.Color is not carried over and the caller has to apply it
    // separately.
    QFont F(QString::fromStdString(Font.Name));
    if (Font.Size > 0)
        F.setPointSize(Font.Size);
    F.setBold(Font.Bold);
    F.setItalic(Font.Italic);
    F.setUnderline(Font.Underline);
    return F;
}

TChartFont FromQFont(const QFont &Font, TColor Color)
{
    TChartFont F;
    F.Name = Font.family().toStdString();
    // Qt gives -1 for a font sized in pixels; 10 points are taken then.
    F.Size = Font.pointSize() > 0 ? Font.pointSize() : 10;
    F.Bold = Font.bold();
    F.Italic = Font.italic();
    F.Underline = Font.underline();
    F.Color = Color;
    return F;
}
