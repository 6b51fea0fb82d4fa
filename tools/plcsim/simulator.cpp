/*
 * Serves the simulated PLC protocols on one asio I/O thread: start opens a TCP acceptor or UDP
 * socket for each protocol that has a port, and each accepted connection becomes a TcpSession that
 * cuts its stream into requests. Every request, TCP or UDP, goes through handle, which runs
 * handleRequest with the current fault switches, logs the record and decides whether and how to
 * reply. The public Simulator methods forward to Impl from any thread: faultMutex_ guards the
 * switches, handled count and last write time, logMutex the log, stateMutex_ the thread and
 * sockets. stop halts the context and joins the thread before it frees the sockets and then their
 * io_context.
 */
#include "plcsim/simulator.h"

#include <array>
#include <random>
#include <thread>

#include <asio.hpp>

namespace morvek::plcsim {

namespace {

using asio::ip::tcp;
using asio::ip::udp;

// Cap on kept log records; past it the oldest is dropped while logCount keeps counting.
constexpr std::size_t kMaxLogRecords = 100000;
// Gap between the two halves of a split TCP reply.
constexpr Millis kSplitPause{100};
// Each UDP receive buffer is sized to this many bytes.
constexpr std::size_t kMaxDatagram = 65536;

// Copied whole under faultMutex_ for each request, so one request sees one consistent set of
// switches; a default-built value means every fault off.
struct FaultConfig {
  bool silent = false;
  bool silentToWrites = false;
  std::optional<std::size_t> silentAfter;
  // Requests whose handledCount_ index minus this base reaches silentAfter go unanswered: set 3
  // when the count is 10, and indices 10, 11 and 12 are answered, 13 onward are not.
  std::size_t silentAfterBase = 0;  // answered-request count when silentAfter was set
  // Checked per connection through shouldClose, against that session's own counted requests.
  std::optional<std::size_t> closeAfter;
  Millis delay{0};
  ReplyFaultMode replyFault = ReplyFaultMode::None;
  std::optional<std::uint16_t> endCode;
  std::optional<std::uint32_t> refusedNodeError;
};

// A reply ready to send, and how.
struct Outgoing {
  Bytes bytes;
  Millis delay{0};
  // Set only for TCP replies by applyReplyFault; UDP ignores it.
  bool split = false;
};

// What became of one request: counted when it was recognised (and logged), and the reply to send.
struct Decision {
  // True once handleRequest produced a record, answered or not; the TCP session counts these for
  // close-after.
  bool counted = false;
  std::optional<Outgoing> reply;
};

}  // namespace

class Simulator::Impl {
 public:
  explicit Impl(SimulatorOptions options)
      : options_(std::move(options)), nodes_(options_.finsNode, options_.firstClientNode) {}

  ~Impl() { stop(); }

  void start();
  void stop();
  bool running() const {
    const std::lock_guard lock(stateMutex_);
    // The thread stays joinable from start until stop joins it, so this is true exactly between
    // the two.
    return thread_.joinable();
  }
  Ports ports() const {
    const std::lock_guard lock(stateMutex_);
    return ports_;
  }

  // Handles one request on the I/O thread: logs it, applies the fault switches, gives the reply to
  // send (if any).
  Decision handle(Protocol protocol, ByteView request, FinsTcpSession& session);
  // Close-after: whether a connection that has had this many requests is to be closed.
  bool shouldClose(std::size_t connectionRequests) const {
    const std::lock_guard lock(faultMutex_);
    // With closeAfter 2, the check after the second counted request closes the connection, after
    // its reply has gone out or been left unsent.
    return faults_.closeAfter && connectionRequests >= *faults_.closeAfter;
  }

  DeviceMemory memory;
  mutable std::mutex logMutex;
  mutable std::condition_variable logChanged;
  std::deque<RequestRecord> log;
  // Counts every logged request since the last clear, including those dropped past kMaxLogRecords.
  std::size_t logCount = 0;
  // Atomic so tcpConnectionsAccepted can read it from any thread without a lock.
  std::atomic<std::size_t> tcpAccepted{0};

  mutable std::mutex faultMutex_;
  FaultConfig faults_;
  std::size_t handledCount_ = 0;  // guarded by faultMutex_
  std::chrono::steady_clock::time_point lastWriteAt_{};  // guarded by faultMutex_

 private:
  class TcpSession;

  void acceptNext(tcp::acceptor& acceptor, Protocol protocol);
  void receiveNext(udp::socket& socket, Protocol protocol);
  void scheduleDemoTick();
  void demoTick();
  void applyReplyFault(ReplyFaultMode fault, Protocol protocol, const RequestRecord& record, Outgoing& out);

  SimulatorOptions options_;
  FinsNodePool nodes_;
  // Fixed seed: garbage replies repeat from run to run for the same sequence of requests.
  std::mt19937 random_{0x5EED};  // I/O thread only

  mutable std::mutex stateMutex_;  // guards thread_, ports_ and the socket objects' lifetime
  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<tcp::acceptor> mcTcp_;
  std::unique_ptr<tcp::acceptor> finsTcp_;
  std::unique_ptr<udp::socket> mcUdp_;
  std::unique_ptr<udp::socket> finsUdp_;
  std::unique_ptr<asio::steady_timer> demoTimer_;
  // Index 0 serves MC UDP, 1 FINS UDP; each socket has only one receive outstanding and handles it
  // before arming the next, so its buffer and sender are not overwritten while in use.
  std::array<Bytes, 2> udpBuffers_;
  std::array<udp::endpoint, 2> udpSenders_;
  unsigned demoTicks_ = 0;
  Ports ports_;
  std::thread thread_;
};

// One TCP connection: cuts the stream into requests and answers them one after the other.
class Simulator::Impl::TcpSession : public std::enable_shared_from_this<TcpSession> {
 public:
  // The framer kind follows the protocol: MC TCP uses the MC framing, FINS/TCP its own.
  TcpSession(Impl& sim, tcp::socket socket, Protocol protocol)
      : sim_(sim),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        protocol_(protocol),
        framer_(protocol == Protocol::McTcp ? StreamFramer::Kind::Mc : StreamFramer::Kind::FinsTcp) {}

  void start() {
    std::error_code ignored;
    // No delay so small replies leave at once; non-blocking so write_some in sendAtOnce reports
    // would_block instead of stalling the I/O thread.
    socket_.set_option(tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);  // a direct write never waits for the peer
    processNext();
  }

 private:
  void processNext() {
    // Handles every whole request already buffered; a reply left for send returns out of the loop,
    // pausing reading and handling until afterReply, so one reply is in flight and replies keep
    // request order.
    while (auto request = framer_.next()) {
      Decision decision = sim_.handle(protocol_, *request, session_);
      if (decision.counted) ++requests_;
      if (decision.reply) {
        switch (sendAtOnce(*decision.reply)) {
          case Sent::Whole: break;
          case Sent::Failed: return close();
          case Sent::Later: return send(std::move(*decision.reply));
        }
      }
      // Checked even when the request got no reply, so silent requests still count toward
      // close-after.
      if (sim_.shouldClose(requests_)) return close();
    }
    // Only a partial request or nothing is left; its bytes stay in the framer until more arrive.
    readMore();
  }

  enum class Sent { Whole, Later, Failed };
  // A reply without pause or split goes out at once, as a PLC answers, where the socket takes it
  // whole; what it does not take (and every other reply) is left to send(), without this one's bytes.
  Sent sendAtOnce(Outgoing& reply) {
    // Example: no delay or split, a 30-byte reply, the socket takes 20; the first 20 bytes are
    // erased and send writes the other 10. On would_block sent is 0 and the whole reply goes to
    // send.
    if (reply.delay.count() > 0 || reply.split) return Sent::Later;
    std::error_code ec;
    const std::size_t sent = socket_.write_some(asio::buffer(reply.bytes), ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return Sent::Failed;
    if (sent == reply.bytes.size()) return Sent::Whole;
    reply.bytes.erase(reply.bytes.begin(), reply.bytes.begin() + static_cast<std::ptrdiff_t>(sent));
    return Sent::Later;
  }

  void readMore() {
    // The handler holds a shared_ptr to the session; after start only pending handlers keep it
    // alive, and it is freed when the last one finishes.
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](std::error_code ec, std::size_t n) {
      // Any error, end of stream included, ends the session.
      if (ec) return self->close();
      self->framer_.append(ByteView(self->readBuffer_.data(), n));
      self->processNext();
    });
  }

  void send(Outgoing reply) {
    pending_ = std::move(reply);
    // A delayed reply waits on the timer; close cancels it, and the handler then closes again,
    // which is harmless as close ignores errors.
    if (pending_.delay.count() > 0) {
      timer_.expires_after(pending_.delay);
      timer_.async_wait([self = shared_from_this()](std::error_code ec) {
        if (ec) return self->close();
        self->writeFirstPart();
      });
      return;
    }
    writeFirstPart();
  }

  void writeFirstPart() {
    // Split sends the lower half first: an 11-byte reply goes as 5 then 6 bytes; otherwise the
    // whole reply goes in one write.
    const std::size_t first = pending_.split ? pending_.bytes.size() / 2 : pending_.bytes.size();
    asio::async_write(socket_, asio::buffer(pending_.bytes.data(), first),
                      [self = shared_from_this(), first](std::error_code ec, std::size_t) {
                        if (ec) return self->close();
                        // Not split: the reply is complete.
                        if (first == self->pending_.bytes.size()) return self->afterReply();
                        self->timer_.expires_after(kSplitPause);
                        self->timer_.async_wait([self, first](std::error_code waitError) {
                          if (waitError) return self->close();
                          asio::async_write(self->socket_,
                                            asio::buffer(self->pending_.bytes.data() + first,
                                                         self->pending_.bytes.size() - first),
                                            [self](std::error_code writeError, std::size_t) {
                                              if (writeError) return self->close();
                                              self->afterReply();
                                            });
                        });
                      });
  }

  // Close-after is checked again once the reply is out, then any requests still buffered are
  // handled.
  void afterReply() {
    if (sim_.shouldClose(requests_)) return close();
    processNext();
  }

  // Does not free the session; cancelling the timer ends a pending wait with an error so its
  // handler releases the session.
  void close() {
    std::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  Impl& sim_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  Protocol protocol_;
  StreamFramer framer_;
  FinsTcpSession session_;
  // Requests larger than one read arrive across several reads and the framer joins them.
  std::array<std::uint8_t, 4096> readBuffer_{};
  Outgoing pending_;
  std::size_t requests_ = 0;
};

void Simulator::Impl::start() {
  const std::lock_guard lock(stateMutex_);
  // Already running: nothing to do.
  if (thread_.joinable()) return;
  io_ = std::make_unique<asio::io_context>();
  const auto address = asio::ip::make_address(options_.listenAddress);
  // Returns the bound port, 0 for a protocol not served; a requested port 0 lets the system pick,
  // and local_endpoint reports the one chosen.
  const auto openTcp = [&](std::optional<std::uint16_t> port, std::unique_ptr<tcp::acceptor>& acceptor) -> std::uint16_t {
    if (!port) return 0;
    acceptor = std::make_unique<tcp::acceptor>(*io_);
    const tcp::endpoint endpoint(address, *port);
    acceptor->open(endpoint.protocol());
#ifdef _WIN32
    // Windows lets SO_REUSEADDR take a port another program listens on; a port in use must fail.
    acceptor->set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
#else
    // Listen again at once after a restart, with the last run's connections still in TIME_WAIT.
    acceptor->set_option(tcp::acceptor::reuse_address(true));
#endif
    acceptor->bind(endpoint);
    acceptor->listen();
    return acceptor->local_endpoint().port();
  };
  const auto openUdp = [&](std::optional<std::uint16_t> port, std::unique_ptr<udp::socket>& socket) -> std::uint16_t {
    if (!port) return 0;
    socket = std::make_unique<udp::socket>(*io_, udp::endpoint(address, *port));
    return socket->local_endpoint().port();
  };
  // A bind failure undoes every socket opened before it and rethrows, so a failed start leaves the
  // simulator not running.
  try {
    ports_.mcTcp = openTcp(options_.mcTcpPort, mcTcp_);
    ports_.finsTcp = openTcp(options_.finsTcpPort, finsTcp_);
    ports_.mcUdp = openUdp(options_.mcUdpPort, mcUdp_);
    ports_.finsUdp = openUdp(options_.finsUdpPort, finsUdp_);
  } catch (...) {
    mcTcp_.reset();
    finsTcp_.reset();
    mcUdp_.reset();
    finsUdp_.reset();
    io_.reset();
    ports_ = {};
    throw;
  }
  // The first asynchronous operations are queued before the thread exists; they run once io->run
  // starts.
  if (mcTcp_) acceptNext(*mcTcp_, Protocol::McTcp);
  if (finsTcp_) acceptNext(*finsTcp_, Protocol::FinsTcp);
  if (mcUdp_) receiveNext(*mcUdp_, Protocol::McUdp);
  if (finsUdp_) receiveNext(*finsUdp_, Protocol::FinsUdp);
  if (options_.demo) {
    demoTimer_ = std::make_unique<asio::steady_timer>(*io_);
    scheduleDemoTick();
  }
  // The work guard keeps run from returning when nothing is pending, as with no ports and no demo;
  // only stop ends it.
  thread_ = std::thread([io = io_.get()] {
    const auto guard = asio::make_work_guard(*io);
    io->run();
  });
}

void Simulator::Impl::stop() {
  const std::lock_guard lock(stateMutex_);
  if (!thread_.joinable()) return;
  // Makes run return without running pending handlers, so join returns even with clients
  // connected.
  io_->stop();
  thread_.join();
  // Sockets go before the I/O context they belong to; sessions held by pending handlers go with it.
  demoTimer_.reset();
  mcTcp_.reset();
  finsTcp_.reset();
  mcUdp_.reset();
  finsUdp_.reset();
  // Destroying the context destroys its pending handlers, and with them the TcpSessions they hold.
  io_.reset();
  ports_ = {};
}

void Simulator::Impl::acceptNext(tcp::acceptor& acceptor, Protocol protocol) {
  acceptor.async_accept([this, &acceptor, protocol](std::error_code ec, tcp::socket socket) {
    // Aborted means the acceptor was closed or cancelled; no further accept is queued.
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      tcpAccepted.fetch_add(1);
      std::make_shared<TcpSession>(*this, std::move(socket), protocol)->start();
      acceptNext(acceptor, protocol);
      return;
    }
    // Out of descriptors or the like: try again a little later rather than spin.
    auto retry = std::make_shared<asio::steady_timer>(acceptor.get_executor(), Millis(50));
    retry->async_wait([this, &acceptor, protocol, retry](std::error_code waitError) {
      if (!waitError) acceptNext(acceptor, protocol);
    });
  });
}

void Simulator::Impl::receiveNext(udp::socket& socket, Protocol protocol) {
  const std::size_t index = protocol == Protocol::McUdp ? 0 : 1;
  udpBuffers_[index].resize(kMaxDatagram);
  socket.async_receive_from(
      asio::buffer(udpBuffers_[index]), udpSenders_[index],
      [this, &socket, protocol, index](std::error_code ec, std::size_t n) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
          // UDP keeps no session state: each datagram gets a fresh, discarded FinsTcpSession.
          FinsTcpSession unused;
          std::optional<Outgoing> reply = handle(protocol, ByteView(udpBuffers_[index].data(), n), unused).reply;
          // Split is never set for UDP, so only the delay decides between the two paths.
          if (reply && reply->delay.count() == 0) {
            // At once, as a PLC answers: a datagram is sent whole or not at all, never waited for.
            std::error_code ignored;
            socket.send_to(asio::buffer(reply->bytes), udpSenders_[index], 0, ignored);
          } else if (reply) {
            // The bytes are shared so they outlive this handler until the async send completes;
            // the sender is copied because the next receive overwrites udpSenders_.
            auto bytes = std::make_shared<Bytes>(std::move(reply->bytes));
            const udp::endpoint sender = udpSenders_[index];
            const auto sendNow = [&socket, bytes, sender] {
              socket.async_send_to(asio::buffer(*bytes), sender, [bytes](std::error_code, std::size_t) {});
            };
            auto timer = std::make_shared<asio::steady_timer>(socket.get_executor(), reply->delay);
            timer->async_wait([timer, sendNow](std::error_code waitError) {
              if (!waitError) sendNow();
            });
          }
        }
        // The next receive is armed after success or any error other than abort, so one bad
        // datagram does not stop the socket.
        receiveNext(socket, protocol);
      });
}

// Runs on the I/O thread for every protocol: builds the handler context from the switches, handles
// the request, then under the lock copies the switches again and takes this request's index,
// decides the reply, and logs the record.
Decision Simulator::Impl::handle(Protocol protocol, ByteView request, FinsTcpSession& session) {
  HandlerContext context{memory, nodes_, session};
  {
    const std::lock_guard lock(faultMutex_);
    context.errorEndCode = faults_.replyFault == ReplyFaultMode::ErrorEndCode;
    context.forcedEndCode = faults_.endCode;
    context.refusedNodeError = faults_.refusedNodeError;
  }
  context.multiRead = !options_.noMultiRead;
  context.echo = !options_.refuseEcho;
  Handled handled = handleRequest(protocol, request, context);
  // Not a recognised request: not counted, not logged, no reply.
  if (!handled.record) return {};

  FaultConfig faults;
  std::size_t countedBefore = 0;
  const bool write = handled.record->kind == RequestKind::McWrite || handled.record->kind == RequestKind::FinsWrite;
  {
    const std::lock_guard lock(faultMutex_);
    faults = faults_;
    // countedBefore is this request's zero-based index among all handled requests, used by
    // silent-after.
    countedBefore = handledCount_++;
    if (write) lastWriteAt_ = std::chrono::steady_clock::now();
  }
  Decision decision{true, std::nullopt};
  // No reply when handleRequest gave none, when silent, when silent to writes and this is a write,
  // or when silent-after's budget is spent.
  const bool answered = handled.reply && !faults.silent && !(faults.silentToWrites && write) &&
                        !(faults.silentAfter && countedBefore - faults.silentAfterBase >= *faults.silentAfter);
  if (answered) {
    Outgoing out{std::move(*handled.reply), faults.delay, false};
    applyReplyFault(faults.replyFault, protocol, *handled.record, out);
    decision.reply = std::move(out);
  }
  {
    const std::lock_guard lock(logMutex);
    log.push_back(std::move(*handled.record));
    // The log keeps at most kMaxLogRecords, oldest dropped first.
    if (log.size() > kMaxLogRecords) log.pop_front();
    ++logCount;
  }
  // Wakes waitForRequests callers, notified after the lock is released.
  logChanged.notify_all();
  return decision;
}

void Simulator::Impl::applyReplyFault(ReplyFaultMode fault, Protocol protocol, const RequestRecord& record,
                                      Outgoing& out) {
  const bool isTcp = protocol == Protocol::McTcp || protocol == Protocol::FinsTcp;
  if (fault == ReplyFaultMode::SplitReply) {
    // SplitReply applies even to the node address exchange, and on UDP it changes nothing.
    out.split = isTcp;
    return;
  }
  // The node address exchange keeps its reply: the faults are about the frames that follow it.
  if (record.kind == RequestKind::NodeAddress) return;
  switch (fault) {
    case ReplyFaultMode::ShortReply:
      // Drops the last two bytes: 5 bytes become 3, and a 1-byte reply becomes empty.
      out.bytes.resize(out.bytes.size() >= 2 ? out.bytes.size() - 2 : 0);
      break;
    case ReplyFaultMode::GarbageReply:
      // Same length as the real reply, every byte from the seeded generator.
      for (std::uint8_t& b : out.bytes) b = static_cast<std::uint8_t>(random_() & 0xFF);
      break;
    case ReplyFaultMode::WrongSid: {
      // MC replies get an offset equal to the reply size, so the check below leaves them
      // unchanged; the byte increment wraps 0xFF to 0x00.
      const std::size_t sidOffset = protocol == Protocol::FinsTcp ? 25 : protocol == Protocol::FinsUdp ? 9 : out.bytes.size();
      if (sidOffset < out.bytes.size()) ++out.bytes[sidOffset];
      break;
    }
    default: break;
  }
}

void Simulator::Impl::scheduleDemoTick() {
  demoTimer_->expires_after(Millis(500));
  demoTimer_->async_wait([this](std::error_code ec) {
    // An error, as when the timer is cancelled or destroyed, ends the tick chain.
    if (ec) return;
    demoTick();
    scheduleDemoTick();
  });
}

// The demo changes a counter, a walking bit and a toggling word in each family of devices.
void Simulator::Impl::demoTick() {
  ++demoTicks_;
  const auto counter = static_cast<std::uint16_t>(demoTicks_);
  // Tick 1 gives 0x0002, tick 15 0x8000, tick 16 wraps to 0x0001.
  const auto walkingBit = static_cast<std::uint16_t>(1U << (demoTicks_ % 16));
  // Odd ticks give all ones, even ticks zero.
  const auto toggle = static_cast<std::uint16_t>((demoTicks_ % 2) ? 0xFFFF : 0x0000);
  memory.write({Area::D, 0}, counter);
  // The counter's two's complement: tick 1 gives 0xFFFF, tick 3 0xFFFD.
  memory.write({Area::D, 1}, static_cast<std::uint16_t>(0 - counter));
  memory.write({Area::W, 0}, walkingBit);
  memory.write({Area::X, 0}, walkingBit);
  memory.write({Area::Y, 0}, toggle);
  // Only the counter's low byte.
  memory.write({Area::B, 0}, static_cast<std::uint16_t>(counter & 0x00FF));
  memory.write({Area::Cio, 0}, counter);
  memory.write({Area::Cio, 1}, walkingBit);
  memory.write({Area::M, 0}, walkingBit);
}

// ---------------------------------------------------------------------------------------------

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Impl's destructor also stops; the second stop finds the thread not joinable and returns.
Simulator::~Simulator() { stop(); }

void Simulator::start() { impl_->start(); }
void Simulator::stop() { impl_->stop(); }
bool Simulator::running() const { return impl_->running(); }
Ports Simulator::ports() const { return impl_->ports(); }

bool Simulator::setWord(std::string_view device, std::uint16_t value) { return impl_->memory.set(device, value); }
std::optional<std::uint16_t> Simulator::word(std::string_view device) const { return impl_->memory.get(device); }
DeviceMemory& Simulator::memory() { return impl_->memory; }

// A copy taken under the lock, oldest record first.
std::vector<RequestRecord> Simulator::requests() const {
  const std::lock_guard lock(impl_->logMutex);
  return {impl_->log.begin(), impl_->log.end()};
}

std::chrono::steady_clock::time_point Simulator::lastWriteAt() const {
  const std::lock_guard lock(impl_->faultMutex_);
  return impl_->lastWriteAt_;
}

// May exceed requests().size() once the log has dropped old records.
std::size_t Simulator::requestCount() const {
  const std::lock_guard lock(impl_->logMutex);
  return impl_->logCount;
}

// Leaves handledCount_ alone, so a silent-after budget keeps counting across a clear.
void Simulator::clearRequests() {
  const std::lock_guard lock(impl_->logMutex);
  impl_->log.clear();
  impl_->logCount = 0;
}

bool Simulator::waitForRequests(std::size_t count, Millis timeout) const {
  std::unique_lock lock(impl_->logMutex);
  // Returns true at once when the count is already reached; handle notifies after each logged
  // request.
  return impl_->logChanged.wait_for(lock, timeout, [&] { return impl_->logCount >= count; });
}

std::size_t Simulator::tcpConnectionsAccepted() const { return impl_->tcpAccepted.load(); }

void Simulator::setSilent(bool silent) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.silent = silent;
}

void Simulator::setSilentToWrites(bool silent) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.silentToWrites = silent;
}

void Simulator::setSilentAfter(std::optional<std::size_t> n) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.silentAfter = n;
  // Later requests are counted from the handled count at this call.
  impl_->faults_.silentAfterBase = impl_->handledCount_;
}

void Simulator::setCloseAfter(std::optional<std::size_t> n) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.closeAfter = n;
}

void Simulator::setDelay(Millis delay) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.delay = delay;
}

void Simulator::setReplyFault(ReplyFaultMode fault) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.replyFault = fault;
}

void Simulator::setEndCode(std::optional<std::uint16_t> endCode) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.endCode = endCode;
}

void Simulator::setRefusedFinsNode(std::optional<std::uint32_t> errorCode) {
  const std::lock_guard lock(impl_->faultMutex_);
  impl_->faults_.refusedNodeError = errorCode;
}

void Simulator::clearFaults() {
  const std::lock_guard lock(impl_->faultMutex_);
  // Every switch off and the silent-after base back to zero.
  impl_->faults_ = FaultConfig{};
}

}  // namespace morvek::plcsim
