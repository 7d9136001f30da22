// ui_textures.cpp: textures named in UI content, generated pictograms shared while in use.
#include "runtime/ui/canvas_internal.h"

#include "runtime/render/texture.h"

#include <map>

namespace morkel {

std::shared_ptr<Texture> LoadUiTexture(const std::string& name) {
  if (name.empty()) return nullptr;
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
