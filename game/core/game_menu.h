// game_menu.h: the immediate-mode pause menu of a level without the HUD: Escape opens it (freeing the
// pointer) and closes it again (capturing it); "Resume" closes it, "Disconnect" ends the session.
// A level holds one pause menu: where the HUD is, its "InGameMenu" is that menu and none of these.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

#include <memory>
#include <string>

namespace morkel {

class Texture;

class GameMenu : public Component {
  MORKEL_COMPONENT(GameMenu, Component)
 public:
  static constexpr float kButtonWidth = 260, kButtonHeight = 50;

  void VisitFields(FieldVisitor& v) override;
  void Update() override;
  void OnGUI() override;

  Ref<GUISkinAsset> skin;
  std::string BG;       // the picture drawn over the whole screen while the menu shows
  bool Toggle = false;  // false: closed

 private:
  Transient<std::shared_ptr<Texture>> background_;
};

}  // namespace morkel
