// color_ramp.h: a colour ramp as scene data: a few colours spaced evenly along it, or an image file
// whose top row is read left to right. Sampling reads the ramp's texture bilinearly, as a shader
// would, so what content authors see in the image is what the game shows.
//
//   "SkyColors": {"colors": ["#FF9966", "#C3D5E6", "#101A33"]}   or   {"image": "textures/sky.png"}
#pragma once

#include "runtime/core/fields.h"
#include "runtime/math/math.h"
#include "runtime/render/texture.h"

#include <memory>
#include <string>
#include <vector>

namespace morkel {

struct ColorRamp {
  static constexpr int kGeneratedWidth = 256;  // pixels of a ramp made from colours

  std::vector<Color> colors;  // spaced evenly from the left end to the right end
  std::string image;          // or an image file (taken when there are no colours)

  // The colours, or the image, as a texture: made or loaded on first use and kept; null when the ramp
  // has neither, or its image cannot be read (logged once).
  const Texture* Get() const;
  bool Present() const { return Get() != nullptr; }
  // The colour at `u` along the ramp (0 its left end, 1 its right end; clamped); black without a ramp.
  Color Sample(float u) const;
  // Uses `texture` from now on (tests and generated content).
  void SetTexture(std::shared_ptr<Texture> texture);

  void VisitFields(FieldVisitor& visitor);

 private:
  mutable std::shared_ptr<Texture> texture_;
  mutable bool tried_ = false;
};

}  // namespace morkel
