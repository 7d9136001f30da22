// world_drop.h: where and whether things dropped into the world land: the ground point below a
// position, a random whole-unit offset inside an object's scaled area, and the loot chance.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Random;

// How far below a position the ground is searched for.
inline constexpr float kGroundSearchDistance = 1000;

// The point straight below `position` where a ray first hits (within kGroundSearchDistance) plus
// `offset`; `position` unchanged when nothing is hit.
Vec3 GroundPoint(Vec3 position, Vec3 offset);
// The generator of what lands where on this machine's server: its own stream, so spawners and loot
// never shift the draws of anything else (spawn points, shots) and a seeded run stays the same run.
// Seeded from the runtime's seed (from the clock when that is 0).
Random& DropRandom();

// Integers x in [-floor(sx/2), floor(sx/2)) and z likewise from `scale`'s x and z: an object's scale is
// its spawning area, so a scale of (1, 1, 1) always gives (0, 0, 0).
Vec3 AreaOffset(Vec3 scale, Random& random);
// The loot chance: r a random integer in [0, 100); nothing drops when (1 - dropRate) * 99 > r. A rate of
// 1 always drops, and a rate of 0 still drops when r is 99.
bool LootDrops(float dropRate, Random& random);

}  // namespace morkel
