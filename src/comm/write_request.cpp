#include "comm/write_request.h"

#include <array>
#include <span>

namespace morvek::poll {

namespace {

using comm::Maker;

comm::McMaker mcMakerOf(Maker maker) {
    return maker == Maker::Mitsubishi ? comm::McMaker::Mitsubishi : comm::McMaker::Keyence;
}

comm::FinsTransport finsTransportOf(const RowTarget& target) {
    return target.tcp ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp;
}

std::optional<DecodedWrite> decodeMcWrite(const WriteFields& w, const RowTarget& target) {
    if (target.device.size() < 2) return std::nullopt;
    const comm::McMaker maker = mcMakerOf(target.maker);
    const comm::McDeviceKind* kind = comm::findMcDeviceKind(maker, target.device.toStdString());
    if (!kind) return std::nullopt;
    const auto number = comm::convertWriteDeviceNumber(maker, kind->name, w.deviceNumber.toStdString());
    if (!number) return std::nullopt;
    const QString& data = kind->name == "X" ? w.hex1 : kind->name == "Y" ? w.hex2 : w.hex3;
    auto request = comm::buildMcWriteRequest(*number, w.deviceCode.toStdString(), data.toStdString());
    if (!request) return std::nullopt;
    DecodedWrite out{std::move(*request), std::monostate{}, comm::buildMcReadRequest(maker, target.device.toStdString())};
    const auto code = comm::parseHex(w.deviceCode.toStdString(), 0xFF);
    const auto value = comm::parseHex(*number, comm::mc::kMaxDeviceNumber);
    if (code && value) out.bit = McBitTarget{comm::McDevice{static_cast<std::uint8_t>(*code), *value}};
    return out;
}

std::optional<DecodedWrite> decodeFinsWrite(const WriteFields& w, const RowTarget& target) {
    if (!target.route) return std::nullopt;
    const comm::FinsTransport transport = finsTransportOf(target);
    auto request = comm::buildFinsWriteRequest(transport, *target.route, target.row, w.finsDevice.toStdString(),
                                               w.finsDataHex.toStdString());
    if (!request) return std::nullopt;
    return DecodedWrite{std::move(*request), FinsBitTarget{transport, *target.route, w.finsDevice.toStdString()},
                        comm::buildFinsReadRequest(transport, *target.route, target.row, target.device.toStdString())};
}

}  // namespace

std::optional<comm::Bytes> buildRowRead(const RowTarget& target) {
    if (comm::isMcMaker(target.maker)) {
        if (target.device.size() < 2) return std::nullopt;
        return comm::buildMcReadRequest(mcMakerOf(target.maker), target.device.toStdString());
    }
    if (target.maker != Maker::Omron || !target.route) return std::nullopt;
    return comm::buildFinsReadRequest(finsTransportOf(target), *target.route, target.row, target.device.toStdString());
}

std::optional<DecodedWrite> decodeWriteRequest(const WriteFields& fields, const RowTarget& target) {
    if (fields.row != target.row) return std::nullopt;  // composed for another row
    std::optional<DecodedWrite> out;
    if (comm::isMcMaker(target.maker)) out = decodeMcWrite(fields, target);
    else if (target.maker == Maker::Omron) out = decodeFinsWrite(fields, target);
    if (out && (fields.bitNumber < 1 || fields.bitNumber > 16)) out->bit = std::monostate{};
    return out;
}

std::uint16_t applyBit(std::uint16_t word, int bitNumber, bool on) {
    const auto mask = static_cast<std::uint16_t>(1u << (bitNumber - 1));
    return on ? static_cast<std::uint16_t>(word | mask) : static_cast<std::uint16_t>(word & ~mask);
}

std::optional<comm::Bytes> buildBitRead(const BitTarget& target, int row) {
    if (const auto* mc = std::get_if<McBitTarget>(&target)) return comm::buildMcReadRequest(mc->device);
    if (const auto* fins = std::get_if<FinsBitTarget>(&target))
        return comm::buildFinsReadRequest(fins->transport, fins->route, row, fins->word);
    return std::nullopt;
}

std::optional<comm::Bytes> buildBitWrite(const BitTarget& target, int row, std::uint16_t word) {
    if (const auto* mc = std::get_if<McBitTarget>(&target))
        return comm::buildMcWriteRequest(mc->device, std::span<const std::uint16_t>(&word, 1));
    if (const auto* fins = std::get_if<FinsBitTarget>(&target)) {
        const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
        return comm::buildFinsWriteRequest(fins->transport, fins->route, row, fins->word, comm::bytesToHex(bytes));
    }
    return std::nullopt;
}

}  // namespace morvek::poll
