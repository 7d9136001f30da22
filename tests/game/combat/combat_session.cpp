// combat_session.cpp: machines on one in-memory network for the damage tests.
#include "tests/game/combat/combat_session.h"

#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

#include <cstdio>

namespace morkel::test {

MORKEL_REGISTER_COMPONENT(RecordingDamage);
MORKEL_REGISTER_COMPONENT(RespawnCounter, Receive("Respawn", &RespawnCounter::Respawn));

void RecordingDamage::SetEnable(bool enable) {
  LogInfo(std::string("event: SetEnable ") + (enable ? "true" : "false"));
  DamageManager::SetEnable(enable);
}

void RecordingDamage::OnKilled(int32_t killer, int32_t me, const std::string& killtype) {
  LogInfo("event: OnKilled " + std::to_string(killer) + " " + std::to_string(me) + " " + killtype);
  DamageManager::OnKilled(killer, me, killtype);
}

void RecordingDamage::OnThisThingDead() {
  LogInfo("event: OnThisThingDead LastHitByID " + std::to_string(LastHitByID));
  DamageManager::OnThisThingDead();
}

void RecordingDamage::OnRespawn() {
  LogInfo("event: OnRespawn");
  DamageManager::OnRespawn();
}

void RecordingDamage::OnDestroyed() {
  LogInfo("event: OnDestroyed");
  DamageManager::OnDestroyed();
}

void CombatSession::TearDown() {
  if (!HasFailure()) return;
  for (const auto& machine : machines_) {
    std::printf("---- log of %s\n", machine->Options().name.c_str());
    for (const Log::Line& line : machine->GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }
}

Runtime& CombatSession::Machine(const std::string& name) {
  RuntimeOptions options{.name = name,
                         .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                         .randomSeed = 1,
                         .captureLog = true,
                         .echoLog = false};
  machines_.push_back(std::make_unique<Runtime>(options));
  Runtime& machine = *machines_.back();
  RuntimeScope scope(machine);
  Network::Of(machine).SetTransportFactory(network_.Factory());
  EXPECT_TRUE(machine.LoadSceneNow("arena"));
  auto& manager = machine.CreateGameObject("Network").AddComponent<NetworkManager>();
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("combat/Soldier");
  manager.SpawnPrefabs = {machine.Templates().Get("combat/Target")};
  return machine;
}

NetworkManager& CombatSession::Manager(Runtime& machine) {
  RuntimeScope scope(machine);
  auto* manager = machine.FindObjectOfType<NetworkManager>();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

Runtime& CombatSession::StartHost(bool dedicated) {
  Runtime& host = Machine("host");
  On(host, [&] {
    NetworkManager& manager = Manager(host);
    EXPECT_TRUE(dedicated ? manager.StartDedicatedHost() : manager.StartHost());
  });
  Step();
  return host;
}

Runtime& CombatSession::Join(Runtime& host, const std::string& name) {
  Runtime& client = Machine(name);
  NetworkManager& manager = Manager(client);
  manager.NetworkAddress = "127.0.0.1";
  manager.NetworkPort = Net(host).ServerPort();
  On(client, [&] { EXPECT_TRUE(manager.StartClient()); });
  Step(4);
  std::vector<NetworkConnection*> connections = Net(host).Connections();
  EXPECT_FALSE(connections.empty());
  if (!connections.empty()) connectionIds_.emplace_back(&client, connections.back()->ConnectionId());
  return client;
}

void CombatSession::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& machine : machines_) machine->Step(kFrame);
}

RecordingDamage* CombatSession::CopyOf(Runtime& machine, uint32_t netId) {
  GameObject* object = Net(machine).FindObject(netId);
  return object ? object->GetComponent<RecordingDamage>() : nullptr;
}

RecordingDamage* CombatSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = nullptr;
  if (&host == &client) connection = Net(host).LocalConnection();
  for (const auto& [machine, id] : connectionIds_)
    if (machine == &client) connection = Net(host).FindConnection(id);
  GameObject* player = connection ? connection->PlayerObject() : nullptr;
  return player ? player->GetComponent<RecordingDamage>() : nullptr;
}

size_t CombatSession::DeadBodies(Runtime& machine) { return machine.FindGameObjectsWithTag("DeadBody").size(); }

bool CombatSession::Shown(const DamageManager& damage) {
  GameObject& object = damage.GetGameObject();
  bool shown = damage.IsAlive;
  for (const auto& child : object.Children()) shown = shown && child->ActiveSelf();
  for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(true)) shown = shown && renderer->Enabled();
  for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) shown = shown && collider->Enabled();
  return shown;
}

bool CombatSession::Hidden(const DamageManager& damage) {
  GameObject& object = damage.GetGameObject();
  bool hidden = !damage.IsAlive;
  for (const auto& child : object.Children()) hidden = hidden && !child->ActiveSelf();
  for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(true)) hidden = hidden && !renderer->Enabled();
  for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) hidden = hidden && !collider->Enabled();
  return hidden;
}

}  // namespace morkel::test
