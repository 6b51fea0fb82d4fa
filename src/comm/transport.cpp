#include "comm/transport.h"

#include <array>
#include <atomic>
#include <string>

#include <asio.hpp>

namespace morvek::comm {

namespace {

using asio::ip::tcp;
using asio::ip::udp;

// Most bytes one readAvailable or discardInput takes in; a peer that floods cannot hold the caller.
constexpr std::size_t kMaxDrain = 64 * 1024;

std::optional<asio::ip::address> parseHost(std::string_view host) {
  if (host == "localhost") return asio::ip::address(asio::ip::address_v4::loopback());
  std::error_code ec;
  const auto address = asio::ip::make_address(std::string(host), ec);
  if (ec) return std::nullopt;
  // IPv4 only as four decimal numbers, on every system: Windows also reads shorthand such as
  // "1.2.3" (as 1.2.0.3), which would send a mistyped address to some other host.
  if (address.is_v4() && address.to_string() != host) return std::nullopt;
  return address;
}

IoStatus statusOf(const std::error_code& ec) {
  if (!ec) return IoStatus::Ok;
  if (ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
      ec == asio::error::not_connected || ec == asio::error::bad_descriptor ||
      ec == asio::error::connection_aborted || ec == asio::error::shut_down) {
    return IoStatus::Closed;
  }
  if (ec == asio::error::operation_aborted || ec == asio::error::timed_out) return IoStatus::Timeout;
  if (ec == asio::error::connection_refused || ec == asio::error::host_unreachable ||
      ec == asio::error::network_unreachable || ec == std::errc::address_not_available) {
    return IoStatus::ConnectFailed;
  }
  return IoStatus::Error;
}

// Lets another thread cut short a wait: the flag is set before the context is stopped, and a waiter
// looks at it after restart(), so a stop is never lost between two waits. The context is stopped
// once only, so the wait that finishes a cancelled operation (below) is never cut short.
struct AbortSwitch {
  std::atomic<bool> aborted{false};
  void trigger(asio::io_context& io) {
    if (!aborted.exchange(true)) io.stop();
  }
  bool operator()() const { return aborted.load(); }
};

// Runs the one operation started on io until its handler has run, the time-out has passed or the
// client is aborted. Otherwise the operation is cancelled and its handler still runs here, so no
// handler outlives the call that started it. Returns false when the handler did not run in time.
template <typename Cancel>
bool runWithTimeout(asio::io_context& io, Millis timeout, const bool& done, const AbortSwitch& abort,
                    Cancel cancel) {
  io.restart();
  if (!abort()) io.run_for(timeout);
  if (done) return true;
  cancel();
  while (!done) {
    io.restart();
    io.run();
  }
  return false;
}

}  // namespace

const char* toString(IoStatus status) {
  switch (status) {
    case IoStatus::Ok: return "Ok";
    case IoStatus::Timeout: return "Timeout";
    case IoStatus::ConnectFailed: return "ConnectFailed";
    case IoStatus::Closed: return "Closed";
    case IoStatus::Error: return "Error";
    case IoStatus::Aborted: return "Aborted";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// TcpClient

struct TcpClient::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  AbortSwitch aborted;
  // Rises by two with each exchange that was not clean and falls by one with each clean one.
  int surplusScore = 0;

  // Reads what is already there without waiting, appending to out.
  IoStatus drain(Bytes& out, std::size_t limit) {
    std::array<std::uint8_t, 2048> chunk{};
    std::size_t taken = 0;
    while (taken < limit) {
      std::error_code ec;
      const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) return IoStatus::Ok;
      if (ec) return statusOf(ec);
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
      taken += n;
    }
    return IoStatus::Ok;
  }

  void cancel() {
    std::error_code ignored;
    socket.cancel(ignored);
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}
TcpClient::~TcpClient() { close(); }

IoStatus TcpClient::connect(std::string_view host, std::uint16_t port, Millis timeout) {
  close();
  impl_->surplusScore = 0;
  if (impl_->aborted()) return IoStatus::Aborted;
  const auto address = parseHost(host);
  if (!address) return IoStatus::ConnectFailed;
  std::error_code result;
  bool done = false;
  impl_->socket.async_connect(tcp::endpoint(*address, port), [&](const std::error_code& ec) {
    result = ec;
    done = true;
  });
  const bool inTime = runWithTimeout(impl_->io, timeout, done, impl_->aborted, [this] {
    std::error_code ignored;
    impl_->socket.close(ignored);
  });
  if (impl_->aborted()) {
    close();
    return IoStatus::Aborted;
  }
  if (!inTime && (result == asio::error::operation_aborted || !result)) {
    close();
    return IoStatus::Timeout;
  }
  if (result) {
    close();
    const IoStatus status = statusOf(result);
    return status == IoStatus::Timeout ? IoStatus::Timeout : IoStatus::ConnectFailed;
  }
  std::error_code ignored;
  impl_->socket.set_option(tcp::no_delay(true), ignored);
  impl_->socket.non_blocking(true, ignored);
  return IoStatus::Ok;
}

IoStatus TcpClient::write(ByteView bytes, Millis timeout) {
  if (impl_->aborted()) return IoStatus::Aborted;
  if (!impl_->socket.is_open()) return IoStatus::Closed;
  std::error_code result;
  bool done = false;
  asio::async_write(impl_->socket, asio::buffer(bytes.data(), bytes.size()),
                    [&](const std::error_code& ec, std::size_t) {
                      result = ec;
                      done = true;
                    });
  const bool inTime = runWithTimeout(impl_->io, timeout, done, impl_->aborted, [this] { impl_->cancel(); });
  if (impl_->aborted()) return IoStatus::Aborted;
  if (!inTime && result == asio::error::operation_aborted) return IoStatus::Timeout;
  return statusOf(result);
}

Received TcpClient::readAvailable(Millis timeout) {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->socket.is_open()) {
    received.status = IoStatus::Closed;
    return received;
  }
  // Takes what is there; otherwise waits for the socket to become readable and
  // looks again. A wake-up without data (the reactor may report readiness it has
  // already handed out) is not a close: only end of stream is.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    received.status = impl_->drain(received.bytes, kMaxDrain);
    if (!received.bytes.empty()) {
      received.status = IoStatus::Ok;
      return received;
    }
    if (received.status != IoStatus::Ok) return received;
    const auto left =
        std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()));
    if (left.count() == 0) {
      received.status = IoStatus::Timeout;
      return received;
    }
    std::error_code result;
    bool done = false;
    impl_->socket.async_wait(tcp::socket::wait_read, [&](const std::error_code& ec) {
      result = ec;
      done = true;
    });
    const bool inTime = runWithTimeout(impl_->io, left, done, impl_->aborted, [this] { impl_->cancel(); });
    if (impl_->aborted()) {
      received.status = IoStatus::Aborted;
      return received;
    }
    if (!inTime && result == asio::error::operation_aborted) {
      received.status = IoStatus::Timeout;
      return received;
    }
    if (result) {
      received.status = statusOf(result);
      return received;
    }
  }
}

Received TcpClient::readExact(std::size_t count, Millis timeout) {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->socket.is_open()) {
    received.status = IoStatus::Closed;
    return received;
  }
  received.bytes.resize(count);
  std::error_code result;
  std::size_t got = 0;
  bool done = false;
  asio::async_read(impl_->socket, asio::buffer(received.bytes), asio::transfer_exactly(count),
                   [&](const std::error_code& ec, std::size_t n) {
                     result = ec;
                     got = n;
                     done = true;
                   });
  const bool inTime = runWithTimeout(impl_->io, timeout, done, impl_->aborted, [this] { impl_->cancel(); });
  received.bytes.resize(got);
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
  } else if (!inTime && result == asio::error::operation_aborted) {
    received.status = IoStatus::Timeout;
  } else {
    received.status = statusOf(result);
  }
  return received;
}

std::size_t TcpClient::discardInput() {
  if (!impl_->socket.is_open()) return 0;
  Bytes dropped;
  impl_->drain(dropped, kMaxDrain);
  return dropped.size();
}

TcpExchange TcpClient::exchange(ByteView request, const AnnouncedLength& announcedLength, Millis timeout) {
  TcpExchange result;
  result.staleBytes = discardInput();
  result.status = write(request, timeout);
  if (result.status != IoStatus::Ok) return result;
  Received received = readAnnounced(*this, announcedLength, timeout);
  result.status = received.status;
  result.reply = std::move(received.bytes);
  if (result.status != IoStatus::Ok) return result;
  const auto total = announcedLength(result.reply);
  if (total && *total < result.reply.size()) {
    result.surplusBytes = result.reply.size() - *total;
    result.reply.resize(*total);
  }
  impl_->surplusScore = result.clean() ? std::max(0, impl_->surplusScore - 1) : impl_->surplusScore + 2;
  return result;
}

namespace {
constexpr int kSurplusFaultScore = 6;
}  // namespace

bool TcpClient::sendsSurplus() const { return impl_->surplusScore >= kSurplusFaultScore; }

void TcpClient::close() {
  if (!impl_->socket.is_open()) return;
  std::error_code ignored;
  impl_->socket.shutdown(tcp::socket::shutdown_both, ignored);
  impl_->socket.close(ignored);
}

bool TcpClient::isOpen() const { return impl_->socket.is_open(); }

void TcpClient::abort() { impl_->aborted.trigger(impl_->io); }

Received readAnnounced(TcpClient& client, const AnnouncedLength& announcedLength, Millis timeout,
                       std::size_t maxLength) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  const auto remaining = [&] {
    return std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now()));
  };
  Received received = client.readAvailable(timeout);
  while (received.status == IoStatus::Ok) {
    const auto total = announcedLength(received.bytes);
    if (total && (*total <= received.bytes.size() || *total > maxLength)) break;
    if (!total && received.bytes.size() >= maxLength) break;
    const Millis left = remaining();
    if (left.count() == 0) {
      received.status = IoStatus::Timeout;
      break;
    }
    Received more = total ? client.readExact(*total - received.bytes.size(), left) : client.readAvailable(left);
    received.bytes.insert(received.bytes.end(), more.bytes.begin(), more.bytes.end());
    received.status = more.status;
  }
  return received;
}

// ---------------------------------------------------------------------------------------------
// UdpClient

struct UdpClient::Impl {
  asio::io_context io;
  udp::socket socket{io};
  AbortSwitch aborted;
  std::size_t bufferSize;
  Millis receiveTimeout;
  std::optional<udp::endpoint> peer;  // where the socket is connected to: the PLC's address and port

  Impl(std::size_t size, Millis timeout) : bufferSize(size), receiveTimeout(timeout) {}

  IoStatus openFor(const udp& protocol) {
    std::error_code ec;
    if (socket.is_open()) {
      if (socket.local_endpoint(ec).protocol() == protocol && !ec) return IoStatus::Ok;
      socket.close(ec);
    }
    peer.reset();
    socket.open(protocol, ec);
    if (!ec) socket.bind(udp::endpoint(protocol, 0), ec);
    if (ec) {
      std::error_code ignored;
      socket.close(ignored);
      return IoStatus::Error;
    }
    return IoStatus::Ok;
  }
};

UdpClient::UdpClient(std::size_t receiveBufferSize, Millis receiveTimeout)
    : impl_(std::make_unique<Impl>(receiveBufferSize, receiveTimeout)) {}
UdpClient::~UdpClient() { close(); }

IoStatus UdpClient::open() {
  if (impl_->socket.is_open()) return IoStatus::Ok;
  return impl_->openFor(udp::v4());
}

IoStatus UdpClient::send(std::string_view host, std::uint16_t port, ByteView bytes) {
  if (impl_->aborted()) return IoStatus::Aborted;
  const auto address = parseHost(host);
  if (!address) return IoStatus::Error;
  const udp::endpoint destination(*address, port);
  std::error_code ec;
  if (!impl_->peer || *impl_->peer != destination) {
    const IoStatus opened = impl_->openFor(destination.protocol());
    if (opened != IoStatus::Ok) return opened;
    // A connected socket takes datagrams from the PLC's address and port only: a reply from
    // anywhere else is never believed.
    impl_->socket.connect(destination, ec);
    if (ec) return IoStatus::Error;
    impl_->peer = destination;
  }
  discardInput();
  impl_->socket.send(asio::buffer(bytes.data(), bytes.size()), 0, ec);
  // A "port unreachable" that came back for an earlier datagram may be reported on this send:
  // it is not this datagram's fate, so the send is made again once.
  if (ec == asio::error::connection_refused) impl_->socket.send(asio::buffer(bytes.data(), bytes.size()), 0, ec);
  return statusOf(ec) == IoStatus::Ok ? IoStatus::Ok : IoStatus::Error;
}

Received UdpClient::receive() {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->socket.is_open()) {
    received.status = IoStatus::Closed;
    return received;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + impl_->receiveTimeout;
  Bytes buffer(impl_->bufferSize);
  for (;;) {
    udp::endpoint sender;
    std::error_code result;
    std::size_t got = 0;
    bool done = false;
    impl_->socket.async_receive_from(asio::buffer(buffer), sender, [&](const std::error_code& ec, std::size_t n) {
      result = ec;
      got = n;
      done = true;
    });
    const auto left = std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now()));
    const bool inTime = runWithTimeout(impl_->io, left, done, impl_->aborted, [this] {
      std::error_code ignored;
      impl_->socket.cancel(ignored);
    });
    if (impl_->aborted()) {
      received.status = IoStatus::Aborted;
      return received;
    }
    if (!inTime && result == asio::error::operation_aborted) {
      received.status = IoStatus::Timeout;
      return received;
    }
    // Some systems report an earlier ICMP "port unreachable" on the next receive: not a datagram,
    // keep waiting for one.
    if (result == asio::error::connection_refused || result == asio::error::connection_reset) continue;
    // Only the PLC's own address and port are heard; the connected socket filters already, this
    // keeps a datagram that was queued before the connection out as well.
    if ((!result || result == asio::error::message_size) && impl_->peer && sender != *impl_->peer) continue;
    // A datagram longer than the buffer is cut to it (some systems flag that as an error).
    if (!result || result == asio::error::message_size) {
      buffer.resize(result ? impl_->bufferSize : got);
      received.bytes = std::move(buffer);
      received.status = IoStatus::Ok;
      return received;
    }
    received.status = statusOf(result);
    return received;
  }
}

std::size_t UdpClient::discardInput() {
  if (!impl_->socket.is_open()) return 0;
  std::array<std::uint8_t, 2048> sink{};
  std::size_t dropped = 0;
  std::error_code ec;
  impl_->socket.non_blocking(true, ec);  // only here: sends stay blocking
  while (!ec && dropped < 1000) {
    udp::endpoint sender;
    impl_->socket.receive_from(asio::buffer(sink), sender, 0, ec);
    // An earlier datagram's "port unreachable" is no datagram: look further.
    if (ec == asio::error::connection_refused) {
      ec.clear();
      continue;
    }
    if (ec == asio::error::message_size) ec.clear();
    if (!ec) ++dropped;
  }
  impl_->socket.non_blocking(false, ec);
  return dropped;
}

void UdpClient::setReceiveTimeout(Millis timeout) { impl_->receiveTimeout = timeout; }

void UdpClient::close() {
  std::error_code ignored;
  impl_->socket.close(ignored);
}

bool UdpClient::isOpen() const { return impl_->socket.is_open(); }

void UdpClient::abort() { impl_->aborted.trigger(impl_->io); }

}  // namespace morvek::comm
