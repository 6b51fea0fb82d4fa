/*
 * Writes and reads the device-set file. compose lays out the ten pages, both PLCs' settings, the
 * three switches, PLC2's rows and an optional format line, and saveFile hands those lines to the
 * atomic writer. readFile checks that the path is a regular file within the size limit and reads
 * its bytes through the given reader. parseBytes then decodes them into lines, and parseLines
 * turns the lines into a LoadedSet. Each step stops at its first failed check with an outcome,
 * which loadProblemMessage turns into the text shown to the operator.
 */
#include "input/device_set_file.h"

#include <QFile>
#include <QFileInfo>

namespace morvek::deviceset {

namespace {

const QString kPageOne = QStringLiteral("PAGE:1");

// onOff(true, "SINB") gives "SINBON", the exact text parseLines compares the switch lines against.
QString onOff(bool on, const char* word) { return QString::fromLatin1(word) + QLatin1String(on ? "ON" : "OFF"); }

// The text after the first ":", or the whole line when it has none.
QString afterColon(const QString& line) {
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? line : line.mid(colon + 1);
}

}  // namespace

QStringList compose(const DeviceSet& set) {
    QStringList lines;
    lines.reserve(kLineCount);
    for (int page = 1; page <= PageCount; ++page) {
        lines << QStringLiteral("PAGE:%1").arg(page);
        for (int row = 1; row <= RowCount; ++row) lines << QString::number(row) + u':' + set.pages[page][row];
    }
    lines << set.plc1Host << set.plc1Port << set.plc1Maker << set.plc2Host << set.plc2Port << set.plc2Maker
          << onOff(set.sinbOn, "SINB") << onOff(set.tcp1On, "TCP1") << onOff(set.tcp2On, "TCP2")
          << QStringLiteral("PLC2:");
    // With no PLC2 maker, every PLC2 row is written as "NOT", whatever plc2Rows holds.
    const bool plc2Selected = set.plc2Maker != kNoMaker;
    for (int row = 1; row <= RowCount; ++row)
        lines << QString::number(row) + u':' + (plc2Selected ? set.plc2Rows[row] : kNoMaker);
    if (!set.formatLine.isEmpty()) lines << set.formatLine;
    return lines;
}

bool isApplicablePort(const QString& line) {
    if (line.isEmpty()) return true;
    // "123456" is refused here, while "70000" passes the digit loop and is refused by the range
    // check below, as is "0".
    if (line.size() > 5) return false;
    for (QChar c : line)
        if (c < u'0' || c > u'9') return false;
    const int port = line.toInt();
    return port >= 1 && port <= 65535;
}

LoadResult parseLines(const QStringList& lines) {
    LoadResult result;
    const int count = static_cast<int>(qMin<qsizetype>(lines.size(), kLineCount));
    auto line = [&](int number) -> const QString& { return lines.at(number - 1); };
    auto has = [&](int number) { return number <= count; };

    if (has(1) && line(1) != kPageOne) {
        result.outcome = LoadOutcome::NotPageOne;
        return result;
    }
    if (count < kMinimumLineCount) {
        result.outcome = LoadOutcome::TooShort;
        return result;
    }
    // From here count is at least 173, so every line up to the PLC1 maker line exists without a
    // check.
    const QString& maker = line(kPlc1MakerLine);
    if (maker != u"BM" && maker != u"BK" && maker != u"BO" && maker != kNoMaker) {
        result.outcome = LoadOutcome::UnknownMaker;
        return result;
    }

    LoadedSet& set = result.set;
    set.lineCount = count;
    set.plc1Maker = maker;
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row) set.pages[page][row] = afterColon(line(pageRowLine(page, row)));
    set.plc1Host = line(kPlc1HostLine);
    // A port line that is not applicable leaves plc1Port without a value rather than empty.
    if (isApplicablePort(line(kPlc1PortLine))) set.plc1Port = line(kPlc1PortLine);
    if (has(kPlc2HostLine)) set.plc2Host = line(kPlc2HostLine);
    if (has(kPlc2PortLine) && isApplicablePort(line(kPlc2PortLine))) set.plc2Port = line(kPlc2PortLine);
    if (has(kPlc2MakerLine)) set.plc2Maker = line(kPlc2MakerLine);
    if (has(kSinbLine)) set.sinbOn = line(kSinbLine) == u"SINBON";
    if (has(kTcp1Line)) set.tcp1On = line(kTcp1Line) == u"TCP1ON";
    if (has(kTcp2Line)) set.tcp2On = line(kTcp2Line) == u"TCP2ON";
    // PLC2's rows are taken only when all sixteen are present, that is, in a file of 196 lines or
    // more.
    if (has(plc2RowLine(RowCount))) {
        RowTable<QString> rows;
        for (int row = 1; row <= RowCount; ++row) {
            const QString device = afterColon(line(plc2RowLine(row)));
            rows[row] = device == kNoMaker ? QString() : device;
        }
        set.plc2Rows = rows;
    }
    if (lines.size() >= kFormatLine) set.formatLine = lines.at(kFormatLine - 1);
    result.outcome = LoadOutcome::Loaded;
    return result;
}

LoadResult parseBytes(const QByteArray& bytes) {
    LoadResult result;
    // A byte count over the limit is refused before any decoding.
    if (bytes.size() > kMaxFileBytes) {
        result.outcome = LoadOutcome::TooLarge;
        return result;
    }
    const files::ReadResult read = files::decodeFileBytes(bytes);
    if (read.status != files::ReadStatus::Read) {
        result.outcome = LoadOutcome::NotUtf8;
        return result;
    }
    return parseLines(read.lines);
}

LoadResult readFile(const QString& path, const files::ByteReader& reader) {
    LoadResult result;
    const QFileInfo info(path);
    // A path that names nothing stays Missing, the default outcome. A dangling link does not stop
    // here; it fails isFile below and becomes Unreadable.
    if (!info.exists() && !info.isSymLink()) return result;  // Missing
    // Only a regular file is read: a pipe or device could block the window.
    if (!info.isFile()) {
        result.outcome = LoadOutcome::Unreadable;
        result.reason = info.isDir() ? QStringLiteral("a folder has this name") : QStringLiteral("not a regular file");
        return result;
    }
    if (info.size() > kMaxFileBytes) {
        result.outcome = LoadOutcome::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = LoadOutcome::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    const std::optional<QByteArray> bytes = reader(file);
    if (!bytes) {
        result.outcome = LoadOutcome::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    // parseBytes refuses a file that grew past the limit after the look above.
    return parseBytes(*bytes);
}

QString saveFile(const QString& path, const DeviceSet& set, const files::SaveSteps& steps) {
    return files::writeLinesAtomic(path, compose(set), steps);
}

QString loadProblemMessage(const QString& fileName, const LoadResult& result) {
    switch (result.outcome) {
    case LoadOutcome::Loaded:
    // A TooShort file is ignored without a message, so both Loaded and TooShort give an empty
    // text.
    case LoadOutcome::TooShort: return {};
    case LoadOutcome::Missing: return fileName + QStringLiteral("ファイルがありません");
    case LoadOutcome::Unreadable:
        return QStringLiteral("%1 を読み込めませんでした: %2").arg(fileName, result.reason);
    case LoadOutcome::TooLarge:
        return QStringLiteral("%1 はデバイスセットのファイルではありません（64 KiB を超えています）。").arg(fileName);
    case LoadOutcome::NotUtf8: return QStringLiteral("%1 はUTF-8のテキストではありません。").arg(fileName);
    case LoadOutcome::NotPageOne:
        return QStringLiteral("%1 はデバイスセットのファイルではありません（1行目が PAGE:1 ではありません）。").arg(fileName);
    case LoadOutcome::UnknownMaker:
        return QStringLiteral("%1 はデバイスセットのファイルではありません（173行目のメーカーが不明です）。").arg(fileName);
    }
    return {};
}

}  // namespace morvek::deviceset
