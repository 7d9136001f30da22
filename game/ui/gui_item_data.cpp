// gui_item_data.cpp: the item and ingredient views of the crafting list.
#include "game/ui/gui_item_data.h"

#include "game/character/character_inventory.h"
#include "game/items/item_data.h"

#include <string>

namespace morkel {

// Each frame the base view copies the item's picture and name to the canvas, and the ingredient
// view then adds its count line by asking the inventory again. Nothing is cached, so a change of
// inventory shows at the next update.
MORKEL_REGISTER_COMPONENT(GUIItemData);
MORKEL_REGISTER_COMPONENT(GUIItemDataNeed);

void GUIItemData::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Icon", Icon);
  v.Field("Name", Name);
  v.Field("Num", Num);
  v.Field("Item", Item);
}

void GUIItemData::Start() {
  if (Icon) Icon->SetEnabled(false);
  if (Name) Name->SetEnabled(false);
  if (Num) Num->SetEnabled(false);
}

void GUIItemData::Update() {
  const ItemData* item = Item.Get();
  // Without an item the labels stay as they are: hidden after Start, or still showing the last
  // item.
  if (!item) return;
  if (Image* icon = Icon.Get()) {
    icon->SetEnabled(true);
    icon->SetSpriteName(item->ImageSprite);
  }
  if (Text* name = Name.Get()) {
    name->SetEnabled(true);
    name->SetText(item->ItemName);
  }
  if (Num) Num->SetEnabled(true);
}

void GUIItemDataNeed::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Ready", Ready);
  v.Field("NotReady", NotReady);
  v.Field("Inventory", Inventory);
  v.Field("Need", Need);
}

bool GUIItemDataNeed::Enough() const {
  const CharacterInventory* inventory = Inventory.Get();
  // A missing inventory counts as not enough.
  return inventory && inventory->CheckItem(Item.Get(), Need);
}

std::string GUIItemDataNeed::NeedText() const {
  return "X " + std::to_string(Need) + (Enough() ? " Ready" : "");
}

void GUIItemDataNeed::Update() {
  // The base step enables the count label but leaves its text and colour to the lines below.
  GUIItemData::Update();
  Text* count = Num.Get();
  if (!Item || !Inventory || !count) return;
  count->SetText(NeedText());
  count->SetColor(Enough() ? Ready : NotReady);
}

}  // namespace morkel
