// gui_character_preset.cpp: drawing the row of character models, picking and hovering one.
#include "game/ui/gui_character_preset.h"

#include "game/character/character_manager.h"
#include "game/core/morkel.h"
#include "game/ui/character_creator_canvas.h"
#include "game/ui/panels_manager.h"

#include <vector>

namespace morkel {

// Builds a row of character models and reacts to picking or hovering one. DrawPresets clears the
// Canvas object and instantiates the prefab once for each of CharacterManager's presets, giving
// every GUICharacterPreset its Index, Description and a reference back to the loader. Select and
// Hover go through that reference to reach the creator screen and the shared description text, so
// they depend on DrawPresets having filled it in.
MORKEL_REGISTER_COMPONENT(GUICharacterPresetLoader);
// The quoted names are the messages widgets send, so they must stay as they are even if the
// methods are renamed.
MORKEL_REGISTER_COMPONENT(GUICharacterPreset,
                          Receive("Select", &GUICharacterPreset::Select),
                          Receive("Hover", &GUICharacterPreset::Hover));

void GUICharacterPresetLoader::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("CharacterPresetPrefab", CharacterPresetPrefab);
  v.Field("Canvas", Canvas);
  v.Field("View", View);
  v.Field("Description", Description);
  v.Field("Creator", Creator);
}

// Centres a row that is narrower than the view. With item and gap together 110, three items take
// 330: a 500 wide view gives 85 on each side, a 300 wide one gives 0.
float GUICharacterPresetLoader::Margin(float viewWidth, float itemWidth, size_t count) {
  const float total = (itemWidth + kGap) * static_cast<float>(count);
  return total < viewWidth ? (viewWidth - total) * 0.5f : 0;
}

void GUICharacterPresetLoader::DrawPresets() {
  CharacterManager* characters = Morkel::characterManager();
  if (!Canvas || !CharacterPresetPrefab || !View || !characters) return;
  if (!Creator) Creator = FindObjectOfType<CharacterCreatorCanvas>();
  std::vector<GameObject*> old;
  // The children are gathered first, so the child list is not walked while its objects are being
  // destroyed.
  for (const auto& child : Canvas->GetGameObject().Children()) old.push_back(child.get());
  for (GameObject* child : old) {
    // Hidden before Destroy, so an old entry cannot show beside the new row whenever the removal
    // takes effect.
    child->SetActive(false);
    Destroy(child);
  }
  const RectTransform* templateRect = CharacterPresetPrefab->GetComponent<RectTransform>();
  const float width = templateRect ? templateRect->Width() : 0;
  const float height = templateRect ? templateRect->Height() : 0;
  const size_t count = characters->CharacterPresets.size();
  const float margin = Margin(View->Width(), width, count);
  for (size_t i = 0; i < count; ++i) {
    const CharacterPreset& preset = characters->CharacterPresets[i];
    GameObject& item = Instantiate(*CharacterPresetPrefab, &Canvas->GetGameObject());
    item.SetName(preset.Name);
    // The x is the item's centre: with margin 85, width 100 and gap 10, item 1 sits at 85 + 110 +
    // 50 = 245.
    if (RectTransform* rect = item.GetComponent<RectTransform>())
      rect->SetAnchoredPosition({margin + (width + kGap) * static_cast<float>(i) + width * 0.5f, height});
    GUICharacterPreset* view = item.GetComponent<GUICharacterPreset>();
    // An item without the view component keeps its place in the row but gets no picture, text or
    // index.
    if (!view) continue;
    if (view->GUIImage) view->GUIImage->SetSpriteName(preset.Icon);
    if (view->Name) view->Name->SetText(preset.Name);
    view->Description = preset.Description;
    view->Index = static_cast<int32_t>(i);
    view->Loader = this;
  }
  // Equals the view's width when the row fits (2 x 85 + 330 = 500), otherwise the row's full
  // width, which leaves something to scroll.
  Canvas->SetWidth(2 * margin + (width + kGap) * static_cast<float>(count));
}

void GUICharacterPreset::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("GUIImage", GUIImage);
  v.Field("Name", Name);
}

void GUICharacterPreset::Select() {
  if (PanelsManager* panels = FindObjectOfType<PanelsManager>()) panels->OpenPanelByName("NewCharacter");
  GUICharacterPresetLoader* loader = Loader.Get();
  if (CharacterCreatorCanvas* screen = loader ? loader->Creator.Get() : nullptr) screen->SelectCreateCharacter(Index);
  // Shows the picked model's description even if no hover message came before the click.
  Hover();
}

void GUICharacterPreset::Hover() {
  GUICharacterPresetLoader* loader = Loader.Get();
  if (Text* description = loader ? loader->Description.Get() : nullptr) description->SetText(Description);
}

}  // namespace morkel
