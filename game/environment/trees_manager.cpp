// trees_manager.cpp: damage records, felling, wood drops, the removed-tree list and regrowth.
#include "game/environment/trees_manager.h"

#include "game/core/morkel.h"
#include "game/environment/environment_manager.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "runtime/math/number_text.h"
#include "runtime/physics/physics.h"

#include <algorithm>
#include <string_view>

namespace morkel {

// On the server a hit goes from OnHit through Cuttree to the damage records, and a felled tree is
// dropped as wood, listed, taken out of the terrain and published. A peer that receives the list
// rebuilds its terrain from treesBackup instead of editing the current set. Loggers holds places
// in the current set, while RemovedIndexList holds places as they were at each removal, so a
// change to the set must keep both in step.
MORKEL_REGISTER_COMPONENT(TreesManager, Receive("OnHit", &TreesManager::OnHit));

void TreesManager::VisitFields(FieldVisitor& v) {
  v.Field("TreeHP", TreeHP);
  v.Field("DropNum", DropNum);
  v.Field("DropArea", DropArea);
  v.Field("terrain", terrain);
  v.Field("BlastArea", BlastArea);
  v.Field("WoodDrop", WoodDrop);
  v.Field("ResetTime", ResetTime);
}

void TreesManager::Start() {
  if (!terrain) terrain = GetComponent<Heightfield>();
  if (!terrain) terrain = GetGameObject().GetRuntime()->FindObjectOfType<Heightfield>();
  // Must follow the terrain lookup and come before any felling, since every replay and reset
  // starts from this copy.
  BackupTree();
  timeTemp = Time::Now();
}

void TreesManager::Update() {
  hited = false;
  if (Time::Now() < timeTemp + ResetTime) return;
  if (EnvironmentManager* environment = ServerEnvironment()) {
    // The reset empties the list first, so the text published next is empty and the peers replay
    // no removals, which gives them the full forest.
    ResetTrees();
    environment->UpdateTrees(GetRemovedTrees());
  }
  timeTemp = Time::Now();
}

void TreesManager::OnApplicationQuit() {
  if (terrain) ResetTrees();
}

EnvironmentManager* TreesManager::ServerEnvironment() const {
  NetworkSyncObject* session = Morkel::NetworkObject();
  // No session, no environment component and not being the server all give nullptr, so callers
  // need one test.
  EnvironmentManager* environment = session ? session->environment.Get() : nullptr;
  return environment && environment->IsServer() ? environment : nullptr;
}

void TreesManager::OnHit(DamagePackage dm) {
  if (hited || !ServerEnvironment()) return;
  Cuttree(dm.Position, dm.Damage);
  hited = true;
}

void TreesManager::Cuttree(Vec3 position, int32_t damage) {
  Heightfield* ground = terrain.Get();
  if (!ground) return;
  const std::vector<TreeInstance>& trees = ground->TreeInstances();
  for (size_t i = 0; i < trees.size(); ++i) {
    const Vec3 base = ground->TreeWorldPosition(trees[i]);
    // The base is lifted to the height of the hit, so only horizontal distance counts: a hit high
    // on the trunk is as good as one at its foot.
    if (glm::distance(Vec3(base.x, position.y, base.z), position) >= BlastArea) continue;
    const auto index = static_cast<int32_t>(i);
    if (!LoggerApplyDamage(damage, index)) continue;
    // Records belong to trees, not to places in the set: the felled tree's goes, and the later
    // trees' follow them down one place.
    std::erase_if(Loggers, [index](const Logger& record) { return record.index == index; });
    // Felling 12 while 5, 12 and 40 have records leaves records for 5 and 39.
    for (Logger& record : Loggers)
      if (record.index > index) --record.index;
    Drop(position);
    // Listed before SendARemovedTree, which publishes the whole list and would otherwise leave
    // this tree out.
    RemovedIndexList.push_back(index);
    SendARemovedTree(index);
    // The later trees have just moved down one place, so the numbering this walk began with no
    // longer holds.
    return;
  }
}

bool TreesManager::LoggerChecker(int32_t index) {
  if (std::any_of(Loggers.begin(), Loggers.end(), [index](const Logger& record) { return record.index == index; }))
    return false;
  Loggers.push_back({index, TreeHP});
  return true;
}

bool TreesManager::LoggerApplyDamage(int32_t damage, int32_t index) {
  // With TreeHP 200 and hits of 100, the first hit opens the record at 200, the second leaves 100
  // and the third leaves 0, which fells the tree.
  if (LoggerChecker(index)) return false;
  for (Logger& record : Loggers) {
    if (record.index != index) continue;
    record.HP -= damage;
    return record.HP < 1;
  }
  return false;
}

void TreesManager::Drop(Vec3 position) {
  GameObject* wood = WoodDrop.Get();
  GameNetwork* network = Morkel::gameNetwork();
  if (!wood || !network) return;
  Random& random = Random::Current();
  for (int32_t i = 0; i < DropNum; ++i) {
    // x and z are drawn separately, so the pickups scatter over a square: with DropArea 3 a corner
    // is about 4.2 away.
    const float x = random.Range(-DropArea, DropArea);
    const float z = random.Range(-DropArea, DropArea);
    network->RequestSpawnObject(wood, DetectGround(position + Vec3(x, 0, z)), wood->GetTransform().Rotation());
  }
}

Vec3 TreesManager::DetectGround(Vec3 position) const {
  RaycastHit hit;
  return Physics::Raycast(position, Vector3::down, hit, 1000) ? hit.point : position;
}

void TreesManager::SendARemovedTree(int32_t index) {
  EnvironmentManager* environment = ServerEnvironment();
  if (!environment) return;
  RemoveATrees(index);
  environment->UpdateTrees(GetRemovedTrees());
}

void TreesManager::RemoveATrees(int32_t index) {
  Heightfield* ground = terrain.Get();
  if (!ground) return;
  std::vector<TreeInstance> trees = ground->TreeInstances();
  if (index < 0 || static_cast<size_t>(index) >= trees.size()) return;
  trees.erase(trees.begin() + index);
  ground->SetTreeInstances(std::move(trees));
}

std::string TreesManager::GetRemovedTrees() const {
  std::string text;
  for (int32_t index : RemovedIndexList) text += std::to_string(index) + ",";
  return text;
}

void TreesManager::UpdateRemovedTrees(const std::string& text) {
  Heightfield* ground = terrain.Get();
  if (!ground) return;
  RemovedIndexList.clear();
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    int32_t index = 0;
    // A piece that does not parse is skipped. The comma after the last index leaves an empty rest,
    // which ends the loop.
    if (TryParseInt32(rest.substr(0, comma), index)) RemovedIndexList.push_back(index);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  // Replayed on a copy, so a bad index leaves the terrain untouched. A repeated index is valid:
  // "1,1," on A, B, C, D removes B, then C.
  std::vector<TreeInstance> trees = treesBackup;
  for (int32_t index : RemovedIndexList) {
    if (index < 0 || static_cast<size_t>(index) >= trees.size()) {
      if (!*badListLogged_) LogWarning("removed-tree list '" + text + "' names a tree outside the set; ignored");
      *badListLogged_ = true;
      return;
    }
    trees.erase(trees.begin() + index);
  }
  // On the host the tree is already gone when the hook brings the list back, so the sets match and
  // the terrain is not set again.
  if (trees != ground->TreeInstances()) ground->SetTreeInstances(std::move(trees));
}

void TreesManager::ResetTrees() {
  // Both lists number trees in the reduced set and would point at the wrong trees once the full
  // one is back.
  RemovedIndexList.clear();
  Loggers.clear();
  if (Heightfield* ground = terrain.Get()) ground->SetTreeInstances(treesBackup);
}

void TreesManager::BackupTree() {
  if (const Heightfield* ground = terrain.Get()) treesBackup = ground->TreeInstances();
}

void TreesManager::OnClientStart() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  // No server test is needed here, as UpdateTrees makes its own.
  if (EnvironmentManager* environment = session ? session->environment.Get() : nullptr)
    environment->UpdateTrees(GetRemovedTrees());
}

}  // namespace morkel
