// character_manager.cpp: the character models.
#include "game/character/character_manager.h"

#include "runtime/net/net.h"

#include <algorithm>

namespace morkel {

MORKEL_REGISTER_COMPONENT(CharacterManager);

void CharacterPreset::VisitFields(FieldVisitor& v) {
  v.Field("CharacterPrefab", CharacterPrefab);
  v.Field("Icon", Icon);
  v.Field("Name", Name);
  v.Field("Description", Description);
}

void CharacterManager::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("CharacterIndex", CharacterIndex);
  v.Field("CharacterPresets", CharacterPresets);
}

void CharacterManager::Start() {
  SelectCharacterIndex(CharacterIndex);
  Network& network = Network::Of(*GetGameObject().GetRuntime());
  for (const CharacterPreset& preset : CharacterPresets)
    if (GameObject* prefab = preset.CharacterPrefab.Get(); prefab && !prefab->TemplateId().empty())
      network.RegisterSpawnable(prefab->TemplateId());
}

void CharacterManager::SelectCharacterIndex(int32_t index) {
  int32_t last = static_cast<int32_t>(CharacterPresets.size()) - 1;
  CharacterIndex = last < 0 ? 0 : std::clamp(index, 0, last);
  CharacterSelected = last < 0 ? nullptr : CharacterPresets[CharacterIndex].CharacterPrefab.Get();
}

}  // namespace morkel
