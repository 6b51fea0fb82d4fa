// Exchanges per second of one MC read at a time on loopback (21-byte request, 13-byte reply):
//   Plcsim/*       the panel's clients and frame builders against the simulator;
//   OwnClient/*    the panel's clients against a bare socket peer (what the clients cost);
//   BareSockets/*  a bare socket ping-pong of the same sizes (what the machine allows).
// Run: build-*/bin/exchange_bench (Release build for figures worth comparing).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>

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

// A bare peer answering every 21-byte request with the 13-byte reply, over UDP and TCP.
class BarePeer {
 public:
  BarePeer() {
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = loopback(0);
    bind(udp_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    bind(listener_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listen(listener_, 4);
    udpThread_ = std::thread([this] {
      std::uint8_t buffer[64];
      for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0 || stopping_) return;
        sendto(udp_, cannedReply().data(), kReplySize, 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    });
    tcpThread_ = std::thread([this] {
      for (;;) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0 || stopping_) {
          if (connection >= 0) close(connection);
          return;
        }
        const int one = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::uint8_t buffer[kRequestSize];
        while (readFull(connection, buffer, kRequestSize)) {
          if (send(connection, cannedReply().data(), kReplySize, MSG_NOSIGNAL) <= 0) break;
        }
        close(connection);
      }
    });
  }

  ~BarePeer() {
    stopping_ = true;
    shutdown(udp_, SHUT_RDWR);
    shutdown(listener_, SHUT_RDWR);
    udpThread_.join();
    tcpThread_.join();
    close(udp_);
    close(listener_);
  }

  std::uint16_t udpPort() const { return boundPort(udp_); }
  std::uint16_t tcpPort() const { return boundPort(listener_); }

 private:
  int udp_ = -1;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread udpThread_;
  std::thread tcpThread_;
};

Simulator& simulator() {
  static Simulator* sim = [] {
    auto* s = new Simulator();
    s->start();
    s->setWord("D100", 12345);
    return s;
  }();
  return *sim;
}

BarePeer& barePeer() {
  static BarePeer* peer = new BarePeer();
  return *peer;
}

void ownUdp(benchmark::State& state, std::uint16_t port) {
  const Bytes request = buildMcReadRequest(McMaker::Mitsubishi, "D100").value();
  UdpClient client(50, kTimeout);
  for (auto _ : state) {
    client.send("127.0.0.1", port, request);
    const Received reply = client.receive();
    if (reply.bytes.size() != kReplySize) state.SkipWithError("no reply");
  }
  state.SetItemsProcessed(state.iterations());
}

void ownTcp(benchmark::State& state, std::uint16_t port) {
  const Bytes request = buildMcReadRequest(McMaker::Mitsubishi, "D100").value();
  TcpClient client;
  if (client.connect("127.0.0.1", port, kTimeout) != IoStatus::Ok) state.SkipWithError("no connection");
  for (auto _ : state) {
    client.write(request);
    const Received reply = readAnnounced(client, mcAnnouncedLength, kTimeout);
    if (reply.bytes.size() != kReplySize) state.SkipWithError("no reply");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Plcsim_Udp(benchmark::State& state) { ownUdp(state, simulator().ports().mcUdp); }
void BM_Plcsim_Tcp(benchmark::State& state) { ownTcp(state, simulator().ports().mcTcp); }
void BM_OwnClient_Udp(benchmark::State& state) { ownUdp(state, barePeer().udpPort()); }
void BM_OwnClient_Tcp(benchmark::State& state) { ownTcp(state, barePeer().tcpPort()); }

void BM_BareSockets_Udp(benchmark::State& state) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in peer = loopback(barePeer().udpPort());
  std::uint8_t request[kRequestSize] = {0x50};
  std::uint8_t reply[64];
  for (auto _ : state) {
    sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (recv(fd, reply, sizeof reply, 0) != static_cast<ssize_t>(kReplySize)) state.SkipWithError("no reply");
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

void BM_BareSockets_Tcp(benchmark::State& state) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in peer = loopback(barePeer().tcpPort());
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) state.SkipWithError("no connection");
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::uint8_t request[kRequestSize] = {0x50};
  std::uint8_t reply[kReplySize];
  for (auto _ : state) {
    send(fd, request, sizeof request, MSG_NOSIGNAL);
    if (!readFull(fd, reply, sizeof reply)) state.SkipWithError("no reply");
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareSockets_Udp)->UseRealTime();
BENCHMARK(BM_OwnClient_Udp)->UseRealTime();
BENCHMARK(BM_Plcsim_Udp)->UseRealTime();
BENCHMARK(BM_BareSockets_Tcp)->UseRealTime();
BENCHMARK(BM_OwnClient_Tcp)->UseRealTime();
BENCHMARK(BM_Plcsim_Tcp)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
