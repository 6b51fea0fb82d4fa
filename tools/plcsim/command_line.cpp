/*
 * Turns the plcsim argument list into a CommandLine, and also provides the help text, the ready
 * line and the memory file loader. parseCommandLine walks the arguments once, filling a
 * CommandLine whose four ports start empty. It returns either that CommandLine with an empty error
 * or no CommandLine with one error text, and it stops at the first problem. After the loop it
 * requires at least one port unless help was asked for. loadMemoryFile writes each DEVICE=VALUE
 * line into the given DeviceMemory as it reads it, so a file that fails part way leaves its
 * earlier lines applied.
 */
#include "plcsim/command_line.h"

#include <fstream>

#include "comm/frame_bytes.h"

namespace morvek::plcsim {

namespace {

// Every numeric option goes through this with its own upper bound, for example 65535 for a port
// and 254 for a FINS node.
std::optional<std::uint32_t> number(const std::string& text, std::uint32_t maxValue) {
  return comm::parseDecimal(text, maxValue);
}

}  // namespace

std::string helpText() {
  return "usage: plcsim [options]\n"
         "Simulates a PLC answering MC 3E binary frames (Mitsubishi, Keyence) and FINS (Omron).\n"
         "\n"
         "  --listen ADDR        address to listen on (default 127.0.0.1)\n"
         "  --mc-tcp PORT        serve MC over TCP on PORT (0 picks a free port)\n"
         "  --mc-udp PORT        serve MC over UDP\n"
         "  --fins-udp PORT      serve FINS over UDP\n"
         "  --fins-tcp PORT      serve FINS/TCP\n"
         "                       a protocol whose port is not given is not served; give at least one\n"
         "  --fins-node N        own FINS node named in the FINS/TCP node address exchange (default 1);\n"
         "                       client nodes are assigned counting up from 10\n"
         "  --memory FILE        initial memory, one DEVICE=VALUE a line: D100=1234, W1F=0x00FF,\n"
         "                       X1A0=5, M100=1, SM400=1, ZR10=3, CIO100=7, WR10=2, H5=9, A448=1\n"
         "                       (X, Y, B, W, SB, SW, DX, DY numbers hex, all others decimal;\n"
         "                       Omron's DM is D, its W is WR; values decimal or 0x hex;\n"
         "                       '#' starts a comment line)\n"
         "  --demo               change D0 (also Omron's D0), D1, W0, X0, Y0, B0, M0, CIO0 and CIO1\n"
         "                       every 500 ms\n"
         "  --no-multi-read      refuse MC random read (0403) and FINS multiple memory area read (0104)\n"
         "  --refuse-echo        answer the FINS echo test (0801) with end code 0401, as CPU units\n"
         "                       without it do\n"
         "  --silent-after N     answer the first N requests, then none\n"
         "  --close-after N      close each TCP connection after it has had N requests\n"
         "  --delay-ms N         wait N ms before each reply\n"
         "  --end-code HEX       answer every MC and FINS frame, the connection probes too, with\n"
         "                       this end code (C059, C05C, 4031, 1103, ...); memory is not changed\n"
         "  --junk-replies       answer with random bytes, as many as the right reply\n"
         "  --short-replies      answer without the reply's last two bytes\n"
         "  --split-replies      send each TCP reply in two parts 100 ms apart\n"
         "  --refuse-fins-node HEX\n"
         "                       refuse the FINS/TCP node address exchange with this error code\n"
         "                       (20: all connections in use, 21: the node is already connected)\n"
         "  --help               show this text\n"
         "\n"
         "When listening it prints one line and flushes it:\n"
         "  plcsim ready mc-tcp=P mc-udp=P fins-udp=P fins-tcp=P\n"
         "with the ports served, 0 for a protocol not served.\n"
         "DEVICE=VALUE lines on standard input change memory while it runs; the end of input changes\n"
         "nothing. It runs until Ctrl+C (SIGINT or SIGTERM; on Windows also Ctrl+Break or closing\n"
         "its console) and then exits with status 0.\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  // Resetting the four ports here means a protocol is served only when its option appears,
  // whatever SimulatorOptions starts with.
  CommandLine line;
  line.simulator.mcTcpPort.reset();
  line.simulator.mcUdpPort.reset();
  line.simulator.finsUdpPort.reset();
  line.simulator.finsTcpPort.reset();
  // A failed parse carries no CommandLine, only the error text.
  const auto fail = [](std::string error) { return ParsedCommandLine{std::nullopt, std::move(error)}; };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> inlineValue;
    // Splits "--name=value" at the first '=', but only for arguments beginning with "--". The flag
    // options checked next compare only the name part, so any inline value given to them is
    // dropped, for example "--demo=1".
    if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = option.substr(equals + 1);
      option.resize(equals);
    }
    if (option == "--help" || option == "-h") {
      line.help = true;
      continue;
    }
    if (option == "--demo") {
      line.simulator.demo = true;
      continue;
    }
    if (option == "--junk-replies" || option == "--short-replies" || option == "--split-replies") {
      // The three reply faults exclude each other, and giving the same one twice also fails
      // because replyFault is no longer None.
      if (line.replyFault != ReplyFaultMode::None) {
        return fail("give only one of --junk-replies, --short-replies, --split-replies");
      }
      line.replyFault = option == "--junk-replies"    ? ReplyFaultMode::GarbageReply
                        : option == "--short-replies" ? ReplyFaultMode::ShortReply
                                                      : ReplyFaultMode::SplitReply;
      continue;
    }
    if (option == "--no-multi-read") {
      line.simulator.noMultiRead = true;
      continue;
    }
    if (option == "--refuse-echo") {
      line.simulator.refuseEcho = true;
      continue;
    }
    // The value is the inline part, or else the next argument, which is consumed even when it
    // starts with "--". So "--mc-tcp --demo" takes "--demo" as the port text and then fails as a
    // bad value.
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return fail(option + " needs a value");
    }
    // Accepts 0..65535 and writes the target only on success; 0 is allowed and, per the help text,
    // asks for a free port.
    const auto port = [&](std::optional<std::uint16_t>& target) -> bool {
      const auto parsed = number(value, 65535);
      if (parsed) target = static_cast<std::uint16_t>(*parsed);
      return parsed.has_value();
    };
    bool ok = true;
    if (option == "--listen") {
      line.simulator.listenAddress = value;
      // Only "--listen=" or an empty argument can reach this rejection.
      ok = !value.empty();
    } else if (option == "--mc-tcp") {
      ok = port(line.simulator.mcTcpPort);
    } else if (option == "--mc-udp") {
      ok = port(line.simulator.mcUdpPort);
    } else if (option == "--fins-udp") {
      ok = port(line.simulator.finsUdpPort);
    } else if (option == "--fins-tcp") {
      ok = port(line.simulator.finsTcpPort);
    } else if (option == "--fins-node") {
      // Node 0 is rejected, so the accepted range is 1..254.
      const auto node = number(value, 254);
      ok = node && *node != 0;
      if (ok) line.simulator.finsNode = static_cast<std::uint8_t>(*node);
    } else if (option == "--memory") {
      line.memoryFile = value;
      ok = !value.empty();
    } else if (option == "--silent-after" || option == "--close-after" || option == "--delay-ms") {
      // One cap serves both the request counts and the delay in milliseconds.
      const auto n = number(value, 100000000);
      ok = n.has_value();
      if (ok && option == "--silent-after") line.silentAfter = *n;
      if (ok && option == "--close-after") line.closeAfter = *n;
      if (ok && option == "--delay-ms") line.delay = Millis(*n);
    } else if (option == "--end-code") {
      // The end code is read as hex up to FFFF, and 0 is refused.
      const auto code = comm::parseHex(value, 0xFFFF);
      ok = code && *code != 0;
      if (ok) line.endCode = static_cast<std::uint16_t>(*code);
    } else if (option == "--refuse-fins-node") {
      // The refusal code may use all 32 bits, and 0 is refused here as well.
      const auto code = comm::parseHex(value, 0xFFFFFFFF);
      ok = code && *code != 0;
      if (ok) line.refusedFinsNode = static_cast<std::uint32_t>(*code);
    } else {
      return fail("unknown option " + option);
    }
    // For example "--fins-node 0" gives "bad value for --fins-node: '0'".
    if (!ok) return fail("bad value for " + option + ": '" + value + "'");
  }
  const SimulatorOptions& sim = line.simulator;
  // Checked after the loop, so option order does not matter; "--help" alone passes without any
  // port.
  if (!line.help && !sim.mcTcpPort && !sim.mcUdpPort && !sim.finsUdpPort && !sim.finsTcpPort) {
    return fail("give at least one of --mc-tcp, --mc-udp, --fins-udp, --fins-tcp");
  }
  return ParsedCommandLine{line, {}};
}

std::string readyLine(const Ports& ports) {
  return "plcsim ready mc-tcp=" + std::to_string(ports.mcTcp) + " mc-udp=" + std::to_string(ports.mcUdp) +
         " fins-udp=" + std::to_string(ports.finsUdp) + " fins-tcp=" + std::to_string(ports.finsTcp);
}

std::string loadMemoryFile(const std::string& path, DeviceMemory& memory) {
  // Line numbers count every physical line, blanks and '#' lines included, so an error names the
  // line as an editor shows it.
  std::ifstream file(path);
  if (!file) return path + ": cannot open";
  std::string text;
  for (int lineNumber = 1; std::getline(file, text); ++lineNumber) {
    // Strips the carriage return that CRLF line endings leave on each line.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto first = text.find_first_not_of(" \t");
    // A line is a comment only when '#' is its first non-blank character.
    if (first == std::string::npos || text[first] == '#') continue;
    const auto assignment = parseAssignment(text);
    // Stops at the first bad line; assignments from earlier lines have already been written to
    // memory.
    if (!assignment) return path + ":" + std::to_string(lineNumber) + ": not DEVICE=VALUE: " + text;
    memory.write(assignment->address, assignment->value);
  }
  // An empty text means every line was read.
  return {};
}

}  // namespace morvek::plcsim
