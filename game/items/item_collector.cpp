// item_collector.cpp: the plain item records.
#include "game/items/item_collector.h"


namespace morkel {

// Empties a slot record and names the fields of both plain records for a visitor.
void ItemCollector::Clear() {
  Item = nullptr;
  InUse = false;
  NumTag = -1;
  Shortcut = -1;
  EquipIndex = -1;
  // Position and catalogue index go to -1, not to their declared default of 0, because 0 is a
  // valid index; a cleared record therefore differs from a new one.
  InventoryIndex = -1;
  ItemIndex = -1;
}

void ItemCollector::VisitFields(FieldVisitor& v) {
  v.Field("Item", Item);
  v.Field("Index", Index);
  v.Field("Num", Num);
  v.Field("NumTag", NumTag);
  v.Field("Active", Active);
  v.Field("Shortcut", Shortcut);
  v.Field("EquipIndex", EquipIndex);
  v.Field("InventoryIndex", InventoryIndex);
  v.Field("ItemIndex", ItemIndex);
  v.Field("InUse", InUse);
}

void ItemDataPackage::VisitFields(FieldVisitor& v) {
  v.Field("item", item);
  v.Field("Num", Num);
}

}  // namespace morkel
