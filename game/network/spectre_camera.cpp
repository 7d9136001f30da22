// spectre_camera.cpp: the spectator camera.
#include "game/network/spectre_camera.h"

#include "runtime/audio/audio.h"
#include "runtime/render/camera.h"

namespace morkel {

// Keeps the camera at PositionOffset from its target, turning it gradually while the position
// follows at once. Without a LookAtObject, Update leaves the camera where it is.
MORKEL_REGISTER_COMPONENT(SpectreCamera);

void SpectreCamera::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("PositionOffset", PositionOffset);
  v.Field("LookAtObject", LookAtObject);
}

void SpectreCamera::Start() {
  LookAtPosition = GetTransform().Forward() * 10.0f;
  audioList = GetComponent<AudioListener>();
}

// Picture and sound switch together, so the listener is not left on while the camera is off.
void SpectreCamera::Active(bool active) {
  if (Camera* camera = GetComponent<Camera>()) camera->SetEnabled(active);
  if (audioList) audioList->SetEnabled(active);
}

void SpectreCamera::Update() {
  lookAtSomething = false;
  // A ragdoll left by the death takes over from the object once bodies fall as ragdolls.
  if (GameObject* object = LookAtObject.Get()) {
    lookAtSomething = true;
    if (!useragdoll) LookAtPosition = object->GetTransform().Position();
  }
  if (!lookAtSomething) return;
  Transform& transform = GetTransform();
  Vec3 toTarget = LookAtPosition - transform.Position();
  // A target at the camera's own position gives no direction to turn to, so the rotation is kept
  // for that frame.
  if (SqrMagnitude(toTarget) > 1e-12f)
    transform.SetRotation(Slerp(transform.Rotation(), LookRotation(toTarget), Time::DeltaTime() * kTurnRate));
  transform.SetPosition(LookAtPosition + PositionOffset);
}

}  // namespace morkel
