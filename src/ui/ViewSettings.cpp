/*
 * Carries the chart's view between the window and the settings component, in both directions.
 * Reading takes the keys through TViewKeyReader, sets title, series and axes directly, and parks
 * the series' scaling in Form.PendingScaling until the chart properties dialog can hold it.
 * Storing is one walk, StoreView, whose TViewKeyWriter puts the values either into the component
 * or into a text for comparison. Both directions number the added records by their order in the
 * series list, so they must walk that list alike. Applying and storing the view do nothing while
 * Form.ChartTools is null.
 */
#include "ViewSettings.h"

#include "MainWindow.h"
#include "qxChartProperties.h"
#include "qxCommon.h"
#include "qxErrors.h"
#include "qxNumText.h"

#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <unordered_map>

namespace {

// The settings component as the store of the view keys.
class TSettingsKeys : public TViewKeyStore {
public:
    // Keeps a reference only, so the settings component must outlive this object; here it is made
    // on the stack for one pass.
    explicit TSettingsKeys(TqxINI_File &Settings) : FSettings(Settings) {}
    // Null means the key is not there, which is different from a key that is there with an empty
    // value. The pointer leads into the component's own record, so it is for use at once, not for
    // keeping.
    const std::string *Find(const std::string &Section, const std::string &Key) const override
    {
        const T_qx_ini_Record *R = FSettings.FindRecord(Section, Key);
        return R ? &R->Value : nullptr;
    }
    void Write(const std::string &Section, const std::string &Key, const std::string &Value, bool AddOnSave) override
    {
        // The write comes first because it may be what creates the record; only then is there
        // something to carry the AddOnSave mark.
        FSettings.WriteString(Section, Key, Value);
        if (T_qx_ini_Record *Written = FSettings.FindRecord(Section, Key))
            Written->AddOnSave = AddOnSave;
    }
    std::string Place(const std::string &Section, const std::string &Key) const override
    {
        return FSettings.ValuePlace(Section, Key);
    }

private:
    TqxINI_File &FSettings;
};

struct TAxisSection {
    const char *Section;
    TAxisKind Kind;
};
// Applying and storing both loop over this table, so an axis added here is read and saved alike,
// and one left out is neither.
const TAxisSection AxisSections[] = {
    {"Axis Left", TAxisKind::Left},
    {"Axis Right", TAxisKind::Right},
    {"Axis Top", TAxisKind::Top},
    {"Axis Bottom", TAxisKind::Bottom},
};

// The section of series Index: the settings section of one of the seven, "Record N" (N from
// 1, in legend order) for an added record's column.
std::string SeriesSection(const TForm1 &Form, int Index, int &RecordNo)
{
    // Index counts in ChartTools->SeriesList and in the chart model's series alike; the two lists
    // must stay in step.
    const T_qx_Series_Record &R = *Form.ChartTools->SeriesList[static_cast<std::size_t>(Index)];
    if (!R.RecordFile)
        return R.Section;
    // The caller's counter moves on only for added records, so this must be called exactly once
    // per series, in order, with a counter that starts at 0. With two records after the built-in
    // series, the first call gives "Record 1" and the second "Record 2".
    return "Record " + std::to_string(++RecordNo);
}

// Axes, marks and markers take effect at once, while the scaling keys are gathered into one
// TSeriesScaling and queued. A value that cannot be used raises out of here, with the keys before
// it already applied.
void ApplySeriesKeys(TForm1 &Form, int Index, const std::string &Section)
{
    TqxINI_File &Settings = *Form.qxINI_File1;
    const TSettingsKeys Store(Settings);
    const TViewKeyReader Keys(Store, Section);
    TLineSeries *Series = Form.Chart1->Model().Series(Index);
    int Choice = 0;
    if (Keys.Choice("VertAxis", {"left", "right"}, Choice))
        Series->SetVertAxis(Choice == 0 ? aLeftAxis : aRightAxis);
    if (Keys.Choice("HorizAxis", {"bottom", "top"}, Choice))
        Series->SetHorizAxis(Choice == 0 ? aBottomAxis : aTopAxis);
    bool Flag = false;
    // The comma expression sets the series only when the key is there, and leaves Marks telling
    // whether it was. The value itself is read back from the series on the next line, so it is
    // right with or without the key.
    const bool Marks = Keys.YesNo("Marks", Flag) && (Series->SetMarksVisible(Flag), true);
    const bool MarksValue = Series->MarksVisible();
    const bool Markers = Keys.YesNo("Markers", Flag) && (Series->SetPointerVisible(Flag), true);
    const bool MarkersValue = Series->PointerVisible();

    // Starts from the default scaling, so a section with only Scale gets the default offset, shift
    // and limits beside it.
    TSeriesScaling S;
    bool Any = Marks || Markers;
    Any |= Keys.YesNo("Scaling", S.EnableScaling);
    Any |= Keys.Number("Scale", S.ScaleCur);
    Any |= Keys.Number("Offset", S.OffsetCur);
    Any |= Keys.Number("Shift", S.HorizCur);
    Any |= Keys.Number("ScaleMin", S.ScaleMin);
    Any |= Keys.Number("ScaleMax", S.ScaleMax);
    Any |= Keys.Number("OffsetMin", S.OffsetMin);
    Any |= Keys.Number("OffsetMax", S.OffsetMax);
    Any |= Keys.Number("ShiftMin", S.HorizMin);
    Any |= Keys.Number("ShiftMax", S.HorizMax);
    // Read as a double so that a fraction such as 1.5 is refused by the test below and not
    // silently cut to 1 by the cast.
    double Decimals = S.Decimals;
    if (Keys.Number("ScaleDecimals", Decimals)) {
        if (Decimals != 0 && Decimals != 1 && Decimals != 2)
            Keys.Fail("ScaleDecimals", "the scale's decimal places are 0, 1 or 2");
        S.Decimals = static_cast<std::int32_t>(Decimals);
        Any = true;
    }
    // Without a single one of these keys nothing is queued, and the scaling the dialog may already
    // hold for this series is left alone.
    if (!Any)
        return;
    // The limits are compared after all keys are read, since either one may come from the
    // defaults. Equal limits pass.
    if (S.ScaleMin > S.ScaleMax)
        Keys.Fail("ScaleMin", "the least scale lies above the greatest");
    if (S.OffsetMin > S.OffsetMax)
        Keys.Fail("OffsetMin", "the least offset lies above the greatest");
    if (S.HorizMin > S.HorizMax)
        Keys.Fail("ShiftMin", "the least shift lies above the greatest");
    // The queued scaling replaces the dialog's whole entry, so it has to carry the visibility the
    // series has now, also when only one of the two keys was given.
    S.ShowValues = MarksValue;
    S.ShowMarkers = MarkersValue;
    Form.PendingScaling.emplace_back(Index, S);
}

// The counterpart of ApplySeriesKeys: the same keys, each with the value that holds when the key
// is missing. A key added to one of them belongs in the other too.
void StoreSeriesKeys(TForm1 &Form, int Index, const std::string &Section, TViewKeyWriter &W)
{
    const TLineSeries *Series = Form.Chart1->Model().Series(Index);
    W.Put(Section, "VertAxis", std::string(Series->VertAxis() == aRightAxis ? "right" : "left"), "left");
    W.Put(Section, "HorizAxis", std::string(Series->HorizAxis() == aTopAxis ? "top" : "bottom"), "bottom");
    W.Put(Section, "Marks", Series->MarksVisible(), false);
    W.Put(Section, "Markers", Series->PointerVisible(), false);
    const TSeriesScaling Default;
    // Without the dialog, or without an entry for this series, the defaults stand in, so every
    // scaling key is put with its default value.
    const TSeriesScaling *Held = qxChartProperties_Form ? qxChartProperties_Form->GetSeriesScaling(Index) : nullptr;
    const TSeriesScaling &S = Held ? *Held : Default;
    W.Put(Section, "Scaling", S.EnableScaling, Default.EnableScaling);
    W.Put(Section, "Scale", S.ScaleCur, Default.ScaleCur);
    W.Put(Section, "Offset", S.OffsetCur, Default.OffsetCur);
    W.Put(Section, "Shift", S.HorizCur, Default.HorizCur);
    W.Put(Section, "ScaleMin", S.ScaleMin, Default.ScaleMin);
    W.Put(Section, "ScaleMax", S.ScaleMax, Default.ScaleMax);
    W.Put(Section, "OffsetMin", S.OffsetMin, Default.OffsetMin);
    W.Put(Section, "OffsetMax", S.OffsetMax, Default.OffsetMax);
    W.Put(Section, "ShiftMin", S.HorizMin, Default.HorizMin);
    W.Put(Section, "ShiftMax", S.HorizMax, Default.HorizMax);
    W.Put(Section, "ScaleDecimals", static_cast<double>(S.Decimals), static_cast<double>(Default.Decimals));
}

// The title an axis gets from the load sequence and the axis choice: the left axis' from
// [Chart] yLabel, the bottom axis' from the chosen quantity's section; none for the others.
std::string AutomaticAxisTitle(TForm1 &Form, TAxisKind Kind)
{
    // StoreView compares an axis' caption with this text, so it has to give the same title the
    // program would set by itself; otherwise an untouched title would count as one the user chose.
    TqxINI_File &Settings = *Form.qxINI_File1;
    if (Kind == TAxisKind::Left) {
        const T_qx_ini_Record *R = Settings.FindRecord("Chart", "ylabel");
        return R ? R->Value : "Chart ylabel";
    }
    if (Kind == TAxisKind::Bottom)
        return Form.AutomaticBottomTitle();
    return std::string();
}

} // namespace

void ApplyPendingScaling(TForm1 &Form)
{
    // While the dialog does not exist the queue is kept, so the call can be repeated once it does.
    if (!qxChartProperties_Form || Form.PendingScaling.empty())
        return;
    bool Scaled = false;
    for (const auto &[Index, S] : Form.PendingScaling) {
        if (TSeriesScaling *Held = qxChartProperties_Form->EnsureSeriesScaling(Index)) {
            *Held = S;
            Scaled |= S.EnableScaling;
        }
    }
    // Emptied after the handover, so that a later call cannot put the settings' values over what
    // the user has changed in the dialog since.
    Form.PendingScaling.clear();
    // One refresh serves all the series, and it is skipped when none of the queued entries has its
    // scaling enabled.
    if (Scaled)
        Form.RefreshAllSeriesNow();
}



void ApplyViewSettings(TForm1 &Form)
{
    if (!Form.ChartTools)
        return;
    TqxINI_File &Settings = *Form.qxINI_File1;
    TChart &Model = Form.Chart1->Model();
    const TSettingsKeys Store(Settings);
    const TViewKeyReader Chart(Store, "Chart");

    // The axis choice first: choosing refills the series and returns the horizontal axes to
    // automatic range, which the axis keys below may then fix.
    int Item = 0;
    // Choosing the item that is already chosen is skipped, which spares the refill of the series.
    if (Chart.Choice("XAxis", {"depth", "ice", "air"}, Item) && Item != Form.RadioGroup1->ItemIndex())
        Form.RadioGroup1->SetItemIndex(Item);

    // The title: [Chart] Title is its first line (the load sequence read it), Title2, Title3,
    // ... the lines after it, up to the first that is not there.
    std::vector<std::string> Lines = Model.Title().Lines();
    for (int N = 2; N <= 99; ++N) {
        std::string Line;
        if (!Chart.Text("Title" + std::to_string(N), Line))
            continue; // an empty line between others may have been left out
        // A gap is filled with empty lines: with a title of one line and only Title4 in the
        // settings, the list grows to 4 lines, the second and third empty.
        if (Lines.size() < static_cast<std::size_t>(N))
            Lines.resize(static_cast<std::size_t>(N));
        Lines[static_cast<std::size_t>(N) - 1] = Line;
    }
    // Empty lines at the end are dropped, but the first line stays even when it is empty, so the
    // list never shrinks from one line to none.
    while (Lines.size() > 1 && Lines.back().empty())
        Lines.pop_back();
    if (Lines != Model.Title().Lines())
        Model.Title().SetLines(Lines);
    TChartFont Font;
    if (Chart.Font("TitleFont", Font))
        Model.Title().SetFont(Font);

    // Counts the added records over the whole loop. It must start at 0 and see every series, as in
    // StoreView, or a record would read the section of another.
    int RecordNo = 0;
    for (int I = 0; I < static_cast<int>(Form.ChartTools->SeriesList.size()); ++I)
        ApplySeriesKeys(Form, I, SeriesSection(Form, I, RecordNo));
    // Comes after the loop so that the scaling of all series is handed over together, with one
    // refresh at most.
    ApplyPendingScaling(Form);

    for (const TAxisSection &A : AxisSections) {
        const TViewKeyReader Keys(Store, A.Section);
        TChartAxis &Axis = Model.Axis(A.Kind);
        bool Flag = false;
        // Set before the range is read, because the check of the minimum below asks the axis
        // whether it is logarithmic.
        if (Keys.YesNo("Logarithmic", Flag))
            Axis.SetLogarithmic(Flag);
        if (Keys.YesNo("Inverted", Flag))
            Axis.SetInverted(Flag);
        if (Keys.YesNo("Grid", Flag))
            Axis.SetGridVisible(Flag);
        std::string Title;
        if (Keys.Text("Title", Title))
            Axis.SetTitleCaption(Title);
        if (Keys.Font("TitleFont", Font))
            Axis.SetTitleFont(Font);
        bool Automatic = true;
        // Minimum and Maximum count only with Automatic=no. With "yes", or without the key, they
        // are not even read and the axis keeps the range mode it has.
        if (Keys.YesNo("Automatic", Automatic) && !Automatic) {
            double Min = 0.0, Max = 0.0;
            const bool HasMin = Keys.Number("Minimum", Min);
            const bool HasMax = Keys.Number("Maximum", Max);
            // The error names the key that is there without its partner: Minimum when only that is
            // given, Maximum when only that is given, and Automatic when both are missing.
            if (!HasMin || !HasMax)
                Keys.Fail(HasMin ? "Minimum" : HasMax ? "Maximum" : "Automatic",
                          "a fixed range needs both Minimum and Maximum");
            // A range from 0 to 100 passes on a linear axis and fails on a logarithmic one. Equal
            // limits pass this check.
            if (Min > Max || (Axis.Logarithmic() && Min <= 0.0))
                Keys.Fail("Minimum", Min > Max ? "the minimum lies above the maximum"
                                               : "a logarithmic axis needs a minimum above 0");
            Axis.SetMinMax(Min, Max);
        }
    }
}

namespace {

// The single walk behind a save, a whole settings file and the fingerprint. Whatever is put
// through W works for all three; a direct write to Settings must be kept from running while W is
// fingerprinting.
void StoreView(TForm1 &Form, TViewKeyWriter &W)
{
    TqxINI_File &Settings = *Form.qxINI_File1;
    TChart &Model = Form.Chart1->Model();

    const std::vector<std::string> Lines = Model.Title().Lines();
    W.Put("Chart", "Title", Lines.empty() ? std::string() : Lines.front(), "Chart title");
    // Goes on past the last line for as long as the settings hold a further TitleN, to empty the
    // keys of a formerly longer title. With two lines now and Title3 and Title4 still held, both
    // are put as empty, and the loop ends at N = 5.
    for (std::size_t N = 2; N <= Lines.size() || Settings.FindRecord("Chart", "Title" + std::to_string(N)); ++N)
        W.Put("Chart", "Title" + std::to_string(N), N <= Lines.size() ? Lines[N - 1] : std::string(), std::string());
    W.Put("Chart", "TitleFont", FontText(Model.Title().Font()), FontText(TForm1::ChartTitleFont()));
    const int Item = Form.RadioGroup1->ItemIndex();
    // No button chosen gives -1, which would index outside the names; the key is then left as it
    // is.
    if (Item >= 0 && Item < 3)
        W.Put("Chart", "XAxis", std::string(XAxisKeyNames[Item]), "ice");
    W.Put("Chart", "Stacked", Form.Stacked_UICheckBox->isChecked(), false);
    W.Put("Chart", "StackUnscaled", Form.StackUnscaled_UICheckBox->isChecked(), true);
    // Ages in ka asked for on the command line ("/ka") are part of the view a save keeps.
    W.Put("Chart", "AgeLabels", std::string(Form.AgeInKa() ? "ka" : "yr"), "yr", true);
    W.Put("Chart", "FigureLegend", Form.Chart1->FigureLegend(), true);

    for (const TAxisSection &A : AxisSections) {
        const TChartAxis &Axis = Model.Axis(A.Kind);
        W.Put(A.Section, "Logarithmic", Axis.Logarithmic(), false);
        W.Put(A.Section, "Inverted", Axis.Inverted(), false);
        W.Put(A.Section, "Grid", Axis.GridVisible(), true);
        // The caption is weighed against the automatic title, so a plain save does not need a key
        // for a title nobody changed.
        W.Put(A.Section, "Title", Axis.TitleCaption(), AutomaticAxisTitle(Form, A.Kind), A.Kind == TAxisKind::Bottom);
        W.Put(A.Section, "TitleFont", FontText(Axis.TitleFont()), FontText(TChartFont()));
        W.Put(A.Section, "Automatic", Axis.Automatic(), true);
        // A range in force only while the axis is not automatic.
        const bool Fixed = !Axis.Automatic();
        // An automatic axis puts empty limits, so that those of an earlier fixed range do not stay
        // behind. The round-trip text brings back exactly the same number when read.
        W.Put(A.Section, "Minimum", Fixed ? RoundTripNumberText(Axis.Minimum()) : std::string(), std::string());
        W.Put(A.Section, "Maximum", Fixed ? RoundTripNumberText(Axis.Maximum()) : std::string(), std::string());
    }

    int RecordNo = 0;
    for (int I = 0; I < static_cast<int>(Form.ChartTools->SeriesList.size()); ++I) {
        const T_qx_Series_Record &R = *Form.ChartTools->SeriesList[static_cast<std::size_t>(I)];
        // Needed for built-in series and records alike, and called before the branch so that the
        // record counter advances once per series.
        const std::string Section = SeriesSection(Form, I, RecordNo);
        const TLineSeries *Series = Model.Series(I);
        if (R.RecordFile) {
            const TqxRecordDatafile &File = *R.RecordFile;
            // The file as the section names it where that is the same file, else its full path.
            const std::string Path = QFileInfo(QString::fromStdString(File.Record().FileName)).absoluteFilePath().toStdString();
            // Stays empty unless the section already names this very file; the full path is then
            // written instead.
            std::string Held;
            if (const T_qx_ini_Record *F = Settings.FindRecord(Section, "File"); F && !F->Value.empty()) {
                std::string HeldPath = F->Value;
                // A relative name is resolved as StartRecordPath does it. The folder is joined
                // without a separator, so Directory() has to end with one. With the settings in
                // /a/, a held "x.csv" matches the record /a/x.csv and is kept as "x.csv".
                if (HeldPath.front() != '/' && !Settings.Directory().empty())
                    HeldPath = Settings.Directory() + HeldPath;
                if (QFileInfo(QString::fromStdString(HeldPath)).absoluteFilePath().toStdString() == Path)
                    Held = F->Value;
            }
            // Records added on the command line ("/add") are part of the view a save keeps.
            W.Put(Section, "File", Held.empty() ? Path : Held, std::string(), true);
            // The indexes count from 0 and the key from 1: table 0, column 2 is written as "1:3".
            W.Put(Section, "Columns",
                  std::to_string(File.TableIndex() + 1) + ":" + std::to_string(File.ColumnIndex() + 1), std::string(),
                  true);
            W.Put(Section, "Caption", Series->Identifier(), File.DefaultCaption(), true);
            W.Put(Section, "Color", ColorText(Series->SeriesColor()), std::string(), true);
            // What the column is drawn against, where the user chose it.
            const std::string XColumn = File.XChoice() >= 0
                                            ? File.Table().Columns[static_cast<std::size_t>(File.XChoice())].Name
                                            : std::string();
            // A negative XChoice means no column was chosen, and the empty text also clears a name
            // held from before.
            W.Put(Section, "XColumn", XColumn, std::string(), true);
            W.Put(Section, "XUnit", File.XUnit(), std::string(), true);
            // The section holds this one column: captions of further columns it held are dropped.
            if (!W.Fingerprinting())
                for (int N = 2; N <= 99; ++N)
                    if (const T_qx_ini_Record *C = Settings.FindRecord(Section, "Caption" + std::to_string(N));
                        C && !C->Value.empty())
                        Settings.WriteString(Section, "Caption" + std::to_string(N), std::string());
        } else {
            W.Put(Section, "color", ColorText(Series->SeriesColor()), std::string());
        }
        // The age difference series starts hidden whatever its key says: its key is left as
        // it is, but for a whole settings file.
        if (W.All() || Form.Legend[4] == nullptr || R.Legend != Form.Legend[4])
            W.Put(Section, "Display", Series->Active(), true);
        StoreSeriesKeys(Form, I, Section, W);
    }
    // The loop below writes to the settings directly and not through W, so taking a fingerprint
    // has to end here to leave the component unchanged.
    if (W.Fingerprinting())
        return;
    // Sections of records that are no longer in the legend: without a file they are skipped.
    for (int N = RecordNo + 1; N <= 99; ++N) {
        // RecordNo is now the number of records in the legend. With two left of three, the loop
        // starts at "Record 3" and empties its File. It ends at 99, the value of MaxStartRecords,
        // beyond which the load sequence does not look.
        const std::string Section = "Record " + std::to_string(N);
        if (const T_qx_ini_Record *F = Settings.FindRecord(Section, "File"); F && !F->Value.empty())
            Settings.WriteString(Section, "File", std::string());
    }
}

} // namespace

void StoreViewSettings(TForm1 &Form, bool All)
{
    if (!Form.ChartTools)
        return;
    TSettingsKeys Store(*Form.qxINI_File1);
    // The null text makes this a writer that sets keys in the component; ViewFingerprint passes a
    // text there instead.
    TViewKeyWriter W(Store, All, nullptr, Form.StartView());
    StoreView(Form, W);
}

std::string ViewFingerprint(TForm1 &Form)
{
    std::string Text;
    // Without ChartTools the fingerprint is empty, so two views taken in that state compare as
    // equal.
    if (!Form.ChartTools)
        return Text;
    TSettingsKeys Store(*Form.qxINI_File1);
    TViewKeyWriter W(Store, true, &Text);
    StoreView(Form, W);
    return Text;
}

// Borrows the settings component for writing another file: its file name and write options are
// switched, then put back on success and on error alike. The view's keys that were put into it
// meanwhile stay there.
std::string WriteViewSettingsFile(TForm1 &Form, const std::string &FileName)
{
    TqxINI_File &Settings = *Form.qxINI_File1;
    const std::string Previous = Settings.FullPath();
    // Made absolute before it is handed to the component, so a relative name counts from the
    // current folder and not from that of the settings.
    const std::string Target = QFileInfo(QString::fromStdString(FileName)).absoluteFilePath().toStdString();
    const TqxINI_File_WriteMode Mode = Settings.WriteMode;
    // The records' files are named from the folder the new file is in.
    Settings.SetFilename(Target);
    Settings.WriteMode = qxWM_Generate;
    // Keys emptied by the walk, such as the limits of an automatic axis, are then left out of the
    // file.
    Settings.SkipEmptyKeys = true;
    Settings.LineBreak = "\n";
    try {
        // Has to follow SetFilename, since StoreView resolves relative record names against the
        // settings' folder. A name "x.csv" held from /a/ no longer matches once the target is in
        // /b/, so the full path /a/x.csv is written.
        StoreViewSettings(Form, true);
        Settings.WriteIniFile(&Form, Target);
    } catch (...) {
        // The same restoring as at the end of the function. SkipEmptyKeys and LineBreak go back to
        // fixed values and not to saved ones, so they are expected to be false and empty on entry.
        Settings.WriteMode = Mode;
        Settings.SkipEmptyKeys = false;
        Settings.LineBreak.clear();
        Settings.SetFilename(Previous);
        throw;
    }
    Settings.WriteMode = Mode;
    Settings.SkipEmptyKeys = false;
    Settings.LineBreak.clear();
    Settings.SetFilename(Previous);
    return Target;
}
