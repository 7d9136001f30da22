// rotation.h: spins its object at a constant rate about its own axes (a fan, a sign, a pick-up).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Rotation : public Component {
  MORKEL_COMPONENT(Rotation, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Turns by Axis times the frame time, in degrees about the object's own X, Y and Z.
  void Update() override;

  Vec3 Axis{0, 1, 0};  // degrees a second about each local axis
};

}  // namespace morkel
