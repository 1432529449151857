// Helpers the archive readers' tests share: where the published files and the fixtures are,
// a file's text as the readers are given it, and a record's tables, columns and notes as lists.
#pragma once

#include "qxRecord.h"
#include "qxRecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace recordtest {

// The published archive folder that holds Sub: $ICECORE_ARCHIVE_DATA, else the one beside
// the sources; empty when neither does.
inline QString ArchiveDir(const QString &Sub)
{
    QStringList Candidates;
    if (const char *Env = std::getenv("ICECORE_ARCHIVE_DATA"))
        Candidates << QString::fromLocal8Bit(Env);
    Candidates << QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/archive");
    for (const QString &C : Candidates)
        if (QFileInfo::exists(C + "/" + Sub))
            return QDir(C).absolutePath();
    return {};
}

// A small fixture of the records' tests, by file name.
inline QString Fixture(const QString &Name)
{
    return QStringLiteral(ICECORE_FIXTURES_DIR "/records/") + Name;
}

// The file's text as the readers are given it: UTF-8, without a byte order mark.
inline std::string FileText(const QString &Path)
{
    const std::string Bytes = ReadRecordBytes(Path.toStdString());
    std::string_view Raw = Bytes;
    if (Raw.substr(0, 3) == "\xEF\xBB\xBF")
        Raw.remove_prefix(3);
    return RecordTextToUtf8(Raw);
}

// The column of the table named Name, or null.
inline const TRecordColumn *FindColumn(const TRecordTable &Table, const QString &Name)
{
    for (const TRecordColumn &C : Table.Columns)
        if (QString::fromStdString(C.Name) == Name)
            return &C;
    return nullptr;
}

// The smallest value of the column that is not NaN; NaN when it has none.
inline double MinOf(const TRecordColumn &C)
{
    double M = NAN;
    for (const double V : C.Values)
        if (!std::isnan(V) && !(M <= V))
            M = V;
    return M;
}

// The largest value of the column that is not NaN; NaN when it has none.
inline double MaxOf(const TRecordColumn &C)
{
    double M = NAN;
    for (const double V : C.Values)
        if (!std::isnan(V) && !(M >= V))
            M = V;
    return M;
}

// Each item's text, in order.
template <class TItems, class TText> QStringList Listed(const TItems &Items, TText Text)
{
    QStringList Out;
    for (const auto &Item : Items)
        Out << Text(Item);
    return Out;
}

// The names of the table's columns, in order.
inline QStringList Names(const TRecordTable &T)
{
    return Listed(T.Columns, [](const TRecordColumn &C) { return QString::fromStdString(C.Name); });
}

// The units of the table's columns, in order.
inline QStringList Units(const TRecordTable &T)
{
    return Listed(T.Columns, [](const TRecordColumn &C) { return QString::fromStdString(C.Unit); });
}

// The roles of the table's columns by their names, in order.
inline QStringList Roles(const TRecordTable &T)
{
    return Listed(T.Columns, [](const TRecordColumn &C) { return QString(RoleName(C.Role)); });
}

// The names of the record's tables, in order.
inline QStringList TableNames(const TRecord &R)
{
    return Listed(R.Tables, [](const TRecordTable &T) { return QString::fromStdString(T.Name); });
}

// The kinds of the record's tables, " (listed)" after those not loaded.
inline QStringList TableKinds(const TRecord &R)
{
    return Listed(R.Tables,
                  [](const TRecordTable &T) { return QString::fromStdString(T.Kind) + (T.Loaded ? "" : " (listed)"); });
}

// The record's notes, one a line.
inline QString AllNotes(const TRecord &R)
{
    return Listed(R.Notes, [](const std::string &N) { return QString::fromStdString(N); }).join('\n');
}

// Whether any of the record's notes holds Part.
inline bool AnyNoteHas(const TRecord &R, const QString &Part)
{
    return std::any_of(R.Notes.begin(), R.Notes.end(),
                       [&](const std::string &N) { return QString::fromStdString(N).contains(Part); });
}

// The message of the ERecordError that Read throws; none when it throws none.
template <class TRead> std::optional<QString> ErrorOf(TRead Read)
{
    try {
        Read();
    } catch (const ERecordError &E) {
        return QString::fromUtf8(E.what());
    }
    return std::nullopt;
}

} // namespace recordtest
