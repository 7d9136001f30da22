// player_save.cpp: the user ID at start, the players list, and building, writing, reading and
// applying a character's record.
#include "game/save/player_save.h"

#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_sticker.h"
#include "game/network/game_network.h"
#include "game/save/unique_id.h"
#include "runtime/core/script_text.h"
#include "runtime/math/number_text.h"
#include "runtime/net/net.h"
#include "runtime/prefs/prefs.h"

#include <cmath>

namespace morkel {

// Moves a character's state between its live components and the preference store. Saving goes
// through BuildRecord and then WriteData or SaveText; loading goes through ReadData or
// ParseSaveText and then ApplyPlayerData, which changes the character in a fixed order. A record
// is found again only by a suffix of user ID, active scene, character key and user name, so those
// four must match between save and load. Start settles the user ID that the suffix depends on, so
// it comes before saving or loading when the game manager has none yet.
MORKEL_REGISTER_COMPONENT(PlayerSave);

namespace {

// The point of a position text when it is a place in the world: finite and within the world bound.
std::optional<Vec3> PlaceInWorld(const std::string& text) {
  std::optional<Vec3> point = ParsePositionText(text);
  if (!point) return std::nullopt;
  double bound = Network::Of(Runtime::Current()).Settings().worldBound;
  // The finite test has to stand beside the bound test: NaN compares false with every number, so
  // "greater than bound" alone would let it through.
  for (float value : {point->x, point->y, point->z})
    if (!std::isfinite(value) || std::fabs(value) > bound) return std::nullopt;
  return point;
}

// The owner's attachment points as the saved text names them: each point takes the first slot of
// that catalogue index not yet on a point. The hands are the slot in the hands' business, not this.
void RestorePoints(CharacterInventory& inventory, const std::string& text) {
  std::vector<std::string_view> values = script_text::SplitAt(text, ',');
  // Stops at the shorter of the two lists, so a text with more or fewer values than this character
  // has points is still usable.
  for (size_t point = 0; point < values.size() && point < inventory.itemStickers.size(); ++point) {
    int32_t index = -1;
    ItemSticker* sticker = inventory.itemStickers[point].Get();
    // A value that is no number or is negative leaves its point as it is.
    if (!sticker || !TryParseInt32(values[point], index) || index < 0) continue;
    if (sticker->equipType == EquipType::FPSItemView || sticker->equipType == EquipType::PrimaryUse) continue;
    for (ItemCollector& slot : inventory.Items) {
      // The EquipIndex test lets two points share one catalogue index: for "5,5" the second point
      // passes over the first slot of index 5 once that slot's EquipIndex is no longer -1, and
      // takes the next one.
      if (slot.ItemIndex != index || slot.EquipIndex != -1 || slot.Num < 1) continue;
      inventory.EquipItemToStickerByCollector(&slot, sticker);
      break;
    }
  }
}

}  // namespace

PreferenceStore& PlayerSave::Store() { return Runtime::Current().Prefs(); }

std::string PlayerSave::GetUniqueID() const { return morkel::GetUniqueID(); }

void PlayerSave::Start() {
  GameManager* gameManager = Morkel::gameManager();
  // A user ID that is already set wins over the stored one, and the store is then not touched.
  if (!gameManager || !gameManager->UserID.empty()) return;
  // The lines are for a player's machine: a dedicated host plays no one and keeps its ID quietly.
  GameNetwork* network = Morkel::gameNetwork();
  bool quiet = network && network->Dedicated;
  if (!quiet) LogInfo("UID is not assigned");
  PreferenceStore& prefs = Store();
  gameManager->UserID = prefs.GetString(kUidKey);
  if (gameManager->UserID.empty()) {
    gameManager->UserID = GetUniqueID();
    // Stored at once, so that the next start reads the same ID; a fresh ID each time would change
    // every record suffix and leave the earlier records unfound.
    prefs.SetString(kUidKey, gameManager->UserID);
    if (!quiet) LogInfo("UID is generated " + gameManager->UserID);
  } else if (!quiet) {
    LogInfo("UID is " + gameManager->UserID);
  }
}

bool PlayerSave::PlayersRegister(const std::string& uid) {
  std::string players = Store().GetString(kPlayersKey);
  // Compares whole pieces, not substrings: "A1" still counts as new when only "A12" is listed.
  for (std::string_view piece : script_text::SplitAt(players, ','))
    if (!piece.empty() && piece == uid) return false;
  // The closing comma lets the next ID be appended directly: "A," becomes "A,B,".
  Store().SetString(kPlayersKey, players + uid + ",");
  return true;
}

// ---------------- records ----------------

std::string PlayerSave::SuffixInActiveScene(const std::string& userID, const std::string& characterKey,
                                            const std::string& userName) const {
  return RecordSuffix(userID, Runtime::Current().ActiveSceneName(), characterKey, userName);
}

void PlayerSave::WriteData(const PlayerSaveData& data) {
  // The scene in the suffix is the one active now, not data.LevelName.
  WriteRecord(Store(), SuffixInActiveScene(data.UID, data.CharacterKey, data.PlayerName), data);
}

PlayerSaveData PlayerSave::ReadData(const std::string& suffix) const { return ReadRecord(Store(), suffix); }

std::optional<PlayerSaveData> PlayerSave::BuildRecord(CharacterSystem* character) {
  GameManager* gameManager = Morkel::gameManager();
  if (!gameManager || !character) return std::nullopt;
  // Building a record therefore also writes to the store, even when the caller only wants the
  // text.
  PlayersRegister(gameManager->UserID);
  PlayerSaveData data;
  data.UID = gameManager->UserID;
  data.PlayerName = gameManager->UserName;
  data.CharacterKey = character->CharacterKey;
  // Without an inventory the two item texts stay empty and the hand index stays 0; likewise food
  // and water stay 0 below without a CharacterLiving.
  if (CharacterInventory* inventory = character->inventory.Get()) {
    data.ItemData = inventory->GetItemDataText();
    data.EquipData = inventory->GenStickerTextData();
    data.FPSItemIndex = inventory->GetCollectorFPSindex();
  }
  data.Position = PositionText(character->GetTransform().Position());
  data.LevelName = Runtime::Current().ActiveSceneName();
  data.Health = character->HP;
  if (CharacterLiving* living = character->GetComponent<CharacterLiving>()) {
    data.Food = living->Hungry;
    data.Water = living->Water;
  }
  return data;
}

void PlayerSave::SavePlayer(CharacterSystem* character) {
  if (std::optional<PlayerSaveData> data = BuildRecord(character)) WriteData(*data);
}

std::string PlayerSave::GetPlayerSaveToText(CharacterSystem* character) {
  std::optional<PlayerSaveData> data = BuildRecord(character);
  return data ? SaveText(*data) : std::string();
}

void PlayerSave::LoadPlayer(CharacterSystem* character) {
  GameManager* gameManager = Morkel::gameManager();
  if (!gameManager || !character) return;
  // Set before applying, because the one-argument ApplyPlayerData works on this character later.
  MainCharacter = character;
  // A record that was never written reads back with health 0, so a first visit to a scene takes
  // the blank path.
  ApplyPlayerData(ReadData(SuffixInActiveScene(gameManager->UserID, character->CharacterKey, gameManager->UserName)),
                  character);
}

void PlayerSave::ApplyPlayerData(const PlayerSaveData& data, CharacterSystem* character) {
  CharacterInventory* inventory = character ? character->inventory.Get() : nullptr;
  // No inventory means nothing at all is applied, not even position or vitals.
  if (!inventory) return;
  // A blank record (health 0: new, wiped, or saved by the dead) starts the character afresh.
  const bool blank = data.IsBlank();
  // Left empty on purpose: a blank record keeps the character where it stands, and must not reach
  // the warning below.
  if (blank) {
  } else if (std::optional<Vec3> point = PlaceInWorld(data.Position)) {
    character->GetTransform().SetPosition(*point);
    character->CallCommand(&CharacterSystem::CmdOnSpawned, *point);
  } else if (!data.Position.empty()) {
    // Cut to 80 characters, so that a long malformed text cannot flood the log.
    LogWarning("saved position \"" + data.Position.substr(0, 80) + "\" of '" + character->Name() +
               "' is not a place in the world; it stays where it is");
  }
  character->ApplySavedVitals(data);

  // Comes before the blank return, so a fresh character gets the starter items too.
  inventory->SetupStarterItem();
  if (blank) return;
  // The items have to be in the inventory first: RestorePoints searches the slots and SlotAt
  // counts through them.
  inventory->SetItemsFromText(data.ItemData);
  if (!data.EquipData.empty()) {
    RestorePoints(*inventory, data.EquipData);
    // Uses a text generated from the points as they now are, since RestorePoints may have left
    // some saved values unapplied.
    inventory->UpdateSticker(inventory->GenStickerTextData());
  }
  // An index without a slot gives null, and the hands are then left alone.
  if (ItemCollector* held = inventory->SlotAt(data.FPSItemIndex)) inventory->EquipItemByCollector(held);
}

void PlayerSave::ApplyPlayerData(const PlayerSaveData& data) { ApplyPlayerData(data, MainCharacter.Get()); }

bool PlayerSave::SaveToServer(const std::string& text) {
  std::optional<PlayerSaveData> data = ParseSaveText(text);
  if (!data) return false;
  WriteData(*data);
  return true;
}

bool PlayerSave::ReceiveDataAndApply(const std::string& text, CharacterSystem* character) {
  std::optional<PlayerSaveData> data = ParseSaveText(text);
  if (!data) return false;
  // The true returned after this means that the text parsed; a character without an inventory
  // still gets true with nothing applied.
  ApplyPlayerData(*data, character);
  return true;
}

void PlayerSave::DeleteSave(const std::string& userID, const std::string& characterKey, const std::string& userName) {
  if (userID.empty()) return;
  PlayersRegister(userID);
  // Overwriting with defaults replaces all eleven values, and the health of 0 makes IsBlank true
  // on the next load.
  PlayerSaveData blank;
  blank.UID = userID;
  blank.PlayerName = userName;
  blank.CharacterKey = characterKey;
  WriteData(blank);
}

void PlayerSave::DeleteSave() {
  if (GameManager* gameManager = Morkel::gameManager())
    DeleteSave(gameManager->UserID, gameManager->CharacterKey, gameManager->UserName);
}

}  // namespace morkel
