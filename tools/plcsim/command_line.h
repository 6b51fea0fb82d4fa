#pragma once
// The plcsim program's command line, memory file and ready line; pure apart from reading the file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plcsim/simulator.h"

namespace morvek::plcsim {

struct CommandLine {
  SimulatorOptions simulator;  // every protocol off unless its port is given
  std::optional<std::string> memoryFile;
  std::optional<std::size_t> silentAfter;
  std::optional<std::size_t> closeAfter;
  Millis delay{0};
  ReplyFaultMode replyFault = ReplyFaultMode::None;  // junk, short or split replies
  std::optional<std::uint16_t> endCode;               // every MC and FINS frame answered with it
  std::optional<std::uint32_t> refusedFinsNode;       // FINS/TCP node exchange refused with it
  bool help = false;
};

struct ParsedCommandLine {
  std::optional<CommandLine> commandLine;
  std::string error;  // when there is no command line
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string helpText();

// "plcsim ready mc-tcp=P mc-udp=P fins-udp=P fins-tcp=P", 0 for a protocol not served.
std::string readyLine(const Ports& ports);

// Loads DEVICE=VALUE lines; blank lines and lines starting with '#' are skipped. Gives an error text
// naming the file and line, or an empty text.
std::string loadMemoryFile(const std::string& path, DeviceMemory& memory);

}  // namespace morvek::plcsim
