// fps_input_controller.cpp: keyboard, mouse and buttons into the first-person control.
#include "game/character/fps_input_controller.h"

#include "game/character/fps_controller.h"
#include "game/character/mouse_lock.h"
#include "game/character/player_view.h"
#include "game/core/morkel.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/ui/canvas.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(FPSInputController);
MORKEL_NET_TABLE(FPSInputController);

void FPSInputController::Start() {
  fpsControl = GetComponent<FPSController>();
  if (IsLocalPlayer()) MouseLock::SetMouseLocked(true);
}

void FPSInputController::OnStartLocalPlayer() { MouseLock::SetMouseLocked(true); }

void FPSInputController::Update() {
  FPSController* control = fpsControl.Get();
  if (!IsLocalPlayer() || !control) return;
  Runtime& runtime = Runtime::Current();
  const Input& input = runtime.GetInput();
  // While a text field has the keys, typing moves nobody and presses nothing.
  if (TextFieldHasFocus(runtime)) {
    control->MoveCommand(Vec3(0, 0, 0), false);
    control->Sprint(false);
    control->Checking();
    return;
  }

  control->MoveCommand(Vec3(input.GetAxis("Horizontal"), 0, input.GetAxis("Vertical")), input.GetButton("Jump"));
  if (input.GetKeyDown(KeyCode::C)) control->Sit();
  // F leaves a vehicle here and interacts below: seated, the server ignores that interaction.
  if (input.GetKeyDown(KeyCode::F)) control->OutVehicle();
  control->Sprint(input.GetKey(KeyCode::LeftShift));
  if (MouseLock::mouseLocked()) {
    control->mouseDirection = Vec2(input.GetAxis("Mouse X"), input.GetAxis("Mouse Y"));
    control->Trigger1(input.GetButton("Fire1"));
    control->Trigger2(input.GetButtonDown("Fire2"));
  }
  if (input.GetKeyDown(KeyCode::F)) control->Interactive();
  PlayerView* view = control->PlayerView.Get();
  if (input.GetKeyDown(KeyCode::V) && view) view->SwithView();
  if (input.GetKeyDown(KeyCode::B) && view) view->SwithViewSide();
  if (input.GetKeyDown(KeyCode::R)) control->Reload();
  // Keys 1 to 9 belong to the HUD's shortcut slots (DropShortcut), the one handler of each.
  // With the pointer free the wheel scrolls the inventory's grids instead.
  if (float scroll = input.MouseScroll(); scroll != 0 && MouseLock::mouseLocked()) control->CycleHeldItem(scroll > 0 ? 1 : -1);
  if (input.GetKeyDown(KeyCode::G)) control->DropHeldItem();
  if (input.GetKeyDown(KeyCode::Q))
    if (PlayerHUDCanvas* hud = Morkel::Hud()) MouseLock::SetMouseLocked(!hud->TogglePanelByName("Craft"));
  control->Checking();
}

}  // namespace morkel
