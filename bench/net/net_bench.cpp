// net_bench.cpp: load tool for the network object layer. A server with N networked objects whose
// state changes every tick, and M clients, all in one process over ENet on 127.0.0.1 (or the
// in-memory network). Prints the server's CPU per tick per dirty object per client, and the bytes
// each client receives per second beside the floor for that traffic: the payload plus, per datagram,
// 28 bytes of IP/UDP and ENet's framing.
//
//   morkel_net_bench [--objects 500] [--clients 16] [--seconds 5] [--memory]
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace morkel {

// A moving object: position and heading, as the game's characters and vehicles synchronize them.
class BenchMover : public NetworkBehaviour {
  MORKEL_COMPONENT(BenchMover, NetworkBehaviour)
  MORKEL_NETWORKED(BenchMover)
 public:
  Vec3 Position{0, 0, 0};
  float Heading = 0;
  void Move(float t) {
    SetSyncVar(&BenchMover::Position, Vec3(t, 0.5f * t, -t));
    SetSyncVar(&BenchMover::Heading, t * 3);
  }
};
MORKEL_REGISTER_COMPONENT(BenchMover);
MORKEL_NET_TABLE(BenchMover, NetSync("Position", &BenchMover::Position), NetSync("Heading", &BenchMover::Heading));

namespace {

constexpr double kTick = 0.02;
constexpr const char* kTemplate = R"({"name": "Mover", "components": [{"type": "NetworkIdentity"}, {"type": "BenchMover"}]})";
// The least a datagram can cost: IP/UDP (28), ENet's protocol header with its sent time (4) and one
// reliable send command (6); its payload is at most ENet's MTU of 1400 less those headers.
constexpr double kDatagramFloor = 28 + 4 + 6;
constexpr double kMtuPayload = 1400 - 4 - 6;

struct Options {
  int objects = 500;
  int clients = 16;
  double seconds = 5;
  bool memory = false;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
    if (arg == "--objects") options.objects = static_cast<int>(next());
    else if (arg == "--clients") options.clients = static_cast<int>(next());
    else if (arg == "--seconds") options.seconds = next();
    else if (arg == "--memory") options.memory = true;
    else {
      std::printf("usage: morkel_net_bench [--objects N] [--clients N] [--seconds S] [--memory]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

std::unique_ptr<Runtime> Machine(const std::string& name, MemoryNetwork* memory) {
  auto machine = std::make_unique<Runtime>(RuntimeOptions{.name = name, .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(*machine);
  Network& network = Network::Of(*machine);
  if (memory) network.SetTransportFactory(memory->Factory());
  machine->Templates().AddFromText("bench/Mover", kTemplate);
  network.RegisterSpawnable("bench/Mover");
  return machine;
}

}  // namespace
}  // namespace morkel

int main(int argc, char** argv) {
  using namespace morkel;
  Options options = Parse(argc, argv);
  std::unique_ptr<MemoryNetwork> memory = options.memory ? std::make_unique<MemoryNetwork>() : nullptr;
  std::unique_ptr<Runtime> host = Machine("server", memory.get());
  Network& server = Network::Of(*host);
  std::vector<BenchMover*> movers;
  {
    RuntimeScope scope(*host);
    if (!server.StartServer({"127.0.0.1", 0, options.clients + 1})) return 1;
    for (int i = 0; i < options.objects; ++i) {
      GameObject& object = host->Instantiate(*host->Templates().Get("bench/Mover"));
      server.Spawn(object);
      movers.push_back(object.GetComponent<BenchMover>());
    }
  }
  std::vector<std::unique_ptr<Runtime>> clients;
  for (int i = 0; i < options.clients; ++i) {
    clients.push_back(Machine("client" + std::to_string(i), memory.get()));
    RuntimeScope scope(*clients.back());
    Network::Of(*clients.back()).StartClient("127.0.0.1", server.ServerPort());
  }
  auto stepAll = [&] {
    host->Step(kTick);
    for (auto& client : clients) client->Step(kTick);
    if (!memory) std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  auto everyoneHasEverything = [&] {
    for (auto& client : clients) {
      Network& network = Network::Of(*client);
      if (!network.ClientIsReady() || !network.FindObject(static_cast<uint32_t>(options.objects))) return false;
    }
    return true;
  };
  for (int frame = 0; frame < 5000 && !everyoneHasEverything(); ++frame) stepAll();
  if (!everyoneHasEverything()) {
    std::printf("the clients did not all join\n");
    return 1;
  }
  for (int frame = 0; frame < 25; ++frame) stepAll();  // settle: acknowledgements of the join

  auto sentStates = [&] {
    const MessageCounter* counter = server.SentCounter("State BenchMover");
    return counter ? counter->count : 0;
  };
  NetworkConnection& watched = *server.Connections().front();
  uint64_t statesBefore = sentStates();
  uint64_t watchedBefore = watched.Stats().bytesSent;
  uint64_t fullBefore = server.FullBytesSent();
  uint64_t userBefore = server.UserBytesSent();
  int ticks = static_cast<int>(options.seconds / kTick);
  double serverSeconds = 0;
  double floorBytes = 0;  // for one client: each tick's payload in as few datagrams as it fits
  for (int tick = 0; tick < ticks; ++tick) {
    float t = static_cast<float>(tick) * 0.01f;
    {
      RuntimeScope scope(*host);
      for (BenchMover* mover : movers) mover->Move(t);
    }
    uint64_t watchedTick = watched.Stats().bytesSent;
    auto start = std::chrono::steady_clock::now();
    host->Step(kTick);
    serverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double payloadTick = static_cast<double>(watched.Stats().bytesSent - watchedTick);
    floorBytes += payloadTick + std::ceil(payloadTick / kMtuPayload) * kDatagramFloor;
    for (auto& client : clients) client->Step(kTick);
    if (!memory) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double seconds = ticks * kTick;
  double perClient = static_cast<double>(options.clients);
  double updates = static_cast<double>(sentStates() - statesBefore);  // one per dirty object per client
  double payloadRate = static_cast<double>(watched.Stats().bytesSent - watchedBefore) / seconds;
  double userRate = static_cast<double>(server.UserBytesSent() - userBefore) / perClient / seconds;
  double fullRate = static_cast<double>(server.FullBytesSent() - fullBefore) / perClient / seconds;

  std::printf("network layer load: %d objects changing every tick, %d clients, %.1f s, %s\n", options.objects,
              options.clients, seconds, memory ? "in-memory network" : "ENet on 127.0.0.1");
  std::printf("server CPU per tick:                       %.3f ms\n", serverSeconds / ticks * 1e3);
  std::printf("object updates per client per second:     %.0f\n", updates / perClient / seconds);
  std::printf("server CPU per dirty object per client:    %.1f ns\n", serverSeconds / updates * 1e9);
  std::printf("bytes per client per second, messages:     %.0f\n", payloadRate);
  std::printf("bytes per client per second, to transport: %.0f\n", userRate);
  std::printf("bytes per client per second, on the wire:  %.0f (with ENet framing and IP/UDP)\n", fullRate);
  std::printf("floor for that traffic:                    %.0f (payload + %.0f B per datagram it needs)\n",
              floorBytes / seconds, kDatagramFloor);
  return 0;
}
