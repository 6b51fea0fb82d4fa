#pragma once
// A panel the output machine can look at, set up by the test: sixteen rows,
// the two PLCs' links, and "D<n>" as the only device texts a PLC addresses.

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "output/core/output_machine.h"

namespace morvek::out::test {

inline DeviceRef deviceOf(int plc, std::uint32_t number) {
    // PLC1 speaks MC (D is code A8), PLC2 FINS (DM area 82).
    return plc == 1 ? DeviceRef{DeviceRef::Family::Mc, 0xA8, number} : DeviceRef{DeviceRef::Family::Fins, 0x82, number};
}

// "D<n>" with n 0..99999; none for anything else.
inline std::optional<std::uint32_t> dNumber(const std::string& text) {
    if (text.size() < 2 || text.size() > 6 || text[0] != 'D') return std::nullopt;
    std::uint32_t n = 0;
    const char* first = text.data() + 1;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, n);
    if (error != std::errc() || end != last) return std::nullopt;
    return n;
}

class FakePanel : public PanelView {
public:
    std::array<RowView, 17> rows{};  // [1..16]
    std::array<std::optional<LinkId>, 3> links{};  // [1], [2]

    RowView row(int n) const override { return n >= 1 && n <= 16 ? rows[static_cast<std::size_t>(n)] : RowView{}; }
    std::optional<LinkId> link(int plc) const override {
        return plc == 1 || plc == 2 ? links[static_cast<std::size_t>(plc)] : std::nullopt;
    }
    std::optional<DeviceRef> device(int plc, const std::string& text) const override {
        const std::optional<std::uint32_t> n = dNumber(text);
        if (!n) return std::nullopt;
        return deviceOf(plc, *n);
    }

    // Row `n` shows `text` on `plc`, routed to that PLC's link as it is now.
    void show(int n, int plc, const std::string& text, std::optional<std::uint16_t> shown, std::string refusal = {}) {
        RowView& v = rows[static_cast<std::size_t>(n)];
        v.plc = plc;
        v.link = links[static_cast<std::size_t>(plc)];
        v.deviceText = text;
        const std::optional<std::uint32_t> number = dNumber(text);
        v.device = number ? std::optional<DeviceRef>(deviceOf(plc, *number)) : std::nullopt;
        v.shown = shown;
        v.refusal = std::move(refusal);
    }
    // A PLC points at another machine (or none): the rows on it follow.
    void setLink(int plc, std::optional<LinkId> link) {
        links[static_cast<std::size_t>(plc)] = link;
        for (int n = 1; n <= 16; ++n)
            if (rows[static_cast<std::size_t>(n)].plc == plc) rows[static_cast<std::size_t>(n)].link = link;
    }
};

// The kinds of effects in order, as "Enqueue Preview ..." for tables and messages.
inline std::string kinds(const std::vector<Effect>& effects) {
    static const char* const kNames[] = {"Enqueue",  "CancelRequest", "PickShown", "Preview",
                                         "PreviewEnded", "HistoryChanged", "Journal",   "TrendMark",
                                         "Message",  "OfferDrop",     "OutputFailed", "ResumePolling"};
    static_assert(std::size(kNames) == std::variant_size_v<Effect>);
    std::string text;
    for (const Effect& effect : effects) {
        if (!text.empty()) text += ' ';
        text += kNames[effect.index()];
    }
    return text;
}

}  // namespace morvek::out::test
