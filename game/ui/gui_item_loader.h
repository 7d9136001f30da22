// gui_item_loader.h: the inventory grids: the cells of an inventory's slots in rows, rebuilt whenever
// the inventory reports a change. GUIPlayerItemLoader shows the local player's own inventory,
// GUIIStockItemLoader a second one (an open box, a shop).
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>
#include <string>

namespace morkel {

class CharacterInventory;
class DropStockArea;
struct ItemCollector;

class GUIItemLoader : public Component {
  MORKEL_COMPONENT(GUIItemLoader, Component)
 public:
  // Fields "Canvas", "Item", "Size", "Spacing", "Type".
  void VisitFields(FieldVisitor& v) override;

  // Rebuilds the grid from scratch: every slot with a template, at least one unit and an Index of 0 or
  // more gets a cell, in list order. Nothing without an inventory.
  void UpdateGUIInventory();
  // Rebuilds only when the inventory's UpdateCount moved (or another inventory is shown).
  void UpdateFunction();
  // One cell: a copy of the Item template bound to the slot, placed at the next column of the current
  // row (Spacing around and between cells); the row advances after Size cells, and Canvas grows to
  // (cell height + Spacing) x (rows started).
  void AddItemToRaw(ItemCollector* item);
  // Removes every cell; row and column back to 0.
  void Clear();

  Ref<RectTransform> Canvas;  // the container of the cells; its height grows with the rows
  Ref<GameObject> Item;       // the cell template (a GUIItemCollector)
  int32_t Size = 5;           // cells per row
  float Spacing = 3;
  int32_t updateTmp = 0;      // the inventory's UpdateCount the grid was last built from
  int32_t numRaw = 0;         // row of the next cell
  int32_t numItem = 0;        // column of the next cell
  std::string Type;           // container kind given to every cell ("Inventory", "Stock", "Shop"...)
  Ref<CharacterInventory> currentInventory;

 private:
  Ref<CharacterInventory> builtFrom_;  // the inventory the cells show
};

// The local player's inventory, followed every frame (no grid while there is no playing character).
class GUIPlayerItemLoader : public GUIItemLoader {
  MORKEL_COMPONENT(GUIPlayerItemLoader, GUIItemLoader)
 public:
  void Start() override;
  void Update() override;
  Ref<DropStockArea> dropArea;  // on the same object, found at start
};

// A second inventory, shown on request.
class GUIIStockItemLoader : public GUIItemLoader {
  MORKEL_COMPONENT(GUIIStockItemLoader, GUIItemLoader)
 public:
  void Start() override;
  void Update() override;
  // Shows `inventory` with container kind `type` and rebuilds at once.
  void OpenInventory(CharacterInventory* inventory, const std::string& type);
  Ref<DropStockArea> dropArea;  // on the same object, found at start
};

}  // namespace morkel
