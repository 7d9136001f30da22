// world_edge.h: the bottom of a level's world. On the server, a character that falls below
// KillHeight dies through the damage path, credited to itself (a death and no one's kill), and an item,
// vehicle or other physics object that falls below it is destroyed on every machine. The level's
// walls at its border are plain colliders of the scene; this catches whatever gets past them. It looks
// at its first fixed step and every kCheckInterval seconds after: each look walks every object of the
// scene, and whatever falls that far below the world has no hurry.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class WorldEdge : public Component {
  MORKEL_COMPONENT(WorldEdge, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void FixedUpdate() override;

  float KillHeight = -1000;  // metres; a few below the terrain's lowest point

  static constexpr double kCheckInterval = 1.0;

 private:
  double nextCheck_ = -1e300;
};

}  // namespace morkel
