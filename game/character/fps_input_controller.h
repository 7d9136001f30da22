// fps_input_controller.h: drives a player character's first-person control from keyboard, mouse and
// buttons. It sits on every player character but acts only on the machine whose local player the
// character is (as the networking layer reports it); it has no synchronized state. Its frame step runs
// before the control's own, so the look and move input of a frame takes effect in that frame.
//
// Bindings: axes "Horizontal"/"Vertical" walk, button "Jump" jumps, C changes the body state, left
// Shift sprints; while the pointer is captured "Mouse X"/"Mouse Y" look, "Fire1" (held) and "Fire2"
// (pressed) fire; F leaves a vehicle and interacts, V switches first/third person, B the third-person side, R reloads;
// keys 1-9 equip the item bound to shortcuts 0-8, the mouse wheel takes the next (away from the user)
// or previous item into the hands, G drops the item in the hands, Q opens and closes the HUD's crafting
// panel ("Craft").
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

namespace morkel {

class FPSController;

class FPSInputController : public NetworkBehaviour {
  MORKEL_COMPONENT(FPSInputController, NetworkBehaviour)
  MORKEL_NETWORKED(FPSInputController)
  MORKEL_EXECUTION_ORDER(-10)
 public:
  void VisitFields(FieldVisitor& v) override { v.Field("fpsControl", fpsControl); }
  // Finds the control; captures the pointer when this is the local player's character.
  void Start() override;
  // Captures the pointer when the character becomes this machine's player later.
  void OnStartLocalPlayer() override;
  void Update() override;

  Ref<FPSController> fpsControl;
};

}  // namespace morkel
