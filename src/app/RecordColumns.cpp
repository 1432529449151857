/*
 * Picks the columns of an archive record that become chart series, either from a typed list of
 * names or through a dialog with a tree of check boxes. Columns are passed around as pairs of
 * table and column positions, counted from 0, that mean something only together with the record
 * they were taken from. ChooseRecordColumns asks an installed chooser if there is one and
 * otherwise runs the dialog, which starts from the preselected columns. The dialog's answers are
 * read back through the object names of its widgets, so those names tie the building and the
 * reading functions together.
 */
#include "RecordColumns.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxRecordDatafile.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <set>
#include <unordered_map>

namespace {

// One slot for the whole process, empty until SetRecordColumnChooser fills it. It is returned by
// reference so that the setter can replace what it holds.
TRecordColumnChooser &InstalledChooser()
{
    static TRecordColumnChooser Chooser;
    return Chooser;
}

TRecordColumnXChooser &InstalledXChooser()
{
    static TRecordColumnXChooser Chooser;
    return Chooser;
}

// The unit choice that draws the values as they are, without a unit.
const char *const AsGivenUnit = "as given (not converted)";

// Splits a name into lower-case words of ASCII letters and digits; any other byte ends a word.
// "Lab code-2" gives "lab", "code" and "2", while "sampleId" stays the one word "sampleid".
std::vector<std::string> Words(const std::string &Name)
{
    std::vector<std::string> Result;
    std::string Word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (const char C : Name + " ") {
        if ((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'))
            Word += C;
        else if (C >= 'A' && C <= 'Z')
            Word += static_cast<char>(C - 'A' + 'a');
        else if (!Word.empty())
            Result.push_back(std::exchange(Word, std::string()));
    }
    return Result;
}

QString Utf8(const std::string &Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Takes off spaces and tabs at both ends, and gives an empty text when there is nothing else.
std::string Trimmed(const std::string &Text)
{
    const auto B = Text.find_first_not_of(" \t");
    if (B == std::string::npos)
        return {};
    const auto E = Text.find_last_not_of(" \t");
    return Text.substr(B, E - B + 1);
}

// Six significant digits, enough to recognise a value: 0.1234567 becomes "0.123457" and 1234567
// becomes "1.23457e+06". The longest such text fits the buffer with room to spare.
std::string ShortNumber(double V)
{
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%.6g", V);
    return Buffer;
}

// The least and greatest value of a column, or empty texts when it has none.
std::pair<std::string, std::string> Range(const TRecordColumn &C)
{
    double Lo = 0.0, Hi = 0.0;
    if (!C.Range(Lo, Hi))
        return {};
    return {ShortNumber(Lo), ShortNumber(Hi)};
}

// The item data role under which a tree row keeps its table and column positions; roles from
// Qt::UserRole up are free for a program's own use.
constexpr int RefRole = Qt::UserRole + 1;

} // namespace

// Gives the value columns of the loaded tables in file order. Columns that look like running
// numbers are included here, unlike in PreselectedRecordColumns.
std::vector<TRecordColumnRef> RecordValueColumns(const TRecord &Record)
{
    std::vector<TRecordColumnRef> Result;
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        if (!Table.Loaded)
            continue;
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C)
            if (Table.Columns[static_cast<std::size_t>(C)].Role == TRecordRole::Value)
                Result.push_back({T, C});
    }
    return Result;
}

// Reads a comma-separated list whose items are column names or "TABLE:INDEX" pairs. The result
// follows the order of the list, a column named twice is taken once, and blank items are skipped,
// so an empty list gives an empty result. The first item that matches no numeric column raises
// EqxError. A column with a comma in its name can be reached only by its pair.
std::vector<TRecordColumnRef> RecordColumnsByNames(const TRecord &Record, const std::string &List)
{
    std::vector<TRecordColumnRef> Result;
    // Looked up by a set and a map, not by going through the lists: thousands of columns
    // named one by one stay linear.
    std::set<std::pair<int, int>> Taken;
    auto Add = [&Result, &Taken](TRecordColumnRef Ref) {
        if (Taken.insert({Ref.Table, Ref.Column}).second)
            Result.push_back(Ref);
    };
    // Checks the bounds as well as the kind of column, so positions typed by a user can be tested
    // before they are used as indexes.
    auto Numeric = [&Record](int T, int C) {
        if (T < 0 || T >= static_cast<int>(Record.Tables.size()))
            return false;
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        return Table.Loaded && C >= 0 && C < static_cast<int>(Table.Columns.size()) &&
               Table.Columns[static_cast<std::size_t>(C)].Numeric();
    };
    // Filled at the first item that is not a pair. An entry already there is kept, so when two
    // columns share a name the earlier one wins and the later one needs its pair.
    std::unordered_map<std::string, TRecordColumnRef> ByName;
    std::size_t Start = 0;
    // After the last item Start is one past the size, which ends the loop. For "a,b", of size 3,
    // Start goes 0, 2, 4.
    while (Start <= List.size()) {
        auto Comma = List.find(',', Start);
        if (Comma == std::string::npos)
            Comma = List.size();
        const std::string Item = Trimmed(List.substr(Start, Comma - Start));
        Start = Comma + 1;
        if (Item.empty())
            continue;
        // "TABLE:INDEX", both from 1.
        int T = 0, C = 0;
        const auto Colon = Item.find(':');
        if (Colon != std::string::npos) {
            const char *B = Item.data();
            // Both halves must be numbers to their last character, or the item is looked up as a
            // name instead. So "2:3" is a pair, while "age:2", "2:3x" and a number too large for
            // an int are names.
            const auto R1 = std::from_chars(B, B + Colon, T);
            const auto R2 = std::from_chars(B + Colon + 1, B + Item.size(), C);
            if (R1.ec == std::errc() && R1.ptr == B + Colon && R2.ec == std::errc() && R2.ptr == B + Item.size()) {
                // The typed numbers count from 1 and the stored positions from 0: "2:3" becomes
                // table 1, column 2.
                if (!Numeric(T - 1, C - 1))
                    throw EqxError(Record.FileName + ": no numeric column " + Item + " (table:index, from 1)");
                Add({T - 1, C - 1});
                continue;
            }
        }
        // The first numeric column of each name (without regard to case), in file order.
        if (ByName.empty())
            for (int Ti = 0; Ti < static_cast<int>(Record.Tables.size()); ++Ti)
                for (int Ci = 0; Ci < static_cast<int>(Record.Tables[static_cast<std::size_t>(Ti)].Columns.size());
                     ++Ci)
                    if (Numeric(Ti, Ci))
                        ByName.emplace(
                            AsciiUpperCase(
                                Record.Tables[static_cast<std::size_t>(Ti)].Columns[static_cast<std::size_t>(Ci)].Name),
                            TRecordColumnRef{Ti, Ci});
        const auto Named = ByName.find(AsciiUpperCase(Item));
        const bool Found = Named != ByName.end();
        if (Found)
            Add(Named->second);
        if (!Found) {
            // The message lists the names that would have been accepted, so the list can be
            // corrected without opening the file.
            std::string Names;
            for (const TRecordTable &Table : Record.Tables)
                for (const TRecordColumn &Col : Table.Columns)
                    if (Table.Loaded && Col.Numeric())
                        Names += (Names.empty() ? "" : ", ") + Col.Name;
            throw EqxError(Record.FileName + ": no numeric column \"" + Item + "\"; its numeric columns are " +
                           (Names.empty() ? std::string("none") : Names));
        }
    }
    return Result;
}

// Tells by its name alone whether a column holds running numbers or labels rather than
// measurements; the values are not looked at. "Sample depth" counts as one because of "sample".
bool IndexLikeColumn(const TRecordColumn &Column)
{
    const std::vector<std::string> W = Words(Column.Name);
    // A name without an ASCII letter or digit has no words, so only a "#" in it can decide.
    if (W.empty())
        return Column.Name.find('#') != std::string::npos;
    auto Is = [](const std::string &Word, std::initializer_list<const char *> Set) {
        return std::any_of(Set.begin(), Set.end(), [&Word](const char *S) { return Word == S; });
    };
    // A word that names a running number or a label wherever it stands ("Bag", "sample_id",
    // "Lab code"), or a name that is nothing but a number's word ("No.", "N", "#").
    for (const std::string &Word : W)
        if (Is(Word, {"bag", "index", "idx", "id", "labcode", "lab", "code", "specimen", "sample", "samples", "row",
                      "seq", "sequence", "label"}))
            return true;
    // These words count only when they stand alone: "Count" is such a column, "Pollen count" is
    // not.
    return W.size() == 1 && Is(W.front(), {"no", "nr", "num", "number", "n", "count"});
}

// The sign turns into the hemisphere's letter: -75.1 and 123.35 give "75.1° S, 123.35° E". Zero
// counts as north and east.
std::string CoordinatesText(double Latitude, double Longitude)
{
    return ShortNumber(std::fabs(Latitude)) + "\u00B0 " + (Latitude < 0 ? "S" : "N") + ", " +
           ShortNumber(std::fabs(Longitude)) + "\u00B0 " + (Longitude < 0 ? "W" : "E");
}

// Lists, as "name (unit)", the age columns the chosen columns would be drawn against whose unit is
// not read once the choice X is applied. An empty result means that no unit has to be asked for.
// Only the two age axes are looked at, not depth.
std::vector<std::string> UnreadXUnits(const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen,
                                      const TRecordXChoice &X)
{
    // Each chosen column is tried out as a chart series would use it, so the answer comes from the
    // same code that later converts the x values.
    std::vector<std::string> Result;
    // The record as the series would hold it; the columns are not copied.
    const std::shared_ptr<const TRecord> Held(std::shared_ptr<const TRecord>(), &Record);
    // Held points at the caller's record without owning it, which is enough because each File ends
    // within its turn of the loop.
    for (const TRecordColumnRef Ref : Chosen) {
        try {
            TqxRecordDatafile File(Held, Ref.Table, Ref.Column);
            // A series that finds no numeric column of the chosen name keeps its own x columns.
            if (!X.Column.empty())
                if (const int Named = File.NumericColumnNamed(X.Column); Named >= 0)
                    File.SetXChoice(Named);
            try {
                File.SetXUnit(X.Unit);
            } catch (const EqxError &) {
                // A unit not read either is not taken: the columns stay unread.
            }
            for (const char *XType : {"Age_of_Ice", "Age_of_Air"}) {
                const int XC = File.XColumn(XType);
                // Without a column for this kind of age, or with a unit that is read, there is
                // nothing to report. The sign must be tested first, as XC is used as an index
                // below.
                if (XC < 0 || File.XConversion(XC).Known)
                    continue;
                const TRecordColumn &C = File.Table().Columns[static_cast<std::size_t>(XC)];
                const std::string Text = C.Name + " (" + (C.Unit.empty() ? std::string("no unit") : C.Unit) + ")";
                // Columns of one table commonly share an x column, and one column may serve both
                // ages, so the same text can come up many times.
                if (std::find(Result.begin(), Result.end(), Text) == Result.end())
                    Result.push_back(Text);
            }
        } catch (const EqxError &) {
            // A column that is not one to chart, or a unit not read: nothing to ask here.
        }
    }
    return Result;
}

// Suggests the value columns of the first loaded table that has some, leaving out those that look
// like running numbers. Later tables are not considered, even when the first one has too many.
std::vector<TRecordColumnRef> PreselectedRecordColumns(const TRecord &Record)
{
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        if (!Table.Loaded)
            continue;
        std::vector<TRecordColumnRef> Values;
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C)
            if (Table.Columns[static_cast<std::size_t>(C)].Role == TRecordRole::Value &&
                !IndexLikeColumn(Table.Columns[static_cast<std::size_t>(C)]))
                Values.push_back({T, C});
        if (Values.empty())
            continue;
        // Up to four columns are all suggested. With five or more, none is, and the choice is left
        // to the user.
        if (Values.size() <= 4)
            return Values;
        return {};
    }
    return {};
}

// Builds the dialog without showing it; the caller runs and deletes it. The record is kept by
// reference for the checks made on each change, so it must outlive the dialog. Entries of Chosen
// that have no values to chart get no check box and so are dropped.
QDialog *NewRecordColumnsDialog(QWidget *Parent, const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen)
{
    auto *Dialog = new QDialog(Parent);
    Dialog->setObjectName("RecordColumns_Form");
    Dialog->setWindowTitle("Add record - " + Utf8(ExtractFileName(Record.FileName)));
    auto *Layout = new QVBoxLayout(Dialog);

    // What the record is: its title, site, citation and DOI, and the format read.
    QString About;
    // The label shows rich text, so the record's own texts are escaped, or a "<" in a title would
    // be taken for markup. Both places are filled in one call, so a "%1" within a value stays as
    // it is.
    auto Line = [&About](const char *Label, const std::string &Value) {
        if (Value.empty())
            return;
        About += QStringLiteral("<b>%1</b> %2<br>").arg(QString::fromLatin1(Label), Utf8(Value).toHtmlEscaped());
    };
    Line("Title:", Record.Title);
    Line("Site:", Record.Site);
    // NaN stands for a coordinate the record does not give; the line is shown only when both are
    // there.
    if (!std::isnan(Record.Latitude) && !std::isnan(Record.Longitude))
        Line("Coordinates:", CoordinatesText(Record.Latitude, Record.Longitude));
    Line("Citation:", Record.Citation);
    Line("DOI:", Record.Doi);
    Line("Archive:", Record.ArchiveType);
    Line("Chronology:", Record.Chronology);
    Line("Format:", Record.Format);
    Line("File:", Record.FileName);
    auto *Info = new QLabel(About, Dialog);
    Info->setObjectName("RecordInfo_UILabel");
    Info->setTextFormat(Qt::RichText);
    Info->setWordWrap(true);
    Info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Layout->addWidget(Info);

    auto *Hint = new QLabel("Check the columns to chart. Each joins the legend as a series of its own, drawn "
                            "against the table's depth or age.",
                            Dialog);
    Hint->setWordWrap(true);
    Layout->addWidget(Hint);

    auto *Tree = new QTreeWidget(Dialog);
    Tree->setObjectName("RecordColumns_UITree");
    Tree->setColumnCount(7);
    Tree->setHeaderLabels({"Column", "Unit", "Role", "Values", "Missing", "Min", "Max"});
    Tree->setRootIsDecorated(true);
    Tree->setUniformRowHeights(true);
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        auto *TableItem = new QTreeWidgetItem(Tree);
        QString Title = Utf8(Table.Name.empty() ? "table " + std::to_string(T + 1) : Table.Name);
        if (!Table.Kind.empty() && Table.Kind != "data")
            Title += " (" + Utf8(Table.Kind) + ")";
        if (Table.Loaded)
            Title += QStringLiteral(", %1 rows").arg(static_cast<qulonglong>(Table.Rows));
        else
            Title += QStringLiteral(", not loaded");
        TableItem->setText(0, Title);
        TableItem->setFirstColumnSpanned(true);
        // A table's row is a heading: it can be opened and closed but neither selected nor
        // checked.
        TableItem->setFlags(Qt::ItemIsEnabled);
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C) {
            const TRecordColumn &Col = Table.Columns[static_cast<std::size_t>(C)];
            auto *Item = new QTreeWidgetItem(TableItem);
            Item->setText(0, Utf8(Col.Name));
            Item->setText(1, Utf8(Col.Unit));
            std::string Role = RoleName(Col.Role);
            if (Col.Role == TRecordRole::Age && Col.AgeKind != TAgeKind::Unknown)
                Role = Col.AgeKind == TAgeKind::Gas ? "age (gas)" : "age (ice)";
            Item->setText(2, Utf8(Role));
            // A table that is only listed has no values to count, so its cells stay blank instead
            // of showing zeros.
            if (Table.Loaded) {
                Item->setText(3, QString::number(static_cast<qulonglong>(Col.Count())));
                Item->setText(4, QString::number(static_cast<qulonglong>(Col.Missing())));
                const auto [Lo, Hi] = Range(Col);
                Item->setText(5, Utf8(Lo));
                Item->setText(6, Utf8(Hi));
            }
            if (!Col.Description.empty())
                Item->setToolTip(0, Utf8(Col.Description));
            // The positions are stored as a point, x for the table and y for the column, and
            // CheckedRecordColumns reads them back the same way.
            Item->setData(0, RefRole, QVariant::fromValue(QPoint(T, C)));
            const bool Chartable = Table.Loaded && Col.Numeric() && Col.Count() > 0;
            if (Chartable) {
                Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                const bool On = std::find(Chosen.begin(), Chosen.end(), TRecordColumnRef{T, C}) != Chosen.end();
                Item->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
            } else {
                // Without flags the row is greyed and has no check box, which is also how
                // CheckedRecordColumns knows to pass over it.
                Item->setFlags(Qt::NoItemFlags);
            }
        }
        TableItem->setExpanded(Table.Loaded);
    }
    for (int I = 0; I < Tree->columnCount(); ++I)
        Tree->resizeColumnToContents(I);
    Layout->addWidget(Tree, 1);

    // What the series are drawn against: the record's own age and depth columns, or one chosen
    // for the ages (a depth chosen serves the depth); and the unit of an x column whose unit is
    // not read, which must be given (or the values taken as given) before the columns are added.
    auto *XRow = new QHBoxLayout();
    XRow->addWidget(new QLabel("Draw against:", Dialog));
    auto *XColumn = new QComboBox(Dialog);
    XColumn->setObjectName("XColumn_UIComboBox");
    // The empty text stored with this entry means that no column was chosen; the other entries
    // store the column's name.
    XColumn->addItem("the record's own age and depth columns", QString());
    std::vector<std::string> XNames;
    for (const TRecordTable &Table : Record.Tables) {
        if (!Table.Loaded)
            continue;
        for (const TRecordColumn &Col : Table.Columns) {
            // A name is offered once, whatever its case, because the choice is passed on as a name
            // and looked up again for each series. The unit shown is that of the first column with
            // the name.
            if ((Col.Role != TRecordRole::Age && Col.Role != TRecordRole::Depth) || Col.Count() == 0 ||
                std::any_of(XNames.begin(), XNames.end(),
                            [&Col](const std::string &N) { return SameTextAscii(N, Col.Name); }))
                continue;
            XNames.push_back(Col.Name);
            std::string Text = Col.Name + (Col.Unit.empty() ? std::string() : " (" + Col.Unit + ")");
            Text += Col.Role == TRecordRole::Depth ? ", for depth" : ", for both ages";
            XColumn->addItem(Utf8(Text), Utf8(Col.Name));
        }
    }
    XColumn->setToolTip("The column the series are drawn against on the age choices (a depth column: on depth)");
    XRow->addWidget(XColumn, 1);
    Layout->addLayout(XRow);
    // The label and the box share one widget so that they hide together. Whether it is hidden also
    // tells RecordXChoiceOf if the unit counts.
    auto *UnitRow = new QWidget(Dialog);
    UnitRow->setObjectName("XUnitRow_UIWidget");
    auto *UnitLayout = new QHBoxLayout(UnitRow);
    UnitLayout->setContentsMargins(0, 0, 0, 0);
    auto *UnitLabel = new QLabel(UnitRow);
    UnitLabel->setObjectName("XUnit_UILabel");
    UnitLabel->setWordWrap(true);
    UnitLayout->addWidget(UnitLabel, 1);
    auto *Unit = new QComboBox(UnitRow);
    Unit->setObjectName("XUnit_UIComboBox");
    Unit->setEditable(true);
    // The empty first entry keeps "Add" disabled until a unit is chosen or typed. The last entry
    // is recognised by its text, so it must come from the same constant.
    Unit->addItems({QString(), "yr BP", "ka BP", "years CE", "yr b2k", "ka b2k", QString::fromLatin1(AsGivenUnit)});
    Unit->setToolTip("The unit of the x values, as in yr BP, ka BP, years CE, yr b2k");
    UnitLayout->addWidget(Unit);
    Layout->addWidget(UnitRow);

    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    Buttons->setObjectName("RecordColumns_UIButtons");
    Buttons->button(QDialogButtonBox::Ok)->setText("Add");
    // Tables listed without their values (ensembles, distributions) are read on request.
    const bool AnyListed =
        std::any_of(Record.Tables.begin(), Record.Tables.end(), [](const TRecordTable &T) { return !T.Loaded; });
    if (AnyListed) {
        QPushButton *Load = Buttons->addButton("Load listed tables", QDialogButtonBox::ActionRole);
        Load->setObjectName("LoadListed_UIButton");
        Load->setToolTip("Read the ensemble and distribution tables too, so that their columns can be chosen "
                         "(they may be large)");
        // A button of this role does not close the dialog by itself. Ending it with this result
        // makes ChooseRecordColumns answer LoadListed, and the checks made so far are not kept.
        QObject::connect(Load, &QPushButton::clicked, Dialog, [Dialog] { Dialog->done(LoadListedResult); });
    }
    Layout->addWidget(Buttons);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    // "Add" needs a column checked, and the unit of an x column whose unit is not read.
    auto Update = [Dialog, Buttons, &Record, UnitRow, UnitLabel, Unit, XColumn] {
        const std::vector<TRecordColumnRef> Checked = CheckedRecordColumns(Dialog);
        TRecordXChoice X;
        X.Column = XColumn->currentData().toString().toStdString();
        // Asked first without a unit, to learn whether the row is needed at all for the columns
        // now checked.
        const std::vector<std::string> Unread = UnreadXUnits(Record, Checked, X);
        UnitRow->setHidden(Unread.empty());
        bool UnitOk = Unread.empty();
        if (!Unread.empty()) {
            std::string Names;
            for (const std::string &N : Unread)
                Names += (Names.empty() ? "" : ", ") + N;
            UnitLabel->setText(Utf8("The unit of " + Names +
                                    " is not one the program reads: choose the unit of its values, or draw them "
                                    "as given"));
            const std::string Text = Unit->currentText().trimmed().toStdString();
            X.Unit = Text;
            // Asked a second time with the unit entered. One that is not read leaves the columns
            // in the list, so "Add" stays disabled; "as given" is accepted without asking.
            UnitOk = Text == AsGivenUnit || (!Text.empty() && UnreadXUnits(Record, Checked, X).empty());
        }
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(!Checked.empty() && UnitOk);
    };
    // Connected only after the tree and the boxes are filled, since setting a check state also
    // reports a change and would run the update for each column. The update alters none of the
    // three widgets it listens to, so it cannot set itself off.
    QObject::connect(Tree, &QTreeWidget::itemChanged, Dialog, Update);
    QObject::connect(XColumn, &QComboBox::currentIndexChanged, Dialog, Update);
    QObject::connect(Unit, &QComboBox::currentTextChanged, Dialog, Update);
    // Nothing has reported a change yet, so the button and the unit row get their first state
    // here.
    Update();
    Dialog->resize(std::max(640, Tree->header()->length() + 60), 480);
    return Dialog;
}

// Gives the checked columns in the order of the tree, which is file order, not the order of the
// clicks. A dialog without the tree gives an empty result.
std::vector<TRecordColumnRef> CheckedRecordColumns(const QDialog *Dialog)
{
    std::vector<TRecordColumnRef> Result;
    const auto *Tree = Dialog->findChild<QTreeWidget *>("RecordColumns_UITree");
    if (!Tree)
        return Result;
    for (int T = 0; T < Tree->topLevelItemCount(); ++T) {
        const QTreeWidgetItem *TableItem = Tree->topLevelItem(T);
        for (int C = 0; C < TableItem->childCount(); ++C) {
            const QTreeWidgetItem *Item = TableItem->child(C);
            if ((Item->flags() & Qt::ItemIsUserCheckable) && Item->checkState(0) == Qt::Checked) {
                const QPoint Ref = Item->data(0, RefRole).toPoint();
                Result.push_back({Ref.x(), Ref.y()});
            }
        }
    }
    return Result;
}

// Reads the x column and unit from the dialog. The unit stays empty both when none was needed and
// when the values are to be drawn as given.
TRecordXChoice RecordXChoiceOf(const QDialog *Dialog)
{
    TRecordXChoice X;
    if (const auto *Column = Dialog->findChild<QComboBox *>("XColumn_UIComboBox"))
        X.Column = Column->currentData().toString().toStdString();
    const auto *Row = Dialog->findChild<QWidget *>("XUnitRow_UIWidget");
    const auto *Unit = Dialog->findChild<QComboBox *>("XUnit_UIComboBox");
    // isHidden tells whether the row itself was hidden. The dialog has already closed when
    // ChooseRecordColumns gets here, so isVisible would be false even for a row that was in use.
    if (Row && Unit && !Row->isHidden()) {
        const std::string Text = Unit->currentText().trimmed().toStdString();
        if (Text != AsGivenUnit)
            X.Unit = Text;
    }
    return X;
}

// An installed chooser that takes an x choice goes first, then the plain one, then the dialog. The
// choosers are handed Chosen as it comes in, while the dialog starts from its own suggestion. When
// the dialog is cancelled or asks for the listed tables, Chosen and X are left as they were.
TColumnChoice ChooseRecordColumns(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen,
                                  TRecordXChoice *X)
{
    if (InstalledXChooser()) {
        // Gives the chooser something to write to when the caller does not want the x choice.
        TRecordXChoice Ignored;
        return InstalledXChooser()(Parent, Record, Chosen, X ? *X : Ignored);
    }
    if (InstalledChooser())
        return InstalledChooser()(Parent, Record, Chosen);
    QDialog *Dialog = NewRecordColumnsDialog(Parent, Record, PreselectedRecordColumns(Record));
    const int Result = Dialog->exec();
    if (Result == QDialog::Accepted) {
        Chosen = CheckedRecordColumns(Dialog);
        if (X)
            *X = RecordXChoiceOf(Dialog);
    }
    // Deleted here, after its widgets have been read, as a parent would otherwise keep every
    // dialog until it goes itself.
    delete Dialog;
    if (Result == LoadListedResult)
        return TColumnChoice::LoadListed;
    // Accepting with no column checked counts as cancelled, so Chosen is not empty when the
    // dialog's answer is Chosen.
    return Result == QDialog::Accepted && !Chosen.empty() ? TColumnChoice::Chosen : TColumnChoice::Cancelled;
}

// Puts a chooser in place of the dialog and hands back the one before it, so that the caller can
// restore it later. Setting an empty one lets the plain chooser or the dialog answer again.
TRecordColumnXChooser SetRecordColumnXChooser(TRecordColumnXChooser Chooser)
{
    TRecordColumnXChooser Previous = std::move(InstalledXChooser());
    InstalledXChooser() = std::move(Chooser);
    return Previous;
}

// Works in the same way for the plain chooser, which is asked only while no chooser with an x
// choice is installed.
TRecordColumnChooser SetRecordColumnChooser(TRecordColumnChooser Chooser)
{
    TRecordColumnChooser Previous = std::move(InstalledChooser());
    InstalledChooser() = std::move(Chooser);
    return Previous;
}
