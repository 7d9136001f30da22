// character_animation.h: bends a character's upper body to follow where its camera looks up and down,
// on every machine. The owner bends its own from its camera rig's pitch and sends that pitch to the
// server (CmdCameraUpdate, channel 1, at most the character's sending rate); the server's synchronized
// copy reaches the other machines, which ease their bend towards it (30 × frame time). The bend is set
// on the joint `UpperChest` (our models' Torso) in the animator's joint pass.
//
// The bend's target: Euler angles `Offset`, with the component on `Axis` replaced by
// pitch × `Speed` + that component of `Offset`. The pitch is the rig's Euler x angle taken in
// -180 … 180, plus the body state's UpperChestOffset.
//
// Wire: state cameraRotationSync (float, dirty bit 0; a pose: unreliable in an update of its own, not
// sent back to the owner). Calls: CmdCameraUpdate(camRotaion float,
// -360 … 360) on channel 1.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <string>

namespace morkel {

class Animator;
class CharacterSystem;

enum class BlendAxis : int32_t { X = 0, Y = 1, Z = 2 };

class CharacterAnimation : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterAnimation, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterAnimation)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;

  // The server takes the owner's pitch.
  void CmdCameraUpdate(float camRotaion);
  void SetCameraRotationSync(float value) { SetSyncVar(&CharacterAnimation::cameraRotationSync, value); }

  // The bend for a pitch of `pitch` degrees (the Euler angles of `Offset`, `Axis` following the pitch).
  Quat BendFor(float pitch) const;

  static constexpr float kRemoteFollowRate = 30;
  static constexpr float kResendAngle = 0.25f;     // degrees of pitch worth an update
  static constexpr double kRefreshSeconds = 5.0;  // the same pitch again at most this often

  Ref<Animator> animator;
  std::string UpperChest = "Torso";
  Ref<GameObject> headCamera;
  Quat UpperBodyRotation = Quat(0, 0, 0, 0);
  BlendAxis Axis = BlendAxis::Z;
  Vec3 Offset{0, 0, 0};
  float Speed = -1;
  Ref<CharacterSystem> character;
  float cameraRotationSync = 0;
  double timeTmpsending = 0;
  float pitchSent = 0;  // the pitch of the last update
};

}  // namespace morkel
