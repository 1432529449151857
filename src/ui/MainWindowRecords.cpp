// The main window's added records: "Add record...", dropped files, the start's "[Record N]"
// sections and "/add" switches, and the removal of an added entry.
#include "MainWindow.h"

#include "AnalyseWindow.h"
#include "AppSettings.h"
#include "FileReading.h"
#include "IceCoreVersion.h"
#include "StartFiles.h"
#include "ViewSettings.h"
#include "qxApplication.h"
#include "qxChartInteraction.h"
#include "qxChartProperties.h"
#include "qxChartProperties_General.h"
#include "qxCommandLine.h"
#include "qxDialogs.h"
#include "qxFileUtil.h"
#include "qxImageExport.h"
#include "qxNumText.h"
#include "qxRecordReader.h"
#include "qxWindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The record FileName read on a worker thread while the window keeps drawing, under a progress
// window over it when that takes more than a moment. Raises the reading's error.
std::shared_ptr<const TRecord> ReadRecordOffWindow(QWidget *Window, const std::string &FileName,
                                                   const TRecordReadOptions &Options)
{
    std::shared_ptr<const TRecord> Record;
    std::vector<TFileRead> Reads;
    Reads.push_back({FileName,
                     [&](const std::function<void(std::uintmax_t)> &) {
                         Record = std::make_shared<const TRecord>(ReadRecordFile(FileName, Options));
                     },
                     false,
                     {}});
    ReadFilesWithProgress(Reads, Window);
    if (Reads.front().Error)
        std::rethrow_exception(Reads.front().Error);
    return Record;
}

// Where gives the place of a settings key, for the choice read from the settings file.
void ApplyRecordXChoice(TqxRecordDatafile &File, const TRecordXChoice &X,
                        const std::function<std::string(const char *Key)> &Where)
{
    auto Place = [&Where](const char *Key) { return Where ? Where(Key) + ": " : std::string(); };
    if (!X.Column.empty()) {
        const int Column = File.NumericColumnNamed(X.Column);
        if (Column < 0) {
            std::string Names;
            for (const TRecordColumn &C : File.Table().Columns)
                if (C.Numeric() && &C != &File.ValueColumn())
                    Names += (Names.empty() ? "" : ", ") + C.Name;
            throw EqxError(Place("XColumn") + File.Record().FileName + ": no numeric column \"" + X.Column +
                           "\" to draw " + File.ValueColumn().Name + " against; the numeric columns of its table are " +
                           (Names.empty() ? std::string("none") : Names));
        }
        File.SetXChoice(Column);
    }
    try {
        File.SetXUnit(X.Unit);
    } catch (const EqxError &E) {
        throw EqxError(Place("XUnit") + E.Message());
    }
}

} // namespace

bool TForm1::AddRecordFile(const std::string &FileName)
{
    TRecordReadOptions Options;
    std::shared_ptr<const TRecord> Record = ReadRecordOffWindow(this, FileName, Options);
    // The window serves events while the record is read: it may have been closed meanwhile.
    if (FClosed)
        return false;
    std::vector<TRecordColumnRef> Chosen;
    TRecordXChoice X;
    TColumnChoice Choice = ChooseRecordColumns(this, *Record, Chosen, &X);
    if (Choice == TColumnChoice::LoadListed) {
        // Once more with every table read.
        Options.LoadEnsembles = true;
        Record = ReadRecordOffWindow(this, FileName, Options);
        if (FClosed)
            return false;
        Choice = ChooseRecordColumns(this, *Record, Chosen, &X);
    }
    if (Choice != TColumnChoice::Chosen)
        return false;
    for (const TRecordColumnRef Ref : Chosen)
        AddRecordColumn(Record, Ref, {}, X);
    // Shown series changed: the horizontal axes span them all again.
    Chart1->Model().BottomAxis().SetAutomatic(true);
    Chart1->Model().TopAxis().SetAutomatic(true);
    UpdateStatus();
    return true;
}

int TForm1::AddRecordColumn(const std::shared_ptr<const TRecord> &Record, TRecordColumnRef Ref,
                            const TRecordSeriesSetup &Setup, const TRecordXChoice &X,
                            const std::function<std::string(const char *Key)> &Where)
{
    auto File = std::make_unique<TqxRecordDatafile>(Record, Ref.Table, Ref.Column);
    ApplyRecordXChoice(*File, X, Where);
    auto *Legend = new TqxLegendElement(Panel3);
    // Numbered as added (a count of the panel's children would make adding thousands quadratic).
    Legend->setObjectName(QString("Record_%1_UIqxLegendElement").arg(FRecordLegends++));
    Legend->SetRemovable(true);
    FRecordEntries->layout()->addWidget(Legend);
    Panel3->show();
    // An added record's caption and note may be long: each stays on one line, shortened, with
    // the whole text as tool tip.
    constexpr int TextWidth = 200;
    Legend->SetNoteWidth(TextWidth);
    const int Index = ChartTools->AddRecordSeries(std::move(File), Setup, Legend, CurrentXQuantity());
    Workspace->AddColumn({Record, Ref, X, Index});
    const QString Caption = Legend->Series_UICheckBox->text();
    const QFontMetrics Metrics(Legend->Series_UICheckBox->font());
    Legend->Series_UICheckBox->setText(Metrics.elidedText(Caption, Qt::ElideRight, TextWidth));
    Legend->Series_UICheckBox->setToolTip(Caption);
    connect(Legend->Series_UICheckBox, &TqxCheckBox::Click, this, [this] { UpdateStatus(); });
    connect(Legend, &TqxLegendElement::RemoveClicked, this,
            [this, Legend] { Guarded([this, Legend] { RemoveRecord(Legend); }, this); });
    connect(Legend, &TqxLegendElement::AnalyseRequested, this,
            [this, Legend](bool Spectrum) { Guarded([&] { ShowAnalyse(Legend->SeriesIndex, Spectrum); }, this); });
    if (FUnmeasuredLegends.empty())
        QMetaObject::invokeMethod(
            this, [this] { WidenLegendColumn(); }, Qt::QueuedConnection);
    FUnmeasuredLegends.emplace_back(Legend);
    return Index;
}

void TForm1::WidenLegendColumn()
{
    // The column widens for the new entries, up to a limit; the chart gives the room.
    QWidget *Column = Panel3->parentWidget();
    int Need = 0;
    for (const QPointer<TqxLegendElement> &Legend : FUnmeasuredLegends)
        if (Legend)
            Need = std::max(Need, Legend->sizeHint().width());
    FUnmeasuredLegends.clear();
    if (Need == 0)
        return;
    Need += 2 * Panel3->frameWidth() + 12 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Column->setFixedWidth(std::max(Column->minimumWidth(), std::min(320, Need)));
}

void TForm1::RemoveRecord(TqxLegendElement *Legend)
{
    const int Index = Legend ? Legend->SeriesIndex : -1;
    if (!ChartTools || !Legend || !ChartTools->RemoveRecordSeries(Index))
        return;
    Workspace->RemoveColumnOfSeries(Index);
    Legend->hide();
    Legend->deleteLater();
    bool Any = false;
    for (const auto &R : ChartTools->SeriesList)
        Any = Any || R->RecordFile;
    Panel3->setVisible(Any);
    UpdateStatus();
}

void TForm1::AddRecord_UIButtonClick(QObject * /*Sender*/)
{
    TqxFileDialogSetup Setup;
    Setup.Title = "Add record";
    Setup.Filter =
        "Archive records (*.txt *.tab *.lpd *.jsonld *.csv *.tsv *.dat)|*.txt;*.tab;*.lpd;*.jsonld;*.csv;*.tsv;*.dat|"
        "All files (*)|*";
    std::string FileName;
    if (!Dialogs().ExecuteOpenFileDialog(this, Setup, FileName))
        return;
    AddRecordFile(FileName);
}

namespace {

// A record read from Path with the columns List names (every value column for an empty
// list). Columns of tables only listed at first (LiPD ensembles) are found by reading the
// record again with all its tables.
std::pair<std::shared_ptr<const TRecord>, std::vector<TRecordColumnRef>> RecordWithColumns(const std::string &Path,
                                                                                           const std::string &List)
{
    std::shared_ptr<const TRecord> Record = LoadStartRecord(Path);
    if (List.empty())
        return {Record, RecordValueColumns(*Record)};
    try {
        return {Record, RecordColumnsByNames(*Record, List)};
    } catch (const EqxError &) {
        if (std::all_of(Record->Tables.begin(), Record->Tables.end(), [](const TRecordTable &T) { return T.Loaded; }))
            throw;
    }
    TRecordReadOptions All;
    All.LoadEnsembles = true;
    Record = std::make_shared<const TRecord>(ReadRecordFile(Path, All));
    return {Record, RecordColumnsByNames(*Record, List)};
}

} // namespace

void TForm1::AddStartRecords()
{
    // "[Record N]": File, Columns, Caption, Color, Display. A relative file name counts from
    // the settings file's folder.
    for (int N = 1; N <= MaxStartRecords; ++N) {
        const std::string Section = "Record " + std::to_string(N);
        const std::string Path = StartRecordPath(*qxINI_File1, Section);
        if (Path.empty())
            continue;
        const auto [Record, Refs] = RecordWithColumns(Path, qxINI_File1->ReadString(Section, "Columns"));
        TRecordSeriesSetup Setup;
        Setup.Display = SameTextAscii(qxINI_File1->ReadStringDefault(Section, "Display", "yes"), "yes");
        if (const std::string Color = qxINI_File1->ReadString(Section, "Color"); !Color.empty()) {
            try {
                Setup.Color = StrToInt(Color);
                Setup.ColorGiven = true;
            } catch (const EConvertError &E) {
                throw EConvertError(qxINI_File1->ValuePlace(Section, "Color") + ": " + E.Message());
            }
        }
        TRecordXChoice X;
        X.Column = qxINI_File1->ReadString(Section, "XColumn");
        X.Unit = qxINI_File1->ReadString(Section, "XUnit");
        for (std::size_t I = 0; I < Refs.size(); ++I) {
            TRecordSeriesSetup One = Setup;
            // "Caption" names the first column, "Caption2", "Caption3", ... the others; the
            // colour is the first column's, the others take their own.
            One.Caption =
                qxINI_File1->ReadString(Section, I == 0 ? std::string("Caption") : "Caption" + std::to_string(I + 1));
            if (I > 0)
                One.ColorGiven = false;
            AddRecordColumn(Record, Refs[I], One, X,
                            [this, &Section](const char *Key) { return qxINI_File1->ValuePlace(Section, Key); });
        }
    }
    const std::shared_ptr<const TqxCommandLine> CommandLine = ProgramCommandLine();
    for (const TRecordArgument &A : CommandLine->Records.Get()) {
        const auto [Record, Refs] = RecordWithColumns(A.File, A.Columns);
        if (Refs.empty())
            throw EqxError(A.File + ": no value column to chart (name one with /columns)");
        // Thousands of series at once are rarely meant: the columns are to be chosen.
        if (A.Columns.empty() && Refs.size() > MaxRecordSeriesAtOnce)
            throw EqxError(A.File + ": " + std::to_string(Refs.size()) + " value columns; more than " +
                           std::to_string(MaxRecordSeriesAtOnce) +
                           " are not added at once without /columns: choose them with /columns NAME,NAME,... "
                           "or TABLE:INDEX as /describe numbers them");
        for (const TRecordColumnRef Ref : Refs)
            AddRecordColumn(Record, Ref, {}, {A.XColumn, A.XUnit});
    }
}
