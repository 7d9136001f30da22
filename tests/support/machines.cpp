// machines.cpp: machines on one in-memory network for multi-machine tests.
#include "tests/support/machines.h"

#include <cstdio>

namespace morkel::test {

// Keeps several runtimes on one in-memory network and moves them forward together, so a
// multi-machine test runs inside one process. Machines are added first, then a host is started,
// and then clients join, because a join reads the port from the running host. Each join records a
// connection id that ConnectionOf later looks up. Captured logs are printed only when the test has
// failed.
void Machines::TearDown() {
  if (!HasFailure()) return;
  for (const auto& machine : machines_) {
    std::printf("---- log of %s\n", machine->Options().name.c_str());
    for (const Log::Line& line : machine->GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }
}

// Each runtime is held by its own pointer, so returned references stay valid when the vector
// grows.
Runtime& Machines::AddMachine(const std::string& name, const std::string& contentDir) {
  machines_.push_back(std::make_unique<Runtime>(RuntimeOptions{
      .name = name, .contentDir = contentDir, .randomSeed = 1, .captureLog = true, .echoLog = false}));
  Runtime& machine = *machines_.back();
  Network::Of(machine).SetTransportFactory(network_.Factory());
  return machine;
}

// All machines finish one frame before any starts the next.
void Machines::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& machine : machines_) machine->Step(kFrame);
}

NetworkManager& Machines::Manager(Runtime& machine) {
  RuntimeScope scope(machine);
  auto* manager = machine.FindObjectOfType<NetworkManager>();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

Runtime& Machines::StartHostOn(Runtime& machine, bool dedicated) {
  On(machine, [&] {
    NetworkManager& manager = Manager(machine);
    EXPECT_TRUE(dedicated ? manager.StartDedicatedHost() : manager.StartHost());
  });
  Step();
  return machine;
}

Runtime& Machines::JoinOn(Runtime& host, Runtime& client, int frames) {
  NetworkManager& manager = Manager(client);
  manager.NetworkAddress = "127.0.0.1";
  manager.NetworkPort = Net(host).ServerPort();
  On(client, [&] { EXPECT_TRUE(manager.StartClient()); });
  Step(frames);
  std::vector<NetworkConnection*> connections = Net(host).Connections();
  EXPECT_FALSE(connections.empty());
  // Takes the last connection in the host's list as this client's, so clients have to join one
  // after another.
  if (!connections.empty()) connectionIds_.emplace_back(&client, connections.back()->ConnectionId());
  return client;
}

NetworkConnection* Machines::ConnectionOf(Runtime& host, Runtime& client) {
  if (&host == &client) return Net(host).LocalConnection();
  // Looks the connection up by id on each call instead of keeping a pointer to it.
  for (const auto& [machine, id] : connectionIds_)
    if (machine == &client) return Net(host).FindConnection(id);
  return nullptr;
}

}  // namespace morkel::test
