// item_collector.h: the two plain item records: one inventory slot (ItemCollector) and a template with
// a count (ItemDataPackage, the starter items). Both may be fields in content.
#pragma once

#include "game/items/item_data.h"
#include "runtime/core/core.h"

namespace morkel {

struct ItemCollector {
  Ref<ItemData> Item;        // the catalogue template of the slot's item, never a world object
  int32_t Index = 0;         // spare position number for the interface
  int32_t Num = 0;           // units in the slot
  int32_t NumTag = -1;       // the units' tag (a weapon's rounds loaded); -1 none
  bool Active = false;       // set on records read from text; copied with the record
  int32_t Shortcut = -1;     // the quick-use shortcut the slot is bound to; -1 none
  int32_t EquipIndex = -1;   // the attachment point showing the slot's item; -1 not equipped
  int32_t InventoryIndex = 0;  // the slot's position in its inventory's list
  int32_t ItemIndex = 0;     // catalogue index of Item
  bool InUse = false;        // the slot's item is the one held in the hands

  // Empties the slot's identity: Item none, InUse false, NumTag -1, and Shortcut, EquipIndex,
  // InventoryIndex and ItemIndex -1. Index, Num and Active keep their values.
  void Clear();
  void VisitFields(FieldVisitor& v);
};

struct ItemDataPackage {
  Ref<ItemData> item;
  int32_t Num = 1;

  void VisitFields(FieldVisitor& v);
};

}  // namespace morkel
