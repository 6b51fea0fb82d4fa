#include "comm/transport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>

#include <asio.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef MSG_NOSIGNAL
constexpr int kNoSignal = MSG_NOSIGNAL;  // a peer that has gone makes a send fail, not the process end
#else
constexpr int kNoSignal = 0;
#endif

namespace morvek::comm {

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// Most bytes one readAvailable or discardInput takes in; a peer that floods cannot hold the caller.
constexpr std::size_t kMaxDrain = 64 * 1024;

Micros remainingUntil(Clock::time_point deadline) {
  return std::max(Micros(0), std::chrono::duration_cast<Micros>(deadline - Clock::now()));
}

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

bool wouldBlock(const std::error_code& ec) {
  return ec == asio::error::would_block || ec == asio::error::try_again;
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
bool runWithTimeout(asio::io_context& io, Clock::duration timeout, const bool& done, const AbortSwitch& abort,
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

// One socket and its calls with time-outs: the part where the systems differ.
//  - POSIX: the client owns the descriptor itself, outside any reactor (a socket registered with
//    one costs every arriving datagram or segment a wake-up of the reactor's queue as well). The
//    socket stays in blocking mode and a call waits inside the system, with SO_RCVTIMEO or
//    SO_SNDTIMEO set to its time-out (set again only when the time-out changes). An exchange so
//    costs the system calls that bare sockets cost: no reactor, no timer object, no readiness round
//    trip. abort() shuts the socket down, which ends a call in progress at once.
//  - Windows: an Asio socket, non-blocking; a call that would block waits for readiness in the
//    client's io_context, which abort() stops.
// Every error comes back as an error code; `timed_out` when the time-out passed.
template <typename Socket>
struct Channel {
  using Endpoint = typename Socket::endpoint_type;
  static constexpr bool kDatagram = std::is_same_v<Socket, udp::socket>;

  asio::io_context io;  // the TCP connect's wait; on Windows every wait
  AbortSwitch aborted;
  // Guards the socket's life (open, close) against abort() from another thread.
  std::mutex lifeMutex;
#ifdef _WIN32
  Socket socket{io};
#else
  int fd = -1;
  Micros receiveTimeoutSet{0};  // as set on the socket; 0: none set yet
  Micros sendTimeoutSet{0};
#endif

  bool isOpen() const {
#ifdef _WIN32
    return socket.is_open();
#else
    return fd >= 0;
#endif
  }

#ifndef _WIN32
  // Takes an open descriptor: blocking mode, no time-outs set yet, and shut at once when an abort
  // came meanwhile. Under lifeMutex.
  void adopt(int descriptor) {
    fd = descriptor;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    receiveTimeoutSet = sendTimeoutSet = Micros(0);
    if (aborted()) ::shutdown(fd, SHUT_RDWR);
  }
#endif

  // A connected TCP socket becomes the channel's.
  std::error_code adoptConnected(tcp::socket& connected) {
    std::error_code ec;
    std::lock_guard guard(lifeMutex);
#ifdef _WIN32
    socket = std::move(connected);
    socket.non_blocking(true, ec);
#else
    const int descriptor = connected.release(ec);
    if (!ec) adopt(descriptor);
#endif
    return ec;
  }

  // A datagram socket of the protocol, bound to an ephemeral local port.
  std::error_code openDatagram(const udp& protocol) {
    std::lock_guard guard(lifeMutex);
#ifdef _WIN32
    std::error_code ec;
    socket.open(protocol, ec);
    if (!ec) socket.bind(udp::endpoint(protocol, 0), ec);
    if (!ec) socket.non_blocking(true, ec);
    if (ec) {
      std::error_code ignored;
      socket.close(ignored);
    }
    return ec;
#else
    const int descriptor = ::socket(protocol.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return {errno, asio::error::get_system_category()};
    const udp::endpoint local(protocol, 0);
    if (::bind(descriptor, local.data(), static_cast<socklen_t>(local.size())) != 0) {
      const std::error_code ec(errno, asio::error::get_system_category());
      ::close(descriptor);
      return ec;
    }
    adopt(descriptor);
    return {};
#endif
  }

  // The family of the open datagram socket.
  bool openAs(const udp& protocol) const {
#ifdef _WIN32
    std::error_code ec;
    const auto local = socket.local_endpoint(ec);
    return !ec && local.protocol() == protocol;
#else
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.ss_family == protocol.family();
#endif
  }

  std::error_code connectTo(const Endpoint& peer) {
#ifdef _WIN32
    std::error_code ec;
    socket.connect(peer, ec);
    return ec;
#else
    if (::connect(fd, peer.data(), static_cast<socklen_t>(peer.size())) != 0)
      return {errno, asio::error::get_system_category()};
    return {};
#endif
  }

  void closeSocket() {
    std::lock_guard guard(lifeMutex);
#ifdef _WIN32
    if (!socket.is_open()) return;
    std::error_code ignored;
    if constexpr (!kDatagram) socket.shutdown(Socket::shutdown_both, ignored);
    socket.close(ignored);
#else
    if (fd < 0) return;
    if constexpr (!kDatagram) ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    fd = -1;
#endif
  }

  void abort() {
    aborted.trigger(io);
#ifndef _WIN32
    std::lock_guard guard(lifeMutex);
    // Wakes a call blocked in the system: a receive returns end of stream, a send fails.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
#endif
  }

#ifndef _WIN32
  // A time-out already set that is at most this much longer is kept: a call may then wait that
  // much past its deadline, never less than asked, and a loop over one deadline sets it once.
  static constexpr Micros kTimeoutSlack{2000};

  std::error_code setTimeout(int option, Micros& set, Micros timeout) {
    if (set >= timeout && set - timeout <= kTimeoutSlack) return {};
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(timeout.count() / 1000000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>(timeout.count() % 1000000);
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0)
      return {errno, asio::error::get_system_category()};
    set = timeout;
    return {};
  }

  // One recv or recvfrom; flags MSG_DONTWAIT for a call that must not wait.
  std::error_code receiveCall(std::uint8_t* data, std::size_t size, std::size_t& got, Endpoint* from, int flags) {
    for (;;) {
      ssize_t n;
      if (from) {
        socklen_t length = static_cast<socklen_t>(from->capacity());
        n = ::recvfrom(fd, data, size, flags, from->data(), &length);
        if (n >= 0) from->resize(length);
      } else {
        n = ::recv(fd, data, size, flags);
      }
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return {};
      }
      if (errno == EINTR) continue;
      return {errno, asio::error::get_system_category()};
    }
  }
#endif

  // Takes what has arrived without waiting; would_block when nothing has.
  std::error_code receiveNow(std::uint8_t* data, std::size_t size, std::size_t& got, Endpoint* from = nullptr) {
    got = 0;
#ifdef _WIN32
    std::error_code ec;
    if constexpr (kDatagram) {
      Endpoint sender;
      got = socket.receive_from(asio::buffer(data, size), from ? *from : sender, 0, ec);
    } else {
      got = socket.receive(asio::buffer(data, size), 0, ec);
    }
    return ec;
#else
    return receiveCall(data, size, got, from, MSG_DONTWAIT);
#endif
  }

  // Receives what there is (at most size bytes, or one datagram), waiting up to timeout for
  // something to come. got 0 without error: a stream's end, or an empty datagram.
  std::error_code receive(std::uint8_t* data, std::size_t size, std::size_t& got, Micros timeout,
                          Endpoint* from = nullptr) {
    if (timeout <= Micros(0)) return receiveNow(data, size, got, from);
#ifdef _WIN32
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const std::error_code ec = receiveNow(data, size, got, from);
      if (!wouldBlock(ec)) return ec;
      const std::error_code waited = waitFor(Socket::wait_read, remainingUntil(deadline));
      if (waited) return waited;
    }
#else
    got = 0;
    if (const std::error_code ec = setTimeout(SO_RCVTIMEO, receiveTimeoutSet, timeout)) return ec;
    const std::error_code ec = receiveCall(data, size, got, from, 0);
    return wouldBlock(ec) ? std::error_code(asio::error::timed_out) : ec;
#endif
  }

  // Sends all bytes (a datagram whole) within the time-out.
  std::error_code send(const std::uint8_t* data, std::size_t size, Micros timeout) {
    // The deadline is read off the clock only when the first call does not send everything.
    std::optional<Clock::time_point> deadline;
    const auto left = [&] {
      if (!deadline) {
        deadline = Clock::now() + timeout;
        return timeout;
      }
      return remainingUntil(*deadline);
    };
    std::size_t sent = 0;
    do {
#ifdef _WIN32
      std::error_code ec;
      sent += socket.send(asio::buffer(data + sent, size - sent), 0, ec);
      if (wouldBlock(ec)) ec = waitFor(Socket::wait_write, left());
      if (ec) return ec;
#else
      const Micros wait = left();
      if (wait <= Micros(0)) return asio::error::timed_out;
      if (const std::error_code ec = setTimeout(SO_SNDTIMEO, sendTimeoutSet, wait)) return ec;
      const ssize_t n = ::send(fd, data + sent, size - sent, kNoSignal);
      if (n >= 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      const std::error_code ec(errno, asio::error::get_system_category());
      return wouldBlock(ec) ? std::error_code(asio::error::timed_out) : ec;
#endif
    } while (sent < size);
    return {};
  }

#ifdef _WIN32
  // Waits up to timeout for the socket to be ready for the wait type.
  std::error_code waitFor(typename Socket::wait_type type, Micros timeout) {
    if (aborted()) return asio::error::operation_aborted;
    if (timeout <= Micros(0)) return asio::error::timed_out;
    std::error_code result;
    bool done = false;
    socket.async_wait(type, [&](const std::error_code& ec) {
      result = ec;
      done = true;
    });
    const bool inTime = runWithTimeout(io, timeout, done, aborted, [this] {
      std::error_code ignored;
      socket.cancel(ignored);
    });
    if (!inTime && result == asio::error::operation_aborted) return asio::error::timed_out;
    return result;
  }
#endif
};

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

struct TcpClient::Impl : Channel<tcp::socket> {
  // Rises by two with each exchange that was not clean and falls by one with each clean one.
  int surplusScore = 0;

  // Reads what is already there without waiting, appending to out.
  IoStatus drain(Bytes& out, std::size_t limit) {
    std::array<std::uint8_t, 2048> chunk;  // scratch: only the bytes received are read
    std::size_t taken = 0;
    while (taken < limit) {
      std::size_t n = 0;
      const std::error_code ec = receiveNow(chunk.data(), chunk.size(), n);
      if (wouldBlock(ec)) return IoStatus::Ok;
      if (ec) return statusOf(ec);
      if (n == 0) return IoStatus::Closed;
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
      taken += n;
    }
    return IoStatus::Ok;
  }

  // What a call that ended without bytes means: an abort, the peer's end of stream, or its error.
  IoStatus endOf(const std::error_code& ec) const {
    if (aborted()) return IoStatus::Aborted;
    return ec ? statusOf(ec) : IoStatus::Closed;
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
  // The connect waits in the io_context (the only wait it has on POSIX); the connected socket then
  // becomes the client's.
  tcp::socket connecting(impl_->io);
  std::error_code result;
  bool done = false;
  connecting.async_connect(tcp::endpoint(*address, port), [&](const std::error_code& ec) {
    result = ec;
    done = true;
  });
  const bool inTime = runWithTimeout(impl_->io, timeout, done, impl_->aborted, [&] {
    std::error_code ignored;
    connecting.close(ignored);
  });
  if (impl_->aborted()) return IoStatus::Aborted;
  if (!inTime && (result == asio::error::operation_aborted || !result)) return IoStatus::Timeout;
  if (result) {
    const IoStatus status = statusOf(result);
    return status == IoStatus::Timeout ? IoStatus::Timeout : IoStatus::ConnectFailed;
  }
  std::error_code ignored;
  connecting.set_option(tcp::no_delay(true), ignored);
  if (impl_->adoptConnected(connecting)) return IoStatus::Error;
  return impl_->aborted() ? IoStatus::Aborted : IoStatus::Ok;
}

IoStatus TcpClient::write(ByteView bytes, Millis timeout) {
  if (impl_->aborted()) return IoStatus::Aborted;
  if (!impl_->isOpen()) return IoStatus::Closed;
  const std::error_code ec = impl_->send(bytes.data(), bytes.size(), timeout);
  if (impl_->aborted()) return IoStatus::Aborted;
  return statusOf(ec);
}

Received TcpClient::readAvailable(Millis timeout) {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->isOpen()) {
    received.status = IoStatus::Closed;
    return received;
  }
  // The first bytes, waited for; then whatever else is already there.
  std::array<std::uint8_t, 2048> chunk;  // scratch: only the bytes received are read
  std::size_t got = 0;
  const std::error_code ec = impl_->receive(chunk.data(), chunk.size(), got, timeout);
  if (got == 0) {
    received.status = !impl_->aborted() && (wouldBlock(ec) || ec == asio::error::timed_out) ? IoStatus::Timeout
                                                                                             : impl_->endOf(ec);
    return received;
  }
  received.bytes.assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  received.status = IoStatus::Ok;
  // A full chunk: more may wait. A close found after the bytes is reported by the next call.
  if (got == chunk.size()) impl_->drain(received.bytes, kMaxDrain - got);
  return received;
}

Received TcpClient::readExact(std::size_t count, Millis timeout) {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->isOpen()) {
    received.status = IoStatus::Closed;
    return received;
  }
  const auto deadline = Clock::now() + timeout;
  received.bytes.resize(count);
  std::size_t got = 0;
  received.status = IoStatus::Ok;
  while (got < count) {
    const Micros left = remainingUntil(deadline);
    std::size_t n = 0;
    const std::error_code ec =
        left > Micros(0) ? impl_->receive(received.bytes.data() + got, count - got, n, left)
                         : std::error_code(asio::error::timed_out);
    got += n;
    if (n > 0) continue;
    if (impl_->aborted()) received.status = IoStatus::Aborted;
    else if (wouldBlock(ec) || ec == asio::error::timed_out) received.status = IoStatus::Timeout;
    else received.status = impl_->endOf(ec);
    break;
  }
  received.bytes.resize(got);
  return received;
}

std::size_t TcpClient::discardInput() {
  if (!impl_->isOpen()) return 0;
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

void TcpClient::close() { impl_->closeSocket(); }

bool TcpClient::isOpen() const { return impl_->isOpen(); }

void TcpClient::abort() { impl_->abort(); }

Received readAnnounced(TcpClient& client, const AnnouncedLength& announcedLength, Millis timeout,
                       std::size_t maxLength) {
  const auto deadline = Clock::now() + timeout;
  const auto remaining = [&] { return std::chrono::duration_cast<Millis>(remainingUntil(deadline)); };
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

struct UdpClient::Impl : Channel<udp::socket> {
  std::size_t bufferSize;
  Millis receiveTimeout;
  std::optional<udp::endpoint> peer;  // where the socket is connected to: the PLC's address and port
  std::string peerHost;               // the host text that named it, so a repeat is not parsed again
#ifdef _WIN32
  Bytes wholeDatagram;  // receive() takes a datagram whole here first
#endif

  Impl(std::size_t size, Millis timeout) : bufferSize(size), receiveTimeout(timeout) {}

  IoStatus openFor(const udp& protocol) {
    if (isOpen()) {
      if (openAs(protocol)) return IoStatus::Ok;
      closeSocket();
    }
    peer.reset();
    return openDatagram(protocol) ? IoStatus::Error : IoStatus::Ok;
  }
};

UdpClient::UdpClient(std::size_t receiveBufferSize, Millis receiveTimeout)
    : impl_(std::make_unique<Impl>(receiveBufferSize, receiveTimeout)) {}
UdpClient::~UdpClient() { close(); }

IoStatus UdpClient::open() {
  if (impl_->isOpen()) return IoStatus::Ok;
  return impl_->openFor(udp::v4());
}

IoStatus UdpClient::send(std::string_view host, std::uint16_t port, ByteView bytes) {
  if (impl_->aborted()) return IoStatus::Aborted;
  if (!impl_->peer || !impl_->isOpen() || impl_->peer->port() != port || impl_->peerHost != host) {
    const auto address = parseHost(host);
    if (!address) return IoStatus::Error;
    const udp::endpoint destination(*address, port);
    const IoStatus opened = impl_->openFor(destination.protocol());
    if (opened != IoStatus::Ok) return opened;
    // A connected socket takes datagrams from the PLC's address and port only: a reply from
    // anywhere else is never believed.
    if (impl_->connectTo(destination)) {
      impl_->peer.reset();
      return IoStatus::Error;
    }
    impl_->peer = destination;
    impl_->peerHost = std::string(host);
  }
  discardInput();
  std::error_code ec = impl_->send(bytes.data(), bytes.size(), impl_->receiveTimeout);
  // A "port unreachable" that came back for an earlier datagram may be reported on this send:
  // it is not this datagram's fate, so the send is made again once.
  if (ec == asio::error::connection_refused) ec = impl_->send(bytes.data(), bytes.size(), impl_->receiveTimeout);
  if (impl_->aborted()) return IoStatus::Aborted;
  return statusOf(ec) == IoStatus::Ok ? IoStatus::Ok : IoStatus::Error;
}

Received UdpClient::receive() {
  Received received;
  if (impl_->aborted()) {
    received.status = IoStatus::Aborted;
    return received;
  }
  if (!impl_->isOpen()) {
    received.status = IoStatus::Closed;
    return received;
  }
  const auto deadline = Clock::now() + impl_->receiveTimeout;
  Bytes buffer(impl_->bufferSize);
#ifdef _WIN32
  // Windows reports a datagram longer than the buffer as an error and may give none of its bytes:
  // it is received whole into room for the longest datagram, then cut.
  impl_->wholeDatagram.resize(65536);
  const std::span<std::uint8_t> into(impl_->wholeDatagram);
#else
  const std::span<std::uint8_t> into(buffer);  // the system cuts a longer datagram to the buffer
#endif
  for (bool first = true;; first = false) {
    udp::endpoint sender;
    std::size_t got = 0;
    const Micros wait = first ? Micros(impl_->receiveTimeout) : remainingUntil(deadline);
    std::error_code result = impl_->receive(into.data(), into.size(), got, wait, &sender);
#ifdef _WIN32
    if (!result) {
      got = std::min(got, buffer.size());
      std::copy_n(into.begin(), got, buffer.begin());
    }
#endif
    if (impl_->aborted()) {
      received.status = IoStatus::Aborted;
      return received;
    }
    if (wouldBlock(result) || result == asio::error::timed_out) {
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
  if (!impl_->isOpen()) return 0;
  std::array<std::uint8_t, 2048> sink;  // scratch: never read
  std::size_t dropped = 0;
  while (dropped < 1000) {
    std::size_t n = 0;
    const std::error_code ec = impl_->receiveNow(sink.data(), sink.size(), n);
    // An earlier datagram's "port unreachable" is no datagram: look further.
    if (ec == asio::error::connection_refused) continue;
    if (ec && ec != asio::error::message_size) break;
    ++dropped;
  }
  return dropped;
}

void UdpClient::setReceiveTimeout(Millis timeout) { impl_->receiveTimeout = timeout; }

void UdpClient::close() {
  impl_->closeSocket();
  impl_->peer.reset();
}

bool UdpClient::isOpen() const { return impl_->isOpen(); }

void UdpClient::abort() { impl_->abort(); }

}  // namespace morvek::comm
