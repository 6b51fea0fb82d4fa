#pragma once
// The data folder belongs to one panel at a time: two panels writing the same
// history file drop each other's lines. The panel that takes the folder holds
// a lock file in it until it ends; a lock left by a process that no longer runs
// is taken over. Window thread; touches the file system.

#include <QLockFile>
#include <QString>

namespace morvek::files {

inline constexpr char kDataFolderLockName[] = "MorvekPLC.lock";

class DataFolderLock {
public:
    explicit DataFolderLock(const QString& folder);
    // Releases the folder when it was taken.
    ~DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Status { Taken, InUse, Failed };
    // Tries once, without waiting.
    Status take();
    // After InUse: the process id of the panel that holds the folder (0 when
    // its lock does not say) and its computer's name.
    qint64 ownerPid() const { return ownerPid_; }
    QString ownerHost() const { return ownerHost_; }
    // After Failed: why the lock file could not be made.
    QString error() const { return error_; }
    QString path() const { return path_; }

private:
    QString path_;
    QLockFile lock_;
    qint64 ownerPid_ = 0;
    QString ownerHost_;
    QString error_;
};

}  // namespace morvek::files
