// item_collector.cpp: the plain item records.
#include "game/items/item_collector.h"

#include "game/items/signed_field.h"

namespace morkel {

void ItemCollector::Clear() {
  Item = nullptr;
  InUse = false;
  NumTag = -1;
  Shortcut = -1;
  EquipIndex = -1;
  InventoryIndex = -1;
  ItemIndex = -1;
}

void ItemCollector::VisitFields(FieldVisitor& v) {
  v.Field("Item", Item);
  SignedField(v, "Index", Index);
  SignedField(v, "Num", Num);
  SignedField(v, "NumTag", NumTag);
  v.Field("Active", Active);
  SignedField(v, "Shortcut", Shortcut);
  SignedField(v, "EquipIndex", EquipIndex);
  SignedField(v, "InventoryIndex", InventoryIndex);
  SignedField(v, "ItemIndex", ItemIndex);
  v.Field("InUse", InUse);
}

void ItemDataPackage::VisitFields(FieldVisitor& v) {
  v.Field("item", item);
  SignedField(v, "Num", Num);
}

}  // namespace morkel
