// item_sticker.cpp: attachment points.
#include "game/items/item_sticker.h"

#include "game/items/item_equipment.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(ItemSticker);

void ItemSticker::VisitFields(FieldVisitor& v) {
  v.Field("equipType", equipType);
  v.Field("Tag", Tag);
  v.Field("RotationOffset", RotationOffset);
  v.Field("IsVisible", IsVisible);
}

bool ItemSticker::IsEmpty() const { return GetGameObject().Children().empty(); }

ItemEquipment* ItemSticker::GetEquipped() const {
  const auto& children = GetGameObject().Children();
  return children.empty() ? nullptr : children.front()->GetComponent<ItemEquipment>();
}

}  // namespace morkel
