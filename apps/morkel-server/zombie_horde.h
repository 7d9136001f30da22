// zombie_horde.h: the server's --zombies option, for load runs: the level's enemy zones keep that many
// zombies alive between them, players near or not, and make up losses within a frame or two.
#pragma once

#include "runtime/core/runtime.h"

namespace morkel {

// From the first frame whose scene has enemy zones on a running server, shares `count` among them
// (the first zones take the remainder) and has them spawn at once and whether or not a player is near.
void InstallZombieHorde(Runtime& runtime, int count);

}  // namespace morkel
