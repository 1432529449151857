/*
 * Builds the controls that edit one chart axis at a time and carries values between them and that
 * axis. BuildAxesPage has to run before ConnectAxesPage, which needs the widgets; the start texts
 * and states are set while no handler is bound yet. SelectedAxis turns the axis choice into a
 * TChartAxis, and the handlers leave the chart alone when it gives null. Choosing an axis loads
 * its state into the controls; a change in a control goes the other way, straight into the axis. A
 * minimum or maximum that would break the range is kept from the axis and shown through
 * ShowAxisRangeValid.
 */
#include "qxChartProperties.h"
#include "qxChartProperties_Build.h"

#include "qxNumText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qxChartPropertiesBuild;

void TqxChartProperties_Form::BuildAxesPage()
{
    TabSheet_Axes = Named(new QWidget, "TabSheet_Axes");
    QWidget *Page = TabSheet_Axes;

    // The order of the captions matters: SelectedAxis maps item 0 to the left axis, 1 to the
    // right, 2 to the top and 3 to the bottom.
    RadioGroup_Axis = Named(new TqxRadioGroup("Axis", {"Left", "Right", "Top", "Bottom"}, Page), "RadioGroup_Axis");
    RadioGroup_Axis->SetItemIndex(0);

    AxisLabel_UIEdit = Named(new TqxEdit(Page), "AxisLabel_UIEdit");
    AxisLabel_UIEdit->setText("AxisLabel_UIEdit");
    AxesLabelFont_UIButton = Named(new QPushButton("Font...", Page), "AxesLabelFont_UIButton");

    CheckBox_AxisAutomatic = Named(new TqxCheckBox("Automatic", Page), "CheckBox_AxisAutomatic");
    AxesMinimum_UIEdit = Named(new TqxEdit(Page), "AxesMinimum_UIEdit");
    AxesMinimum_UIEdit->setText("AxesMinimum_UIEdit");
    AxesMaximum_UIEdit = Named(new TqxEdit(Page), "AxesMaximum_UIEdit");
    AxesMaximum_UIEdit->setText("AxesMaximum_UIEdit");
    for (TqxEdit *E : {AxesMinimum_UIEdit, AxesMaximum_UIEdit}) {
        // Stays disabled until CheckBox_AxisAutomaticClick runs with the box clear.
        E->setEnabled(false);
        // Room for a number in general format with all its 15 digits.
        E->setMinimumWidth(E->fontMetrics().horizontalAdvance("-0.123456789012345E-300") + 12);
        E->OnKeyPress = &TqxChartProperties_Form::Real_UIEditKeyPress;
    }

    AxesMinMaxWarning_UILabel = Named(new QLabel("Min must be less than Max", Page), "AxesMinMaxWarning_UILabel");
    AxesMinMaxWarning_UILabel->setAlignment(Qt::AlignCenter);
    AxesMinMaxWarning_UILabel->setWordWrap(true);
    {
        QFont Larger = AxesMinMaxWarning_UILabel->font();
        // The size follows the label's own font: a 10 point font gives a 14 point warning.
        Larger.setPointSizeF(Larger.pointSizeF() * 1.4);
        Larger.setBold(true);
        AxesMinMaxWarning_UILabel->setFont(Larger);
        QPalette Red = AxesMinMaxWarning_UILabel->palette();
        Red.setColor(QPalette::WindowText, InvalidRangeColor);
        AxesMinMaxWarning_UILabel->setPalette(Red);
        // Keeps its room while hidden, so the page does not move when it appears.
        QSizePolicy Policy = AxesMinMaxWarning_UILabel->sizePolicy();
        Policy.setRetainSizeWhenHidden(true);
        AxesMinMaxWarning_UILabel->setSizePolicy(Policy);
        AxesMinMaxWarning_UILabel->setMinimumWidth(150);
        AxesMinMaxWarning_UILabel->setVisible(false);
    }

    CheckBox_AxisLog = Named(new TqxCheckBox("Log", Page), "CheckBox_AxisLog");
    CheckBox_AxisInvert = Named(new TqxCheckBox("Invert", Page), "CheckBox_AxisInvert");
    CheckBox_AxisDisplayGrid = Named(new TqxCheckBox("Display Grid", Page), "CheckBox_AxisDisplayGrid");

    Panel3 = Named(new QFrame(Page), "Panel3");
    {
        auto *Decades = new QGridLayout(Panel3);
        AxesFirstDecade_UIEdit = Named(new TqxEdit(Panel3), "AxesFirstDecade_UIEdit");
        AxesLastDecade_UIEdit = Named(new TqxEdit(Panel3), "AxesLastDecade_UIEdit");
        for (TqxEdit *E : {AxesFirstDecade_UIEdit, AxesLastDecade_UIEdit}) {
            E->setEnabled(false);
            E->OnKeyPress = &TqxChartProperties_Form::Real_UIEditKeyPress;
        }
        Decades->addWidget(new QLabel("First decade", Panel3), 0, 0);
        Decades->addWidget(AxesFirstDecade_UIEdit, 0, 1);
        Decades->addWidget(new QLabel("Last decade", Panel3), 1, 0);
        Decades->addWidget(AxesLastDecade_UIEdit, 1, 1);
        Decades->addWidget(new QLabel("Does not work, can not work", Panel3), 2, 0, 1, 2);
    }
    // Unlike the warning label, Panel3 keeps no room while hidden, so the page closes up over it.
    // ConnectAxesPage binds nothing to its edits.
    Panel3->setVisible(false);

    // Arrangement: the axis choice on the left; the title with its font button on top, then
    // the range with its warning beside it, then the scale flags.
    auto *Layout = new QHBoxLayout(Page);
    auto *Left = new QVBoxLayout;
    Left->addWidget(RadioGroup_Axis);
    Left->addStretch(1);
    Layout->addLayout(Left);

    auto *Right = new QVBoxLayout;
    Layout->addLayout(Right, 1);
    auto *TitleRow = new QHBoxLayout;
    TitleRow->addWidget(new QLabel("Title", Page));
    TitleRow->addWidget(AxisLabel_UIEdit, 1);
    TitleRow->addWidget(AxesLabelFont_UIButton);
    Right->addLayout(TitleRow);

    auto *Range = new QGridLayout;
    Range->addWidget(CheckBox_AxisAutomatic, 0, 0, 1, 2);
    Range->addWidget(new QLabel("Max", Page), 1, 0);
    Range->addWidget(AxesMaximum_UIEdit, 1, 1);
    Range->addWidget(new QLabel("Min", Page), 2, 0);
    Range->addWidget(AxesMinimum_UIEdit, 2, 1);
    // Spans the Max and Min rows in column 2, which takes the spare width, so the warning sits
    // centred beside both edits.
    Range->addWidget(AxesMinMaxWarning_UILabel, 1, 2, 2, 1, Qt::AlignCenter);
    Range->setColumnStretch(2, 1);
    Right->addLayout(Range);

    auto *Flags = new QHBoxLayout;
    Flags->addWidget(CheckBox_AxisLog);
    Flags->addWidget(CheckBox_AxisInvert);
    Flags->addWidget(CheckBox_AxisDisplayGrid);
    Flags->addStretch(1);
    Right->addLayout(Flags);
    Right->addWidget(Panel3);
    Right->addStretch(1);
}

void TqxChartProperties_Form::ConnectAxesPage()
{
    Bind(RadioGroup_Axis, &TqxRadioGroup::Click, &TqxChartProperties_Form::RadioGroup_AxisClick);
    Bind(CheckBox_AxisAutomatic, &TqxCheckBox::Click, &TqxChartProperties_Form::CheckBox_AxisAutomaticClick);
    // Minimum and maximum have separate handlers, because a new value is tested against the bound
    // the axis holds on the other side.
    Bind(AxesMinimum_UIEdit, &TqxEdit::Change, &TqxChartProperties_Form::AxesMinimum_UIEditChange);
    Bind(AxesMaximum_UIEdit, &TqxEdit::Change, &TqxChartProperties_Form::AxesMaximum_UIEditChange);
    Bind(CheckBox_AxisLog, &TqxCheckBox::Click, &TqxChartProperties_Form::CheckBox_AxisLogClick);
    Bind(CheckBox_AxisInvert, &TqxCheckBox::Click, &TqxChartProperties_Form::CheckBox_AxisInvertClick);
    Bind(CheckBox_AxisDisplayGrid, &TqxCheckBox::Click, &TqxChartProperties_Form::CheckBox_AxisDisplayGridClick);
    Bind(AxisLabel_UIEdit, &TqxEdit::Change, &TqxChartProperties_Form::AxisLabel_UIEditChange);
    Bind(AxesLabelFont_UIButton, &QPushButton::clicked, &TqxChartProperties_Form::AxesLabelFont_UIButtonClick);
}

// Gives the chosen axis of the chart's model. The model keeps ownership, so the pointer must not
// be deleted. Null means that there is no chart, or that the item index lies outside 0 to 3, as
// when nothing is chosen; callers have to test for it.
TChartAxis *TqxChartProperties_Form::SelectedAxis() const
{
    if (!Chart)
        return nullptr;
    TChart &M = Chart->Model();
    switch (RadioGroup_Axis->ItemIndex()) {
    case 0:
        return &M.LeftAxis();
    case 1:
        return &M.RightAxis();
    case 2:
        return &M.TopAxis();
    case 3:
        return &M.BottomAxis();
    default:
        return nullptr;
    }
}

void TqxChartProperties_Form::RadioGroup_AxisClick(QObject * /*Sender*/)
{
    TChartAxis *Axis = SelectedAxis();
    if (!Axis)
        return;
    // Each box whose state changes runs its handler, which gives the state to the axis again
    // ("Log" with its range rule).
    CheckBox_AxisLog->SetChecked(Axis->Logarithmic());
    CheckBox_AxisInvert->SetChecked(Axis->Inverted());
    CheckBox_AxisDisplayGrid->SetChecked(Axis->GridVisible());
    // Read after "Log", which may have fixed the range.
    CheckBox_AxisAutomatic->SetChecked(Axis->Automatic());
    AxisLabel_UIEdit->SetText(Axis->TitleCaption());
    // The bounds come last for the same reason as the automatic flag: if the log box has just
    // become checked on an axis from -5 to 50, its handler has already turned the range into 1 to
    // 50.
    SetEditFloat(AxesMinimum_UIEdit, Axis->Minimum());
    SetEditFloat(AxesMaximum_UIEdit, Axis->Maximum());

    // The Series page's axis groups follow the series selected there.
    if (TLineSeries *S = SelectedSeries()) {
        // Items 0 and 1 stand for top and bottom here and for left and right below, the same
        // mapping the Series page's click handlers use when they write the axis. Another axis
        // value leaves the group as it was.
        if (S->HorizAxis() == aTopAxis)
            RadioGroup_SeriesHorizAxis->SetItemIndex(0);
        else if (S->HorizAxis() == aBottomAxis)
            RadioGroup_SeriesHorizAxis->SetItemIndex(1);
        if (S->VertAxis() == aLeftAxis)
            RadioGroup_SeriesVertAxis->SetItemIndex(0);
        else if (S->VertAxis() == aRightAxis)
            RadioGroup_SeriesVertAxis->SetItemIndex(1);
    }
}

void TqxChartProperties_Form::CheckBox_AxisAutomaticClick(QObject * /*Sender*/)
{
    const bool Automatic = CheckBox_AxisAutomatic->Checked();
    if (TChartAxis *Axis = SelectedAxis())
        Axis->SetAutomatic(Automatic);
    // The edits follow the box even without an axis, since just the write above depends on
    // SelectedAxis.
    AxesMinimum_UIEdit->setEnabled(!Automatic);
    AxesMaximum_UIEdit->setEnabled(!Automatic);
}

// Marks both edits together, because the order of the pair is at stake and a change to either one
// can restore it. A default QColor, which is an invalid colour, is passed for a range in order.
void TqxChartProperties_Form::ShowAxisRangeValid(bool Valid)
{
    const QColor Colour = Valid ? QColor() : InvalidRangeColor;
    AxesMinimum_UIEdit->SetTextColor(Colour);
    AxesMaximum_UIEdit->SetTextColor(Colour);
    AxesMinMaxWarning_UILabel->setVisible(!Valid);
}

// Stores the typed minimum if it lies strictly below the maximum the axis holds; the text in the
// other edit plays no part. On an axis from 0 to 10, a 4 is stored, while a 10 fails the test 10 >
// 10, so the axis keeps 0 and the warning appears.
void TqxChartProperties_Form::AxesMinimum_UIEditChange(QObject * /*Sender*/)
{
    TChartAxis *Axis = SelectedAxis();
    if (!Axis)
        return;
    // Text that is not a number counts as the axis's own minimum: the axis stays as it is.
    const double Value = ReadEditFloatOr(AxesMinimum_UIEdit, Axis->Minimum());
    const bool Valid = Axis->Maximum() > Value;
    if (Valid)
        Axis->SetMinimum(Value);
    ShowAxisRangeValid(Valid);
}

// Mirror of the minimum's handler: on an axis from 0 to 10, a 25 is stored, while 0 and -3 are
// refused. Text that is not a number falls back to the axis's own maximum, which passes the test
// as long as the stored range is in order, and so takes an earlier warning away.
void TqxChartProperties_Form::AxesMaximum_UIEditChange(QObject * /*Sender*/)
{
    TChartAxis *Axis = SelectedAxis();
    if (!Axis)
        return;
    const double Value = ReadEditFloatOr(AxesMaximum_UIEdit, Axis->Maximum());
    const bool Valid = Axis->Minimum() < Value;
    if (Valid)
        Axis->SetMaximum(Value);
    ShowAxisRangeValid(Valid);
}

void TqxChartProperties_Form::CheckBox_AxisLogClick(QObject * /*Sender*/)
{
    TChartAxis *Axis = SelectedAxis();
    if (!Axis)
        return;
    const bool Log = CheckBox_AxisLog->Checked();
    if (Log) {
        // A logarithmic axis cannot start at 0 or below: such a minimum becomes 1, and a
        // maximum not above it ten times the new minimum. The range is fixed from now on.
        const double Lo = Axis->Minimum() > 0.0 ? Axis->Minimum() : 1.0;
        // A range of -5 to 50 becomes 1 to 50, and -5 to 0.5 becomes 1 to 10, while 0.01 to 100
        // keeps its numbers. Lo has to be settled first, since Hi is tested against it.
        const double Hi = Lo < Axis->Maximum() ? Axis->Maximum() : Lo * 10.0;
        Axis->SetMinMax(Lo, Hi);
    }
    // Follows SetMinMax, so the axis turns logarithmic with a positive minimum already in place.
    // Clearing the box changes the scale alone: bounds replaced when it was checked are not put
    // back.
    Axis->SetLogarithmic(Log);
}

void TqxChartProperties_Form::CheckBox_AxisInvertClick(QObject * /*Sender*/)
{
    if (TChartAxis *Axis = SelectedAxis())
        Axis->SetInverted(CheckBox_AxisInvert->Checked());
}

void TqxChartProperties_Form::CheckBox_AxisDisplayGridClick(QObject * /*Sender*/)
{
    if (TChartAxis *Axis = SelectedAxis())
        Axis->SetGridVisible(CheckBox_AxisDisplayGrid->Checked());
}

void TqxChartProperties_Form::AxisLabel_UIEditChange(QObject * /*Sender*/)
{
    if (TChartAxis *Axis = SelectedAxis())
        Axis->SetTitleCaption(AxisLabel_UIEdit->Text());
}

void TqxChartProperties_Form::AxesLabelFont_UIButtonClick(QObject * /*Sender*/)
{
    TChartAxis *Axis = SelectedAxis();
    if (!Axis)
        return;
    // The dialog works on a local copy of the font, which reaches the axis after the dialog
    // reports acceptance; otherwise the title keeps its font.
    TChartFont Font = Axis->TitleFont();
    if (Dialogs().ExecuteFontDialog(this, Font))
        Axis->SetTitleFont(Font);
}
