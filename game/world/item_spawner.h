// item_spawner.h: keeps up to ItemMax world items around itself, on the server only. The object's
// scale is its spawning area; each spawn picks a template at random and lands on the ground inside
// that area. Items it spawned that are picked up free their places, and the next one follows
// timeSpawn seconds after the spawner stopped being full.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <vector>

namespace morkel {

class ItemData;

class ItemSpawner : public NetworkBehaviour {
  MORKEL_COMPONENT(ItemSpawner, NetworkBehaviour)
  MORKEL_NETWORKED(ItemSpawner)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Makes the object server-only: clients never get a copy of the spawner itself.
  void Awake() override;
  // On the server: full := false, and one spawn when SpawnOnStart.
  void OnStartServer() override;
  // On the server: counts the spawned items still existing, and spawns the next once the interval has
  // passed while below ItemMax.
  void Update() override;

  // Spawns a copy of a random template of Item (nothing when there is none, or outside a server) on the
  // ground inside the spawning area and remembers it.
  void Spawn();

  bool SpawnOnStart = true;
  float timeSpawn = 120;
  std::vector<Ref<ItemData>> Item;
  int32_t ItemMax = 3;
  Vec3 Offset{0, 0.1f, 0};
  double timeTemp = 0;
  std::vector<Ref<GameObject>> itemList;
  bool full = false;
  int32_t ObjectsNumber = 0;
};

}  // namespace morkel
