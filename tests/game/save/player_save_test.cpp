// player_save_test.cpp: the save store on a real file, closed and opened again: a record's keys and
// texts, the roster and players lists, records per level, and applying a record to a character.
#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save_data.h"
#include "runtime/prefs/prefs.h"
#include "tests/game/save/save_store_fixture.h"

#include <cmath>
#include <limits>

namespace morkel::test {
namespace {

// EquipData, FPSItemIndex and LevelName keep their defaults, so a test that depends on one of them
// sets it itself. UID, key and name match the "U1_..._K1_Player1" suffix used in the store checks.
PlayerSaveData Record(const std::string& position, uint8_t health, const std::string& items = "") {
  PlayerSaveData data;
  data.UID = "U1";
  data.PlayerName = "Player1";
  data.CharacterKey = "K1";
  data.ItemData = items;
  data.Position = position;
  data.Food = 60;
  data.Water = 70;
  data.Health = health;
  return data;
}

TEST_F(SaveStoreTest, ARecordIsElevenKeysUnderOneSuffixAndSurvivesReopening) {
  PlayerSaveData data = Record("1.5,2,-3", 80, "MK0,|4,|-1,|0,|");
  data.EquipData = "-1,";
  data.FPSItemIndex = 0;
  data.LevelName = "field";
  Save().WriteData(data);
  Reopen();
  // The suffix is user id, level, character key and player name joined by underscores. Some
  // prefixes end in an underscore and others do not, so the position is stored under
  // "POSU1_field_K1_Player1".
  const std::string suffix = "U1_field_K1_Player1";
  for (const char* key : {"PLAYER_", "NAME_", "CHARACTERKEY_", "ITEM_", "EQUIP_", "FPSINDEX", "POS", "LEVELNAME",
                          "FOOD", "WATER", "HEALTH"})
    EXPECT_TRUE(Store().HasKey(key + suffix)) << key;
  EXPECT_EQ(Store().GetInt("HEALTHU1_field_K1_Player1"), 80);
  EXPECT_EQ(Save().ReadData(suffix), data);
  // The pieces run: user id, name, items, equipment, held slot, position, level, food, water,
  // health, character key. Items and positions use '|' and ',' inside a piece, which is why '^'
  // separates the pieces.
  EXPECT_EQ(Save().GetDataFromLocal(suffix), "U1^Player1^MK0,|4,|-1,|0,|^-1,^0^1.5,2,-3^field^60^70^80^K1");
  EXPECT_EQ(Save().GetDataFromLocal("U9_field_K9_Nobody"), "^^^^0^^^0^0^0^") << "a record never written";
}

// The third text stops after the health, which makes ten pieces, so nothing may be stored. In the
// second, pieces twelve and thirteen are dropped. The 7 is the tenth piece, the health.
TEST_F(SaveStoreTest, ASaveTextNeedsElevenPiecesAndIgnoresMore) {
  struct Case {
    const char* text;
    bool loads;
  } cases[] = {
      {"U1^Player1^^^0^1,2,3^field^5^6^7^K1", true},
      {"U1^Player1^^^0^1,2,3^field^5^6^7^K1^extra^more", true},
      {"U1^Player1^^^0^1,2,3^field^5^6^7", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Save().SaveToLocal(c.text), c.loads) << c.text;
    EXPECT_EQ(Store().HasKey("HEALTHU1_field_K1_Player1"), c.loads) << c.text;
    if (c.loads) {
      EXPECT_EQ(Store().GetInt("HEALTHU1_field_K1_Player1"), 7) << c.text;
    }
    // Each case must start from an empty store, or the key written by an accepted text would still
    // be there when a refused one is checked.
    Store().DeleteAll();
  }
  // Bad numbers do not reject the text; each one falls back to 0 by itself. 300 is neither clamped
  // to 255 nor wrapped to 44, and -1 does not become 255, while the valid 12 beside them is kept.
  std::optional<PlayerSaveData> odd = ParseSaveText("U1^P^x^y^seven^p^l^300^-1^12^K");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->FPSItemIndex, 0) << "a number that does not read gives 0";
  EXPECT_EQ(odd->Food, 0) << "outside 0..255";
  EXPECT_EQ(odd->Water, 0);
  EXPECT_EQ(odd->Health, 12);
}

TEST_F(SaveStoreTest, PositionsAreWrittenWithSevenSignificantDigits) {
  EXPECT_EQ(PositionText({12.5f, 3.000001f, -40}), "12.5,3.000001,-40");
  EXPECT_EQ(PositionText({1.5f, 2, -3}), "1.5,2,-3");
  // Seven significant digits turn 123.456789 into 123.4568, and negative zero loses its sign.
  EXPECT_EQ(PositionText({123.456789f, 0.1f, -0.0f}), "123.4568,0.1,0");
  CharacterSystem& character = Character({1.5f, 2, -3});
  Save().SavePlayer(&character);
  Reopen();
  EXPECT_EQ(Store().GetString("POSU1_field_K1_Player1"), "1.5,2,-3");
  // The second character starts somewhere else, so only the load can bring it to the saved
  // position.
  CharacterSystem& again = Character({9, 9, 9});
  Save().LoadPlayer(&again);
  EXPECT_EQ(again.GetTransform().Position(), Vec3(1.5f, 2, -3));
}

TEST_F(SaveStoreTest, TheRosterAndPlayersListsFollowCreatesAndRemoves) {
  CreateResult first = Save().CreateCharacter({.PlayerName = "Anna", .CharacterKey = "", .CharacterIndex = 2});
  CreateResult second = Save().CreateCharacter({.PlayerName = "Bo", .CharacterKey = "", .CharacterIndex = 4});
  ASSERT_TRUE(first.IsSuccess && second.IsSuccess);
  // Both were created with a blank key, so the store had to make one for each. The keys must
  // differ because records and roster entries are stored under them.
  EXPECT_NE(first.CharacterKey, second.CharacterKey);
  Reopen();
  // Each key in CHARACTERS is preceded by a comma, so the list starts with one. Reading it must
  // not turn the empty text before that comma into a character: the roster has two entries, not
  // three.
  EXPECT_EQ(Store().GetString("CHARACTERS"), "," + first.CharacterKey + "," + second.CharacterKey);
  std::vector<CharacterSaveData> roster = Save().LoadAllCharacters();
  ASSERT_EQ(roster.size(), 2u);
  EXPECT_EQ(roster[1], (CharacterSaveData{"Bo", second.CharacterKey, 4}));
  EXPECT_FALSE(Save().SaveCharacter(roster[0])) << "a stored key is never overwritten";

  Save().RemoveCharacter(roster[0]);
  Reopen();
  EXPECT_EQ(Store().GetString("CHARACTERS"), "," + second.CharacterKey);
  EXPECT_FALSE(Store().HasKey("CHARACTER_" + first.CharacterKey));
  EXPECT_FALSE(Store().HasKey("CharacterIndex_" + first.CharacterKey));
  // The default of -1 tells a missing key from a stored 0. Removing a character deletes its roster
  // keys but leaves its level record in place with blank values, and health 0 is what later makes
  // a load treat the record as a fresh start.
  EXPECT_EQ(Store().GetInt("HEALTHU1_field_" + first.CharacterKey + "_Anna", -1), 0) << "its record is blank";
  Save().RemoveCharacter(roster[1]);
  // Removing a key that is not on the list must leave the list as it was, here empty.
  Save().RemoveCharacter({.PlayerName = "Gone", .CharacterKey = "NOTLISTED", .CharacterIndex = 0});
  Reopen();
  EXPECT_EQ(Store().GetString("CHARACTERS"), "");
  EXPECT_TRUE(Save().LoadAllCharacters().empty());
  // PLAYERS puts the comma after each id, unlike CHARACTERS. Blanking a record goes through the
  // store for the same user again, and the id must not be added twice.
  EXPECT_EQ(Store().GetString("PLAYERS"), "U1,") << "one entry, however many records were blanked";
}

TEST_F(SaveStoreTest, EachLevelKeepsItsOwnRecord) {
  CharacterSystem& inField = Character({1, 0, 1});
  Save().SavePlayer(&inField);
  // The level name is part of the record's suffix, so from here on saves and loads use a different
  // record for the same user, key and name.
  Enter("cave");
  CharacterSystem& inCave = Character({-7, 0, 3});
  inCave.inventory->SetItemsFromText("MK1,|1,|12,|-1,");
  Save().SavePlayer(&inCave);
  Reopen("field");
  CharacterSystem& back = Character({0, 0, 0});
  Save().LoadPlayer(&back);
  EXPECT_EQ(back.GetTransform().Position(), Vec3(1, 0, 1));
  // Item text has four columns separated by '|', with one comma-ended entry per item in each
  // column. With no items only the three separators remain.
  EXPECT_EQ(back.inventory->GetItemDataText(), "|||") << "the field's empty inventory, not the cave's rifle";
  Enter("cave");
  CharacterSystem& inCaveAgain = Character({0, 0, 0});
  Save().LoadPlayer(&inCaveAgain);
  EXPECT_EQ(inCaveAgain.GetTransform().Position(), Vec3(-7, 0, 3));
  EXPECT_EQ(inCaveAgain.inventory->GetItemDataText(), "MK1,|1,|12,|-1,");
}

TEST_F(SaveStoreTest, ABlankRecordOrOneAtHealthZeroRestoresFullValuesAndTheStarterItems) {
  // The second record has a place and a rifle, yet its health of 0 makes both count for nothing:
  // the character gets the starter item and stays at (1, 0, 1), just as with the default record.
  for (const PlayerSaveData& data : {PlayerSaveData{}, Record("4,0,4", 0, "MK1,|1,|12,|-1,")}) {
    CharacterSystem& character = Character({1, 0, 1});
    Save().ApplyPlayerData(data, &character);
    auto* living = character.GetComponent<CharacterLiving>();
    EXPECT_EQ(character.HP, character.HPmax);
    EXPECT_EQ(living->Hungry, living->HungryMax);
    EXPECT_EQ(living->Water, living->WaterMax);
    EXPECT_EQ(character.inventory->GetItemDataText(), "MK0,|3,|-1,|0,");
    EXPECT_EQ(character.GetTransform().Position(), Vec3(1, 0, 1)) << "a blank record keeps the spawn point";
  }
}

TEST_F(SaveStoreTest, ALoadedRecordSetsValuesItemsAndPlace) {
  CharacterSystem& character = Character();
  // All values differ from one another, so food, water and health landing in the wrong field would
  // show. Two items also check that the columns are matched up entry by entry.
  Save().ApplyPlayerData(Record("3,1,-2", 40, "MK0,MK1,|2,1,|-1,9,|0,-1,"), &character);
  EXPECT_EQ(character.HP, 40);
  EXPECT_EQ(character.GetComponent<CharacterLiving>()->Hungry, 60);
  EXPECT_EQ(character.GetComponent<CharacterLiving>()->Water, 70);
  EXPECT_EQ(character.inventory->GetItemDataText(), "MK0,MK1,|2,1,|-1,9,|0,-1,");
  EXPECT_EQ(character.GetTransform().Position(), Vec3(3, 1, -2));
}

TEST_F(SaveStoreTest, AHeldSlotPastTheSlotsEquipsNothing) {
  // The items fill slots 0 and 1, so 2 is the first index past the end, 99 is far beyond it and -1
  // lies before the start.
  for (int32_t index : {2, 99, -1}) {
    CharacterSystem& character = Character();
    PlayerSaveData data = Record("0,0,0", 50, "MK0,MK1,|2,1,|-1,9,|0,-1,");
    data.FPSItemIndex = index;
    Save().ApplyPlayerData(data, &character);
    // Every slot is checked, so an out-of-range index may not fall back to equipping the first or
    // last item either.
    for (const ItemCollector& slot : character.inventory->Items) {
      EXPECT_EQ(slot.EquipIndex, -1) << index;
      EXPECT_FALSE(slot.InUse) << index;
    }
  }
}

TEST_F(SaveStoreTest, APositionThatIsNoPlaceInTheWorldLeavesTheSpawnPoint) {
  const std::string outside = std::to_string(2 * 100000);
  // One text each for not-a-number, an infinite value, a finite value too far out (200000) and a
  // missing third number. The faulty part differs in place too, so checking x alone would not be
  // enough.
  for (const std::string& position :
       std::vector<std::string>{"NaN,0,0", "0,Infinity,0", "0," + outside + ",0", "1,2"}) {
    CharacterSystem& character = Character({5, 0, 5});
    Save().ApplyPlayerData(Record(position, 50), &character);
    EXPECT_EQ(character.GetTransform().Position(), Vec3(5, 0, 5)) << position;
    EXPECT_EQ(character.HP, 50) << "the rest of the record still loads";
  }
}

TEST_F(SaveStoreTest, NamesMayNotHoldTheTextsSeparatorsAndStoredOnesNeverCrashALoad) {
  // '^' separates the pieces of a save text, while '|' and ',' separate items. An empty name and
  // letters outside ASCII are allowed, since neither disturbs the splitting.
  for (const char* name : {"a^b", "a|b", "a,b", "^"}) EXPECT_FALSE(NameRefusal(name).empty()) << name;
  for (const char* name : {"Anna", "Player_1", "", "Zoë"}) EXPECT_TRUE(NameRefusal(name).empty()) << name;
  // A name stored before the check: its text has one piece too many and loads shifted, nothing worse.
  PlayerSaveData data = Record("1,0,1", 90);
  data.PlayerName = "Ann^a";
  // The record is written straight to the store, since the name has to get there as it stands.
  WriteRecord(Store(), "U1_field_K1_Ann^a", data);
  CharacterSystem& character = Character();
  // The text splits into twelve pieces: "Ann" becomes the name, "a" the items, and everything
  // after it moves on by one. Water therefore reads the food's 60, health reads the water's 70,
  // and the last piece is ignored.
  EXPECT_TRUE(Save().ReceiveDataAndApply(Save().GetDataFromLocal("U1_field_K1_Ann^a"), &character));
}

TEST_F(SaveStoreTest, TheUserIdIsMadeOnceAndKeptAcrossRuns) {
  auto& fresh = runtime_->CreateGameObject("Game2").AddComponent<GameManager>();
  // Start() works on the game manager in this slot, so the new one must be put there first.
  Morkel::Slots().gameManager = &fresh;
  Save().Start();
  std::string made = fresh.UserID;
  EXPECT_TRUE(runtime_->GetLog().Contains("UID is generated " + made));
  Reopen();
  auto& later = runtime_->CreateGameObject("Game3").AddComponent<GameManager>();
  Morkel::Slots().gameManager = &later;
  // This manager is new as well, so the id can only have come from the reopened store. The log
  // text differs too: "UID is" for a stored id, "UID is generated" for a new one.
  Save().Start();
  EXPECT_EQ(later.UserID, made);
  EXPECT_TRUE(runtime_->GetLog().Contains("UID is " + made));
}

}  // namespace
}  // namespace morkel::test
