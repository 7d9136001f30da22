// character_creator.h: the immediate-mode roster screens: the chosen character (0), the five models to
// create one from (1), its name (2) and the roster to choose or delete from (3). Screens slide in as
// `delta` falls from 1 to 0 (a tenth of the way each frame). When the scene has a panel manager, the
// screen's panel follows: "NewCharacter" while creating, "LoadCharacter" with the roster,
// "EnterWorld" once a character is chosen.
//
// Buttons: state 0 "Create", "Characters" (and "Play" with a chosen character: the default level,
// alone); 1 "Cancel" (with a roster) and a picture button per model; 2 "Cancel", the name field
// (control "CharacterName"), "Create"; 3 "Close", a row button per character with "X", then "No" /
// "Yes" while that row is marked for deletion.
#pragma once

#include "game/save/player_save_data.h"
#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class CharacterCreator : public Component {
  MORKEL_COMPONENT(CharacterCreator, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Loads the roster and the position chosen last ("INDEX_CRE_CHAR").
  void Start() override;
  void Update() override;  // the slide, and the screen's panel kept open
  void OnGUI() override { DrawCharacterCreator(); }

  void DrawCharacterCreator();
  // Back to state 0 with the roster reloaded and the remembered entry current.
  void OpenCharacter();
  // Makes the current entry the one played (its model clamped to the catalogue, its name).
  void SetCharacter();

  // The names of the five model pictures, in model order.
  static constexpr const char* kModelNames[] = {"Policeman", "Farmer", "Salaryman", "Nu New", "Doctor"};
  static constexpr const char* kNameControl = "CharacterName";

  int32_t State = 0;
  float delta = 1;
  std::string Level = "Forest";  // the level "Play" starts
  std::vector<CharacterSaveData> Characters;
  CharacterSaveData current;      // the entry current or being created
  int32_t indexCharacter = 0;
  int32_t indexDelete = -1;
  int32_t PlayerIndex = 0;        // the current entry's model
  Vec2 scrollPosition{0, 0};
  std::string Message;            // why the last creation was refused

 private:
  void LoadRoster();
  void Go(int32_t state);
  void ShowPanel();
  void DrawChosen(float slide);
  void DrawModels(float slide);
  void DrawName(float slide);
  void DrawRoster(float slide);
};

}  // namespace morkel
