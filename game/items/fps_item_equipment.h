// fps_item_equipment.h: the first-person view of an item held in the hands, and of a weapon. A view
// exists only on the machine that owns the character: it turns the fire, aim and reload inputs into
// actions, keeps a weapon's loaded rounds and takes ammunition from its own inventory, while the effect
// on the world goes through the character's server commands, which every machine resolves with the
// catalogue template's values, never with the view's own copy.
//
// The view's animations would raise OnAction (fire clips, when OnAnimationEvent is set) and
// ReloadComplete (reload clips) through events named after them. The views carry no animator, so an
// action runs at once and a reload step completes after the reload time (the reload sound's length,
// else kDefaultReloadTime).
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class AudioSource;
class CharacterSystem;
class FPSController;
class ItemData;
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

  // The hands' actions, forwarded by the first-person control once a frame: Trigger while the fire
  // input is held and OnTriggerRelease while it is not; Trigger2 on the frame the second input is
  // pressed and OnTrigger2Release on every other frame; Reload when the reload input is pressed.
  // Here the triggers only keep OnFire1 / OnFire2 and the rest does nothing.
  virtual void Trigger() { OnFire1 = true; }
  virtual void Trigger2() { OnFire2 = true; }
  virtual void OnTriggerRelease() { OnFire1 = false; }
  virtual void OnTrigger2Release() { OnFire2 = false; }
  virtual void Reload() {}
  virtual void ReloadComplete() {}
  virtual void OnAction() {}

  // Switches every renderer under the view on (true) or off (false).
  void Hide(bool visible);

  std::string ItemID;   // set by the catalogue
  std::string Info;     // short status text for the HUD
  ItemCollector* CollectorSlot = nullptr;  // the bound slot; cleared by the inventory before it goes
  int32_t ItemIndex = 0;  // set by the catalogue
  bool OnFire1 = false;   // the fire input was held in the previous call
  bool OnFire2 = false;   // the second input was pressed
};

class FPSWeaponEquipment : public FPSItemEquipment {
  MORKEL_COMPONENT(FPSWeaponEquipment, FPSItemEquipment)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the holder, hands it DamageSound, ends any aiming and shows the view.
  void Start() override;
  // The automatic reload, the aim's hiding and spread, the reserve count, the rounds written into the
  // bound slot and the HUD text (see the .cpp).
  void Update() override;

  // Binds the view to the inventory slot it was taken from: a slot tag other than -1 is the rounds
  // loaded (a weapon never fired keeps the template's Ammo); from then on the view writes its rounds
  // into the slot's tag every frame.
  void SetCollectorSlot(ItemCollector* collector);

  // Fires when due: every call while held with HoldFire, else only the first call of a press; never
  // two shots less than FireRate apart, nor two in one frame.
  void Trigger() override;
  // Aims (or stops aiming): the controller's zoom to FOVZoom with the view at AimPosition.
  void Trigger2() override;
  // Starts a reload step unless the weapon is full or there is nothing to load.
  void Reload() override;
  // Loads up to ClipSize rounds from the inventory and starts the next step until full.
  void ReloadComplete() override;
  // The shot itself: a round, the sound, the flash, the tracers, the recoil and the damage command.
  void OnAction() override;
  // A shot when there are rounds (or InfinityAmmo); with none nothing happens.
  void Shoot();

  static constexpr double kDefaultReloadTime = 1;
  static constexpr double kMuzzleFXLifeTime = 2;
  static constexpr double kProjectileFXLifeTime = 1;
  static constexpr float kSpreadUnit = 0.001f;  // direction offset per unit of spread
  static constexpr float kTracerLead = 5;       // tracers start this far along the ray

  Ref<CharacterSystem> character;
  Ref<FPSController> fpsController;
  double timeTemp = 0;  // time of the last shot
  Ref<AudioSource> audioSource;
  Ref<ItemData> ItemUsed;  // ammunition consumed by reloading; none: unlimited reserve
  bool InfinityAmmo = false;
  int32_t ClipSize = 30;   // most rounds one reload step loads
  uint8_t BulletNum = 1;   // rays per shot
  int32_t Ammo = 30;       // rounds loaded
  int32_t AmmoMax = 30;
  int32_t AmmoHave = 0;    // units of ItemUsed in the inventory, refreshed every frame
  float AnimationSpeed = 1;
  bool OnAnimationEvent = false;
  int32_t UsingType = 0;   // animation kind
  bool HoldFire = true;
  float FireRate = 0.09f;  // least seconds between shots
  uint8_t Spread = 20;     // spread of the rays
  uint8_t Damage = 10;     // damage per ray
  float Force = 10;
  Vec2 KickPower{0, 0};    // recoil per shot
  Vec3 AimPosition{-0.082f, 0.06f, 0};
  uint8_t MaxPenetrate = 1;  // most objects one ray hits
  float Distance = 100;    // ray length
  std::string SoundFire;   // clip names
  std::string SoundReload;
  std::string SoundReloadComplete;
  std::vector<std::string> DamageSound;  // the holder's hit sounds while this view is held
  Ref<GameObject> MuzzleFX;      // flash template, per shot
  Ref<GameObject> MuzzlePoint;   // where the flash appears
  Ref<GameObject> ProjectileFX;  // tracer template, per ray; it only shows the shot
  float panicfire = 0;
  float PanicFireMult = 0.1f;
  float FOVZoom = 65;        // field of view while aiming
  float SpreadZoomMult = 1;  // spread factor while aiming with a view that hides itself
  bool HideWhenZoom = false;
  float animationSpeedTemp = 1;
  bool reloading = false;
  float spreadmult = 1;

 private:
  // The time the reload step in progress completes; below 0 none is due.
  double reloadDue_ = -1;
};

}  // namespace morkel
