// pictures_test.cpp: the README's pictures script draws each of its views to a temporary folder, and
// none of them is blank. The pictures in docs/ are never touched.
#include "runtime/core/core.h"
#include "runtime/render/texture.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace morkel::test {
namespace {

// How many distinct colours the picture holds (a blank or flat frame holds one or two).
size_t Colours(const Texture& picture) {
  std::set<uint32_t> colours;
  const std::vector<uint8_t>& pixels = picture.Pixels();
  for (size_t i = 0; i + 3 < pixels.size(); i += 4 * 97)
    colours.insert(uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2]);
  return colours.size();
}

TEST(Pictures, TheMenuShotDrawsTheMainMenu) {
  TempDir dir;
  ChildProcess script(MORKEL_SOURCE_DIR "/scripts/pictures", {"menu"},
                      {"MORKEL=" MORKEL_PROGRAM, "OUT=" + dir.Path().string()});
  ASSERT_TRUE(script.Started());
  ASSERT_EQ(script.Wait(200), 0);
  EXPECT_TRUE(script.Printed("screenshot: wrote"));
  std::string path = dir.File("menu.png");
  ASSERT_TRUE(std::filesystem::exists(path));
  Runtime runtime({.name = "pictures", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  std::shared_ptr<Texture> picture = Texture::Load(path);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 1280);
  EXPECT_EQ(picture->Height(), 720);
  EXPECT_GT(Colours(*picture), 50u) << "a drawn menu over a scene, not a blank frame";
  // The accent of the menu's title and first button (#FF9900) is on the screen.
  Color accent = picture->Sample(90.0f / 1280, 288.0f / 720);
  EXPECT_NEAR(accent.r, 1.0f, 0.05f);
  EXPECT_NEAR(accent.g, 0.6f, 0.05f);
  EXPECT_NEAR(accent.b, 0.0f, 0.05f);
}

}  // namespace
}  // namespace morkel::test
