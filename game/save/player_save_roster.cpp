// player_save_roster.cpp: the roster of created characters: "CHARACTERS" and each entry's two keys.
#include "game/save/player_save.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "runtime/core/script_text.h"
#include "runtime/prefs/prefs.h"

namespace morkel {

// Keeps the roster as one comma list of keys, with a name and an index stored under each key.
// CreateCharacter makes the key, has SaveCharacter store the two values, and lists the key only if
// that succeeded. RemoveCharacter undoes all of this and blanks the character's record too.
// Loading walks the list and looks up each key, so an entry that is stored but not listed does not
// appear.
bool PlayerSave::SaveCharacter(const CharacterSaveData& character) {
  PreferenceStore& store = Store();
  if (store.HasKey(kCharacterNamePrefix + character.CharacterKey)) return false;
  store.SetString(kCharacterNamePrefix + character.CharacterKey, character.PlayerName);
  store.SetInt(kCharacterIndexPrefix + character.CharacterKey, character.CharacterIndex);
  return true;
}

CreateResult PlayerSave::CreateCharacter(CharacterSaveData character) {
  PreferenceStore& store = Store();
  std::string listed = store.GetString(kCharactersKey);
  // Replaces whatever key the caller passed in.
  character.CharacterKey = GetUniqueID();
  CreateResult result{.IsSuccess = SaveCharacter(character), .CharacterKey = character.CharacterKey};
  // The comma goes in front of each key: an empty list becomes ",K1", then ",K1,K2".
  if (result.IsSuccess) store.SetString(kCharactersKey, listed + "," + character.CharacterKey);
  return result;
}

void PlayerSave::RemoveCharacter(const CharacterSaveData& character) {
  PreferenceStore& store = Store();
  std::string kept;
  // Held in a named string because the split pieces are views into it.
  const std::string listed = store.GetString(kCharactersKey);
  // Rebuilds the list without the key, dropping empty pieces: ",K1,K2" without K1 becomes ",K2".
  for (std::string_view piece : script_text::SplitAt(listed, ','))
    if (!piece.empty() && piece != character.CharacterKey) kept.append(",").append(piece);
  store.SetString(kCharactersKey, kept);
  store.DeleteKey(kCharacterNamePrefix + character.CharacterKey);
  store.DeleteKey(kCharacterIndexPrefix + character.CharacterKey);
  if (GameManager* gameManager = Morkel::gameManager())
    DeleteSave(gameManager->UserID, character.CharacterKey, character.PlayerName);
}

CharacterSaveData PlayerSave::LoadCharacter(const std::string& key) const {
  const PreferenceStore& store = Store();
  // The name key decides whether an entry exists; a lone index is ignored.
  if (!store.HasKey(kCharacterNamePrefix + key)) return {};
  return {.PlayerName = store.GetString(kCharacterNamePrefix + key),
          .CharacterKey = key,
          .CharacterIndex = store.GetInt(kCharacterIndexPrefix + key)};
}

std::vector<CharacterSaveData> PlayerSave::LoadAllCharacters() const {
  std::vector<CharacterSaveData> characters;
  const std::string listed = Store().GetString(kCharactersKey);
  for (std::string_view piece : script_text::SplitAt(listed, ',')) {
    // The leading comma yields an empty first piece.
    if (piece.empty()) continue;
    CharacterSaveData entry = LoadCharacter(std::string(piece));
    if (!entry.PlayerName.empty()) characters.push_back(std::move(entry));
  }
  return characters;
}

}  // namespace morkel
