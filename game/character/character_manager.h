// character_manager.h: the catalogue of character models a player can play and the current choice.
// Every model's template is made spawnable at start, so characters of any model can be created on
// every machine. It creates roster entries for the chosen model, makes an entry current (the game
// manager then plays with its name and key) and removes entries, through the save store.
#pragma once

#include "game/save/player_save_data.h"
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

  // A roster entry for the model chosen last (SelectCreateCharacter), made current: false (nothing
  // stored; the reason in Refusal) for an empty name, a name holding a separator of the saved texts,
  // or without a game manager or save store.
  bool CreateCharacter(const std::string& characterName);
  // The entry stored, without making it current; a failure with no key as above.
  CreateResult SaveNewCharacter(const std::string& characterName);
  // The model of the next creation.
  void SelectCreateCharacter(int32_t index);
  // Makes a roster entry current: the model (clamped), the game manager's name and key.
  void SetupCharacter(const CharacterSaveData& character);
  void SetCharacter();
  void RemoveCharacter(const CharacterSaveData& character);

  int32_t CharacterIndex = 0;
  std::vector<CharacterPreset> CharacterPresets;
  Ref<GameObject> CharacterSelected;  // the chosen model's template
  CharacterSaveData characterCreate;    // the entry being created: only its model is set before
  CharacterSaveData SelectedCharacter;  // the entry chosen from the roster
  std::string Refusal;                  // why the last creation failed, to show the player
};

}  // namespace morkel
