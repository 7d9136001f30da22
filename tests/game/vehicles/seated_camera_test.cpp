// seated_camera_test.cpp: the shipped player seated in the Forest's car: its third-person camera sits at
// the car's camera offset, is never pulled in by the car's own colliders, and still stops at a wall
// behind the car.
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/player_view.h"
#include "game/vehicles/car.h"
#include "game/vehicles/character_driver.h"
#include "runtime/input/input.h"
#include "runtime/input/scripted_input.h"
#include "runtime/physics/physics.h"
#include "tests/game/control/control_fixtures.h"

#include <cmath>
#include <memory>
#include <vector>

namespace morkel::test {
namespace {

class SeatedCameraTest : public ControlSession {
 protected:
  void Press(Runtime& machine, KeyCode key) {
    auto script = std::make_unique<ScriptedInput>();
    double now = 0;
    On(machine, [&] { now = Time::Now(); });
    script->At(now).Key(key, true).At(now + 0.04).Key(key, false);
    machine.GetInput().SetBackend(std::move(script));
  }
};

TEST_F(SeatedCameraTest, TheCarsOffsetHoldsAgainstItsOwnCollidersAndAWallBehindPullsItIn) {
  Runtime& host = StartHost();
  Net(host).RegisterSpawnable("world/ParkedCar");
  PlayerParts own = OwnPlayer(host, host, 1);
  Car* car = nullptr;
  On(host, [&] {
    GameObject& object = host.Instantiate(*host.Templates().Get("world/ParkedCar"), Vec3(2.5f, 0, 0), Identity());
    car = object.GetComponent<Car>();
    ASSERT_TRUE(Net(host).Spawn(object));
  });
  Step(40);
  ASSERT_NE(car->CameraOffset, Vec3(0, 0, 0)) << "the car gives its passengers' camera offset";
  own.control->rotationX = own.control->rotationXtemp = 90;  // at the car's side, looking down at it
  own.control->rotationY = own.control->rotationYtemp = -30;
  Step(2);
  Press(host, KeyCode::F);
  Step(15);
  auto* driver = own.object->GetComponent<CharacterDriver>();
  ASSERT_TRUE(driver->DrivingSeat);

  // Looking level along the car, so that the line back from the head runs through its cabin.
  own.control->rotationX = own.control->rotationXtemp = 0;
  own.control->rotationY = own.control->rotationYtemp = 0;
  On(host, [&] { own.view->SwithView(); });
  Transform& camera = own.camera->GetTransform();
  struct Case {
    const char* what;
    bool wall;    // a wall across the road 1.5 m behind the car's tail
    float wantZ;  // the camera's world z, or NaN for the car's offset
  };
  for (const Case& c : std::vector<Case>{{"only the car's own colliders", false, NAN},
                                         {"a wall behind the car", true, -3.5f},
                                         {"the wall gone", false, NAN}}) {
    SCOPED_TRACE(c.what);
    GameObject* wall = nullptr;
    if (c.wall) {
      On(host, [&] {
        wall = &host.CreateGameObject("Wall");
        wall->GetTransform().SetPosition(Vec3(2.5f, 1.5f, -3.6f));
        wall->AddComponent<BoxCollider>().SetSize(Vec3(8, 4, 0.2f));
      });
    }
    Step(40);
    if (std::isnan(c.wantZ)) {
      EXPECT_NEAR(Distance(camera.LocalPosition(), car->CameraOffset), 0, 0.05f);
    } else {
      EXPECT_NEAR(camera.Position().z, c.wantZ, 0.05f);
    }
    if (wall) On(host, [&] { wall->SetActive(false); });
  }
}

}  // namespace
}  // namespace morkel::test
