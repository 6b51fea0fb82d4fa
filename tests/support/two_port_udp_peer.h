#pragma once
// A UDP peer on loopback with two ports: its own, where requests arrive, and a second one, so a test
// can send datagrams to the client from an address and port it never asked. A script answers each
// request on the peer's thread; a zero-length datagram to the own port stops the peer.

#include <array>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>

namespace morvek::test {

class TwoPortUdpPeer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Sends to the sender of the request being answered, from either port.
  class Reply {
   public:
    Reply(asio::ip::udp::socket& own, asio::ip::udp::socket& other, asio::ip::udp::endpoint to)
        : own_(own), other_(other), to_(std::move(to)) {}
    void fromOwnPort(const Bytes& bytes) { send(own_, bytes); }
    void fromOtherPort(const Bytes& bytes) { send(other_, bytes); }

   private:
    void send(asio::ip::udp::socket& socket, const Bytes& bytes) {
      std::error_code ignored;
      socket.send_to(asio::buffer(bytes), to_, 0, ignored);
    }
    asio::ip::udp::socket& own_;
    asio::ip::udp::socket& other_;
    asio::ip::udp::endpoint to_;
  };
  using Script = std::function<void(const Bytes& request, Reply& reply)>;

  explicit TwoPortUdpPeer(Script script)
      : own_(io_, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0)),
        other_(io_, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this, script = std::move(script)] {
      std::array<std::uint8_t, 512> buffer{};
      for (;;) {
        asio::ip::udp::endpoint sender;
        std::error_code ec;
        const std::size_t n = own_.receive_from(asio::buffer(buffer), sender, 0, ec);
        if (ec || n == 0) return;
        const Bytes request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        Reply reply(own_, other_, sender);
        script(request, reply);
      }
    });
  }
  ~TwoPortUdpPeer() {
    asio::ip::udp::socket stopper(io_, asio::ip::udp::v4());
    stopper.send_to(asio::buffer(static_cast<const void*>(nullptr), 0), own_.local_endpoint());
    thread_.join();
  }
  TwoPortUdpPeer(const TwoPortUdpPeer&) = delete;
  TwoPortUdpPeer& operator=(const TwoPortUdpPeer&) = delete;

  std::uint16_t port() const { return own_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  asio::ip::udp::socket own_;
  asio::ip::udp::socket other_;
  std::thread thread_;
};

}  // namespace morvek::test
