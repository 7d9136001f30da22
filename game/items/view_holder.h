// view_holder.h: what the item views and held models share: finding the character that holds them,
// the fire-rate rule of a trigger, the camera ray the hands aim along, one-shot sounds and the
// truncation of a float into a byte.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <string>

namespace morkel {

class AudioSource;
class CharacterInventory;
class CharacterSystem;
class FPSController;

// The character on the root of `component`'s hierarchy; with `searchBelow`, when the root has none,
// the first one among the root's descendants. nullptr when there is none.
CharacterSystem* FindHolderCharacter(const Component& component, bool searchBelow);
// The first-person control found the same way (root first, then the root's descendants).
FPSController* FindHolderController(const Component& component);
// The holder's inventory, or nullptr.
CharacterInventory* InventoryOf(CharacterSystem* character);

// The trigger rule every hand action follows. With `holdFire`, or when the input was not held in the
// previous call (`heldBefore` false), an action is due when now > `timeTemp` + `fireRate`; then
// `timeTemp` := now and true. So a view without HoldFire acts once per press, and one with it at most
// once every `fireRate` seconds and never twice in one frame.
bool TriggerDue(bool holdFire, bool heldBefore, double& timeTemp, float fireRate);

// The camera ray the hands aim along: the first-person rig's ray pointer, else the inventory's
// Pointer; nullptr when neither exists.
Transform* RayPointerOf(CharacterSystem* character, FPSController* controller);
// Where a shot starts: the rig's main camera, else the ray pointer; nullptr when neither exists.
Transform* ShotOriginOf(CharacterSystem* character, FPSController* controller);

// Plays the generated or file clip `clip` once on `source` when both exist and the source is enabled.
void PlayOnce(AudioSource* source, const std::string& clip);
// The length of clip `clip` in seconds; `otherwise` when it has no clip.
double ClipLength(const std::string& clip, double otherwise);

// `value` truncated toward zero and held to [0, 255] (through a wide integer: a float that overflows
// a byte is undefined, and not every sanitizer reports it); NaN gives 0.
uint8_t ToByte(float value);

}  // namespace morkel
