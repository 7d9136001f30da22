// session_launcher_test.cpp: what a command line's session that cannot start does: headless the program
// ends with the failure's exit code; in a window the main menu loads and the program goes on.
#include "apps/common/session_launcher.h"
#include "game/core/next_scene.h"
#include "runtime/core/core.h"
#include "tests/support/loopback_udp.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace morkel::test {
namespace {

TEST(SessionLauncher, AFailedSessionEndsAHeadlessRunButGoesBackToTheMenuInAWindow) {
  uint16_t taken = 0;
  int socket = LoopbackUdpSocket(taken);
  for (bool returnToMenu : {false, true}) {
    Runtime runtime({.name = "launcher", .prefsPath = ":memory:", .captureLog = true, .echoLog = false});
    RuntimeScope scope(runtime);
    ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
    SessionLauncher launcher({.kind = SessionRequest::Kind::Single, .level = "Forest", .listenPort = taken,
                              .returnToMenu = returnToMenu});
    SessionLauncher::Status status = SessionLauncher::Status::Running;
    for (int frame = 0; frame < 10 && status == SessionLauncher::Status::Running; ++frame) {
      runtime.Step(0.02);
      status = launcher.AfterFrame(runtime);
    }
    EXPECT_TRUE(runtime.GetLog().Contains("cannot listen on port " + std::to_string(taken)));
    if (returnToMenu) {
      EXPECT_EQ(status, SessionLauncher::Status::Running);
      EXPECT_EQ(runtime.ActiveSceneName(), kMainMenuScene);
    } else {
      EXPECT_EQ(status, SessionLauncher::Status::Failed);
      EXPECT_EQ(launcher.ExitCode(), exit_code::kCannotListen);
    }
  }
  close(socket);
}

}  // namespace
}  // namespace morkel::test
