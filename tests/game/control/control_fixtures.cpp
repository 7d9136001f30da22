// control_fixtures.cpp: shipped player characters offline and on machines.
#include "tests/game/control/control_fixtures.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/character/mouse_lock.h"
#include "game/network/game_network.h"
#include "game/network/player_manager.h"
#include "runtime/physics/physics.h"

namespace morkel::test {

// Builds the worlds the control tests run in, either one offline runtime or a host with clients,
// and gathers a player's components into a PlayerParts. The offline world makes its floor, user
// and pointer lock in the constructor and then places players by hand. A networked machine gets
// its floor and managers before it hosts or joins. OwnPlayer comes last: it names the player on
// the server, makes that name the local user on the owning machine and steps until the two meet.
MORKEL_REGISTER_COMPONENT(ViewChangeCounter, Receive("OnViewChanged", &ViewChangeCounter::OnViewChanged));

namespace {

constexpr const char* kPlayerTemplate = "characters/Player";

void AddFloor(Runtime& runtime) {
  GameObject& floor = runtime.CreateGameObject("Floor");
  floor.SetLayer(OfflineWorld::kGroundLayer);
  // Half of the box's height of 1 reaches up from -0.5, which puts the walking surface at y = 0.
  floor.GetTransform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
}

// Slots() takes no runtime argument, so the caller must have this runtime in scope when the
// manager is stored; otherwise the user would land in another runtime's slot.
void SetLocalUser(Runtime& runtime, const std::string& user) {
  auto& game = runtime.CreateGameObject("Game").AddComponent<GameManager>();
  game.UserID = user;
  Morkel::Slots().gameManager = &game;
}

}  // namespace

// A null object leaves the members null and fails the expectation without ending the test, so
// callers that go on to dereference need their own ASSERT. The rig and camera searches pass true
// because a remote copy's rig is inactive and still has to be found.
PlayerParts::PlayerParts(GameObject* player)
    : object(player),
      character(player ? player->GetComponent<CharacterSystem>() : nullptr),
      motor(player ? player->GetComponent<CharacterMotor>() : nullptr),
      control(player ? player->GetComponent<FPSController>() : nullptr),
      view(player ? player->GetComponent<PlayerView>() : nullptr),
      rig(player ? player->GetComponentInChildren<FPSCamera>(true) : nullptr),
      camera(player ? player->GetComponentInChildren<Camera>(true) : nullptr) {
  EXPECT_TRUE(character && motor && control && view && rig && camera);
}

// The runtime and its scope are members built before this body runs, so the slot and the mouse
// lock set here belong to runtime_.
OfflineWorld::OfflineWorld() {
  AddFloor(runtime_);
  SetLocalUser(runtime_, "me");
  MouseLock::SetMouseLocked(true);
}

void OfflineWorld::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame) runtime_.Step(kFrame);
}

GameObject& OfflineWorld::Box(const std::string& name, Vec3 position, Vec3 size, GameObject* parent) {
  GameObject& box = runtime_.CreateGameObject(name, parent);
  box.GetTransform().SetPosition(position);
  box.AddComponent<BoxCollider>().SetSize(size);
  return box;
}

// The identity is written straight into the fields after Instantiate and before any Step, so the
// components already find it when they start.
PlayerParts OfflineWorld::Player(Vec3 feet) {
  GameObject* prefab = runtime_.Templates().Get(kPlayerTemplate);
  EXPECT_NE(prefab, nullptr);
  PlayerParts parts(&runtime_.Instantiate(*prefab, feet, Identity()));
  parts.character->UserID = "me";
  parts.character->NetID = 1;
  parts.character->SynTransfrom = false;  // no session to send poses to
  return parts;
}

Runtime& ControlSession::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name);
  RuntimeScope scope(machine);
  AddFloor(machine);
  auto& network = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &network;
  network.NetworkPort = 0;
  network.PlayerPrefab = machine.Templates().Get(kPlayerTemplate);
  auto& players = machine.CreateGameObject("Players").AddComponent<PlayerManager>();
  Morkel::Slots().playerManager = &players;
  return machine;
}

// The netID argument is the character's own number, and it also makes the user name: 2 gives "u2".
// It is not the network object id, which is read from the server's copy for the final lookup.
PlayerParts ControlSession::OwnPlayer(Runtime& host, Runtime& machine, int32_t netID) {
  NetworkConnection* connection = ConnectionOf(host, machine);
  EXPECT_NE(connection, nullptr);
  GameObject* serverCopy = connection ? connection->PlayerObject() : nullptr;
  EXPECT_NE(serverCopy, nullptr);
  std::string user = "u" + std::to_string(netID);
  On(host, [&] {
    auto* character = serverCopy->GetComponent<CharacterSystem>();
    character->SetNetID(netID);
    character->SetUserID(user);
  });
  // This must be the same string the server's copy received, and it is set before stepping so that
  // the local user is in place as the identity arrives.
  On(machine, [&] { SetLocalUser(machine, user); });
  Step(4);
  return CopyOf(machine, NetIdOf(serverCopy));
}

PlayerParts ControlSession::CopyOf(Runtime& machine, uint32_t netId) {
  return PlayerParts(Net(machine).FindObject(netId));
}

}  // namespace morkel::test
