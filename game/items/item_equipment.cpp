// item_equipment.cpp: the equipment model's fields.
#include "game/items/item_equipment.h"

namespace morkel {

// Lists the authored values of an equipped item's model, such as its attachment type, armour and
// effect point, under their content names.
MORKEL_REGISTER_COMPONENT(ItemEquipment);

void ItemEquipment::VisitFields(FieldVisitor& v) {
  v.Field("itemType", itemType);
  v.Field("AutoToggle", AutoToggle);
  v.Field("AutoEquip", AutoEquip);
  v.Field("UsingType", UsingType);
  v.Field("Armor", Armor);
  v.Field("InventoryPlus", InventoryPlus);
  v.Field("EffectPoint", EffectPoint);
}

}  // namespace morkel
