// hud_pictures_test.cpp: the two views scripts/pictures writes for the README, rendered by the game
// program to temporary files: the HUD in play (content/bots/hud.bot) and the inventory beside an open
// supply crate with an item's details (content/bots/box.bot). Each must be a drawn picture showing the
// HUD, not a blank frame.
#include "runtime/render/texture.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace morkel::test {
namespace {

struct Look {
  double spread = 0;   // standard deviation of the brightness, 0..255
  double accent = 0;   // share of pixels near the HUD's orange (#FF9900)
  double panel = 0;    // share of the middle third that is the panels' near-black
};

Look LookAt(const Texture& picture) {
  const auto& rgba = picture.Pixels();
  const int width = picture.Width(), height = picture.Height();
  double sum = 0, squares = 0;
  long accent = 0, panel = 0, middle = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
      double brightness = (p[0] + p[1] + p[2]) / 3.0;
      sum += brightness;
      squares += brightness * brightness;
      if (std::abs(p[0] - 255) < 30 && std::abs(p[1] - 153) < 30 && p[2] < 60) ++accent;
      if (x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3) {
        ++middle;
        if (p[0] < 50 && p[1] < 50 && p[2] < 60) ++panel;
      }
    }
  const double count = static_cast<double>(width) * height;
  const double mean = sum / count;
  return {std::sqrt(squares / count - mean * mean), accent / count, static_cast<double>(panel) / middle};
}

std::shared_ptr<Texture> Render(const TempDir& dir, const std::string& bot) {
  std::string picture = dir.File(bot + ".png");
  ChildProcess game(MORKEL_PROGRAM,
                    {"--headless", "--prefs", ":memory:", "--seed", "1", "--bot",
                     MORKEL_DEFAULT_CONTENT_DIR "/bots/" + bot, "--screenshot", picture},
                    {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(100), 0) << bot;
  EXPECT_FALSE(game.Printed("no open grid shows it")) << "the pointer found its cell";
  return std::filesystem::exists(picture) ? Texture::Load(picture) : nullptr;
}

TEST(HudPictures, TheHudInPlayAndTheInventoryBesideACrateAreDrawn) {
  TempDir dir;
  std::shared_ptr<Texture> hud = Render(dir, "hud.bot");
  std::shared_ptr<Texture> inventory = Render(dir, "box.bot");
  ASSERT_TRUE(hud && inventory);
  const Look play = LookAt(*hud);
  const Look box = LookAt(*inventory);
  EXPECT_GT(play.spread, 20) << "a drawn scene";
  EXPECT_GT(box.spread, 20);
  EXPECT_GT(play.accent, 0.0002) << "the HUD's accent shows (the craft button, the key numbers)";
  EXPECT_LT(play.panel, 0.2) << "no panel over the middle of the view in play";
  EXPECT_GT(box.panel, 0.5) << "the storage page fills the middle of the view";
}

}  // namespace
}  // namespace morkel::test
