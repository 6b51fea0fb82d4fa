/*
 * Builds the byte frames for a row's read and for a write request's read and write, choosing MC or
 * FINS frames from the link's maker and the request's device family. The two request builders
 * first ask framesCarry whether the target link can carry the request, and give no value when it
 * cannot. FINS frames are wrapped for TCP only when the link uses TCP. A request names its own
 * device, so only the target's maker, transport and route are read for it.
 */
#include "comm/write_request.h"

#include <array>
#include <span>

#include "comm/snapshot_read.h"

namespace morvek::poll {

namespace {

using comm::Maker;
using Family = out::DeviceRef::Family;

comm::McMaker mcMakerOf(Maker maker) {
    return maker == Maker::Mitsubishi ? comm::McMaker::Mitsubishi : comm::McMaker::Keyence;
}

comm::FinsTransport finsTransportOf(const RowTarget& target) {
    return target.tcp ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp;
}

// A request with no row of its own (an undo of a device no row shows)
// answers to the service ID after the sixteen rows'.
std::uint8_t finsSidOf(const out::WriteRequest& request) {
    return comm::finsSidForRow(request.row).value_or(std::uint8_t{16});
}

comm::FinsWord finsWordOf(const out::WriteRequest& request) {
    return comm::FinsWord{request.device.code, static_cast<std::uint16_t>(request.device.number)};
}

// An MC device needs an MC maker. A FINS device needs Omron, a known route and a number that fits
// the 16-bit word field, because finsWordOf narrows the number to uint16_t. So a number of 0x10000
// gives no frame instead of wrapping to word 0. A two-word request also needs a next word after
// its device.
bool framesCarry(const out::WriteRequest& request, const RowTarget& target) {
    if (request.device.family == Family::Mc) {
        if (!comm::isMcMaker(target.maker)) return false;
        return !request.twoWords ||
               comm::nextMcWord(comm::McDevice{request.device.code, request.device.number}).has_value();
    }
    if (target.maker != Maker::Omron || !target.route || request.device.number > 0xFFFF) return false;
    return !request.twoWords || comm::nextFinsWord(finsWordOf(request)).has_value();
}

std::uint16_t pointsOf(const out::WriteRequest& request) { return request.twoWords ? 2 : 1; }

// UDP frames go out as built; only TCP ones are wrapped.
comm::Bytes asFinsTransport(const RowTarget& target, comm::Bytes frame) {
    return target.tcp ? comm::wrapFinsTcp(frame) : frame;
}

}  // namespace

std::optional<comm::Bytes> buildRowRead(const RowTarget& target) {
    if (comm::isMcMaker(target.maker)) {
        // Like the grid's address parsing, an MC device text needs at least two characters: a name
        // and a number.
        if (target.device.size() < 2) return std::nullopt;
        return comm::buildMcReadRequest(mcMakerOf(target.maker), target.device.toStdString());
    }
    // Only Omron with a known route gets past here, so the dereference of the route below cannot
    // be empty.
    if (target.maker != Maker::Omron || !target.route) return std::nullopt;
    return comm::buildFinsReadRequest(finsTransportOf(target), *target.route, target.row, target.device.toStdString());
}

std::optional<comm::Bytes> buildRequestRead(const out::WriteRequest& request, const RowTarget& target) {
    if (!framesCarry(request, target)) return std::nullopt;
    if (request.device.family == Family::Mc)
        return comm::buildMcReadRequest(comm::McDevice{request.device.code, request.device.number}, pointsOf(request));
    return asFinsTransport(target, comm::buildFinsReadFrame(*target.route, finsSidOf(request), finsWordOf(request),
                                                            pointsOf(request)));
}

std::optional<comm::Bytes> buildRequestWrite(const out::WriteRequest& request, const RowTarget& target,
                                             std::uint16_t word) {
    if (!framesCarry(request, target)) return std::nullopt;
    // `both` holds both words, but the span takes only the first element for a one-word request,
    // so `word2` is then never written.
    const std::array<std::uint16_t, 2> both{word, request.word2};
    const std::span<const std::uint16_t> words(both.data(), pointsOf(request));
    if (request.device.family == Family::Mc)
        return comm::buildMcWriteRequest(comm::McDevice{request.device.code, request.device.number}, words);
    return asFinsTransport(target,
                           comm::buildFinsWriteFrame(*target.route, finsSidOf(request), finsWordOf(request), words));
}

}  // namespace morvek::poll
