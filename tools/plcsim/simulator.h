#pragma once
// The PLC simulator as a server: MC 3E binary over TCP and UDP, FINS over UDP and FINS/TCP, all
// answered from one device memory by handleRequest. One I/O thread serves every socket; the API may
// be called from any thread while it runs.
//
//   plcsim::Simulator sim;                 // every protocol on an ephemeral loopback port
//   sim.start();
//   sim.setWord("D100", 1234);
//   ... connect to sim.ports().mcTcp ...
//   sim.requests();                        // what it was asked
//   sim.stop();                            // or the destructor

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plcsim/device_memory.h"
#include "plcsim/request_handler.h"

namespace morvek::plcsim {

using Millis = std::chrono::milliseconds;

struct Ports {
  std::uint16_t mcTcp = 0;  // 0: not served
  std::uint16_t mcUdp = 0;
  std::uint16_t finsUdp = 0;
  std::uint16_t finsTcp = 0;
};

struct SimulatorOptions {
  std::string listenAddress = "127.0.0.1";
  // A protocol without a port is not served; port 0 lets the system pick a free one.
  std::optional<std::uint16_t> mcTcpPort = 0;
  std::optional<std::uint16_t> mcUdpPort = 0;
  std::optional<std::uint16_t> finsUdpPort = 0;
  std::optional<std::uint16_t> finsTcpPort = 0;
  std::uint8_t finsNode = 1;          // the server node named in the FINS/TCP node address exchange
  std::uint8_t firstClientNode = 10;  // FINS/TCP client nodes count up from here
  bool demo = false;                  // change a few words and bits every 500 ms
  bool noMultiRead = false;           // refuse MC random read 0403 and FINS multiple read 0104, as older PLCs do
  bool refuseEcho = false;            // answer the FINS echo test 0801 with 0401, as CPU units without it do
};

// Reply faults, for robustness tests of a client. Applied to every reply while set.
enum class ReplyFaultMode : std::uint8_t {
  None,
  ErrorEndCode,  // a well-formed reply with end code MC C051 / FINS 1103; memory is not changed
  ShortReply,    // the reply loses its last two bytes (a one-word read: the data word)
  GarbageReply,  // random bytes, as many as the normal reply
  WrongSid,      // FINS: the reply's service ID is one more than the request's
  SplitReply,    // TCP: the reply is sent in two segments 100 ms apart
};

class Simulator {
 public:
  explicit Simulator(SimulatorOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds every port asked for and starts the I/O thread. Throws std::system_error when a port
  // cannot be bound. Calling it while running does nothing.
  void start();
  // Closes every socket and joins the I/O thread; returns promptly even with clients connected.
  void stop();
  bool running() const;
  Ports ports() const;

  // Device memory: by device text ("D100", "X1A0", "CIO100"; see parseDeviceText). False / no value
  // for a text that names no device.
  bool setWord(std::string_view device, std::uint16_t value);
  std::optional<std::uint16_t> word(std::string_view device) const;
  DeviceMemory& memory();

  // Every request answered or not, oldest first (the last 100000 kept).
  std::vector<RequestRecord> requests() const;
  std::size_t requestCount() const;  // since start or the last clearRequests
  void clearRequests();
  // Waits until at least count requests are in the log; false on the time-out.
  bool waitForRequests(std::size_t count, Millis timeout) const;
  // When the last write was carried out (memory changed); the clock's epoch before any.
  std::chrono::steady_clock::time_point lastWriteAt() const;
  std::size_t tcpConnectionsAccepted() const;

  // Fault switches; any thread, effective from the next request.
  void setSilent(bool silent);  // receive and carry out requests, answer none
  void setSilentToWrites(bool silent);  // carry out writes but answer none (reads are answered)
  // Answer the next n requests (counted from this call, every protocol), then none.
  void setSilentAfter(std::optional<std::size_t> n);
  // Close each TCP connection once it has answered n requests (per connection).
  void setCloseAfter(std::optional<std::size_t> n);
  void setDelay(Millis delay);  // wait this long before each reply
  void setReplyFault(ReplyFaultMode fault);
  // Answer every MC and FINS frame, the connection probes too, with this end code (none: off).
  void setEndCode(std::optional<std::uint16_t> endCode);
  // Refuse the FINS/TCP node address exchange with this FINS/TCP error code (none: off).
  void setRefusedFinsNode(std::optional<std::uint32_t> errorCode);
  void clearFaults();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvek::plcsim
