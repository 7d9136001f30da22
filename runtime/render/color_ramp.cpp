// color_ramp.cpp: making, loading and sampling colour ramps.
#include "runtime/render/color_ramp.h"

namespace morkel {

const Texture* ColorRamp::Get() const {
  if (!tried_) {
    tried_ = true;
    if (!colors.empty()) texture_ = GenerateRamp(colors, kGeneratedWidth);
    else if (!image.empty()) texture_ = Texture::Load(image);
  }
  return texture_.get();
}

Color ColorRamp::Sample(float u) const {
  const Texture* texture = Get();
  return texture ? texture->Sample(u, 0) : Color(0, 0, 0, 1);
}

void ColorRamp::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  tried_ = true;
}

void ColorRamp::VisitFields(FieldVisitor& visitor) {
  visitor.Field("colors", colors);
  visitor.Field("image", image);
  // What was read may differ from what the texture was made of; a texture given in code stays.
  if (colors.empty() && image.empty()) return;
  texture_.reset();
  tried_ = false;
}

}  // namespace morkel
