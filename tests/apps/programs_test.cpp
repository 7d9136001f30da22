// programs_test.cpp: the game program started for real, as an operator would.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace morkel::test {
namespace {

// The number on the summary's "rounds fired:" line; -1 without one.
int RoundsFired(ChildProcess& game) {
  constexpr std::string_view kLabel = "rounds fired: ";
  for (const std::string& line : game.Lines())
    if (size_t at = line.find(kLabel); at != std::string::npos) return std::atoi(line.c_str() + at + kLabel.size());
  return -1;
}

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

TEST(MorkelProgram, TheDemoBotPlaysTheForestAloneAndEndsWithItsSummaryAndAPicture) {
  TempDir dir;
  std::string picture = dir.File("demo.png");
  // The software GL driver keeps allocations of its own past the exit; the program's own memory is
  // checked by every other test.
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot",
                     MORKEL_DEFAULT_CONTENT_DIR "/bots/demo.bot", "--screenshot", picture},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0);
  EXPECT_TRUE(game.Printed("Spawn player"));
  EXPECT_TRUE(game.Printed("bot summary:"));
  EXPECT_TRUE(game.Printed("health: 100/100"));
  EXPECT_TRUE(game.Printed("items picked up: Apple x 2, Water Bottle x 1, Axe x 1, Pistol x 1, Pistol Ammo x"));
  EXPECT_GT(RoundsFired(game), 0) << "the pistol taken into the hands fired";
  EXPECT_TRUE(game.Printed("eaten: Apple x 1"));
  EXPECT_TRUE(game.Printed("screenshot: wrote"));
  ASSERT_TRUE(std::filesystem::exists(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 10000u) << "a drawn frame, not an empty one";
}

TEST(MorkelProgram, TheZombieBotShootsTheZombieThatComesForIt) {
  ChildProcess game(MORKEL_PROGRAM, {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot",
                                     MORKEL_DEFAULT_CONTENT_DIR "/bots/zombie.bot"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0);
  EXPECT_TRUE(game.Printed("items picked up: Pistol x 1, Pistol Ammo x"));
  EXPECT_GT(RoundsFired(game), 0);
  EXPECT_TRUE(game.Printed("kills: Zombie x ")) << "the summary lists the kill";
}

}  // namespace
}  // namespace morkel::test
