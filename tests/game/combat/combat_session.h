// combat_session.h: machines (runtimes) on one in-memory network for the damage tests: a host (or a
// dedicated host) and clients, each connection's player a soldier with hit boxes, and a damage manager
// that writes its hooks to its machine's log.
#pragma once

#include "game/combat/damage_manager.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace morkel::test {

// A damage manager whose hooks log "event: <hook> ..." on their machine and then run the base.
class RecordingDamage : public DamageManager {
  MORKEL_COMPONENT(RecordingDamage, DamageManager)
 public:
  void SetEnable(bool enable) override;
  void OnKilled(int32_t killer, int32_t me, const std::string& killtype) override;
  void OnThisThingDead() override;
  void OnRespawn() override;
  void OnDestroyed() override;
};

// Counts the "Respawn" messages its object receives.
class RespawnCounter : public Component {
  MORKEL_COMPONENT(RespawnCounter, Component)
 public:
  void Respawn() { ++count; }
  int count = 0;
};

// Logs "event: blast" on its machine when its object is made (the explosions' probe).
class BlastProbe : public Component {
  MORKEL_COMPONENT(BlastProbe, Component)
 public:
  void Awake() override { LogInfo("event: blast"); }
};

class CombatSession : public Machines {
 protected:
  CombatSession() : Machines(7) {}


  // A machine with the empty arena loaded and a session manager whose players are "combat/Soldier".
  Runtime& Machine(const std::string& name);
  // A host on a free port, stepped until its own player exists (a dedicated host has none).
  Runtime& StartHost(bool dedicated = false);
  // A client of `host`, stepped until it has joined and holds every object.
  Runtime& Join(Runtime& host, const std::string& name);


  // A "combat/Target" spawned by `host` without an owner, given `setup` before it is spawned.
  template <class F>
  RecordingDamage& SpawnTarget(Runtime& host, F&& setup) {
    RuntimeScope scope(host);
    GameObject& object = host.Instantiate(*host.Templates().Get("combat/Target"));
    auto* damage = object.GetComponent<RecordingDamage>();
    setup(*damage);
    EXPECT_TRUE(Net(host).Spawn(object));
    return *damage;
  }
  RecordingDamage& SpawnTarget(Runtime& host) {
    return SpawnTarget(host, [](RecordingDamage&) {});
  }

  // The damage manager on `machine` of the object spawned as `netId`, or nullptr.
  RecordingDamage* CopyOf(Runtime& machine, uint32_t netId);
  static uint32_t IdOf(const Component& component) { return NetIdOf(&component.GetGameObject()); }
  // The server's copy of `client`'s player (`client` may be the host itself).
  RecordingDamage* PlayerOf(Runtime& host, Runtime& client);
  size_t DeadBodies(Runtime& machine);
  size_t Logged(Runtime& machine, const std::string& text) { return machine.GetLog().Count(text); }
  // Whether the living model of `damage` is shown: its children active, renderers and colliders on.
  static bool Shown(const DamageManager& damage);
  static bool Hidden(const DamageManager& damage);

};

}  // namespace morkel::test
