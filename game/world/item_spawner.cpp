// item_spawner.cpp: the item spawner's count, interval and spawn.
#include "game/world/item_spawner.h"

#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/game_network.h"
#include "game/world/world_drop.h"
#include "runtime/core/random.h"

#include <algorithm>

namespace morkel {

// Refills an area with items on the server. Spawn records what it creates in itemList, and Update
// drops the vanished ones, compares the count with ItemMax and spawns again when the timer allows.
// timeTemp marks the start of the current wait, and full remembers that the limit was reached so
// the wait can restart.
MORKEL_REGISTER_COMPONENT(ItemSpawner);

MORKEL_NET_TABLE(ItemSpawner);

void ItemSpawner::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SpawnOnStart", SpawnOnStart);
  v.Field("timeSpawn", timeSpawn);
  v.Field("Item", Item);
  v.Field("ItemMax", ItemMax);
  v.Field("Offset", Offset);
}

void ItemSpawner::Awake() {
  if (NetworkIdentity* identity = GetGameObject().GetComponent<NetworkIdentity>()) identity->ServerOnly = true;
}

void ItemSpawner::OnStartServer() {
  full = false;
  timeTemp = Time::Now();
  if (SpawnOnStart) Spawn();
}

void ItemSpawner::Update() {
  if (!IsServer()) return;
  // Must come before the count, or items already gone would keep holding places.
  std::erase_if(itemList, [](const Ref<GameObject>& item) { return !item.Get(); });
  ObjectsNumber = static_cast<int32_t>(itemList.size());
  if (ObjectsNumber >= ItemMax) {
    full = true;
    return;
  }
  double now = Time::Now();
  // The wait starts when a place frees up, not at the last spawn. With timeSpawn 120, an item
  // taken at second 500 is replaced just after 620.
  if (full) {
    timeTemp = now;
    full = false;
  }
  if (now > timeTemp + timeSpawn) {
    Spawn();
    // Restarted even if Spawn produced nothing, so a failed try also waits the full interval.
    timeTemp = now;
  }
}

void ItemSpawner::Spawn() {
  GameNetwork* network = Morkel::gameNetwork();
  if (Item.empty() || !network) return;
  Random& random = DropRandom();
  ItemData* item = Item[static_cast<size_t>(random.Range(0, static_cast<int>(Item.size())))].Get();
  if (!item) return;
  Vec3 area = AreaOffset(GetTransform().LocalScale(), random);
  Vec3 ground = GroundPoint(GetTransform().Position() + area, Offset);
  if (GameObject* spawned = network->RequestSpawnItem(&item->GetGameObject(), item->NumTag, item->Quantity, ground,
                                                      ::morkel::Identity()))
    itemList.emplace_back(spawned);
}

}  // namespace morkel
