// environment_manager.h: the environment part of the session object: the time of day that every
// machine shows and the felled-tree relay. The server publishes its cycle's Timer as dayTimeSync;
// every other machine writes the published value into its own cycle and shows it at once, so its sky
// follows the server's within the frame an update arrives. Without a cycle in the loaded scenes it
// looks for one every frame and publishes nothing.
//
// Wire: state with dirty bit 0: dayTimeSync (float, the server's Timer).
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

namespace morkel {

class DayNightCycle;

class EnvironmentManager : public NetworkBehaviour {
  MORKEL_COMPONENT(EnvironmentManager, NetworkBehaviour)
  MORKEL_NETWORKED(EnvironmentManager)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Update() override;

  void SetDayTimeSync(float timer) { SetSyncVar(&EnvironmentManager::dayTimeSync, timer); }

  Ref<DayNightCycle> dayNight;  // the cycle of the current scene, looked up while missing
  float dayTimeSync = 0;        // the server's Timer
};

}  // namespace morkel
