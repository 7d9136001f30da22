// programs_test.cpp: the game program started for real, as an operator would.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace morkel::test {
namespace {

TEST(MorkelProgram, AStopSignalEndsTheGameWithItsNormalShutdown) {
  TempDir dir;
  ChildProcess game(MORKEL_PROGRAM, {"--headless", "--realtime", "--prefs", dir.File("prefs.sqlite3")});
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(game.WaitForLine("Morkel " MORKEL_VERSION_TEXT, 30));
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(30), 0);
  EXPECT_TRUE(game.Printed("Stopped after"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("prefs.sqlite3")));
}

TEST(MorkelProgram, VersionAndHelpAnswerWithoutStartingTheGame) {
  ChildProcess version(MORKEL_PROGRAM, {"--version"});
  EXPECT_EQ(version.Wait(30), 0);
  EXPECT_TRUE(version.Printed("morkel " MORKEL_VERSION_TEXT));
  ChildProcess help(MORKEL_PROGRAM, {"--help"});
  EXPECT_EQ(help.Wait(30), 0);
  EXPECT_TRUE(help.Printed("--headless"));
}

}  // namespace
}  // namespace morkel::test
