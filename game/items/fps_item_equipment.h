// fps_item_equipment.h: the first-person view of an item held in the hands, and of a weapon. (Their
// actions come with the equipment; these are the fields the catalogue and the shot rays read.)
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

struct ItemCollector;

class FPSItemEquipment : public Component {
  MORKEL_COMPONENT(FPSItemEquipment, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void SetItemID(const std::string& id) { ItemID = id; }

  // The networked template this view puts into the world, which the catalogue registers as spawnable
  // and writes its item ID into: the placing view's placed object and the throwing view's thrown
  // object; nullptr for views that put nothing into the world (the default).
  virtual GameObject* PlacedObject() const { return nullptr; }
  virtual GameObject* ThrownObject() const { return nullptr; }

  // The hands' actions, forwarded by the first-person control; a view without an action ignores it.
  // Trigger runs every frame the fire input is held and OnTriggerRelease every frame it is not;
  // Trigger2 runs on the frame the second fire input is pressed and OnTrigger2Release otherwise.
  virtual void Trigger() {}
  virtual void OnTriggerRelease() {}
  virtual void Trigger2() {}
  virtual void OnTrigger2Release() {}
  virtual void Reload() {}

  std::string ItemID;   // set by the catalogue
  std::string Info;     // short status text for the HUD
  int32_t ItemIndex = 0;  // set by the catalogue
  bool OnFire1 = false;
  bool OnFire2 = false;
};

class FPSWeaponEquipment : public FPSItemEquipment {
  MORKEL_COMPONENT(FPSWeaponEquipment, FPSItemEquipment)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Binds the view to the inventory slot it was taken from: a slot tag other than -1 is the rounds
  // loaded (a weapon never fired keeps the template's Ammo); from then on the view writes its rounds
  // into the slot's tag.
  void SetCollectorSlot(ItemCollector* collector);

  ItemCollector* CollectorSlot = nullptr;  // the bound slot; cleared by the inventory before it goes
  int32_t ClipSize = 30;
  uint8_t BulletNum = 1;   // rays per shot
  int32_t Ammo = 30;
  int32_t AmmoMax = 30;
  float FireRate = 0.09f;
  uint8_t Spread = 20;     // spread of the rays
  uint8_t Damage = 10;     // damage per ray
  uint8_t MaxPenetrate = 1;  // most objects one ray hits
  float Distance = 100;    // ray length
};

}  // namespace morkel
