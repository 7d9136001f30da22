// gui_item_collector.h: one cell of an inventory grid or of the shortcut bar: the picture and count of
// one slot of an inventory.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>

namespace morkel {

class CharacterInventory;
struct ItemCollector;

class GUIItemCollector : public Component {
  MORKEL_COMPONENT(GUIItemCollector, Component)
 public:
  // Fields "Icon", "Num", "UpdateEnabled", "Type".
  void VisitFields(FieldVisitor& v) override;
  // Shows the slot: its template's picture and its count (a count of 1 is left out, as a single item
  // needs none); an empty cell hides both.
  void SetItemCollector(ItemCollector* item);
  // With UpdateEnabled (the shortcut bar, whose slot changes under it), shows the slot again every
  // frame; grid cells are rebuilt instead.
  void LateUpdate() override;

  // The slot, while it is still one of currentInventory's slots; nullptr otherwise (a slot taken out of
  // the list is never read through).
  ItemCollector* Slot() const;

  ItemCollector* Item = nullptr;  // the slot shown; read through Slot()
  Ref<Image> Icon;
  Ref<Text> Num;
  bool UpdateEnabled = false;
  Ref<CharacterInventory> currentInventory;  // the inventory the slot belongs to
  std::string Type;                          // the container kind of the grid that made the cell

 private:
  void Show();
};

}  // namespace morkel
