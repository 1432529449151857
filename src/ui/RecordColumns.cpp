/*
 * Lets the user pick which columns of a record to chart, and what they are drawn against, in a
 * modal window built from the record's tables. ChooseRecordColumns is the way in: an installed
 * chooser answers in place of the window, otherwise NewRecordColumnsDialog builds it, exec runs
 * it, and the choices are read back from its widgets. Reading back goes through the widgets'
 * object names and the table and column numbers stored on the tree items, so builder and readers
 * must agree on both. While the window is open, one update step decides whether a unit has to be
 * asked for and whether "Add" is enabled. The two chooser slots are shared by the whole program.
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

// Holds the chooser without an x choice. It is returned by reference because
// SetRecordColumnChooser writes through it; an empty function means none is installed.
TRecordColumnChooser &InstalledChooser()
{
    static TRecordColumnChooser Chooser;
    return Chooser;
}

// Holds the chooser that also sets the x choice. ChooseRecordColumns asks this slot first, so
// while it is filled the other one is not consulted.
TRecordColumnXChooser &InstalledXChooser()
{
    static TRecordColumnXChooser Chooser;
    return Chooser;
}

// The unit choice that draws the values as they are, without a unit.
const char *const AsGivenUnit = "as given (not converted)";

// The length is passed along, so the text is not cut at a null character inside it.
QString Utf8(const std::string &Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The least and greatest value of a column, or empty texts when it has none.
std::pair<std::string, std::string> Range(const TRecordColumn &C)
{
    double Lo = 0.0, Hi = 0.0;
    if (!C.Range(Lo, Hi))
        return {};
    return {ShortNumberText(Lo), ShortNumberText(Hi)};
}

// The item data role under which a column item keeps its place in the record, as a QPoint with the
// table index in x and the column index in y. CheckedRecordColumns reads it back the same way
// round.
constexpr int RefRole = Qt::UserRole + 1;

} // namespace

// Builds the window without showing it; the caller runs and deletes it. The update step keeps a
// reference to Record, so the record must outlive the window, while Chosen is only read during
// building. A column in Chosen that cannot be charted is shown without a check box and so is not
// checked.
QDialog *NewRecordColumnsDialog(QWidget *Parent, const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen)
{
    auto *Dialog = new QDialog(Parent);
    Dialog->setObjectName("RecordColumns_Form");
    Dialog->setWindowTitle("Add record - " + Utf8(ExtractFileName(Record.FileName)));
    auto *Layout = new QVBoxLayout(Dialog);

    // What the record is: its title, site, citation and DOI, and the format read.
    QString About;
    // Adds one line to the rich text, or nothing for an empty value, so absent metadata leaves no
    // bare label.
    auto Line = [&About](const char *Label, const std::string &Value) {
        if (Value.empty())
            return;
        // The value is escaped because the label renders HTML: a title with "<" in it would
        // otherwise be taken as markup. Both texts go into one arg call, so a "%1" inside a value
        // is not replaced in turn.
        About += QStringLiteral("<b>%1</b> %2<br>").arg(QString::fromLatin1(Label), Utf8(Value).toHtmlEscaped());
    };
    Line("Title:", Record.Title);
    Line("Site:", Record.Site);
    // NaN marks a coordinate that is not given; one without the other is not shown.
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
    // With equal row heights the view need not measure each row, which matters for tables with
    // very many columns.
    Tree->setUniformRowHeights(true);
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        auto *TableItem = new QTreeWidgetItem(Tree);
        // An unnamed table is numbered from one: index 0 becomes "table 1".
        QString Title = Utf8(Table.Name.empty() ? "table " + std::to_string(T + 1) : Table.Name);
        if (!Table.Kind.empty() && Table.Kind != "data")
            Title += " (" + Utf8(Table.Kind) + ")";
        if (Table.Loaded)
            Title += QStringLiteral(", %1 rows").arg(static_cast<qulonglong>(Table.Rows));
        else
            Title += QStringLiteral(", not loaded");
        TableItem->setText(0, Title);
        TableItem->setFirstColumnSpanned(true);
        // Enabled only, so a table's heading can be opened and closed but neither checked nor
        // selected.
        TableItem->setFlags(Qt::ItemIsEnabled);
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C) {
            const TRecordColumn &Col = Table.Columns[static_cast<std::size_t>(C)];
            auto *Item = new QTreeWidgetItem(TableItem);
            Item->setText(0, Utf8(Col.Name));
            Item->setText(1, Utf8(Col.Unit));
            std::string Role = RoleName(Col.Role);
            // Only an age column whose kind is known gets the longer text, and any known kind
            // other than gas is shown as ice.
            if (Col.Role == TRecordRole::Age && Col.AgeKind != TAgeKind::Unknown)
                Role = Col.AgeKind == TAgeKind::Gas ? "age (gas)" : "age (ice)";
            Item->setText(2, Utf8(Role));
            // For a table that is only listed the four cells stay blank, since zeros would read as
            // a table without values.
            if (Table.Loaded) {
                Item->setText(3, QString::number(static_cast<qulonglong>(Col.Count())));
                Item->setText(4, QString::number(static_cast<qulonglong>(Col.Missing())));
                const auto [Lo, Hi] = Range(Col);
                Item->setText(5, Utf8(Lo));
                Item->setText(6, Utf8(Hi));
            }
            if (!Col.Description.empty())
                Item->setToolTip(0, Utf8(Col.Description));
            Item->setData(0, RefRole, QVariant::fromValue(QPoint(T, C)));
            // A column can be checked only when its table is loaded and it is numeric with at
            // least one value. The others stay in the list, greyed out, so the user sees that they
            // exist.
            const bool Chartable = Table.Loaded && Col.Numeric() && Col.Count() > 0;
            if (Chartable) {
                Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                const bool On = std::find(Chosen.begin(), Chosen.end(), TRecordColumnRef{T, C}) != Chosen.end();
                Item->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
            } else {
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
    // The item data, not the shown text, carries the choice. Empty data here gives an empty
    // X.Column, which stands for the record's own columns.
    XColumn->addItem("the record's own age and depth columns", QString());
    std::vector<std::string> XNames;
    for (const TRecordTable &Table : Record.Tables) {
        if (!Table.Loaded)
            continue;
        for (const TRecordColumn &Col : Table.Columns) {
            // A name is offered once although several tables may have it, because the choice is
            // made by name and not by table. If two tables both have "Age", the entry shows the
            // unit and role of the first.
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
    // The empty first entry is the one selected at the start, so no unit is assumed: "Add" stays
    // disabled until the user gives one when the row is shown.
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
        // Closes with a result of its own, apart from Accepted and Rejected. The checks made so
        // far are not handed on this way.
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
        // X has no unit yet at this point, so the answer names the x columns whose own unit is not
        // read for the columns now checked. It changes with the checks as well as with the x
        // column.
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
            // The same question is asked again with the typed unit filled in; nothing left over
            // means that unit is read. The "as given" text is not a unit, so it is accepted before
            // that test.
            UnitOk = Text == AsGivenUnit || (!Text.empty() && UnreadXUnits(Record, Checked, X).empty());
        }
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(!Checked.empty() && UnitOk);
    };
    // Connected only after the tree and the combo boxes are filled, so filling them does not run
    // the update for each item. The direct call below then sets the first state of the unit row
    // and the button.
    QObject::connect(Tree, &QTreeWidget::itemChanged, Dialog, Update);
    QObject::connect(XColumn, &QComboBox::currentIndexChanged, Dialog, Update);
    QObject::connect(Unit, &QComboBox::currentTextChanged, Dialog, Update);
    Update();
    // At least 640 wide, or the columns' total width plus 60: a header of 500 gives 640, one of
    // 700 gives 760.
    Dialog->resize(std::max(640, Tree->header()->length() + 60), 480);
    return Dialog;
}

// The result follows the order of the tables and their columns, not the order in which the boxes
// were checked. A dialog without the named tree gives an empty list.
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
            // The flag is tested first because columns that cannot be charted have no check box.
            if ((Item->flags() & Qt::ItemIsUserCheckable) && Item->checkState(0) == Qt::Checked) {
                const QPoint Ref = Item->data(0, RefRole).toPoint();
                Result.push_back({Ref.x(), Ref.y()});
            }
        }
    }
    return Result;
}

// An empty unit is returned both when no unit was asked for and when the values are to be drawn as
// given.
TRecordXChoice RecordXChoiceOf(const QDialog *Dialog)
{
    TRecordXChoice X;
    if (const auto *Column = Dialog->findChild<QComboBox *>("XColumn_UIComboBox"))
        X.Column = Column->currentData().toString().toStdString();
    const auto *Row = Dialog->findChild<QWidget *>("XUnitRow_UIWidget");
    const auto *Unit = Dialog->findChild<QComboBox *>("XUnit_UIComboBox");
    // Asks isHidden and not isVisible, since this is called after exec has closed the window, when
    // nothing in it is visible any more. A hidden row's text is ignored: "ka BP" picked for one x
    // column does not carry over once another column with a readable unit is chosen.
    if (Row && Unit && !Row->isHidden()) {
        const std::string Text = Unit->currentText().trimmed().toStdString();
        if (Text != AsGivenUnit)
            X.Unit = Text;
    }
    return X;
}

// Chosen and X are written by the window only when it is accepted; after a cancel or a wish to
// load the listed tables they keep what the caller passed in. An accepted window with no column
// checked counts as cancelled.
TColumnChoice ChooseRecordColumns(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen,
                                  TRecordXChoice *X)
{
    if (InstalledXChooser()) {
        // The chooser takes its x choice by reference, so a caller that passes no X gets a local
        // one, dropped on return.
        TRecordXChoice Ignored;
        return InstalledXChooser()(Parent, Record, Chosen, X ? *X : Ignored);
    }
    // This kind of chooser has no x choice to give, so X stays as the caller set it.
    if (InstalledChooser())
        return InstalledChooser()(Parent, Record, Chosen);
    QDialog *Dialog = NewRecordColumnsDialog(Parent, Record, PreselectedRecordColumns(Record));
    const int Result = Dialog->exec();
    if (Result == QDialog::Accepted) {
        Chosen = CheckedRecordColumns(Dialog);
        if (X)
            *X = RecordXChoiceOf(Dialog);
    }
    // Deleted only after the choices are read, as they live in its widgets.
    delete Dialog;
    if (Result == LoadListedResult)
        return TColumnChoice::LoadListed;
    return Result == QDialog::Accepted && !Chosen.empty() ? TColumnChoice::Chosen : TColumnChoice::Cancelled;
}

TRecordColumnXChooser SetRecordColumnXChooser(TRecordColumnXChooser Chooser)
{
    // The moved-from slot has no defined content until the next statement assigns it, so the two
    // belong together. Keeping the returned chooser lets the caller put it back later.
    TRecordColumnXChooser Previous = std::move(InstalledXChooser());
    InstalledXChooser() = std::move(Chooser);
    return Previous;
}

TRecordColumnChooser SetRecordColumnChooser(TRecordColumnChooser Chooser)
{
    TRecordColumnChooser Previous = std::move(InstalledChooser());
    InstalledChooser() = std::move(Chooser);
    return Previous;
}
