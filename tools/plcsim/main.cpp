// plcsim: a PLC simulator for the panel's tests and demos. See `plcsim --help`.

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "plcsim/command_line.h"
#include "plcsim/simulator.h"

using namespace morvek::plcsim;

namespace {

// Applies DEVICE=VALUE lines from standard input until it ends.
void readMemoryLines(Simulator& simulator) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const auto assignment = parseAssignment(line);
    if (!assignment) {
      std::cerr << "plcsim: not DEVICE=VALUE: " << line << std::endl;
      continue;
    }
    simulator.memory().write(assignment->address, assignment->value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.commandLine) {
    std::cerr << "plcsim: " << parsed.error << "\nTry 'plcsim --help'.\n";
    return 2;
  }
  const CommandLine& options = *parsed.commandLine;
  if (options.help) {
    std::cout << helpText();
    return 0;
  }

  // Every thread started from here on has SIGINT and SIGTERM blocked; the main thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Simulator simulator(options.simulator);
  if (options.memoryFile) {
    if (const std::string error = loadMemoryFile(*options.memoryFile, simulator.memory()); !error.empty()) {
      std::cerr << "plcsim: " << error << std::endl;
      return 2;
    }
  }
  simulator.setSilentAfter(options.silentAfter);
  simulator.setCloseAfter(options.closeAfter);
  simulator.setDelay(options.delay);
  simulator.setReplyFault(options.replyFault);
  simulator.setEndCode(options.endCode);
  simulator.setRefusedFinsNode(options.refusedFinsNode);
  try {
    simulator.start();
  } catch (const std::exception& e) {
    std::cerr << "plcsim: cannot listen: " << e.what() << std::endl;
    return 1;
  }
  std::printf("%s\n", readyLine(simulator.ports()).c_str());
  std::fflush(stdout);

  // The reader may stay blocked on standard input; it is not joined.
  std::thread(readMemoryLines, std::ref(simulator)).detach();

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.stop();
  std::fflush(stdout);
  std::fflush(stderr);
  // Exit without running static destructors: the detached reader may still be inside std::cin.
  std::_Exit(0);
}
