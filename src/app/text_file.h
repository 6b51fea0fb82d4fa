#pragma once
// Line-oriented UTF-8 text files: the settings, history and device-set files.
// Any thread; no state.

#include <QFileDevice>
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

// True when the bytes (after an optional byte order mark) are valid UTF-8.
bool isValidUtf8(const QByteArray& bytes);

// The lines of bytes that may not be UTF-8, decoded as well as can be: UTF-8
// when valid, else Shift-JIS when they are valid Shift-JIS (the usual encoding
// of Japanese tools), else UTF-8 with replacement characters.
QStringList splitLinesBestEffort(const QByteArray& bytes);

// How reading a file went.
enum class ReadStatus {
    Missing,     // no file of that name: not an error, the caller keeps its defaults
    Read,        // read whole and valid UTF-8
    Unreadable,  // exists but could not be read (permissions, I/O error, a folder)
    NotUtf8,     // read, but not valid UTF-8: the lines are decoded as well as can be
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QStringList lines;
    QString reason;  // why the file is unreadable or not faithful, for the operator
    // False when the file exists but its lines are not exactly what it holds:
    // writing it back would destroy the operator's data.
    bool faithful() const { return status == ReadStatus::Missing || status == ReadStatus::Read; }
};

// The lines of a file's bytes: Read when they are valid UTF-8, else NotUtf8 with
// the lines decoded as well as can be.
ReadResult decodeFileBytes(const QByteArray& bytes);

// Reads all bytes of an open device; returns nothing on a read error.
using ByteReader = std::function<std::optional<QByteArray>(QIODevice& device)>;
std::optional<QByteArray> readAll(QIODevice& device);

// Reads the file's lines and says whether they are the file's whole, faithful content.
ReadResult readLinesChecked(const QString& path, const ByteReader& reader = readAll);

// The lines of the file, or nothing when it does not exist or cannot be read.
std::optional<QStringList> readLines(const QString& path);

// Writes `bytes` to an open device; returns false when not everything was written.
using ByteWriter = std::function<bool(QIODevice& device, const QByteArray& bytes)>;
bool writeAll(QIODevice& device, const QByteArray& bytes);
// Pushes what the program and the system still hold for the file onto the disk:
// a full disk that a buffered write did not show is reported here.
bool flushToDisk(QFileDevice& file);
// Closes the file; false when closing reported an error.
bool closeFile(QFileDevice& file);

// The steps of a safe save, each on the open temporary file. The program's own
// are the real calls; a test puts in one that fails, as a full disk does.
struct SaveSteps {
    ByteWriter write = writeAll;
    std::function<bool(QFileDevice&)> flush = flushToDisk;
    std::function<bool(QFileDevice&)> close = closeFile;
};

// Replaces the file by `bytes`: a temporary file beside it is written, flushed
// to the disk and closed, and only when all three went well is it renamed over
// the file. Otherwise the temporary file is removed and the old file is left
// exactly as it was. Returns an empty text on success, else the reason.
QString saveBytesAtomic(const QString& path, const QByteArray& bytes, const SaveSteps& steps = {});

// The same for lines in the files' form (joinLines).
QString writeLinesAtomic(const QString& path, const QStringList& lines, const SaveSteps& steps = {});

}  // namespace morvek::files
