// raycast.h: automatic fire at shooting-range targets (for touch play): every frame a ray along the
// view's camera, rangetiro long, that meets an object tagged "Atirar" presses the first-person
// controller's trigger; one that meets anything else releases a trigger this component pressed (the
// player's own fire is left alone); a ray that meets nothing leaves the trigger as it is.
//
// Only a view whose camera is on (the local player's) looks; the character's own colliders are seen
// through.
#pragma once

#include "runtime/core/core.h"
#include "runtime/physics/physics_types.h"

namespace morkel {

class Camera;
class FPSController;

class Raycast : public Component {
  MORKEL_COMPONENT(Raycast, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;   // looks up "Barra" and the controller when not given
  void Update() override;

  // One look: the ray, then the trigger.
  void Look();

  Ref<GameObject> Barra;  // the scene object named "Barra"
  Ref<morkel::Camera> Camera;  // the view whose forward ray is tested; the one on this object when not given
  RaycastHit Hit;
  RaycastHit HitPick;
  float rangetiro = 100;
  float rangepick = 2.5f;
  float Tempo = 0;
  float TempoTotal = 1.5f;
  Ref<FPSController> fpsControle;

  static constexpr const char* kTargetTag = "Atirar";

 private:
  bool pressed_ = false;  // the trigger is held by this component
};

}  // namespace morkel
