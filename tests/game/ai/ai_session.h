// ai_session.h: machines (runtimes) on one in-memory network for the AI tests: a meadow of flat ground
// with the AI registry, each connection's player an "ai/Runner" (tagged "Player", 200 health), and the
// AI characters "ai/Walker" (navigating) and "ai/Hunter" (direct), both nearly harmless; "ai/Token" is a
// bare networked object and "ai/Zone" an empty enemy zone.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {

class AISession : public Machines {
 protected:
  AISession() : Machines(3) {}

  // A machine with the meadow loaded, the locator's AI registry and session manager filled in.
  Runtime& Machine(const std::string& name);
  // A host on a free port (a dedicated one has no player of its own), stepped once.
  Runtime& StartHost(bool dedicated = true);
  Runtime& Join(Runtime& host, const std::string& name);

  // A copy of template `templateId` spawned by `host` at `position`, facing +z.
  GameObject& SpawnAt(Runtime& host, const std::string& templateId, Vec3 position);
  // An object of `machine` carrying `tag` at `position`, with no other component.
  GameObject& TaggedAt(Runtime& machine, const std::string& tag, Vec3 position);
  template <class T>
  T* CopyOf(Runtime& machine, const GameObject& original) {
    GameObject* object = Net(machine).FindObject(NetIdOf(&original));
    return object ? object->GetComponent<T>() : nullptr;
  }
  // Kills the damageable object `object` of `host` (the server's copy).
  void Kill(Runtime& host, GameObject& object);
};

}  // namespace morkel::test
