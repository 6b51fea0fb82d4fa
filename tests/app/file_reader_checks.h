#pragma once
// What must hold for any bytes found in a settings or history file: the reader
// never fails, its lines carry no line break, a faithful read is exactly the
// file's lines, what the panel writes back reads back the same, and the
// settings written at shutdown keep every item that was read. Shared by the
// fuzz test in the suite and the libFuzzer target.

#include <QString>
#include <QStringList>
#include <string>

#include "app/memo_text.h"
#include "app/settings_file.h"
#include "app/text_file.h"

namespace morvek::test {

// Empty when every property holds, else the first one that failed.
inline std::string startupFileFault(const QByteArray& bytes) {
    using files::ReadStatus;
    const files::ReadResult read = files::decodeFileBytes(bytes);
    const bool utf8 = files::isValidUtf8(bytes);
    if ((read.status == ReadStatus::Read) != utf8) return "status disagrees with the UTF-8 check";
    if (read.status != ReadStatus::Read && read.status != ReadStatus::NotUtf8) return "bytes read as missing";
    if (read.faithful() != utf8) return "a file that is not UTF-8 counts as faithful";
    for (const QString& line : read.lines)
        if (line.contains(u'\r') || line.contains(u'\n')) return "a line holds a line break";
    if (utf8 && read.lines != files::splitLines(bytes)) return "faithful lines differ from the plain split";

    const QByteArray written = files::joinLines(read.lines);
    if (!files::isValidUtf8(written)) return "written lines are not UTF-8";
    const files::ReadResult again = files::decodeFileBytes(written);
    if (again.status != ReadStatus::Read || again.lines != read.lines) return "written lines do not read back";

    const QString memo = memo::textForLines(read.lines);
    if (QString(memo).replace(QChar(QChar::LineSeparator), u'\n') != read.lines.join(u'\n'))
        return "memo text differs from the lines";

    const settings::Settings first = settings::parse(read.lines);
    settings::Snapshot snapshot;
    snapshot.host = first.host.value_or(QString());
    snapshot.port = first.port.value_or(QString());
    snapshot.tcp = first.tcp.value_or(false);
    snapshot.makerCode = first.makerCode.value_or(QString());
    snapshot.startDevice = first.startDevice.value_or(QString());
    for (int n = 1; n <= RowCount; ++n) snapshot.rows[n] = first.rows[n].value_or(QString());
    const QStringList composed = settings::compose(snapshot);
    if (composed.size() != settings::kLineCount) return "settings are not 21 lines";
    const settings::Settings second = settings::parse(files::decodeFileBytes(files::joinLines(composed)).lines);
    if (second.host != first.host || second.port != first.port || second.makerCode != first.makerCode ||
        second.startDevice != first.startDevice || second.tcp != first.tcp.value_or(false))
        return "settings written back differ from those read";
    for (int n = 1; n <= RowCount; ++n)
        if (second.rows[n] != first.rows[n]) return "a row device written back differs from the one read";
    return {};
}

}  // namespace morvek::test
