/*
 * Creates the series of one chart in step with SeriesList, so that one index finds the series, its
 * entry and its legend element. AddSeries takes a series from a settings section and fills it
 * through BindSeries; AddRecordSeries takes one from an archive record and fills it through
 * RefreshSeries. Scale, offsets and the unstretched switch are written to the data file just
 * before it fills a series, because several series may share that file. Legend clicks come back
 * here and find their series by the Tag of the control.
 */
#include "qxChart_Tools.h"

#include "qxChartProperties.h"
#include "qxCommon.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxLegendElement.h"
#include "qxNumText.h"
#include "qxRecordColours.h"
#include "qxScreenText.h"

#include <QTabWidget>
#include <QWidget>

namespace {

// A legend entry says why its series draws nothing, or, while it has points, what its data
// file says about the fill (the age column an added record is drawn against).
void ShowWhyEmpty(TqxLegendElement *Legend, const TLineSeries &Series, const TqxDatafile *Datafile,
                  const std::string &XQuantity)
{
    if (!Legend)
        return;
    // Setting the note on every fill also clears an old reason: an empty text hides the note once
    // the series has points.
    if (Series.Count() == 0)
        Legend->SetNote(Series.EmptyReason());
    else
        Legend->SetNote(Datafile ? Datafile->FillNote(XQuantity) : std::string());
}

} // namespace

// OwnerForm stays null without settings or when their parent is not a widget; AddSeries then looks
// for no legend element by name.
T_qxChart_Tools::T_qxChart_Tools(TqxChartView *Chart, TqxINI_File *Settings)
    : Chart(Chart), Settings(Settings), OwnerForm(Settings ? qobject_cast<QWidget *>(Settings->parent()) : nullptr)
{
    if (Chart) {
        Chart->Model().RightAxis().SetGridVisible(false);
        Chart->Model().TopAxis().SetGridVisible(false);
    }
}

// Defined here because the header only declares TqxRecordColours, and the unique_ptr to it needs
// the complete type to delete it.
T_qxChart_Tools::~T_qxChart_Tools() = default;

void T_qxChart_Tools::SetChartLabels(const std::string &Section)
{
    if (!Chart || !Settings)
        return;
    TChart &Model = Chart->Model();
    Model.Title().SetLines({Settings->ReadStringDefault(Section, "Title", "Chart title")});
    Model.LeftAxis().SetTitleCaption(Settings->ReadStringDefault(Section, "ylabel", "Chart ylabel"));
    Model.BottomAxis().SetTitleCaption(Settings->ReadStringDefault(Section, "xlabel", "Chart xlabel"));
}

// Adds the series to the chart first, then sets up the legend element, and appends the SeriesList
// entry just before BindSeries fills the series. Chart and Settings must not be null; Legend may
// be, and is then looked up by name.
void T_qxChart_Tools::AddSeries(std::string Section, const std::string &XQuantity, TqxDatafile *Datafile,
                                TqxLegendElement *Legend)
{
    TChart &Model = Chart->Model();
    TLineSeries *Series = Model.AddLineSeries();
    Series->SetXValuesOrder(loNone);
    Series->SetActive(false);
    // The new series is the last one, so its 0-based index is the count less one: the third series
    // gets 2 and, without a section name, reads "series 2".
    const int N = Model.SeriesCount() - 1;

    if (Section.empty())
        Section = "series " + IntToStr(N);

    const std::string Color = Settings->ReadString(Section, "color");
    if (!Color.empty()) {
        TColor Value = 0;
        try {
            Value = StrToInt(Color);
        } catch (const EConvertError &E) {
            // Where the text stands comes first, so that the user can find it.
            throw EConvertError(Settings->ValuePlace(Section, "color") + ": " + E.Message());
        }
        Series->SetSeriesColor(Value);
    }

    // For index 2 the form is searched for "Series_2_Legend". No such object leaves the series
    // without a legend element; an object of another class throws.
    if (!Legend && OwnerForm) {
        const std::string Name = "Series_" + IntToStr(N) + "_Legend";
        if (QObject *Found = OwnerForm->findChild<QObject *>(QString::fromStdString(Name))) {
            Legend = qobject_cast<TqxLegendElement *>(Found);
            if (!Legend)
                throw EInvalidCast("Invalid class typecast");
        }
    }

    if (Legend) {
        Legend->Series_Color_UIPanel->SetColor(Series->SeriesColor());
        Legend->Tools = this;
        // Must come before SeriesCheckBoxClick, which picks the series by the check box's Tag:
        // with the old tag it would switch another series.
        Legend->SetSeriesIndex(N);
        const std::string Display = Settings->ReadStringDefault(Section, "Display", "yes");
        Legend->Series_UICheckBox->SetChecked(SameTextAscii(Display, "yes"));
        // Called directly so that the series, inactive until now, takes over the state of the box
        // at once.
        SeriesCheckBoxClick(Legend->Series_UICheckBox);
        const std::string Caption = Settings->ReadStringDefault(Section, "Caption", "Series " + IntToStr(N));
        Legend->Series_UICheckBox->setText(ToScreenText(Caption));
        Series->SetIdentifier(Caption);
    }

    // BindSeries ignores an index beyond SeriesList, so without this entry the series would
    // silently stay unbound and unfilled.
    SeriesList.push_back(std::make_unique<T_qx_Series_Record>());
    BindSeries(N, Section, Datafile, Legend, XQuantity);
}

// Overwrites the entry's section, quantity, legend element and data file, then fills the series;
// colour and visibility are not touched. Legend and Datafile are kept as plain pointers and must
// outlive the entry.
void T_qxChart_Tools::BindSeries(int Index, const std::string &Section, TqxDatafile *Datafile, TqxLegendElement *Legend,
                                 const std::string &XQuantity)
{
    if (Index < 0 || Index >= static_cast<int>(SeriesList.size()))
        return;
    const std::string Caption = Settings->ReadString(Section, "Caption");
    const std::string SeriesType = Settings->ReadString(Section, "SeriesType");
    T_qx_Series_Record &Record = *SeriesList[static_cast<std::size_t>(Index)];
    Record.Section = Section;
    Record.SeriesType = SeriesType;
    Record.Legend = Legend;
    Record.Datafile = Datafile;
    if (Legend) {
        Legend->SetSeriesIndex(Index);
        Legend->Series_UICheckBox->setText(ToScreenText(Caption));
    }
    if (Datafile) {
        Datafile->DrawUnstretched = DrawUnstretched;
        TLineSeries *Series = Chart->Model().Series(Index);
        Datafile->FillSeries(Series, SeriesType, XQuantity);
        ShowWhyEmpty(Legend, *Series, Datafile, XQuantity);
    }
}

void T_qxChart_Tools::RefreshAllSeries(const std::string &XQuantity)
{
    for (int I = 0; I < static_cast<int>(SeriesList.size()); ++I)
        RefreshSeries(I, XQuantity);
}

// Takes the scaling from the properties dialog, hands it to the data file and fills the series
// anew. An index out of range or an entry without a data file changes nothing.
void T_qxChart_Tools::RefreshSeries(int Index, const std::string &XQuantity)
{
    if (Index < 0 || Index >= static_cast<int>(SeriesList.size()))
        return;
    const T_qx_Series_Record &Record = *SeriesList[static_cast<std::size_t>(Index)];
    TLineSeries *Series = Chart->Model().Series(Index);
    // Without the dialog, or when it has no scaling for this index, the series is filled unscaled.
    const TSeriesScaling *Scaling = qxChartProperties_Form ? qxChartProperties_Form->GetSeriesScaling(Index) : nullptr;
    const bool Enabled = Scaling && Scaling->EnableScaling;
    if (!Record.Datafile)
        return;
    if (Enabled) {
        Record.Datafile->YScale = Scaling->ScaleCur;
        Record.Datafile->YOffset = Scaling->OffsetCur;
        Record.Datafile->XOffset = Scaling->HorizCur;
    } else {
        // The neutral values have to be written, not skipped: the file may still hold the scaling
        // of another series that shares it.
        Record.Datafile->YScale = 1.0;
        Record.Datafile->YOffset = 0.0;
        Record.Datafile->XOffset = 0.0;
    }
    Record.Datafile->DrawUnstretched = DrawUnstretched;
    Record.Datafile->FillSeries(Series, Record.SeriesType, XQuantity);
    ShowWhyEmpty(Record.Legend, *Series, Record.Datafile, XQuantity);
}

// Takes ownership of File, which must not be null. The entry in SeriesList, the legend element and
// the properties dialog are all in place before the closing RefreshSeries, which uses each of
// them.
int T_qxChart_Tools::AddRecordSeries(std::unique_ptr<TqxRecordDatafile> File, const TRecordSeriesSetup &Setup,
                                     TqxLegendElement *Legend, const std::string &XQuantity)
{
    TChart &Model = Chart->Model();
    // Picked before AddLineSeries, so that the starting colour of the new series does not count
    // among the colours in use.
    const TColor Color = Setup.ColorGiven ? Setup.Color : RecordColor();
    const std::string Caption = Setup.Caption.empty() ? File->DefaultCaption() : Setup.Caption;
    // Read before the series is added and coloured, so that the colour chooser gets the revision
    // from before and after this one change.
    const std::uint64_t ColoursBefore = Model.ColourRevision();
    TLineSeries *Series = Model.AddLineSeries();
    Series->SetXValuesOrder(loNone);
    Series->SetActive(false);
    Series->SetSeriesColor(Color);
    // The colour chooser learns of the new series without reading the others again.
    if (FRecordColours)
        FRecordColours->Added(Color, Model.SeriesCount(), ColoursBefore, Model.ColourRevision());
    Series->SetIdentifier(Caption);
    const int N = Model.SeriesCount() - 1;

    auto Record = std::make_unique<T_qx_Series_Record>();
    Record->Section = "Record";
    Record->SeriesType = File->ValueColumn().Name;
    Record->Legend = Legend;
    // The plain pointer is taken before the move on the next line, which leaves File null.
    Record->Datafile = File.get();
    Record->RecordFile = std::move(File);
    SeriesList.push_back(std::move(Record));

    if (Legend) {
        Legend->Tools = this;
        Legend->SetSeriesIndex(N);
        Legend->Series_Color_UIPanel->SetColor(Color);
        Legend->Series_UICheckBox->setText(ToScreenText(Caption));
        Legend->Series_UICheckBox->SetChecked(Setup.Display);
        SeriesCheckBoxClick(Legend->Series_UICheckBox);
    } else {
        Series->SetActive(Setup.Display);
    }
    // The dialog learns of the series before RefreshSeries asks it for the scaling of index N.
    if (qxChartProperties_Form)
        qxChartProperties_Form->SeriesAdded();
    RefreshSeries(N, XQuantity);
    return N;
}

// RecordFile is set by AddRecordSeries alone, so owning a file is what marks a record series; an
// index out of range gives false.
bool T_qxChart_Tools::IsRecordSeries(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(SeriesList.size()) &&
           SeriesList[static_cast<std::size_t>(Index)]->RecordFile != nullptr;
}

bool T_qxChart_Tools::RemoveRecordSeries(int Index)
{
    if (!IsRecordSeries(Index))
        return false;
    // Destroys the entry together with the data file it owns; pointers to that file are invalid
    // from here on.
    SeriesList.erase(SeriesList.begin() + Index);
    TChart &Model = Chart->Model();
    // Shown series change: the horizontal axes span what is left, as for a hidden series.
    Model.BottomAxis().SetAutomatic(AxisAutomaticOnToggle);
    Model.TopAxis().SetAutomatic(AxisAutomaticOnToggle);
    Model.DeleteSeries(Index);
    // The erase has moved the later entries up, so the loop starts at Index itself: with 5 removed
    // from 0 to 6, the old 6 now stands at 5 and its legend element is told 5.
    for (int I = Index; I < static_cast<int>(SeriesList.size()); ++I)
        if (TqxLegendElement *Legend = SeriesList[static_cast<std::size_t>(I)]->Legend)
            Legend->SetSeriesIndex(I);
    if (qxChartProperties_Form)
        qxChartProperties_Form->SeriesRemoved(Index);
    return true;
}

// The colour chooser is made on the first call and kept, which is why the member is mutable;
// AddRecordSeries reports new series to it only once it exists.
TColor T_qxChart_Tools::RecordColor() const
{
    const TChart &Model = Chart->Model();
    if (!FRecordColours)
        FRecordColours = std::make_unique<TqxRecordColours>();
    return FRecordColours->Next(
        Model.SeriesCount(), [&Model](int I) { return Model.Series(I)->SeriesColor(); }, Model.BackColor(),
        Model.ColourRevision());
}

// Gives a sentence ending in the series' own reason, or in "no points" when it has none. An index
// without a series gives an empty text.
std::string T_qxChart_Tools::SeriesProblem(int Index) const
{
    if (!Chart || Index < 0 || Index >= Chart->Model().SeriesCount())
        return {};
    const TLineSeries &Series = *Chart->Model().Series(Index);
    if (!Series.Active() || Series.Count() > 0)
        return {};
    const std::string Why = Series.EmptyReason().empty() ? std::string("no points") : Series.EmptyReason();
    return SeriesCaption(Series, Index) + " is not drawn: " + Why;
}

// Also called directly while a series is being added. The horizontal axes get their automatic
// setting even when the Tag matches no series.
void T_qxChart_Tools::SeriesCheckBoxClick(QObject *Sender)
{
    auto *Box = qobject_cast<TqxCheckBox *>(Sender);
    if (!Box)
        return;
    TChart &Model = Chart->Model();
    Model.BottomAxis().SetAutomatic(AxisAutomaticOnToggle);
    Model.TopAxis().SetAutomatic(AxisAutomaticOnToggle);
    if (Box->Tag >= 0 && Box->Tag < Model.SeriesCount())
        Model.Series(Box->Tag)->SetActive(Box->Checked());
}

void T_qxChart_Tools::SeriesColorPanelClick(QObject *Sender)
{
    auto *Panel = qobject_cast<TqxColorPanel *>(Sender);
    if (!Panel)
        return;
    TColor Color = Panel->Color();
    // Color goes in as the current colour and comes back as the chosen one; when the dialog is
    // cancelled, panel and series keep theirs.
    if (!Dialogs().ExecuteColorDialog(OwnerForm, Color))
        return;
    Panel->SetColor(Color);
    TChart &Model = Chart->Model();
    if (Panel->Tag >= 0 && Panel->Tag < Model.SeriesCount())
        Model.Series(Panel->Tag)->SetSeriesColor(Color);
}

void T_qxChart_Tools::ShowProperties()
{
    // MakeProperties is expected to set qxChartProperties_Form, so the pointer is tested again
    // afterwards.
    if (!qxChartProperties_Form && MakeProperties)
        MakeProperties();
    if (!qxChartProperties_Form)
        return;
    // Set at each opening, before Show, so that the dialog works on the chart of these tools.
    qxChartProperties_Form->Chart = Chart;
    qxChartProperties_Form->Show();
}

void T_qxChart_Tools::ShowSeriesProperties(int Index)
{
    ShowProperties();
    TqxChartProperties_Form *Form = qxChartProperties_Form;
    if (!Form || !Form->isVisible())
        return;
    Form->PageControl1->setCurrentWidget(Form->TabSheet_Series);
    Form->Series_UIListBox->SetItemIndex(Index);
    // The click handler is run by hand after the selection, so that the page follows the series
    // chosen here.
    Form->Series_UIListBoxClick(nullptr);
}
