#pragma once
// Line-oriented UTF-8 text files: the settings, history and device-set files.
// Any thread; no state.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace morvek::files {

// Splits file bytes into lines: an optional UTF-8 byte order mark is dropped,
// CR LF, LF and CR all end a line, and a final line break adds no empty line.
QStringList splitLines(const QByteArray& bytes);

// The bytes written for `lines`: byte order mark, UTF-8, every line ended by CR LF.
QByteArray joinLines(const QStringList& lines);

// The lines of the file, or nothing when it does not exist or cannot be read.
std::optional<QStringList> readLines(const QString& path);

// Writes `bytes` to an open device; returns false when not everything was written.
using ByteWriter = std::function<bool(QIODevice& device, const QByteArray& bytes)>;
bool writeAll(QIODevice& device, const QByteArray& bytes);

// Replaces the file by `lines` atomically: a temporary file beside the target is
// written, flushed and renamed over it, so a failure at any point leaves the old
// file as it was. Returns an empty text on success, else the reason.
QString writeLinesAtomic(const QString& path, const QStringList& lines,
                         const ByteWriter& writer = writeAll);

}  // namespace morvek::files
