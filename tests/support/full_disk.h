#pragma once
// Saves that meet a full disk, through the real file steps: the temporary
// file's descriptor is pointed at /dev/full just before the real flush, so the
// bytes the write step buffered find no room, as on a file system that is full.

#include <fcntl.h>
#include <unistd.h>

#include "app/text_file.h"

inline bool flushOntoFullDisk(QFileDevice& file) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) return false;
    const bool redirected = ::dup2(full, file.handle()) >= 0;
    ::close(full);
    return redirected && morvek::files::flushToDisk(file);
}

inline morvek::files::SaveSteps fullDiskSaveSteps() {
    morvek::files::SaveSteps steps;
    steps.flush = flushOntoFullDisk;
    return steps;
}
