// level.cpp: the difficulty switch.
#include "game/core/level.h"

#include "runtime/prefs/prefs.h"

#include <array>

namespace morkel {

// Stores a difficulty number and, at start, activates the spawner group with that index. The Modo
// methods only write the preference, so a choice made while a level runs changes nothing until a
// later Start reads it.
MORKEL_REGISTER_COMPONENT(Level, Receive("ModoEasy", &Level::ModoEasy), Receive("ModoMedium", &Level::ModoMedium),
                          Receive("ModoHard", &Level::ModoHard), Receive("ModoInsane", &Level::ModoInsane));

void Level::VisitFields(FieldVisitor& v) {
  v.Field("BotSpawner0", BotSpawner0);
  v.Field("BotSpawner1", BotSpawner1);
  v.Field("BotSpawner2", BotSpawner2);
  v.Field("BotSpawner3", BotSpawner3);
}

void Level::Start() {
  // BotSpawner0 switches the whole feature: without it the other groups are ignored too, even when
  // the stored difficulty is 2.
  if (!BotSpawner0) return;
  int32_t difficulty = Runtime::Current().Prefs().GetInt(kLevelKey, 0);
  // The order must match the numbers the Modo methods store: 2 picks BotSpawner2.
  std::array<GameObject*, 4> groups{BotSpawner0.Get(), BotSpawner1.Get(), BotSpawner2.Get(), BotSpawner3.Get()};
  // Checked before the cast below, since -1 as a size_t would be a huge index.
  if (difficulty < 0 || difficulty >= static_cast<int32_t>(groups.size())) {
    LogInfo("Level: no spawner group for difficulty " + std::to_string(difficulty));
    return;
  }
  if (GameObject* group = groups[static_cast<size_t>(difficulty)]) group->SetActive(true);
}

void Level::ModoEasy() { Runtime::Current().Prefs().SetInt(kLevelKey, 0); }
void Level::ModoMedium() { Runtime::Current().Prefs().SetInt(kLevelKey, 1); }
void Level::ModoHard() { Runtime::Current().Prefs().SetInt(kLevelKey, 2); }
void Level::ModoInsane() { Runtime::Current().Prefs().SetInt(kLevelKey, 3); }

}  // namespace morkel
