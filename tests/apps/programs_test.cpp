// programs_test.cpp: the game program started for real, as an operator would.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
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

// The metres on the summary's "distance driven:" line; -1 without one.
double DistanceDriven(ChildProcess& game) {
  constexpr std::string_view kLabel = "distance driven: ";
  for (const std::string& line : game.Lines())
    if (size_t at = line.find(kLabel); at != std::string::npos) return std::atof(line.c_str() + at + kLabel.size());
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

// The picture `scripts/pictures night` writes, drawn by the same run: the Forest at midnight with the
// night bot by the campfire. Dark blue overhead, dark but not black, and the fire's warm glow in it.
TEST(MorkelProgram, TheNightShotShowsTheForestDarkBlueWithTheCampfireAlight) {
  TempDir dir;
  std::string picture = dir.File("night.png");
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot",
                     MORKEL_DEFAULT_CONTENT_DIR "/bots/night.bot", "--time-of-day", "0.75", "--frames", "240",
                     "--screenshot", picture},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0);
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(picture.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr) << "no picture";
  auto at = [&](int x, int y, int channel) { return data[(static_cast<size_t>(y) * width + x) * 3 + channel] / 255.0f; };
  double sum = 0;
  float darkest = 1, brightest = 0;
  int firelit = 0, samples = 0;
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4) {
      float r = at(x, y, 0), g = at(x, y, 1), b = at(x, y, 2), level = (r + g + b) / 3;
      sum += level;
      darkest = std::min(darkest, level);
      brightest = std::max(brightest, level);
      firelit += r > 0.6f && r > b + 0.3f ? 1 : 0;
      ++samples;
    }
  float top[3] = {at(width / 2, 2, 0), at(width / 2, 2, 1), at(width / 2, 2, 2)};
  stbi_image_free(data);
  EXPECT_GT(brightest - darkest, 0.3f) << "a picture, not a blank";
  EXPECT_LT(sum / samples, 0.3) << "night";
  EXPECT_GT(sum / samples, 0.03) << "not black";
  EXPECT_GT(top[2], top[0] + 0.08f) << "a dark blue sky";
  EXPECT_GT(firelit, 20) << "the campfire burns bright and warm";
}

// Q opens the crafting panel, the wood becomes a wooden wall, and the meat put into the campfire comes
// out a steak: the fire cooks on the host, and its contents reach the bot's view of the open fire.
TEST(MorkelProgram, TheCraftBotCraftsAWoodenWallAndCooksOnTheCampfire) {
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot",
                     MORKEL_DEFAULT_CONTENT_DIR "/bots/craft.bot"},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0);
  EXPECT_TRUE(game.Printed("craft complete"));
  std::string pickedUp;
  for (const std::string& line : game.Lines())
    if (line.find("items picked up: ") != std::string::npos) pickedUp = line;
  EXPECT_NE(pickedUp.find("Wood x 4"), std::string::npos) << pickedUp;
  EXPECT_NE(pickedUp.find("Raw Meat x 1"), std::string::npos) << "what was put in still came in first";
  EXPECT_EQ(pickedUp.find("Wooden Wall"), std::string::npos) << "what was crafted was not picked up";
  EXPECT_TRUE(game.Printed("crafted: Wooden Wall x 1"));
  EXPECT_TRUE(game.Printed("put: Raw Meat x 1"));
  EXPECT_TRUE(game.Printed("cooked: Steak x 1"));
}

TEST(MorkelProgram, TheDriveBotGetsIntoThePickupTruckDrivesAHundredMetresAndGetsOut) {
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot", MORKEL_DEFAULT_CONTENT_DIR "/bots/drive.bot"},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0);
  EXPECT_TRUE(game.Printed("callback : Find open seat = 0")) << "in behind the wheel";
  EXPECT_TRUE(game.Printed("Get out this car "));
  EXPECT_GE(DistanceDriven(game), 100);
  EXPECT_TRUE(game.Printed("health: 100/100")) << "nothing was run into";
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

// The view scripts/pictures writes to docs/animation.png, drawn to a temporary file: characters in
// their poses over the ground and sky, not an empty frame.
TEST(MorkelProgram, TheAnimationSceneDrawsItsPosedCharacters) {
  TempDir dir;
  std::string picture = dir.File("animation.png");
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--scene", "animation", "--frames", "20",
                     "--screenshot", picture},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(60), 0);
  EXPECT_FALSE(game.Printed("has no animated model"));
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(picture.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no picture was written";
  // The middle band, where the characters stand, holds many colours (their parts, lit and shaded).
  std::set<int> colours;
  for (int y = height / 3; y < height * 3 / 4; y += 2)
    for (int x = 0; x < width; x += 2) {
      const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
      colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 40u) << "a blank or nearly blank frame";
}

}  // namespace
}  // namespace morkel::test
