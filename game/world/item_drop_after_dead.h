// item_drop_after_dead.h: a creature's loot: when it dies, the server may drop one of its listed items,
// with that entry's count, on the ground inside the creature's scaled area.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <vector>

namespace morkel {

class ItemData;

class ItemDropAfterDead : public Component {
  MORKEL_COMPONENT(ItemDropAfterDead, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // A count list shorter than Item becomes one 1 per entry of Item.
  void Start() override;

  // Called at the creature's death on the server (elsewhere it does nothing): with the loot chance of
  // DropRate, one entry of Item chosen at random is spawned with its own tag and DropNum[i] units.
  void DropItem();

  float DropRate = 1;
  std::vector<Ref<ItemData>> Item;
  std::vector<int32_t> DropNum;  // units dropped, one count per entry of Item
  Vec3 Offset{0, 0.1f, 0};
};

}  // namespace morkel
