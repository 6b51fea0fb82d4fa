// libFuzzer target: every decoder of the panel and the simulator on one input. The first byte picks
// the protocol and the fault switch, the rest is the frame (or a stream cut into chunks); the same
// bytes also name devices for a snapshot read that goes from the panel's builder through the
// simulator's decoder and back through the panel's reply check.
// Build: CXX=clang++ cmake -B build-fuzz -G Ninja -DMORVEK_GUI=OFF -DMORVEK_LIBFUZZER=ON
//        ninja -C build-fuzz frame_fuzzer && build-fuzz/bin/frame_fuzzer -max_total_time=60

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "plcsim/request_handler.h"

using namespace morvek;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void readReplies(comm::ByteView bytes, std::size_t points) {
  const auto word = comm::mcResponseWord(bytes);
  check(word.has_value() == (bytes.size() >= 13));
  check(comm::cutToAnnouncedMcLength(bytes).size() <= bytes.size());
  comm::isProbeMcReply(bytes, true);
  const comm::ReplyCheck mc = comm::checkMcReply(bytes, true);
  check(mc.fault != comm::ReplyFault::None || mc.word == word);
  const comm::McWordsReply mcWords = comm::checkMcWordsReply(bytes, points);
  check(mcWords.fault == comm::ReplyFault::None ? mcWords.words.size() == points : mcWords.words.empty());
  for (std::size_t i = 0; i < mcWords.words.size(); ++i) check(mcWords.words[i] == comm::readLe16(bytes, 11 + 2 * i));
  for (const auto transport : {comm::FinsTransport::Udp, comm::FinsTransport::Tcp}) {
    const comm::ReplyCheck fins = comm::checkFinsReply(bytes, transport, 0, comm::fins::kCommandRead, true);
    check(fins.fault != comm::ReplyFault::None || fins.word == comm::finsResponseWord(bytes, transport));
    const comm::FinsWordsReply finsWords = comm::checkFinsMultiReadReply(bytes, transport, 0, points);
    check(finsWords.fault == comm::ReplyFault::None ? finsWords.words.size() == points : finsWords.words.empty());
  }
  comm::parseFinsNodeAddressReply(bytes);
  comm::isProbeFinsEchoReply(bytes, comm::FinsRoute{1, 10});
}

// Up to sixteen devices named by four bytes each: a three-byte number and a byte choosing one of
// Mitsubishi's devices (X, Y, B, W, D, M, SM, ZR, TN, ...).
std::vector<comm::McDevice> mcDevicesOf(comm::ByteView bytes) {
  const auto kinds = comm::mcDeviceKinds(comm::McMaker::Mitsubishi);
  std::vector<comm::McDevice> devices;
  for (std::size_t at = 0; at + 4 <= bytes.size() && devices.size() < 16; at += 4) {
    const std::uint32_t number = bytes[at] | (bytes[at + 1] << 8) | (std::uint32_t{bytes[at + 2]} << 16);
    devices.push_back(comm::McDevice{kinds[bytes[at + 3] % kinds.size()].code, number});
  }
  return devices;
}

std::optional<plcsim::Area> areaOf(std::uint8_t code) { return plcsim::areaOfMcCode(code); }

// The panel's random read of the devices, answered by the simulator: the panel reads back exactly
// the words the simulator holds, or a device past the end is refused as a whole.
void mcSnapshotRoundTrip(comm::ByteView bytes, plcsim::HandlerContext& context) {
  const std::vector<comm::McDevice> devices = mcDevicesOf(bytes);
  if (devices.empty()) return;
  bool pastTheEnd = false;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const plcsim::Area area = *areaOf(devices[i].code);
    const std::uint32_t span = plcsim::isBitArea(area) ? 16 : 1;
    pastTheEnd |= devices[i].number + span - 1 > plcsim::kMaxMcDeviceNumber;
    if (devices[i].number + span - 1 <= plcsim::kMaxMcDeviceNumber)
      context.memory.write(plcsim::DeviceAddress{area, devices[i].number}, static_cast<std::uint16_t>(i * 4099));
  }
  const auto request = comm::buildMcRandomReadRequest(devices);
  check(request.has_value());
  const plcsim::Handled handled = plcsim::handleRequest(plcsim::Protocol::McUdp, *request, context);
  check(handled.reply.has_value());
  const comm::McWordsReply reply = comm::checkMcWordsReply(*handled.reply, devices.size());
  if (pastTheEnd || context.errorEndCode || !context.multiRead) {
    check(reply.fault == comm::ReplyFault::ErrorEndCode);
    return;
  }
  check(reply.fault == comm::ReplyFault::None);
  for (std::size_t i = 0; i < devices.size(); ++i)
    check(reply.words[i] == context.memory.read(plcsim::DeviceAddress{*areaOf(devices[i].code), devices[i].number}));
}

// Up to sixteen words of any Omron area, named by three bytes each: an area byte and the address.
void finsSnapshotRoundTrip(comm::ByteView bytes, comm::FinsTransport transport, plcsim::HandlerContext& context) {
  const auto areas = comm::finsAreaKinds();
  std::vector<comm::FinsWord> words;
  std::vector<std::uint8_t> areaCodes;
  for (std::size_t at = 0; at + 3 <= bytes.size() && words.size() < 16; at += 3) {
    const std::uint8_t area = areas[bytes[at] % areas.size()].code;
    words.push_back(comm::FinsWord{area, static_cast<std::uint16_t>((bytes[at + 1] << 8) | bytes[at + 2])});
    areaCodes.push_back(area);
    context.memory.write(plcsim::DeviceAddress{*plcsim::areaOfFinsCode(area), words.back().address},
                         static_cast<std::uint16_t>(at * 257));
  }
  if (words.empty()) return;
  const std::uint8_t sid = bytes[0];
  const auto request = comm::buildFinsMultiReadRequest(transport, comm::FinsRoute{1, 10}, sid, words);
  check(request.has_value());
  const auto protocol = transport == comm::FinsTransport::Tcp ? plcsim::Protocol::FinsTcp : plcsim::Protocol::FinsUdp;
  const plcsim::Handled handled = plcsim::handleRequest(protocol, *request, context);
  check(handled.reply.has_value());
  const comm::FinsWordsReply reply = comm::checkFinsMultiReadReply(*handled.reply, transport, sid, areaCodes);
  if (context.errorEndCode || !context.multiRead) {
    check(reply.fault == comm::ReplyFault::ErrorEndCode);
    return;
  }
  check(reply.fault == comm::ReplyFault::None);
  for (std::size_t i = 0; i < words.size(); ++i)
    check(reply.words[i] ==
          context.memory.read(plcsim::DeviceAddress{*plcsim::areaOfFinsCode(words[i].area), words[i].address}));
}

}  // namespace

// Longer inputs are not looked at: every request and reply the panel and the simulator exchange is
// far shorter (the sixteen-row snapshots under 100 bytes), and each byte of the input costs a chunk
// of the stream test, so long inputs would cost the run most of its speed. The stream test's framer
// takes messages of up to kMaxMessage bytes (the longest the panel sends, a sixteen-channel FINS/TCP
// multi-read, is 92), well inside an input, so that inputs still overrun it.
constexpr std::size_t kMaxInput = 200;
constexpr std::size_t kMaxMessage = 96;

// The sanitizer records one frame of each allocation's stack, not thirty: deep stacks cost more than
// the input. ASAN_OPTIONS=malloc_context_size=30 gives the full stacks when a crash is replayed.
extern "C" const char* __asan_default_options() { return "malloc_context_size=1"; }

// libFuzzer's power schedule (entropic) keeps a frequency for every feature of every corpus entry;
// with this target's many small features that bookkeeping costs several times the input itself once
// the corpus has grown to a few hundred entries. It is off unless the command line names it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-entropic=", 10) == 0) return 0;
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  static char entropicOff[] = "-entropic=0";
  args.push_back(entropicOff);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const std::uint8_t selector = data[0];
  const comm::ByteView input(data + 1, size - 1);

  readReplies(input, 1 + selector % 16);

  // A fresh memory for each input, so that every input is judged alone. It costs an empty hash map;
  // a memory kept across inputs would hold allocations from one input to the next, which libFuzzer
  // takes for a leak and checks at great cost.
  plcsim::DeviceMemory memory;
  plcsim::FinsNodePool nodes(1, 10);
  plcsim::FinsTcpSession session;
  plcsim::HandlerContext context{.memory = memory,
                                 .nodes = nodes,
                                 .session = session,
                                 .errorEndCode = (selector & 0x10) != 0,
                                 .multiRead = (selector & 0x08) == 0};
  const auto protocol = static_cast<plcsim::Protocol>(selector % 4);
  const plcsim::Handled handled = plcsim::handleRequest(protocol, input, context);
  check(!handled.reply || handled.record.has_value());

  // The same bytes as a TCP stream in chunks of 1..7 bytes.
  plcsim::StreamFramer framer(
      (selector & 0x20) != 0 ? plcsim::StreamFramer::Kind::FinsTcp : plcsim::StreamFramer::Kind::Mc, kMaxMessage);
  const std::size_t chunk = 1 + (selector >> 6) * 2;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    framer.append(input.subspan(at, std::min(chunk, input.size() - at)));
    while (auto message = framer.next()) {
      check(message->size() <= kMaxMessage);
      plcsim::handleRequest((selector & 0x20) != 0 ? plcsim::Protocol::FinsTcp : plcsim::Protocol::McTcp, *message,
                            context);
    }
    check(framer.buffered() <= kMaxMessage + chunk);
  }

  // One snapshot round trip an input, its protocol chosen by the selector as the one above.
  if (selector % 4 < 2) mcSnapshotRoundTrip(input, context);
  else finsSnapshotRoundTrip(input, selector % 4 == 3 ? comm::FinsTransport::Tcp : comm::FinsTransport::Udp, context);
  return 0;
}
