// item_drop_after_dead.cpp: a creature's loot roll and drop.
#include "game/world/item_drop_after_dead.h"

#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/game_network.h"
#include "game/world/world_drop.h"
#include "runtime/core/random.h"
#include "runtime/net/net.h"

namespace morkel {

// Rolls a creature's loot once per DropItem call, on an active server only. DropRate decides
// whether anything falls, then one entry is picked, and its item and count go to the game network
// with a ground point inside the scaled area. Item and DropNum are parallel lists joined by index.
MORKEL_REGISTER_COMPONENT(ItemDropAfterDead);

void ItemDropAfterDead::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DropRate", DropRate);
  v.Field("Item", Item);
  v.Field("DropNum", DropNum);
  v.Field("Offset", Offset);
}

void ItemDropAfterDead::Start() {
  if (DropNum.size() < Item.size()) DropNum.assign(Item.size(), 1);
}

void ItemDropAfterDead::DropItem() {
  GameNetwork* network = Morkel::gameNetwork();
  if (!network || !Network::Of(*GetGameObject().GetRuntime()).ServerActive() || Item.empty()) return;
  // Guards the DropNum[index] read below if the lists changed since Start. A short list is
  // replaced whole: three items with counts {5} become {1, 1, 1}.
  if (DropNum.size() < Item.size()) DropNum.assign(Item.size(), 1);
  Random& random = DropRandom();
  if (!LootDrops(DropRate, random)) return;
  size_t index = static_cast<size_t>(random.Range(0, static_cast<int>(Item.size())));
  ItemData* item = Item[index].Get();
  // An empty entry uses up the roll; no other is picked.
  if (!item) return;
  Vec3 area = AreaOffset(GetTransform().LocalScale(), random);
  Vec3 ground = GroundPoint(GetTransform().Position() + area, Offset);
  network->RequestSpawnItem(&item->GetGameObject(), item->NumTag, DropNum[index], ground, ::morkel::Identity());
}

}  // namespace morkel
