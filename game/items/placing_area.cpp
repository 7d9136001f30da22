// placing_area.cpp: the keys of a surface players may build on.
#include "game/items/placing_area.h"

#include <algorithm>

namespace morkel {

// Decides by shared keys whether an item may be built on a surface.
MORKEL_REGISTER_COMPONENT(PlacingArea);

void PlacingArea::VisitFields(FieldVisitor& v) {
  v.Field("Snap", Snap);
  v.Field("KeyPair", KeyPair);
}

void PlacingArea::Awake() {
  if (KeyPair.empty()) KeyPair.emplace_back();
}

bool PlacingArea::KeyPairChecker(const std::vector<std::string>& keys) const {
  // Needed as a separate case because any_of over an empty list is false. One shared key is
  // enough: {"wall", "floor"} matches an area holding only "floor".
  if (KeyPair.empty() && keys.empty()) return true;
  return std::any_of(keys.begin(), keys.end(), [this](const std::string& key) {
    return std::find(KeyPair.begin(), KeyPair.end(), key) != KeyPair.end();
  });
}

}  // namespace morkel
