#include "app/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace morvek::files {

namespace {
// Whether a file can be made in the folder. Permission bits do not say it
// everywhere (access lists, read-only mounts), so a file is made and removed.
bool takesNewFiles(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".morvek-write-check-XXXXXX")));
    return probe.open();
}
}  // namespace

DataFolder chooseDataFolder(const QString& executableFolder, const QString& perUserFolder) {
    if (takesNewFiles(executableFolder)) return {executableFolder, false, false};
    DataFolder folder{perUserFolder, true, false};
    if (!QFileInfo(perUserFolder).isDir()) folder.created = QDir().mkpath(perUserFolder);
    return folder;
}

DataFolder dataFolder() {
    return chooseDataFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString settingsFilePath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("FMorvekPLC1.txt")); }
QString historyFilePath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("FMorvekPLC2.txt")); }

}  // namespace morvek::files
