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

  EquipType itemType = EquipType::None;
  bool AutoToggle = true;
  bool AutoEquip = false;
  int32_t UsingType = 0;
  float Armor = 0;  // reduces the hits taken on the attachment point that shows this model
  int32_t InventoryPlus = 0;
  Ref<GameObject> EffectPoint;
};

}  // namespace morkel
