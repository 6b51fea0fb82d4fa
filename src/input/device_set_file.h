#pragma once
// The device-set file: ten pages of sixteen row devices, both PLCs' address,
// port and maker, three switches and PLC2's sixteen row devices, 196 lines of
// UTF-8 with a byte order mark and CR LF. Pure, plus the file steps; any thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "app/monitor_state.h"
#include "app/text_file.h"

namespace morvek::deviceset {

inline constexpr int kLineCount = 196;
// A file with fewer lines is ignored: nothing is applied, nothing reported.
inline constexpr int kMinimumLineCount = 173;
// No set file is larger; a larger file is something else and is refused unread.
inline constexpr qint64 kMaxFileBytes = 64 * 1024;
inline const QString kNoMaker = QStringLiteral("NOT");

// Line numbers, counted from 1.
inline constexpr int pageLine(int page) { return 17 * (page - 1) + 1; }
inline constexpr int pageRowLine(int page, int row) { return pageLine(page) + row; }
inline constexpr int kPlc1HostLine = 171, kPlc1PortLine = 172, kPlc1MakerLine = 173;
inline constexpr int kPlc2HostLine = 174, kPlc2PortLine = 175, kPlc2MakerLine = 176;
inline constexpr int kSinbLine = 177, kTcp1Line = 178, kTcp2Line = 179, kPlc2BlockLine = 180;
inline constexpr int plc2RowLine(int row) { return kPlc2BlockLine + row; }
// After the 196 lines, when any row shows its value in a format other than U16: the sixteen rows'
// format codes separated by commas. A set without it (an older one) shows every row as U16.
inline constexpr int kFormatLine = kLineCount + 1;

// What is saved.
struct DeviceSet {
    PageTable<QString> pages;
    QString plc1Host, plc1Port;
    QString plc1Maker = kNoMaker;  // "BM", "BK", "BO" or "NOT"
    QString plc2Host, plc2Port;
    QString plc2Maker = kNoMaker;  // "BM2", "BK2", "BO2" or "NOT"
    bool sinbOn = false, tcp1On = false, tcp2On = false;
    RowTable<QString> plc2Rows;  // saved only while a PLC2 maker is selected, else "NOT"
    QString formatLine;          // empty: every row is U16, and no line 197 is written
};

// The 196 lines, and line 197 when the rows' formats need it.
QStringList compose(const DeviceSet& set);

// What a file asks for. An item is present only when the file has its line
// (and, for the ports, when the line is a port or empty).
struct LoadedSet {
    int lineCount = 0;
    PageTable<QString> pages;
    QString plc1Maker;  // "BM", "BK", "BO" or "NOT"
    std::optional<QString> plc1Host, plc1Port;
    std::optional<QString> plc2Host, plc2Port, plc2Maker;
    std::optional<bool> sinbOn, tcp1On, tcp2On;
    std::optional<RowTable<QString>> plc2Rows;  // only from a file of 196 lines or more; "NOT" reads as empty
    QString formatLine;  // line 197 as written; empty when the file has none
};

enum class LoadOutcome {
    Loaded,
    Missing,       // no such file
    TooShort,      // under 173 lines: ignored without a message
    Unreadable,    // exists but cannot be read
    TooLarge,      // over 64 KiB
    NotUtf8,
    NotPageOne,    // line 1 is not "PAGE:1"
    UnknownMaker,  // line 173 is not BM, BK, BO or NOT
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Missing;
    LoadedSet set;     // meaningful only when Loaded
    QString reason;    // the system's reason when Unreadable
};

// True for an empty port line (no port: the maker is chosen off-line) and for
// a decimal port 1..65535; any other port line is not applied.
bool isApplicablePort(const QString& line);

LoadResult parseLines(const QStringList& lines);
LoadResult parseBytes(const QByteArray& bytes);

// Reads and checks the file; a file over 64 KiB is refused before it is read whole.
LoadResult readFile(const QString& path, const files::ByteReader& reader = files::readAll);

// Replaces the file atomically; a failure leaves the old set as it was.
// Returns an empty text on success, else the reason.
QString saveFile(const QString& path, const DeviceSet& set, const files::SaveSteps& steps = {});

// The message for a load that applies nothing: the file name, ".txt" included.
// Empty for Loaded and TooShort (ignored without a message).
QString loadProblemMessage(const QString& fileName, const LoadResult& result);

}  // namespace morvek::deviceset
