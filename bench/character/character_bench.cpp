// character_bench.cpp: what characters cost the server. A host-less server with N characters — half of
// them belonging to no player (the server moves them and sends their poses), half the copies of
// players' characters (their poses arrive as updates and are interpolated) — and M clients, in one
// process over ENet on 127.0.0.1. Prints the server's CPU per frame and the bytes each client receives
// per second beside the floor for that traffic (payload + IP/UDP and ENet framing per datagram).
//
//   morkel_character_bench [--characters 500] [--clients 8] [--seconds 5]
#include "game/character/character_system.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace morkel;

constexpr double kFrame = 0.02;
constexpr const char* kTemplate = R"({"name": "Character", "components": [
  {"type": "NetworkIdentity"}, {"type": "CharacterSystem", "DestroyOnDead": false},
  {"type": "CharacterLiving"}, {"type": "FPSRayActive"}, {"type": "CharacterInventory"}]})";
constexpr double kDatagramFloor = 28 + 4 + 6;  // IP/UDP, ENet's header with its sent time, one send command
constexpr double kMtuPayload = 1400 - 4 - 6;

struct Options {
  int characters = 500;
  int clients = 8;
  double seconds = 5;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
    if (arg == "--characters") options.characters = static_cast<int>(next());
    else if (arg == "--clients") options.clients = static_cast<int>(next());
    else if (arg == "--seconds") options.seconds = next();
    else {
      std::printf("usage: morkel_character_bench [--characters N] [--clients N] [--seconds S]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

std::unique_ptr<Runtime> Machine(const std::string& name) {
  auto machine = std::make_unique<Runtime>(RuntimeOptions{.name = name, .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(*machine);
  machine->Templates().AddFromText("bench/Character", kTemplate);
  Network::Of(*machine).RegisterSpawnable("bench/Character");
  return machine;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  std::unique_ptr<Runtime> host = Machine("server");
  Network& server = Network::Of(*host);
  std::vector<CharacterSystem*> own, remote;
  {
    RuntimeScope scope(*host);
    if (!server.StartServer({"127.0.0.1", 0, options.clients + 1})) return 1;
    for (int i = 0; i < options.characters; ++i) {
      GameObject& object = host->Instantiate(*host->Templates().Get("bench/Character"),
                                             Vec3(static_cast<float>(i % 25) * 4, 0, static_cast<float>(i / 25) * 4),
                                             Identity());
      auto* character = object.GetComponent<CharacterSystem>();
      bool isRemote = i % 2 == 1;
      if (isRemote) character->SetNetID(1000 + i);  // a player's character: its pose comes from its owner
      else character->isSeeAround = true;           // near a player: the fast send rate
      server.Spawn(object);
      (isRemote ? remote : own).push_back(character);
    }
  }
  std::vector<std::unique_ptr<Runtime>> clients;
  for (int i = 0; i < options.clients; ++i) {
    clients.push_back(Machine("client" + std::to_string(i)));
    RuntimeScope scope(*clients.back());
    Network::Of(*clients.back()).StartClient("127.0.0.1", server.ServerPort());
  }
  auto stepAll = [&] {
    host->Step(kFrame);
    for (auto& client : clients) client->Step(kFrame);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  auto everyoneHasEverything = [&] {
    for (auto& client : clients) {
      Network& network = Network::Of(*client);
      if (!network.ClientIsReady() || !network.FindObject(static_cast<uint32_t>(options.characters))) return false;
    }
    return true;
  };
  for (int frame = 0; frame < 5000 && !everyoneHasEverything(); ++frame) stepAll();
  if (!everyoneHasEverything()) {
    std::printf("the clients did not all join\n");
    return 1;
  }
  for (int frame = 0; frame < 25; ++frame) stepAll();

  NetworkConnection& watched = *server.Connections().front();
  uint64_t watchedBefore = watched.Stats().bytesSent;
  uint64_t fullBefore = server.FullBytesSent();
  int frames = static_cast<int>(options.seconds / kFrame);
  double serverSeconds = 0;
  double floorBytes = 0;
  for (int frame = 0; frame < frames; ++frame) {
    float t = static_cast<float>(frame) * static_cast<float>(kFrame);
    {
      RuntimeScope scope(*host);
      // The server's own characters walk in circles; the players' poses arrive five times a second.
      for (size_t i = 0; i < own.size(); ++i) {
        Transform& transform = own[i]->GetTransform();
        transform.SetPosition(transform.Position() + Vec3(std::cos(t + i) * 0.05f, 0, std::sin(t + i) * 0.05f));
      }
      if (frame % 10 == 0)
        for (size_t i = 0; i < remote.size(); ++i) {
          remote[i]->SetPositionSync(Vec3(std::cos(t) * 3 + static_cast<float>(i), 0, std::sin(t) * 3));
          remote[i]->SetRotationYSync(std::fmod(t * 40, 360.0f));
        }
    }
    uint64_t watchedFrame = watched.Stats().bytesSent;
    auto start = std::chrono::steady_clock::now();
    host->Step(kFrame);
    serverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double payload = static_cast<double>(watched.Stats().bytesSent - watchedFrame);
    floorBytes += payload + std::ceil(payload / kMtuPayload) * kDatagramFloor;
    for (auto& client : clients) client->Step(kFrame);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double seconds = frames * kFrame;
  double payloadRate = static_cast<double>(watched.Stats().bytesSent - watchedBefore) / seconds;
  double fullRate = static_cast<double>(server.FullBytesSent() - fullBefore) / options.clients / seconds;
  std::printf("characters: %d (%zu moved by the server, %zu players' copies), %d clients, %.1f s, ENet on 127.0.0.1\n",
              options.characters, own.size(), remote.size(), options.clients, seconds);
  std::printf("server CPU per frame:                      %.3f ms\n", serverSeconds / frames * 1e3);
  std::printf("bytes per client per second, messages:     %.0f\n", payloadRate);
  std::printf("bytes per client per second, on the wire:  %.0f\n", fullRate);
  std::printf("floor for that traffic:                    %.0f\n", floorBytes / seconds);
  return 0;
}
