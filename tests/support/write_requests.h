#pragma once
// A write request as ENT makes it for a row of an MC or FINS link: the
// device text parsed for the link's maker (from the record's maker flags),
// the link's identity as it is now. Tests and benches push these into
// MonitorState::Writes where the window would.

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "app/monitor_state.h"
#include "comm/device_kinds.h"
#include "comm/mc_frame.h"
#include "output/core/write_request.h"

namespace morvek::testing {

inline comm::Maker makerOfPlc(const MonitorState& s, int plc) {
    const bool two = plc == 2;
    if ((two ? s.Plc2Mitsubishi : s.Plc1Mitsubishi) == 1) return comm::Maker::Mitsubishi;
    if ((two ? s.Plc2Keyence : s.Plc1Keyence) == 1) return comm::Maker::Keyence;
    if ((two ? s.Plc2Omron : s.Plc1Omron) == 1) return comm::Maker::Omron;
    return comm::Maker::None;
}

// The device as the frames of `maker` address it; none for a text no frame carries.
inline std::optional<out::DeviceRef> deviceRefOf(comm::Maker maker, const QString& device) {
    using Family = out::DeviceRef::Family;
    const std::string text = device.toStdString();
    if (maker == comm::Maker::Mitsubishi || maker == comm::Maker::Keyence) {
        const auto mc = comm::parseMcDevice(
            maker == comm::Maker::Mitsubishi ? comm::McMaker::Mitsubishi : comm::McMaker::Keyence, text);
        if (!mc) return std::nullopt;
        return out::DeviceRef{Family::Mc, mc->code, mc->number};
    }
    if (maker == comm::Maker::Omron) {
        const auto word = comm::parseFinsWord(text);
        if (!word) return std::nullopt;
        return out::DeviceRef{Family::Fins, word->area, word->address};
    }
    return std::nullopt;
}

// A word output of `word` to `device`, asked on `row` and sent by that row's
// link. Throws for a device text the link's maker has no frame for (a
// mistake of the test, not a case).
inline out::WriteRequest wordRequest(const MonitorState& s, int row, const QString& device, std::uint16_t word) {
    static std::atomic<std::uint64_t> nextId{1000};
    const int plc = s.linkOfRow(row);
    const comm::Maker maker = makerOfPlc(s, plc);
    const auto ref = deviceRefOf(maker, device);
    if (!ref) throw std::invalid_argument("no frame carries " + device.toStdString());
    const comm::LinkIdentity id = s.link(plc).identity();
    out::WriteRequest request;
    request.id = nextId++;
    request.plc = plc;
    request.link = out::LinkId{id.host.toStdString(), id.port, id.tcp, maker};
    request.row = row;
    request.deviceText = device.toStdString();
    request.device = *ref;
    request.word = word;
    request.origin = out::Origin::Word;
    return request;
}

// A bit output: bit `bit` (1..16) of the word switched on or off.
inline out::WriteRequest bitRequest(const MonitorState& s, int row, const QString& device, int bit, bool on) {
    out::WriteRequest request = wordRequest(s, row, device, 0);
    request.bit = bit;
    request.on = on;
    request.origin = out::Origin::Bit;
    return request;
}

}  // namespace morvek::testing
