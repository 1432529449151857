#include "RecordColumns.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxFileUtil.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace {

TRecordColumnChooser &InstalledChooser()
{
    static TRecordColumnChooser Chooser;
    return Chooser;
}

QString Utf8(const std::string &Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string Trimmed(const std::string &Text)
{
    const auto B = Text.find_first_not_of(" \t");
    if (B == std::string::npos)
        return {};
    const auto E = Text.find_last_not_of(" \t");
    return Text.substr(B, E - B + 1);
}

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

constexpr int RefRole = Qt::UserRole + 1;

} // namespace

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
    auto Numeric = [&Record](int T, int C) {
        if (T < 0 || T >= static_cast<int>(Record.Tables.size()))
            return false;
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        return Table.Loaded && C >= 0 && C < static_cast<int>(Table.Columns.size()) &&
               Table.Columns[static_cast<std::size_t>(C)].Numeric();
    };
    std::unordered_map<std::string, TRecordColumnRef> ByName;
    std::size_t Start = 0;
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
            const auto R1 = std::from_chars(B, B + Colon, T);
            const auto R2 = std::from_chars(B + Colon + 1, B + Item.size(), C);
            if (R1.ec == std::errc() && R1.ptr == B + Colon && R2.ec == std::errc() && R2.ptr == B + Item.size()) {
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

std::vector<TRecordColumnRef> PreselectedRecordColumns(const TRecord &Record)
{
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        if (!Table.Loaded)
            continue;
        std::vector<TRecordColumnRef> Values;
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C)
            if (Table.Columns[static_cast<std::size_t>(C)].Role == TRecordRole::Value)
                Values.push_back({T, C});
        if (Values.empty())
            continue;
        if (Values.size() <= 4)
            return Values;
        return {};
    }
    return {};
}

QDialog *NewRecordColumnsDialog(QWidget *Parent, const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen)
{
    auto *Dialog = new QDialog(Parent);
    Dialog->setObjectName("RecordColumns_Form");
    Dialog->setWindowTitle("Add record - " + Utf8(ExtractFileName(Record.FileName)));
    auto *Layout = new QVBoxLayout(Dialog);

    // What the record is: its title, site, citation and DOI, and the format read.
    QString About;
    auto Line = [&About](const char *Label, const std::string &Value) {
        if (Value.empty())
            return;
        About += QStringLiteral("<b>%1</b> %2<br>").arg(QString::fromLatin1(Label), Utf8(Value).toHtmlEscaped());
    };
    Line("Title:", Record.Title);
    Line("Site:", Record.Site);
    if (!std::isnan(Record.Latitude) && !std::isnan(Record.Longitude))
        Line("Coordinates:", ShortNumber(Record.Latitude) + "\u00B0 N, " + ShortNumber(Record.Longitude) + "\u00B0 E");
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
        QObject::connect(Load, &QPushButton::clicked, Dialog, [Dialog] { Dialog->done(LoadListedResult); });
    }
    Layout->addWidget(Buttons);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    // "Add" needs a column checked.
    auto Update = [Dialog, Buttons] {
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(!CheckedRecordColumns(Dialog).empty());
    };
    QObject::connect(Tree, &QTreeWidget::itemChanged, Dialog, Update);
    Update();
    Dialog->resize(std::max(640, Tree->header()->length() + 60), 480);
    return Dialog;
}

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

TColumnChoice ChooseRecordColumns(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen)
{
    if (InstalledChooser())
        return InstalledChooser()(Parent, Record, Chosen);
    QDialog *Dialog = NewRecordColumnsDialog(Parent, Record, PreselectedRecordColumns(Record));
    const int Result = Dialog->exec();
    if (Result == QDialog::Accepted)
        Chosen = CheckedRecordColumns(Dialog);
    delete Dialog;
    if (Result == LoadListedResult)
        return TColumnChoice::LoadListed;
    return Result == QDialog::Accepted && !Chosen.empty() ? TColumnChoice::Chosen : TColumnChoice::Cancelled;
}

TRecordColumnChooser SetRecordColumnChooser(TRecordColumnChooser Chooser)
{
    TRecordColumnChooser Previous = std::move(InstalledChooser());
    InstalledChooser() = std::move(Chooser);
    return Previous;
}
