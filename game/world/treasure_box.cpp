// treasure_box.cpp: the breakable box's loot.
#include "game/world/treasure_box.h"

#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/game_network.h"
#include "game/world/world_drop.h"
#include "runtime/core/random.h"

namespace morkel {

// When the box dies it rolls for loot, then lets the damage manager handle the death. The roll and
// the choice of item draw from the same DropRandom stream, in that order.
MORKEL_REGISTER_COMPONENT(TreasureBox);

MORKEL_NET_TABLE(TreasureBox);

void TreasureBox::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DropRate", DropRate);
  v.Field("Item", Item);
  v.Field("Offset", Offset);
}

void TreasureBox::OnThisThingDead() {
  Spawn();
  DamageManager::OnThisThingDead();
}

void TreasureBox::Spawn() {
  GameNetwork* network = Morkel::gameNetwork();
  if (!IsServer() || !network || Item.empty()) return;
  Random& random = DropRandom();
  if (!LootDrops(DropRate, random)) return;
  // Range leaves out its upper end, so the index stays inside the list, which is not empty here.
  ItemData* item = Item[static_cast<size_t>(random.Range(0, static_cast<int>(Item.size())))].Get();
  if (!item) return;
  // With no ground below, the item appears at the raised point itself, without Offset.
  Vec3 ground = GroundPoint(GetTransform().Position() + Vector3::up, Offset);
  network->RequestSpawnObject(&item->GetGameObject(), ground, ::morkel::Identity());
}

}  // namespace morkel
