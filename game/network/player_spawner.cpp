// player_spawner.cpp: spawn points.
#include "game/network/player_spawner.h"

#include "runtime/physics/physics.h"

namespace morkel {

// Picks a random point in the spawner's box and drops it onto the ground with a downward ray.
MORKEL_REGISTER_COMPONENT(PlayerSpawner);

namespace {
constexpr float kGroundSearch = 1000;
}  // namespace

void PlayerSpawner::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("Offset", Offset);
  v.Field("Index", Index);
}

Vec3 PlayerSpawner::SpawnPoint() {
  Transform& transform = GetTransform();
  Vec3 scale = transform.LocalScale();
  // Half extents are cut to whole units: a scale of 5 gives 2.5, so 2, and offsets come from
  // Range(-2, 2). A scale below 2 gives 0, which leaves no spread.
  int halfX = static_cast<int>(scale.x * 0.5f);
  int halfZ = static_cast<int>(scale.z * 0.5f);
  Random& random = Runtime::Current().GetRandom();
  Vec3 point = transform.Position() + Vec3(static_cast<float>(random.Range(-halfX, halfX)), 0,
                                           static_cast<float>(random.Range(-halfZ, halfZ)));
  return DetectGround(point);
}

Vec3 PlayerSpawner::DetectGround(Vec3 position) {
  RaycastHit hit;
  if (Physics::Raycast(position, -Vector3::up, hit, kGroundSearch)) return hit.point + Offset;
  return position;
}

}  // namespace morkel
