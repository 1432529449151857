/*
 * Builds one legend entry, a row of check box, colour swatch and remove button with a note below,
 * and passes on what the user does with it. Toggles, colour clicks and a right-click on the check
 * box go to Tools, while removal and analysis requests leave as signals for others to carry out.
 * SetSeriesIndex ties the entry to its series and has to be called again whenever that series
 * moves.
 */
#include "qxLegendElement.h"

#include "qxChart_Tools.h"
#include "qxDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TqxLegendElement::TqxLegendElement(QWidget *Parent) : QFrame(Parent)
{
    Series_UICheckBox = new TqxCheckBox("Series x", this);
    Series_UICheckBox->setObjectName("Series_UICheckBox");
    Series_UICheckBox->SetChecked(true);
    // Both tags hold only until SetSeriesIndex replaces them, when the entry is bound to a series.
    Series_UICheckBox->Tag = 3;
    Series_Color_UIPanel = new TqxColorPanel(this);
    Series_Color_UIPanel->setObjectName("Series_Color_UIPanel");
    Series_Color_UIPanel->SetColor(clBlack);
    Series_Color_UIPanel->Tag = 3;

    Note_UILabel = new QLabel(this);
    Note_UILabel->setObjectName("Note_UILabel");
    // Notes can carry text from data files; as plain text, characters such as "<" are shown and
    // not read as markup.
    Note_UILabel->setTextFormat(Qt::PlainText);
    Note_UILabel->setWordWrap(true);
    {
        QFont Small = Note_UILabel->font();
        Small.setPointSizeF(Small.pointSizeF() * 0.9);
        Small.setItalic(true);
        Note_UILabel->setFont(Small);
        // The text's colour a little towards the background: set apart from the caption, and
        // still well readable.
        QPalette Note = Note_UILabel->palette();
        const QColor Text = Note.color(QPalette::WindowText);
        const QColor Back = Note.color(QPalette::Window);
        // Three parts text to one part background: black on white gives (0 * 3 + 255) / 4 = 63, a
        // dark grey.
        Note.setColor(QPalette::WindowText,
                      QColor((Text.red() * 3 + Back.red()) / 4, (Text.green() * 3 + Back.green()) / 4,
                             (Text.blue() * 3 + Back.blue()) / 4));
        Note_UILabel->setPalette(Note);
    }
    Note_UILabel->hide();

    Remove_UIButton = new QToolButton(this);
    Remove_UIButton->setObjectName("Remove_UIButton");
    Remove_UIButton->setText(QStringLiteral("\u00D7"));
    Remove_UIButton->setToolTip("Remove this record's series from the chart");
    Remove_UIButton->setAutoRaise(true);
    Remove_UIButton->hide();

    auto *Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);
    auto *Layout = new QHBoxLayout;
    Layout->setSpacing(6);
    // The stretch of 1 gives the check box all spare width, which keeps swatch and button at the
    // right edge.
    Layout->addWidget(Series_UICheckBox, 1);
    Layout->addWidget(Series_Color_UIPanel, 0, Qt::AlignVCenter);
    Layout->addWidget(Remove_UIButton, 0, Qt::AlignVCenter);
    Column->addLayout(Layout);
    Column->addWidget(Note_UILabel);

    connect(Series_UICheckBox, &TqxCheckBox::Click, this,
            [this] { Guarded([this] { Series_UICheckBoxClick(Series_UICheckBox); }, window()); });
    connect(Series_Color_UIPanel, &TqxColorPanel::Click, this,
            [this] { Guarded([this] { Series_Color_UIPanelClick(Series_Color_UIPanel); }, window()); });
    connect(Remove_UIButton, &QToolButton::clicked, this, &TqxLegendElement::RemoveClicked);
    // The analyses of the series, from a menu on the swatch and on the entry around it.
    for (QWidget *W : {static_cast<QWidget *>(Series_Color_UIPanel), static_cast<QWidget *>(this)}) {
        // With this policy Qt emits customContextMenuRequested instead of handling the menu event
        // in the widget.
        W->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(W, &QWidget::customContextMenuRequested, this, [this, W](const QPoint &Pos) {
            QMenu Menu(this);
            QAction *Compare = Menu.addAction("Compare with another series...");
            QAction *Spectrum = Menu.addAction("Spectrum...");
            // Pos is relative to W, the swatch or the entry, so W must map it. Closing the menu
            // without a choice gives null, and nothing is emitted.
            const QAction *Chosen = Menu.exec(W->mapToGlobal(Pos));
            if (Chosen == Compare || Chosen == Spectrum)
                emit AnalyseRequested(Chosen == Spectrum);
        });
    }
    Series_Color_UIPanel->setToolTip("Click: the series' colour. Right-click: compare it with another series, or "
                                     "its spectrum");
    connect(Series_UICheckBox, &TqxCheckBox::ContextPopup, this, [this](const QPoint &Pos) {
        Guarded(
            [&] {
                bool Handled = false;
                ShowProperties_OnRightClick(Series_UICheckBox, Pos, Handled);
            },
            window());
    });
}

// The three values must stay equal: clicks find the series by Tag, the right-click by SeriesIndex.
void TqxLegendElement::SetSeriesIndex(int Index)
{
    SeriesIndex = Index;
    Series_UICheckBox->Tag = Index;
    Series_Color_UIPanel->Tag = Index;
}

// Keeps the whole text in FNote and shows it wrapped, or cut to one line when a note width is set.
// An unchanged text returns early, and an empty one hides the label.
void TqxLegendElement::SetNote(const std::string &Text)
{
    const QString Note = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    if (Note == FNote)
        return;
    FNote = Note;
    // The entries of one record mostly carry the same note: the last shortening is reused.
    static QString LastNote, LastShort, LastFont;
    // No width that gets as far as the comparison is negative, so -1 forces the first shortening
    // to be worked out. The cache is shared by all entries.
    static int LastWidth = -1;
    QString Shown = Note;
    if (FNoteWidth > 0) {
        const QString Font = Note_UILabel->font().key();
        if (Note != LastNote || FNoteWidth != LastWidth || Font != LastFont) {
            LastShort = Note_UILabel->fontMetrics().elidedText(Note, Qt::ElideRight, FNoteWidth);
            LastNote = Note;
            LastWidth = FNoteWidth;
            LastFont = Font;
        }
        Shown = LastShort;
    }
    Note_UILabel->setText(Shown);
    Note_UILabel->setToolTip(FNoteWidth > 0 ? Note : QString());
    Note_UILabel->setVisible(!Note.isEmpty());
    // A shortened note has its own tool tip; the check box keeps its (the whole caption).
    if (FNoteWidth <= 0)
        Series_UICheckBox->setToolTip(Note);
}

// A positive width cuts notes to that many pixels; zero or less brings back wrapping.
void TqxLegendElement::SetNoteWidth(int Pixels)
{
    FNoteWidth = Pixels;
    Note_UILabel->setWordWrap(Pixels <= 0);
    const QString Note = FNote;
    // Cleared so that SetNote does not take the same text for unchanged and skip the new layout;
    // hence the copy above.
    FNote.clear();
    SetNote(Note.toStdString());
}

void TqxLegendElement::SetRemovable(bool Value)
{
    Remove_UIButton->setVisible(Value);
}

// Gives the whole note, even while the label shows a shortened one.
std::string TqxLegendElement::Note() const
{
    return FNote.toStdString();
}

// Does nothing until Tools is set, which happens when a series is added for this entry.
void TqxLegendElement::Series_UICheckBoxClick(QObject *Sender)
{
    if (Tools)
        Tools->SeriesCheckBoxClick(Sender);
}

void TqxLegendElement::Series_Color_UIPanelClick(QObject *Sender)
{
    if (Tools)
        Tools->SeriesColorPanelClick(Sender);
}

// Uses SeriesIndex alone, so the dialog opens on this entry's series wherever the click fell.
void TqxLegendElement::ShowProperties_OnRightClick(QObject * /*Sender*/, const QPoint & /*MousePos*/,
                                                   bool & /*Handled*/)
{
    if (Tools)
        Tools->ShowSeriesProperties(SeriesIndex);
}
