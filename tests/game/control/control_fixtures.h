// control_fixtures.h: a shipped player character ("characters/Player") on flat ground, offline in one
// runtime (made the local user's own, its look input captured), or as the players of machines on one
// in-memory network.
#pragma once

#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/player_view.h"
#include "runtime/core/core.h"
#include "runtime/render/camera.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {

// Counts "OnViewChanged" on its object.
class ViewChangeCounter : public Component {
  MORKEL_COMPONENT(ViewChangeCounter, Component)
 public:
  void OnViewChanged() { ++count; }
  int count = 0;
};

// The parts of one player character (all null for no object).
struct PlayerParts {
  explicit PlayerParts(GameObject* object);
  GameObject* object;
  CharacterSystem* character;
  CharacterMotor* motor;
  FPSController* control;
  PlayerView* view;
  FPSCamera* rig;
  Camera* camera;
};

// A runtime with a 40 x 40 floor (top at y = 0) on the ground layer and a game manager whose user is
// "me".
class OfflineWorld : public ::testing::Test {
 public:
  static constexpr double kFrame = 0.02;
  static constexpr int kGroundLayer = 11;  // the shipped ground's layer, which the player's motor sees

 protected:

  OfflineWorld();
  void Step(int frames = 1);
  GameObject& Box(const std::string& name, Vec3 position, Vec3 size, GameObject* parent = nullptr);
  // A player at `feet`, owned by "me" (so its control acts here), with look input captured. Nothing of
  // it has started yet.
  PlayerParts Player(Vec3 feet = {0, 0, 0});

  Runtime runtime_{{.name = "offline", .randomSeed = 1, .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

// Machines running the game content on a floor, each connection's player a "characters/Player".
class ControlSession : public Machines {
 protected:
  Runtime& Machine(const std::string& name);
  Runtime& StartHost() { return StartHostOn(Machine("host"), false); }
  Runtime& Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 4); }
  // Makes `machine`'s player its own (the identity the server gives it, and that machine's local user),
  // steps a few frames and returns that machine's copy.
  PlayerParts OwnPlayer(Runtime& host, Runtime& machine, int32_t netID);
  // `machine`'s copy of the object spawned as `netId`.
  PlayerParts CopyOf(Runtime& machine, uint32_t netId);
};

}  // namespace morkel::test
