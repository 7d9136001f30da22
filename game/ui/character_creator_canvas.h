// character_creator_canvas.h: the canvas roster screens: the roster drawn as a column of badges (one
// per character, the one chosen last preselected), creating a character from the name input for the
// model picked in the preset row, choosing and deleting. Opens the scene's panels "LoadCharacter"
// (after a creation), "EnterWorld" (after a choice) and "NewCharacter" (with an empty roster).
// CharactersBadgesRefresher reloads the roster each time its object is enabled.
#pragma once

#include "game/save/player_save_data.h"
#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class CharacterCreatorCanvas : public Component {
  MORKEL_COMPONENT(CharacterCreatorCanvas, Component)
 public:
  // Gap between badges, and from the list's left edge.
  static constexpr float kGap = 5;

  // Fields "CharacterBadgePrefab", "Canvas", "ChosenName", "Message", "Level".
  void VisitFields(FieldVisitor& v) override;
  // Setup, then the roster loaded over the next frames.
  void Start() override;
  // The chosen name and the last refusal shown.
  void Update() override;

  // Clears the list and reads the position chosen last ("INDEX_CRE_CHAR").
  void Setup();
  // Reloads the roster, preselects the remembered entry and redraws the badges. Without a save store
  // the roster stays empty (no wait).
  Routine LoadCharacters();
  void ReloadCharacters() { StartRoutine(LoadCharacters()); }
  // One badge per roster entry, top to bottom; the list grows to hold them.
  void DrawCharactersToCanvas();
  // Hides the badges at once and destroys them at the end of the frame.
  void ClearCanvas();
  // Creates a character named by `textName`'s text for the model picked last; on success the roster
  // is reloaded and "LoadCharacter" opens.
  void CreateCharacter(Text* textName);
  // Makes `character` current and opens "EnterWorld"; the position is remembered.
  void SelectCharacter(const CharacterSaveData& character);
  void SetCharacter();
  // The model of the next creation.
  void SelectCreateCharacter(int32_t index);
  // Deletes the entry at `index` (nothing outside the roster) and reloads the roster.
  void RemoveCharacter(int32_t index);
  // Starts the game in Level with the current character (nothing without one).
  void Play();

  // The model the screens show: the one picked for creation while "NewCharacter" is open, else the
  // current character's; -1 with neither.
  int32_t ShownModel() const;

  Ref<GameObject> CharacterBadgePrefab;  // badge template (a CharacterBadge)
  Ref<RectTransform> Canvas;             // the list's rectangle
  Ref<Text> ChosenName;                  // shows the current character's name (optional)
  Ref<Text> Message;                     // shows why the last creation was refused (optional)
  std::string Level = "Forest";          // the level Play starts
  bool NewCharacterAtStart = true;       // an empty roster opens "NewCharacter" at start (else only later)
  std::vector<CharacterSaveData> Characters;
  bool loaded = false;                   // Characters holds the store's roster
  Vec2 scrollPosition{0, 0};
  int32_t indexCharacter = 0;
  bool creating = false;                 // a model was picked and no character made from it yet

 private:
  void OpenPanel(const std::string& name);
  bool starting_ = false;
};

class CharactersBadgesRefresher : public Component {
  MORKEL_COMPONENT(CharactersBadgesRefresher, Component)
 public:
  // Field "characterCreator" (the first roster screen in the scene when unset).
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;

  Ref<CharacterCreatorCanvas> characterCreator;
};

}  // namespace morkel
