// world_drop.cpp: ground points, spawning areas and the loot chance.
#include "game/world/world_drop.h"

#include "runtime/core/random.h"
#include "runtime/physics/physics.h"

#include <chrono>
#include <cmath>

namespace morkel {

// Finds where a drop lands with a ray straight down, and decides by random draws how far it is
// shifted and whether it falls at all. DropRandom keeps one generator per runtime as a service, so
// successive calls continue one stream.
Vec3 GroundPoint(Vec3 position, Vec3 offset) {
  RaycastHit hit;
  if (Physics::Raycast(position, -Vector3::up, hit, kGroundSearchDistance)) return hit.point + offset;
  return position;
}

namespace {

class DropRandomFacility : public Facility {
 public:
  explicit DropRandomFacility(Runtime& runtime) : random(Seed(runtime)) {}
  Random random;

 private:
  static uint32_t Seed(Runtime& runtime) {
    uint32_t seed = runtime.Options().randomSeed;
    if (seed == 0) seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The xor keeps this stream apart from a generator seeded with the runtime's seed as it
    // stands.
    return seed ^ 0x9E3779B9u;
  }
};

// An extent of 5 or -5 gives 2, so AreaOffset draws from -2 to 1.
int HalfOf(float extent) { return static_cast<int>(std::floor(std::fabs(extent) / 2)); }

}  // namespace

Random& DropRandom() { return Runtime::Current().Service<DropRandomFacility>().random; }

Vec3 AreaOffset(Vec3 scale, Random& random) {
  int halfX = HalfOf(scale.x);
  int halfZ = HalfOf(scale.z);
  return {static_cast<float>(random.Range(-halfX, halfX)), 0, static_cast<float>(random.Range(-halfZ, halfZ))};
}

bool LootDrops(float dropRate, Random& random) {
  int r = random.Range(0, 100);
  // At a rate of 0.5 the bar is 49.5: draws 0 to 49 leave nothing, 50 to 99 drop.
  return !((1 - dropRate) * 99 > static_cast<float>(r));
}

}  // namespace morkel
