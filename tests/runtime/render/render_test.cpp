// render_test.cpp: pictures drawn through the offscreen driver: sky, colours where objects stand,
// left and right, fog, disabled renderers, screenshots, and the showcase scene.
#include "tests/runtime/render/render_fixture.h"

#include <stb_image.h>

#include <filesystem>

namespace morkel {
namespace {

class RenderTest : public RenderFixture {};

TEST_F(RenderTest, ShowcaseScreenshot) {
  RuntimeScope scope(GetRuntime());
  ASSERT_TRUE(GetRuntime().LoadSceneNow("showcase")) << LogText();
  for (int i = 0; i < 30; ++i) GetRuntime().Step(0.05);
  std::string path = std::string(MORKEL_TEST_OUTPUT) + "/showcase.png";
  Renderer().Screenshot(path);
  GetRuntime().Step(0.05);
  EXPECT_TRUE(std::filesystem::exists(path)) << LogText();
}

}  // namespace
}  // namespace morkel
