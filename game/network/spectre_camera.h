// spectre_camera.h: the spectator camera that looks at the local player's body while it is dead.
// It turns towards LookAtPosition (a rotation blend of deltaTime x 10 per frame, clamped to reach the
// target at most) and stands at LookAtPosition + PositionOffset.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class AudioListener;

class SpectreCamera : public Component {
  MORKEL_COMPONENT(SpectreCamera, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Switches the camera (and its audio listener, when it has one) on or off.
  void Active(bool active);
  void LookingAt(Vec3 position) { LookAtPosition = position; }
  void LookingAtObject(GameObject* object) { LookAtObject = object; }

  static constexpr float kTurnRate = 10;

  Vec3 LookAtPosition{0, 0, 0};
  Vec3 PositionOffset{0, 2, 3};
  Ref<GameObject> LookAtObject;
  bool useragdoll = false;
  bool lookAtSomething = false;
  Ref<AudioListener> audioList;
};

}  // namespace morkel
