// treasure_box.h: a breakable box that leaves loot: when it dies, the server may spawn one of its listed
// items, as the template has it, on the ground below the box, before the ordinary death handling.
//
// Wire: the damage manager's state alone.
#pragma once

#include "game/combat/damage_manager.h"

#include <vector>

namespace morkel {

class ItemData;

class TreasureBox : public DamageManager {
  MORKEL_COMPONENT(TreasureBox, DamageManager)
  MORKEL_NETWORKED(TreasureBox)
 public:
  void VisitFields(FieldVisitor& v) override;

  // The box's death on every machine: the loot (Spawn), then the damage manager's own.
  void OnThisThingDead() override;
  // On the server only: with the loot chance of DropRate, a plain copy of one entry of Item chosen at
  // random lands at the ground point below the box's position raised by one unit.
  void Spawn();

  float DropRate = 1;
  std::vector<Ref<ItemData>> Item;
  Vec3 Offset{0, 0.1f, 0};
};

}  // namespace morkel
