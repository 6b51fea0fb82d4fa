#pragma once
// Time-outs and pauses of the poll thread, and the size of a UDP reply
// buffer. Any thread.

#include <chrono>
#include <cstddef>

namespace morvek::poll {

using Millis = std::chrono::milliseconds;

struct PollTimings {
    Millis tcpConnect{2000};
    Millis tcpRead{2000};
    Millis udpReceive{1000};
    Millis settle{100};         // after a TCP reconnection, before the node reply, once a cycle
    Millis udpFaultPause{500};  // after a UDP send error or a missing reply
    // The longest an idle link sleeps before it looks again; a connection, a
    // write, a change of Monitoring or a stop wake it before.
    Millis idle{1000};
};

// UDP replies are received into a buffer that holds the longest reply the
// panel asks for: a snapshot of sixteen rows (FINS: 14 + 3 bytes a row).
inline constexpr std::size_t kUdpBufferSize = 256;

}  // namespace morvek::poll
