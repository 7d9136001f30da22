// light_test.cpp: which light is the sun, which point lights a frame takes, how a sun fades at the
// horizon, and colour ramps as scene data (no GL).
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morkel {
namespace {

// Each test gets its own runtime, so the sun and the nearest lights are chosen only from the
// lights that the test made.
class LightTest : public ::testing::Test {
 protected:
  Light& MakeLight(LightType type, Vec3 position, float intensity = 1, float range = 10) {
    GameObject& object = runtime_.CreateGameObject("light");
    object.GetTransform().SetPosition(position);
    Light& light = object.AddComponent<Light>();
    light.SetType(type);
    light.SetIntensity(intensity);
    light.SetRange(range);
    return light;
  }

  Runtime runtime_{{.name = "light", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(LightTest, TheSunIsTheBrightestDirectionalLightAndNeverAPointLight) {
  EXPECT_EQ(Light::Sun(), nullptr);
  // At intensity 5 this outshines both directional lights below, so brightness alone must not make
  // a sun.
  MakeLight(LightType::Point, {0, 0, 0}, 5);
  EXPECT_EQ(Light::Sun(), nullptr);
  Light& dim = MakeLight(LightType::Directional, {0, 0, 0}, 0.5f);
  Light& bright = MakeLight(LightType::Directional, {0, 0, 0}, 1);
  EXPECT_EQ(Light::Sun(), &bright);
  // A disabled light no longer competes, and the next brightest takes over.
  bright.SetEnabled(false);
  EXPECT_EQ(Light::Sun(), &dim);
}

TEST_F(LightTest, AFrameTakesThePointLightsWhoseReachComesNearestUpToItsLimit) {
  Light& far = MakeLight(LightType::Point, {30, 0, 0}, 1, 2);     // reach 28 away
  Light& wide = MakeLight(LightType::Point, {30, 0, 0}, 1, 25);   // reach 5 away
  Light& near = MakeLight(LightType::Point, {3, 0, 0}, 1, 2);     // reach 1 away
  MakeLight(LightType::Point, {1, 0, 0}, 0, 10);                   // gives no light
  MakeLight(LightType::Directional, {0, 0, 0});
  // Sorted by distance minus range, not by distance: 3 - 2 = 1, 30 - 25 = 5, 30 - 2 = 28. The
  // light with intensity 0 is closest but is left out, so it cannot take a place from one that
  // shines.
  EXPECT_EQ(Light::NearestPointLights({0, 0, 0}), (std::vector<Light*>{&near, &wide, &far}));
  EXPECT_EQ(Light::NearestPointLights({0, 0, 0}, 2), (std::vector<Light*>{&near, &wide}));
  // These lights reach to 100 - 1 = 99 away, so they sort behind the three above and only fill the
  // list to its limit.
  for (size_t i = 0; i < kMaxPointLights; ++i) MakeLight(LightType::Point, {100, 0, 0}, 1, 1);
  std::vector<Light*> taken = Light::NearestPointLights({0, 0, 0});
  ASSERT_EQ(taken.size(), kMaxPointLights);
  EXPECT_EQ(taken[2], &far);
  near.GetGameObject().SetActive(false);
  EXPECT_EQ(Light::NearestPointLights({0, 0, 0}, 1), (std::vector<Light*>{&wide}));
}

TEST(SunAboveHorizon, FullFromAFewDegreesUpFadingToNothingAtAndBelowTheHorizon) {
  auto shining = [](float degreesUp) {
    float radians = degreesUp * kDeg2Rad;
    // The argument is the direction in which the light travels, so a sun straight up gives (0, -1,
    // 0) and the y part is the negated sine of its height.
    return SunAboveHorizon(Vec3(0, -std::sin(radians), std::cos(radians)));
  };
  struct Case {
    float degreesUp, atLeast, atMost;
  };
  // At 3 degrees only a loose band is asked for, which leaves the exact shape of the fade free;
  // the ends must be exactly 1 and 0.
  const Case cases[] = {{90, 1, 1}, {45, 1, 1}, {7, 1, 1}, {3, 0.2f, 0.8f}, {0, 0, 0}, {-20, 0, 0}, {-90, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_GE(shining(c.degreesUp), c.atLeast) << c.degreesUp;
    EXPECT_LE(shining(c.degreesUp), c.atMost) << c.degreesUp;
  }
  EXPECT_LT(shining(1), shining(2)) << "fades smoothly";
  // A zero vector has no direction and must give 0 rather than NaN.
  EXPECT_EQ(SunAboveHorizon(Vec3(0, 0, 0)), 0.0f);
}

TEST_F(LightTest, APointLightAndARampComeFromSceneData) {
  runtime_.Templates().AddFromText("lamp", R"({"name": "Lamp", "components": [
      {"type": "Light", "kind": "point", "range": 4, "intensity": 2}]})");
  GameObject* lamp = runtime_.Templates().Get("lamp");
  ASSERT_NE(lamp, nullptr);
  Light* light = lamp->GetComponent<Light>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->Type(), LightType::Point);
  EXPECT_EQ(light->Range(), 4);

  ColorRamp empty;
  EXPECT_FALSE(empty.Present());
  // A ramp without colours can still be sampled and gives opaque black.
  EXPECT_EQ(empty.Sample(0.5f), Color(0, 0, 0, 1));
  ColorRamp ramp;
  // The colours are spread evenly over 0 to 1: black at 0, white at 0.5, black at 1. So 0.25 lies
  // halfway to white, at 0.5, and 1.5 is read as 1.
  ramp.colors = {Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1)};
  EXPECT_TRUE(ramp.Present());
  EXPECT_NEAR(ramp.Sample(0.5f).r, 1, 0.01f);
  EXPECT_NEAR(ramp.Sample(0.25f).g, 0.5f, 0.01f);
  EXPECT_NEAR(ramp.Sample(1.5f).b, 0, 0.01f) << "clamped to its end";
}

}  // namespace
}  // namespace morkel
