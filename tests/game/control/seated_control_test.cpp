// seated_control_test.cpp: the shipped player and the Forest's car over the keyboard, on a host and a
// client: F gets in, W drives, the car's own colliders never pull the third-person camera in, and one
// F press later the player stands beside the car on every machine.
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/player_view.h"
#include "game/vehicles/car.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/seat.h"
#include "runtime/input/input.h"
#include "runtime/input/scripted_input.h"
#include "runtime/physics/physics.h"
#include "tests/game/control/control_fixtures.h"

#include <memory>

namespace morkel::test {
namespace {

class SeatedControlTest : public ControlSession {
 protected:
  // Presses `key` on `machine` for a few frames from now.
  void Press(Runtime& machine, KeyCode key, double seconds = 0.04) {
    auto script = std::make_unique<ScriptedInput>();
    double now = 0;
    On(machine, [&] { now = Time::Now(); });
    script->At(now).Key(key, true).At(now + seconds).Key(key, false);
    machine.GetInput().SetBackend(std::move(script));
  }
};

TEST_F(SeatedControlTest, FGetsInWDrivesAndOneMoreFLeavesTheCarOnEveryMachine) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  for (Runtime* machine : {&host, &client}) Net(*machine).RegisterSpawnable("world/ParkedCar");
  PlayerParts own = OwnPlayer(host, client, 2);
  Car* car = nullptr;
  On(host, [&] {
    GameObject& object = host.Instantiate(*host.Templates().Get("world/ParkedCar"), Vec3(2.5f, 0, 0), Identity());
    car = object.GetComponent<Car>();
    ASSERT_TRUE(Net(host).Spawn(object));
  });
  Step(40);
  // Turned to the car's side and looking down at its body.
  own.control->rotationX = own.control->rotationXtemp = 90;
  own.control->rotationY = own.control->rotationYtemp = -30;
  Step(2);
  auto* driver = own.object->GetComponent<CharacterDriver>();
  uint32_t id = NetIdOf(own.object);

  Press(client, KeyCode::F);
  Step(15);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    auto* copy = Net(*machine).FindObject(id)->GetComponent<CharacterDriver>();
    ASSERT_TRUE(copy->DrivingSeat);
    EXPECT_TRUE(copy->DrivingSeat->IsDriver);
    EXPECT_EQ(&copy->GetTransform().Root(), &Net(*machine).FindObject(NetIdOf(&car->GetGameObject()))->GetTransform());
  }

  Vec3 start = car->GetTransform().Position();
  Press(client, KeyCode::W, 1.5);
  Step(90);
  EXPECT_GT(car->GetTransform().Position().z - start.z, 1) << "W drives forward";

  On(client, [&] { own.view->SwithView(); });
  Step(30);
  Transform& camera = own.camera->GetTransform();
  EXPECT_NEAR(Distance(camera.LocalPosition(), car->CameraOffset), 0, 0.05f) << "not pulled in by the car";
  On(client, [&] { own.view->SwithView(); });
  Step(2);

  Press(client, KeyCode::F);
  Step(15);
  Vec3 carNow = car->GetTransform().Position();
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    auto* copy = Net(*machine).FindObject(id)->GetComponent<CharacterDriver>();
    EXPECT_FALSE(copy->DrivingSeat) << "the same press's interaction does not seat it again";
    EXPECT_EQ(copy->GetTransform().Parent(), nullptr);
    EXPECT_LT(Distance(copy->GetTransform().Position(), carNow), 3) << "beside the car";
    EXPECT_GT(std::abs(copy->GetTransform().Position().x - carNow.x), 0.95f) << "outside its body";
  }
  EXPECT_TRUE(driver->character->controller->Enabled());
}

}  // namespace
}  // namespace morkel::test
