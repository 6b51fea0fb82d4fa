#pragma once
// Blocking TCP and UDP clients with time-outs, for the connection probe (window thread) and the poll
// thread. Every call returns within its time-out and reports failures as values, never exceptions.
//
// Threads: one object is used by one thread at a time, except abort(), which any thread may call;
// different objects may be used from different threads at once (each owns its own I/O context).
//
// Hosts are numeric IPv4 or IPv6 addresses, or "localhost". Names are not looked up: a name lookup
// cannot be bounded by a time-out, and the panel's address field holds an IP address.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "comm/frame_bytes.h"

namespace morvek::comm {

using Millis = std::chrono::milliseconds;

enum class IoStatus : std::uint8_t {
  Ok,
  Timeout,        // nothing (or not all) came within the time-out
  ConnectFailed,  // refused, unreachable, or the address is not one we can use
  Closed,         // the peer closed or reset the connection, or the client is not open
  Error,          // any other socket error
  Aborted,        // abort() was called: the client takes no more calls
};

const char* toString(IoStatus status);

struct Received {
  IoStatus status = IoStatus::Error;
  Bytes bytes;  // what arrived; on a time-out of readExact the part that came
};

// Reads one reply whose total length it announces: readAvailable, then the missing rest with
// readExact while the announced length (e.g. mcAnnouncedLength, finsTcpAnnouncedLength) is known and
// not reached, all within one time-out. Completes a reply that arrives in several TCP segments.
// Surplus bytes that came with the first read are kept; the caller may cut them.
using AnnouncedLength = std::function<std::optional<std::size_t>(ByteView)>;


// One request and its reply on a TCP connection.
struct TcpExchange {
  IoStatus status = IoStatus::Error;
  Bytes reply;                  // the reply, cut to its announced length
  std::size_t staleBytes = 0;   // dropped before the request: what came after the previous reply
  std::size_t surplusBytes = 0; // cut off after this reply
  // Nothing came beside the reply: its bytes can only be this request's answer.
  bool clean() const { return staleBytes == 0 && surplusBytes == 0; }
};

class TcpClient {
 public:
  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Closes any earlier connection first.
  IoStatus connect(std::string_view host, std::uint16_t port, Millis timeout);
  // Sends all bytes; a peer that stops reading makes it time out rather than block.
  IoStatus write(ByteView bytes, Millis timeout = Millis(2000));
  // Waits up to the time-out for the first byte, then returns everything that is already there.
  Received readAvailable(Millis timeout);
  // Reads exactly count bytes within the time-out.
  Received readExact(std::size_t count, Millis timeout);
  // Drops whatever has arrived and not been read, without waiting. Returns the number dropped.
  std::size_t discardInput();
  // One request and its reply: drops what is left of earlier replies, writes the request, reads one
  // reply of its announced length (readAnnounced) and cuts off whatever came after it, so a peer
  // that repeats or pads its replies never shifts the next reply. The write and the read share the
  // time-out.
  TcpExchange exchange(ByteView request, const AnnouncedLength& announcedLength, Millis timeout);
  // The connection keeps sending bytes beyond its replies, so its byte stream no longer tells one
  // reply from the next: three exchanges in a row that were not clean, or more not clean than
  // clean over a longer run (a copy that comes late makes every other exchange look clean). A
  // single stray is forgotten after a few clean exchanges; a new connection starts afresh.
  bool sendsSurplus() const;
  void close();
  bool isOpen() const;
  // Any thread: cuts short the call in progress, if any, and makes every later call return Aborted
  // at once. Lets a closing window end a thread that waits on a silent PLC.
  void abort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Received readAnnounced(TcpClient& client, const AnnouncedLength& announcedLength, Millis timeout,
                       std::size_t maxLength = 4096);

class UdpClient {
 public:
  // The product receives into 50 bytes with 1000 ms (poll thread) or 1000/3000 ms (probe).
  UdpClient(std::size_t receiveBufferSize, Millis receiveTimeout);
  ~UdpClient();
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  // Opens the socket on an ephemeral local port. send() opens it too when needed.
  IoStatus open();
  // Sends one datagram to host:port. The socket is connected to that address and port, so only
  // datagrams from there are received from then on; datagrams queued before the send (late replies
  // to earlier requests, strays) are dropped first, so what receive() gives can only be an answer
  // to this request.
  IoStatus send(std::string_view host, std::uint16_t port, ByteView bytes);
  // One datagram from the address and port of the last send, cut to the receive buffer size;
  // Timeout with no bytes when none came within the receive time-out.
  Received receive();
  // Drops datagrams that have arrived and not been received (late replies to earlier requests),
  // without waiting. Returns the number dropped.
  std::size_t discardInput();
  void setReceiveTimeout(Millis timeout);
  void close();
  bool isOpen() const;
  // Any thread: as TcpClient::abort.
  void abort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvek::comm
