// failures_test.cpp: every way a run started from the command line can fail ends with one "error:"
// line saying why and the program's exit code for it, against the real programs.
#include "apps/common/session_launcher.h"
#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

namespace morkel::test {
namespace {

// A UDP port on 127.0.0.1 held by a socket that never answers: a host or relay that cannot be reached,
// and a port another program cannot take.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { close(fd_); }
  std::string Port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST(ProgramFailures, EachEndsWithItsErrorLineAndExitCode) {
  TempDir dir;
  SilentPort silent;
  ChildProcess relay(MORKEL_RELAY, {"--port", "0", "--bind", "127.0.0.1"});
  auto relayLine = relay.WaitForLine("listening on port", 30);
  ASSERT_TRUE(relayLine);
  std::string relayAddress = "127.0.0.1:" + relayLine->substr(relayLine->rfind(' ') + 1);
  std::string silentAddress = "127.0.0.1:" + silent.Port();
  // A host whose one place is its own player's: every join finds it full.
  ChildProcess full(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--host", "Forest", "--port", "0",
                                  "--max-connections", "1"});
  auto fullLine = full.WaitForLine("Server listening on port", 60);
  ASSERT_TRUE(fullLine);
  std::string fullAddress = "127.0.0.1:" + fullLine->substr(fullLine->rfind(' ') + 1);

  const struct {
    const char* program;
    std::vector<std::string> args;
    int code;
    std::string line;
  } cases[] = {
      {MORKEL_GAME, {"--single", "Atlantis"}, exit_code::kNoSuchScene, "error: no level named \"Atlantis\""},
      {MORKEL_GAME, {"--host", "Atlantis", "--port", "0"}, exit_code::kNoSuchScene, "error: no level named"},
      {MORKEL_SERVER, {"--level", "Atlantis", "--port", "0"}, exit_code::kNoSuchScene, "error: no level named"},
      {MORKEL_GAME, {"--host", "Forest", "--port", silent.Port()}, exit_code::kCannotListen,
       "error: cannot listen on port " + silent.Port()},
      {MORKEL_GAME, {"--connect", silentAddress}, exit_code::kHostUnreachable,
       "error: cannot reach the host at " + silentAddress},
      {MORKEL_GAME, {"--connect", fullAddress}, exit_code::kJoinRefused, "error: Connecting failed: the server is full"},
      {MORKEL_GAME, {"--find-matches", "--relay", silentAddress}, exit_code::kRelay,
       "error: no answer from the matchmaking relay"},
      {MORKEL_GAME, {"--join-match", "Nowhere", "--relay", relayAddress}, exit_code::kRelay,
       "error: no match named \"Nowhere\""},
      {MORKEL_GAME, {"--bot", dir.Path().string()}, exit_code::kUsage, "is a folder"},
      {MORKEL_GAME, {"--frames", "-1"}, exit_code::kUsage, "error: --frames"},
      {MORKEL_GAME, {"--seconds", "-2"}, exit_code::kUsage, "error: --seconds"},
      {MORKEL_GAME, {"--content", dir.File("missing")}, exit_code::kNoInput, "error: --content: no folder"},
      {MORKEL_GAME, {"--log", dir.File("missing/game.log")}, exit_code::kCannotCreate, "error: --log: no folder"},
      {MORKEL_GAME, {"--screenshot", dir.File("missing/shot.png"), "--frames", "1"}, exit_code::kCannotCreate,
       "error: --screenshot: no folder"},
      {MORKEL_SERVER, {"--config", dir.File("missing.conf")}, exit_code::kNoInput, "error: "},
  };
  // All at once: the slow ones (a host or relay that never answers) wait side by side.
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--prefs", ":memory:"};
    if (std::string(c.program) == MORKEL_SERVER) args = {"--prefs", ":memory:"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runs.push_back(std::make_unique<ChildProcess>(c.program, args));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto& c = cases[i];
    std::string what = std::string(c.program).substr(std::string(c.program).rfind('/') + 1) + " " + c.args[0];
    EXPECT_EQ(runs[i]->Wait(90), c.code) << what;
    EXPECT_TRUE(runs[i]->Printed(c.line)) << what << ": no line \"" << c.line << "\"";
  }
}

}  // namespace
}  // namespace morkel::test
