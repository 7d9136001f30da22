// scene_helpers_test.cpp: the touch controls hide while any of six screens is open, the two HUD objects
// step aside while their cover shows, and a spin turns about the object's own axes.
#include "game/environment/enable.h"
#include "game/environment/enable_and_disable.h"
#include "game/environment/rotation.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Exercises three small scene components, each on a few bare objects in a runtime of its own. The
// touch controls' watcher and the spin do their work as frames pass, so their tests step before
// they look. The cover component reacts inside SetActive itself, so its test checks straight after
// the call.
class SceneHelpersTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.name = "helpers", .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(SceneHelpersTest, AnyOfSixOpenScreensHidesTheTouchControlsAndClosingTheLastShowsThem) {
  GameObject& controls = runtime_.CreateGameObject(EnableAndDisable::kTouchControlsName);
  auto& watcher = runtime_.CreateGameObject("Watcher").AddComponent<EnableAndDisable>();
  std::vector<GameObject*> screens;
  // Going through the six slots by pointer gives each its own screen, so a slot the watcher
  // ignored would fail in the loop below.
  for (Ref<GameObject>* slot : {&watcher.B1, &watcher.B2, &watcher.B3, &watcher.B4, &watcher.B5, &watcher.B6}) {
    GameObject& screen = runtime_.CreateGameObject("Screen");
    // Objects are created active, so a screen has to be closed by hand or it would count as open
    // from the start.
    screen.SetActive(false);
    *slot = &screen;
    screens.push_back(&screen);
  }
  runtime_.Step(0.1);
  EXPECT_EQ(watcher.Freak.Get(), &controls) << "found by its name";
  EXPECT_TRUE(controls.ActiveSelf());
  for (GameObject* screen : screens) {
    screen->SetActive(true);
    runtime_.Step(0.1);
    EXPECT_FALSE(controls.ActiveSelf());
    screen->SetActive(false);
    runtime_.Step(0.1);
    EXPECT_TRUE(controls.ActiveSelf());
  }
  screens[1]->SetActive(true);
  screens[4]->SetActive(true);
  runtime_.Step(0.1);
  screens[1]->SetActive(false);
  runtime_.Step(0.1);
  EXPECT_FALSE(controls.ActiveSelf()) << "one is still open";
  screens[4]->SetActive(false);
  runtime_.Step(0.1);
  EXPECT_TRUE(controls.ActiveSelf());
}

TEST_F(SceneHelpersTest, MissingTouchControlsAreLookedForAtMostOnceASecond) {
  auto& watcher = runtime_.CreateGameObject("Watcher").AddComponent<EnableAndDisable>();
  GameObject& screen = runtime_.CreateGameObject("Screen");
  // This screen is open already, so the controls must hide as soon as they are found.
  watcher.B3 = &screen;
  runtime_.Step(0.1);  // looked for: none
  GameObject& controls = runtime_.CreateGameObject(EnableAndDisable::kTouchControlsName);
  // Eight steps end 0.8 seconds after the failed look, and the three further down bring it to 1.1,
  // past the one-second wait.
  for (int i = 0; i < 8; ++i) runtime_.Step(0.1);
  EXPECT_FALSE(watcher.Freak) << "not looked for again within the second";
  EXPECT_TRUE(controls.ActiveSelf());
  for (int i = 0; i < 3; ++i) runtime_.Step(0.1);
  EXPECT_EQ(watcher.Freak.Get(), &controls);
  EXPECT_FALSE(controls.ActiveSelf()) << "its screen is open";
}

TEST_F(SceneHelpersTest, TheTwoHudObjectsHideWhileTheCoverShowsAndReturnWhenItHides) {
  GameObject& equipment = runtime_.CreateGameObject("EquipBaixo");
  GameObject& hud = runtime_.CreateGameObject("PlayerHUD");
  GameObject& cover = runtime_.CreateGameObject("Cover");
  // Hidden before the component is added, so the HUD objects start out showing.
  cover.SetActive(false);
  auto& component = cover.AddComponent<enable>();
  component.EquipBaixo = &equipment;
  component.PlayerHUD = &hud;
  runtime_.Step(0.1);
  EXPECT_TRUE(equipment.ActiveSelf() && hud.ActiveSelf());
  cover.SetActive(true);
  EXPECT_FALSE(equipment.ActiveSelf() || hud.ActiveSelf());
  cover.SetActive(false);
  EXPECT_TRUE(equipment.ActiveSelf() && hud.ActiveSelf());
  component.PlayerHUD = nullptr;
  cover.SetActive(true);
  EXPECT_FALSE(equipment.ActiveSelf()) << "one missing leaves the other working";
}

TEST_F(SceneHelpersTest, ASpinTurnsAboutTheObjectsOwnAxesAtItsRate) {
  GameObject& object = runtime_.CreateGameObject("Fan");
  object.GetTransform().SetEulerAngles({0, 0, 90});  // its own up is the world's -X
  auto& spin = object.AddComponent<Rotation>();
  EXPECT_EQ(spin.Axis, Vec3(0, 1, 0));
  for (int i = 0; i < 10; ++i) runtime_.Step(0.1);  // 1 s at 90 degrees a second
  // The length of Axis is the rate in degrees a second: (0, 1, 0) turned the object by 1 degree in
  // the first second, and this turns it by 90.
  spin.Axis = Vec3(0, 90, 0);
  for (int i = 0; i < 10; ++i) runtime_.Step(0.1);
  // A turn about the world's up axis would have carried this vector away from -X.
  Vec3 up = object.GetTransform().Up();
  EXPECT_NEAR(up.x, -1, 1e-4) << "turned about its own up axis, which stays put";
  Vec3 forward = object.GetTransform().Forward();
  float expected = 91;  // 1 degree in the first second, 90 in the next
  Vec3 start = Euler(0, 0, 90) * Vector3::forward;
  // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the clamp.
  // Forward is at right angles to the spin axis, so the angle between the two vectors is the whole
  // turn.
  EXPECT_NEAR(std::acos(std::clamp(Dot(forward, start), -1.0f, 1.0f)) * kRad2Deg, expected, 0.05);
}

}  // namespace
}  // namespace morkel
