// machines.h: the base of multi-machine tests: several runtimes on one in-memory network, stepped in
// turn with the same frame time. When a test fails, every machine's log is printed.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace morkel::test {

class Machines : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  explicit Machines(uint32_t networkSeed = 1) : network_(networkSeed) {}
  void TearDown() override;

  // A new machine with a capturing log on the in-memory network (content from `contentDir`, or the
  // game's own when empty).
  Runtime& AddMachine(const std::string& name, const std::string& contentDir = "");
  // Every machine, in creation order, `frames` times.
  void Step(int frames = 1);
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
  // Runs `action` with `machine` as the current runtime (for calls made between frames).
  template <class F>
  void On(Runtime& machine, F&& action) {
    RuntimeScope scope(machine);
    action();
  }
  Network& Net(Runtime& machine) { return Network::Of(machine); }
  // The machine's session manager (the first one found).
  NetworkManager& Manager(Runtime& machine);
  // Starts a host, or a dedicated host, on `machine`, then steps once.
  Runtime& StartHostOn(Runtime& machine, bool dedicated);
  // Connects `client` to `host`, steps `frames` times, and remembers the client's connection on the host.
  Runtime& JoinOn(Runtime& host, Runtime& client, int frames);
  // The connection on `host` of `client`'s machine (the host's own for the host itself), or nullptr.
  NetworkConnection* ConnectionOf(Runtime& host, Runtime& client);

  MemoryNetwork network_;
  std::vector<std::unique_ptr<Runtime>> machines_;
  std::vector<std::pair<Runtime*, int>> connectionIds_;
};

}  // namespace morkel::test
