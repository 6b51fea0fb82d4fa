#include "app/data_folder_lock.h"

#include <QDir>

namespace morvek::files {

DataFolderLock::DataFolderLock(const QString& folder)
    : path_(QDir(folder).filePath(QString::fromLatin1(kDataFolderLockName))), lock_(path_) {
    // A panel runs for days: its lock never turns stale by age, only when its
    // process is gone.
    lock_.setStaleLockTime(0);
}

DataFolderLock::Status DataFolderLock::take() {
    if (lock_.tryLock(0)) return Status::Taken;
    if (lock_.error() == QLockFile::LockFailedError) {
        QString application;
        if (!lock_.getLockInfo(&ownerPid_, &ownerHost_, &application)) ownerPid_ = 0;
        return Status::InUse;
    }
    error_ = lock_.error() == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                         : QStringLiteral("the lock file could not be made");
    return Status::Failed;
}

}  // namespace morvek::files
