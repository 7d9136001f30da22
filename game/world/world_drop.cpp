// world_drop.cpp: ground points, spawning areas and the loot chance.
#include "game/world/world_drop.h"

#include "runtime/core/random.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel {

Vec3 GroundPoint(Vec3 position, Vec3 offset) {
  RaycastHit hit;
  if (Physics::Raycast(position, -Vector3::up, hit, kGroundSearchDistance)) return hit.point + offset;
  return position;
}

namespace {

int HalfOf(float extent) { return static_cast<int>(std::floor(std::fabs(extent) / 2)); }

}  // namespace

Vec3 AreaOffset(Vec3 scale, Random& random) {
  int halfX = HalfOf(scale.x);
  int halfZ = HalfOf(scale.z);
  return {static_cast<float>(random.Range(-halfX, halfX)), 0, static_cast<float>(random.Range(-halfZ, halfZ))};
}

bool LootDrops(float dropRate, Random& random) {
  int r = random.Range(0, 100);
  return !((1 - dropRate) * 99 > static_cast<float>(r));
}

}  // namespace morkel
