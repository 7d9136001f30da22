// character_hud.h: the local character's vitals drawn in the immediate-mode GUI: one row each for
// health, food and water along the bottom of the screen, an icon, a bar and the value.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/gui.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace morkel {

class CharacterLiving;
class CharacterSystem;
class Texture;

// Textures are named as canvas sprites are (a file, or "icon:<pictogram>:#RRGGBB"); an empty name
// draws nothing there. Row `pos` starts pos x 180 pixels from the left: the icon at +40
// (50 x 50, 65 pixels above the bottom), the bar's background and fill at +100 (100 x 30, the fill
// `percent` x 100 wide, 55 above the bottom), the text at +110, middle-left, font size 22. A maximum
// of 0 or below draws an empty bar.
class CharacterHUD : public Component {
  MORKEL_COMPONENT(CharacterHUD, Component)
 public:
  // Fields "Icon_HP", "Icon_Food", "Icon_Water", "Icon_Armor", "Bg", "Bar_Health", "Bar_Food",
  // "Bar_Water", "Skin".
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  // Only for the local player's own character: row 0 health ("<HP> %", HP / HPmax), then, with
  // survival needs, row 1 food and row 2 water.
  void OnGUI() override;
  void DrwaIcon(int32_t pos, const std::string& icon, const std::string& text, float percent,
                const std::string& bar);

  Ref<CharacterSystem> character;
  Ref<CharacterLiving> living;
  std::string Icon_HP, Icon_Food, Icon_Water, Icon_Armor;  // Icon_Armor is not drawn
  std::string Bg;
  std::string Bar_Health, Bar_Food, Bar_Water;
  Ref<GUISkinAsset> Skin;

 private:
  const Texture* Load(const std::string& name);
  Transient<std::map<std::string, std::shared_ptr<Texture>>> textures_;
};

}  // namespace morkel
