// Naming a PLC in history lines and messages, and the word a write leaves.

#include "output/core/write_request.h"

#include <array>
#include <string_view>

namespace morvek::out {

namespace {

// Pairs a maker with the name used in link texts; both `linkText` and `parseLinkText` search the
// same table.
struct MakerName {
    comm::Maker maker;
    std::string_view name;
};

constexpr std::array<MakerName, 4> kMakerNames{{
    {comm::Maker::Mitsubishi, "Mitsubishi"},
    {comm::Maker::Keyence, "Keyence"},
    {comm::Maker::Omron, "Omron"},
    {comm::Maker::None, "None"},
}};

// Decimal digits without a sign or a needless leading zero, so that a text
// read back writes out the same; none past `limit`.
std::optional<std::uint32_t> canonicalNumber(std::string_view text, std::uint32_t limit) {
    // Takes at most ten digits, so the value cannot overflow 64 bits before the limit check. A
    // leading zero is refused unless it is the only digit: "8080" gives 8080, "08080" and "+80"
    // give none.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > limit) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string linkText(const LinkId& link) {
    // A maker missing from the table is written as "None".
    std::string_view maker = "None";
    for (const MakerName& m : kMakerNames)
        if (m.maker == link.maker) maker = m.name;
    return link.host + ":" + std::to_string(link.port) + (link.tcp ? "/TCP/" : "/UDP/") + std::string(maker);
}

std::optional<LinkId> parseLinkText(const std::string& text) {
    const std::string_view all(text);
    // Splits from the right: the maker follows the last slash and the transport sits between it
    // and the slash before. A slash at 0 is refused because `makerSlash - 1` would wrap around.
    const std::size_t makerSlash = all.rfind('/');
    if (makerSlash == std::string_view::npos || makerSlash == 0) return std::nullopt;
    const std::size_t transportSlash = all.rfind('/', makerSlash - 1);
    if (transportSlash == std::string_view::npos) return std::nullopt;
    const std::string_view address = all.substr(0, transportSlash);
    const std::string_view transport = all.substr(transportSlash + 1, makerSlash - transportSlash - 1);
    const std::string_view makerName = all.substr(makerSlash + 1);

    LinkId link;
    if (transport == "TCP") link.tcp = true;
    else if (transport == "UDP") link.tcp = false;
    else return std::nullopt;

    bool makerKnown = false;
    for (const MakerName& m : kMakerNames) {
        if (m.name == makerName) {
            link.maker = m.maker;
            makerKnown = true;
        }
    }
    if (!makerKnown) return std::nullopt;

    // The last colon separates the port, so the host may hold colons of its own; an empty host is
    // refused.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view host = address.substr(0, colon);
    // A host with a blank or a slash could not be told from the rest of a line.
    if (host.find_first_of(" \t/") != std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> port = canonicalNumber(address.substr(colon + 1), 65535);
    // `canonicalNumber` accepts "0", but port 0 is refused here.
    if (!port || *port == 0) return std::nullopt;
    link.host = std::string(host);
    link.port = static_cast<std::uint16_t>(*port);
    return link;
}

std::uint16_t wordAfter(const WriteRequest& request, std::uint16_t before) {
    // A bit outside 1..16 means a word write: the result is the request's word whatever `before`
    // was. For bit 3 on with before 0x0001, the mask is 0x0004 and the result is 0x0005; bit 3 off
    // with before 0x0005 gives 0x0001.
    if (request.bit < 1 || request.bit > 16) return request.word;
    const auto mask = static_cast<std::uint16_t>(1U << (request.bit - 1));
    return request.on ? static_cast<std::uint16_t>(before | mask) : static_cast<std::uint16_t>(before & ~mask);
}

}  // namespace morvek::out
