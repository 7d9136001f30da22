// shot_digest_test.cpp: a seeded shot's rays are bit for bit the same in every build (Debug, Release,
// sanitizers) and on every machine, checked by a digest of their float bit patterns.
//
// Every machine traces a shot itself from the shot's seed, so a compiler that fused the spread's
// multiply and add into one instruction would move rays by an ulp and, at an edge, turn a hit into a
// miss on one machine only. The build forbids contraction (-ffp-contract=off). Contraction only shows
// on targets with fused multiply-add (arm64, or a future -march), so on plain x86-64 this test is a
// regression guard rather than proof: with the flag dropped and FMA enabled the first case's digest
// changes.
#include "game/character/fps_ray_active.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace morkel::test {
namespace {

// FNV-1a (64 bits) over the bit patterns of every component, lowest byte first whatever the byte order.
uint64_t Digest(const std::vector<Vec3>& rays) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const Vec3& ray : rays) {
    for (float component : {ray.x, ray.y, ray.z}) {
      uint32_t bits = 0;
      std::memcpy(&bits, &component, sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xffu;
        hash *= 0x100000001b3ull;
      }
    }
  }
  return hash;
}

struct ShotCase {
  const char* what;
  Vec3 direction;
  uint8_t num;
  uint8_t spread;
  uint8_t seed;
  uint64_t digest;
};

// The origin is not part of the rays' making: every ray starts at it unchanged.
TEST(ShotDigest, SeededRaysHaveTheGoldenBitPatterns) {
  const ShotCase cases[] = {
      {"a shotgun's twelve rays", {0.28f, -0.17f, 0.945f}, 12, 100, 77, 0x0b660a582b0c3db8ull},
      {"one ray at the widest spread", {-0.6f, 0.05f, 0.8f}, 1, 255, 200, 0x97b42244b308a99aull},
      {"seed 0 leaves the direction as it is", {0.28f, -0.17f, 0.945f}, 4, 100, 0, 0x9aa7127ca28baef5ull},
  };
  for (const ShotCase& shot : cases) {
    std::vector<Vec3> rays = FPSRayActive::ShotDirections(shot.direction, shot.num, shot.spread, shot.seed);
    ASSERT_EQ(rays.size(), shot.num) << shot.what;
    EXPECT_EQ(Digest(rays), shot.digest) << shot.what << ": 0x" << std::hex << Digest(rays);
  }
}

}  // namespace
}  // namespace morkel::test
