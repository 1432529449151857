/*
 * Keeps one TSeriesScaling record per series and lets the user edit the selected one through
 * edits, scroll bars and boxes. List row, record and model series share one index, so additions
 * and removals have to keep the three in step. FCurrentScaling points into FScalingList at the
 * selected record. Edits are read into the record by Series_UIEditChange, checked by CheckRanges
 * and shown on the bars by LoadSeriesControls, while a moved bar writes its value to its edit and
 * the record. FUpdateGuard stops these updates from setting each other off, and
 * NotifySeriesChanged then tells the rest of the program.
 */
#include "qxChartProperties.h"
#include "qxChartProperties_Build.h"

#include "qxNumText.h"
#include "qxScreenText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace qxChartPropertiesBuild;

void TqxChartProperties_Form::BuildSeriesPage()
{
    TabSheet_Series = new QWidget;
    TabSheet_Series->setObjectName("TabSheet_Series");

    Series_UIListBox = Named(new TqxListBox(TabSheet_Series), "Series_UIListBox");
    // Placeholder rows 0 to 6. A row with no series behind it makes SelectedSeries return null.
    for (int I = 0; I <= 6; ++I)
        Series_UIListBox->addItem(QString::number(I));
    Series_UIListBox->setMinimumWidth(150);

    RadioGroup_SeriesVertAxis =
        Named(new TqxRadioGroup("Vertical Axis", {"Left", "Right"}, TabSheet_Series), "RadioGroup_SeriesVertAxis");
    RadioGroup_SeriesHorizAxis =
        Named(new TqxRadioGroup("Horizontal Axis", {"Top", "Bottom"}, TabSheet_Series), "RadioGroup_SeriesHorizAxis");
    SeriesValues_UICheckBox = Named(new TqxCheckBox("Show Values", TabSheet_Series), "SeriesValues_UICheckBox");
    SeriesMarkers_UICheckBox = Named(new TqxCheckBox("Show Markers", TabSheet_Series), "SeriesMarkers_UICheckBox");
    SeriesEnableScaling_UICheckBox =
        Named(new TqxCheckBox("Enable Scalling", TabSheet_Series), "SeriesEnableScaling_UICheckBox");
    SeriesSetDefaults_UIButton = Named(new QPushButton("Set Defaults", TabSheet_Series), "SeriesSetDefaults_UIButton");
    // The item index is used directly as the number of decimals, so the captions have to stay 0,
    // 1, 2 in that order.
    SeriesMultiplier_UIRadioGroup =
        Named(new TqxRadioGroup(QString(), {"0", "1", "2"}, TabSheet_Series, Qt::Horizontal),
              "SeriesMultiplier_UIRadioGroup");
    SeriesMultiplier_UIRadioGroup->setToolTip("Allows the *Scale* to be less than 1");
    SeriesMultiplier_UIRadioGroup->SetItemIndex(0);
    SeriesMultiplier_UIRadioGroup->setFlat(true);

    // The two vertical bars work with negated values, because a vertical bar has its lowest
    // position at the top: the largest value then sits at the top, level with the Max edit. The
    // horizontal bar needs no such turn.
    SeriesScale_UIScrollBar = Named(new TqxScrollBar(Qt::Vertical, TabSheet_Series), "SeriesScale_UIScrollBar");
    SeriesOffset_UIScrollBar = Named(new TqxScrollBar(Qt::Vertical, TabSheet_Series), "SeriesOffset_UIScrollBar");
    SeriesHoriz_UIScrollBar = Named(new TqxScrollBar(Qt::Horizontal, TabSheet_Series), "SeriesHoriz_UIScrollBar");
    SeriesScale_UIScrollBar->setMinimumHeight(110);
    SeriesOffset_UIScrollBar->setMinimumHeight(110);

    auto MakeEdit = [&](const char *Name, const char *Text) {
        auto *E = Named(new TqxEdit(TabSheet_Series), Name);
        E->setText(Text);
        E->setMaximumWidth(90);
        return E;
    };
    SeriesScaleMax_UIEdit = MakeEdit("SeriesScaleMax_UIEdit", "100");
    SeriesScaleMin_UIEdit = MakeEdit("SeriesScaleMin_UIEdit", "1");
    SeriesScaleCur_UIEdit = MakeEdit("SeriesScaleCur_UIEdit", "1");
    SeriesOffsetMax_UIEdit = MakeEdit("SeriesOffsetMax_UIEdit", "100");
    SeriesOffsetMin_UIEdit = MakeEdit("SeriesOffsetMin_UIEdit", "1");
    SeriesOffsetCur_UIEdit = MakeEdit("SeriesOffsetCur_UIEdit", "0");
    SeriesHorizMax_UIEdit = MakeEdit("SeriesHorizMax_UIEdit", "0");
    SeriesHorizMin_UIEdit = MakeEdit("SeriesHorizMin_UIEdit", "1");
    SeriesHorizCur_UIEdit = MakeEdit("SeriesHorizCur_UIEdit", "0");

    for (TqxEdit *E : {SeriesScaleMax_UIEdit, SeriesOffsetMax_UIEdit, SeriesOffsetMin_UIEdit, SeriesOffsetCur_UIEdit,
                       SeriesHorizMax_UIEdit, SeriesHorizMin_UIEdit, SeriesHorizCur_UIEdit})
        E->OnKeyPress = &TqxChartProperties_Form::Integer_UIEditKeyPress;
    // The scale's current edit gets its key handler replaced whenever
    // SeriesMultiplier_UIRadioGroupClick runs, so this choice holds just until then.
    for (TqxEdit *E : {SeriesScaleMin_UIEdit, SeriesScaleCur_UIEdit})
        E->OnKeyPress = &TqxChartProperties_Form::Real_UIEditKeyPress;

    Multiplier_UILabel = new QLabel("Multiplier", TabSheet_Series);
    Multiplier_UILabel->setVisible(false);
    Memo1 = Named(new QPlainTextEdit(TabSheet_Series), "Memo1");
    Memo1->setPlainText("Scroll bars carry only integers. The number of decimal places works as a multiplier, "
                        "so a scale with up to 9 decimal digits can pass through them.");
    Memo1->setVisible(false);

    // Arrangement: the list on the left; axes and flags on top; the scale and offset columns
    // with their vertical bars; the horizontal shift along the bottom.
    auto *Page = new QHBoxLayout(TabSheet_Series);
    Page->addWidget(Series_UIListBox);
    auto *Right = new QVBoxLayout;
    Page->addLayout(Right, 1);

    auto *AxesRow = new QHBoxLayout;
    AxesRow->addWidget(RadioGroup_SeriesVertAxis);
    AxesRow->addWidget(RadioGroup_SeriesHorizAxis);
    auto *Flags = new QVBoxLayout;
    Flags->addWidget(SeriesValues_UICheckBox);
    Flags->addWidget(SeriesMarkers_UICheckBox);
    Flags->addWidget(SeriesEnableScaling_UICheckBox);
    AxesRow->addLayout(Flags);
    Right->addLayout(AxesRow);

    auto *Grid = new QGridLayout;
    Grid->setHorizontalSpacing(6);
    auto *ScaleLabel = new QLabel("Scale", TabSheet_Series);
    auto *OffsetLabel = new QLabel("Offest", TabSheet_Series);
    Grid->addWidget(ScaleLabel, 0, 1, 1, 2, Qt::AlignHCenter);
    Grid->addWidget(OffsetLabel, 0, 3, 1, 2, Qt::AlignHCenter);
    Grid->addWidget(new QLabel("Max", TabSheet_Series), 1, 0);
    Grid->addWidget(SeriesScaleMax_UIEdit, 1, 1);
    Grid->addWidget(SeriesOffsetMax_UIEdit, 1, 3);
    Grid->addWidget(new QLabel("Current", TabSheet_Series), 2, 0);
    Grid->addWidget(SeriesScaleCur_UIEdit, 2, 1);
    Grid->addWidget(SeriesOffsetCur_UIEdit, 2, 3);
    Grid->addWidget(new QLabel("Min", TabSheet_Series), 3, 0);
    Grid->addWidget(SeriesScaleMin_UIEdit, 3, 1);
    Grid->addWidget(SeriesOffsetMin_UIEdit, 3, 3);
    // Both bars span the Max, Current and Min rows, so that their ends line up with the edits of
    // their range.
    Grid->addWidget(SeriesScale_UIScrollBar, 1, 2, 3, 1);
    Grid->addWidget(SeriesOffset_UIScrollBar, 1, 4, 3, 1);
    auto *Decimals = new QHBoxLayout;
    Decimals->addWidget(new QLabel("Number of decimal places ", TabSheet_Series));
    Decimals->addWidget(SeriesMultiplier_UIRadioGroup);
    Decimals->addStretch(1);
    Grid->addLayout(Decimals, 4, 0, 1, 5);
    Grid->setColumnStretch(5, 1);
    auto *Buttons = new QVBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(SeriesSetDefaults_UIButton);
    Grid->addLayout(Buttons, 1, 5, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    Right->addLayout(Grid);

    auto *Shift = new QGridLayout;
    Shift->addWidget(new QLabel("Min", TabSheet_Series), 0, 0);
    Shift->addWidget(SeriesHorizMin_UIEdit, 0, 1);
    Shift->addWidget(SeriesHoriz_UIScrollBar, 0, 2);
    Shift->addWidget(SeriesHorizMax_UIEdit, 0, 3);
    Shift->addWidget(new QLabel("Max", TabSheet_Series), 0, 4);
    Shift->addWidget(new QLabel("Current", TabSheet_Series), 1, 1, Qt::AlignRight);
    Shift->addWidget(SeriesHorizCur_UIEdit, 1, 2, Qt::AlignLeft);
    Shift->setColumnStretch(2, 1);
    Right->addLayout(Shift);
    Right->addWidget(Multiplier_UILabel);
    Right->addWidget(Memo1);
    Right->addStretch(1);
}

void TqxChartProperties_Form::ConnectSeriesPage()
{
    auto On = [this](auto *Sender, auto Signal, void (TqxChartProperties_Form::*Handler)(QObject *)) {
        Bind(Sender, Signal, Handler);
    };
    On(Series_UIListBox, &TqxListBox::Click, &TqxChartProperties_Form::Series_UIListBoxClick);
    On(RadioGroup_SeriesVertAxis, &TqxRadioGroup::Click, &TqxChartProperties_Form::RadioGroup_SeriesVertAxisClick);
    On(RadioGroup_SeriesHorizAxis, &TqxRadioGroup::Click, &TqxChartProperties_Form::RadioGroup_SeriesHorizAxisClick);
    On(SeriesValues_UICheckBox, &TqxCheckBox::Click, &TqxChartProperties_Form::SeriesValues_UICheckBoxClick);
    On(SeriesMarkers_UICheckBox, &TqxCheckBox::Click, &TqxChartProperties_Form::SeriesMarkers_UICheckBoxClick);
    On(SeriesEnableScaling_UICheckBox, &TqxCheckBox::Click,
       &TqxChartProperties_Form::SeriesEnableScaling_UICheckBoxClick);
    On(SeriesSetDefaults_UIButton, &QPushButton::clicked, &TqxChartProperties_Form::SeriesSetDefaults_UIButtonClick);
    On(SeriesMultiplier_UIRadioGroup, &TqxRadioGroup::Click,
       &TqxChartProperties_Form::SeriesMultiplier_UIRadioGroupClick);
    On(SeriesScale_UIScrollBar, &TqxScrollBar::Change, &TqxChartProperties_Form::SeriesScale_UIScrollBarChange);
    On(SeriesOffset_UIScrollBar, &TqxScrollBar::Change, &TqxChartProperties_Form::SeriesOffset_UIScrollBarChange);
    On(SeriesHoriz_UIScrollBar, &TqxScrollBar::Change, &TqxChartProperties_Form::SeriesHoriz_UIScrollBarChange);
    // One handler serves the nine edits, since Series_UIEditChange reads the whole set again
    // whichever of them changed.
    for (TqxEdit *E : {SeriesScaleMax_UIEdit, SeriesScaleMin_UIEdit, SeriesScaleCur_UIEdit, SeriesOffsetMax_UIEdit,
                       SeriesOffsetMin_UIEdit, SeriesOffsetCur_UIEdit, SeriesHorizMax_UIEdit, SeriesHorizMin_UIEdit,
                       SeriesHorizCur_UIEdit})
        On(E, &TqxEdit::Change, &TqxChartProperties_Form::Series_UIEditChange);
    for (TqxEdit *E : {SeriesScaleMax_UIEdit, SeriesScaleMin_UIEdit, SeriesScaleCur_UIEdit, SeriesOffsetMax_UIEdit,
                       SeriesOffsetMin_UIEdit, SeriesOffsetCur_UIEdit, SeriesHorizMax_UIEdit, SeriesHorizMin_UIEdit,
                       SeriesHorizCur_UIEdit})
        On(E, &TqxEdit::Done, &TqxChartProperties_Form::Series_UIEditDone);
}

void TqxChartProperties_Form::AddSeriesScaling()
{
    // Records are held by unique_ptr, so their addresses stay put when the vector grows, and
    // FCurrentScaling stays valid through additions.
    FScalingList.push_back(std::make_unique<TSeriesScaling>());
}

void TqxChartProperties_Form::SeriesAdded()
{
    if (!FListed || !Chart)
        return; // the first show lists them
    const TChart &Model = Chart->Model();
    // Starts at the first series without a record, so one call can catch up on several: with 2
    // records and 5 series it adds rows and records for 2, 3 and 4.
    for (int I = static_cast<int>(FScalingList.size()); I < Model.SeriesCount(); ++I) {
        Series_UIListBox->addItem(ToScreenText(Model.Series(I)->Identifier()));
        AddSeriesScaling();
    }
}

// Drops the record and, once the list is filled, the row of a removed series, then moves the
// selection to a neighbour if the removed one was selected. An index without a record is ignored.
void TqxChartProperties_Form::SeriesRemoved(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(FScalingList.size()))
        return;
    // Both facts are taken before anything is removed: erasing frees the record that
    // FCurrentScaling may point to, and taking the row out can shift the list's selection.
    const bool WasCurrent = FCurrentScaling == FScalingList[static_cast<std::size_t>(Index)].get();
    const int Row = Series_UIListBox->ItemIndex();
    FScalingList.erase(FScalingList.begin() + Index);
    if (!FListed)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete Series_UIListBox->takeItem(Index);
    if (!WasCurrent && Row != Index)
        return;
    // The record behind this pointer is gone. It stays null if no series is left.
    FCurrentScaling = nullptr;
    if (FScalingList.empty())
        return;
    // The series that moved up into the gap is selected, or the last one if the gap was at the
    // end: removing index 2 of 3 leaves two records, and min(2, 1) selects row 1.
    Series_UIListBox->SetItemIndex(std::min(Index, static_cast<int>(FScalingList.size()) - 1));
    // Called directly, so that FCurrentScaling and the controls are set whether or not
    // SetItemIndex raises a click.
    Series_UIListBoxClick(nullptr);
}

// Looks a record up without creating one. The list keeps ownership, and an index outside it, such
// as -1 for no selection, gives null.
TSeriesScaling *TqxChartProperties_Form::GetSeriesScaling(std::int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<std::int32_t>(FScalingList.size()))
        return nullptr;
    return FScalingList[static_cast<std::size_t>(Index)].get();
}

// Like GetSeriesScaling, but fills the list up to the index with default records: with 2 records,
// index 4 adds three. Null comes back for a negative index alone.
TSeriesScaling *TqxChartProperties_Form::EnsureSeriesScaling(std::int32_t Index)
{
    if (Index < 0)
        return nullptr;
    while (static_cast<std::int32_t>(FScalingList.size()) <= Index)
        AddSeriesScaling();
    return FScalingList[static_cast<std::size_t>(Index)].get();
}

// The series behind the selected row, owned by the model. The upper bound is tested against the
// model and not the list, since the list can hold more rows than there are series.
TLineSeries *TqxChartProperties_Form::SelectedSeries() const
{
    const int Index = Series_UIListBox->ItemIndex();
    if (!Chart || Index < 0 || Index >= Chart->Model().SeriesCount())
        return nullptr;
    return Chart->Model().Series(Index);
}

// Runs the timer's handler at once instead of waiting for its next tick. The handler receives a
// null sender, and without a handler nothing happens.
void TqxChartProperties_Form::NotifySeriesChanged()
{
    if (Timer1->OnTimer)
        Timer1->OnTimer(nullptr);
}

// The box that switches scaling on is not in this list, nor are those for markers and values, so
// they stay usable while the rest is disabled. Without a current record the listed controls are
// disabled too.
void TqxChartProperties_Form::UpdateScalingControls()
{
    const bool Enabled = FCurrentScaling && FCurrentScaling->EnableScaling;
    // The element type is spelled out because edits, bars, a button and a radio group have
    // different pointer types, from which a plain braced list could not deduce one.
    for (QWidget *W : std::initializer_list<QWidget *>{
             SeriesScaleMax_UIEdit, SeriesScaleMin_UIEdit, SeriesScaleCur_UIEdit, SeriesOffsetMax_UIEdit,
             SeriesOffsetMin_UIEdit, SeriesOffsetCur_UIEdit, SeriesHorizMax_UIEdit, SeriesHorizMin_UIEdit,
             SeriesHorizCur_UIEdit, SeriesScale_UIScrollBar, SeriesOffset_UIScrollBar, SeriesHoriz_UIScrollBar,
             SeriesSetDefaults_UIButton, SeriesMultiplier_UIRadioGroup})
        W->setEnabled(Enabled);
}

// Shows the current record. The bars and boxes are set in either case; the edits are rewritten
// just when the caller does not hold the guard, because a guarded caller may be in the middle of
// the user's typing. A caller that sets the guard itself also has to clear it.
void TqxChartProperties_Form::LoadSeriesControls()
{
    if (!FCurrentScaling)
        return;
    // The bars' handlers put text into the current edits. Without the guard, Series_UIEditChange
    // would answer by reading half-loaded edits back into the record.
    const bool WasGuarded = FUpdateGuard;
    FUpdateGuard = true;
    // Each bar gets range and position in one step; a bar whose position moves runs its
    // change handler, which writes the value back into the record clamped (and the scale
    // quantised) before the next bar reads it.
    const TSeriesScaling &S = *FCurrentScaling;
    // Negating swaps the ends of the range: an offset of 30 within -50 to 100 becomes position -30
    // within -100 to 50.
    SeriesOffset_UIScrollBar->SetParams(TruncPosition(-S.OffsetCur), TruncPosition(-S.OffsetMax),
                                        TruncPosition(-S.OffsetMin));
    SeriesScale_UIScrollBar->SetParams(ScaleToPosition(-S.ScaleCur), ScaleToPosition(-S.ScaleMax),
                                       ScaleToPosition(-S.ScaleMin));
    SeriesHoriz_UIScrollBar->SetParams(TruncPosition(S.HorizCur), TruncPosition(S.HorizMin), TruncPosition(S.HorizMax));
    // A box that changes here runs its handler, which also passes the record's flag on to the
    // selected series.
    SeriesEnableScaling_UICheckBox->SetChecked(S.EnableScaling);
    SeriesMarkers_UICheckBox->SetChecked(S.ShowMarkers);
    SeriesValues_UICheckBox->SetChecked(S.ShowValues);
    if (WasGuarded)
        return;
    // S refers to the record itself and is no copy, so the current values below are those the
    // bars' handlers have just written back.
    SetEditFloat(SeriesOffsetMax_UIEdit, S.OffsetMax);
    SetEditFloat(SeriesOffsetMin_UIEdit, S.OffsetMin);
    SetEditFloat(SeriesOffsetCur_UIEdit, S.OffsetCur);
    SetEditRounded(SeriesScaleMax_UIEdit, S.ScaleMax);
    SetEditRounded(SeriesScaleMin_UIEdit, S.ScaleMin);
    SetEditRounded(SeriesScaleCur_UIEdit, S.ScaleCur);
    SetEditFloat(SeriesHorizMax_UIEdit, S.HorizMax);
    SetEditFloat(SeriesHorizMin_UIEdit, S.HorizMin);
    SetEditFloat(SeriesHorizCur_UIEdit, S.HorizCur);
    // The edits now show the record's ranges, which are valid.
    for (TqxEdit *E : {SeriesOffsetMax_UIEdit, SeriesOffsetMin_UIEdit, SeriesScaleMax_UIEdit, SeriesScaleMin_UIEdit,
                       SeriesHorizMax_UIEdit, SeriesHorizMin_UIEdit})
        E->SetTextColor(QColor());
    FUpdateGuard = false;
}

// ---------------------------------------------------------------- handlers

void TqxChartProperties_Form::Series_UIListBoxClick(QObject * /*Sender*/)
{
    // Makes the clicked row's record the current one and loads it. A row without a record leaves
    // the former selection in force.
    TSeriesScaling *Selected = GetSeriesScaling(Series_UIListBox->ItemIndex());
    if (!Selected)
        return;
    FCurrentScaling = Selected;
    // Has to precede LoadSeriesControls, because the scale bar's handler divides by the power of
    // ten that FCurrentDecimals selects; the former series' decimals would give a wrong scale.
    FCurrentDecimals = Selected->Decimals;
    LoadSeriesControls();
    // LoadSeriesControls has just cleared the guard, so it is set again for the radio groups.
    FUpdateGuard = true;
    // FCurrentDecimals already equals the new item, so if this runs the click handler, Old - New
    // is 0, the factor stays 1 and the record's scale range is not multiplied.
    SeriesMultiplier_UIRadioGroup->SetItemIndex(FCurrentDecimals);
    if (TLineSeries *S = SelectedSeries()) {
        RadioGroup_SeriesVertAxis->SetItemIndex(S->VertAxis() == aRightAxis ? 1 : 0);
        RadioGroup_SeriesHorizAxis->SetItemIndex(S->HorizAxis() == aBottomAxis ? 1 : 0);
    }
    FUpdateGuard = false;
}

void TqxChartProperties_Form::RadioGroup_SeriesVertAxisClick(QObject * /*Sender*/)
{
    TLineSeries *S = SelectedSeries();
    // An index of -1, with no item chosen, must not fall through to the right axis below.
    const int Item = RadioGroup_SeriesVertAxis->ItemIndex();
    if (!S || Item < 0)
        return;
    S->SetVertAxis(Item == 0 ? aLeftAxis : aRightAxis);
}

void TqxChartProperties_Form::RadioGroup_SeriesHorizAxisClick(QObject * /*Sender*/)
{
    TLineSeries *S = SelectedSeries();
    const int Item = RadioGroup_SeriesHorizAxis->ItemIndex();
    if (!S || Item < 0)
        return;
    S->SetHorizAxis(Item == 0 ? aTopAxis : aBottomAxis);
}

// The state is kept twice: in the series, which draws by it, and in the record, from which
// LoadSeriesControls sets the box when the series is selected again.
void TqxChartProperties_Form::SeriesValues_UICheckBoxClick(QObject * /*Sender*/)
{
    const bool State = SeriesValues_UICheckBox->Checked();
    if (TLineSeries *S = SelectedSeries())
        S->SetMarksVisible(State);
    if (FCurrentScaling)
        FCurrentScaling->ShowValues = State;
}

void TqxChartProperties_Form::SeriesMarkers_UICheckBoxClick(QObject * /*Sender*/)
{
    const bool State = SeriesMarkers_UICheckBox->Checked();
    if (TLineSeries *S = SelectedSeries())
        S->SetPointerVisible(State);
    if (FCurrentScaling)
        FCurrentScaling->ShowMarkers = State;
}

void TqxChartProperties_Form::SeriesEnableScaling_UICheckBoxClick(QObject * /*Sender*/)
{
    if (!FCurrentScaling)
        return;
    // The record is written first, since UpdateScalingControls reads the flag from it.
    FCurrentScaling->EnableScaling = SeriesEnableScaling_UICheckBox->Checked();
    UpdateScalingControls();
    NotifySeriesChanged();
}

// Resets the current scale, offset and shift; the ranges and the number of decimals stay as they
// are.
void TqxChartProperties_Form::SeriesSetDefaults_UIButtonClick(QObject * /*Sender*/)
{
    if (!FCurrentScaling)
        return;
    // Under the guard, the texts that the bars' handlers write do not start Series_UIEditChange,
    // so a single notification goes out at the end.
    FUpdateGuard = true;
    FCurrentScaling->ScaleCur = 1.0;
    FCurrentScaling->OffsetCur = 0.0;
    FCurrentScaling->HorizCur = 0.0;
    LoadSeriesControls();
    FUpdateGuard = false;
    NotifySeriesChanged();
}

// Changes the number of decimals and moves the scale's range by the same power of ten, so that the
// bar keeps its number of steps. From 0 to 1 decimals, a maximum of 100 becomes 10, which at ten
// steps per unit is again position 100 in size.
void TqxChartProperties_Form::SeriesMultiplier_UIRadioGroupClick(QObject * /*Sender*/)
{
    const std::int32_t Old = FCurrentDecimals;
    const std::int32_t New = SeriesMultiplier_UIRadioGroup->ItemIndex();
    double Factor = 1.0;
    switch (Old - New) {
    case 2:
        Factor = 100.0;
        break;
    case 1:
        Factor = 10.0;
        break;
    case -1:
        Factor = 0.1;
        break;
    case -2:
        Factor = 0.01;
        break;
    default:
        break;
    }
    // Stored before LoadSeriesControls runs, as the scale bar's handler depends on it.
    FCurrentDecimals = New;
    // Without decimals the scale is a whole number, so the integer key handler takes over.
    SeriesScaleCur_UIEdit->OnKeyPress =
        New == 0 ? &TqxChartProperties_Form::Integer_UIEditKeyPress : &TqxChartProperties_Form::Real_UIEditKeyPress;
    if (!FCurrentScaling)
        return;
    // From 0 to 2 decimals the factor is 0.01, so a range of 1 to 100 becomes 0.01 to 1. The
    // current scale is not multiplied; loading the bar fits it into the new range.
    FCurrentScaling->ScaleMax *= Factor;
    FCurrentScaling->ScaleMin *= Factor;
    FCurrentScaling->Decimals = New;
    LoadSeriesControls();
}

void TqxChartProperties_Form::ShowCurrentValue(TqxEdit *Edit, double Value)
{
    // A text that reads as the value already (".1", "5e-1" as typed) is left as it stands.
    double Shown = 0.0;
    // The comparison is exact, and text that cannot be read as a number is replaced.
    if (TryStrToFloat(Edit->Text(), Shown) && Shown == Value)
        return;
    Edit->SetText(FloatToStr(Value));
}

// Undoes the negation of LoadSeriesControls: position -30 is an offset of 30. The handler does not
// notify by itself; the edit's change goes through Series_UIEditChange, which notifies if the
// guard is clear.
void TqxChartProperties_Form::SeriesOffset_UIScrollBarChange(QObject * /*Sender*/)
{
    const double Value = -static_cast<double>(SeriesOffset_UIScrollBar->Position());
    ShowCurrentValue(SeriesOffsetCur_UIEdit, Value);
    if (FCurrentScaling)
        FCurrentScaling->OffsetCur = Value;
}

void TqxChartProperties_Form::SeriesScale_UIScrollBarChange(QObject * /*Sender*/)
{
    double Value = -static_cast<double>(SeriesScale_UIScrollBar->Position());
    if (FCurrentDecimals == 1)
        Value /= 10.0;
    else if (FCurrentDecimals == 2)
        Value /= 100.0;
    ShowCurrentValue(SeriesScaleCur_UIEdit, Value);
    if (FCurrentScaling)
        FCurrentScaling->ScaleCur = Value;
}

void TqxChartProperties_Form::SeriesHoriz_UIScrollBarChange(QObject * /*Sender*/)
{
    // Not negated, since the minimum belongs at the left end, where a horizontal bar starts.
    const double Value = static_cast<double>(SeriesHoriz_UIScrollBar->Position());
    ShowCurrentValue(SeriesHorizCur_UIEdit, Value);
    if (FCurrentScaling)
        FCurrentScaling->HorizCur = Value;
}

// Reads the nine edits into the record, puts back ranges that cannot be used, moves the bars and
// notifies. The guard makes it ignore changes that the program itself causes in the edits,
// including those that arise while it runs.
void TqxChartProperties_Form::Series_UIEditChange(QObject * /*Sender*/)
{
    if (FUpdateGuard || !FCurrentScaling)
        return;
    FUpdateGuard = true;
    TSeriesScaling &S = *FCurrentScaling;
    // A full copy taken before the first read, from which CheckRanges restores a refused range.
    const TSeriesScaling Before = S;
    // The current values within their ranges as the bars hold them (the ranges read first).
    const bool Final = FEditDone;
    ReadEditFloat(SeriesScaleMax_UIEdit, S.ScaleMax, -HUGE_VAL, HUGE_VAL, Final);
    ReadEditFloat(SeriesScaleMin_UIEdit, S.ScaleMin, -HUGE_VAL, HUGE_VAL, Final);
    // The limits pass through min and max because the two ends may stand in the wrong order at
    // this point; CheckRanges has not run yet. With a range of 1 to 100, a typed 250 ends as 100.
    ReadEditFloat(SeriesScaleCur_UIEdit, S.ScaleCur, std::min(S.ScaleMin, S.ScaleMax), std::max(S.ScaleMin, S.ScaleMax),
                  Final);
    ReadEditFloat(SeriesOffsetMax_UIEdit, S.OffsetMax, -HUGE_VAL, HUGE_VAL, Final);
    ReadEditFloat(SeriesOffsetMin_UIEdit, S.OffsetMin, -HUGE_VAL, HUGE_VAL, Final);
    ReadEditFloat(SeriesOffsetCur_UIEdit, S.OffsetCur, std::min(S.OffsetMin, S.OffsetMax),
                  std::max(S.OffsetMin, S.OffsetMax), Final);
    ReadEditFloat(SeriesHorizMax_UIEdit, S.HorizMax, -HUGE_VAL, HUGE_VAL, Final);
    ReadEditFloat(SeriesHorizMin_UIEdit, S.HorizMin, -HUGE_VAL, HUGE_VAL, Final);
    ReadEditFloat(SeriesHorizCur_UIEdit, S.HorizCur, std::min(S.HorizMin, S.HorizMax), std::max(S.HorizMin, S.HorizMax),
                  Final);
    // Comes before the bars are loaded, so that they receive ranges which are in order and fit
    // their positions.
    CheckRanges(Before);
    LoadSeriesControls();
    FUpdateGuard = false;
    NotifySeriesChanged();
}

// Runs the normal change pass once more with FEditDone set, so that the texts are read as final,
// then brings the current edits into line with the record. The range edits are not rewritten, so a
// refused range stays visible in its colour.
void TqxChartProperties_Form::Series_UIEditDone(QObject *Sender)
{
    if (FUpdateGuard || !FCurrentScaling)
        return;
    FEditDone = true;
    Series_UIEditChange(Sender);
    FEditDone = false;
    // The bars hold the values now; a current field whose number was clamped, or whose
    // unfinished text was settled, shows the value in force.
    FUpdateGuard = true;
    const TSeriesScaling &S = *FCurrentScaling;
    const struct {
        TqxEdit *Edit;
        double Value;
    } Current[] = {{SeriesOffsetCur_UIEdit, S.OffsetCur}, {SeriesHorizCur_UIEdit, S.HorizCur}};
    // An edit is rewritten if its text is no number or reads as another value: a typed 250 that
    // was limited to 100 now shows 100, while "5.0" for 5 stays as typed.
    for (const auto &C : Current) {
        double Shown = 0.0;
        if (!TryStrToFloat(C.Edit->Text(), Shown) || Shown != C.Value)
            C.Edit->SetText(FloatToStr(C.Value));
    }
    // The scale is handled apart from the other two because its text goes through SetEditRounded,
    // as in LoadSeriesControls.
    double Shown = 0.0;
    if (!TryStrToFloat(SeriesScaleCur_UIEdit->Text(), Shown) || Shown != S.ScaleCur)
        SetEditRounded(SeriesScaleCur_UIEdit, S.ScaleCur);
    FUpdateGuard = false;
}

// Tests the three ranges just read and colours their edits. FCurrentScaling must not be null,
// which Series_UIEditChange has checked. Before is the record as it was ahead of the reading.
void TqxChartProperties_Form::CheckRanges(const TSeriesScaling &Before)
{
    TSeriesScaling &S = *FCurrentScaling;
    // The bar steps per unit of scale: with two decimals, a scale of 50 needs position 5000, so
    // the fit has to be tested on the multiplied number.
    const double Step = FCurrentDecimals == 1 ? 10.0 : FCurrentDecimals == 2 ? 100.0 : 1.0;
    // Pointers to members let one loop treat the three ranges alike. Offset and shift use a
    // multiplier of 1, as they move in whole units.
    struct TRange {
        double TSeriesScaling::*Min;
        double TSeriesScaling::*Max;
        TqxEdit *MinEdit;
        TqxEdit *MaxEdit;
        double Multiplier;
    };
    const TRange Ranges[] = {
        {&TSeriesScaling::OffsetMin, &TSeriesScaling::OffsetMax, SeriesOffsetMin_UIEdit, SeriesOffsetMax_UIEdit, 1.0},
        {&TSeriesScaling::ScaleMin, &TSeriesScaling::ScaleMax, SeriesScaleMin_UIEdit, SeriesScaleMax_UIEdit, Step},
        {&TSeriesScaling::HorizMin, &TSeriesScaling::HorizMax, SeriesHorizMin_UIEdit, SeriesHorizMax_UIEdit, 1.0},
    };
    for (const TRange &R : Ranges) {
        const double Min = S.*R.Min;
        const double Max = S.*R.Max;
        // Equal ends are allowed. A NaN at either end fails the comparison and counts as refused.
        const bool Valid = Min <= Max && FitsPosition(Min * R.Multiplier) && FitsPosition(Max * R.Multiplier);
        if (!Valid) {
            // Both ends go back even if one of them was fine, so the record holds a pair that
            // belonged together: a minimum of 10 typed against a maximum of 5 restores the former
            // two, say 1 and 5.
            S.*R.Min = Before.*R.Min;
            S.*R.Max = Before.*R.Max;
        }
        // Set on each pass for valid ranges too, so a corrected entry clears the colour from both
        // edits.
        const QColor Colour = Valid ? QColor() : InvalidRangeColor;
        R.MinEdit->SetTextColor(Colour);
        R.MaxEdit->SetTextColor(Colour);
    }
}
