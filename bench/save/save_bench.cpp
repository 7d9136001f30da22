// save_bench.cpp: one character save as the game makes it (the record built from a character with
// a full inventory, its eleven keys written, the store's end-of-frame commit) against a raw SQLite
// transaction of the same eleven upserts on a file of the same settings. Prints the ratio.
//
//   build/bench/bench/save/morkel_save_bench [--benchmark_filter=...]
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/save/player_save.h"
#include "runtime/core/core.h"
#include "runtime/prefs/prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace morkel;

// Both benchmarks write the same eleven values, one through the game's save and one through bare
// SQLite, so the difference is what the game adds. They share a single game instance: the raw
// benchmark asks it for the record once and then works on its own database file. The reporter
// keeps the time of each as it is printed, and main divides them once both have run.
constexpr int kSlots = 30;

std::string BenchFile(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "morkel-save-bench";
  std::filesystem::create_directories(dir);
  // SQLite's WAL mode keeps -wal and -shm files beside the database. All three go, so that each
  // run starts with an empty store and no leftover log.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir / (name + suffix));
  return (dir / name).string();
}

// The game's first scene on a store file, and a player character holding kSlots slots.
class SavingGame {
 public:
  SavingGame()
      : runtime_({.name = "bench", .prefsPath = BenchFile("game.sqlite3"), .echoLog = false}), scope_(runtime_) {
    runtime_.LoadSceneNow("bootstrap");
    runtime_.Step(0.02);
    ItemManager* catalogue = Morkel::itemManager();
    GameObject& object = Instantiate(*runtime_.Templates().Get("characters/Player"), Vec3(12.5f, 3, -40), Identity());
    character_ = object.GetComponent<CharacterSystem>();
    character_->SetCharacterKey("BENCH-KEY-1");
    // Without a catalogue the count is 0, the loop below is skipped and the inventory gets no
    // items from here.
    int items = catalogue ? static_cast<int>(catalogue->ItemsList.size()) : 0;
    // The catalogue is reused from its start when it has fewer than 30 items: with 12, slot 12
    // takes item 0 again. Quantities grow from 1 to 1074, and the first nine items pass their
    // index as the last argument, the others -1.
    for (int i = 0; i < kSlots && items > 0; ++i)
      character_->inventory->AddItemByItemDataNoLimit(catalogue->GetItem(i % items), 1 + i * 37, -1, i < 9 ? i : -1);
    runtime_.Step(0.02);
  }
  void SaveOnce() {
    Morkel::playerSave()->SavePlayer(character_);
    // Called directly instead of through Step, so the timing holds the save and its commit but not
    // the rest of a frame.
    runtime_.Prefs().EndFrame();
  }
  PlayerSaveData Record() { return *Morkel::playerSave()->BuildRecord(character_); }

 private:
  Runtime runtime_;
  RuntimeScope scope_;
  CharacterSystem* character_ = nullptr;
};

SavingGame& Game() {
  static SavingGame game;
  return game;
}

void BM_CharacterSave(benchmark::State& state) {
  SavingGame& game = Game();
  for (auto _ : state) game.SaveOnce();
}
BENCHMARK(BM_CharacterSave)->Unit(benchmark::kMicrosecond);

void BM_RawElevenUpserts(benchmark::State& state) {
  // Built before the timed loop, so the raw figure leaves out the cost of making the record.
  PlayerSaveData record = Game().Record();
  const std::string suffix = RecordSuffix(record.UID, "Forest", record.CharacterKey, record.PlayerName);
  sqlite3* db = nullptr;
  sqlite3_open(BenchFile("raw.sqlite3").c_str(), &db);
  // In WAL mode with synchronous=NORMAL a commit appends to the log without waiting for a disk
  // sync, which would otherwise dominate both timings. The value column has no type, so it takes
  // text and integers alike.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT "
               "NULL, kind TEXT NOT NULL, value NOT NULL) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  // Prepared once, so parsing stays out of the loop. The first iteration inserts eleven rows and
  // later ones take the update branch, which keeps the table at eleven rows.
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET kind = "
                     "excluded.kind, value = excluded.value",
                     -1, &upsert, nullptr);
  const std::pair<std::string, std::string> texts[] = {
      {"PLAYER_", record.UID}, {"NAME_", record.PlayerName}, {"CHARACTERKEY_", record.CharacterKey},
      {"ITEM_", record.ItemData}, {"EQUIP_", record.EquipData}, {"POS", record.Position},
      {"LEVELNAME", record.LevelName}};
  const std::pair<std::string, int> ints[] = {{"FPSINDEX", record.FPSItemIndex}, {"FOOD", record.Food},
                                              {"WATER", record.Water}, {"HEALTH", record.Health}};
  for (auto _ : state) {
    // One transaction round all the upserts means one commit per iteration; without it each
    // statement would commit by itself.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& [prefix, value] : texts) {
      std::string key = prefix + suffix;
      // SQLITE_TRANSIENT makes SQLite take its own copy, as key is gone at the end of this pass.
      // The literal kind below outlives the statement and can be bound as SQLITE_STATIC.
      sqlite3_bind_text(upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 2, "string", -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(upsert);
      // A stepped statement must be reset before its parameters can be bound again.
      sqlite3_reset(upsert);
    }
    for (const auto& [prefix, value] : ints) {
      std::string key = prefix + suffix;
      sqlite3_bind_text(upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
      sqlite3_bind_int(upsert, 3, value);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // The statement goes first, because sqlite3_close refuses a connection that still has one open.
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_RawElevenUpserts)->Unit(benchmark::kMicrosecond);

// The console report, keeping each run's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The time is in the benchmark's own unit, so the ratio holds only while both are registered
    // in microseconds. A repeated name keeps its last run.
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark left out by the filter reads as 0 here, and the test below then skips the ratio.
  // Times of 30 and 20 would print 1.50.
  double game = reporter.times["BM_CharacterSave"], raw = reporter.times["BM_RawElevenUpserts"];
  if (game > 0 && raw > 0) std::printf("character save / raw eleven upserts: %.2f\n", game / raw);
  benchmark::Shutdown();
  return 0;
}
