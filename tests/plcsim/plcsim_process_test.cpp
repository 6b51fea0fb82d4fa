// The plcsim program as a child process: ready line, memory file, standard input, stop by PID.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdio>
#include <thread>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"

#ifndef _WIN32
// posix_spawn is handed the test's own environment through environ.
extern char** environ;
#endif

namespace morvek::plcsim {
namespace {

using namespace morvek::comm;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32

// plcsim.exe (beside this test program) started with pipes on its standard input and output, in a
// process group of its own so that a console Ctrl+Break reaches it alone; ended on destruction if
// still running.
class PlcsimProcess {
 public:
  // Arguments are quoted one by one, so each reaches the child as a single argument.
  explicit PlcsimProcess(const std::vector<std::string>& arguments, bool quiet = false) {
    std::string path(MAX_PATH, '\0');
    path.resize(GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // Keeping everything up to and including the last separator gives the directory. With no
    // separator, npos+1 wraps to 0 and the bare name "plcsim.exe" remains.
    path = path.substr(0, path.find_last_of("\\/") + 1) + "plcsim.exe";
    std::string commandLine = "\"" + path + "\"";
    for (const std::string& a : arguments) commandLine += " \"" + a + "\"";

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    // On failure process_ stays null, so started() reports false.
    if (!CreatePipe(&childIn, &stdin_, &inherited, 0)) return;
    if (!CreatePipe(&stdout_, &childOut, &inherited, 0)) return;
    // The parent's ends are made non-inheritable. If the child held the write end of its own
    // standard input, closeStdin() could never deliver the end of input.
    SetHandleInformation(stdin_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(stdout_, HANDLE_FLAG_INHERIT, 0);
    HANDLE childErr = INVALID_HANDLE_VALUE;
    if (quiet) {
      // In quiet mode the child's error output goes to NUL. Otherwise the test's own error handle
      // is duplicated as inheritable.
      childErr = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    } else {
      DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &childErr, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    PROCESS_INFORMATION process{};
    // In a new process group the group id equals the process id, which stop() relies on to send
    // Ctrl+Break to the child alone.
    if (CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                       nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
      processId_ = process.dwProcessId;
    }
    // The parent closes the child's ends, so that reading stdout_ sees the end of output once the
    // child exits.
    CloseHandle(childIn);
    CloseHandle(childOut);
    // childErr may be INVALID_HANDLE_VALUE or null when neither NUL nor the duplicate was
    // obtained.
    if (childErr != INVALID_HANDLE_VALUE && childErr != nullptr) CloseHandle(childErr);
  }

  // The child is terminated only when waitForExit has not already collected its exit status.
  ~PlcsimProcess() {
    closeStdin();
    if (stdout_) CloseHandle(stdout_);
    if (process_) {
      if (!exitStatus_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
      }
      CloseHandle(process_);
    }
  }

  bool started() const { return process_ != nullptr; }

  // One line of standard output, or no value at end of output or after the time-out.
  std::optional<std::string> readLine(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
        std::string line = buffered_.substr(0, newline);
        buffered_.erase(0, newline + 1);
        // Lines ending in CRLF lose the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      DWORD available = 0;
      // PeekNamedPipe fails once the child has closed its end, which is read as the end of output.
      if (!PeekNamedPipe(stdout_, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;  // closed
      // Polling with short sleeps keeps ReadFile from blocking past the deadline, because ReadFile
      // is reached only when bytes are waiting.
      if (available == 0) {
        std::this_thread::sleep_for(Millis(10));
        continue;
      }
      char chunk[256];
      DWORD n = 0;
      if (!ReadFile(stdout_, chunk, sizeof chunk, &n, nullptr) || n == 0) return std::nullopt;
      buffered_.append(chunk, n);
    }
  }

  void writeStdin(const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(stdin_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }
  void closeStdin() {
    if (stdin_) CloseHandle(stdin_);
    stdin_ = nullptr;
  }

  // Waits for the exit; the exit status, or no value after the time-out.
  std::optional<int> waitForExit(Millis timeout) {
    // Once an exit status is stored, later calls return it without waiting again.
    if (!exitStatus_ && WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      exitStatus_ = static_cast<int>(code);
    }
    return exitStatus_;
  }

  // Windows has no signals to stop a console program by: SIGINT and SIGTERM both become the
  // Ctrl+Break a console sends to the process group. Console events travel only within one console;
  // without one (Wine runs programs so) stopUndeliverable() tells, and there is no exit to wait for.
  std::optional<int> stop(int, Millis timeout) {
    // The signal argument is ignored on Windows, and the process id doubles as the group id.
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, processId_)) {
      stopUndeliverable_ = true;
      return std::nullopt;
    }
    return waitForExit(timeout);
  }
  bool stopUndeliverable() const { return stopUndeliverable_; }

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HANDLE stdin_ = nullptr;
  HANDLE stdout_ = nullptr;
  // Bytes read past the last newline, kept for the next readLine call.
  std::string buffered_;
  std::optional<int> exitStatus_;
  bool stopUndeliverable_ = false;
};

#else

// plcsim started with pipes on its standard input and output; killed on destruction if still running.
class PlcsimProcess {
 public:
  explicit PlcsimProcess(const std::vector<std::string>& arguments, bool quiet = false) {
    int in[2];
    int out[2];
    // With O_CLOEXEC the parent's ends do not leak into the child. The dup2 file actions give the
    // child stdin and stdout copies without that flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Quiet mode opens /dev/null for the child's error output.
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argvText = {PLCSIM_PATH};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // posix_spawn needs mutable char pointers, which argvText supplies and keeps alive past the
    // call.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // pid_ is reset on failure because posix_spawn may leave it unset.
    if (posix_spawn(&pid_, PLCSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends lets read() see the end of output after the child exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }

  ~PlcsimProcess() {
    closeStdin();
    if (stdout_ >= 0) close(stdout_);
    // An unreaped child is killed and then reaped, so it does not outlive the test.
    if (pid_ > 0 && !exitStatus_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  // One line of standard output, or no value at end of output or after the time-out.
  std::optional<std::string> readLine(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
        std::string line = buffered_.substr(0, newline);
        buffered_.erase(0, newline + 1);
        return line;
      }
      // The remaining time is recomputed on each pass, so no poll waits past the deadline.
      const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{stdout_, POLLIN, 0};
      // A time-out or an interrupted poll loops back to the deadline check.
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(stdout_, chunk, sizeof chunk);
      // A read of zero bytes means the child closed its output.
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void writeStdin(const std::string& text) {
    // A short write fails the assertion.
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // Waits for the exit; the exit status, or no value after the time-out.
  std::optional<int> waitForExit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    // waitpid with WNOHANG is polled every 10 ms until the deadline.
    while (!exitStatus_ && Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A signalled child is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(Millis(10));
      }
    }
    return exitStatus_;
  }

  std::optional<int> stop(int signal, Millis timeout) {
    kill(pid_, signal);
    return waitForExit(timeout);
  }
  bool stopUndeliverable() const { return false; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffered_;
  std::optional<int> exitStatus_;
};

#endif

// The line must match the format exactly. %n records how many characters were consumed, which must
// equal the line length so that trailing text is refused, and %n does not count toward the four
// fields. A port of 0 means that protocol is not served.
std::optional<Ports> parseReadyLine(const std::string& line) {
  unsigned mcTcp = 0;
  unsigned mcUdp = 0;
  unsigned finsUdp = 0;
  unsigned finsTcp = 0;
  int end = 0;
  const int fields = std::sscanf(line.c_str(), "plcsim ready mc-tcp=%u mc-udp=%u fins-udp=%u fins-tcp=%u%n", &mcTcp,
                                 &mcUdp, &finsUdp, &finsTcp, &end);
  if (fields != 4 || static_cast<std::size_t>(end) != line.size()) return std::nullopt;
  if (mcTcp > 65535 || mcUdp > 65535 || finsUdp > 65535 || finsTcp > 65535) return std::nullopt;
  return Ports{static_cast<std::uint16_t>(mcTcp), static_cast<std::uint16_t>(mcUdp), static_cast<std::uint16_t>(finsUdp),
               static_cast<std::uint16_t>(finsTcp)};
}

// Reads one device over MC/UDP with a 300 ms wait. The result is empty when no reply arrives or
// the reply check finds a fault.
std::optional<std::uint16_t> readMcUdp(std::uint16_t port, const char* device) {
  UdpClient udp(50, Millis(300));
  udp.send("127.0.0.1", port, buildMcReadRequest(McMaker::Mitsubishi, device).value());
  return checkMcReply(udp.receive().bytes, true).word;
}

TEST(PlcsimProcess, ServesItsMemoryFileAndStdinUntilStoppedByPid) {
  const std::string memoryFile = ::testing::TempDir() + "plcsim_memory_test.txt";
  // The file mixes a comment, a CRLF line, a blank line and a hexadecimal value, and all of them
  // must be accepted.
  std::ofstream(memoryFile) << "# initial memory\nD100=1234\r\nW1F=0x00FF\n\nX1A0=5\nCIO100=7\n";
  // Port 0 lets the system choose each port, and the ready line reports the ones chosen.
  PlcsimProcess plcsim({"--mc-tcp", "0", "--mc-udp", "0", "--fins-udp", "0", "--fins-tcp", "0", "--fins-node", "9",
                        "--memory", memoryFile});
  ASSERT_TRUE(plcsim.started());
  const auto line = plcsim.readLine(Millis(5000));
  ASSERT_TRUE(line);
  const auto ports = parseReadyLine(*line);
  ASSERT_TRUE(ports) << *line;

  TcpClient mc;
  ASSERT_EQ(mc.connect("127.0.0.1", ports->mcTcp, Millis(1000)), IoStatus::Ok);
  mc.write(buildMcReadRequest(McMaker::Mitsubishi, "D100").value());
  // readAnnounced reads until the length announced in the MC header has arrived.
  EXPECT_EQ(checkMcReply(readAnnounced(mc, mcAnnouncedLength, Millis(1000)).bytes, true).word, 1234);
  EXPECT_EQ(readMcUdp(ports->mcUdp, "W1F"), 0x00FF);
  EXPECT_EQ(readMcUdp(ports->mcUdp, "X1A0"), 5);

  UdpClient fins(50, Millis(1000));
  const FinsRoute route{1, 20};
  // The FINS read of word 100 must return CIO100's value from the memory file, 7.
  fins.send("127.0.0.1", ports->finsUdp, buildFinsReadRequest(FinsTransport::Udp, route, 1, "100").value());
  EXPECT_EQ(finsResponseWord(fins.receive().bytes, FinsTransport::Udp), 7);

  TcpClient finsTcp;
  ASSERT_EQ(finsTcp.connect("127.0.0.1", ports->finsTcp, Millis(1000)), IoStatus::Ok);
  finsTcp.write(buildFinsNodeAddressRequest());
  const auto nodes = parseFinsNodeAddressReply(finsTcp.readExact(24, Millis(1000)).bytes);
  ASSERT_TRUE(nodes);
  // The server node reported matches --fins-node 9.
  EXPECT_EQ(nodes->serverNode, 9);

  // The valid line is applied while the process serves, and the malformed one must not stop it.
  plcsim.writeStdin("D200=77\nnot a line\n");
  const auto start = Clock::now();
  // Standard input is applied asynchronously, so the read is repeated for up to three seconds.
  // Each attempt waits at most 300 ms.
  while (readMcUdp(ports->mcUdp, "D200") != 77 && Clock::now() - start < Millis(3000)) {
  }
  EXPECT_EQ(readMcUdp(ports->mcUdp, "D200"), 77);

  plcsim.closeStdin();  // the end of input changes nothing
  EXPECT_EQ(readMcUdp(ports->mcUdp, "D100"), 1234);
  const auto exitStatus = plcsim.stop(SIGTERM, Millis(3000));
  if (plcsim.stopUndeliverable()) GTEST_SKIP() << "served; the stop request is not checked: no console events here";
  EXPECT_EQ(exitStatus, 0);
  // After a clean exit the open MC/TCP connection reads as closed.
  EXPECT_EQ(mc.readAvailable(Millis(1000)).status, IoStatus::Closed);
}

TEST(PlcsimProcess, ServesOnlyTheGivenPortsAndObeysFaultOptions) {
  // The "--mc-udp=0" form is accepted, and only the named protocol gets a port.
  PlcsimProcess plcsim({"--mc-udp=0", "--silent-after", "1"});
  ASSERT_TRUE(plcsim.started());
  const auto line = plcsim.readLine(Millis(5000));
  ASSERT_TRUE(line);
  const auto ports = parseReadyLine(*line);
  ASSERT_TRUE(ports) << *line;
  EXPECT_EQ(ports->mcTcp, 0);
  EXPECT_NE(ports->mcUdp, 0);
  EXPECT_EQ(ports->finsUdp, 0);
  EXPECT_EQ(ports->finsTcp, 0);
  EXPECT_EQ(readMcUdp(ports->mcUdp, "D0"), 0);
  // With --silent-after 1, the second request gets no reply and the read times out.
  EXPECT_FALSE(readMcUdp(ports->mcUdp, "D0"));  // silent after the first
  const auto exitStatus = plcsim.stop(SIGINT, Millis(3000));
  if (plcsim.stopUndeliverable()) GTEST_SKIP() << "served; the stop request is not checked: no console events here";
  EXPECT_EQ(exitStatus, 0);
}

// The reply-fault switches reach the running simulator: each changes what a client gets back.
TEST(PlcsimProcess, ReplyFaultSwitchesChangeWhatComesBack) {
  // The switches are what is checked here; the stop only where it can be delivered.
  auto expectCleanStop = [](PlcsimProcess& plcsim) {
    const auto status = plcsim.stop(SIGTERM, Millis(3000));
    if (!plcsim.stopUndeliverable()) {
      EXPECT_EQ(status, 0);
    }
  };
  {
    PlcsimProcess plcsim({"--mc-udp", "0", "--end-code", "C05C"});
    ASSERT_TRUE(plcsim.started());
    const auto ports = parseReadyLine(plcsim.readLine(Millis(5000)).value_or(""));
    ASSERT_TRUE(ports);
    UdpClient udp(50, Millis(1000));
    udp.send("127.0.0.1", ports->mcUdp, probeMcRequest());
    const Bytes reply = udp.receive().bytes;
    // The reply must be long enough to hold the end code, a little-endian word at offset 9.
    ASSERT_GE(reply.size(), 11u);
    EXPECT_EQ(readLe16(reply, 9), 0xC05C);
    expectCleanStop(plcsim);
  }
  {
    PlcsimProcess plcsim({"--mc-tcp", "0", "--split-replies"});
    ASSERT_TRUE(plcsim.started());
    const auto ports = parseReadyLine(plcsim.readLine(Millis(5000)).value_or(""));
    ASSERT_TRUE(ports);
    TcpClient mc;
    ASSERT_EQ(mc.connect("127.0.0.1", ports->mcTcp, Millis(1000)), IoStatus::Ok);
    mc.write(buildMcReadRequest(McMaker::Mitsubishi, "D0").value());
    // The first part alone is short of the reply; the rest follows.
    const Received first = mc.readAvailable(Millis(1000));
    // A one-word MC reply is 13 bytes, so a first part shorter than that shows the reply was
    // split.
    EXPECT_LT(first.bytes.size(), 13u);
    EXPECT_EQ(mc.readExact(13 - first.bytes.size(), Millis(1000)).status, IoStatus::Ok);
    expectCleanStop(plcsim);
  }
  {
    PlcsimProcess plcsim({"--fins-tcp", "0", "--refuse-fins-node", "21"});
    ASSERT_TRUE(plcsim.started());
    const auto ports = parseReadyLine(plcsim.readLine(Millis(5000)).value_or(""));
    ASSERT_TRUE(ports);
    TcpClient finsTcp;
    ASSERT_EQ(finsTcp.connect("127.0.0.1", ports->finsTcp, Millis(1000)), IoStatus::Ok);
    finsTcp.write(buildFinsNodeAddressRequest());
    // With --refuse-fins-node the simulator answers the node address request with a 16-byte reply
    // whose big-endian words at 8 and 12 carry the values checked here.
    const Bytes reply = finsTcp.readExact(16, Millis(1000)).bytes;
    EXPECT_EQ(readBe32(reply, 8), 3u);
    EXPECT_EQ(readBe32(reply, 12), 0x21u);
    expectCleanStop(plcsim);
  }
}

// The end code a random read of D0 and D1 gets, or no value when nothing usable came.
std::optional<std::uint16_t> randomReadEndCode(std::uint16_t port) {
  UdpClient udp(64, Millis(300));
  const McDevice devices[] = {{mc::kCodeD, 0}, {mc::kCodeD, 1}};
  udp.send("127.0.0.1", port, buildMcRandomReadRequest(devices).value());
  const Received reply = udp.receive();
  // An empty receive means no reply, told apart from a reply carrying an end code.
  if (reply.bytes.empty()) return std::nullopt;
  return checkMcWordsReply(reply.bytes, 2).endCode;
}

TEST(PlcsimProcess, AnswersMultiReadUnlessToldNotTo) {
  for (const bool refuse : {false, true}) {
    std::vector<std::string> arguments = {"--mc-udp=0"};
    if (refuse) arguments.push_back("--no-multi-read");
    PlcsimProcess plcsim(arguments);
    ASSERT_TRUE(plcsim.started());
    const auto line = plcsim.readLine(Millis(5000));
    ASSERT_TRUE(line);
    const auto ports = parseReadyLine(*line);
    ASSERT_TRUE(ports) << *line;
    // The refused random read carries end code C059, and an answered one carries 0000.
    EXPECT_EQ(randomReadEndCode(ports->mcUdp), refuse ? 0xC059 : 0x0000) << (refuse ? "refusing" : "answering");
    EXPECT_EQ(readMcUdp(ports->mcUdp, "D0"), 0);  // the one-word read is answered either way
    // The multi-read is what is checked here; the stop only where it can be delivered.
    const auto status = plcsim.stop(SIGINT, Millis(3000));
    if (!plcsim.stopUndeliverable()) {
      EXPECT_EQ(status, 0);
    }
  }
}

// --refuse-echo: the echo test gets 0401 from a FINS PLC that still reads its channels.
TEST(PlcsimProcess, RefusesTheFinsEchoTestWhenToldTo) {
  for (const bool refuse : {false, true}) {
    std::vector<std::string> arguments = {"--fins-udp=0"};
    if (refuse) arguments.push_back("--refuse-echo");
    PlcsimProcess plcsim(arguments);
    ASSERT_TRUE(plcsim.started());
    const auto line = plcsim.readLine(Millis(5000));
    ASSERT_TRUE(line);
    const auto ports = parseReadyLine(*line);
    ASSERT_TRUE(ports) << *line;
    const FinsRoute route{1, 20};
    UdpClient udp(64, Millis(300));
    udp.send("127.0.0.1", ports->finsUdp, buildProbeFinsEcho(route));
    // Without a memory file, channel 100 reads 0 whether or not the echo test is refused.
    EXPECT_EQ(finsEndCode(udp.receive().bytes, FinsTransport::Udp), refuse ? 0x0401 : 0x0000);
    const Bytes read = buildFinsReadFrame(route, 1, 100);
    udp.send("127.0.0.1", ports->finsUdp, read);
    EXPECT_EQ(checkFinsReplyTo(read, udp.receive().bytes, FinsTransport::Udp, true).word, 0);
    const auto status = plcsim.stop(SIGINT, Millis(3000));
    if (!plcsim.stopUndeliverable()) {
      EXPECT_EQ(status, 0);
    }
  }
}

TEST(PlcsimProcess, RefusesBadCommandLinesAndMemoryFiles) {
  const std::string badMemory = ::testing::TempDir() + "plcsim_bad_memory_test.txt";
  // The second line has no '=', which makes the whole file bad.
  std::ofstream(badMemory) << "D100=1\nD100 1\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--mc-tcp", "0", "--frobnicate"},
      {"--mc-tcp", "70000"},
      {"--mc-tcp"},
      {},
      {"--mc-tcp", "0", "--fins-node", "0"},
      {"--mc-tcp", "0", "--end-code", "C0G9"},
      {"--mc-tcp", "0", "--end-code", "0"},
      {"--mc-tcp", "0", "--junk-replies", "--split-replies"},
      {"--fins-tcp", "0", "--refuse-fins-node", "0"},
      {"--mc-tcp", "0", "--memory", badMemory},
      {"--mc-tcp", "0", "--memory", ::testing::TempDir() + "no_such_file.txt"},
  };
  for (const auto& arguments : cases) {
    PlcsimProcess plcsim(arguments, true);
    ASSERT_TRUE(plcsim.started());
    // Every bad command line or memory file must end with status 2. The quiet flag hides the
    // child's error messages.
    EXPECT_EQ(plcsim.waitForExit(Millis(3000)), 2) << ::testing::PrintToString(arguments);
    // A refused start must never print a ready line.
    EXPECT_FALSE(plcsim.readLine(Millis(100))) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace morvek::plcsim
