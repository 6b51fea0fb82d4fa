// plcsim: a PLC simulator for the panel's tests and demos. See `plcsim --help`.

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <pthread.h>

#include <csignal>
#endif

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

// A request to stop from outside. POSIX: SIGINT or SIGTERM. Windows, which stops a console program
// by console events rather than signals: Ctrl+C, Ctrl+Break (GenerateConsoleCtrlEvent), closing the
// console, logging off or shutting down.
class StopRequest {
 public:
  // Call before any other thread starts, so that none of them takes the request (POSIX).
  StopRequest();
  // Returns once a stop has been requested.
  void wait();
};

#ifdef _WIN32

std::mutex stopMutex;
std::condition_variable stopChanged;
bool stopRequested = false;

BOOL WINAPI onConsoleEvent(DWORD) {
  {
    const std::lock_guard lock(stopMutex);
    stopRequested = true;
  }
  stopChanged.notify_all();
  return TRUE;
}

StopRequest::StopRequest() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void StopRequest::wait() {
  std::unique_lock lock(stopMutex);
  stopChanged.wait(lock, [] { return stopRequested; });
}

#else

sigset_t stopSignals;

// Every thread started from here on has SIGINT and SIGTERM blocked; wait() takes them.
StopRequest::StopRequest() {
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

void StopRequest::wait() {
  int signal = 0;
  sigwait(&stopSignals, &signal);
}

#endif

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

  StopRequest stopRequest;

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

  stopRequest.wait();
  simulator.stop();
  std::fflush(stdout);
  std::fflush(stderr);
  // Exit without running static destructors: the detached reader may still be inside std::cin.
  std::_Exit(0);
}
