#pragma once
// The connection doctor: when a PLC does not connect, the message box keeps
// its usual first line and adds what was found and what to check, in the
// panel's language. Pure: a fault value in, the box's lines out. Any thread.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "comm/plc_link.h"

namespace morvek::comm {

// The meaning of an MC end code, or an empty text when the panel has none for it.
QString mcEndCodeMeaning(std::uint16_t endCode);
// The meaning of a FINS end code (its error bits only), or an empty text.
QString finsEndCodeMeaning(std::uint16_t endCode);

// The box's lines: `message` first, then "原因: " with what was found and
// "確認: " with what to check. `where` is the link as it was asked to connect.
// A connection given up on request (closing) adds nothing.
QStringList connectDoctorLines(const QString& message, const ConnectFault& fault, const LinkIdentity& where);

}  // namespace morvek::comm
