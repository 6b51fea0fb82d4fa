/*
 * Checks TcpClient and UdpClient against loopback peers that run scripted behaviour in their own
 * threads: connect time-outs and host text that is refused, how readAvailable, readExact and
 * discardInput wait or return, replies completed by their announced length, surplus bytes flagged
 * without shifting the next reply, UDP datagram cutting, stale and stray datagrams, use from two
 * threads, and abort. Peers and tests step in a fixed order through promises and shared futures,
 * and timing is measured on the steady clock with a loose upper bound.
 */
#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <atomic>
#include <future>
#include <thread>

#include "comm/mc_frame.h"
#include "comm/test_hex.h"
#include "comm/transport.h"
#include "support/two_port_udp_peer.h"

namespace morvek::comm {
namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;
using test::hex;

// The duration is truncated to whole milliseconds, which is why lower bounds below allow 10 ms of
// slack.
Millis elapsedSince(Clock::time_point start) {
  return std::chrono::duration_cast<Millis>(Clock::now() - start);
}

// A TCP peer on a loopback port that accepts one connection and runs a script on it in its own
// thread. The script gets the connected socket; the peer joins on destruction.
class TcpPeer {
 public:
  using Script = std::function<void(tcp::socket&)>;
  // Port 0 lets the system pick a free loopback port, read back with port(); acceptor_ is declared
  // before thread_, so it exists by the time the thread's accept uses it.
  explicit TcpPeer(Script script) : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this, script = std::move(script)] {
      tcp::socket socket(io_);
      std::error_code ec;
      // A failed accept, including the one ended by the destructor's close, skips the script.
      acceptor_.accept(socket, ec);
      if (!ec) script(socket);
    });
  }
  // Join waits for the script, so a script blocked on a future must be released by the test before
  // the peer is destroyed, as each test does at its end.
  ~TcpPeer() {
    std::error_code ignored;
    acceptor_.close(ignored);  // releases an accept that never got a client
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// asio::write without an error code throws on failure, which ends the peer thread's script.
void send(tcp::socket& socket, const Bytes& bytes) { asio::write(socket, asio::buffer(bytes)); }

// Waits until the peer has closed its end (the client is done with it).
void waitForClientClose(tcp::socket& socket) {
  // Reads until an error, which the client's close ends with end of file, keeping the peer's end
  // open until then.
  std::array<std::uint8_t, 64> sink{};
  std::error_code ec;
  while (!ec) socket.read_some(asio::buffer(sink), ec);
}

std::uint16_t closedTcpPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  // The port had a listener a moment ago and has none on return, so a connect to it is refused.
  return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

TEST(TcpClientConnect, ClosedPortFailsWithinTheTimeout) {
  TcpClient client;
  const auto start = Clock::now();
  // A refused connect must come back as ConnectFailed before the time-out would expire and leave
  // the client closed.
  EXPECT_EQ(client.connect("127.0.0.1", closedTcpPort(), Millis(300)), IoStatus::ConnectFailed);
  EXPECT_LT(elapsedSince(start), Millis(300));
  EXPECT_FALSE(client.isOpen());
}

TEST(TcpClientConnect, PeerThatNeverAnswersTimesOut) {
  // A listener with a full backlog drops further connection requests unanswered.
  asio::io_context io;
  tcp::acceptor acceptor(io);
  const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  acceptor.open(loopback.protocol());
  acceptor.bind(loopback);
  // A backlog of 0 and no accept: the first client takes the only place in the queue, so the
  // second one's request goes unanswered.
  acceptor.listen(0);
  const std::uint16_t port = acceptor.local_endpoint().port();
  TcpClient first;
  ASSERT_EQ(first.connect("127.0.0.1", port, Millis(300)), IoStatus::Ok);

  TcpClient second;
  const auto start = Clock::now();
  EXPECT_EQ(second.connect("127.0.0.1", port, Millis(200)), IoStatus::Timeout);
  // The lower bound shows the client waited for its time-out rather than failing early.
  EXPECT_GE(elapsedSince(start), Millis(190));
  EXPECT_LT(elapsedSince(start), Millis(1000));
  EXPECT_FALSE(second.isOpen());
}

TEST(TcpClientConnect, UnusableHostTextFailsAtOnce) {
  // A listener on loopback, so a shorthand that some system reads as 127.0.0.1 (Windows: 127.1, octal
  // 0177) would connect instead of failing.
  asio::io_context io;
  const tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const std::uint16_t port = listener.local_endpoint().port();
  TcpClient client;
  // Empty text, a name, an octet over 255, three parts, and shorthand or leading-zero forms: each
  // is refused.
  for (const char* host : {"", "plc.example", "192.168.1.300", "1.2.3", "127.1", "0177.0.0.1", "127.0.0.01"}) {
    EXPECT_EQ(client.connect(host, port, Millis(300)), IoStatus::ConnectFailed) << host;
  }
}

TEST(TcpClientRead, SilentPeerGivesNothingAfterTheTimeout) {
  std::promise<void> clientDone;
  // The peer accepts, sends nothing and holds the connection until the test releases it.
  TcpPeer peer([done = clientDone.get_future().share()](tcp::socket&) mutable { done.wait(); });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);

  auto start = Clock::now();
  // With nothing sent, both reads wait their whole time-out and return Timeout with no bytes.
  const Received available = client.readAvailable(Millis(150));
  EXPECT_EQ(available.status, IoStatus::Timeout);
  EXPECT_TRUE(available.bytes.empty());
  EXPECT_GE(elapsedSince(start), Millis(140));
  EXPECT_LT(elapsedSince(start), Millis(1000));

  start = Clock::now();
  EXPECT_EQ(client.readExact(4, Millis(150)).status, IoStatus::Timeout);
  EXPECT_GE(elapsedSince(start), Millis(140));
  EXPECT_LT(elapsedSince(start), Millis(1000));
  clientDone.set_value();
}

TEST(TcpClientRead, AvailableTakesEverythingBufferedAndExactWaitsForTheRest) {
  std::promise<void> firstSent;
  std::promise<void> mayGoOn;
  // The peer sends two segments, waits for the test, then sends three bytes and a last byte 30 ms
  // later.
  TcpPeer peer([&, goOn = mayGoOn.get_future().share()](tcp::socket& socket) mutable {
    send(socket, hex("01 02 03"));
    send(socket, hex("04 05"));
    firstSent.set_value();
    goOn.wait();
    send(socket, hex("06 07 08"));
    std::this_thread::sleep_for(Millis(30));
    send(socket, hex("09"));
    waitForClientClose(socket);
  });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  firstSent.get_future().wait();
  std::this_thread::sleep_for(Millis(50));  // lets both segments reach the client's buffer
  // readAvailable returns everything already buffered, across both segments, in one call.
  const Received got = client.readAvailable(Millis(500));
  EXPECT_EQ(got.status, IoStatus::Ok);
  EXPECT_EQ(got.bytes, hex("01 02 03 04 05"));

  mayGoOn.set_value();
  const Received exact = client.readExact(4, Millis(1000));  // spans two segments
  EXPECT_EQ(exact.status, IoStatus::Ok);
  EXPECT_EQ(exact.bytes, hex("06 07 08 09"));
  client.close();
}

TEST(TcpClientRead, ExactGivesThePartThatCameOnTimeout) {
  std::promise<void> clientDone;
  TcpPeer peer([done = clientDone.get_future().share()](tcp::socket& socket) mutable {
    send(socket, hex("AA BB"));
    done.wait();
  });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  // On time-out readExact still hands back the two bytes that did arrive.
  const Received got = client.readExact(5, Millis(150));
  EXPECT_EQ(got.status, IoStatus::Timeout);
  EXPECT_EQ(got.bytes, hex("AA BB"));
  clientDone.set_value();
}

TEST(TcpClientRead, PeerCloseIsReportedWithoutWaitingForTheTimeout) {
  // The peer closes at once; both reads must report Closed long before their 2000 ms time-out.
  TcpPeer peer([](tcp::socket& socket) { socket.close(); });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  const auto start = Clock::now();
  EXPECT_EQ(client.readAvailable(Millis(2000)).status, IoStatus::Closed);
  EXPECT_EQ(client.readExact(2, Millis(2000)).status, IoStatus::Closed);
  EXPECT_LT(elapsedSince(start), Millis(1000));
}

TEST(TcpClientRead, NotConnectedClientReportsClosed) {
  TcpClient client;
  // A client that never connected refuses every call: Closed for reads and writes, and nothing
  // discarded.
  EXPECT_EQ(client.readAvailable(Millis(10)).status, IoStatus::Closed);
  EXPECT_EQ(client.readExact(1, Millis(10)).status, IoStatus::Closed);
  EXPECT_EQ(client.write(hex("00")), IoStatus::Closed);
  EXPECT_EQ(client.discardInput(), 0U);
}

TEST(TcpClientDiscard, DropsWhatArrivedWithoutWaiting) {
  std::promise<void> sent;
  std::promise<void> mayReply;
  TcpPeer peer([&, reply = mayReply.get_future().share()](tcp::socket& socket) mutable {
    send(socket, hex("01 02 03 04 05 06 07"));
    sent.set_value();
    reply.wait();
    send(socket, hex("FE"));
    waitForClientClose(socket);
  });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  sent.get_future().wait();
  std::size_t dropped = 0;
  const auto start = Clock::now();
  while (dropped < 7 && elapsedSince(start) < Millis(1000)) dropped += client.discardInput();
  EXPECT_EQ(dropped, 7U);
  mayReply.set_value();
  // Only the FE sent after the discard remains.
  EXPECT_EQ(client.readAvailable(Millis(1000)).bytes, hex("FE"));  // only what came after
  client.close();
}

TEST(TcpClientRead, AnnouncedReplyIsCompletedAcrossSegments) {
  const Bytes reply = hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30");
  TcpPeer peer([&](tcp::socket& socket) {
    // Five, five, then three bytes: the length at bytes 7-8 arrives only with the second segment,
    // and readAnnounced keeps reading until the 9 + 4 = 13 bytes it announces are in.
    send(socket, Bytes(reply.begin(), reply.begin() + 5));
    std::this_thread::sleep_for(Millis(30));
    send(socket, Bytes(reply.begin() + 5, reply.begin() + 10));
    std::this_thread::sleep_for(Millis(30));
    send(socket, Bytes(reply.begin() + 10, reply.end()));
    waitForClientClose(socket);
  });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  const Received got = readAnnounced(client, mcAnnouncedLength, Millis(1000));
  EXPECT_EQ(got.status, IoStatus::Ok);
  EXPECT_EQ(got.bytes, reply);
  client.close();
}

TEST(TcpClientRead, AnnouncedReplyThatStopsShortTimesOut) {
  std::promise<void> clientDone;
  TcpPeer peer([done = clientDone.get_future().share()](tcp::socket& socket) mutable {
    // The header announces 4 bytes after byte 9 but only the two end-code bytes come, so 11 of 13
    // bytes arrive and readAnnounced returns them with Timeout.
    send(socket, hex("D0 00 00 FF FF 03 00 04 00 00 00"));
    done.wait();
  });
  TcpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
  const auto start = Clock::now();
  const Received got = readAnnounced(client, mcAnnouncedLength, Millis(200));
  EXPECT_EQ(got.status, IoStatus::Timeout);
  EXPECT_EQ(got.bytes.size(), 11U);
  EXPECT_LT(elapsedSince(start), Millis(1000));
  clientDone.set_value();
}

// A peer that answers each MC read with the read's device number as the word, and misbehaves as
// told: the reply sent twice in one go, or its copy a moment later.
enum class Surplus { None, RepeatAtOnce, RepeatLate, Pad };

TEST(TcpClientExchange, SurplusBytesNeverShiftTheNextReplyAndAreCounted) {
  struct Case {
    const char* name;
    Surplus surplus;
  };
  const Case cases[] = {{"well behaved", Surplus::None},
                        {"each reply twice at once", Surplus::RepeatAtOnce},
                        {"each reply's copy a moment later", Surplus::RepeatLate},
                        {"each reply padded", Surplus::Pad}};
  for (const Case& c : cases) {
    std::atomic<std::uint32_t> copiesSent{0};
    TcpPeer peer([&c, &copiesSent](tcp::socket& socket) {
      // A read request from buildMcReadRequest is 21 bytes; bytes 15 and 16 are the low bytes of
      // its device number, echoed as the reply's word.
      std::array<std::uint8_t, 21> request{};
      std::error_code ec;
      socket.set_option(tcp::no_delay(true), ec);  // a copy goes out when written
      // The loop ends when the client closes and the read comes up short.
      while (asio::read(socket, asio::buffer(request), ec) == request.size() && !ec) {
        Bytes reply = hex("D0 00 00 FF FF 03 00 04 00 00 00");
        reply.push_back(request[15]);
        reply.push_back(request[16]);
        Bytes first = reply;
        if (c.surplus == Surplus::RepeatAtOnce) first.insert(first.end(), reply.begin(), reply.end());
        // Pad adds two zero bytes after the 13-byte reply.
        if (c.surplus == Surplus::Pad) first.insert(first.end(), {0, 0});
        asio::write(socket, asio::buffer(first), ec);
        if (c.surplus == Surplus::RepeatLate) {
          std::this_thread::sleep_for(Millis(10));
          asio::write(socket, asio::buffer(reply), ec);
          ++copiesSent;
        }
      }
    });
    TcpClient client;
    ASSERT_EQ(client.connect("127.0.0.1", peer.port(), Millis(500)), IoStatus::Ok);
    for (std::uint32_t n = 1; n <= 4; ++n) {
      // Four exchanges with device numbers 1 to 4; each must get its own word and exactly 13 bytes
      // however much surplus came.
      const TcpExchange got =
          client.exchange(buildMcReadRequest(McDevice{0xA8, n}), mcAnnouncedLength, Millis(1000));
      ASSERT_EQ(got.status, IoStatus::Ok) << c.name;
      EXPECT_EQ(mcResponseWord(got.reply), n) << c.name << ": exchange " << n << " got its own reply";
      EXPECT_EQ(got.reply.size(), 13U) << c.name;
      // A late copy is found before the next request, as stale bytes.
      const bool doubtful = c.surplus != Surplus::None && !(c.surplus == Surplus::RepeatLate && n == 1);
      EXPECT_EQ(!got.clean(), doubtful) << c.name << ": exchange " << n;
      // The scan pause: a late copy arrives meanwhile.
      const auto start = Clock::now();
      // Waits until the peer has written copy n, so it is queued before the next request goes out.
      while (c.surplus == Surplus::RepeatLate && copiesSent < n && elapsedSince(start) < Millis(2000))
        std::this_thread::sleep_for(Millis(1));
      std::this_thread::sleep_for(Millis(5));
    }
    // sendsSurplus reports whether any exchange ever met surplus bytes.
    EXPECT_EQ(client.sendsSurplus(), c.surplus != Surplus::None) << c.name;
    client.close();
  }
}

// A UDP peer on loopback that answers each datagram with reply(datagram).
class UdpPeer {
 public:
  using Reply = std::function<Bytes(const Bytes&)>;
  // copies: how many times each reply is sent.
  explicit UdpPeer(Reply reply, int copies = 1)
      : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    // Each datagram gets answer sent copies times; an empty answer sends nothing, and an error or
    // an empty datagram ends the thread.
    thread_ = std::thread([this, reply = std::move(reply), copies] {
      std::array<std::uint8_t, 2048> buffer{};
      for (;;) {
        udp::endpoint sender;
        std::error_code ec;
        const std::size_t n = socket_.receive_from(asio::buffer(buffer), sender, 0, ec);
        if (ec || n == 0) return;  // a zero-length datagram stops the peer
        const Bytes answer = reply(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)));
        for (int i = 0; i < copies && !answer.empty(); ++i) socket_.send_to(asio::buffer(answer), sender, 0, ec);
      }
    });
  }
  ~UdpPeer() {
    udp::socket stopper(io_, udp::v4());
    // An empty datagram to the peer's own port ends its receive loop so the join can return.
    stopper.send_to(asio::buffer(static_cast<const void*>(nullptr), 0), socket_.local_endpoint());
    thread_.join();
  }
  std::uint16_t port() const { return socket_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  udp::socket socket_;
  std::thread thread_;
};

TEST(UdpClient, LongDatagramIsCutToTheBuffer) {
  UdpPeer peer([](const Bytes&) {
    Bytes answer(80);
    for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<std::uint8_t>(i);
    return answer;
  });
  // The client keeps at most 50 bytes of a datagram, so the 80-byte answer arrives as bytes 0 to
  // 49; send works without an open() first.
  UdpClient client(50, Millis(1000));
  ASSERT_EQ(client.send("127.0.0.1", peer.port(), hex("01")), IoStatus::Ok);
  const Received got = client.receive();
  ASSERT_EQ(got.status, IoStatus::Ok);
  ASSERT_EQ(got.bytes.size(), 50U);
  EXPECT_EQ(got.bytes.front(), 0);
  EXPECT_EQ(got.bytes.back(), 49);
}

TEST(UdpClient, OneDatagramPerReceiveUnchanged) {
  UdpPeer peer([](const Bytes& request) { return request; });
  UdpClient client(50, Millis(1000));
  ASSERT_EQ(client.open(), IoStatus::Ok);
  ASSERT_EQ(client.send("127.0.0.1", peer.port(), hex("0A 0B")), IoStatus::Ok);
  EXPECT_EQ(client.receive().bytes, hex("0A 0B"));
  // UdpClient accepts localhost as the host.
  ASSERT_EQ(client.send("localhost", peer.port(), hex("0C")), IoStatus::Ok);
  EXPECT_EQ(client.receive().bytes, hex("0C"));
}

// A peer that sends each reply twice: the copy, queued when the next request goes out, never
// passes for that request's reply.
TEST(UdpClient, ASendDropsWhatCameBeforeIt) {
  // Every request is answered twice with a copy of itself.
  UdpPeer peer([](const Bytes& request) { return request; }, 2);
  UdpClient client(50, Millis(150));
  EXPECT_EQ(client.discardInput(), 0U);  // not open yet
  for (std::uint8_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(client.send("127.0.0.1", peer.port(), Bytes{n}), IoStatus::Ok);
    // Each send drops the previous request's queued copy, so receive gets the reply with this
    // round's byte.
    EXPECT_EQ(client.receive().bytes, Bytes{n}) << "request " << int(n);
    std::this_thread::sleep_for(Millis(30));  // the copy arrives and waits
  }
  const auto start = Clock::now();
  // After the last round exactly one copy waits; discardInput drops it without waiting and reports
  // one, leaving the next receive nothing but its time-out.
  EXPECT_EQ(client.discardInput(), 1U);
  EXPECT_LT(elapsedSince(start), Millis(50));
  EXPECT_EQ(client.receive().status, IoStatus::Timeout);
}

TEST(UdpClient, OnlyThePeersOwnAddressAndPortAreHeard) {
  struct Case {
    const char* name;
    bool replyFromOwnPort;
    IoStatus status;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a stray from another port before the reply", true, IoStatus::Ok, hex("01 04")},
      {"every reply from another port", false, IoStatus::Timeout, {}},
  };
  for (const Case& c : cases) {
    // A stray from the peer's second port first, then (or instead) the reply from its own.
    morvek::test::TwoPortUdpPeer peer([&c](const Bytes& request, morvek::test::TwoPortUdpPeer::Reply& reply) {
      // A two-byte stray from the peer's other port always comes first.
      reply.fromOtherPort(hex("BE EF"));
      std::this_thread::sleep_for(Millis(10));  // the stray is there first
      if (c.replyFromOwnPort) reply.fromOwnPort(request);
    });
    UdpClient client(50, Millis(200));
    // Two rounds show a stray neither takes the place of a reply nor upsets the next one.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(client.send("127.0.0.1", peer.port(), hex("01 04")), IoStatus::Ok) << c.name;
      const Received got = client.receive();
      EXPECT_EQ(got.status, c.status) << c.name;
      EXPECT_EQ(got.bytes, c.bytes) << c.name;
    }
  }
}

TEST(UdpClient, NoReplyGivesNothingAfterTheReceiveTimeout) {
  // An empty answer means the peer never replies.
  UdpPeer peer([](const Bytes&) { return Bytes{}; });
  UdpClient client(50, Millis(150));
  ASSERT_EQ(client.send("127.0.0.1", peer.port(), hex("01")), IoStatus::Ok);
  const auto start = Clock::now();
  const Received got = client.receive();
  EXPECT_EQ(got.status, IoStatus::Timeout);
  EXPECT_TRUE(got.bytes.empty());
  // With no reply, receive waits the client's 150 ms time-out and returns Timeout with no bytes.
  EXPECT_GE(elapsedSince(start), Millis(140));
  EXPECT_LT(elapsedSince(start), Millis(1000));
}

TEST(UdpClient, SendToAnUnusableHostIsAnError) {
  UdpClient client(50, Millis(100));
  for (const char* host : {"plc.example", "127.1", "0177.0.0.1"}) {  // as TcpClient: no shorthand forms
    // Each host is refused with Error; port 5000 is never reached.
    EXPECT_EQ(client.send(host, 5000, hex("01")), IoStatus::Error) << host;
  }
  EXPECT_EQ(client.receive().status, IoStatus::Closed);  // never opened
}

// Two clients used from two threads at once, as the window thread probes while the poll thread polls.
TEST(TransportThreads, ClientsInTwoThreadsDoNotInterfere) {
  UdpPeer udpPeer([](const Bytes& request) { return request; });
  // The TCP peer echoes whatever it reads until the client closes.
  TcpPeer tcpPeer([](tcp::socket& socket) {
    std::array<std::uint8_t, 256> buffer{};
    std::error_code ec;
    for (;;) {
      const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
      if (ec) return;
      asio::write(socket, asio::buffer(buffer.data(), n), ec);
    }
  });
  constexpr int kRounds = 200;
  auto tcpRounds = std::async(std::launch::async, [&] {
    TcpClient client;
    // A failed connect returns 0 good rounds, so the expectation below fails instead of hanging.
    if (client.connect("127.0.0.1", tcpPeer.port(), Millis(1000)) != IoStatus::Ok) return 0;
    int good = 0;
    for (int i = 0; i < kRounds; ++i) {
      // The first byte carries the round number, so a reply from another round would not match.
      const Bytes request = {static_cast<std::uint8_t>(i), 0x55, 0xAA};
      client.write(request);
      if (client.readExact(3, Millis(1000)).bytes == request) ++good;
    }
    return good;
  });
  auto udpRounds = std::async(std::launch::async, [&] {
    UdpClient client(50, Millis(1000));
    int good = 0;
    for (int i = 0; i < kRounds; ++i) {
      const Bytes request = {static_cast<std::uint8_t>(i), 0x33};
      client.send("127.0.0.1", udpPeer.port(), request);
      if (client.receive().bytes == request) ++good;
    }
    return good;
  });
  EXPECT_EQ(tcpRounds.get(), kRounds);
  EXPECT_EQ(udpRounds.get(), kRounds);
}

// Another thread aborts a client that waits on a silent peer with a long time-out: the wait ends
// at once, and every later call is refused without touching the network.
TEST(TransportAbort, AbortFromAnotherThreadEndsAWaitAndRefusesLaterCalls) {
  struct Case {
    const char* name;
    std::function<IoStatus()> wait;
    std::function<void()> abort;
    std::function<IoStatus()> later;
  };
  std::promise<void> tcpDone;
  TcpPeer tcpPeer([done = tcpDone.get_future().share()](tcp::socket&) mutable { done.wait(); });
  UdpPeer udpPeer([](const Bytes&) { return Bytes{}; });
  TcpClient tcp;
  ASSERT_EQ(tcp.connect("127.0.0.1", tcpPeer.port(), Millis(1000)), IoStatus::Ok);
  // The 30000 ms time-outs mean only an abort can end these waits within the 5000 ms bound.
  UdpClient udp(50, Millis(30000));
  // The send opens the UDP socket, so receive below really waits instead of reporting Closed.
  ASSERT_EQ(udp.send("127.0.0.1", udpPeer.port(), hex("01")), IoStatus::Ok);
  const Case cases[] = {
      {"TCP read available", [&] { return tcp.readAvailable(Millis(30000)).status; }, [&] { tcp.abort(); },
       [&] { return tcp.write(hex("01")); }},
      {"UDP receive", [&] { return udp.receive().status; }, [&] { udp.abort(); },
       [&] { return udp.send("127.0.0.1", udpPeer.port(), hex("01")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto waiting = std::async(std::launch::async, c.wait);
    // The wait must already be blocked when abort is called from this thread.
    std::this_thread::sleep_for(Millis(100));  // the wait is under way
    const auto start = Clock::now();
    c.abort();
    ASSERT_EQ(waiting.wait_for(Millis(5000)), std::future_status::ready) << "the wait was not cut short";
    EXPECT_EQ(waiting.get(), IoStatus::Aborted);
    EXPECT_LT(elapsedSince(start), Millis(5000));
    // After an abort the next call is refused at once with Aborted.
    EXPECT_EQ(c.later(), IoStatus::Aborted);
    c.abort();  // a second abort is harmless
  }
  // The abort stays in force for every call, connect included.
  EXPECT_EQ(tcp.readExact(4, Millis(30000)).status, IoStatus::Aborted);
  EXPECT_EQ(tcp.connect("127.0.0.1", tcpPeer.port(), Millis(30000)), IoStatus::Aborted);
  EXPECT_EQ(udp.receive().status, IoStatus::Aborted);
  // Releases the TCP peer's script so its destructor can join.
  tcpDone.set_value();
}

// An abort that comes before the call starts is not lost.
TEST(TransportAbort, AbortBeforeTheCallEndsItAtOnce) {
  UdpPeer udpPeer([](const Bytes&) { return Bytes{}; });
  UdpClient udp(50, Millis(30000));
  ASSERT_EQ(udp.open(), IoStatus::Ok);
  // Abort is called before receive starts, and receive must still return Aborted at once rather
  // than wait its 30000 ms.
  udp.abort();
  const auto start = Clock::now();
  EXPECT_EQ(udp.receive().status, IoStatus::Aborted);
  EXPECT_LT(elapsedSince(start), Millis(5000));
}

}  // namespace
}  // namespace morvek::comm
