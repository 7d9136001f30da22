// fps_item_equipment.cpp: the first-person views' fields.
#include "game/items/fps_item_equipment.h"

#include "game/items/item_collector.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(FPSItemEquipment);
MORKEL_REGISTER_COMPONENT(FPSWeaponEquipment);

void FPSItemEquipment::VisitFields(FieldVisitor& v) {
  v.Field("ItemID", ItemID);
  v.Field("Info", Info);
  v.Field("ItemIndex", ItemIndex);
}

void FPSWeaponEquipment::SetCollectorSlot(ItemCollector* collector) {
  CollectorSlot = collector;
  if (collector && collector->NumTag != -1) Ammo = collector->NumTag;
}

void FPSWeaponEquipment::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ClipSize", ClipSize);
  v.Field("BulletNum", BulletNum);
  v.Field("Ammo", Ammo);
  v.Field("AmmoMax", AmmoMax);
  v.Field("FireRate", FireRate);
  v.Field("Spread", Spread);
  v.Field("Damage", Damage);
  v.Field("MaxPenetrate", MaxPenetrate);
  v.Field("Distance", Distance);
}

}  // namespace morkel
