// ai_bench.cpp: what zombies cost the server. The Forest on a server of its own (no client), with
// Z zombies of the game's template chasing P players that walk circles round the campfire; prints
// the milliseconds per server frame and per zombie against the budget of 4 ms for 200 zombies and 16
// players on one core, with the shares of the frame taken by the fixed steps (physics and the motors
// that move the capsules), the target lookups and the path planning. One client watches over ENet on
// 127.0.0.1: the bytes it is sent per second are set against the floor of 5 x (38 + 4 + 22 x N) bytes
// for N zombies at five pose updates a second (run with --zombies 50 for the wire figure of 50 in view).
//
//   morkel_ai_bench [--zombies 200] [--players 16] [--seconds 10]
#include "game/ai/ai_character_controller_nav.h"
#include "game/ai/ai_manager.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/core/core.h"
#include "runtime/nav/nav_agent.h"
#include "runtime/nav/nav_mesh.h"
#include "runtime/net/net.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace morkel {

// Marks the start of the frame's Update: it runs before every other component's.
class UpdateMark : public Component {
  MORKEL_COMPONENT(UpdateMark, Component)
  MORKEL_EXECUTION_ORDER(-100000)
 public:
  void Update() override { at = std::chrono::steady_clock::now(); }
  std::chrono::steady_clock::time_point at;
};
MORKEL_REGISTER_COMPONENT(UpdateMark);

}  // namespace morkel

namespace {

using namespace morkel;
using WallClock = std::chrono::steady_clock;

constexpr double kFrame = 0.02;
constexpr double kBudgetMs = 4;  // 200 zombies and 16 players on one core
constexpr double kBakeBudgetSeconds = 0.3;  // "a few hundred milliseconds at most"
constexpr const char* kRunner = R"({"name": "Runner", "tag": "Player", "layer": "Character", "components": [
  {"type": "NetworkIdentity"},
  {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
  {"type": "CharacterSystem", "DestroyOnDead": false, "HP": 255, "HPmax": 255}],
 "children": [{"name": "HitBody", "position": [0, 0.85, 0],
   "components": [{"type": "BoxCollider", "size": [0.56, 1.5, 0.3]}, {"type": "HitMark"}]}]})";

struct Options {
  int zombies = 200;
  int players = 16;
  double seconds = 10;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
    if (arg == "--zombies") options.zombies = static_cast<int>(next());
    else if (arg == "--players") options.players = static_cast<int>(next());
    else if (arg == "--seconds") options.seconds = next();
    else {
      std::printf("usage: morkel_ai_bench [--zombies N] [--players N] [--seconds S]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

double Ms(WallClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Runtime server(RuntimeOptions{.name = "server", .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(server);
  // Registered before anything uses physics, so this hook runs before the physics step's own.
  WallClock::time_point fixedStart;
  bool fixedSeen = false;
  server.AddPhaseHook(FramePhase::FixedStep, [&] {
    if (!fixedSeen) fixedStart = WallClock::now();
    fixedSeen = true;
  });
  if (!server.LoadSceneNow("Forest")) return 1;
  // The Forest's navigation mesh, baked anew (not from the cache), before any zombie needs it.
  NavMesh& navMesh = NavMesh::Current();
  navMesh.SetCacheFolder("");
  navMesh.Rebake();
  const double bakeSeconds = navMesh.LastBakeSeconds();
  server.Templates().AddFromText("bench/Runner", kRunner);
  auto& network = server.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &network;
  network.NetworkPort = 0;
  network.SpawnPrefabs = {server.Templates().Get("bench/Runner"), server.Templates().Get("characters/Zombie")};
  if (!network.StartDedicatedHost()) return 1;
  auto& mark = server.CreateGameObject("Mark").AddComponent<UpdateMark>();
  server.Step(kFrame);

  // The watching client: it takes the server's objects as they come, without the level.
  Runtime viewer(RuntimeOptions{.name = "client", .randomSeed = 2, .echoLog = false});
  {
    RuntimeScope viewerScope(viewer);
    viewer.Templates().AddFromText("bench/Runner", kRunner);
    Network::Of(viewer).RegisterSpawnable("bench/Runner");
    Network::Of(viewer).RegisterSpawnable("characters/Zombie");
    Network::Of(viewer).StartClient("127.0.0.1", Network::Of(server).ServerPort());
  }
  auto stepBoth = [&] {
    server.Step(kFrame);
    {
      RuntimeScope viewerScope(viewer);
      viewer.Step(kFrame);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  for (int frame = 0; frame < 500 && !Network::Of(viewer).ClientIsReady(); ++frame) stepBoth();
  if (!Network::Of(viewer).ClientIsReady()) {
    std::printf("the client did not join\n");
    return 1;
  }

  const Vec3 campfire(-6, 0, 12);
  std::vector<GameObject*> players;
  for (int index = 0; index < options.players; ++index)
    players.push_back(network.RequestSpawnObject(server.Templates().Get("bench/Runner"), campfire, Identity()));
  std::vector<CharacterSystem*> zombies;
  for (int index = 0; index < options.zombies; ++index) {
    const float angle = static_cast<float>(index) * 2.399f;  // a sunflower round the campfire
    const float radius = 6 + 1.2f * std::sqrt(static_cast<float>(index));
    const Vec3 at = campfire + Vec3(std::sin(angle) * radius, 0, std::cos(angle) * radius);
    GameObject* zombie = network.RequestSpawnObject(server.Templates().Get("characters/Zombie"), at, Identity());
    if (!zombie) return 1;
    auto* character = zombie->GetComponent<CharacterSystem>();
    character->Damage = 0;  // the players must stay alive to be chased
    zombies.push_back(character);
  }

  auto movePlayers = [&](double time) {
    for (size_t index = 0; index < players.size(); ++index) {
      const double angle = time * 0.3 + static_cast<double>(index) * 6.283 / static_cast<double>(players.size());
      const double radius = 8 + static_cast<double>(index % 4) * 3;
      players[index]->GetTransform().SetPosition(
          campfire + Vec3(static_cast<float>(std::sin(angle) * radius), 0, static_cast<float>(std::cos(angle) * radius)));
    }
  };
  for (int frame = 0; frame < 100; ++frame) {  // warm up: every zombie finds its target, the client all
    movePlayers(server.GetClock().time);
    stepBoth();
  }
  NetworkConnection* watched = nullptr;
  for (NetworkConnection* connection : Network::Of(server).Connections())
    if (connection != Network::Of(server).LocalConnection()) watched = connection;
  const uint64_t sentBefore = watched ? watched->Stats().bytesSent : 0;

  const int frames = static_cast<int>(options.seconds / kFrame);
  double total = 0, fixed = 0;
  for (int frame = 0; frame < frames; ++frame) {
    movePlayers(server.GetClock().time);
    fixedSeen = false;
    const WallClock::time_point start = WallClock::now();
    server.Step(kFrame);
    total += Ms(WallClock::now() - start);
    if (fixedSeen) fixed += Ms(mark.at - fixedStart);
    {
      RuntimeScope viewerScope(viewer);
      viewer.Step(kFrame);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const double bytesPerSecond =
      watched ? static_cast<double>(watched->Stats().bytesSent - sentBefore) / (frames * kFrame) : 0;
  const double floorBytes = 5 * (38 + 4 + 22 * static_cast<double>(options.zombies));
  const double frameMs = total / frames;

  // The lookups and plans, timed alone at the rate the game makes them.
  AIManager* manager = Morkel::aiManager();
  constexpr int kRepeats = 200;
  WallClock::time_point start = WallClock::now();
  for (int repeat = 0; repeat < kRepeats && manager; ++repeat) TargetCollector collector("Player");
  const double lookupMs = Ms(WallClock::now() - start) / kRepeats / (0.1 / kFrame);  // one refresh in 0.1 s
  double planMs = 0;
  float rate = 8;
  start = WallClock::now();
  for (CharacterSystem* zombie : zombies) {
    auto* brain = zombie->GetComponent<AICharacterControllerNav>();
    auto* agent = zombie->GetComponent<NavMeshAgent>();
    if (!brain || !agent) continue;
    rate = brain->AIUpdateRate;
    GameObject* target = brain->ObjectTarget.Get();
    agent->SetDestination(target ? target->GetTransform().Position() : brain->PositionTarget);
  }
  planMs = Ms(WallClock::now() - start) * rate * kFrame;  // every zombie plans AIUpdateRate times a second

  int chasing = 0;
  for (CharacterSystem* zombie : zombies)
    if (auto* brain = zombie->GetComponent<AICharacterControllerNav>(); brain && brain->ObjectTarget) ++chasing;
  std::printf("ai bench: %d zombies (%d chasing) and %d moving players on the Forest, server side, %d frames of %.0f ms\n",
              options.zombies, chasing, options.players, frames, kFrame * 1000);
  std::printf("  server frame: %.3f ms (%.2f of the %.0f ms budget)\n", frameMs, frameMs / kBudgetMs, kBudgetMs);
  std::printf("  the Forest's navigation mesh baked in %.0f ms (%.2f of a %.0f ms budget)\n", bakeSeconds * 1000,
              bakeSeconds / kBakeBudgetSeconds, kBakeBudgetSeconds * 1000);
  std::printf("  per zombie: %.4f ms\n", options.zombies > 0 ? frameMs / options.zombies : 0.0);
  std::printf("  fixed steps (physics and motors): %.3f ms (%.0f %%)\n", fixed / frames, 100 * fixed / frames / frameMs);
  std::printf("  target lookups: %.4f ms (%.1f %%)\n", lookupMs, 100 * lookupMs / frameMs);
  std::printf("  path planning: %.4f ms (%.1f %%)\n", planMs, 100 * planMs / frameMs);
  std::printf("  wire: %.0f bytes a second to the client for %d zombies (%.2f of the floor of %.0f)\n", bytesPerSecond,
              options.zombies, bytesPerSecond / floorBytes, floorBytes);
  network.StopHost();
  return 0;
}
