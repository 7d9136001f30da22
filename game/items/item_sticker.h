// item_sticker.h: an attachment point on a character's model, where the model of an equipped item is
// shown (or, for the first-person point, the view of the item in the hands). The character's inventory
// equips its slots onto these points; the hit boxes read the armour of what a point shows.
#pragma once

#include "game/items/equip_type.h"
#include "runtime/core/core.h"

#include <string>

namespace morkel {

class ItemEquipment;
struct ItemCollector;

class ItemSticker : public Component {
  MORKEL_COMPONENT(ItemSticker, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  // True when the point's object has no child (no model attached). A model taken off is detached at
  // once, so it no longer counts even before its destruction at the end of the frame.
  bool IsEmpty() const;
  // The equipment model of the first child, or nullptr when there is none.
  ItemEquipment* GetEquipped() const;
  // Switches every renderer under each direct child on or off, then IsVisible := visible.
  void Visible(bool visible);

  int32_t Index = 0;                         // position among the inventory's points, set at creation
  EquipType equipType = EquipType::None;     // the kind of equipment the point accepts
  ItemCollector* itemCollector = nullptr;    // the slot whose item the point shows; the inventory clears it
  std::string Tag;                           // chooses a point among several of one kind
  Vec3 RotationOffset{0, 0, 0};              // Euler degrees added to the point's rotation for a model
  int32_t ItemIndex = -1;                    // catalogue index of the item shown; -1 none
  bool IsVisible = true;
};

}  // namespace morkel
