// gui_level_presets_loader.h: the menu's level list: one entry per preset of the level manager, each
// an entry's height and a 5-pixel gap below the one before.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

namespace morkel {

class GUILevelPresetsLoader : public Component {
  MORKEL_COMPONENT(GUILevelPresetsLoader, Component)
 public:
  static constexpr float kGap = 5;

  void VisitFields(FieldVisitor& v) override;
  void Start() override { DrawGameLobby(); }

  // With a level manager, Canvas and LevelPrefab: clears the list, places entry i at
  // (5, -(h + 5) * i) for an entry height h, and makes the list (h + 5) * count high (its width kept).
  // Does nothing when one of the three is missing.
  void DrawGameLobby();
  // Destroys every entry of the list.
  void ClearCanvas();

  Ref<RectTransform> LevelPrefab;
  Ref<RectTransform> Canvas;
};

}  // namespace morkel
