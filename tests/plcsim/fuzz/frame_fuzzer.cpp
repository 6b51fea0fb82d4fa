// libFuzzer target: every decoder of the panel and the simulator on one input. The first byte picks
// the protocol and the fault switch, the rest is the frame (or a stream cut into chunks).
// Build: CXX=clang++ cmake -B build-fuzz -G Ninja -DMORVEK_GUI=OFF -DMORVEK_LIBFUZZER=ON
//        ninja -C build-fuzz frame_fuzzer && build-fuzz/bin/frame_fuzzer -max_total_time=60

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "plcsim/request_handler.h"

using namespace morvek;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void readReplies(comm::ByteView bytes) {
  const auto word = comm::mcResponseWord(bytes);
  check(word.has_value() == (bytes.size() >= 13));
  check(comm::cutToAnnouncedMcLength(bytes).size() <= bytes.size());
  comm::isProbeMcReply(bytes, true);
  const comm::ReplyCheck mc = comm::checkMcReply(bytes, true);
  check(mc.fault != comm::ReplyFault::None || mc.word == word);
  for (const auto transport : {comm::FinsTransport::Udp, comm::FinsTransport::Tcp}) {
    const comm::ReplyCheck fins = comm::checkFinsReply(bytes, transport, 0, comm::fins::kCommandRead, true);
    check(fins.fault != comm::ReplyFault::None || fins.word == comm::finsResponseWord(bytes, transport));
  }
  comm::parseFinsNodeAddressReply(bytes);
  comm::isProbeFinsEchoReply(bytes, comm::FinsRoute{1, 10});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const comm::ByteView input(data + 1, size - 1);

  readReplies(input);

  plcsim::DeviceMemory memory;
  plcsim::FinsNodePool nodes(1, 10);
  plcsim::FinsTcpSession session;
  plcsim::HandlerContext context{memory, nodes, session, (selector & 0x10) != 0};
  const auto protocol = static_cast<plcsim::Protocol>(selector % 4);
  const plcsim::Handled handled = plcsim::handleRequest(protocol, input, context);
  check(!handled.reply || handled.record.has_value());

  // The same bytes as a TCP stream in chunks of 1..8 bytes.
  plcsim::StreamFramer framer(
      (selector & 0x20) != 0 ? plcsim::StreamFramer::Kind::FinsTcp : plcsim::StreamFramer::Kind::Mc, 256);
  const std::size_t chunk = 1 + (selector >> 6) * 2;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    framer.append(input.subspan(at, std::min(chunk, input.size() - at)));
    while (auto message = framer.next()) {
      check(message->size() <= 256);
      plcsim::handleRequest((selector & 0x20) != 0 ? plcsim::Protocol::FinsTcp : plcsim::Protocol::McTcp, *message,
                            context);
    }
    check(framer.buffered() <= 256 + chunk);
  }
  return 0;
}
