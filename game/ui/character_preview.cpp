// character_preview.cpp: the turning model of the roster screens.
#include "game/ui/character_preview.h"

#include "game/character/character_manager.h"
#include "game/core/morkel.h"
#include "game/ui/character_creator.h"
#include "game/ui/character_creator_canvas.h"

#include <algorithm>

namespace morkel {

// Turns its own object every frame and keeps a copy of one preset's "Body" child parented to it.
// The index comes from CharacterCreator when there is one, otherwise from CharacterCreatorCanvas,
// and picks an entry of CharacterManager's CharacterPresets. shown and shownModel carry the
// current copy between frames, so it is replaced when the index changes.
MORKEL_REGISTER_COMPONENT(CharacterPreview);

void CharacterPreview::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("Creator", Creator);
  v.Field("TurnSpeed", TurnSpeed);
}

void CharacterPreview::Update() {
  Transform& transform = GetTransform();
  transform.SetRotation(transform.Rotation() * Euler(0, TurnSpeed * static_cast<float>(Time::DeltaTime()), 0));
  if (!Creator) Creator = FindObjectOfType<CharacterCreator>();
  if (!Creator && !CanvasScreen) CanvasScreen = FindObjectOfType<CharacterCreatorCanvas>();
  CharacterCreator* creator = Creator.Get();
  CharacterCreatorCanvas* screen = CanvasScreen.Get();
  CharacterManager* characters = Morkel::characterManager();
  if ((!creator && !screen) || !characters || characters->CharacterPresets.empty()) return;
  int32_t last = static_cast<int32_t>(characters->CharacterPresets.size()) - 1;
  // In states 1 and 2 the index is that of the character being created; in other states it is
  // PlayerIndex.
  int32_t wanted = creator ? (creator->State == 1 || creator->State == 2 ? creator->current.CharacterIndex
                                                                         : creator->PlayerIndex)
                           : screen->ShownModel();
  if (wanted < 0) {  // nothing to show yet
    if (GameObject* old = shown.Get()) Destroy(old);
    shown = nullptr;
    shownModel = -1;
    return;
  }
  // Too high an index falls back to the last preset: with 3 presets, 7 becomes 2. The empty-list
  // return above keeps last at 0 or more, which clamp needs.
  int32_t model = std::clamp(wanted, 0, last);
  if (model == shownModel && shown) return;
  if (GameObject* old = shown.Get()) Destroy(old);
  shown = nullptr;
  shownModel = model;
  GameObject* prefab = characters->CharacterPresets[model].CharacterPrefab.Get();
  GameObject* body = prefab ? prefab->Child("Body") : nullptr;
  if (body) shown = &Instantiate(*body, &GetGameObject());
}

}  // namespace morkel
