#pragma once
// Virtual key codes used by the key handlers, and their mapping to Qt keys.
// Letters and digits are their upper-case character codes ('A' = 65, '0' = 48).

#include <QtGlobal>

namespace vk {
inline constexpr quint16 Back = 8;
inline constexpr quint16 Tab = 9;
inline constexpr quint16 Return = 13;
inline constexpr quint16 Escape = 27;
inline constexpr quint16 Space = 32;
inline constexpr quint16 Prior = 33;  // Page Up
inline constexpr quint16 Next = 34;   // Page Down
inline constexpr quint16 End = 35;
inline constexpr quint16 Home = 36;
inline constexpr quint16 Left = 37;
inline constexpr quint16 Up = 38;
inline constexpr quint16 Right = 39;
inline constexpr quint16 Down = 40;
inline constexpr quint16 Insert = 45;
inline constexpr quint16 Delete = 46;
inline constexpr quint16 F1 = 112;
inline constexpr quint16 F12 = 123;

// The virtual key of a Qt key, or 0 when it has none.
quint16 fromQtKey(int qtKey);
// The Qt key of a virtual key (Qt::Key_unknown when it has none).
int toQtKey(quint16 key);
}  // namespace vk
