#pragma once
// A link to one physical PLC: who it is (address, port, transport, maker,
// FINS nodes), the clients that talk to it and the generation that tags each
// of its connections; and the one procedure that connects it, used alike by
// PLC1's and PLC2's maker buttons and by the poll thread's reconnection.
//
// Threads: a PlcLink may be read and changed from any thread. Its identity
// and clients sit behind its own lock; whoever replaces the clients while
// the link's poller may run is the poller itself, or a maker button after it
// has counted the generation up (the poller then leaves the old clients alone).

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "comm/connection_limits.h"
#include "comm/maker.h"

namespace morvek::comm {

class TcpClient;
class UdpClient;

struct LinkIdentity {
    QString host;
    std::uint16_t port = 0;  // 0: chosen off-line, nothing to connect to
    bool tcp = true;
    Maker maker = Maker::None;
    // FINS over UDP: the PLC's node (the last number of its address, none
    // when the address has none) and the panel's own node.
    std::optional<std::uint8_t> plcNode;
    std::uint8_t ownNode = 0;
};

// DA1 and SA1 of every FINS frame of a connection.
struct LinkRoute {
    std::uint8_t plcNode = 0;
    std::uint8_t panelNode = 0;
};

struct LinkClients {
    std::shared_ptr<TcpClient> tcp;
    std::shared_ptr<UdpClient> udp;
    // FINS only: over TCP granted by the node address exchange, over UDP taken from the identity.
    std::optional<LinkRoute> route;
};

// Why a connection was not made. The kind says what the PLC (or the network)
// did; where the PLC answered with an end code it is kept.
enum class ConnectFaultKind : std::uint8_t {
    BadAddress,       // no IP address, or (FINS over UDP) no node number in it
    Refused,          // the TCP connection was refused or not made in time
    NoReply,          // nothing came back in time
    NotPlcReply,      // bytes came back, but no MC or FINS reply to this request
    McEndCode,        // an MC reply with another end code than the probe's C059
    FinsEndCode,      // a FINS reply with an error end code
    FinsNodeRefused,  // the FINS/TCP server refused the node address exchange (node in use, ...)
    SendFailed,       // the request could not be sent
    SocketError,      // a socket error while waiting for the reply
    Stopped,          // given up on request (closing)
};

struct ConnectFault {
    ConnectFaultKind kind = ConnectFaultKind::NoReply;
    std::optional<std::uint32_t> endCode;
    // FINS over UDP: the end code with which the PLC refused the echo probe, when the one-word
    // read that then confirms a FINS PLC failed too (`endCode` is the read's).
    std::optional<std::uint32_t> probeEndCode{};
    bool operator==(const ConnectFault&) const = default;
};

const char* toString(ConnectFaultKind kind);

struct LinkTimings {
    std::chrono::milliseconds tcpConnect{2000};
    std::chrono::milliseconds tcpRead{2000};
    std::chrono::milliseconds udpReceive{1000};
    std::chrono::milliseconds settle{100};
};

struct ConnectOptions {
    LinkTimings timings;
    // The maker button checks with a probe that a PLC of the maker's family
    // answers; the poll thread's reconnection only opens the connection
    // again (and, FINS/TCP, asks for its nodes: frames cannot go without them).
    bool probe = true;
    // FINS over UDP: the channel whose one-word read confirms a PLC that answered the echo probe
    // with an error end code (CPU units without the echo test answer 0401): the first row's.
    std::uint16_t finsConfirmWord = 0;
    // Waits a settle pause; false when the caller gives up (closing).
    std::function<bool(std::chrono::milliseconds)> wait;
    // Each client as soon as it exists, so that a stop can abort a call on it.
    std::function<void(const std::shared_ptr<TcpClient>&)> holdTcp;
    std::function<void(const std::shared_ptr<UdpClient>&)> holdUdp;
};

using ConnectResult = std::variant<LinkClients, ConnectFault>;

// Opens the transport of the identity and, with options.probe, sends the
// probe of its maker; FINS/TCP always exchanges node addresses. The clients
// on success, else what went wrong. The caller owns the clients it gets.
ConnectResult connectLink(const LinkIdentity& identity, const ConnectOptions& options);

class PlcLink {
public:
    explicit PlcLink(int number) : number_(number) {}
    PlcLink(const PlcLink&) = delete;
    PlcLink& operator=(const PlcLink&) = delete;

    // 1 or 2: the role the link has on the panel.
    int number() const { return number_; }

    LinkIdentity identity() const;
    void setIdentity(const LinkIdentity& identity);
    QString host() const;
    void setHost(const QString& host);
    std::uint16_t port() const { return port_.load(); }
    void setPort(std::uint16_t port) { port_ = port; }
    bool tcp() const { return tcp_.load() != 0; }
    void setTcp(bool on) { tcp_ = on ? 1 : 0; }

    LinkClients clients() const;
    // Who the link is and its clients, as one consistent pair (one lock for a pass).
    std::pair<LinkIdentity, LinkClients> identityAndClients() const;
    void setClients(LinkClients clients);
    // Sets the clients only while the connection is still of that generation, as one step: whoever
    // drops or replaces the connection counts the generation up before touching the clients, so
    // clients opened for a connection that has gone meanwhile are never left behind. False then.
    bool setClientsOf(std::int32_t connectionGeneration, LinkClients clients);
    // The clients, handed to the caller; the link holds none afterwards.
    LinkClients takeClients();

    // Counted up by whoever replaces or drops the connection, so a pass can
    // tell that the connection it used is gone and keep its faults to itself.
    std::atomic<std::int32_t> generation{0};
    // The poll thread opens its own clients (the maker button's probe keeps
    // its own) before the link's next pass.
    std::atomic<std::uint8_t> reopenRequested{0};

private:
    const int number_;
    mutable std::mutex lock_;
    LinkIdentity identity_;  // (lock_) port and transport below
    std::atomic<std::uint16_t> port_{0};
    std::atomic<std::uint8_t> tcp_{0};
    LinkClients clients_;    // (lock_)
};

}  // namespace morvek::comm
