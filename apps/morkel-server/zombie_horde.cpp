// zombie_horde.cpp: the enemy zones of the hosted level set to keep a horde alive.
#include "apps/morkel-server/zombie_horde.h"

#include "game/ai/enemy_spawner.h"
#include "runtime/net/network.h"

#include <memory>

namespace morkel {

// Installs an end-of-frame hook that waits until the server is active and the scene has enemy
// zones, then splits the count among them once and does nothing on later frames.
void InstallZombieHorde(Runtime& runtime, int count) {
  if (count <= 0) return;
  auto configured = std::make_shared<bool>(false);
  runtime.AddPhaseHook(FramePhase::EndOfFrame, [&runtime, count, configured] {
    if (*configured) return;
    Network* network = runtime.FindService<Network>();
    if (!network || !network->ServerActive()) return;
    std::vector<EnemySpawner*> zones = runtime.FindObjectsOfType<EnemySpawner>();
    if (zones.empty()) return;
    // Ten zombies over four zones give a share of 2 and a remainder of 2, so the limits are 3, 3,
    // 2 and 2; they add up to `count`.
    const int share = count / static_cast<int>(zones.size());
    int remainder = count % static_cast<int>(zones.size());
    for (EnemySpawner* zone : zones) {
      zone->MaxObject = share + (remainder-- > 0 ? 1 : 0);
      zone->PlayerEnter = false;
      zone->TimeSpawn = 0;
    }
    *configured = true;
    runtime.GetLog().Info("zombies: " + std::to_string(count) + " kept alive by " + std::to_string(zones.size()) +
                          " enemy zones");
  });
}

}  // namespace morkel
