// night_test.cpp: the Forest at night by the campfire, drawn to a file: a dark blue sky, ground that
// can still be seen, and the fire's light on the ground around it.
#include "game/environment/day_night_cycle.h"
#include "tests/runtime/render/render_fixture.h"

#include <stb_image.h>

#include <filesystem>
#include <unistd.h>

namespace morkel {
namespace {

class NightTest : public RenderFixture {
 protected:
  int ScreenWidth() const override { return 480; }

  // The Forest at midnight, seen from east of the campfire looking west at it and the houses.
  void LoadNight() {
    GetRuntime().Service<StartTimeOfDay>().timer = 0.75f;
    ASSERT_TRUE(GetRuntime().LoadSceneNow("Forest")) << LogText();
    camera_ = Camera::Main();
    ASSERT_NE(camera_, nullptr);
    Look();
  }
  void Look() {
    camera_->GetTransform().SetPosition({0, 2.2f, 9});
    camera_->GetTransform().LookAt(Vec3(-8, 0.8f, 13));
  }
  FrameImage Picture() {
    for (int i = 0; i < 3; ++i) {
      Look();
      GetRuntime().Step(0.05);
    }
    return Renderer().ReadPixels();
  }
  Color At(const FrameImage& image, Vec3 world) {
    Vec3 screen = camera_->WorldToScreenPoint(world);
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
  }
  static float Brightness(Color c) { return (c.r + c.g + c.b) / 3; }

  Camera* camera_ = nullptr;
};

TEST_F(NightTest, TheForestAtNightIsDarkBlueWithTheFiresLightOnTheGround) {
  LoadNight();
  FrameImage image = Picture();
  std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_night.png")).string();
  ASSERT_TRUE(WritePng(path, image));
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  std::filesystem::remove(path);
  ASSERT_NE(data, nullptr);
  FrameImage read{width, height, std::vector<uint8_t>(data, data + width * height * 4)};
  stbi_image_free(data);

  // Not blank: the picture holds many shades, and no part is white.
  float darkest = 1, brightest = 0, sum = 0;
  for (int y = 0; y < read.height; y += 4)
    for (int x = 0; x < read.width; x += 4) {
      float b = Brightness(read.At(x, y));
      darkest = std::min(darkest, b);
      brightest = std::max(brightest, b);
      sum += b;
    }
  float mean = sum / static_cast<float>((read.height / 4) * (read.width / 4));
  EXPECT_GT(brightest - darkest, 0.25f) << "a picture, not one colour";
  EXPECT_LT(mean, 0.3f) << "night is dark";
  EXPECT_GT(mean, 0.03f) << "but not black";
  Color sky = read.At(read.width / 2, 2);
  EXPECT_GT(sky.b, sky.r + 0.08f) << "a dark blue sky";
  EXPECT_LT(Brightness(sky), 0.35f);

  // The fire lights the ground beside it; switched off, the same ground is darker.
  GameObject* glow = GetRuntime().FindGameObject("Campfire/Glow");
  ASSERT_NE(glow, nullptr);
  GameObject* fire = GetRuntime().FindGameObject("Campfire");
  Vec3 beside = fire->GetTransform().Position() + Vec3(1.6f, 0.05f, -0.6f);
  Color lit = At(read, beside);
  glow->SetActive(false);
  Color unlit = At(Picture(), beside);
  EXPECT_GT(Brightness(lit), Brightness(unlit) + 0.08f);
  EXPECT_GT(lit.r, lit.b) << "warm firelight";
  for (const Log::Line& line : GetRuntime().GetLog().Captured())
    if (line.level == Log::Level::Error) ADD_FAILURE() << line.text;
}

}  // namespace
}  // namespace morkel
