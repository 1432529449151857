// Helpers shared by the test suites.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <string>

namespace testutil {

// Writes Bytes exactly as given.
inline void WriteFile(const QString &Path, const std::string &Bytes)
{
    QFile F(Path);
    QVERIFY2(F.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(Path));
    F.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
}

inline std::string ReadFile(const QString &Path)
{
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    const QByteArray B = F.readAll();
    return std::string(B.constData(), static_cast<std::size_t>(B.size()));
}

// The folder of published records, or an empty text when it is not on this machine.
// ICECORE_REAL_DATA overrides the places looked at.
inline QString RealDataDir()
{
    QStringList Candidates;
    if (const char *Env = std::getenv("ICECORE_REAL_DATA"))
        Candidates << QString::fromLocal8Bit(Env);
    Candidates << QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/real") << QStringLiteral("/work/shared/data/real");
    for (const QString &C : Candidates)
        if (QFileInfo::exists(C + "/vostok.icecore.co2"))
            return QDir(C).absolutePath();
    return {};
}

// Converts LF line ends to CR LF.
inline std::string ToCrLf(const std::string &Text)
{
    std::string Out;
    Out.reserve(Text.size() + Text.size() / 20);
    for (char C : Text) {
        if (C == '\n')
            Out += '\r';
        Out += C;
    }
    return Out;
}

} // namespace testutil
