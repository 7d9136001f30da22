// wheel_alignment.h: a visible wheel that follows its wheel collider: it stands where the spring puts
// it, turns with the steering, spins with the wheel, and leaves skid marks while the wheel slips
// sideways more than 10 degrees. A mark lives kSkidLife seconds, and at most one is laid per
// kSkidSpacing metres of the wheel's travel.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class WheelCollider;

class WheelAlignment : public Component {
  MORKEL_COMPONENT(WheelAlignment, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Update() override;

  Ref<WheelCollider> CorrespondingCollider;
  Ref<GameObject> SlipPrefab;
  float RotationValue = 0;

  static constexpr float kSkidSlip = 10;
  static constexpr double kSkidLife = 4;
  static constexpr float kSkidSpacing = 0.3f;

 private:
  Transient<Vec3> lastMark_;
  Transient<bool> marked_;
};

}  // namespace morkel
