// net_session.cpp: machines on one in-memory network for the network layer's tests.
#include "tests/runtime/net/net_session.h"

#include <cstdio>

namespace morkel::test {

void RawPeer::Send(std::initializer_list<Bytes> messages, uint8_t channel) {
  NetWriter packet;
  for (const Bytes& message : messages) {
    packet.WritePacked(static_cast<uint32_t>(message.size()));
    packet.WriteRaw(message);
  }
  SendPacket(packet.Bytes(), channel);
}

void RawPeer::SendPacket(const Bytes& packet, uint8_t channel) {
  transport_->Send(peer_, channel, packet);
  transport_->Flush(now_);
}

void RawPeer::Pump(double now) {
  now_ = now;
  std::vector<TransportEvent> events;
  transport_->Service(now, events);
  for (TransportEvent& event : events) {
    if (event.type == TransportEvent::Type::Connected) {
      connected = true;
      peer_ = event.peer;
    } else if (event.type == TransportEvent::Type::Disconnected) {
      disconnected = true;
    } else {
      packets.push_back(std::move(event.data));
    }
  }
}

Bytes CallMessage(uint8_t kind, uint32_t netId, uint32_t index, const std::string& name,
                  const std::function<void(NetWriter&)>& arguments) {
  NetWriter writer;
  writer.WritePacked(kind);
  writer.WritePacked(netId);
  writer.WritePacked(index);
  writer.WriteHash(NameHash(name));
  if (arguments) arguments(writer);
  return writer.Bytes();
}

void NetSession::TearDown() {
  if (!HasFailure()) return;
  for (const auto& machine : machines_) {
    std::printf("---- log of %s\n", machine->Options().name.c_str());
    for (const Log::Line& line : machine->GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }
}

Runtime& NetSession::Machine(const std::string& name, const std::string& scene) {
  RuntimeOptions options{.name = name,
                         .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                         .randomSeed = 1,
                         .captureLog = true,
                         .echoLog = false};
  machines_.push_back(std::make_unique<Runtime>(options));
  Runtime& machine = *machines_.back();
  RuntimeScope scope(machine);
  Network::Of(machine).SetTransportFactory(network_.Factory());
  EXPECT_TRUE(machine.LoadSceneNow(scene));
  auto& manager = machine.CreateGameObject("Network").AddComponent<TestManager>();
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("net/Player");
  manager.SpawnPrefabs = {machine.Templates().Get("net/Crate"), machine.Templates().Get("net/Token")};
  return machine;
}

TestManager& NetSession::Manager(Runtime& machine) {
  RuntimeScope scope(machine);
  auto* manager = machine.FindObjectOfType<TestManager>();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

Runtime& NetSession::StartHost(const std::string& name, bool dedicated) {
  Runtime& host = Machine(name);
  On(host, [&] {
    TestManager& manager = Manager(host);
    EXPECT_TRUE(dedicated ? manager.StartDedicatedHost() : manager.StartHost());
  });
  Step();
  return host;
}

Runtime& NetSession::Join(Runtime& host, const std::string& name) {
  Runtime& client = Machine(name);
  TestManager& manager = Manager(client);
  manager.NetworkAddress = "127.0.0.1";
  manager.NetworkPort = Net(host).ServerPort();
  On(client, [&] { EXPECT_TRUE(manager.StartClient()); });
  Step(3);
  std::vector<NetworkConnection*> connections = Net(host).Connections();
  EXPECT_FALSE(connections.empty());
  if (!connections.empty()) connectionIds_.emplace_back(&client, connections.back()->ConnectionId());
  return client;
}

void NetSession::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& machine : machines_) machine->Step(kFrame);
}

NetworkConnection* NetSession::ConnectionOf(Runtime& host, Runtime& client) {
  if (&host == &client) return Net(host).LocalConnection();
  for (const auto& [machine, id] : connectionIds_)
    if (machine == &client) return Net(host).FindConnection(id);
  return nullptr;
}

GameObject* NetSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = ConnectionOf(host, client);
  return connection ? connection->PlayerObject() : nullptr;
}

}  // namespace morkel::test
