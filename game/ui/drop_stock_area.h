// drop_stock_area.h: a whole grid as a drop target: a cell of another inventory dropped on it asks how
// many units to move (the amount prompt, TooltipTrade), then moves them through the server.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui_events.h"

#include <cstdint>
#include <string>

namespace morkel {

class CharacterInventory;
class GUIItemCollector;
class GUIItemLoader;
class ItemData;

class DropStockArea : public Component, public IDropHandler {
  MORKEL_COMPONENT(DropStockArea, Component)
 public:
  // Fields "loader", "Type", "IsMine", "Currency".
  void VisitFields(FieldVisitor& v) override;
  // loader := the GUIItemLoader on the same object when not set.
  void Start() override;
  // A dragged cell of another inventory than the grid's starts the amount prompt.
  void OnDrop(PointerEventData& eventData) override;
  // Moves `number` units (at least 1, at most what the slot holds) of the dropped slot into this grid's
  // inventory. Into a "Stock" grid from the player's own inventory: the box gets them through the
  // server and they leave the player's slot ("Move to Stock <box>"). Out of a "Stock" cell into the
  // player's grid: the server takes them from the box and grants back what it really gave, which is
  // all the player gets ("Inventory is full" when they would not fit).
  void Trade(int32_t number);

  Ref<CharacterInventory> inventory;  // the grid's inventory at the drop
  Ref<GUIItemLoader> loader;
  std::string Type;
  Ref<GUIItemCollector> itemDrop;  // the cell being dropped
  bool IsMine = false;
  Ref<ItemData> Currency;
};

}  // namespace morkel
