// style_manager.cpp: the skin store and the pictures of the immediate-mode screens.
#include "game/core/style_manager.h"

#include "runtime/render/texture.h"

#include <algorithm>

namespace morkel {

// Looks up GUI skins by number and makes pictures for the immediate-mode screens, from a texture
// name or a "#" colour.
MORKEL_REGISTER_COMPONENT(StyleManager);

void StyleManager::VisitFields(FieldVisitor& v) { v.Field("Skins", Skins); }

GUISkinAsset* StyleManager::GetSkin(int i) const {
  // A negative number gives the first skin, while one past the end gives null.
  size_t index = static_cast<size_t>(std::max(i, 0));
  return index < Skins.size() ? Skins[index].Get() : nullptr;
}

std::shared_ptr<Texture> LoadGuiPicture(const std::string& name) {
  if (name.empty()) return nullptr;
  if (name[0] != '#') return Texture::Load(name);
  Color colour = Color::FromHex(name.c_str());
  // Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128.
  auto byte = [](float channel) { return static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Texture::FromPixels(1, 1, {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)});
}

}  // namespace morkel
