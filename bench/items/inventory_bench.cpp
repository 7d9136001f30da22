// inventory_bench.cpp: what the item list text costs for a full inventory of 30 slots of the game's own
// catalogue: writing it (saving a character, publishing a box) and reading it back in place of the
// contents (loading, every client's copy of a box after each change).
//
//   build/bench/bench/items/morkel_inventory_bench [--benchmark_filter=...]
#include "game/character/character_inventory.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "runtime/core/core.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace morkel;

constexpr int kSlots = 30;

// The game's first scene with its catalogue, and an inventory of kSlots slots cycling through it.
class FullInventory {
 public:
  FullInventory() : runtime_({.name = "bench", .echoLog = false}), scope_(runtime_) {
    runtime_.LoadSceneNow("bootstrap");
    ItemManager* catalogue = runtime_.FindObjectOfType<ItemManager>();
    Morkel::Slots().itemManager = catalogue;
    inventory_ = &runtime_.CreateGameObject("bag").AddComponent<CharacterInventory>();
    int items = catalogue ? static_cast<int>(catalogue->ItemsList.size()) : 0;
    for (int i = 0; i < kSlots && items > 0; ++i) {
      ItemCollector& slot = inventory_->Items.emplace_back();
      slot.ItemIndex = i % items;
      slot.Item = catalogue->GetItem(slot.ItemIndex);
      slot.Num = 1 + i * 37;
      slot.NumTag = i % 3 == 0 ? 12 : -1;
      slot.Shortcut = i < 9 ? i : -1;
    }
  }
  CharacterInventory& Inventory() { return *inventory_; }

 private:
  Runtime runtime_;
  RuntimeScope scope_;
  CharacterInventory* inventory_ = nullptr;
};

void BM_GetItemDataText(benchmark::State& state) {
  FullInventory bag;
  for (auto _ : state) benchmark::DoNotOptimize(bag.Inventory().GetItemDataText());
  state.SetLabel(std::to_string(bag.Inventory().Items.size()) + " slots");
}
BENCHMARK(BM_GetItemDataText);

void BM_SetItemsFromText(benchmark::State& state) {
  FullInventory bag;
  const std::string text = bag.Inventory().GetItemDataText();
  for (auto _ : state) benchmark::DoNotOptimize(bag.Inventory().SetItemsFromText(text));
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_SetItemsFromText);

}  // namespace

BENCHMARK_MAIN();
