/*
 * Maps the settings file's lines to optional items and back, in one fixed order, and picks each
 * maker's start device.
 */
#include "app/settings_file.h"

namespace morvek::settings {

namespace {
// Lines count from 1; a missing or empty line gives nothing.
std::optional<QString> nonEmptyLine(const QStringList& lines, int lineNumber) {
    if (lineNumber > lines.size()) return std::nullopt;
    const QString& line = lines.at(lineNumber - 1);
    if (line.isEmpty()) return std::nullopt;
    return line;
}
}  // namespace

Settings parse(const QStringList& lines) {
    Settings s;
    s.host = nonEmptyLine(lines, 1);
    s.port = nonEmptyLine(lines, 2);
    if (lines.size() >= 3) s.tcp = lines.at(2) == kTcpOn;
    s.makerCode = nonEmptyLine(lines, 4);
    s.startDevice = nonEmptyLine(lines, 5);
    for (int n = 1; n <= RowCount; ++n) s.rows[n] = nonEmptyLine(lines, 5 + n);
    s.formatLine = nonEmptyLine(lines, kFormatLine);
    return s;
}

QStringList compose(const Snapshot& snapshot) {
    QStringList lines;
    lines << snapshot.host << snapshot.port << (snapshot.tcp ? kTcpOn : kTcpOff) << snapshot.makerCode
          << snapshot.startDevice;
    for (int n = 1; n <= RowCount; ++n) lines << snapshot.rows[n];
    if (!snapshot.formatLine.isEmpty()) lines << snapshot.formatLine;
    return lines;
}

// Maker BK with start device D100 gives X0, D100 and 0.
StartDevices startDevicesFor(const QString& startDevice, const QString& makerCode) {
    const QString mcDefault = QStringLiteral("X0");
    return {makerCode == u"BM" ? startDevice : mcDefault, makerCode == u"BK" ? startDevice : mcDefault,
            makerCode == u"BO" ? startDevice : QStringLiteral("0")};
}

}  // namespace morvek::settings
