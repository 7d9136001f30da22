// vehicle_session.cpp: machines on one in-memory network for the vehicle tests.
#include "tests/game/vehicles/vehicle_session.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/physics/physics.h"

namespace morkel::test {

// Builds a machine on the lot scene with its own GameNetwork, filling in the prefabs before
// StartHostOn or JoinOn brings it onto the network. The other helpers act through the host's
// objects and find the matching copy on a given machine by net ID, so one driver reference can be
// checked on host and clients alike.
Runtime& VehicleSession::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name, std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content");
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow("lot"));
  auto& manager = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &manager;
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("vehicles/Driver");
  manager.SpawnPrefabs = {machine.Templates().Get("vehicles/Buggy")};
  return machine;
}

Runtime& VehicleSession::StartHost(bool dedicated) { return StartHostOn(Machine("host"), dedicated); }

Runtime& VehicleSession::Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 4); }

Car& VehicleSession::SpawnBuggy(Runtime& host, Vec3 position) {
  Car* car = nullptr;
  On(host, [&] {
    GameObject& object = host.Instantiate(*host.Templates().Get("vehicles/Buggy"), position, Identity());
    car = object.GetComponent<Car>();
    EXPECT_TRUE(Net(host).Spawn(object));
  });
  Step(60);
  return *car;
}

CharacterDriver& VehicleSession::DriverOf(Runtime& host, Runtime& client) {
  // A missing connection, player object or component passes down as null, so the one expectation
  // below covers all three.
  NetworkConnection* connection = ConnectionOf(host, client);
  GameObject* player = connection ? connection->PlayerObject() : nullptr;
  CharacterDriver* driver = player ? player->GetComponent<CharacterDriver>() : nullptr;
  EXPECT_NE(driver, nullptr);
  return *driver;
}

void VehicleSession::Enter(Runtime& host, CharacterDriver& driver, Car& car) {
  // Nothing steps here, unlike in SpawnBuggy, so the caller steps before reading the result on a
  // client.
  On(host, [&] { car.GetGameObject().SendMessage("Pickup", static_cast<Component*>(driver.character.Get())); });
}

bool VehicleSession::Seated(Runtime& machine, const CharacterDriver& driver) {
  CharacterDriver* copy = CopyOf<CharacterDriver>(machine, driver);
  if (!copy || !copy->DrivingSeat || !copy->CurrentVehicle) return false;
  CharacterSystem* character = copy->character.Get();
  return copy->GetTransform().Parent() == &copy->DrivingSeat->GetTransform() && character &&
         !character->controller->Enabled();
}

bool VehicleSession::OnFoot(Runtime& machine, const CharacterDriver& driver) {
  CharacterDriver* copy = CopyOf<CharacterDriver>(machine, driver);
  // Not the opposite of Seated: a missing copy, or a driver with a vehicle but no seat, makes both
  // false.
  return copy && !copy->DrivingSeat && !copy->CurrentVehicle && copy->GetTransform().Parent() == nullptr;
}

}  // namespace morkel::test
