// gui_level_presets_loader.cpp: drawing the level list.
#include "game/core/gui_level_presets_loader.h"

#include "game/core/gui_level_preset_selector.h"
#include "game/core/level_manager.h"
#include "game/core/morkel.h"

namespace morkel {

// Builds the level list by cloning LevelPrefab under Canvas once per preset of the level manager.
// DrawGameLobby clears the earlier entries first, so it can be called again to redraw, and hands
// each copy its preset through SetLevel.
MORKEL_REGISTER_COMPONENT(GUILevelPresetsLoader, Receive("DrawGameLobby", &GUILevelPresetsLoader::DrawGameLobby),
                          Receive("ClearCanvas", &GUILevelPresetsLoader::ClearCanvas));

void GUILevelPresetsLoader::VisitFields(FieldVisitor& v) {
  v.Field("LevelPrefab", LevelPrefab);
  v.Field("Canvas", Canvas);
}

void GUILevelPresetsLoader::ClearCanvas() {
  RectTransform* list = Canvas.Get();
  if (!list) return;
  for (const auto& child : list->GetGameObject().Children()) Destroy(child.get());
}

void GUILevelPresetsLoader::DrawGameLobby() {
  RectTransform* list = Canvas.Get();
  RectTransform* entry = LevelPrefab.Get();
  LevelManager* levels = Morkel::levelManager();
  if (!list || !entry || !levels) return;
  ClearCanvas();
  const float step = entry->Height() + kGap;
  for (size_t i = 0; i < levels->LevelPresets.size(); ++i) {
    GameObject& copy = Instantiate(entry->GetGameObject(), &list->GetGameObject());
    if (auto* selector = copy.GetComponent<GUILevelPresetSelector>()) selector->SetLevel(levels->LevelPresets[i]);
    if (auto* rect = copy.GetComponent<RectTransform>()) {
      // Offsets grow downwards: with an entry height of 40 the step is 45, so entry 2 sits at (5,
      // -90).
      rect->SetAnchoredPosition({kGap, -step * static_cast<float>(i)});
      // Gives the copy the prefab's own local scale, whatever it had after being placed under the
      // list.
      copy.GetTransform().SetLocalScale(entry->GetTransform().LocalScale());
    }
  }
  // Three entries with a step of 45 make the list 135 high; no presets make it 0.
  list->SetHeight(step * static_cast<float>(levels->LevelPresets.size()));
}

}  // namespace morkel
