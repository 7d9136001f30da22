// player_save_data.cpp: a record's store keys, its save text, the position text and the name check.
#include "game/save/player_save_data.h"

#include "runtime/core/script_text.h"
#include "runtime/math/number_text.h"
#include "runtime/prefs/prefs.h"

#include <vector>

namespace morkel {

namespace {

// Converts a character's record to and from two forms: eleven separate store values under one
// suffix, and a single text joined by separators. Each writer has a reader that must mirror it:
// WriteRecord and ReadRecord share prefixes and value types, SaveText and ParseSaveText share the
// field order. Nothing is escaped in either form, so a separator inside a field shifts the fields
// after it, and NameRefusal exists to keep such names out.
constexpr char kSaveTextSeparator = '^';
// ParseSaveText reads pieces 0 to 10, so this count is also what keeps its indexing in range; a
// new field needs changes there and in SaveText.
constexpr size_t kSaveTextFields = 11;

// A decimal 0..255, or 0.
uint8_t ParseByte(std::string_view text) {
  int32_t value = 0;
  // Out of range gives 0 instead of wrapping: "255" gives 255, "256" and "-1" give 0.
  if (!TryParseInt32(text, value) || value < 0 || value > 255) return 0;
  return static_cast<uint8_t>(value);
}

}  // namespace

std::string RecordSuffix(std::string_view userID, std::string_view level, std::string_view characterKey,
                         std::string_view userName) {
  std::string suffix;
  // The 3 is for the three underscores.
  suffix.reserve(userID.size() + level.size() + characterKey.size() + userName.size() + 3);
  // For example "U1", "Town", "K1" and "Ann" give "U1_Town_K1_Ann".
  suffix.append(userID).append("_").append(level).append("_").append(characterKey).append("_").append(userName);
  return suffix;
}

void WriteRecord(PreferenceStore& store, const std::string& suffix, const PlayerSaveData& data) {
  // These prefixes are repeated in ReadRecord and kRecordKeys; changing one here alone would make
  // the value unreadable there. Some end in an underscore and some do not, as in
  // "ITEM_U1_Town_K1_Ann" and "POSU1_Town_K1_Ann".
  store.SetString(std::string("PLAYER_") + suffix, data.UID);
  store.SetString(std::string("NAME_") + suffix, data.PlayerName);
  store.SetString(std::string("CHARACTERKEY_") + suffix, data.CharacterKey);
  store.SetString(std::string("ITEM_") + suffix, data.ItemData);
  store.SetString(std::string("EQUIP_") + suffix, data.EquipData);
  store.SetInt(std::string("FPSINDEX") + suffix, data.FPSItemIndex);
  store.SetString(std::string("POS") + suffix, data.Position);
  store.SetString(std::string("LEVELNAME") + suffix, data.LevelName);
  store.SetInt(std::string("FOOD") + suffix, data.Food);
  store.SetInt(std::string("WATER") + suffix, data.Water);
  store.SetInt(std::string("HEALTH") + suffix, data.Health);
}

PlayerSaveData ReadRecord(const PreferenceStore& store, const std::string& suffix) {
  PlayerSaveData data;
  data.UID = store.GetString(std::string("PLAYER_") + suffix);
  data.PlayerName = store.GetString(std::string("NAME_") + suffix);
  data.CharacterKey = store.GetString(std::string("CHARACTERKEY_") + suffix);
  data.ItemData = store.GetString(std::string("ITEM_") + suffix);
  data.EquipData = store.GetString(std::string("EQUIP_") + suffix);
  data.FPSItemIndex = store.GetInt(std::string("FPSINDEX") + suffix);
  data.Position = store.GetString(std::string("POS") + suffix);
  data.LevelName = store.GetString(std::string("LEVELNAME") + suffix);
  // The cast keeps the low 8 bits, unlike ParseByte: a stored 300 becomes 44 here, while "300" in
  // a save text becomes 0.
  data.Food = static_cast<uint8_t>(store.GetInt(std::string("FOOD") + suffix));
  data.Water = static_cast<uint8_t>(store.GetInt(std::string("WATER") + suffix));
  data.Health = static_cast<uint8_t>(store.GetInt(std::string("HEALTH") + suffix));
  return data;
}

std::string SaveText(const PlayerSaveData& data) {
  const char sep = kSaveTextSeparator;
  std::string text;
  text.append(data.UID).push_back(sep);
  text.append(data.PlayerName).push_back(sep);
  text.append(data.ItemData).push_back(sep);
  text.append(data.EquipData).push_back(sep);
  text.append(std::to_string(data.FPSItemIndex)).push_back(sep);
  text.append(data.Position).push_back(sep);
  text.append(data.LevelName).push_back(sep);
  // to_string promotes the byte to int, so 65 is written as "65" and not as the letter A.
  text.append(std::to_string(data.Food)).push_back(sep);
  text.append(std::to_string(data.Water)).push_back(sep);
  text.append(std::to_string(data.Health)).push_back(sep);
  // Last and without a separator, which makes ten separators and eleven pieces. The order differs
  // from that of the store keys.
  text.append(data.CharacterKey);
  return text;
}

std::optional<PlayerSaveData> ParseSaveText(std::string_view text) {
  std::vector<std::string_view> pieces = script_text::SplitAt(text, kSaveTextSeparator);
  if (pieces.size() < kSaveTextFields) return std::nullopt;
  PlayerSaveData data;
  // The pieces are views into the caller's text; assigning them to strings copies them, so the
  // record may outlive that text.
  data.UID = pieces[0];
  data.PlayerName = pieces[1];
  data.ItemData = pieces[2];
  data.EquipData = pieces[3];
  data.FPSItemIndex = ParseInt32(pieces[4]);
  data.Position = pieces[5];
  data.LevelName = pieces[6];
  data.Food = ParseByte(pieces[7]);
  data.Water = ParseByte(pieces[8]);
  data.Health = ParseByte(pieces[9]);
  data.CharacterKey = pieces[10];
  return data;
}

std::string PositionText(Vec3 position) {
  // Vec3(1, 0.5, 2) becomes "1,0.5,2".
  return FormatFloat(position.x) + "," + FormatFloat(position.y) + "," + FormatFloat(position.z);
}

std::optional<Vec3> ParsePositionText(std::string_view text) {
  std::vector<std::string_view> pieces = script_text::SplitAt(text, ',');
  if (pieces.size() < 3) return std::nullopt;
  return Vec3(ParseFloat(pieces[0]), ParseFloat(pieces[1]), ParseFloat(pieces[2]));
}

std::string NameRefusal(std::string_view name) {
  // The refusal names the first separator in this order, not in the name's: "a|b^c" is refused for
  // "^".
  for (char separator : {'^', '|', ','})
    if (name.find(separator) != std::string_view::npos)
      return std::string("a name may not hold \"") + separator + "\" (it separates the saved texts)";
  return std::string();
}

}  // namespace morkel
