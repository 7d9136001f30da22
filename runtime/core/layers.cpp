// layers.cpp: the names of the 32 object layers.
#include "runtime/core/layers.h"

#include <array>

namespace morkel {

namespace {
// Indexed by layer number and searched in both directions below; an empty entry means the layer
// has no name.
constexpr std::array<std::string_view, kLayerCount> kLayerNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Character", "Item", "Vehicle", "Terrain", "Trigger", "Projectile", "Ragdoll", "View",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", ""};
}  // namespace

std::string_view LayerToName(int layer) {
  return layer >= 0 && layer < kLayerCount ? kLayerNames[static_cast<size_t>(layer)] : std::string_view{};
}

int NameToLayer(std::string_view name) {
  // Without this check an empty name would match layer 3, the first unnamed entry, instead of
  // giving -1.
  if (name.empty()) return -1;
  for (int layer = 0; layer < kLayerCount; ++layer)
    if (kLayerNames[static_cast<size_t>(layer)] == name) return layer;
  return -1;
}

}  // namespace morkel
