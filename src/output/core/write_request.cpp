#include "output/core/write_request.h"

#include <charconv>

namespace morvek::out {

namespace {

const char* makerText(comm::Maker maker) {
    switch (maker) {
    case comm::Maker::Mitsubishi: return "Mitsubishi";
    case comm::Maker::Keyence: return "Keyence";
    case comm::Maker::Omron: return "Omron";
    case comm::Maker::None: break;
    }
    return "None";
}

}  // namespace

std::string linkText(const LinkId& link) {
    return link.host + ":" + std::to_string(link.port) + (link.tcp ? "/TCP/" : "/UDP/") + makerText(link.maker);
}

std::optional<LinkId> parseLinkText(const std::string& text) {
    const auto slash = text.find('/');
    const auto colon = text.rfind(':', slash);
    if (slash == std::string::npos || colon == std::string::npos || colon == 0) return std::nullopt;
    LinkId link;
    link.host = text.substr(0, colon);
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + slash;
    const auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc{} || end != last || port < 1 || port > 65535) return std::nullopt;
    link.port = static_cast<std::uint16_t>(port);
    const std::string rest = text.substr(slash + 1);
    const auto second = rest.find('/');
    if (second == std::string::npos) return std::nullopt;
    const std::string transport = rest.substr(0, second);
    if (transport != "TCP" && transport != "UDP") return std::nullopt;
    link.tcp = transport == "TCP";
    const std::string maker = rest.substr(second + 1);
    for (const auto m : {comm::Maker::Mitsubishi, comm::Maker::Keyence, comm::Maker::Omron, comm::Maker::None}) {
        if (maker == makerText(m)) {
            link.maker = m;
            return link;
        }
    }
    return std::nullopt;
}

std::uint16_t wordAfter(const WriteRequest& request, std::uint16_t before) {
    if (request.bit < 1 || request.bit > 16) return request.word;
    const auto mask = static_cast<std::uint16_t>(1u << (request.bit - 1));
    return request.on ? static_cast<std::uint16_t>(before | mask) : static_cast<std::uint16_t>(before & ~mask);
}

}  // namespace morvek::out
