#pragma once

// The makers of the two PLCs as the monitor state's flags name them, and
// the row maker of a device field. Any thread (the flags are atomics).

#include "app/monitor_state.h"
#include "grid/device_address.h"

namespace morvek::grid {

inline Maker Plc1Maker(const MonitorState& s) {
    return MakerFromFlags(s.Plc1Mitsubishi == 1, s.Plc1Keyence == 1, s.Plc1Omron == 1);
}

inline Maker Plc2Maker(const MonitorState& s) {
    return MakerFromFlags(s.Plc2Mitsubishi == 1, s.Plc2Keyence == 1, s.Plc2Omron == 1);
}

}  // namespace morvek::grid
