#include "app/text_file.h"

#include <QFile>
#include <QSaveFile>

namespace morvek::files {

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);
}

QStringList splitLines(const QByteArray& bytes) {
    QByteArray body = bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes;
    const QString text = QString::fromUtf8(body);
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

QByteArray joinLines(const QStringList& lines) {
    QByteArray out = kByteOrderMark;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return splitLines(file.readAll());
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
