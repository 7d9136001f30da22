// objects_spawner.cpp: spawning networked objects around a point on the server.
#include "game/items/objects_spawner.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel {

// Refills an area with networked objects on a timer. Update calls Spawn once the interval has
// passed; Spawn recounts the survivors in itemList, picks a template and a spot, and asks the game
// network to create the object. timeTemp links the two, as it marks when the interval last
// restarted.
MORKEL_REGISTER_COMPONENT(ObjectsSpawner);
MORKEL_NET_TABLE(ObjectsSpawner);

void ObjectsSpawner::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SpawnOnStart", SpawnOnStart);
  v.Field("timeSpawn", timeSpawn);
  v.Field("Obj", Obj);
  v.Field("ObjMax", ObjMax);
  v.Field("Offset", Offset);
  v.Field("PlaceOnGround", PlaceOnGround);
}

void ObjectsSpawner::Start() {
  if (SpawnOnStart) Spawn();
}

void ObjectsSpawner::Update() {
  if (IsServer() && Time::Now() > timeTemp + timeSpawn) Spawn();
}

void ObjectsSpawner::ObjectExistCheck() {
  ObjectsNumber = 0;
  for (const Ref<GameObject>& item : itemList) ObjectsNumber += item ? 1 : 0;
}

void ObjectsSpawner::Spawn() {
  if (!IsServer()) return;
  ObjectExistCheck();
  // Returns without touching timeTemp, so once the interval is over a freed place is filled on the
  // next Update.
  if (ObjectsNumber >= ObjMax) return;
  if (!Obj.empty()) {
    Random& random = Random::Current();
    // The upper end is exclusive: three templates give an index from 0 to 2.
    GameObject* chosen = Obj[static_cast<size_t>(random.Range(0, static_cast<int>(Obj.size())))].Get();
    // The object's scale serves as the area's size. A scale of 5 halves to 2, giving offsets from
    // -2 to 1; a scale of 1 halves to 0 and stays at the centre.
    Vec3 scale = GetTransform().LocalScale();
    // Halves truncated toward zero; Range(a, a) gives a.
    int halfX = static_cast<int>(std::trunc(scale.x / 2));
    int halfZ = static_cast<int>(std::trunc(scale.z / 2));
    Vec3 spot = GetTransform().Position() +
                Vec3(static_cast<float>(random.Range(-halfX, halfX)), 0, static_cast<float>(random.Range(-halfZ, halfZ)));
    GameNetwork* network = Morkel::gameNetwork();
    if (chosen && network)
      if (GameObject* spawned = network->RequestSpawnObject(chosen, DetectGround(spot), morkel::Identity()))
        itemList.emplace_back(spawned);
  }
  // Also reached when no object came of the attempt, so the next try waits a full interval.
  timeTemp = Time::Now();
}

Vec3 ObjectsSpawner::DetectGround(Vec3 position) const {
  RaycastHit hit;
  // Offset applies only on a hit: ground at height 3 with the default offset gives 3.1, while a
  // miss keeps the position unchanged.
  if (PlaceOnGround && Physics::Raycast(position, Vector3::down, hit, 1000)) return hit.point + Offset;
  return position;
}

}  // namespace morkel
