#pragma once
// The one folder of the panel's files: the settings file, the history file and
// the device sets. Any thread; touches the file system.

#include <QString>

namespace morvek::files {

struct DataFolder {
    QString path;
    bool perUser = false;  // the executable's folder was not writable
    bool created = false;  // the folder was made just now
};

// Beside the executable when that folder takes a new file; else the per-user
// folder, created when missing.
DataFolder chooseDataFolder(const QString& executableFolder, const QString& perUserFolder);

// The same for this program: its executable's folder, else Qt's per-user
// application data folder.
DataFolder dataFolder();

// The settings file and the output history file in a data folder.
QString settingsFilePath(const QString& folder);
QString historyFilePath(const QString& folder);

}  // namespace morvek::files
