// character_animation.cpp: the upper-body bend, its pitch on the wire and the joint pass.
#include "game/character/character_animation.h"

#include "game/character/character_kind_steps.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "runtime/anim/anim.h"

#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(CharacterAnimation);

// A finite pitch outside -360 … 360 is refused: the sent angle carries the body state's offset, so it
// is not held to the view's own limits.
MORKEL_NET_TABLE(CharacterAnimation,
    NetSync("cameraRotationSync", &CharacterAnimation::cameraRotationSync).Pose().OwnerMoves(),
    NetCommand("CmdCameraUpdate", &CharacterAnimation::CmdCameraUpdate, "camRotaion").Channel(1)
        .Range("camRotaion", -360, 360));

void CharacterAnimation::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("UpperChest", UpperChest);
  v.Field("headCamera", headCamera);
  int32_t axis = static_cast<int32_t>(Axis);
  v.Field("Axis", axis);
  Axis = static_cast<BlendAxis>(Clamp(axis, 0, 2));
  v.Field("Offset", Offset);
  v.Field("Speed", Speed);
}

void CharacterAnimation::Start() {
  character = GetComponent<CharacterSystem>();
  if (character) animator = character_kinds::FindAnimator(*character.Get());
  if (!headCamera)
    if (FPSCamera* rig = GetComponentInChildren<FPSCamera>(true)) headCamera = &rig->GetGameObject();
}

Quat CharacterAnimation::BendFor(float pitch) const {
  Vec3 angles = Offset;
  int axis = static_cast<int>(Axis);
  angles[axis] = pitch * Speed + Offset[axis];
  return Euler(angles);
}

void CharacterAnimation::Update() {
  CharacterSystem* self = character.Get();
  if (!animator || !self) return;
  if (self->IsMine) {
    float pitch = 0;
    if (GameObject* rig = headCamera.Get()) pitch = DeltaAngle(0, EulerAngles(rig->GetTransform().LocalRotation()).x);
    if (self->MovementIndex < self->MovementPreset.size()) pitch += self->MovementPreset[self->MovementIndex].UpperChestOffset;
    UpperBodyRotation = BendFor(pitch);
    // At the sending rate while the pitch changes; a pitch held still goes again every few seconds, so a
    // lost last update (the channel is unreliable) is put right without a stream of repeats.
    double now = Time::Now();
    bool changed = std::abs(DeltaAngle(pitchSent, pitch)) > kResendAngle;
    if (now > timeTmpsending + 1.0 / self->currentSendingRate && (changed || now > timeTmpsending + kRefreshSeconds)) {
      CallCommand(&CharacterAnimation::CmdCameraUpdate, pitch);
      timeTmpsending = now;
      pitchSent = pitch;
    }
    return;
  }
  // Built from Offset alone, as the owner does: the current bend never feeds back into the target.
  Quat target = BendFor(cameraRotationSync);
  float t = Clamp01(kRemoteFollowRate * static_cast<float>(Time::DeltaTime()));
  bool unset = glm::dot(UpperBodyRotation, UpperBodyRotation) < 1e-6f;
  UpperBodyRotation = unset ? target : Lerp(UpperBodyRotation, target, t);
}

void CharacterAnimation::CmdCameraUpdate(float camRotaion) { SetCameraRotationSync(camRotaion); }

void CharacterAnimation::OnAnimatorIK(int) {
  Animator* a = animator.Get();
  if (!a || glm::dot(UpperBodyRotation, UpperBodyRotation) < 1e-6f) return;
  a->SetBoneLocalRotation(UpperChest, UpperBodyRotation);
}

}  // namespace morkel
