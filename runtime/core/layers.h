// layers.h: the 32 object layers. Masks are 1 << layer. Layer 2 ("Ignore Raycast") is the one layer
// that queries skip when the caller gives no mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morkel {

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr uint32_t kDefaultQueryMask = kAllLayers & ~(1u << kIgnoreRaycastLayer);

// The name of a layer ("" for an unnamed one), and the layer of a name (-1 when none has it).
std::string_view LayerToName(int layer);
int NameToLayer(std::string_view name);

}  // namespace morkel
