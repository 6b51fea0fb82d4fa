// One panel per data folder: the panel takes the folder at start; a second
// panel started on a folder in use says which process holds it and ends, so
// two panels never rewrite each other's history. A panel that only watches
// takes nothing and writes nothing.

#include <cstdio>

#include "app/data_folder_lock.h"
#include "ui/dialogs.h"
#include "ui/form.h"

bool TForm2::writesFiles() const { return !dataFolderRefused_ && state_->MonitorOnly == 0; }

void TForm2::takeDataFolder() {
    using morvek::files::DataFolderLock;
    auto lock = std::make_unique<DataFolderLock>(dataDir_);
    switch (lock->take()) {
    case DataFolderLock::Status::Taken:
        dataFolderLock_ = std::move(lock);
        return;
    case DataFolderLock::Status::InUse: {
        dataFolderRefused_ = true;
        const QString owner = lock->ownerPid() > 0 ? QStringLiteral("プロセスID %1").arg(lock->ownerPid())
                                                   : QStringLiteral("プロセスID 不明");
        const QString text = QStringLiteral("データフォルダ %1 は別の MorvekPLC（%2）が使用中です。\n"
                                            "このパネルは終了します。監視だけなら --monitor-only で起動できます。")
                                 .arg(dataDir_, owner);
        std::fprintf(stderr, "MorvekPLC: %s\n", qPrintable(text));
        dialogs().showMessage(text);
        return;
    }
    case DataFolderLock::Status::Failed:
        // The folder takes no lock file (read-only, say): the panel goes on,
        // and a file it cannot write is reported when it is saved.
        std::fprintf(stderr, "MorvekPLC: cannot lock %s: %s\n", qPrintable(lock->path()), qPrintable(lock->error()));
        return;
    }
}
