#include "comm/poll_engine.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/mc_frame.h"
#include "comm/transport.h"
#include "grid/state_makers.h"

namespace morvek::poll {

using comm::Bytes;
using comm::FinsTransport;
using comm::McMaker;

namespace {

using grid::IsMcMaker;
using grid::Maker;
using grid::Plc1Maker;
using grid::Plc2Maker;

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A device text the row's maker cannot poll: empty, a letter that is no device,
// a number of the wrong form for a decimal device.
bool deviceTextRejected(const QString& device, Maker maker, bool onPlc2) {
    if (device.isEmpty()) return true;
    const QChar first = device.at(0);
    if (IsMcMaker(maker) && !QStringLiteral("BDWXY").contains(first)) return true;
    if (maker == Maker::Omron && (first < u'0' || first > u'9')) return true;
    if (onPlc2 || device.size() < 2) return false;
    const QString rest = device.mid(1);
    const bool decimal = (maker == Maker::Keyence && QStringLiteral("DXY").contains(first)) ||
                         (maker == Maker::Mitsubishi && first == u'D') || maker == Maker::Omron;
    return decimal && !allDigits(rest);
}

std::uint16_t portOf(std::int32_t port) { return static_cast<std::uint16_t>(port & 0xFFFF); }

std::optional<std::uint8_t> nodeOf(const QByteArray& node) {
    if (node.size() != 1) return std::nullopt;
    return static_cast<std::uint8_t>(node.at(0));
}

}  // namespace

PollEngine::PollEngine(MonitorState& state, PollWindow& window, PollTimings timings)
    : state_(state), window_(window), timings_(timings) {}

void PollEngine::requestStop() {
    {
        std::lock_guard guard(stopLock_);
        stop_ = true;
        if (tcpInUse_) tcpInUse_->abort();
        if (udpInUse_) udpInUse_->abort();
    }
    stopWake_.notify_all();
}

void PollEngine::holdClient(const std::shared_ptr<comm::TcpClient>& client) {
    std::lock_guard guard(stopLock_);
    tcpInUse_ = client;
    if (stop_ && client) client->abort();
}

void PollEngine::holdClient(const std::shared_ptr<comm::UdpClient>& client) {
    std::lock_guard guard(stopLock_);
    udpInUse_ = client;
    if (stop_ && client) client->abort();
}

void PollEngine::releaseClients() {
    std::shared_ptr<comm::TcpClient> tcp;
    std::shared_ptr<comm::UdpClient> udp;
    {
        std::lock_guard guard(stopLock_);
        tcp = std::move(tcpInUse_);
        udp = std::move(udpInUse_);
    }
    // A client a maker button has replaced is released here, after the pass
    // that held it, and outside the lock.
}

bool PollEngine::generationCurrent(int plc) const {
    return plc == 2 ? state_.Plc2Generation == passGeneration2_ : state_.Plc1Generation == passGeneration_;
}

std::shared_ptr<comm::TcpClient> PollEngine::tcpClientOf(int plc) const {
    std::lock_guard guard(state_.lock);
    return plc == 2 ? state_.Plc2TcpClient : state_.Plc1TcpClient;
}

std::shared_ptr<comm::UdpClient> PollEngine::udpClientOf(int plc) const {
    std::lock_guard guard(state_.lock);
    return plc == 2 ? state_.Plc2UdpClient : state_.UdpClient;
}

void PollEngine::plcFailed(int plc, int row) {
    failedThisCycle_[plc] = true;
    markRowFaulty(row);
}

void PollEngine::wakeForWrite() {
    {
        std::lock_guard guard(stopLock_);
        wake_ = true;
    }
    stopWake_.notify_all();
}

bool PollEngine::stopRequested() const {
    std::lock_guard guard(stopLock_);
    return stop_;
}

bool PollEngine::sleepFor(Millis duration) {
    if (duration.count() <= 0) return !stopRequested();
    std::unique_lock guard(stopLock_);
    stopWake_.wait_for(guard, duration, [this] { return stop_ || wake_; });
    wake_ = false;
    return !stop_;
}

void PollEngine::run() {
    state_.PollRow = 1;
    while (!stopRequested()) runGuardedPass();
}

// A pass that raises (no memory, no file handle for a new socket) ends like a
// faulty row: marked, paced, and the thread goes on with the next pass.
void PollEngine::runGuardedPass() {
    try {
        runPass();
        releaseClients();
        return;
    } catch (...) {
    }
    try {
        releaseClients();
        if (currentRow_ >= 1 && currentRow_ <= RowCount) markRowFaulty(currentRow_);
        else {
            state_.Plc1Lost = 1;
            requestBokColour(MonitorState::ColorPink);
        }
    } catch (...) {
        // Reporting failed too; the pause below still paces the thread.
    }
    sleepFor(std::max(timings_.idle, Millis(std::max(0, state_.ScanTimeMs.load()))));
}

void PollEngine::renewUdpClient(int plc) {
    auto fresh = std::make_shared<comm::UdpClient>(kUdpBufferSize, timings_.udpReceive);
    fresh->open();
    std::lock_guard guard(state_.lock);
    (plc == 2 ? state_.Plc2UdpClient : state_.UdpClient) = std::move(fresh);
}

void PollEngine::reconnectTcp(int plc) {
    MonitorState& s = state_;
    std::string host;
    {
        std::lock_guard guard(s.lock);
        (plc == 2 ? s.Plc2TcpClient : s.Plc1TcpClient).reset();
        host = (plc == 2 ? s.Plc2Host : s.Plc1Host).toStdString();
    }
    if (!sleepFor(timings_.settle)) return;
    auto client = std::make_shared<comm::TcpClient>();
    holdClient(client);
    const bool omron = plc == 2 ? s.Plc2Omron == 1 : s.Plc1Omron == 1;
    // Errors are left for the first exchange to find: it reports the loss.
    if (client->connect(host, portOf(plc == 2 ? s.Plc2Port : s.Plc1Port), timings_.tcpConnect) ==
            comm::IoStatus::Ok &&
        omron) {
        client->write(comm::buildFinsNodeAddressRequest());
        sleepFor(timings_.settle);
        const comm::Received reply =
            comm::readAnnounced(*client, comm::finsTcpAnnouncedLength, timings_.tcpRead, comm::fins::kNodeReplySize);
        const auto nodes = comm::isFinsNodeAddressReply(reply.bytes)
                               ? comm::parseFinsNodeAddressReply(reply.bytes)
                               : std::nullopt;
        if (nodes) {
            (plc == 2 ? s.Plc2FinsClientNode : s.Plc1FinsClientNode) = nodes->clientNode;
            (plc == 2 ? s.Plc2FinsServerNode : s.Plc1FinsServerNode) = nodes->serverNode;
        } else {
            // No node numbers, no frames to send: the first exchange reports the loss at once.
            client->close();
        }
    }
    std::lock_guard guard(s.lock);
    (plc == 2 ? s.Plc2TcpClient : s.Plc1TcpClient) = std::move(client);
}

bool PollEngine::gateOpen() const {
    const MonitorState& s = state_;
    return s.Monitoring == 1 && s.SetupMode == 0 && s.OpenMode == 0 && s.SaveMode == 0 &&
           (Plc1Maker(s) != Maker::None || Plc2Maker(s) != Maker::None) && s.OfflineMode == 0;
}

void PollEngine::requestBokColour(std::uint32_t colour) {
    if (state_.BokFill.load() != colour) window_.paintBok(colour);
}

void PollEngine::requestDeviceFieldColour(int row, std::uint32_t colour) {
    if (state_.DeviceFieldFill[row].load() != colour) window_.paintDeviceField(row, colour);
}

void PollEngine::markRowFaulty(int row) {
    rowFaulty_[row] = true;
    state_.Plc1Lost = 1;
    requestDeviceFieldColour(row, MonitorState::ColorPink);
    requestBokColour(MonitorState::ColorPink);
}

void PollEngine::markRowSound(int row) {
    rowFaulty_[row] = false;
    requestDeviceFieldColour(row, MonitorState::ColorWhite);
    if (state_.Plc1Lost == 0) return;
    for (int n = 1; n <= RowCount; ++n)
        if (rowFaulty_[n]) return;
    // Every row read good since its last fault: ENT shows the present state again.
    state_.Plc1Lost = 0;
    requestBokColour(MonitorState::ColorCyan);
}

void PollEngine::runPass() {
    MonitorState& s = state_;
    currentRow_ = 0;
    passGeneration_ = s.Plc1Generation;
    passGeneration2_ = s.Plc2Generation;
    if (passGeneration_ != faultGeneration_) {
        // Faults of an earlier connection say nothing about this one.
        faultGeneration_ = passGeneration_;
        rowFaulty_ = {};
    }
    if (passGeneration_ != knownGeneration_ || passGeneration2_ != knownGeneration2_) {
        // Nor do the words another connection held.
        knownGeneration_ = passGeneration_;
        knownGeneration2_ = passGeneration2_;
        knownWord_ = {};
    }
    const bool plc1HasMaker = Plc1Maker(s) != Maker::None;
    const bool plc2HasMaker = Plc2Maker(s) != Maker::None;

    if (s.Tcp1On == 0 && plc1HasMaker && s.RenewUdpClient == 1) {
        s.RenewUdpClient = 0;
        renewUdpClient(1);
    }
    if (s.Tcp2On == 0 && plc2HasMaker && s.RenewUdpClient2 == 1) {
        s.RenewUdpClient2 = 0;
        renewUdpClient(2);
    }
    if (s.Tcp1On == 1 && plc1HasMaker && s.ReconnectTcp1 == 1) {
        s.ReconnectTcp1 = 0;
        reconnectTcp(1);
    }
    if (s.Tcp2On == 1 && plc2HasMaker && s.ReconnectTcp2 == 1) {
        s.ReconnectTcp2 = 0;
        reconnectTcp(2);
    }
    if (s.UdpSendFailed == 1 || s.UdpNoReply == 1) {
        renewUdpClient(1);
        s.UdpSendFailed = 0;
        s.UdpNoReply = 0;
        s.WordWritePending = 0;
        window_.setBokCaption(QStringLiteral("ENT"));
        s.PollRow = 1;
    }

    if (!gateOpen()) {
        sleepFor(timings_.idle);
        return;
    }
    const int row = s.PollRow;
    if (row < 1 || row > RowCount) {
        s.PollRow = 1;
        return;
    }
    currentRow_ = row;
    if (row == 1) failedThisCycle_ = {};  // a new cycle asks each PLC again
    if (s.Plc1Lost == 0) requestBokColour(MonitorState::ColorCyan);
    // A panel that only monitors sends no write, whatever asked for one.
    const bool write = s.WordWritePending.exchange(0) == 1 && s.MonitorOnly == 0;
    s.PollRow = row + 1;

    if (serveRow(row, write) == Outcome::NextPass) return;
    sleepFor(Millis(std::max(0, s.ScanTimeMs.load())));
    if (s.PollRow > RowCount) s.PollRow = 1;
}

std::optional<Bytes> PollEngine::applyBitToPlcWord(const BitTarget& target, int row, int plc, bool tcp,
                                                    const std::string& host, std::uint16_t port, int& oldWord,
                                                    int& newWord) {
    MonitorState& s = state_;
    const int bit = s.WriteBitNumber;
    const bool on = s.WriteBitOn == 1;
    if (bit < 1 || bit > RowCount) return std::nullopt;
    const auto* mcTarget = std::get_if<McBitTarget>(&target);
    const auto* finsTarget = std::get_if<FinsBitTarget>(&target);
    std::optional<Bytes> read;
    if (mcTarget) read = comm::buildMcReadRequest(mcTarget->device);
    else if (finsTarget) read = comm::buildFinsReadRequest(finsTarget->transport, finsTarget->route, row, finsTarget->word);
    if (!read) return std::nullopt;

    const Bytes reply = exchangeOnce(*read, plc, tcp, mcTarget != nullptr, host, port);
    const comm::ReplyCheck check =
        mcTarget ? comm::checkMcReply(reply, true)
                 : comm::checkFinsReply(reply, finsTarget->transport, static_cast<std::uint8_t>(row - 1),
                                        comm::fins::kCommandRead, true);
    if (check.fault != comm::ReplyFault::None || !check.word) return std::nullopt;

    const auto mask = static_cast<std::uint16_t>(1u << (bit - 1));
    const std::uint16_t word = on ? (*check.word | mask) : (*check.word & ~mask);
    oldWord = *check.word;
    newWord = word;
    if (mcTarget) return comm::buildMcWriteRequest(mcTarget->device, std::span<const std::uint16_t>(&word, 1));
    return comm::buildFinsWriteRequest(finsTarget->transport, finsTarget->route, row, finsTarget->word,
                                       comm::bytesToHex(std::array<std::uint8_t, 2>{
                                           static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)}));
}

Bytes PollEngine::exchangeOnce(const Bytes& request, int plc, bool tcp, bool mc, const std::string& host,
                               std::uint16_t port) {
    if (tcp) {
        const std::shared_ptr<comm::TcpClient> client = tcpClientOf(plc);
        holdClient(client);
        if (!client) return {};
        client->discardInput();
        client->write(request);
        const comm::AnnouncedLength announced =
            mc ? comm::AnnouncedLength(comm::mcAnnouncedLength) : comm::AnnouncedLength(comm::finsTcpAnnouncedLength);
        const comm::Received received = comm::readAnnounced(*client, announced, timings_.tcpRead);
        return received.status == comm::IoStatus::Ok ? received.bytes : Bytes{};
    }
    const std::shared_ptr<comm::UdpClient> client = udpClientOf(plc);
    holdClient(client);
    if (!client) return {};
    client->discardInput();
    if (client->send(host, port, request) != comm::IoStatus::Ok) return {};
    return client->receive().bytes;
}

PollEngine::Outcome PollEngine::serveRow(int row, bool write) {
    MonitorState& s = state_;
    const RowTable<bool> plc2Rows = window_.readPlc2Switches();
    if (stopRequested()) return Outcome::NextPass;
    const bool onPlc2 = row >= 9 && plc2Rows[row];
    const Maker maker = onPlc2 ? Plc2Maker(s) : Plc1Maker(s);

    std::string host;
    std::uint16_t port = 0;
    QString device;
    std::optional<std::uint8_t> udpNode;
    std::optional<std::uint8_t> ownNode;
    {
        std::lock_guard guard(s.lock);
        host = (onPlc2 ? s.Plc2Host : s.Plc1Host).toStdString();
        device = s.RowDevice[row];
        udpNode = nodeOf(onPlc2 ? s.Plc2FinsNode : s.Plc1FinsNode);
        ownNode = nodeOf(s.FinsOwnNode);
    }
    port = portOf(onPlc2 ? s.Plc2Port : s.Plc1Port);

    // A row whose PLC has no maker, or a PLC2 chosen off-line (no port), is
    // not polled, so it carries no fault mark.
    if (maker == Maker::None || (onPlc2 && port == 0)) {
        markRowSound(row);
        return Outcome::Pause;
    }
    // A row that cannot be polled is marked and then paced like any other, so
    // a grid of faulty rows never makes the thread spin.
    if (deviceTextRejected(device, maker, onPlc2)) {
        markRowFaulty(row);
        return Outcome::Pause;
    }
    if (s.PollRow != row + 1) return Outcome::Pause;
    const int plc = onPlc2 ? 2 : 1;
    // With both PLCs connected, a fault of one keeps to its own rows: PLC1's
    // UDP faults are then handled like PLC2's, not by a restart at row 1,
    // which would never reach PLC2's rows.
    const bool rowLocalFaults = onPlc2 || Plc2Maker(s) != Maker::None;
    // The PLC failed earlier in this cycle: its rows wait for the next one.
    if (rowLocalFaults && failedThisCycle_[plc] && !write) {
        markRowFaulty(row);
        return Outcome::Pause;
    }

    const bool tcp = onPlc2 ? s.Tcp2On == 1 : s.Tcp1On == 1;
    const bool mc = IsMcMaker(maker);
    std::optional<Bytes> request;
    // A bit output: the word it goes to, and the row's own read should the
    // word not be readable (the write is then dropped).
    BitTarget bitTarget;
    std::optional<Bytes> rowRead;
    if (mc) {
        if (device.size() < 2) return Outcome::Pause;
        const McMaker mcMaker = maker == Maker::Mitsubishi ? McMaker::Mitsubishi : McMaker::Keyence;
        if (!write) {
            request = comm::buildMcReadRequest(mcMaker, device.toStdString());
        } else {
            const char letter = static_cast<char>(device.at(0).unicode());
            std::lock_guard guard(s.lock);
            const auto converted =
                comm::convertWriteDeviceNumber(mcMaker, letter, s.WriteDeviceNumber.toStdString());
            if (converted) {
                s.WriteDeviceNumber = QString::fromStdString(*converted);
                const QString& data = letter == 'X' ? s.WriteHex1 : letter == 'Y' ? s.WriteHex2 : s.WriteHex3;
                request = comm::buildMcWriteRequest(*converted, s.WriteDeviceCode.toStdString(), data.toStdString());
                const auto code = comm::parseHex(s.WriteDeviceCode.toStdString(), 0xFF);
                const auto number = comm::parseHex(*converted, comm::mc::kMaxDeviceNumber);
                if (request && code && number)
                    bitTarget = McBitTarget{comm::McDevice{static_cast<std::uint8_t>(*code), *number}};
            }
            rowRead = comm::buildMcReadRequest(mcMaker, device.toStdString());
        }
    } else {
        comm::FinsRoute route;
        bool routeKnown = true;
        if (tcp) {
            route.plcNode = onPlc2 ? s.Plc2FinsServerNode : s.Plc1FinsServerNode;
            route.panelNode = onPlc2 ? s.Plc2FinsClientNode : s.Plc1FinsClientNode;
        } else if (udpNode && ownNode) {
            route.plcNode = *udpNode;
            route.panelNode = *ownNode;
        } else {
            routeKnown = false;  // an address without a last octet, or no own node
        }
        const FinsTransport transport = tcp ? FinsTransport::Tcp : FinsTransport::Udp;
        if (routeKnown && !write) {
            request = comm::buildFinsReadRequest(transport, route, row, device.toStdString());
        } else if (routeKnown) {
            std::lock_guard guard(s.lock);
            request = comm::buildFinsWriteRequest(transport, route, row, s.FinsWriteDevice.toStdString(),
                                                  s.FinsWriteDataHex.toStdString());
            if (request) bitTarget = FinsBitTarget{transport, route, s.FinsWriteDevice.toStdString()};
            rowRead = comm::buildFinsReadRequest(transport, route, row, device.toStdString());
        }
    }
    // No frame can carry this device (a hand-edited text too long for its
    // field, say): the row is faulty, never wrapped into another device.
    if (!request) {
        markRowFaulty(row);
        return Outcome::Pause;
    }

    if (s.Monitoring == 0) {
        s.WordWritePending = 0;
        s.PollRow = 1;
        return Outcome::NextPass;
    }
    if (write) s.PollRow = s.PollRow - 1;
    if (stopRequested()) return Outcome::NextPass;  // closing: send nothing more

    // What the journal will say of this write, once its reply is in.
    WriteOutcome outcome;
    if (write) {
        outcome.row = row;
        outcome.plc = plc;
        outcome.host = QString::fromStdString(host);
        outcome.port = port;
        outcome.tcp = tcp;
        outcome.maker = maker == Maker::Mitsubishi ? QStringLiteral("Mitsubishi")
                        : maker == Maker::Keyence  ? QStringLiteral("Keyence")
                                                   : QStringLiteral("Omron");
        std::lock_guard guard(s.lock);
        outcome.device = s.WriteJournalDevice;
        outcome.kind = s.WriteKindCode == 2   ? files::WriteKind::Undo
                       : s.WriteKindCode == 1 ? files::WriteKind::Bit
                                              : files::WriteKind::Word;
        outcome.oldWord = s.WriteOldWord;
        outcome.newWord = s.WriteNewWord;
        const KnownWord& known = knownWord_[row];
        if (known.plc == plc && known.device == device) outcome.oldWord = known.word;
    }
    const auto reportWrite = [&](const Bytes& reply) {
        if (!write) return;
        const comm::ReplyCheck check =
            mc ? comm::checkMcReply(reply, false)
               : comm::checkFinsReply(reply, tcp ? FinsTransport::Tcp : FinsTransport::Udp,
                                      static_cast<std::uint8_t>(row - 1), comm::fins::kCommandWrite, false);
        outcome.replied = check.fault == comm::ReplyFault::None || check.fault == comm::ReplyFault::ErrorEndCode;
        outcome.endCode = check.fault == comm::ReplyFault::ErrorEndCode ? check.endCode : 0;
        if (check.fault == comm::ReplyFault::None) knownWord_[row] = KnownWord{plc, device, outcome.newWord};
        else knownWord_[row] = KnownWord{};  // unknown until the read-back
        window_.reportWrite(outcome);
    };

    // The read before a bit output has just emptied the input: the write
    // follows it at once, so the word it carries is as fresh as can be.
    bool inputJustRead = false;
    if (write && s.WriteBitNumber != 0) {
        if (auto rewritten = applyBitToPlcWord(bitTarget, row, plc, tcp, host, port, outcome.oldWord, outcome.newWord)) {
            request = std::move(rewritten);
            inputJustRead = true;
        } else {
            // Never write a word whose other bits are unknown: the row is read
            // instead, and its value shows the operator what the PLC holds.
            write = false;
            s.PollRow = row + 1;
            if (!rowRead) return Outcome::Pause;
            request = rowRead;
        }
        if (stopRequested()) return Outcome::NextPass;
    }

    Bytes reply;
    if (tcp) {
        const std::shared_ptr<comm::TcpClient> client = tcpClientOf(plc);
        holdClient(client);
        if (client) {
            if (row == 1 && !inputJustRead) {
                // Once a cycle, drop what earlier replies may have left behind —
                // before the request goes out, so its own reply is never lost.
                if (!sleepFor(timings_.settle)) return Outcome::NextPass;
                client->discardInput();
            }
            client->write(*request);
            const comm::AnnouncedLength announced =
                mc ? comm::AnnouncedLength(comm::mcAnnouncedLength) : comm::AnnouncedLength(comm::finsTcpAnnouncedLength);
            const comm::Received received = comm::readAnnounced(*client, announced, timings_.tcpRead);
            // A reply that never completes counts as nothing read.
            if (received.status == comm::IoStatus::Ok) reply = received.bytes;
        }
        if (reply.empty()) {
            reportWrite(reply);
            // Closing, or a maker button has replaced the connection: not this
            // connection's loss.
            if (stopRequested() || !generationCurrent(plc)) return Outcome::NextPass;
            if (onPlc2) {
                // PLC1 polls on: PLC2's rows turn faulty, and its connection is
                // opened anew for its next cycle.
                plcFailed(2, row);
                s.ReconnectTcp2 = 1;
                return Outcome::Pause;
            }
            window_.reportConnectionLost(passGeneration_);
            return Outcome::NextPass;
        }
    } else {
        const std::shared_ptr<comm::UdpClient> client = udpClientOf(plc);
        holdClient(client);
        // A late reply to an earlier request of PLC2 must not pass for this one's.
        if (client && rowLocalFaults) client->discardInput();
        const comm::IoStatus sent = client ? client->send(host, port, *request) : comm::IoStatus::Closed;
        if (sent != comm::IoStatus::Ok) reportWrite({});
        if (sent != comm::IoStatus::Ok && (stopRequested() || !generationCurrent(plc))) return Outcome::NextPass;
        if (sent != comm::IoStatus::Ok && rowLocalFaults) {
            plcFailed(plc, row);
            (onPlc2 ? s.RenewUdpClient2 : s.RenewUdpClient) = 1;
            return Outcome::Pause;
        }
        if (sent != comm::IoStatus::Ok) {
            requestBokColour(MonitorState::ColorYellow);
            s.UdpSendFailed = 1;
            sleepFor(timings_.udpFaultPause);
            if (s.PollRow > RowCount) s.PollRow = 1;
            return Outcome::NextPass;
        }
        reply = client->receive().bytes;
        if (reply.empty()) reportWrite(reply);
        if (reply.empty() && (stopRequested() || !generationCurrent(plc))) return Outcome::NextPass;
        if (reply.empty() && rowLocalFaults) {
            plcFailed(plc, row);
            return Outcome::Pause;
        }
        if (reply.empty()) {
            requestBokColour(MonitorState::ColorYellow);
            QString plc1Host, plc2Host;
            {
                std::lock_guard guard(s.lock);
                plc1Host = s.Plc1Host;
                plc2Host = s.Plc2Host;
            }
            const QString rowHost = QString::fromStdString(host);
            if (rowHost == plc1Host) window_.setBokCaption(QStringLiteral("PLC1"));
            else if (rowHost == plc2Host) window_.setBokCaption(QStringLiteral("PLC2"));
            s.UdpNoReply = 1;
            if (mc) s.McUdpNoReply = 1;
            sleepFor(timings_.udpFaultPause);
            if (s.PollRow > RowCount) s.PollRow = 1;
            return Outcome::NextPass;
        }
    }

    reportWrite(reply);
    // A reply on a connection a maker button has replaced says nothing about the new one.
    if (!generationCurrent(plc)) return Outcome::NextPass;
    if (write) return Outcome::NextPass;  // read back at once
    if (mc) s.McUdpNoReply = 0;
    if (s.UdpSendFailed != 0 || s.UdpNoReply != 0 || s.PollRow != row + 1) return Outcome::Pause;

    // Only a complete, successful reply to this very request carries the row's
    // value: an error reply's bytes written back by the next bit output would
    // land in the other fifteen bits of a live device.
    const comm::ReplyCheck check =
        mc ? comm::checkMcReply(reply, true)
           : comm::checkFinsReply(reply, tcp ? FinsTransport::Tcp : FinsTransport::Udp,
                                  static_cast<std::uint8_t>(row - 1), comm::fins::kCommandRead, true);
    if (check.fault != comm::ReplyFault::None || !check.word) {
        markRowFaulty(row);
        return Outcome::Pause;
    }
    markRowSound(row);
    failedThisCycle_[plc] = false;

    const int value = *check.word;
    knownWord_[row] = KnownWord{plc, device, value};
    const QString text = QString::number(value);
    {
        std::lock_guard guard(s.lock);
        // The row's value is now that of the device it shows, unless the
        // operator changed the device while this pass was reading.
        const bool sameDevice = s.RowDevice[row] == device;
        if (sameDevice) s.RowReadAtMs[row] = MonotonicMs();
        if (value == s.RowLastValue[row] && s.RowValue[row] == text) {
            if (sameDevice) s.RowValueUnread[row] = 0;
            // The PLC holds what the row shows: an output's read-back that
            // confirms it ends the wait as much as one that changes it.
            s.RowValuePending[row] = 0;
            return Outcome::Pause;
        }
        s.RowValue[row] = text;
        if (sameDevice) s.RowValueUnread[row] = 0;
    }
    s.RowValuePending[row] = 0;
    s.RowLastValue[row] = value;
    window_.markValueField(row);
    const QString bits = QString::fromStdString(comm::IntToBinText(static_cast<std::uint32_t>(value), 16));
    {
        std::lock_guard guard(s.lock);
        s.LastPolledRow = row;
        s.RowBitsText = bits;
    }
    window_.showRowValue(row, value, bits);
    return Outcome::Pause;
}

}  // namespace morvek::poll
