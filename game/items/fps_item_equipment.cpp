// fps_item_equipment.cpp: the first-person views' fields, showing and hiding a view, and binding a
// weapon view to its slot.
#include "game/items/fps_item_equipment.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/item_collector.h"
#include "game/items/item_data.h"
#include "runtime/audio/audio.h"
#include "runtime/render/render.h"

namespace morkel {

// Gives the first-person views their field lists, their renderer switching and a weapon's link to
// its inventory slot. A weapon's loaded rounds are kept in two places: binding copies the slot's
// tag into Ammo, and the weapon's Update then writes Ammo back into the tag every frame, so the
// slot still has the count when the view is gone.
MORKEL_REGISTER_COMPONENT(FPSItemEquipment, Receive("OnAction", &FPSItemEquipment::OnAction),
                          Receive("ReloadComplete", &FPSItemEquipment::ReloadComplete));
MORKEL_REGISTER_COMPONENT(FPSWeaponEquipment, Receive("OnAction", &FPSWeaponEquipment::OnAction),
                          Receive("ReloadComplete", &FPSWeaponEquipment::ReloadComplete));

void FPSItemEquipment::VisitFields(FieldVisitor& v) {
  v.Field("ItemID", ItemID);
  v.Field("Info", Info);
  v.Field("ItemIndex", ItemIndex);
}

void FPSItemEquipment::Hide(bool visible) {
  // The weapon's Update calls this every frame, so a renderer already in the wanted state is left
  // alone.
  for (Renderer* renderer : GetComponentsInChildren<Renderer>(true))
    if (renderer->Enabled() != visible) renderer->SetEnabled(visible);
}

void FPSWeaponEquipment::SetCollectorSlot(ItemCollector* collector) {
  CollectorSlot = collector;
  // Read in the same call that binds the slot, because the next Update overwrites the tag with
  // Ammo. A tag of 12 replaces the template's 30 rounds with 12; a tag of 0 is a real empty
  // weapon, for which Update starts a reload. A null collector unbinds and leaves Ammo as it was.
  if (collector && collector->NumTag != -1) Ammo = collector->NumTag;
}

// Working state such as reloading, spreadmult and AmmoHave is not listed; Start and Update set it.
void FPSWeaponEquipment::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemUsed", ItemUsed);
  v.Field("InfinityAmmo", InfinityAmmo);
  v.Field("ClipSize", ClipSize);
  v.Field("BulletNum", BulletNum);
  v.Field("Ammo", Ammo);
  v.Field("AmmoMax", AmmoMax);
  v.Field("AnimationSpeed", AnimationSpeed);
  v.Field("OnAnimationEvent", OnAnimationEvent);
  v.Field("UsingType", UsingType);
  v.Field("HoldFire", HoldFire);
  v.Field("FireRate", FireRate);
  v.Field("Spread", Spread);
  v.Field("Damage", Damage);
  v.Field("Force", Force);
  v.Field("KickPower", KickPower);
  v.Field("AimPosition", AimPosition);
  v.Field("MaxPenetrate", MaxPenetrate);
  v.Field("Distance", Distance);
  v.Field("SoundFire", SoundFire);
  v.Field("SoundReload", SoundReload);
  v.Field("SoundReloadComplete", SoundReloadComplete);
  v.Field("DamageSound", DamageSound);
  v.Field("MuzzleFX", MuzzleFX);
  v.Field("MuzzlePoint", MuzzlePoint);
  v.Field("ProjectileFX", ProjectileFX);
  v.Field("PanicFireMult", PanicFireMult);
  v.Field("FOVZoom", FOVZoom);
  v.Field("SpreadZoomMult", SpreadZoomMult);
  v.Field("HideWhenZoom", HideWhenZoom);
}

}  // namespace morkel
