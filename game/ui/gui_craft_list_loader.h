// gui_craft_list_loader.h: the crafting panel's list: one entry per recipe of the crafting manager,
// top to bottom; the selected entry is drawn from its own template (with the progress bar and the
// craft button) and followed by one row per ingredient. Tapping an entry selects it; tapping the
// selected entry again deselects it. The list is rebuilt when the panel starts, each time it is
// enabled and after every selection; the Canvas grows to hold it.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>

namespace morkel {

struct ItemCrafter;

class GUICraftListLoader : public Component {
  MORKEL_COMPONENT(GUICraftListLoader, Component)
 public:
  // Gap from the list's left edge to every entry and row.
  static constexpr float kIndent = 5;

  // Fields "Canvas", "GUICraftPrefab", "GUICraftingPrefab", "GUICraftNeed".
  void VisitFields(FieldVisitor& v) override;
  void Start() override { SetupCrafterList(); }
  void OnEnable() override { SetupCrafterList(); }

  // Rebuilds the list (nothing without the crafting manager, Canvas or GUICraftPrefab).
  void SetupCrafterList();
  // The ingredient rows of `crafter` under Canvas from `offset` down (none for an entry without an
  // item); their total height.
  float DrawNeeds(const ItemCrafter& crafter, float offset);
  // What tapping entry `index` does: it becomes the selection, or none when it already was.
  void SelectCraft(int32_t index, const ItemCrafter* crafter);

  Ref<RectTransform> Canvas;          // the list's rectangle
  Ref<GameObject> GUICraftPrefab;     // entry template (a GUICraft)
  Ref<GameObject> GUICraftingPrefab;  // selected entry template (a GUICrafting)
  Ref<GameObject> GUICraftNeed;       // ingredient row template (a GUIItemDataNeed)
  int32_t indexSelected = -1;         // -1: no entry selected

 private:
  // A copy of `prefab` under Canvas, its top-left corner at (kIndent, -y).
  GameObject& Place(const GameObject& prefab, float y);
};

}  // namespace morkel
