// combat_session.cpp: machines on one in-memory network for the damage tests.
#include "tests/game/combat/combat_session.h"

#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

namespace morkel::test {

MORKEL_REGISTER_COMPONENT(RecordingDamage);
MORKEL_REGISTER_COMPONENT(BlastProbe);
MORKEL_REGISTER_COMPONENT(RespawnCounter, Receive("Respawn", &RespawnCounter::Respawn));

// Like the other hooks here, logs before running the base, so the event stands ahead of whatever
// the base call goes on to log.
void RecordingDamage::SetEnable(bool enable) {
  LogInfo(std::string("event: SetEnable ") + (enable ? "true" : "false"));
  DamageManager::SetEnable(enable);
}

void RecordingDamage::OnKilled(int32_t killer, int32_t me, const std::string& killtype) {
  LogInfo("event: OnKilled " + std::to_string(killer) + " " + std::to_string(me) + " " + killtype);
  DamageManager::OnKilled(killer, me, killtype);
}

void RecordingDamage::OnThisThingDead() {
  // LastHitByID is read before the base runs, so the log shows the value the hook was called with.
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

// Hosts and clients are built the same way, so each has the same scene and the same prefabs
// whichever role it takes later.
Runtime& CombatSession::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name, std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content");
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow("arena"));
  auto& manager = machine.CreateGameObject("Network").AddComponent<NetworkManager>();
  // Port 0 asks the system for a free port, so sessions do not compete for a fixed one.
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("combat/Soldier");
  manager.SpawnPrefabs = {machine.Templates().Get("combat/Target"), machine.Templates().Get("combat/Grenade")};
  return machine;
}

Runtime& CombatSession::StartHost(bool dedicated) { return StartHostOn(Machine("host"), dedicated); }

Runtime& CombatSession::Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 4); }

// Gives nullptr when this machine holds no object with that id, for instance after it was
// destroyed.
RecordingDamage* CombatSession::CopyOf(Runtime& machine, uint32_t netId) {
  GameObject* object = Net(machine).FindObject(netId);
  return object ? object->GetComponent<RecordingDamage>() : nullptr;
}

// Goes through the host's connection to the client. A missing connection or a connection without a
// player gives nullptr.
RecordingDamage* CombatSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = ConnectionOf(host, client);
  GameObject* player = connection ? connection->PlayerObject() : nullptr;
  return player ? player->GetComponent<RecordingDamage>() : nullptr;
}

size_t CombatSession::DeadBodies(Runtime& machine) { return machine.FindGameObjectsWithTag("DeadBody").size(); }

// Every part must agree: one inactive child or one disabled renderer or collider is enough for
// false.
bool CombatSession::Shown(const DamageManager& damage) {
  GameObject& object = damage.GetGameObject();
  bool shown = damage.IsAlive;
  for (const auto& child : object.Children()) shown = shown && child->ActiveSelf();
  // The argument true includes inactive objects, so parts under a switched-off child are checked
  // too.
  for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(true)) shown = shown && renderer->Enabled();
  for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) shown = shown && collider->Enabled();
  return shown;
}

// Not the opposite of Shown. A dead model with one collider still on is neither shown nor hidden,
// so a half-finished change fails both checks.
bool CombatSession::Hidden(const DamageManager& damage) {
  GameObject& object = damage.GetGameObject();
  bool hidden = !damage.IsAlive;
  for (const auto& child : object.Children()) hidden = hidden && !child->ActiveSelf();
  for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(true)) hidden = hidden && !renderer->Enabled();
  for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) hidden = hidden && !collider->Enabled();
  return hidden;
}

}  // namespace morkel::test
