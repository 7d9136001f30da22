// player_save.h: the save store: the device's user ID, the players list, the roster of created
// characters and the characters' saved records, all kept in the preference store (texts and keys in
// player_save_data.h). Every operation writes at once into the store, which commits a frame's writes
// whole, so a record or a roster change is never split over two commits.
//
// Who calls what: the character (character_save.cpp) builds, sends, loads and wipes its record; the
// roster screens create, list and remove characters.
#pragma once

#include "game/save/player_save_data.h"
#include "runtime/core/core.h"

#include <optional>
#include <string>
#include <vector>

namespace morkel {

class CharacterSystem;
class PreferenceStore;

class PlayerSave : public Component {
  MORKEL_COMPONENT(PlayerSave, Component)
 public:
  // When the game manager has no user ID yet: the stored "UID", or a new one made and stored; logged
  // except on a dedicated host.
  void Start() override;
  std::string GetUniqueID() const;
  // Adds `uid` to "PLAYERS" unless it is listed; true when added.
  bool PlayersRegister(const std::string& uid);

  // ---- records ----
  // The eleven keys under the suffix of the record's UID, the active scene, its CharacterKey and
  // PlayerName.
  void WriteData(const PlayerSaveData& data);
  PlayerSaveData ReadData(const std::string& suffix) const;
  std::string PlayerSaveDataText(const PlayerSaveData& data) const { return SaveText(data); }
  std::optional<PlayerSaveData> GetSaveDataFromText(const std::string& text) const { return ParseSaveText(text); }
  // The suffix of a record of this user and character in the active scene.
  std::string SuffixInActiveScene(const std::string& userID, const std::string& characterKey,
                                  const std::string& userName) const;

  // The record of a character as this machine sees it: nothing without a game manager or character.
  std::optional<PlayerSaveData> BuildRecord(CharacterSystem* character);
  void SavePlayer(CharacterSystem* character);
  // Its save text; empty without a game manager or character.
  std::string GetPlayerSaveToText(CharacterSystem* character);
  // Remembers the character as MainCharacter and applies its record in the active scene.
  void LoadPlayer(CharacterSystem* character);
  // In order: position (when finite and inside the world bound), the three values (full for a blank
  // record), the starter items, the saved items and attachment points, the slot in the hands.
  void ApplyPlayerData(const PlayerSaveData& data, CharacterSystem* character);
  void ApplyPlayerData(const PlayerSaveData& data);
  // Parse a save text and write it; false (nothing written) for a text that does not parse.
  bool SaveToServer(const std::string& text);
  bool SaveToLocal(const std::string& text) { return SaveToServer(text); }
  std::string GetDataFromServer(const std::string& suffix) const { return SaveText(ReadData(suffix)); }
  std::string GetDataFromLocal(const std::string& suffix) const { return GetDataFromServer(suffix); }
  // Parse a save text and apply it; false (nothing applied) for a text that does not parse.
  bool ReceiveDataAndApply(const std::string& text, CharacterSystem* character);
  // Overwrites this user's record of that character in the active scene with a blank one.
  void DeleteSave(const std::string& userID, const std::string& characterKey, const std::string& userName);
  // The same for the game manager's user, character and name.
  void DeleteSave();

  // ---- the roster (player_save_roster.cpp) ----
  // Stores name and index under the entry's key; false when that key is stored already.
  bool SaveCharacter(const CharacterSaveData& character);
  // A new key for the entry, stored and listed.
  CreateResult CreateCharacter(CharacterSaveData character);
  // Takes the entry off the list, deletes its two keys and blanks its record in the active scene.
  void RemoveCharacter(const CharacterSaveData& character);
  // One entry; no name, no key and index 0 when the key is not stored.
  CharacterSaveData LoadCharacter(const std::string& key) const;
  // The listed entries that have a name, in list order.
  std::vector<CharacterSaveData> LoadAllCharacters() const;

  Ref<CharacterSystem> MainCharacter;

 private:
  static PreferenceStore& Store();
};

}  // namespace morkel
