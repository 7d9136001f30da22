// kitchen.cpp: the crafting and cooking test world.
#include "tests/game/items/kitchen.h"

#include <cstdio>

namespace morkel::test {

namespace {

// Builds the world that the crafting and cooking tests share and gives them their short verbs. The
// constructor registers one template per name, loads a scene whose catalogue and recipes refer to
// those templates, runs a frame, and then picks up the crafting manager and a fresh bag. The
// helpers look items up through the catalogue by name, so a name must be in this list and in the
// scene's ItemsList to be usable.
constexpr const char* kItems[] = {"Wood", "Wall", "Apple", "Water", "Juice", "Meat", "Steak"};

constexpr const char* kScene = R"({"objects": [
  {"name": "Managers", "components": [
    {"type": "ItemManager", "Suffix": "MK", "ItemsList": [
      {"template": "k/Wood"}, {"template": "k/Wall"}, {"template": "k/Apple"}, {"template": "k/Water"},
      {"template": "k/Juice"}, {"template": "k/Meat"}, {"template": "k/Steak"}]},
    {"type": "ItemCrafterManager", "ItemCraftList": [
      {"ItemResult": {"template": "k/Wall"}, "NumResult": 1, "CraftTime": 2,
       "ItemNeeds": [{"Item": {"template": "k/Wood"}, "Num": 4}]},
      {"ItemResult": {"template": "k/Juice"}, "NumResult": 1, "CraftTime": 1.5,
       "ItemNeeds": [{"Item": {"template": "k/Apple"}, "Num": 2}, {"Num": 5},
                     {"Item": {"template": "k/Water"}, "Num": 1}]}]}]},
  {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
  {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";

}  // namespace

// Members are initialized in the order of their declaration, so runtime_ exists before scope_ is
// built on it.
Kitchen::Kitchen()
    : runtime_({.name = "kitchen", .captureLog = true, .echoLog = false}), scope_(runtime_) {
  for (const char* name : kItems) {
    const std::string json = std::string(R"({"name": ")") + name +
                             R"(", "components": [{"type": "ItemData", "ItemName": ")" + name +
                             R"(", "ImageSprite": "icon:square:#8B5E34"}]})";
    EXPECT_NE(runtime_.Templates().AddFromText(std::string("k/") + name, json), nullptr) << name;
  }
  EXPECT_TRUE(runtime_.LoadSceneFromText("kitchen", kScene));
  // The manager is looked up after this frame, and the clock therefore stands at 0.25 when a test
  // body begins.
  Frame();
  manager_ = Morkel::itemCraftManager();
  EXPECT_NE(manager_, nullptr);
  bag_ = &runtime_.CreateGameObject("Bag").AddComponent<CharacterInventory>();
}

// The log is captured without being echoed, so it is printed here for a failed test and stays
// silent for a passing one.
void Kitchen::TearDown() {
  if (!HasFailure()) return;
  for (const Log::Line& line : runtime_.GetLog().Captured()) std::printf("%s\n", line.text.c_str());
}

// A missing item is a non-fatal failure: the test goes on and the caller receives null.
ItemData* Kitchen::Item(const std::string& name) {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* item = catalogue ? catalogue->GetItemDataByName(name) : nullptr;
  EXPECT_NE(item, nullptr) << name;
  return item;
}

int32_t Kitchen::Held(const std::string& name, const CharacterInventory* inventory) {
  return (inventory ? inventory : bag_)->GetItemNum(Item(name));
}

void Kitchen::Give(const std::string& name, int32_t num, CharacterInventory* inventory) {
  (inventory ? inventory : bag_)->AddItemByItemData(Item(name), num, -1, -1);
}

// Runs no frame if the time has already been reached, and can overshoot by less than one frame:
// from 3.5, StepTo(3.6) ends at 3.75.
void Kitchen::StepTo(double time) {
  while (Time::Now() < time) Frame();
}

}  // namespace morkel::test
