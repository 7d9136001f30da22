// view_holder.cpp: finding the holder of a view, the trigger rule, the aim ray, sounds and bytes.
#include "game/items/view_holder.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "runtime/audio/audio.h"
#include "runtime/render/render.h"

#include <cmath>

namespace morkel {

namespace {

// Finds, from a component anywhere in a hierarchy, the character or controller at its root, and
// derives from these the inventory, the aim ray and the origin of a shot. The functions keep no
// state of their own: the trigger's clock lives in the caller's variable. Absent holders, rigs and
// clips are passed along as null or a fallback value, so callers can chain the lookups.
template <class T>
T* FindOnRoot(const Component& component, bool searchBelow) {
  GameObject& root = component.GetTransform().Root().GetGameObject();
  if (T* found = root.GetComponent<T>()) return found;
  return searchBelow ? root.GetComponentInChildren<T>(true) : nullptr;
}

}  // namespace

CharacterSystem* FindHolderCharacter(const Component& component, bool searchBelow) {
  return FindOnRoot<CharacterSystem>(component, searchBelow);
}

FPSController* FindHolderController(const Component& component) {
  return FindOnRoot<FPSController>(component, true);
}

CharacterInventory* InventoryOf(CharacterSystem* character) {
  return character ? character->inventory.Get() : nullptr;
}

bool TriggerDue(bool holdFire, bool heldBefore, double& timeTemp, float fireRate) {
  // A press still held from the previous call is refused before the clock is touched, so timeTemp
  // keeps the time of the last real action.
  if (!holdFire && heldBefore) return false;
  const double now = Time::Now();
  // The comparison is strict: with timeTemp 10 and fireRate 0.5, a call at 10.5 is refused and one
  // at 10.51 acts. With fireRate 0 it still refuses a second call at the same time.
  if (!(now > timeTemp + fireRate)) return false;
  timeTemp = now;
  return true;
}

Transform* RayPointerOf(CharacterSystem* character, FPSController* controller) {
  if (FPSCamera* rig = controller ? controller->Rig() : nullptr)
    if (GameObject* pointer = rig->RayPointer.Get()) return &pointer->GetTransform();
  if (CharacterInventory* inventory = InventoryOf(character))
    if (GameObject* pointer = inventory->Pointer.Get()) return &pointer->GetTransform();
  return nullptr;
}

Transform* ShotOriginOf(CharacterSystem* character, FPSController* controller) {
  if (FPSCamera* rig = controller ? controller->Rig() : nullptr)
    if (Camera* camera = rig->MainCamera.Get()) return &camera->GetTransform();
  // RayPointerOf looks at the rig again, so a rig without a main camera can still supply its ray
  // pointer before the inventory is tried.
  return RayPointerOf(character, controller);
}

void PlayOnce(AudioSource* source, const std::string& clip) {
  if (!source || clip.empty() || !source->Enabled()) return;
  if (std::shared_ptr<AudioClip> found = AudioClip::Find(clip)) source->PlayOneShot(found);
}

double ClipLength(const std::string& clip, double otherwise) {
  if (clip.empty()) return otherwise;
  std::shared_ptr<AudioClip> found = AudioClip::Find(clip);
  return found ? found->Length() : otherwise;
}

uint8_t ToByte(float value) {
  if (!(value > 0)) return 0;  // also NaN
  // Testing before the cast holds infinity to 255 too; only values between 0 and 255 are
  // converted, so 254.9 gives 254.
  if (value >= 255) return 255;
  return static_cast<uint8_t>(static_cast<int64_t>(value));
}

}  // namespace morkel
