// gui_item_data.h: read-only views of a catalogue item on the canvas: GUIItemData shows an item's
// icon and name (the crafting list's results), GUIItemDataNeed one ingredient line, "X <need> Ready"
// in the Ready colour while the inventory holds enough of it and "X <need>" in the NotReady colour
// otherwise.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>

namespace morkel {

class CharacterInventory;
class ItemData;

class GUIItemData : public Component {
  MORKEL_COMPONENT(GUIItemData, Component)
 public:
  // Fields "Icon", "Name", "Num", "Item".
  void VisitFields(FieldVisitor& v) override;
  // The icon, name and count are hidden until there is an item to show.
  void Start() override;
  // With an item: its icon (ImageSprite) and name are shown and the count enabled.
  void Update() override;

  Ref<Image> Icon;
  Ref<Text> Name;
  Ref<Text> Num;
  Ref<ItemData> Item;
};

class GUIItemDataNeed : public GUIItemData {
  MORKEL_COMPONENT(GUIItemDataNeed, GUIItemData)
 public:
  // Adds "Ready", "NotReady", "Inventory", "Need".
  void VisitFields(FieldVisitor& v) override;
  // GUIItemData's step, then, with an inventory, the count line (see the top of this file).
  void Update() override;

  // The count line for the inventory as it is now.
  std::string NeedText() const;

  Color Ready{0.36f, 0.78f, 0.42f, 1};
  Color NotReady{0.85f, 0.28f, 0.23f, 1};
  Ref<CharacterInventory> Inventory;
  int32_t Need = 0;

 private:
  bool Enough() const;
};

}  // namespace morkel
