// mobile_controller.h: the touch control of a playing scene. Once a real touch has been seen on this
// machine, it shows the on-screen controls exactly while a local playing character exists, keeps that
// character's keyboard controller disabled, and drives its first-person control from the on-screen
// joystick layer: "Horizontal"/"Vertical" walk, "Jump" jumps, "Touch X"/"Touch Y" look, "Touch Fire1"
// (held) and "Fire2" (pressed) fire, "Fire3" leaves a vehicle and interacts, "Submit" reloads. Before any touch it keeps the
// controls hidden and does nothing else, so a keyboard-and-mouse machine never changes mode.
//
// Touch control, once in use, stays in use: the pointer is freed and stays free, and look input is
// accepted without it.
#pragma once

#include "runtime/core/core.h"

#include <vector>

namespace morkel {

class FPSController;

class MobileController : public Component {
  MORKEL_COMPONENT(MobileController, Component)
  MORKEL_EXECUTION_ORDER(-10)
 public:
  void VisitFields(FieldVisitor& v) override { v.Field("controls", controls); }
  // With no controls given, takes every direct child of its object, in child order.
  void Start() override;
  void Update() override;

  // Every object of `controls` active or inactive.
  void SetVisible(bool visible);
  // For on-screen buttons: forwarded to the local playing character's control, when there is one.
  void SwithView();
  void SwithSideView();

  std::vector<Ref<GameObject>> controls;

 private:
  static FPSController* PlayingControl();
};

}  // namespace morkel
