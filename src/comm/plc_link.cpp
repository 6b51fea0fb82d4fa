/*
 * Connects a PLC link and guards who it is and which clients it holds. connectLink checks the
 * identity, then opens a TCP or UDP client. FINS over TCP always exchanges node addresses. With
 * options.probe, it also sends the maker's probe: an MC request, or a FINS echo that may be
 * followed by a one-word confirming read. Every failure becomes a ConnectFault that keeps any end
 * code the PLC returned. PlcLink keeps identity and clients behind one mutex, with port and
 * transport mirrored in atomics, and drops replaced clients only after that mutex is released.
 */
#include "comm/plc_link.h"

#include <asio.hpp>
#include <string>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/poll_timings.h"
#include "comm/transport.h"

namespace morvek::comm {

namespace {

// A host the clients can use: a numeric IP address or "localhost" (names are not looked up).
bool isUsableHost(const std::string& host) {
    // Accepted before parsing, because make_address only parses numeric addresses and never looks
    // names up.
    if (host == "localhost") return true;
    std::error_code ec;
    // The error_code overload does not throw: any text that is no IPv4 or IPv6 address only sets
    // ec.
    asio::ip::make_address(host, ec);
    return !ec;
}

ConnectFault fault(ConnectFaultKind kind, std::optional<std::uint32_t> code = std::nullopt) {
    return ConnectFault{kind, code};
}

bool waitFor(const ConnectOptions& options, std::chrono::milliseconds pause) {
    // With no wait callback the pause is skipped and the caller carries on as if it had waited.
    return options.wait ? options.wait(pause) : true;
}

// What an MC reply that is not the probe's says: another end code, or no MC at all.
ConnectFault mcProbeFault(ByteView reply) {
    // A successful MC reply that is not the probe's counts like an error reply: the PLC speaks MC,
    // and its end code is kept.
    const auto check = checkMcReply(reply, false);
    if (check.fault == ReplyFault::ErrorEndCode || check.fault == ReplyFault::None)
        return fault(ConnectFaultKind::McEndCode, check.endCode);
    return fault(ConnectFaultKind::NotPlcReply);
}

ConnectFault finsEchoFault(ByteView reply) {
    const auto code = finsEndCode(reply, FinsTransport::Udp);
    // Only at least ten bytes whose first byte has bit 0x40 set count as a FINS response; only
    // such a reply with a non-success end code is a FinsEndCode fault.
    const bool finsResponse = reply.size() >= 10 && (reply[0] & 0x40) != 0;
    if (finsResponse && code && !isFinsSuccess(*code)) return fault(ConnectFaultKind::FinsEndCode, *code);
    return fault(ConnectFaultKind::NotPlcReply);
}

// A FINS reply to this very probe (its SID and command, the nodes swapped) that refuses the
// echo test: the PLC is there and speaks FINS; its end code, else none.
std::optional<std::uint16_t> refusedEchoCode(ByteView probe, ByteView reply) {
    if (!finsReplyMatchesRequest(probe, reply, FinsTransport::Udp)) return std::nullopt;
    // Indexing probe is sound here because the match just above proved it a FINS frame carrying
    // that SID.
    const ReplyCheck check = checkFinsReply(reply, FinsTransport::Udp, probe[fins::kSidOffset], fins::kCommandEcho, false);
    // A successful echo is taken by the caller before this; here only an error end code counts.
    if (check.fault != ReplyFault::ErrorEndCode) return std::nullopt;
    return check.endCode;
}

ConnectFault receiveFault(IoStatus status) {
    if (status == IoStatus::Aborted) return fault(ConnectFaultKind::Stopped);
    if (status == IoStatus::Timeout) return fault(ConnectFaultKind::NoReply);
    return fault(ConnectFaultKind::SocketError);
}

// The FINS/TCP node address exchange: only a complete reply that grants a
// node makes the connection, so any other server that talks back is refused.
std::variant<LinkRoute, ConnectFault> exchangeNodes(TcpClient& client, const ConnectOptions& options) {
    if (client.write(buildFinsNodeAddressRequest()) != IoStatus::Ok) return fault(ConnectFaultKind::SendFailed);
    // Gives the server time to answer before the read; false means a stop came during the pause.
    if (!waitFor(options, options.timings.settle)) return fault(ConnectFaultKind::Stopped);
    const Received reply =
        readAnnounced(client, finsTcpAnnouncedLength, options.timings.tcpRead, fins::kNodeReplySize);
    // No bytes at all: the read status alone tells whether this was a stop, a timeout or a socket
    // error.
    if (reply.bytes.empty()) return receiveFault(reply.status);
    if (isFinsNodeAddressReply(reply.bytes)) {
        const auto nodes = parseFinsNodeAddressReply(reply.bytes);
        // A reply that looks like a node reply but does not parse falls through to the
        // error-header check.
        if (nodes) return LinkRoute{nodes->serverNode, nodes->clientNode};
    }
    // A FINS/TCP header with an error code: the server refused (node in use, no node free, ...).
    const bool finsHeader = reply.bytes.size() >= 16 && reply.bytes[0] == 'F' && reply.bytes[1] == 'I' &&
                            reply.bytes[2] == 'N' && reply.bytes[3] == 'S';
    if (finsHeader) {
        const auto code = readBe32(reply.bytes, 12);
        // A zero code is no refusal, so such a header still ends as NotPlcReply below.
        if (code && *code != 0) return fault(ConnectFaultKind::FinsNodeRefused, *code);
    }
    return fault(ConnectFaultKind::NotPlcReply);
}

ConnectResult connectTcp(const LinkIdentity& id, const ConnectOptions& options) {
    auto client = std::make_shared<TcpClient>();
    // Handed over before connect, so that a stop can abort the connect itself.
    if (options.holdTcp) options.holdTcp(client);
    const IoStatus opened = client->connect(id.host.toStdString(), id.port, options.timings.tcpConnect);
    if (opened == IoStatus::Aborted) return fault(ConnectFaultKind::Stopped);
    // Any other failure, a timeout included, is reported as Refused.
    if (opened != IoStatus::Ok) return fault(ConnectFaultKind::Refused);
    LinkClients clients{client, nullptr, std::nullopt};
    if (id.maker == Maker::Omron) {
        auto route = exchangeNodes(*client, options);
        if (auto* f = std::get_if<ConnectFault>(&route)) return *f;
        clients.route = std::get<LinkRoute>(route);
        return clients;
    }
    // Without the probe, an MC link over TCP is ready as soon as the socket connects.
    if (!options.probe) return clients;
    if (client->write(probeMcRequest()) != IoStatus::Ok) return fault(ConnectFaultKind::SendFailed);
    // Completed to its announced length when it comes in several segments.
    const Received reply = readAnnounced(*client, mcAnnouncedLength, options.timings.tcpRead);
    if (reply.bytes.empty()) return receiveFault(reply.status);
    // A reply cut short by a timeout is still checked; other statuses with bytes are faults.
    if (reply.status != IoStatus::Ok && reply.status != IoStatus::Timeout) return receiveFault(reply.status);
    if (!isProbeMcReply(reply.bytes, true)) return mcProbeFault(reply.bytes);
    return clients;
}

ConnectResult connectUdp(const LinkIdentity& id, const ConnectOptions& options) {
    const std::string host = id.host.toStdString();
    // Only the UDP path checks the host, because its sends take the text as an address.
    if (!isUsableHost(host)) return fault(ConnectFaultKind::BadAddress);
    auto client = std::make_shared<UdpClient>(poll::kUdpBufferSize, options.timings.udpReceive);
    if (options.holdUdp) options.holdUdp(client);
    client->open();
    LinkClients clients{nullptr, client, std::nullopt};
    if (id.maker == Maker::Omron) {
        // Over UDP the route comes from the identity and is not granted, so a missing PLC node
        // ends here.
        if (!id.plcNode) return fault(ConnectFaultKind::BadAddress);
        clients.route = LinkRoute{*id.plcNode, id.ownNode};
    }
    if (!options.probe) return clients;
    const bool omron = id.maker == Maker::Omron;
    // MC frames use no route; the zero nodes are only placeholders for the unused FINS branch.
    const FinsRoute finsRoute{clients.route ? clients.route->plcNode : std::uint8_t(0),
                              clients.route ? clients.route->panelNode : std::uint8_t(0)};
    const Bytes probe = omron ? buildProbeFinsEcho(finsRoute) : probeMcRequest();
    if (client->send(host, id.port, probe) != IoStatus::Ok) return fault(ConnectFaultKind::SendFailed);
    const Received reply = client->receive();
    if (reply.bytes.empty()) return receiveFault(reply.status);
    if (omron) {
        if (isProbeFinsEchoReply(reply.bytes, finsRoute)) return clients;
        const auto echoCode = refusedEchoCode(probe, reply.bytes);
        if (!echoCode) return finsEchoFault(reply.bytes);
        // Refused by a PLC that speaks FINS: a one-word read of the first row's channel confirms it.
        const Bytes read = buildFinsReadFrame(finsRoute, 0, options.finsConfirmWord);
        if (client->send(host, id.port, read) != IoStatus::Ok) return fault(ConnectFaultKind::SendFailed);
        const Received answer = client->receive();
        if (answer.bytes.empty()) return receiveFault(answer.status);
        const ReplyCheck check = checkFinsReplyTo(read, answer.bytes, FinsTransport::Udp, true);
        if (check.fault == ReplyFault::None) return clients;
        ConnectFault refused = check.fault == ReplyFault::ErrorEndCode
                                   ? fault(ConnectFaultKind::FinsEndCode, check.endCode)
                                   : fault(ConnectFaultKind::NotPlcReply);
        // For example, an echo refused with 0401 followed by a read refused with end code E gives
        // FinsEndCode E, with probeEndCode 0401.
        refused.probeEndCode = *echoCode;
        return refused;
    } else if (!isProbeMcReply(reply.bytes, false)) {
        return mcProbeFault(reply.bytes);
    }
    return clients;
}

}  // namespace

const char* toString(ConnectFaultKind kind) {
    switch (kind) {
    case ConnectFaultKind::BadAddress: return "bad address";
    case ConnectFaultKind::Refused: return "refused";
    case ConnectFaultKind::NoReply: return "no reply";
    case ConnectFaultKind::NotPlcReply: return "not a PLC reply";
    case ConnectFaultKind::McEndCode: return "MC end code";
    case ConnectFaultKind::FinsEndCode: return "FINS end code";
    case ConnectFaultKind::FinsNodeRefused: return "FINS/TCP node refused";
    case ConnectFaultKind::SendFailed: return "send failed";
    case ConnectFaultKind::SocketError: return "socket error";
    case ConnectFaultKind::Stopped: return "stopped";
    }
    // Reached only by a value outside the named enumerators.
    return "?";
}

ConnectResult connectLink(const LinkIdentity& identity, const ConnectOptions& options) {
    // Port 0 marks an off-line choice, and Maker::None has no protocol, so neither is ever
    // dialled.
    if (identity.maker == Maker::None || identity.port == 0) return fault(ConnectFaultKind::BadAddress);
    return identity.tcp ? connectTcp(identity, options) : connectUdp(identity, options);
}

LinkIdentity PlcLink::identity() const {
    std::lock_guard guard(lock_);
    LinkIdentity id = identity_;
    // Port and transport are taken from the atomics, which setPort and setTcp change without the
    // lock; they override identity_'s copies.
    id.port = port_;
    id.tcp = tcp_ != 0;
    return id;
}

void PlcLink::setIdentity(const LinkIdentity& identity) {
    std::lock_guard guard(lock_);
    identity_ = identity;
    port_ = identity.port;
    tcp_ = identity.tcp ? 1 : 0;
}

QString PlcLink::host() const {
    std::lock_guard guard(lock_);
    return identity_.host;
}

void PlcLink::setHost(const QString& host) {
    std::lock_guard guard(lock_);
    identity_.host = host;
}

LinkClients PlcLink::clients() const {
    std::lock_guard guard(lock_);
    return clients_;
}

std::pair<LinkIdentity, LinkClients> PlcLink::identityAndClients() const {
    std::lock_guard guard(lock_);
    // One lock for both, so the pair never mixes an old identity with new clients.
    std::pair<LinkIdentity, LinkClients> both{identity_, clients_};
    both.first.port = port_;
    both.first.tcp = tcp_ != 0;
    return both;
}

void PlcLink::setClients(LinkClients clients) {
    LinkClients old;
    {
        std::lock_guard guard(lock_);
        // old takes the previous clients, and they are released when it leaves scope, after the
        // lock is freed.
        old = std::exchange(clients_, std::move(clients));
    }
    // The old clients go here, outside the lock (a pass may still hold them).
}

bool PlcLink::setClientsOf(std::int32_t connectionGeneration, LinkClients clients) {
    LinkClients old;
    {
        std::lock_guard guard(lock_);
        // A maker button counts the generation up before touching the clients, so a reconnection
        // of an older generation is refused here; its clients go when the argument leaves scope.
        if (generation.load() != connectionGeneration) return false;
        old = std::exchange(clients_, std::move(clients));
    }
    return true;
}

LinkClients PlcLink::takeClients() {
    std::lock_guard guard(lock_);
    // Leaves empty clients behind, so a later clients() call finds no TCP or UDP client and no
    // route.
    return std::exchange(clients_, LinkClients{});
}

}  // namespace morvek::comm
