// One MC read at a time on loopback (21-byte request, 13-byte reply), as pairs measured interleaved
// (bench/interleave.h): the counter "ratio" is the median of per-block ratios of the measured way to
// its reference (1.0: as fast; above: faster), "spread" the width of the middle half of them.
//   OwnClient/<udp|tcp>  the panel's clients against a bare socket peer, beside bare sockets doing the
//                        same (what the clients cost); each exchange empties stale input first, as
//                        the poll thread's do;
//   Plcsim/<udp|tcp>     bare sockets asking the simulator, beside bare sockets asking a bare echo peer
//                        (what the simulator costs).
// Each pair runs in both placements of bench/interleave.h: cores:1 (client and peers on one core, the
// strict comparison) and cores:2 (each side on its own core).
// Run: build/bin/exchange_bench (Release or RelWithDebInfo build for figures worth comparing).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "interleave.h"
#include "comm/mc_frame.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"

namespace {

using namespace morvek::comm;
using morvek::plcsim::Simulator;

constexpr std::size_t kRequestSize = 21;
constexpr std::size_t kReplySize = 13;
constexpr Millis kTimeout{1000};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::uint16_t boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool readFull(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = recv(fd, buffer + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

const Bytes& cannedReply() {
  static const Bytes reply = {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x39, 0x30};
  return reply;
}

// A bare peer answering every 21-byte request with the 13-byte reply, over UDP and TCP (any number
// of connections), all on one thread that waits in poll(): the shape of the simulator, without it.
class BarePeer {
 public:
  BarePeer() {
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = loopback(0);
    bind(udp_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    bind(listener_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listen(listener_, 8);
  }

  ~BarePeer() {
    stopping_ = true;
    shutdown(udp_, SHUT_RDWR);
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(udp_);
    close(listener_);
  }

  void start() { thread_ = std::thread([this] { serve(); }); }

  std::uint16_t udpPort() const { return boundPort(udp_); }
  std::uint16_t tcpPort() const { return boundPort(listener_); }

 private:
  void serve() {
    std::vector<pollfd> fds = {{udp_, POLLIN, 0}, {listener_, POLLIN, 0}};
    std::uint8_t buffer[64];
    while (!stopping_) {
      if (poll(fds.data(), fds.size(), 200) <= 0) continue;
      if (fds[0].revents != 0) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n > 0) sendto(udp_, cannedReply().data(), kReplySize, 0, reinterpret_cast<sockaddr*>(&from), length);
      }
      if (fds[1].revents != 0) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
          const int one = 1;
          setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          fds.push_back({connection, POLLIN, 0});
        }
      }
      for (std::size_t k = 2; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        // Each request comes whole in one segment on loopback; a short read ends the connection.
        if (!readFull(fds[k].fd, buffer, kRequestSize) ||
            send(fds[k].fd, cannedReply().data(), kReplySize, MSG_NOSIGNAL) <= 0) {
          close(fds[k].fd);
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(k));
          --k;
        }
      }
    }
    for (std::size_t k = 2; k < fds.size(); ++k) close(fds[k].fd);
  }

  int udp_ = -1;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The peers of one benchmark, started on the server's core of its placement.
struct Peers {
  morvek::bench::PinnedPlacement placement;
  Simulator sim;
  BarePeer bare;

  explicit Peers(const benchmark::State& state) : placement(morvek::bench::placementOf(state, 0)) {
    sim.start();
    sim.setWord("D100", 12345);
    bare.start();
    placement.clientNext();
  }
  bool ok(benchmark::State& state) {
    if (!placement.ok()) state.SkipWithError("too few cores for the placement");
    return placement.ok();
  }
};

// Bare socket clients: one request, its whole reply, nothing else.
class BareUdpClient {
 public:
  explicit BareUdpClient(std::uint16_t port) : peer_(loopback(port)), fd_(socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~BareUdpClient() { close(fd_); }
  bool exchange(const Bytes& request) {
    sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    return recv(fd_, reply_, sizeof reply_, 0) == static_cast<ssize_t>(kReplySize);
  }

 private:
  sockaddr_in peer_;
  int fd_;
  std::uint8_t reply_[64];
};

class BareTcpClient {
 public:
  explicit BareTcpClient(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in peer = loopback(port);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~BareTcpClient() { close(fd_); }
  bool connected() const { return connected_; }
  bool exchange(const Bytes& request) {
    send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    return readFull(fd_, reply_, kReplySize);
  }

 private:
  int fd_;
  bool connected_ = false;
  std::uint8_t reply_[kReplySize];
};

const Bytes& readRequest() {
  static const Bytes request = buildMcReadRequest(McMaker::Mitsubishi, "D100").value();
  return request;
}

constexpr int kBlocks = 200;
constexpr int kPerBlock = 50;

void BM_OwnClient_Udp(benchmark::State& state) {
  Peers peers(state);
  if (!peers.ok(state)) return;
  UdpClient own(50, kTimeout);
  BareUdpClient bare(peers.bare.udpPort());
  const std::uint16_t port = peers.bare.udpPort();
  bool ok = true;
  morvek::bench::interleavedRatio(
      state,
      [&] {
        own.send("127.0.0.1", port, readRequest());
        ok &= own.receive().bytes.size() == kReplySize;
      },
      [&] { ok &= bare.exchange(readRequest()); }, kBlocks, kPerBlock);
  if (!ok) state.SkipWithError("a reply was missing");
}

void BM_OwnClient_Tcp(benchmark::State& state) {
  Peers peers(state);
  if (!peers.ok(state)) return;
  TcpClient own;
  BareTcpClient bare(peers.bare.tcpPort());
  if (own.connect("127.0.0.1", peers.bare.tcpPort(), kTimeout) != IoStatus::Ok || !bare.connected()) {
    state.SkipWithError("no connection");
    return;
  }
  bool ok = true;
  morvek::bench::interleavedRatio(
      state,
      [&] { ok &= own.exchange(readRequest(), mcAnnouncedLength, kTimeout).reply.size() == kReplySize; },
      [&] { ok &= bare.exchange(readRequest()); }, kBlocks, kPerBlock);
  if (!ok) state.SkipWithError("a reply was missing");
}

void BM_Plcsim_Udp(benchmark::State& state) {
  Peers peers(state);
  if (!peers.ok(state)) return;
  BareUdpClient sim(peers.sim.ports().mcUdp);
  BareUdpClient echo(peers.bare.udpPort());
  bool ok = true;
  morvek::bench::interleavedRatio(
      state, [&] { ok &= sim.exchange(readRequest()); }, [&] { ok &= echo.exchange(readRequest()); }, kBlocks,
      kPerBlock);
  if (!ok) state.SkipWithError("a reply was missing");
}

void BM_Plcsim_Tcp(benchmark::State& state) {
  Peers peers(state);
  if (!peers.ok(state)) return;
  BareTcpClient sim(peers.sim.ports().mcTcp);
  BareTcpClient echo(peers.bare.tcpPort());
  if (!sim.connected() || !echo.connected()) {
    state.SkipWithError("no connection");
    return;
  }
  bool ok = true;
  morvek::bench::interleavedRatio(
      state, [&] { ok &= sim.exchange(readRequest()); }, [&] { ok &= echo.exchange(readRequest()); }, kBlocks,
      kPerBlock);
  if (!ok) state.SkipWithError("a reply was missing");
}

// The method's own floor: two bare clients on two connections, which should come out at 1.0.
void BM_BareVsBare_Tcp(benchmark::State& state) {
  Peers peers(state);
  if (!peers.ok(state)) return;
  BareTcpClient a(peers.bare.tcpPort());
  BareTcpClient b(peers.bare.tcpPort());
  bool ok = true;
  morvek::bench::interleavedRatio(
      state, [&] { ok &= a.exchange(readRequest()); }, [&] { ok &= b.exchange(readRequest()); }, kBlocks,
      kPerBlock);
  if (!ok) state.SkipWithError("a reply was missing");
}

// cores: 1 the client and the peers share one core, 2 each side has its own (bench/interleave.h).
void inBothPlacements(benchmark::internal::Benchmark* pair) {
  pair->Arg(1)->Arg(2)->ArgName("cores")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_BareVsBare_Tcp)->Apply(inBothPlacements);
BENCHMARK(BM_OwnClient_Udp)->Apply(inBothPlacements);
BENCHMARK(BM_OwnClient_Tcp)->Apply(inBothPlacements);
BENCHMARK(BM_Plcsim_Udp)->Apply(inBothPlacements);
BENCHMARK(BM_Plcsim_Tcp)->Apply(inBothPlacements);

}  // namespace

BENCHMARK_MAIN();
