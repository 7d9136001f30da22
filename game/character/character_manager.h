// character_manager.h: the catalogue of character models a player can play and the current choice.
// Every model's template is made spawnable at start, so characters of any model can be created on
// every machine. (The roster of saved characters and its screens build on this.)
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

// One character model: its template (a character) and how the menus show it.
struct CharacterPreset {
  Ref<GameObject> CharacterPrefab;
  std::string Icon;  // texture name
  std::string Name;
  std::string Description;

  void VisitFields(FieldVisitor& v);
};

class CharacterManager : public Component {
  MORKEL_COMPONENT(CharacterManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;

  // Chooses model `index`, clamped to the catalogue (0 with an empty catalogue).
  void SelectCharacterIndex(int32_t index);

  int32_t CharacterIndex = 0;
  std::vector<CharacterPreset> CharacterPresets;
  Ref<GameObject> CharacterSelected;  // the chosen model's template
};

}  // namespace morkel
