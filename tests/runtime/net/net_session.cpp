// net_session.cpp: machines on one in-memory network for the network layer's tests.
#include "tests/runtime/net/net_session.h"

namespace morkel::test {

// Builds the machines and hand-driven peers that the session tests share. A RawPeer puts a packed
// length before each crafted message, joins them into one packet and flushes it at the time of its
// last Pump, so pumping both moves its clock and collects what has arrived. Machine prepares a
// runtime with its scene, manager and prefabs, and StartHost and Join build on it.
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
      // A listening peer learns here whom to send to, so it must be pumped after the other side
      // connects and before its first Send. A later connection takes the place of an earlier one.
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
  // Calling an empty std::function throws, so a message without arguments simply ends after the
  // name hash.
  if (arguments) arguments(writer);
  return writer.Bytes();
}

Runtime& NetSession::Machine(const std::string& name, const std::string& scene) {
  Runtime& machine = AddMachine(name, std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content");
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow(scene));
  auto& manager = machine.CreateGameObject("Network").AddComponent<TestManager>();
  // Port 0 lets the transport choose a free port, so several hosts can share the network.
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("net/Player");
  manager.SpawnPrefabs = {machine.Templates().Get("net/Crate"), machine.Templates().Get("net/Token"),
                          machine.Templates().Get("net/Walker")};
  return machine;
}

TestManager& NetSession::Manager(Runtime& machine) {
  RuntimeScope scope(machine);
  auto* manager = machine.FindObjectOfType<TestManager>();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

Runtime& NetSession::StartHost(const std::string& name, bool dedicated) { return StartHostOn(Machine(name), dedicated); }

Runtime& NetSession::Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 3); }

GameObject* NetSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = ConnectionOf(host, client);
  // Null both when the host has no connection for this client and when that connection has no
  // player yet.
  return connection ? connection->PlayerObject() : nullptr;
}

}  // namespace morkel::test
