// item_sticker.h: an attachment point on a character's model, where the model of an equipped item is
// shown. (Equipping comes with the inventory; these are what the hit boxes and the inventory read.)
#pragma once

#include "game/items/equip_type.h"
#include "runtime/core/core.h"

#include <string>

namespace morkel {

class ItemEquipment;

class ItemSticker : public Component {
  MORKEL_COMPONENT(ItemSticker, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  // True when the point's object has no child (no model attached).
  bool IsEmpty() const;
  // The equipment model of the first child, or nullptr when there is none.
  ItemEquipment* GetEquipped() const;

  int32_t Index = 0;
  EquipType equipType = EquipType::None;
  std::string Tag;
  Vec3 RotationOffset{0, 0, 0};
  int32_t ItemIndex = -1;
  bool IsVisible = true;
};

}  // namespace morkel
