// ai_session.cpp: machines on one in-memory network for the AI tests.
#include "tests/game/ai/ai_session.h"

#include "game/ai/ai_manager.h"
#include "game/combat/damage_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"

namespace morkel::test {

// Builds the machines the AI tests run on and puts objects into them. Machine loads the meadow and
// fills the registry and network slots, which belong to the machine whose scope is entered;
// StartHost and Join build on it and then open or join the session. SpawnAt and Kill work on a
// host, through its network manager and the object's damage manager, while TaggedAt makes a plain
// local object that needs no session.
Runtime& AISession::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name, std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content");
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow("meadow"));
  Morkel::Slots().aiManager = machine.FindObjectOfType<AIManager>();
  auto& manager = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &manager;
  // Port 0 asks the system for a free port, so hosts do not compete for a fixed one.
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("ai/Runner");
  manager.SpawnPrefabs = {machine.Templates().Get("ai/Walker"), machine.Templates().Get("ai/Hunter"),
                          machine.Templates().Get("ai/Token"), machine.Templates().Get("ai/Zone")};
  return machine;
}

Runtime& AISession::StartHost(bool dedicated) { return StartHostOn(Machine("host"), dedicated); }

Runtime& AISession::Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 4); }

GameObject& AISession::SpawnAt(Runtime& host, const std::string& templateId, Vec3 position) {
  RuntimeScope scope(host);
  GameObject* original = host.Templates().Get(templateId);
  EXPECT_NE(original, nullptr) << templateId;
  // Morkel::gameNetwork() is looked up inside the host's scope, so Machine must have filled that
  // slot first.
  GameObject* copy = Morkel::gameNetwork()->RequestSpawnObject(original, position, Identity());
  EXPECT_NE(copy, nullptr) << templateId;
  return *copy;
}

GameObject& AISession::TaggedAt(Runtime& machine, const std::string& tag, Vec3 position) {
  RuntimeScope scope(machine);
  GameObject& object = machine.CreateGameObject(tag);
  object.SetTag(tag);
  object.GetTransform().SetPosition(position);
  return object;
}

void AISession::Kill(Runtime& host, GameObject& object) {
  // The object needs a DamageManager. 255 is more than the 200 health of a runner, so one hit is
  // enough.
  On(host, [&] { object.GetComponent<DamageManager>()->ApplyDamage(255, Vec3(0, 0, 1), 7, 0); });
}

}  // namespace morkel::test
