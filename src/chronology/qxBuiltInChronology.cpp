/*
 * Finds a carried chronology by name and core, parses its resource table on first use and hands
 * the same object to later callers. The cache lives as long as the program and is keyed by
 * resource path, so each core has its own entry.
 */
#include "qxBuiltInChronology.h"

#include "qxCommon.h"

#include <QFile>

#include <map>
#include <mutex>

std::vector<std::string> BuiltInChronologyNames()
{
    return {"AICC2023"};
}

std::string BuiltInChronologyPath(std::string_view Name, TCore Core)
{
    return ":/chronology/" + AsciiLowerCase(Name) + "/" + CoreCode(Core) + ".tsv";
}

std::shared_ptr<const TChronology> BuiltInChronology(std::string_view Name, TCore Core)
{
    // The listed spelling, not the caller's, goes into the chronology's name, so "aicc2023" and
    // "AICC2023" give the same result.
    std::string Canonical;
    for (const std::string &N : BuiltInChronologyNames())
        if (SameTextAscii(N, Name))
            Canonical = N;
    if (Canonical.empty())
        throw EChronologyError("no built-in chronology named \"" + std::string(Name) + "\" (there is AICC2023)");

    static std::mutex Lock;
    static std::map<std::string, std::shared_ptr<const TChronology>> Cache;
    const std::string Path = BuiltInChronologyPath(Canonical, Core);
    // Held through the parsing too, so two threads asking for one table cannot both read it. If
    // reading throws, the slot stays empty and the next call tries again.
    const std::lock_guard<std::mutex> Guard(Lock);
    auto &Slot = Cache[Path];
    if (!Slot) {
        QFile File(QString::fromStdString(Path));
        if (!File.open(QIODevice::ReadOnly))
            throw EChronologyError(Path + ": the built-in table is missing from the program");
        const QByteArray Bytes = File.readAll();
        auto C = std::make_shared<TChronology>(
            ReadChronologyText(Path, std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size()))));
        C->SetName(Canonical + " " + CoreName(Core));
        Slot = std::move(C);
    }
    return Slot;
}
