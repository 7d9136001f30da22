// game_messages_fuzz.cpp: packets of any bytes reach a host as though from a joined client's peer,
// and a client as though from its server, so every command, RPC, state update and spawn of the game's
// real classes is decoded from them through the real message tables. The two machines join honestly
// over the in-memory network; a transport around each end adds the fuzzed packet to what arrives.
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace morkel::fuzz {

namespace {

// A transport that passes everything through and adds injected packets as arrivals from its first
// peer (the client's server, or the host's first remote client).
class InjectingTransport final : public Transport {
 public:
  explicit InjectingTransport(std::unique_ptr<Transport> inner) : inner_(std::move(inner)) {}
  bool Listen(const std::string& address, uint16_t port, size_t maxPeers) override {
    return inner_->Listen(address, port, maxPeers);
  }
  std::optional<PeerId> Connect(const std::string& address, uint16_t port) override {
    std::optional<PeerId> peer = inner_->Connect(address, port);
    if (peer && !peer_) peer_ = *peer;
    return peer;
  }
  uint16_t LocalPort() const override { return inner_->LocalPort(); }
  std::string PeerAddress(PeerId peer) const override { return inner_->PeerAddress(peer); }
  void Send(PeerId peer, uint8_t channel, std::span<const uint8_t> packet) override { inner_->Send(peer, channel, packet); }
  void Disconnect(PeerId peer) override { inner_->Disconnect(peer); }
  void Service(double now, std::vector<TransportEvent>& events) override {
    size_t first = events.size();
    inner_->Service(now, events);
    for (size_t i = first; i < events.size(); ++i) {
      if (events[i].type == TransportEvent::Type::Connected && !peer_) peer_ = events[i].peer;
      if (events[i].type == TransportEvent::Type::Received) Record(events[i]);
    }
    for (TransportEvent& packet : injected_) {
      packet.peer = *peer_;
      events.push_back(std::move(packet));
    }
    injected_.clear();
  }
  void Flush(double now) override { inner_->Flush(now); }
  void Close() override { inner_->Close(); }
  TransportCounters Counters() const override { return inner_->Counters(); }

  bool Ready() const { return peer_.has_value(); }
  void Inject(uint8_t channel, std::span<const uint8_t> packet) {
    injected_.push_back({TransportEvent::Type::Received, 0, channel, {packet.begin(), packet.end()}});
  }
  // With MORKEL_FUZZ_RECORD set to a folder, honest packets are written there as seeds.
  std::string recordAs;

 private:
  void Record(const TransportEvent& event) {
    const char* folder = std::getenv("MORKEL_FUZZ_RECORD");
    if (!folder || recordAs.empty() || recorded_ >= 40) return;
    std::string path = std::string(folder) + "/" + recordAs + "-" + std::to_string(recorded_++);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      uint8_t choice = static_cast<uint8_t>((recordAs == "client" ? 1 : 0) | (event.channel << 1));
      std::fwrite(&choice, 1, 1, file);
      std::fwrite(event.data.data(), 1, event.data.size(), file);
      std::fclose(file);
    }
  }

  std::unique_ptr<Transport> inner_;
  std::optional<PeerId> peer_;
  std::vector<TransportEvent> injected_;
  int recorded_ = 0;
};

struct Session {
  MemoryNetwork network{1};
  InjectingTransport* hostEnd = nullptr;
  InjectingTransport* clientEnd = nullptr;
  std::unique_ptr<Runtime> host = Machine("host", hostEnd);
  std::unique_ptr<Runtime> client = Machine("client", clientEnd);

  std::unique_ptr<Runtime> Machine(const char* name, InjectingTransport*& end) {
    auto machine = std::make_unique<Runtime>(RuntimeOptions{
        .name = name, .contentDir = MORKEL_CHARACTER_FIXTURES, .randomSeed = 1, .captureLog = false, .echoLog = false});
    RuntimeScope scope(*machine);
    Network& net = Network::Of(*machine);
    std::string role = name;
    net.SetTransportFactory([this, &end, role] {
      auto made = std::make_unique<InjectingTransport>(network.CreateTransport());
      made->recordAs = role;
      end = made.get();
      return std::unique_ptr<Transport>(std::move(made));
    });
    net.Settings().malformedPerSecond = 1 << 30;  // keep the connection whatever arrives
    machine->LoadSceneNow("field");
    Morkel::Slots().itemManager = machine->FindObjectOfType<ItemManager>();
    auto& manager = machine->CreateGameObject("Network").AddComponent<GameNetwork>();
    Morkel::Slots().gameNetwork = &manager;
    manager.NetworkPort = 0;
    manager.PlayerPrefab = machine->Templates().Get("character/Walker");
    manager.SpawnPrefabs = {machine->Templates().Get("character/Post"), machine->Templates().Get("character/Brute")};
    return machine;
  }

  Session() {
    {
      RuntimeScope scope(*host);
      host->FindObjectOfType<GameNetwork>()->StartHost();
    }
    Step();
    {
      RuntimeScope scope(*client);
      GameNetwork& manager = *client->FindObjectOfType<GameNetwork>();
      manager.NetworkAddress = "127.0.0.1";
      manager.NetworkPort = Network::Of(*host).ServerPort();
      manager.StartClient();
    }
    for (int frame = 0; frame < 20; ++frame) Step();
    // A few honest commands and their answers, so that recorded seeds hold each kind of message.
    std::vector<NetworkConnection*> joined = Network::Of(*host).Connections();
    GameObject* player = joined.empty() ? nullptr : joined.back()->PlayerObject();
    GameObject* own = player ? Network::Of(*client).FindObject(NetIdOf(player)) : nullptr;
    if (!own) return;
    RuntimeScope scope(*client);
    if (auto* living = own->GetComponent<CharacterLiving>()) living->Eating(50);
    if (auto* character = own->GetComponent<CharacterSystem>()) {
      character->SendChatMessage("hello");
      character->Interactive(Vec3(0, 1, 0), Vec3(0, 0, 1));
      character->DoDamageByItemIndex(Vec3(0, 1, 0), Vec3(0, 0, 1), 1, 5);
    }
    for (int frame = 0; frame < 10; ++frame) Step();
  }

  void Step() {
    host->Step(0.02);
    client->Step(0.02);
  }
};

}  // namespace

int FuzzGameMessages(const uint8_t* data, size_t size) {
  static Session& session = *new Session;  // kept to the end: no machine is torn down at exit
  if (size == 0 || !session.hostEnd || !session.clientEnd) return 0;
  uint8_t channel = static_cast<uint8_t>((data[0] >> 1) % kChannelCount);
  InjectingTransport* end = (data[0] & 1) ? session.clientEnd : session.hostEnd;
  if (!end->Ready()) return 0;
  end->Inject(channel, std::span<const uint8_t>(data + 1, size - 1));
  session.Step();
  return 0;
}

}  // namespace morkel::fuzz
