// mouse_looking.cpp: the standalone mouse look with noise, breath holding and stun.
#include "game/character/mouse_looking.h"

#include "game/character/fps_controller.h"
#include "runtime/input/input.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel {

// Turns mouse input into a rotation in two stages: input and noise move the target angles
// rotationXtemp and rotationYtemp, and rotationX and rotationY then close in on them. The result
// is rebuilt each frame from the orientation taken in Start, so Start has to run first. Holdbreath
// and Stun only store values, which Update eases by a fixed fraction per frame.
MORKEL_REGISTER_COMPONENT(MouseLooking, Receive("Holdbreath", &MouseLooking::Holdbreath),
                          Receive("Stun", &MouseLooking::Stun));

void MouseLooking::VisitFields(FieldVisitor& v) {
  v.Field("sensitivityX", sensitivityX);
  v.Field("sensitivityY", sensitivityY);
  v.Field("minimumX", minimumX);
  v.Field("maximumX", maximumX);
  v.Field("minimumY", minimumY);
  v.Field("maximumY", maximumY);
  v.Field("delayMouse", delayMouse);
  v.Field("noiseX", noiseX);
  v.Field("noiseY", noiseY);
  v.Field("Noise", Noise);
  v.Field("rotationX", rotationX);
  v.Field("rotationY", rotationY);
  v.Field("rotationXtemp", rotationXtemp);
  v.Field("rotationYtemp", rotationYtemp);
  v.Field("originalRotation", originalRotation);
  v.Field("noisedeltaX", noisedeltaX);
  v.Field("noisedeltaY", noisedeltaY);
  v.Field("stunY", stunY);
  v.Field("breathHolderValtarget", breathHolderValtarget);
  v.Field("breathHolderVal", breathHolderVal);
}

void MouseLooking::Start() {
  if (auto* body = GetComponent<Rigidbody>()) body->SetFreezeRotation(true);
  originalRotation = GetTransform().LocalRotation();
}

void MouseLooking::Update() {
  // Keeps 19/20 of the kick each frame: 10 becomes 9.5, then 9.025.
  stunY -= stunY / 20;
  sensitivityY = sensitivityX;

  if (Noise) {
    auto time = static_cast<float>(Time::Now());
    Random& random = Random::Current();
    auto r1 = static_cast<float>(random.Range(-10, 10));
    auto r2 = static_cast<float>(random.Range(-10, 10));
    // Moves 1/100 of the way to a new random target each frame, which smooths the jumps. With
    // noiseX at 0.1 the target stays within 0.1 * 10 / 5 = 0.2 either way.
    noisedeltaX += (noiseX * std::cos(time) * r1 / 5 - noisedeltaX) / 100;
    noisedeltaY += (noiseY * std::sin(time) * r2 / 5 - noisedeltaY) / 100;
  } else {
    noisedeltaX = noisedeltaY = 0;
  }

  const Input& input = Runtime::Current().GetInput();
  rotationXtemp += input.GetAxis("Mouse X") * sensitivityX + noisedeltaX * breathHolderVal;
  rotationYtemp += input.GetAxis("Mouse Y") * sensitivityY + noisedeltaY * breathHolderVal;
  // With delayMouse 3 and a target of 9, the angle goes 0, 3, 5 and so on. A value of 1 follows at
  // once; 0 would divide by zero.
  rotationX += (rotationXtemp - rotationX) / delayMouse;
  rotationY += (rotationYtemp - rotationY) / delayMouse;
  // A full turn looks the same as 0. Angle and target are reset together, otherwise the old target
  // would pull the view round again.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;

  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // The pitch target is clamped as well, so pushing past the limit stores no excess that must be
  // undone before the view moves back.
  rotationYtemp = ClampAngle(rotationYtemp, minimumY, maximumY);

  // The stun is added after clamping, so a kick can carry the pitch beyond its limits for a while.
  GetTransform().SetLocalRotation(originalRotation * AngleAxis(rotationX, Vector3::up) *
                                  AngleAxis(rotationY + stunY, Vector3::left));
  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10;
}

}  // namespace morkel
