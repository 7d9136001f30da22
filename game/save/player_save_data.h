// player_save_data.h: the values the save store keeps and the texts they are kept in: a character's
// record (its eleven store keys under one record suffix, and the save text it travels in), a roster
// entry, and the check that keeps the texts' separators out of names.
//
// Record keys, each the prefix joined to the record suffix (user ID "_" level "_" character key "_"
// user name, nothing escaped):
//   PLAYER_ NAME_ CHARACTERKEY_ ITEM_ EQUIP_ (strings), FPSINDEX (int), POS LEVELNAME (strings),
//   FOOD WATER HEALTH (ints 0 to 255)
// Save text: the eleven fields joined by "^" in the order UID, PlayerName, ItemData, EquipData,
// FPSItemIndex, Position, LevelName, Food, Water, Health, CharacterKey. A never-written record gives
// "^^^^0^^^0^0^0^".
// Roster keys: "CHARACTERS" (",K1,K2"), "CHARACTER_" + key (name), "CharacterIndex_" + key (int);
// "PLAYERS" lists every user ID that saved here, each followed by ",".
#pragma once

#include "runtime/math/math.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morkel {

class PreferenceStore;

struct PlayerSaveData {
  std::string UID;
  std::string ItemData;
  std::string EquipData;
  // The slot in the hands as a position in the item list text. Loading skips items the catalogue no
  // longer knows, so after such an item the position points one slot too far (or past the end).
  int32_t FPSItemIndex = 0;
  std::string PlayerName;
  std::string CharacterKey;
  std::string Position;
  std::string LevelName;
  uint8_t Food = 0;
  uint8_t Water = 0;
  uint8_t Health = 0;

  bool operator==(const PlayerSaveData&) const = default;
  // A new or wiped record: it restores a character at full values. Health 0 alone counts, since a
  // character is never saved alive at 0.
  bool IsBlank() const { return Health == 0; }
};

struct CharacterSaveData {
  std::string PlayerName;
  std::string CharacterKey;
  int32_t CharacterIndex = 0;

  bool operator==(const CharacterSaveData&) const = default;
};

struct CreateResult {
  bool IsSuccess = false;
  std::string CharacterKey;
};

// ---- keys ----
inline constexpr const char* kUidKey = "UID";
inline constexpr const char* kPlayersKey = "PLAYERS";
inline constexpr const char* kCharactersKey = "CHARACTERS";
inline constexpr const char* kCharacterNamePrefix = "CHARACTER_";
inline constexpr const char* kCharacterIndexPrefix = "CharacterIndex_";
inline constexpr const char* kRosterChoiceKey = "INDEX_CRE_CHAR";

enum class RecordKeyKind { String, Int };
struct RecordKey {
  const char* prefix;
  RecordKeyKind kind;
};
// The eleven record keys, in the order the store's listing shows them.
inline constexpr std::array<RecordKey, 11> kRecordKeys{{
    {"PLAYER_", RecordKeyKind::String},
    {"NAME_", RecordKeyKind::String},
    {"CHARACTERKEY_", RecordKeyKind::String},
    {"ITEM_", RecordKeyKind::String},
    {"EQUIP_", RecordKeyKind::String},
    {"FPSINDEX", RecordKeyKind::Int},
    {"POS", RecordKeyKind::String},
    {"LEVELNAME", RecordKeyKind::String},
    {"FOOD", RecordKeyKind::Int},
    {"WATER", RecordKeyKind::Int},
    {"HEALTH", RecordKeyKind::Int},
}};

// userID "_" level "_" characterKey "_" userName.
std::string RecordSuffix(std::string_view userID, std::string_view level, std::string_view characterKey,
                         std::string_view userName);

// ---- the record in the store ----
// Writes the eleven keys under `suffix`.
void WriteRecord(PreferenceStore& store, const std::string& suffix, const PlayerSaveData& data);
// Reads them; a missing string is empty, a missing int 0, and the three values keep their low 8 bits.
PlayerSaveData ReadRecord(const PreferenceStore& store, const std::string& suffix);

// ---- the save text ----
std::string SaveText(const PlayerSaveData& data);
// The record of a save text: its first eleven pieces (more are ignored), numbers that do not read
// giving 0. Nothing for a text of fewer than eleven pieces.
std::optional<PlayerSaveData> ParseSaveText(std::string_view text);

// ---- the position text ----
// x,y,z, each in general format with at most seven significant digits.
std::string PositionText(Vec3 position);
// The point of a position text's first three pieces (one that does not read gives 0); nothing with
// fewer than three pieces.
std::optional<Vec3> ParsePositionText(std::string_view text);

// ---- names ----
// Why a user or character name cannot enter a save text, the players list or a record suffix (it
// holds "^", "|" or ","), or the empty text when it can.
std::string NameRefusal(std::string_view name);

}  // namespace morkel
