// A scratch folder holding the program's four sample data files and any files a test adds;
// the process works in it while it lives.
#pragma once

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <string>
#include <utility>

struct TSampleFolder {
    QTemporaryDir Dir;
    QString Old = QDir::currentPath();
    explicit TSampleFolder(std::initializer_list<std::pair<const char *, const char *>> Files = {})
    {
        for (const char *Name : {"vostok_icecore_co2.txt", "vostok_icecore_deutnat.txt", "vostok_icecore_dustnat.txt",
                                 "Greenland_volcano.txt"})
            QFile::copy(QStringLiteral(ICECORE_SOURCE_DIR "/data/") + Name, Dir.filePath(Name));
        for (const auto &[Name, Text] : Files)
            testutil::WriteFile(Dir.filePath(Name), Text);
        QDir::setCurrent(Dir.path());
    }
    ~TSampleFolder() { QDir::setCurrent(Old); }
    TSampleFolder(const TSampleFolder &) = delete;
    TSampleFolder &operator=(const TSampleFolder &) = delete;
    std::string Path(const char *Name) const { return Dir.filePath(Name).toStdString(); }
};
