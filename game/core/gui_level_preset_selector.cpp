// gui_level_preset_selector.cpp: one level list entry.
#include "game/core/gui_level_preset_selector.h"

#include "game/core/main_menu_manager.h"

namespace morkel {

// Shows one level preset in its widgets and, on the Select message, passes the preset's scene name
// to the main menu; SetLevel and Start both draw through Show.
MORKEL_REGISTER_COMPONENT(GUILevelPresetSelector, Receive("Select", &GUILevelPresetSelector::Select));

void GUILevelPresetSelector::VisitFields(FieldVisitor& v) {
  v.Field("Level", Level);
  v.Field("Icon", Icon);
  v.Field("Name", Name);
  v.Field("Detail", Detail);
}

void GUILevelPresetSelector::SetLevel(const LevelPreset& level) {
  // Keeps its own copy, so later changes to the caller's preset do not reach this entry.
  Level = level;
  Show();
}

void GUILevelPresetSelector::Show() {
  if (Image* icon = Icon.Get(); icon && !Level.Icon.empty()) icon->SetSpriteName(Level.Icon);
  if (Text* name = Name.Get()) name->SetText(Level.LevelName);
  if (Text* detail = Detail.Get()) detail->SetText(Level.Detail);
}

void GUILevelPresetSelector::Select() {
  // Searched for at each selection, so an entry made at run time needs no reference to the menu.
  MainMenuManager* menu = FindObjectOfType<MainMenuManager>();
  if (!menu) return;
  menu->LevelSelected(Level.SceneName);
  menu->OpenPreviousPanel();
}

}  // namespace morkel
