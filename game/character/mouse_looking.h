// mouse_looking.h: a standalone mouse look for objects other than player characters (a turret, a
// scope): it turns its object by the mouse axes on top of its rest orientation, with optional hand-shake
// noise that holding the breath scales down, and a pitch kick of a stun that fades out.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class MouseLooking : public Component {
  MORKEL_COMPONENT(MouseLooking, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Freezes a rigid body's rotation and takes the rest orientation.
  void Start() override;
  void Update() override;

  // The target factor of the noise (1 normal, lower while the breath is held).
  void Holdbreath(float val) { breathHolderValtarget = val; }
  void Stun(float val) { stunY = val; }

  float sensitivityX = 15;  // degrees per input unit, both axes
  float sensitivityY = 15;  // follows sensitivityX every frame
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float delayMouse = 3;  // the view closes 1 / delayMouse of the gap to its target each frame
  float noiseX = 0.1f;
  float noiseY = 0.1f;
  bool Noise = false;
  float rotationX = 0;
  float rotationY = 0;
  float rotationXtemp = 0;
  float rotationYtemp = 0;
  Quat originalRotation = morkel::Identity();
  float noisedeltaX = 0;
  float noisedeltaY = 0;
  float stunY = 0;
  float breathHolderValtarget = 1;
  float breathHolderVal = 1;
};

}  // namespace morkel
