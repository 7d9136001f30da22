// fps_weapon_equipment.cpp: the weapon in the hands: the trigger and its fire rate, the shot (a round,
// the sound, the flash, the tracers, the recoil and the damage command), aiming, reloading from the
// inventory step by step, and the per-frame bookkeeping that writes the rounds into the bound slot.
//
// Only the shooter's machine runs any of this. The server receives the shot's origin, direction,
// catalogue index and seed, and every machine traces the same rays from the catalogue template.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/items/fps_item_equipment.h"
#include "game/items/item_collector.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace morkel {

namespace {
constexpr float kPanicFireFloor = 0.01f;
constexpr float kPanicFireDecay = 5;
}  // namespace

void FPSWeaponEquipment::Start() {
  character = FindHolderCharacter(*this, true);
  fpsController = FindHolderController(*this);
  audioSource = GetComponent<AudioSource>();
  timeTemp = Time::Now();
  reloading = false;
  if (CharacterSystem* holder = character.Get()) holder->DamageSound = DamageSound;
  if (FPSController* controller = fpsController.Get()) {
    controller->zooming = false;
    controller->aimPosition = Vector3::zero;
  }
  Hide(true);
  animationSpeedTemp = 1;
}

void FPSWeaponEquipment::Trigger() {
  if (character && fpsController && TriggerDue(HoldFire, OnFire1, timeTemp, FireRate)) Shoot();
  OnFire1 = true;
}

void FPSWeaponEquipment::Shoot() {
  if (Ammo <= 0 && !InfinityAmmo) return;
  // No animator raises the fire clip's event, so the action runs at once either way.
  OnAction();
  if (CharacterSystem* holder = character.Get()) holder->AttackAnimation(UsingType);
}

void FPSWeaponEquipment::OnAction() {
  if (!InfinityAmmo) {
    if (Ammo <= 0) return;
    --Ammo;
  }
  PlayOnce(audioSource.Get(), SoundFire);
  if (BulletNum == 0) BulletNum = 1;
  const uint8_t spread = ToByte(static_cast<float>(Spread) * spreadmult);
  const uint8_t seed = ToByte(Random::Current().Range(0.0f, 255.0f * spreadmult));

  // The flash appears at the view's muzzle (its own origin when it has none); a view that is not
  // drawn (scale zero, as in the third-person view) flashes at the held model's effect point. The
  // authored muzzle is kept: a later shot in the first-person view flashes at the gun again.
  Transform* muzzle = MuzzlePoint ? &MuzzlePoint->GetTransform() : &GetTransform();
  if (GetTransform().LocalScale() == Vector3::zero) {
    CharacterInventory* inventory = InventoryOf(character.Get());
    ItemEquipment* held = inventory ? inventory->TDEquipment.Get() : nullptr;
    if (held && held->EffectPoint) muzzle = &held->EffectPoint->GetTransform();
  }
  if (GameObject* flash = MuzzleFX.Get()) {
    GameObject& copy = Instantiate(*flash, muzzle->Position(), muzzle->Rotation(), &muzzle->GetGameObject());
    Destroy(&copy, kMuzzleFXLifeTime);
  }

  CharacterSystem* holder = character.Get();
  FPSController* controller = fpsController.Get();
  Transform* pointer = RayPointerOf(holder, controller);
  if (pointer) {
    const int range = spread;
    for (int ray = 0; ray < BulletNum; ++ray) {
      Random& random = Random::Current();
      const Vec3 offset(static_cast<float>(random.Range(-range, range)), static_cast<float>(random.Range(-range, range)),
                        static_cast<float>(random.Range(-range, range)));
      const Vec3 direction = pointer->Forward() + offset * kSpreadUnit * spreadmult;
      if (GameObject* tracer = ProjectileFX.Get()) {
        GameObject& copy = Instantiate(*tracer, pointer->Position() + direction * kTracerLead, LookRotation(direction));
        Destroy(&copy, kProjectileFXLifeTime);
      }
    }
  }
  if (controller) controller->Kick(KickPower);
  Transform* origin = ShotOriginOf(holder, controller);
  if (holder && origin && pointer) holder->DoDamageByItemIndex(origin->Position(), pointer->Forward(), ItemIndex, seed);
}

void FPSWeaponEquipment::Trigger2() {
  if (FPSController* controller = fpsController.Get()) controller->Zoom(FOVZoom, AimPosition);
  OnFire2 = true;
}

// A reload that stops before it starts also ends the one in progress: otherwise a step-by-step reload
// that used up the inventory would leave the flag set and the automatic reload off.
void FPSWeaponEquipment::Reload() {
  const bool countsReserve = ItemUsed && !InfinityAmmo;
  if (Ammo >= AmmoMax || (countsReserve && Ammo <= 0 && AmmoHave < 1)) {
    reloading = false;
    return;
  }
  if (!reloading) PlayOnce(audioSource.Get(), SoundReload);
  CharacterInventory* inventory = InventoryOf(character.Get());
  if (countsReserve && inventory && inventory->GetItemNum(ItemUsed.Get()) <= 0) {
    reloading = false;
    return;
  }
  reloading = true;
  reloadDue_ = Time::Now() + ClipLength(SoundReload, kDefaultReloadTime);
}

void FPSWeaponEquipment::ReloadComplete() {
  reloadDue_ = -1;
  int32_t loaded = std::min(AmmoMax - Ammo, ClipSize);
  CharacterInventory* inventory = InventoryOf(character.Get());
  if (inventory && ItemUsed && !InfinityAmmo) {
    if (AmmoHave <= 0) {
      reloading = false;
      return;
    }
    loaded = std::min(loaded, AmmoHave);
    if (loaded > 0) inventory->RemoveItem(ItemUsed.Get(), loaded);
    AmmoHave = inventory->GetItemNum(ItemUsed.Get());
  }
  Ammo += std::max(loaded, 0);
  if (Ammo < AmmoMax) {
    Reload();
  } else {
    reloading = false;
  }
  PlayOnce(audioSource.Get(), SoundReloadComplete);
}

void FPSWeaponEquipment::Update() {
  if (reloading && reloadDue_ >= 0 && Time::Now() >= reloadDue_) ReloadComplete();
  if (!reloading && Ammo <= 0) Reload();
  Hide(true);
  spreadmult = 1;
  if (FPSController* controller = fpsController.Get()) {
    if (FPSCamera* rig = controller->Rig()) rig->hideWhenScoping = HideWhenZoom;
    if (HideWhenZoom && controller->zooming) {
      Hide(false);
      spreadmult = SpreadZoomMult;
    }
  }
  if (panicfire < kPanicFireFloor) panicfire = 0;
  panicfire += static_cast<float>(Time::DeltaTime()) * (0 - panicfire) * kPanicFireDecay;
  CharacterInventory* inventory = InventoryOf(character.Get());
  if (inventory && ItemUsed) AmmoHave = inventory->GetItemNum(ItemUsed.Get());
  if (CollectorSlot) CollectorSlot->NumTag = Ammo;
  Info = InfinityAmmo ? "Infinity" : std::to_string(Ammo) + "/" + std::to_string(AmmoHave);
}

}  // namespace morkel
