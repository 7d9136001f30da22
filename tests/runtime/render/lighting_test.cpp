// lighting_test.cpp: pictures of the light a night needs: a set sun lights nothing (least of all from
// below), point lights fade out over their range, smoke takes the light around it, and the sky deepens
// overhead by its zenith tint.
#include "tests/runtime/render/render_fixture.h"

namespace morkel {
namespace {

// Each test sets up a small scene, renders it and compares single pixels with a colour worked out
// by hand.
class LightingTest : public RenderFixture {
 protected:
  // Screen y counts up from the bottom while image rows count down from the top, so y = 0 maps to
  // row height - 1. The point must be in view, and the camera must stand as it did when the image
  // was taken.
  Color PixelAt(const FrameImage& image, const Camera& camera, Vec3 world) {
    Vec3 screen = camera.WorldToScreenPoint(world);
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
  }
  // The pitch turns the light about the x axis: a positive one shines down, a negative one shines
  // up from under the ground.
  Light& Sun(float pitch, Color color) {
    GameObject& object = GetRuntime().CreateGameObject("sun");
    object.GetTransform().SetEulerAngles({pitch, 0, 0});
    Light& sun = object.AddComponent<Light>();
    sun.SetColor(color);
    sun.SetShadows(false);
    return sun;
  }
  void Ambient(float level) {
    PlainSky(Color(0.1f, 0.1f, 0.3f, 1));
    GetRuntime().Service<RenderSettings>().ambientLight = Color(level, level, level, 1);
  }
};

TEST_F(LightingTest, ASunBelowTheHorizonLightsNothingNotEvenTheFacesTurnedDown) {
  Ambient(0.2f);
  Light& sun = Sun(60, Color(0.5f, 0.5f, 0.5f, 1));
  Camera& camera = MakeCamera({0, 0, -6});
  Shape("box", {0, 0, 0}, Color::White(), true);
  // Points on the top and bottom faces of the unit box, moved toward the camera.
  Vec3 top(0, 0.5f, -0.3f), bottom(0, -0.5f, -0.3f);
  camera.GetTransform().SetPosition({0, 4, -4});
  camera.GetTransform().LookAt(Vec3(0, 0, 0));
  FrameImage image = Frame();
  // The sun meets the upward face with a cosine of sin 60°, so the pixel is 0.2 + 0.5 * 0.866 =
  // 0.633.
  float risen = 0.2f + 0.5f * std::sin(60 * kDeg2Rad);
  EXPECT_TRUE(Near(PixelAt(image, camera, top), Color(risen, risen, risen, 1)));
  sun.GetTransform().SetEulerAngles({-60, 0, 0});  // shining up from under the ground
  image = Frame();
  EXPECT_TRUE(Near(PixelAt(image, camera, top), Color(0.2f, 0.2f, 0.2f, 1))) << "ambient only";
  // The bottom face can only be seen from below, so the camera moves under the box.
  camera.GetTransform().SetPosition({0, -4, -4});
  camera.GetTransform().LookAt(Vec3(0, 0, 0));
  image = Frame();
  float down = 0.2f * 0.6f;  // ambient on a face turned down
  EXPECT_TRUE(Near(PixelAt(image, camera, bottom), Color(down, down, down, 1))) << "no light from below";
  EXPECT_EQ(Renderer().Stats().shadows, false) << "a set sun casts no shadows";
}

TEST_F(LightingTest, APointLightFadesWithDistanceAndIsGoneAtItsRange) {
  Ambient(0.1f);
  Camera& camera = MakeCamera({0, 12, -0.01f});
  camera.GetTransform().SetEulerAngles({90, 0, 0});
  Shape("plane", {0, 0, 0}, Color::White(), true);
  Shape("box", {-3, 0.5f, 0}, Color(0.5f, 0.5f, 0.5f, 1));
  GameObject& lamp = GetRuntime().CreateGameObject("lamp");
  lamp.GetTransform().SetPosition({0, 1, 0});
  Light& light = lamp.AddComponent<Light>();
  light.SetType(LightType::Point);
  light.SetColor(Color::White());
  light.SetRange(4);
  FrameImage image = Frame();
  // Falloff (1 - d²/r²)², times the cosine of the light's angle on the ground.
  auto expected = [](Vec3 at) {
    // The lamp hangs 1 above the ground, so 1 / d is also the cosine of its angle there. Right
    // below it d = 1, which gives 0.1 + 0.9375² = 0.979.
    float d = Magnitude(Vec3(0, 1, 0) - at);
    // Beyond the range the term turns negative and squaring would make it bright again, so it
    // stops at 0. At x = 4.5, d² is 21.25, more than 16, and only the ambient 0.1 is left.
    float near = std::max(1 - d * d / 16, 0.0f);
    return 0.1f + near * near * (1 / d);
  };
  for (Vec3 at : {Vec3(0, 0, 0), Vec3(1.5f, 0, 0), Vec3(0, 0, 3), Vec3(4.5f, 0, 0)}) {
    float value = expected(at);
    EXPECT_TRUE(Near(PixelAt(image, camera, at), Color(value, value, value, 1), 0.02f)) << at.x << ", " << at.z;
  }
  // This is the top of the box, 3 units from the lamp and well within its range, yet its colour
  // does not change.
  EXPECT_TRUE(Near(PixelAt(image, camera, {-3, 1, 0}), Color(0.5f, 0.5f, 0.5f, 1))) << "unlit surfaces keep their colour";
  light.SetEnabled(false);
  image = Frame();
  EXPECT_TRUE(Near(PixelAt(image, camera, {0, 0, 0}), Color(0.1f, 0.1f, 0.1f, 1)));
}

TEST_F(LightingTest, SmokeIsAsDarkAsItsSurroundingsButGlowingParticlesAreNot) {
  Ambient(0.25f);
  MakeCamera({0, 0, -5});
  GameObject& effect = GetRuntime().CreateGameObject("smoke");
  ParticleSystem& particles = effect.AddComponent<ParticleSystem>();
  auto& settings = particles.GetSettings();
  // No speed, randomness, spread or steady emission: the one particle from Emit stays at the
  // origin, in the middle of the picture.
  settings.speed = settings.speedRandom = settings.sizeRandom = settings.emissionRate = settings.shapeRadius = 0;
  settings.size = 2;
  settings.lifetime = 10;
  // Equal start and end colours make the result independent of the particle's age.
  settings.startColor = settings.endColor = Color(0.8f, 0.8f, 0.8f, 1);
  particles.Emit(1);
  // The particle's colour times the ambient light: 0.8 * 0.25 = 0.2.
  EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), Color(0.2f, 0.2f, 0.2f, 1)));
  GetRuntime().Service<RenderSettings>().ambientLight = Color(2, 2, 2, 1);
  // An ambient light of 2 would give 1.6, but the light factor stops at 1.
  EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), Color(0.8f, 0.8f, 0.8f, 1))) << "never lit past its colour";
  GetRuntime().Service<RenderSettings>().ambientLight = Color(0, 0, 0, 1);
  settings.additive = true;
  // With no ambient light a lit particle would be black. An additive one adds its 0.8 to the sky's
  // 0.1, about 0.9 in red.
  Color glow = Frame().At(kWidth / 2, kHeight / 2);
  EXPECT_GT(glow.r, 0.85f) << "additive particles give their own light";
}

TEST_F(LightingTest, TheSkyOverheadIsItsTintTimesTheZenithTintAndTheHorizonItsFog) {
  RenderSettings& settings = GetRuntime().Service<RenderSettings>();
  settings.fog = true;
  settings.skyTint = Color(0.6f, 0.6f, 0.6f, 1);
  settings.fogColor = Color(0.6f, 0.6f, 0.6f, 1);
  settings.zenithTint = Color(0.5f, 0.75f, 1, 1);
  Camera& camera = MakeCamera({0, 0, 0});
  camera.GetTransform().SetEulerAngles({-90, 0, 0});  // straight up
  FrameImage image = Frame();
  // Tint times zenith tint, channel by channel: 0.6 * 0.5 = 0.3, 0.6 * 0.75 = 0.45, 0.6 * 1 = 0.6.
  EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight / 2), Color(0.3f, 0.45f, 0.6f, 1)));
  camera.GetTransform().SetEulerAngles({0, 0, 0});
  image = Frame();
  // Plain grey again: if the zenith tint reached down to the horizon, red would drop towards 0.3.
  EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight / 2), Color(0.6f, 0.6f, 0.6f, 1), 0.03f)) << "at the horizon";
}

}  // namespace
}  // namespace morkel
