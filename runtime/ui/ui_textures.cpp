// ui_textures.cpp: textures named in UI content, generated pictograms shared while in use.
#include "runtime/ui/canvas_internal.h"

#include "runtime/render/texture.h"

#include <cmath>
#include <map>
#include <vector>

namespace morkel {

namespace {

// An aiming mark on a transparent square: "cross" (four arms around a gap), "dot", "hit" (four short
// diagonals around a gap, the hit marker), each in `color` with a thin dark edge so that it reads on
// snow and on night alike.
std::shared_ptr<Texture> GenerateReticle(const std::string& kind, Color color) {
  constexpr int kSize = 33;
  constexpr float kCentre = kSize / 2;
  std::vector<uint8_t> pixels(static_cast<size_t>(kSize * kSize * 4), 0);
  // Coverage of the mark at a pixel's centre: 1 inside, 0.5 on the edge ring.
  auto inside = [&](float x, float y, float grow) {
    float dx = x - kCentre, dy = y - kCentre;
    if (kind == "dot") return dx * dx + dy * dy <= (2.2f + grow) * (2.2f + grow);
    if (kind == "hit") {
      float along = std::abs(dx + dy) * 0.7071f, across = std::abs(dx - dy) * 0.7071f;
      float along2 = std::abs(dx - dy) * 0.7071f, across2 = std::abs(dx + dy) * 0.7071f;
      auto arm = [&](float a, float b) { return b <= 1.0f + grow && a >= 5 - grow && a <= 12 + grow; };
      return arm(across, along) || arm(across2, along2);
    }
    auto arm = [&](float a, float b) { return std::abs(b) <= 1.0f + grow && std::abs(a) >= 4 - grow && std::abs(a) <= 12 + grow; };
    return arm(dx, dy) || arm(dy, dx);
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      uint8_t* out = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
      if (inside(px, py, 0)) {
        out[0] = static_cast<uint8_t>(color.r * 255);
        out[1] = static_cast<uint8_t>(color.g * 255);
        out[2] = static_cast<uint8_t>(color.b * 255);
        out[3] = static_cast<uint8_t>(color.a * 255);
      } else if (inside(px, py, 1)) {
        out[3] = 110;
      }
    }
  return std::make_shared<Texture>(kSize, kSize, std::move(pixels));
}

}  // namespace

std::shared_ptr<Texture> LoadUiTexture(const std::string& name) {
  if (name.empty()) return nullptr;
  constexpr std::string_view kReticle = "reticle:";
  if (name.compare(0, kReticle.size(), kReticle) == 0) {
    std::string rest = name.substr(kReticle.size());
    size_t colon = rest.find(':');
    Color color = Color::White();
    if (colon != std::string::npos) color = Color::FromHex(rest.substr(colon + 1).c_str());
    return GenerateReticle(rest.substr(0, colon), color);
  }
  constexpr std::string_view kIcon = "icon:";
  if (name.compare(0, kIcon.size(), kIcon) != 0) return Texture::Load(name);
  static std::map<std::string, std::weak_ptr<Texture>> icons;
  if (std::shared_ptr<Texture> shared = icons[name].lock()) return shared;
  std::string rest = name.substr(kIcon.size());
  size_t colon = rest.find(':');
  std::string pictogram = rest.substr(0, colon);
  Color tile{1.0f, 0.6f, 0.0f, 1.0f};
  if (colon != std::string::npos) tile = Color::FromHex(rest.substr(colon + 1).c_str());
  std::shared_ptr<Texture> icon = GenerateIcon(pictogram, tile);
  icons[name] = icon;
  return icon;
}

}  // namespace morkel
