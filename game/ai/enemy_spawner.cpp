// enemy_spawner.cpp: the server's spawning step of an enemy zone.
#include "game/ai/enemy_spawner.h"
#include "game/ai/ai_manager.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/physics/physics.h"

#include <algorithm>

namespace morkel {

MORKEL_REGISTER_COMPONENT(EnemySpawner);
MORKEL_NET_TABLE(EnemySpawner);

void EnemySpawner::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Objectman", Objectman);
  v.Field("TimeSpawn", TimeSpawn);
  v.Field("MaxObject", MaxObject);
  v.Field("PlayerTag", PlayerTag);
  v.Field("PlayerEnter", PlayerEnter);
}

void EnemySpawner::Awake() {
  if (NetworkIdentity* identity = GetComponent<NetworkIdentity>()) identity->ServerOnly = true;
  Network& network = Network::Of(*GetGameObject().GetRuntime());
  for (const Ref<GameObject>& entry : Objectman)
    if (GameObject* object = entry.Get(); object && object->GetComponent<NetworkIdentity>())
      network.RegisterSpawnable(object->TemplateId());
}

void EnemySpawner::Start() {
  indexSpawn = -1;
  timetemp = Time::Now();
}

void EnemySpawner::PickNextTemplate() {
  // With one template there is nothing to choose: the engine's generator is not drawn, so a level's
  // zones leave the sequence of everything else as it was.
  indexSpawn = Objectman.size() < 2 ? 0 : Random::Current().Range(0, static_cast<int>(Objectman.size()));
}

Vec3 EnemySpawner::RandomOffset(Vec3 scale, Random& random) {
  const auto halfX = static_cast<int>(scale.x / 2);
  const auto halfZ = static_cast<int>(scale.z / 2);
  const int x = random.Range(-halfX, halfX);
  const int z = random.Range(-halfZ, halfZ);
  return Vec3(static_cast<float>(x), 0, static_cast<float>(z));
}

Vec3 EnemySpawner::DropToGround(Vec3 point) {
  RaycastHit hit;
  return Physics::Raycast(point, Vector3::down, hit, kGroundRay) ? hit.point : point;
}

bool EnemySpawner::PlayerNear() {
  // A zone looks four times a second, through the AI registry's shared list of players when there is
  // one (every zone and zombie shares its one walk of the level).
  const double now = Time::Now();
  if (now < nextLook_) return playerNear_;
  nextLook_ = now + kLookInterval;
  const Transform& transform = GetTransform();
  const Vec3 position = transform.Position();
  const float reach = transform.LossyScale().x;
  auto near = [&](const GameObject* player) {
    return player && Distance(player->GetTransform().Position(), position) < reach;
  };
  playerNear_ = false;
  AIManager* registry = Morkel::aiManager();
  if (TargetCollector* players = registry ? registry->FindTargetTag(PlayerTag) : nullptr) {
    for (const Ref<GameObject>& player : players->Targets)
      if (near(player.Get())) return playerNear_ = true;
    return false;
  }
  for (GameObject* player : GetGameObject().GetRuntime()->FindGameObjectsWithTag(PlayerTag))
    if (near(player)) return playerNear_ = true;
  return false;
}

void EnemySpawner::Update() {
  OnActive = false;
  if (!IsServer()) return;
  if (PlayerEnter && !PlayerNear()) return;
  OnActive = true;
  // Destroyed enemies are forgotten: the list holds only those still in the world.
  std::erase_if(spawnList, [](const Ref<GameObject>& enemy) { return !enemy; });
  ObjectsNumber = static_cast<int32_t>(spawnList.size());
  // The first enemy's template is chosen when the zone first wakes.
  if (indexSpawn < 0) PickNextTemplate();
  if (indexSpawn < 0 || static_cast<size_t>(indexSpawn) >= Objectman.size()) return;
  GameObject* enemy = Objectman[static_cast<size_t>(indexSpawn)].Get();
  if (!enemy || ObjectsNumber >= MaxObject) return;
  const double now = Time::Now();
  if (!(now > timetemp + TimeSpawn)) return;
  timetemp = now;
  const Transform& transform = GetTransform();
  const Vec3 point = DropToGround(transform.Position() + RandomOffset(transform.LossyScale(), Random::Current()));
  GameNetwork* network = Morkel::gameNetwork();
  if (GameObject* copy = network ? network->RequestSpawnObject(enemy, point, ::morkel::Identity()) : nullptr)
    spawnList.emplace_back(copy);
  PickNextTemplate();
}

}  // namespace morkel
