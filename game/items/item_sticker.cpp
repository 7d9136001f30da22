// item_sticker.cpp: attachment points: whether they hold a model, which, and showing or hiding it.
#include "game/items/item_sticker.h"

#include "game/items/item_equipment.h"
#include "runtime/render/mesh_renderer.h"

namespace morkel {

// Reads an attachment point's state straight from its object's children, so attaching or detaching
// a model changes the answers without any bookkeeping here.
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
  // Only the first child is asked, so a point can be occupied and still give nullptr when that
  // child carries no ItemEquipment.
  return children.empty() ? nullptr : children.front()->GetComponent<ItemEquipment>();
}

void ItemSticker::Visible(bool visible) {
  for (const auto& child : GetGameObject().Children())
    for (Renderer* renderer : child->GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(visible);
  // Recorded even with no child attached; a model attached later is not switched by this call.
  IsVisible = visible;
}

}  // namespace morkel
