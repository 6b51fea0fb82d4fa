#include "app/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace morvek::files {

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);

QByteArray withoutByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes;
}

QStringList splitText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

// Decodes strictly; nothing when the bytes are not valid in that encoding.
// The decoders are stateless, so a sequence cut off at the end is an error too.
std::optional<QString> decodeStrict(QStringDecoder& decoder, const QByteArray& bytes) {
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// The one byte order mark a file may start with is removed before decoding;
// the decoder keeps any further one as a character, so what is written reads
// back the same.
constexpr auto kUtf8Flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, kUtf8Flags);
    return decodeStrict(decoder, bytes);
}

// Invalid sequences become replacement characters.
QString decodeUtf8Lenient(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, kUtf8Flags);
    return decoder.decode(bytes);
}

// A fresh converter each time: a reused one keeps the error of earlier bytes.
std::optional<QString> decodeShiftJisStrict(const QByteArray& bytes) {
    QStringDecoder decoder("Shift_JIS", QStringDecoder::Flag::Stateless);
    return decodeStrict(decoder, bytes);
}
}  // namespace

QStringList splitLines(const QByteArray& bytes) { return splitText(decodeUtf8Lenient(withoutByteOrderMark(bytes))); }

bool isValidUtf8(const QByteArray& bytes) {
    return decodeUtf8Strict(withoutByteOrderMark(bytes)).has_value();
}

QStringList splitLinesBestEffort(const QByteArray& bytes) {
    const QByteArray body = withoutByteOrderMark(bytes);
    if (auto text = decodeUtf8Strict(body)) return splitText(*text);
    if (auto text = decodeShiftJisStrict(body)) return splitText(*text);
    return splitText(decodeUtf8Lenient(body));
}

QByteArray joinLines(const QStringList& lines) {
    QByteArray out = kByteOrderMark;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

ReadResult decodeFileBytes(const QByteArray& bytes) {
    ReadResult result;
    if (isValidUtf8(bytes)) {
        result.status = ReadStatus::Read;
        result.lines = splitLines(bytes);
    } else {
        result.status = ReadStatus::NotUtf8;
        result.lines = splitLinesBestEffort(bytes);
        result.reason = QStringLiteral("not UTF-8 text");
    }
    return result;
}

std::optional<QByteArray> readAll(QIODevice& device) {
    QByteArray bytes = device.readAll();
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

ReadResult readLinesChecked(const QString& path, const ByteReader& reader) {
    ReadResult result;
    const QFileInfo info(path);
    // A dangling link is a file that exists but cannot be read, not a missing one.
    if (!info.exists() && !info.isSymLink()) return result;
    // Only a regular file is read: a folder cannot be, and a pipe or device
    // could block start-up for good.
    if (!info.isFile()) {
        result.status = ReadStatus::Unreadable;
        result.reason = info.isDir() ? QStringLiteral("a folder has this name") : QStringLiteral("not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    const std::optional<QByteArray> bytes = reader(file);
    if (!bytes) {
        result.status = ReadStatus::Unreadable;
        result.reason = file.errorString().isEmpty() ? QStringLiteral("read failed") : file.errorString();
        return result;
    }
    return decodeFileBytes(*bytes);
}

std::optional<QStringList> readLines(const QString& path) {
    ReadResult result = readLinesChecked(path);
    if (result.status == ReadStatus::Missing || result.status == ReadStatus::Unreadable) return std::nullopt;
    return std::move(result.lines);
}

bool writeAll(QIODevice& device, const QByteArray& bytes) {
    return device.write(bytes) == bytes.size();
}

bool flushToDisk(QFileDevice& file) {
    if (!file.flush()) return false;
    const int fd = file.handle();
    if (fd < 0) return false;
#ifdef Q_OS_WIN
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

bool closeFile(QFileDevice& file) {
    file.close();
    return file.error() == QFileDevice::NoError;
}

namespace {
// The file a save replaces: a link is followed, so the link itself stays.
QString saveTarget(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// Renames over an existing file in one step.
bool replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// After a rename the folder's entry is pushed to the disk too, so a power cut
// right after a save finds the new file. A failure here loses nothing: the
// file holds the new bytes and the rename is done.
void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

QString reasonOf(const QFileDevice& file, const char* fallback) {
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    if (!reason.isEmpty()) return reason;
    if (errno != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromLatin1(fallback);
}
}  // namespace

QString saveBytesAtomic(const QString& path, const QByteArray& bytes, const SaveSteps& steps) {
    const QString target = saveTarget(path);
    const QFileInfo targetInfo(target);
    QTemporaryFile file(targetInfo.absoluteDir().filePath(targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open()) return file.errorString();
    const QString temporary = file.fileName();
    // The new file keeps the old one's permissions; a new one is readable by all.
    file.setPermissions(targetInfo.exists() ? targetInfo.permissions()
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString failure;
    errno = 0;
    if (!steps.write(file, bytes)) failure = reasonOf(file, "write failed");
    else if (!steps.flush(file)) failure = reasonOf(file, "flush failed");
    else if (!steps.close(file)) failure = reasonOf(file, "close failed");
    else if (!replaceFile(temporary, target)) failure = reasonOf(file, "rename failed");
    if (!failure.isEmpty()) {
        file.close();
        QFile::remove(temporary);
        return failure;
    }
    syncFolder(targetInfo.absolutePath());
    return {};
}

QString writeLinesAtomic(const QString& path, const QStringList& lines, const SaveSteps& steps) {
    return saveBytesAtomic(path, joinLines(lines), steps);
}

}  // namespace morvek::files
