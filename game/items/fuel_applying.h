// fuel_applying.h: the effect object of a fuel can. When it starts it sends "ApplyFuel" with FuelPlus
// to the nearest vehicle closer than MinDistance, then destroys itself; with no vehicle in range the
// fuel is simply used up.
//
// A vehicle is any object with a component that takes "ApplyFuel": the fuel needs to know nothing
// more of the car than that it can be refuelled.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class FuelApplying : public Component {
  MORKEL_COMPONENT(FuelApplying, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;

  // The object nearest to `position` strictly closer than `minDistance` that takes "ApplyFuel"; the
  // first found on a tie; nullptr when none.
  static GameObject* NearestVehicle(Vec3 position, float minDistance);

  float FuelPlus = 100;
  float MinDistance = 2;
};

}  // namespace morkel
