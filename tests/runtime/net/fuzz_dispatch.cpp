// fuzz_dispatch.cpp: a fuzz target over the network layer's message dispatch and readers.
// Each input is one packet: its first byte chooses where it arrives (a server, from a connected peer
// that owns a player object, or a client, from its server) and on which channel; the rest is the
// packet. Either machine must log and drop what it cannot use, and never crash.
#include "tests/fuzz/fuzz_targets.h"
#include "tests/runtime/net/net_test_classes.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace morkel::test {
namespace {

std::string FixtureContent() { return std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content"; }

std::unique_ptr<Runtime> MakeMachine(const char* name, MemoryNetwork& network) {
  auto machine = std::make_unique<Runtime>(
      RuntimeOptions{.name = name, .contentDir = FixtureContent(), .randomSeed = 1, .captureLog = false, .echoLog = false});
  RuntimeScope scope(*machine);
  Network& net = Network::Of(*machine);
  net.SetTransportFactory(network.Factory());
  net.Settings().malformedPerSecond = 1 << 30;
  machine->LoadSceneNow("arena");
  auto& manager = machine->CreateGameObject("Network").AddComponent<TestManager>();
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine->Templates().Get("net/Player");
  manager.SpawnPrefabs = {machine->Templates().Get("net/Crate"), machine->Templates().Get("net/Token")};
  return machine;
}

// A host with a hand-driven peer that owns a player object, and a client of a hand-driven server
// that has been given a crate.
struct Harness {
  MemoryNetwork network{1};
  std::unique_ptr<Runtime> host = MakeMachine("host", network);
  std::unique_ptr<Runtime> client = MakeMachine("client", network);
  std::unique_ptr<Transport> peer = network.CreateTransport();
  std::unique_ptr<Transport> server = network.CreateTransport();
  PeerId peerId = 0;
  PeerId clientId = 0;

  Harness() {
    {
      RuntimeScope scope(*host);
      host->FindObjectOfType<TestManager>()->StartHost();
    }
    peerId = peer->Connect("127.0.0.1", Network::Of(*host).ServerPort()).value_or(0);
    server->Listen("", 0, 4);
    {
      RuntimeScope scope(*client);
      TestManager& manager = *client->FindObjectOfType<TestManager>();
      manager.NetworkPort = server->LocalPort();
      manager.StartClient();
    }
    Step();
    std::vector<TransportEvent> events;
    server->Service(host->GetClock().time, events);
    for (const TransportEvent& event : events)
      if (event.type == TransportEvent::Type::Connected) clientId = event.peer;
    {
      RuntimeScope scope(*host);
      GameObject& owned = host->Instantiate(*host->Templates().Get("net/Player"));
      Network::Of(*host).Spawn(owned, Network::Of(*host).Connections().back());
    }
    // The client's server: its scene, then a crate with id 1.
    NetWriter packet, message, state;
    message.WritePacked(1);
    message.WriteString("");
    Frame(packet, message);
    message.Clear();
    {
      RuntimeScope scope(*client);
      TestDamage& sample = client->CreateGameObject("sample").AddComponent<TestDamage>();
      WriteFullState(sample, state);
    }
    message.WritePacked(5);
    message.WritePacked(1);
    message.WritePacked(0);
    message.WriteString("net/Crate");
    message.WriteVec3({0, 0, 0});
    message.WriteQuat(Quat(1, 0, 0, 0));
    message.WritePacked(1);
    message.WritePacked(static_cast<uint32_t>(state.Size()));
    message.WriteRaw(state.View());
    Frame(packet, message);
    server->Send(clientId, 0, packet.View());
    server->Flush(host->GetClock().time);
    Step();
  }

  static void Frame(NetWriter& packet, const NetWriter& message) {
    packet.WritePacked(static_cast<uint32_t>(message.Size()));
    packet.WriteRaw(message.View());
  }

  void Step() {
    host->Step(0.02);
    client->Step(0.02);
    std::vector<TransportEvent> ignored;
    peer->Service(host->GetClock().time, ignored);
    server->Service(host->GetClock().time, ignored);
  }
};

// Every reader over the same bytes: each must stop at the end and report, never read past it.
void ReadEverything(const uint8_t* data, size_t size) {
  NetReader reader(std::span<const uint8_t>(data, size));
  while (reader.Ok() && !reader.AtEnd()) {
    uint32_t packed;
    int32_t integer;
    uint8_t byte;
    bool flag;
    float real;
    Vec3 vector;
    Quat rotation;
    std::string text;
    switch (reader.Position() % 8) {
      case 0: reader.ReadPacked(packed); break;
      case 1: reader.ReadInt(integer); break;
      case 2: reader.ReadByte(byte); break;
      case 3: reader.ReadBool(flag); break;
      case 4: reader.ReadFloat(real); break;
      case 5: reader.ReadVec3(vector); break;
      case 6: reader.ReadQuat(rotation); break;
      default: reader.ReadString(text, 64); break;
    }
  }
}

}  // namespace
}  // namespace morkel::test

namespace morkel::fuzz {
int FuzzNetDispatch(const uint8_t* data, size_t size) {
  using namespace morkel::test;
  static Harness& harness = *new Harness;  // kept to the end: no machine is torn down at exit
  if (size == 0) return 0;
  uint8_t choice = data[0];
  ReadEverything(data + 1, size - 1);
  std::span<const uint8_t> packet(data + 1, size - 1);
  uint8_t channel = static_cast<uint8_t>((choice >> 1) % kChannelCount);
  if (choice & 1) {
    harness.server->Send(harness.clientId, channel, packet);
    harness.server->Flush(harness.host->GetClock().time);
  } else {
    harness.peer->Send(harness.peerId, channel, packet);
    harness.peer->Flush(harness.host->GetClock().time);
  }
  harness.Step();
  return 0;
}
}  // namespace morkel::fuzz
