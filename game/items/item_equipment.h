// item_equipment.h: the model of an item as it is shown on a character when equipped. (Its behaviour
// comes with the equipment actions; these are the fields the catalogue and the hit boxes read.)
#pragma once

#include "game/items/equip_type.h"
#include "runtime/core/core.h"

namespace morkel {

class ItemEquipment : public Component {
  MORKEL_COMPONENT(ItemEquipment, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  // The model's own action (a toggle's switch, a weapon's sound and flash); nothing here.
  virtual void Action() {}
  // A shot of the held item as the other machines see it: the direction, rays, spread and seed of
  // the shot; nothing here.
  virtual void Action(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed) {
    (void)direction, (void)num, (void)spread, (void)seed;
  }

  EquipType itemType = EquipType::None;
  bool AutoToggle = true;
  bool AutoEquip = false;
  int32_t UsingType = 0;
  float Armor = 0;  // reduces the hits taken on the attachment point that shows this model
  int32_t InventoryPlus = 0;
  Ref<GameObject> EffectPoint;
};

}  // namespace morkel
