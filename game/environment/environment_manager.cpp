// environment_manager.cpp: the published time of day.
#include "game/environment/environment_manager.h"

#include "game/environment/day_night_cycle.h"

#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(EnvironmentManager);

MORKEL_NET_TABLE(EnvironmentManager, NetSync("dayTimeSync", &EnvironmentManager::dayTimeSync));

void EnvironmentManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("dayNight", dayNight);
  v.Field("dayTimeSync", dayTimeSync);
}

void EnvironmentManager::Update() {
  if (!dayNight) dayNight = FindObjectOfType<DayNightCycle>();
  DayNightCycle* cycle = dayNight.Get();
  if (!cycle) return;
  if (IsServer()) {
    SetDayTimeSync(cycle->Timer);
    return;
  }
  // Outside a session the scene's own cycle runs alone.
  if (!IsClient() || !std::isfinite(dayTimeSync)) return;
  cycle->Timer = dayTimeSync;
  cycle->ShowTime();
}

}  // namespace morkel
