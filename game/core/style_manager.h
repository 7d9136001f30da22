// style_manager.h: the shared immediate-mode GUI skins, and the pictures those screens draw.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace morkel {

class Texture;

class StyleManager : public Component {
  MORKEL_COMPONENT(StyleManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Skins[max(i, 0)], or nullptr past the end.
  GUISkinAsset* GetSkin(int i) const;

  std::vector<Ref<GUISkinAsset>> Skins;
};

// A picture named in content for a full-screen draw: a texture file, or "#RRGGBB(AA)" for a plain
// colour; nullptr for "" (and, logged, for a file that cannot be read).
std::shared_ptr<Texture> LoadGuiPicture(const std::string& name);

}  // namespace morkel
