// gui_item_collector.cpp: a cell showing one inventory slot.
#include "game/ui/gui_item_collector.h"

#include "game/character/character_inventory.h"
#include "game/items/item_data.h"

namespace morkel {

// Draws one inventory slot as a picture and a count, looking the slot up in its inventory again at
// each drawing because the cell holds only a plain pointer to it.
MORKEL_REGISTER_COMPONENT(GUIItemCollector);

void GUIItemCollector::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Icon", Icon);
  v.Field("Num", Num);
  v.Field("UpdateEnabled", UpdateEnabled);
  v.Field("Type", Type);
}

ItemCollector* GUIItemCollector::Slot() const {
  CharacterInventory* inventory = currentInventory.Get();
  return Item && inventory && inventory->PositionOf(Item) >= 0 ? Item : nullptr;
}

void GUIItemCollector::SetItemCollector(ItemCollector* item) {
  Item = item;
  Show();
}

void GUIItemCollector::LateUpdate() {
  if (UpdateEnabled) Show();
}

void GUIItemCollector::Show() {
  ItemCollector* slot = Slot();
  // The later reads through slot rely on this test, which is false for a null slot.
  bool shown = slot && slot->Num > 0 && slot->Item;
  if (Image* icon = Icon.Get()) {
    icon->SetEnabled(shown);
    if (shown) icon->SetSpriteName(slot->Item->ImageSprite);
  }
  if (Text* count = Num.Get()) {
    // A count of 1 is still written, but its label stays disabled.
    count->SetEnabled(shown && slot->Num > 1);
    if (shown) count->SetText(std::to_string(slot->Num));
  }
}

}  // namespace morkel
