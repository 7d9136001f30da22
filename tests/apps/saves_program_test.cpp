// saves_program_test.cpp: saves across real runs of the programs: a character that stands where it
// stopped with the same items, a dedicated host's default store, the store after a kill at any
// moment, and `morkel saves` on damaged, busy and ordinary files.
#include "game/save/player_save_data.h"
#include "game/save/store_paths.h"
#include "runtime/core/log.h"
#include "runtime/prefs/prefs.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace morkel::test {
namespace {

// The whole output of a finished child, one text.
std::string Output(ChildProcess& child) {
  std::string text;
  // Each line gets a newline back, which gives the position check below an end to cut at.
  for (const std::string& line : child.Lines()) text += line + "\n";
  return text;
}

// `morkel saves ARGS...`: its exit status and output.
std::pair<int, std::string> Saves(const std::vector<std::string>& args) {
  std::vector<std::string> all{"saves"};
  all.insert(all.end(), args.begin(), args.end());
  ChildProcess saves(MORKEL_PROGRAM, all);
  // Wait comes first, so that Output is taken from a child that has finished.
  int status = saves.Wait(60);
  return {status, Output(saves)};
}

// The value of the first `"field": "..."` (or a number) after `from` in a JSON text.
std::string JsonField(const std::string& json, const std::string& field, size_t from = 0) {
  size_t at = json.find("\"" + field + "\": ", from);
  // A missing field gives the same empty string as a field whose value is empty.
  if (at == std::string::npos) return std::string();
  // Skips the name with its two quotes, the colon and one space: for "uid" that is 3 + 4 = 7
  // characters.
  at += field.size() + 4;
  // A number runs to the next comma or closing brace, or to the end of the text if neither
  // follows.
  if (json[at] != '"') return json.substr(at, json.find_first_of(",}", at) - at);
  return json.substr(at + 1, json.find('"', at + 1) - at - 1);
}

// Binary mode keeps the bytes exact for a before-and-after comparison; a file that cannot be
// opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A store file written by this process: `write` fills it, and it is closed (committed) again.
template <class F>
void WriteStore(const std::string& path, F&& write) {
  // Declared before the store, so the log outlives it when both are destroyed on return.
  Log log;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log);
  // A failed open leaves only this helper, not the test that called it.
  ASSERT_NE(store, nullptr);
  write(*store);
}

// Seed and user are the same for every run, so two runs on one store differ only in their bot
// script.
std::vector<std::string> GameArgs(const std::string& prefs, const std::string& bot) {
  return {"--headless", "--prefs", prefs, "--seed", "1", "--user", "Tess", "--bot", bot};
}

// The first run plays the demo bot and the second only waits, both on one store. Position is
// compared twice, in what the runs print and in the saved record; the items are compared in the
// record.
TEST(SavesProgram, ACharacterStandsWhereItStoppedWithTheSameItemsAfterARestart) {
  TempDir dir;
  const std::string prefs = dir.File("prefs.sqlite3");
  ChildProcess first(MORKEL_PROGRAM, GameArgs(prefs, MORKEL_DEFAULT_CONTENT_DIR "/bots/demo.bot"));
  ASSERT_EQ(first.Wait(120), 0);
  // Taken between the runs, because the second run opens the same store and may save over the
  // record.
  auto [status, saved] = Saves({"--prefs", prefs, "--json", "show"});
  ASSERT_EQ(status, 0) << saved;
  const std::string items = JsonField(saved, "items");
  // Without this, a bot that picked nothing up would let the later comparison pass on two empty
  // lists.
  ASSERT_NE(items.find("MK"), std::string::npos) << "the bot picked things up: " << saved;

  const std::string idle = dir.File("idle.bot");
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // game starts.
  std::ofstream(idle) << "wait 0.5\nend\n";
  ChildProcess second(MORKEL_PROGRAM, GameArgs(prefs, idle));
  ASSERT_EQ(second.Wait(120), 0);
  std::string firstRun = Output(first), secondRun = Output(second);
  auto positionLine = [](const std::string& run) {
    size_t at = run.find("  position: ");
    return at == std::string::npos ? std::string("none") : run.substr(at, run.find('\n', at) - at);
  };
  EXPECT_EQ(positionLine(secondRun), positionLine(firstRun));
  auto [again, reloaded] = Saves({"--prefs", prefs, "--json", "show"});
  ASSERT_EQ(again, 0);
  EXPECT_EQ(JsonField(reloaded, "items"), items);
  EXPECT_EQ(JsonField(reloaded, "position"), JsonField(saved, "position"));
}

TEST(SavesProgram, ADedicatedHostKeepsItsStoreInItsOwnDefaultFile) {
  TempDir dir;
  // Set in this process, because DedicatedHostStorePath is called here to learn which file the
  // host will use.
  ASSERT_EQ(setenv("XDG_DATA_HOME", dir.Path().c_str(), 1), 0);
  const std::string store = DedicatedHostStorePath();
  // Stops the test before it writes anything if the default path lies outside the temporary
  // directory.
  ASSERT_EQ(store, dir.File("morkel/server.sqlite3"));
  PlayerSaveData record;
  record.UID = "U7";
  record.PlayerName = "Remote";
  record.CharacterKey = "K7";
  record.Position = "1,2,3";
  record.Health = 55;
  WriteStore(store, [&](PreferenceStore& prefs) { WriteRecord(prefs, "U7_Forest_K7_Remote", record); });
  // The second run opens the file the first one left, so the record has to survive a start on a
  // used store as well. Port 0 lets the system pick a free port.
  for (int run = 0; run < 2; ++run) {
    ChildProcess host(MORKEL_SERVER, {"--port", "0", "--seconds", "0.3"});
    ASSERT_EQ(host.Wait(60), 0) << Output(host);
  }
  auto [status, listed] = Saves({"--server", "--json", "export"});
  ASSERT_EQ(status, 0) << listed;
  EXPECT_EQ(JsonField(listed, "store"), store);
  EXPECT_EQ(JsonField(listed, "suffix"), "U7_Forest_K7_Remote");
  // JsonField returns text for numbers too, hence the quoted 55.
  EXPECT_EQ(JsonField(listed, "health"), "55");
  EXPECT_FALSE(JsonField(listed, "uid").empty()) << "the host made its user ID in that file and kept it";
  EXPECT_FALSE(std::filesystem::exists(dir.File("morkel/prefs.sqlite3"))) << "never the game's file";
  // Later tests in this process would otherwise see the path of a directory that belonged to this
  // test.
  unsetenv("XDG_DATA_HOME");
}

TEST(SavesProgram, AfterAKillAtAnyMomentEveryRecordIsWholeAndTheRosterListsOnlyWholeEntries) {
  TempDir dir;
  const std::string prefs = dir.File("prefs.sqlite3");
  // One whole roster entry takes three keys: its place in the list, its name and its index. The
  // check after each kill looks for all three together.
  WriteStore(prefs, [](PreferenceStore& store) {
    store.SetString(kCharactersKey, ",KA");
    store.SetString(std::string(kCharacterNamePrefix) + "KA", "Anna");
    store.SetInt(std::string(kCharacterIndexPrefix) + "KA", 1);
  });
  // A fixed seed repeats the same series of delays from run to run, so a failing delay can be
  // tried again.
  std::mt19937 moments(20261226);
  // The store is not reset between rounds: each game starts from whatever the previous kill left
  // behind.
  for (int kill = 0; kill < 20; ++kill) {
    int delayMs = std::uniform_int_distribution<int>(30, 700)(moments);
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    {
      ChildProcess game(MORKEL_PROGRAM, GameArgs(prefs, MORKEL_DEFAULT_CONTENT_DIR "/bots/demo.bot"),
                        {"ASAN_OPTIONS=detect_leaks=0"});
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      // SIGKILL cannot be caught, so the game gets no chance to save or close its store.
      game.Signal(SIGKILL);
      // Waits until the killed process is gone before the store is read; its exit status says
      // nothing useful here.
      game.Wait(30);
    }
    auto [status, json] = Saves({"--prefs", prefs, "export"});
    ASSERT_EQ(status, 0) << json;
    EXPECT_EQ(json.find("\"complete\": false"), std::string::npos) << json;
    // Searching from at + 1 moves on to the next record. A kill before the first save may leave no
    // record, and then the loop has nothing to check.
    for (size_t at = json.find("\"saveText\": "); at != std::string::npos; at = json.find("\"saveText\": ", at + 1))
      EXPECT_TRUE(ParseSaveText(JsonField(json, "saveText", at))) << json;
    EXPECT_NE(json.find("\"key\": \"KA\", \"name\": \"Anna\", \"model\": 1"), std::string::npos) << json;
  }
}

TEST(SavesProgram, ListingADamagedFileReportsItAndLeavesItWhereItWas) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite3");
  std::ofstream(path, std::ios::binary) << "this is not a store, only text that looks like one";
  // Kept to prove afterwards that neither command changed a byte.
  const std::string before = ReadFile(path);
  for (const char* command : {"list", "export"}) {
    auto [status, output] = Saves({"--prefs", path, command});
    EXPECT_EQ(status, 65) << output;
    EXPECT_NE(output.find("not a readable store"), std::string::npos) << output;
  }
  EXPECT_EQ(ReadFile(path), before);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "nothing renamed, nothing made beside it";
  // A file that does not exist has its own status, 66 against 65 for an unreadable one, and asking
  // for it must not create it.
  EXPECT_EQ(Saves({"--prefs", dir.File("missing.sqlite3"), "list"}).first, 66);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.sqlite3")));
}

TEST(SavesProgram, DeleteRemovesACharacterWholeAndRefusesWhileAGameHasTheStoreOpen) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite3");
  PlayerSaveData record;
  record.UID = "U1";
  record.Health = 80;
  // Two characters with a record in each of two levels make four records, of which deleting KA
  // must take two.
  WriteStore(path, [&](PreferenceStore& store) {
    store.SetString(kCharactersKey, ",KA,KB");
    for (const char* key : {"KA", "KB"}) {
      store.SetString(std::string(kCharacterNamePrefix) + key, std::string("Name") + key);
      store.SetInt(std::string(kCharacterIndexPrefix) + key, 0);
      record.CharacterKey = key;
      record.PlayerName = std::string("Name") + key;
      for (const char* level : {"Forest", "Cave"})
        WriteRecord(store, RecordSuffix("U1", level, key, record.PlayerName), record);
    }
  });
  {
    // The block sets how long the store is held: the handle closes at its end, and only then can
    // the delete below succeed.
    Log log;
    std::unique_ptr<PreferenceStore> open = PreferenceStore::Open(path, log);  // as a running game holds it
    ASSERT_NE(open, nullptr);
    auto [status, output] = Saves({"--prefs", path, "delete", "KA"});
    EXPECT_EQ(status, 75) << output;
    // Asked through the handle that is still open: the refused delete must not have removed part
    // of the character.
    EXPECT_TRUE(open->HasKey("CHARACTER_KA"));
    auto [listing, listed] = Saves({"--prefs", path, "list"});
    EXPECT_EQ(listing, 0) << "reading is fine while a game runs: " << listed;
  }
  auto [status, output] = Saves({"--prefs", path, "delete", "KA"});
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("2 records"), std::string::npos) << output;
  Log log;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetString(kCharactersKey), ",KB");
  EXPECT_FALSE(store->HasKey("CHARACTER_KA"));
  EXPECT_FALSE(store->HasKey("CharacterIndex_KA"));
  // A record is spread over one key per prefix, so each is checked: KA's must be gone, and KB's in
  // the same level must remain.
  for (const RecordKey& key : kRecordKeys) {
    EXPECT_FALSE(store->HasKey(key.prefix + RecordSuffix("U1", "Cave", "KA", "NameKA"))) << key.prefix;
    EXPECT_TRUE(store->HasKey(key.prefix + RecordSuffix("U1", "Cave", "KB", "NameKB"))) << key.prefix;
  }
  // An open handle would make the delete answer 75, as above, instead of the 66 expected for an
  // unknown character.
  store.reset();
  EXPECT_EQ(Saves({"--prefs", path, "delete", "KA"}).first, 66) << "gone already";
}

TEST(SavesProgram, AUserNameWithASeparatorIsRefusedWithTheReason) {
  // One frame ends the run soon even if the name were accepted, in which case the status check
  // below fails.
  ChildProcess game(MORKEL_PROGRAM, {"--headless", "--frames", "1", "--prefs", ":memory:", "--user", "Te^ss"});
  EXPECT_NE(game.Wait(30), 0);
  EXPECT_TRUE(game.Printed("may not hold \"^\""));
}

}  // namespace
}  // namespace morkel::test
