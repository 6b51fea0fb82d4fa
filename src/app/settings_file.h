#pragma once
// The settings file: PLC1's address, port and transport, its maker, the start
// device and the sixteen row devices, one item a line. Pure; any thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "app/monitor_state.h"

namespace morvek::settings {

inline constexpr int kLineCount = 21;
// After them, when any row shows its value in a format other than U16: the sixteen rows' format
// codes separated by commas. A file without it (an older one) shows every row as U16.
inline constexpr int kFormatLine = 22;
inline const QString kTcpOn = QStringLiteral("TCP1ON");
inline const QString kTcpOff = QStringLiteral("TCP1OFF");

// What a settings file asks for. An item without a value keeps its default:
// its line is missing or empty.
struct Settings {
    std::optional<QString> host;
    std::optional<QString> port;
    std::optional<bool> tcp;  // present whenever line 3 exists: only "TCP1ON" means on
    std::optional<QString> makerCode;
    std::optional<QString> startDevice;
    RowTable<std::optional<QString>> rows;
    std::optional<QString> formatLine;  // line 22 as written
};

// Reads lines 1..22; later lines are ignored.
Settings parse(const QStringList& lines);

// The 21 lines written at shutdown, and line 22 when the rows' formats need it.
struct Snapshot {
    QString host;
    QString port;
    bool tcp = false;
    QString makerCode;
    QString startDevice;
    RowTable<QString> rows;
    QString formatLine;  // empty: every row is U16, and no line 22 is written
};
QStringList compose(const Snapshot& snapshot);

// The start devices restored per maker: the file's start device for the maker it
// names, the maker's default for the others.
struct StartDevices {
    QString mitsubishi;
    QString keyence;
    QString omron;
};
StartDevices startDevicesFor(const QString& startDevice, const QString& makerCode);

}  // namespace morvek::settings
