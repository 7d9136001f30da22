// environment_manager.h: the environment part of the session object: the time of day that every
// machine shows and the felled-tree list. The server publishes its cycle's Timer as dayTimeSync; every
// other machine writes each new published value into its own cycle and shows it at once, so its sky
// follows the server's within the frame an update arrives, and lets its cycle run between updates. The
// server publishes once a second, and at once after a jump of its time. Every peer hands the tree list
// to its own tree manager whenever it changes, and a client also when the object starts there, so a
// late joiner shows the same forest as everyone else from its first frame.
//
// Wire (written only by the server):
//   state, dirty bit 0: dayTimeSync (float), bit 1: TreesCutData (string; change hook OnTreesChanged).
//   Full state dayTimeSync then TreesCutData, no mask (stored without the hook); an update is the packed
//   mask, then each variable whose bit is set, in bit order.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <limits>
#include <string>

namespace morkel {

class DayNightCycle;
class TreesManager;

class EnvironmentManager : public NetworkBehaviour {
  MORKEL_COMPONENT(EnvironmentManager, NetworkBehaviour)
  MORKEL_NETWORKED(EnvironmentManager)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Looks up the scene's tree manager.
  void Start() override;
  // The clock: the server publishes its cycle's time, a client shows the published one.
  void Update() override;
  // A client applies the tree list it found in the full state.
  void OnStartClient() override;
  // The tree manager publishes its list (only has an effect on the server).
  void OnStartLocalPlayer() override;

  // Server: publishes `treecutdata` to every peer (on the host the hook runs at once); elsewhere nothing.
  void UpdateTrees(const std::string& treecutdata);
  // Change hook of TreesCutData: stores the text and hands it to the tree manager.
  void OnTreesChanged(std::string treecutdata);

  // Server: publishes the time of day (the day-night cycle's Timer).
  void SetDayTimeSync(float timer) { SetSyncVar(&EnvironmentManager::dayTimeSync, timer); }

  // The scene's tree manager, looked up when missing; nullptr when the scene has none.
  TreesManager* FindTrees();

  Ref<DayNightCycle> dayNight;  // the cycle of the current scene, looked up once a second while missing
  Ref<TreesManager> Trees;
  float dayTimeSync = 0;        // the server's Timer
  std::string TreesCutData;

  static constexpr float kPublishSeconds = 1;  // the server's time goes out at least this often

 private:
  float sincePublished_ = 0;                                  // server: game time since the last publish
  double nextCycleSearch_ = 0;                                // when a missing cycle is looked for again
  float shownTime_ = std::numeric_limits<float>::quiet_NaN();  // client: the published time last shown
};

}  // namespace morkel
