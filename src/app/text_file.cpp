#include "app/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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

QString writeLinesAtomic(const QString& path, const QStringList& lines, const ByteWriter& writer) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (!writer(file, joinLines(lines))) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("write failed") : reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace morvek::files
