#pragma once
// Limits of a PLC's port and of a FINS node number: the connection fields'
// entry rules and the connect procedure both take them from here.

namespace morvek::comm {

inline constexpr int kPortMin = 1, kPortMax = 65535;
inline constexpr int kNodeMin = 1, kNodeMax = 254;

}  // namespace morvek::comm
