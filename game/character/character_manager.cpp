// character_manager.cpp: the character models and the current roster choice.
#include "game/character/character_manager.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "runtime/net/net.h"

#include <algorithm>

namespace morkel {

// Holds the playable models and applies the player's choice of model and roster entry.
// SelectCreateCharacter prepares an entry, SaveNewCharacter checks the name and stores it through
// PlayerSave, and CreateCharacter also hands the name and new key to the GameManager. For an
// existing entry, SetupCharacter keeps a copy in SelectedCharacter and SetCharacter applies it.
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
  // Goes through the clamp, so an index set outside the catalogue is corrected and
  // CharacterSelected is filled from the start.
  SelectCharacterIndex(CharacterIndex);
  Network& network = Network::Of(*GetGameObject().GetRuntime());
  for (const CharacterPreset& preset : CharacterPresets)
    if (GameObject* prefab = preset.CharacterPrefab.Get(); prefab && !prefab->TemplateId().empty())
      network.RegisterSpawnable(prefab->TemplateId());
}

void CharacterManager::SelectCharacterIndex(int32_t index) {
  // The size is made signed before 1 is taken off, so an empty catalogue gives -1 instead of a
  // huge number. With 3 presets, index 7 becomes 2 and -1 becomes 0. The empty case is kept away
  // from std::clamp, whose bounds must not cross.
  int32_t last = static_cast<int32_t>(CharacterPresets.size()) - 1;
  CharacterIndex = last < 0 ? 0 : std::clamp(index, 0, last);
  CharacterSelected = last < 0 ? nullptr : CharacterPresets[CharacterIndex].CharacterPrefab.Get();
}

// Replaces the whole entry, so no name or key from an earlier creation is left in it.
void CharacterManager::SelectCreateCharacter(int32_t index) { characterCreate = {.PlayerName = "", .CharacterKey = "", .CharacterIndex = index}; }

CreateResult CharacterManager::SaveNewCharacter(const std::string& characterName) {
  // Cleared first, so a reason from the last attempt does not block this one. A reason from
  // NameRefusal replaces the one for an empty name, and the store is looked at only once the name
  // has passed.
  Refusal.clear();
  PlayerSave* save = Morkel::playerSave();
  if (characterName.empty()) Refusal = "a character needs a name";
  if (std::string refusal = NameRefusal(characterName); !refusal.empty()) Refusal = refusal;
  if (Refusal.empty() && (!save || !Morkel::gameManager())) Refusal = "there is no save store";
  if (!Refusal.empty()) return {};
  characterCreate.PlayerName = characterName;
  return save->CreateCharacter(characterCreate);
}

bool CharacterManager::CreateCharacter(const std::string& characterName) {
  GameManager* gameManager = Morkel::gameManager();
  // Tested before saving, so no entry is stored that could not be made current.
  if (!gameManager) return false;
  CreateResult result = SaveNewCharacter(characterName);
  // On failure the game manager keeps its earlier name and key.
  if (!result.IsSuccess) return false;
  gameManager->UserName = characterName;
  gameManager->CharacterKey = result.CharacterKey;
  return true;
}

void CharacterManager::SetupCharacter(const CharacterSaveData& character) {
  SelectedCharacter = character;
  SetCharacter();
}

// Can be called again by itself to apply the kept SelectedCharacter once more.
void CharacterManager::SetCharacter() {
  SelectCharacterIndex(SelectedCharacter.CharacterIndex);
  if (GameManager* gameManager = Morkel::gameManager()) {
    gameManager->UserName = SelectedCharacter.PlayerName;
    gameManager->CharacterKey = SelectedCharacter.CharacterKey;
  }
}

// SelectedCharacter is left as it is, even when it is the entry being removed.
void CharacterManager::RemoveCharacter(const CharacterSaveData& character) {
  if (PlayerSave* save = Morkel::playerSave()) save->RemoveCharacter(character);
}

}  // namespace morkel
