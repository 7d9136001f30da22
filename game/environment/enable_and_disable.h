// enable_and_disable.h: hides the on-screen touch controls (Freak) while any of six screens is open,
// and shows them again when the last one closes. A screen counts as open while its own active flag is
// set. When Freak is not given, the scene object named "Controles-Mobile" is taken, looked for at most
// once a second while there is none; without it nothing happens.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class EnableAndDisable : public Component {
  MORKEL_COMPONENT(EnableAndDisable, Component)
 public:
  static constexpr const char* kTouchControlsName = "Controles-Mobile";
  static constexpr double kLookUpInterval = 1;  // seconds between look-ups while it is missing

  void VisitFields(FieldVisitor& v) override;
  void Update() override;

  Ref<GameObject> B1, B2, B3, B4, B5, B6;  // the screens watched
  Ref<GameObject> Freak;                    // the touch controls

 private:
  bool AnyScreenOpen() const;

  Transient<double> nextLookUp_;  // game time of the next look-up for the touch controls
  Transient<bool> lookedUp_;
};

}  // namespace morkel
