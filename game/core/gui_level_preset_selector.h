// gui_level_preset_selector.h: one entry of the level list: it shows its level's icon, name and detail,
// and its button makes that level the one the menu starts.
#pragma once

#include "game/core/level_manager.h"
#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

namespace morkel {

class GUILevelPresetSelector : public Component {
  MORKEL_COMPONENT(GUILevelPresetSelector, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override { Show(); }

  // Takes `level` and shows it (each widget when it exists; the icon only when the level has one).
  void SetLevel(const LevelPreset& level);
  void Show();
  // With a main menu in the scene: chooses this level and goes back to the screen that opened the list.
  void Select();

  LevelPreset Level;
  Ref<Image> Icon;
  Ref<Text> Name;
  Ref<Text> Detail;
};

}  // namespace morkel
