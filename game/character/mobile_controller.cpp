// mobile_controller.cpp: the on-screen joystick layer into the local player's first-person control.
#include "game/character/mobile_controller.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/character/fps_input_controller.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/network/player_manager.h"
#include "runtime/input/input.h"

namespace morkel {

// Polls the joystick layer every frame and turns it into calls on the local character's
// first-person control. The character is looked up afresh from the player manager each time, so a
// change of character needs no rebinding here. Update first settles visibility, then silences the
// keyboard controller, then switches the pointer mode, and only then passes on input.
MORKEL_REGISTER_COMPONENT(MobileController, Receive("SwithView", &MobileController::SwithView),
                          Receive("SwithSideView", &MobileController::SwithSideView));

void MobileController::Start() {
  if (!controls.empty()) return;
  for (const auto& child : GetGameObject().Children()) controls.emplace_back(child.get());
}

void MobileController::SetVisible(bool visible) {
  // Only the listed objects are switched, not the object holding this component; entries whose
  // object is gone are skipped.
  for (const Ref<GameObject>& control : controls)
    if (GameObject* object = control.Get()) object->SetActive(visible);
}

// Null when the player manager, the playing character or its first-person control is missing, so
// callers test just this one result.
FPSController* MobileController::PlayingControl() {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* playing = players ? players->PlayingCharacter.Get() : nullptr;
  return playing ? playing->GetComponent<FPSController>() : nullptr;
}

void MobileController::SwithView() {
  if (FPSController* control = PlayingControl()) control->SwithView();
}

void MobileController::SwithSideView() {
  if (FPSController* control = PlayingControl()) control->SwithSideView();
}

void MobileController::Update() {
  Input& input = Runtime::Current().GetInput();
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* playing = players ? players->PlayingCharacter.Get() : nullptr;
  if (!input.TouchSeen() || !playing) {
    SetVisible(false);
    return;
  }
  SetVisible(true);
  // Repeated every frame, so a newly assigned character is covered too, and done before the
  // control check, so it also holds for a character without an FPSController.
  if (auto* keyboard = playing->GetComponent<FPSInputController>()) keyboard->SetEnabled(false);
  FPSController* control = playing->GetComponent<FPSController>();
  if (!control) return;

  // The flag makes this a one-time switch. It is set before the pointer call because
  // SetMouseLocked consults it.
  if (!MouseLock::IsMobileControl()) {
    MouseLock::SetIsMobileControl(true);
    MouseLock::SetMouseLocked(false);  // under touch control this frees the pointer for good
  }
  const InputLayer& stick = input.Joystick();
  // The stick's vertical axis goes into z, the forward direction; y stays 0 because jumping is a
  // separate argument.
  control->MoveCommand(Vec3(stick.GetAxis("Horizontal"), 0, stick.GetAxis("Vertical")), stick.GetButton("Jump"));
  control->mouseDirection = Vec2(stick.GetAxis("Touch X"), stick.GetAxis("Touch Y"));
  // Passed on every frame, released state included, so the control also learns when firing stops.
  control->Trigger1(stick.GetButton("Touch Fire1"));
  control->Trigger2(stick.GetButtonDown("Fire2"));
  if (stick.GetButtonDown("Fire3")) {
    // One press does both, leaving the vehicle before interacting.
    control->OutVehicle();
    control->Interactive();
  }
  if (stick.GetButtonDown("Submit")) control->Reload();
  control->Checking();
}

}  // namespace morkel
