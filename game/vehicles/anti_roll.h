// anti_roll.h: the anti-roll bar of one axle: every physics step the difference of the two springs'
// travel pushes the body down on the compressed side's opposite and up on the other, so the car leans
// less in turns and does not roll over. A suspension travel of 0 gives no force.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class WheelCollider;

class AntiRoll : public Component {
  MORKEL_COMPONENT(AntiRoll, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void FixedUpdate() override;
  // The travel of a wheel's spring: 0 fully compressed, 1 fully extended or in the air (also for a
  // spring without travel).
  static float Travel(const WheelCollider& wheel);

  Ref<WheelCollider> WheelL;
  Ref<WheelCollider> WheelR;
  float antiRoll = 5000;
};

}  // namespace morkel
