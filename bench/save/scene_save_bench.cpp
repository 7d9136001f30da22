// scene_save_bench.cpp: one save of a level's placed objects as the host makes it every SaveInterval
// (2,000 walls written into the four texts, then the store's end-of-frame commit), printed as a share
// of the 3 s interval.
//
//   build/bench/bench/save/morkel_scene_save_bench [--benchmark_filter=...]
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "game/save/scene_save.h"
#include "runtime/core/core.h"
#include "runtime/prefs/prefs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace morkel;

constexpr int kPlaced = 2000;

std::string BenchFile(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "morkel-scene-save-bench";
  std::filesystem::create_directories(dir);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir / (name + suffix));
  return (dir / name).string();
}

// The Forest hosted on a store file with kPlaced walls standing in rows.
class BuiltLevel {
 public:
  BuiltLevel()
      : runtime_({.name = "bench", .prefsPath = BenchFile("level.sqlite3"), .echoLog = false}), scope_(runtime_) {
    runtime_.LoadSceneNow("bootstrap");
    Morkel::gameNetwork()->NetworkPort = 0;
    Morkel::gameNetwork()->RelayListenPort = 0;
    runtime_.Step(0.02);
    Morkel::gameManager()->StartGame("Forest", MorkelGameType::HostLan);
    for (int frame = 0; frame < 10; ++frame) runtime_.Step(0.02);
    const std::string wall = Morkel::itemManager()->GetItemDataByName("Wooden Wall")->ItemID;
    for (int i = 0; i < kPlaced; ++i)
      Morkel::itemManager()->DirectPlacingObject(wall, ObjectPlacingID(i), Vec3(-60.0f + (i % 50) * 2.0f, 0.25f,
                                                                                   -40.0f + (i / 50) * 2.0f),
                                                 Euler(0, static_cast<float>(i % 4) * 90.0f, 0));
    runtime_.Step(0.02);
    saver_ = runtime_.FindObjectOfType<SceneSave>();
    saver_->AutoSave = false;
  }
  void SaveOnce() {
    saver_->SaveObjectPlacing();
    runtime_.Prefs().EndFrame();
  }
  bool Ready() const { return saver_ && saver_->IsServer(); }

 private:
  static std::string ObjectPlacingID(int i) { return "6B2E" + std::to_string(1000 + i) + "-1A2B3C-" + std::to_string(i); }

  Runtime runtime_;
  RuntimeScope scope_;
  SceneSave* saver_ = nullptr;
};

BuiltLevel& Level() {
  static BuiltLevel level;
  return level;
}

void BM_SaveTwoThousandPlacedObjects(benchmark::State& state) {
  BuiltLevel& level = Level();
  if (!level.Ready()) {
    state.SkipWithError("the level is not hosted");
    return;
  }
  for (auto _ : state) level.SaveOnce();
  state.counters["placed"] = kPlaced;
}
BENCHMARK(BM_SaveTwoThousandPlacedObjects)->Unit(benchmark::kMillisecond);

// Prints each save's time as a share of the interval between saves.
class ShareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double seconds = run.GetAdjustedRealTime() / 1000.0;  // reported in milliseconds
      std::printf("one save of %d placed objects: %.2f ms, %.3f%% of the 3 s interval\n", kPlaced, seconds * 1000,
                  100.0 * seconds / 3.0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
