#include "qxTextTable.h"

#include "qxRecordCells.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

TCellTable::TCellTable(std::size_t Columns, std::size_t RowsHint, const TCellRules &Rules) : Cols(Columns), Rules(Rules)
{
    // The pages of large column buffers are made present on a thread of their own while
    // this one reads the rows: new memory costs a fault on each page, and on a virtual
    // machine the host's first touch of a page is dear; the reader, working front to back,
    // mostly finds its pages ready. They are made present a step ahead of the rows, not all
    // at once: the reader may be giving back the text it has read, and the rows may be
    // fewer than the hint.
    std::size_t Bytes = 0;
    for (TColumnCells &C : Cols) {
        C.Values.reserve(RowsHint);
        AdviseLargeBuffer(C.Values.data(), C.Values.capacity() * sizeof(double), false);
        Bytes += C.Values.capacity() * sizeof(double);
    }
    std::vector<double *> Buffers;
    for (TColumnCells &C : Cols)
        Buffers.push_back(C.Values.data());
    const std::size_t Capacity = Cols.empty() ? 0 : Cols.front().Values.capacity();
    if (Bytes >= (std::size_t(16) << 20)) {
        StartPopulator(std::move(Buffers), Capacity);
    } else {
        for (TColumnCells &C : Cols)
            PopulateLargeBuffer(C.Values.data(), C.Values.capacity() * sizeof(double));
    }
    RowValueLines.resize(Columns / 8 + 1);
    RowValues = RowValueLines.front().Values;
    for (const std::string &T : this->Rules.MissingTokens) {
        double V;
        if (ParseNumberCell(T, V) && !std::isnan(V))
            MissingNumbers.push_back(V);
    }
}

TCellTable::TCellTable(TCellTable &Main, std::size_t FirstRow)
    : Cols(Main.Cols.size()), Rules(Main.Rules), MissingNumbers(Main.MissingNumbers), Into(&Main), IntoRow(FirstRow)
{
    RowValueLines.resize(Cols.size() / 8 + 1);
    RowValues = RowValueLines.front().Values;
    std::size_t Room = std::numeric_limits<std::size_t>::max();
    for (const TColumnCells &C : Main.Cols)
        Room = std::min(Room, C.Values.capacity() > FirstRow ? C.Values.capacity() - FirstRow : 0);
    if (Cols.empty() || Room == 0) {
        Into = nullptr;
        return;
    }
    IntoRoom = Room;
    std::vector<double *> Buffers;
    for (std::size_t I = 0; I < Cols.size(); ++I) {
        Cols[I].Out = Main.Cols[I].Values.data() + FirstRow;
        Buffers.push_back(Cols[I].Out);
    }
    if (Room * Cols.size() * sizeof(double) >= (std::size_t(16) << 20))
        StartPopulator(std::move(Buffers), Room);
}

void TCellTable::StartPopulator(std::vector<double *> Buffers, std::size_t Capacity)
{
    // The pages of large column buffers are made present on a thread of their own while
    // this one reads the rows: new memory costs a fault on each page, and on a virtual
    // machine the host's first touch of a page is dear; the reader, working front to back,
    // mostly finds its pages ready. They are made present a step ahead of the rows, not all
    // at once: the rows may be fewer than the room.
    try {
        Populator = std::thread([this, Buffers = std::move(Buffers), Capacity] {
            constexpr std::size_t StepRows = std::size_t(1) << 18; // 2 MB of each column
            constexpr std::size_t AheadRows = std::size_t(1) << 20;
            for (std::size_t Row = 0; Row < Capacity; Row += StepRows) {
                while (!StopPopulating.load(std::memory_order_relaxed) &&
                       Row > RowsAdded.load(std::memory_order_relaxed) + AheadRows)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (StopPopulating.load(std::memory_order_relaxed))
                    return;
                const std::size_t Rows = std::min(StepRows, Capacity - Row);
                for (double *Data : Buffers)
                    PopulateLargeBuffer(Data + Row, Rows * sizeof(double));
            }
        });
    } catch (const std::system_error &) {
        // The rows fault their pages in as they are written.
    }
}

void TCellTable::LeaveMainRoom()
{
    JoinPopulator();
    for (TColumnCells &C : Cols) {
        C.Values.reserve(RowCount + RowCount / 2 + 1024);
        C.Values.assign(C.Out, C.Out + RowCount);
        C.Out = nullptr;
    }
    Into = nullptr;
}

bool TCellTable::IsMissingToken(std::string_view Trimmed) const
{
    if (Trimmed.empty())
        return true;
    for (const std::string &T : Rules.MissingTokens)
        if (Trimmed == T)
            return true;
    double V;
    return !MissingNumbers.empty() && ParseNumberCell(Trimmed, V) && MissingNumber(V);
}

void TCellTable::AddOtherCell(TColumnCells &C, std::string_view Cell)
{
    const std::string_view T = TrimBlanks(Cell);
    double V;
    if (IsMissingToken(T)) {
        Put(C, NAN);
        ++C.Missing;
        return;
    }
    if (ParseNumberCell(T, V) || (Rules.GroupedThousands && ParseGroupedNumber(T, V)) ||
        (Rules.DecimalComma && ParseDecimalCommaNumber(T, V))) {
        if (std::isnan(V) || MissingNumber(V)) {
            Put(C, NAN);
            ++C.Missing;
        } else if (std::isinf(V)) {
            Put(C, NAN);
            ++C.Missing;
            if (C.NonFinite++ == 0)
                C.FirstNonFinite = std::string(T.substr(0, 40));
        } else {
            Put(C, V);
            ++C.Numbers;
        }
        return;
    }
    Put(C, NAN);
    if (C.Words++ == 0)
        C.FirstWord = std::string(T.substr(0, 40));
}

void TCellTable::Append(TCellTable &Later)
{
    JoinPopulator();
    Later.JoinPopulator();
    const bool InPlace = Later.Into == this;
    if (InPlace && RowCount > Later.IntoRow)
        throw std::logic_error("a table read more rows than the room before the next table's rows");
    for (std::size_t I = 0; I < Cols.size() && I < Later.Cols.size(); ++I) {
        TColumnCells &C = Cols[I];
        TColumnCells &L = Later.Cols[I];
        if (InPlace) {
            // Later's rows lie in this column's room from Later.IntoRow on: they are moved
            // down to follow this table's rows where there are fewer of those than lines
            // before Later's, and are then the column's rows as they lie (a resize of the
            // column writes nothing).
            double *const Rows = C.Values.data();
            const std::size_t Mine = C.Values.size();
            if (Mine < Later.IntoRow)
                std::memmove(Rows + Mine, Rows + Later.IntoRow, Later.RowCount * sizeof(double));
            C.Values.resize(Mine + Later.RowCount);
            L.Out = nullptr;
        } else {
            C.Values.insert(C.Values.end(), L.Values.begin(), L.Values.end());
        }
        TColumnValues().swap(L.Values);
        if (C.Words == 0)
            C.FirstWord = std::move(L.FirstWord);
        if (C.NonFinite == 0)
            C.FirstNonFinite = std::move(L.FirstNonFinite);
        C.NonFinite += L.NonFinite;
        L.NonFinite = 0;
        C.Numbers += L.Numbers;
        C.Words += L.Words;
        C.Missing += L.Missing;
        L.Numbers = L.Words = L.Missing = 0;
    }
    Later.Into = nullptr;
    RowCount += Later.RowCount;
    LongRows += Later.LongRows;
    ShortRows += Later.ShortRows;
    Later.RowCount = Later.LongRows = Later.ShortRows = 0;
}

void TCellTable::DecideTextColumns(const std::vector<char> &DeclaredText)
{
    for (std::size_t I = 0; I < Cols.size(); ++I) {
        TColumnCells &C = Cols[I];
        C.DeclaredText = I < DeclaredText.size() && DeclaredText[I];
        if (IsTextColumn(C.Words, C.Numbers, C.DeclaredText, false))
            C.Text = true;
        if (C.Text) {
            TColumnValues().swap(C.Values);
            C.Texts.reserve(RowCount);
        }
    }
}

void TCellTable::DecideTextColumnsByHints(const std::vector<char> &Hints)
{
    for (std::size_t I = 0; I < Cols.size(); ++I) {
        TColumnCells &C = Cols[I];
        const bool Hint = I < Hints.size() && Hints[I];
        if (IsTextColumn(C.Words, C.Numbers, false, Hint)) {
            C.Text = true;
            TColumnValues().swap(C.Values);
            C.Texts.reserve(RowCount);
        }
    }
}

bool TCellTable::NeedsTexts() const
{
    return std::any_of(Cols.begin(), Cols.end(), [](const TColumnCells &C) { return C.Text; });
}

TCellTable::~TCellTable()
{
    JoinPopulator();
}

void TCellTable::JoinPopulator()
{
    StopPopulating.store(true, std::memory_order_relaxed);
    if (Populator.joinable())
        Populator.join();
}

void TCellTable::Finish(TRecordTable &Table, std::vector<std::string> &Notes, const std::string &Where)
{
    JoinPopulator();
    const std::string In = Where.empty() ? std::string() : " of " + Where;
    Table.Rows = RowCount;
    for (std::size_t I = 0; I < Cols.size() && I < Table.Columns.size(); ++I) {
        TColumnCells &C = Cols[I];
        TRecordColumn &Out = Table.Columns[I];
        // A column without a name is named by its place, as MakeColumnNamesUnique does later.
        const std::string Column = "column " + (Out.Name.empty() ? std::to_string(I + 1) : Out.Name);
        if (C.Text) {
            Out.Role = TRecordRole::Text;
            Out.Texts = std::move(C.Texts);
            Out.Values.clear();
            if (!C.DeclaredText && C.Numbers > 0)
                Notes.push_back(Column + In + " is read as text: " + std::to_string(C.Words) +
                                " of its cells are not numbers");
            continue;
        }
        Out.Values = std::move(C.Values);
        if (Out.Role == TRecordRole::Text)
            Out.Role = TRecordRole::Value;
        if (C.DeclaredText)
            Notes.push_back(Column + In + " is declared as text but holds numbers: read as numbers");
        if (C.Words > 0)
            Notes.push_back(Column + In + ": " + std::to_string(C.Words) + (C.Words == 1 ? " cell is" : " cells are") +
                            " not a number (such as \"" + C.FirstWord + "\") and read as missing");
        if (C.NonFinite > 0)
            Notes.push_back(Column + In + ": " + std::to_string(C.NonFinite) +
                            (C.NonFinite == 1 ? " cell is" : " cells are") + " infinite (such as \"" +
                            C.FirstNonFinite + "\") and read as missing");
    }
    if (LongRows > 0)
        Notes.push_back(std::to_string(LongRows) + (LongRows == 1 ? " row" : " rows") + In +
                        (LongRows == 1 ? " has" : " have") +
                        " more cells than there are column names: the cells past the last column are left out");
}

void MakeColumnNamesUnique(TRecordTable &Table)
{
    for (std::size_t I = 0; I < Table.Columns.size(); ++I)
        if (Table.Columns[I].Name.empty())
            Table.Columns[I].Name = "column " + std::to_string(I + 1);
    // One rule for every format: the first of a repeated name keeps it, the others get " #2",
    // " #3", ...
    MakeColumnNamesUnique(Table.Columns);
}
