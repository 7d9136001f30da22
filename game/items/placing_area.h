// placing_area.h: marks a collider's object as a surface players may build on. Its keys must match a
// placing item's keys; a snapping area puts the placed object exactly at its own position and rotation
// (a wall's slot on a floor's edge, say) instead of at the point aimed at.
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class PlacingArea : public Component {
  MORKEL_COMPONENT(PlacingArea, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // An area authored with no keys takes the single key "".
  void Awake() override;

  // True when both key lists are empty, or when some string of `keys` equals some key of the area
  // (exact, case-sensitive). So the default keys of items and areas (one "" each) match, and an item
  // with no keys matches no started area.
  bool KeyPairChecker(const std::vector<std::string>& keys) const;

  bool Snap = false;
  std::vector<std::string> KeyPair{""};
};

}  // namespace morkel
