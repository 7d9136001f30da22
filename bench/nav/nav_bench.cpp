// nav_bench.cpp: what navigation costs on the Forest: baking its mesh (400 x 400 m of terrain with the
// village's colliders; the cache off), reading it back from the cache, path queries between random
// points of the mesh, and the crowd's step with many agents chasing moving points.
//
//   morkel_nav_bench [--bakes 3] [--paths 2000] [--agents 200] [--frames 250] [--threads 0]
#include "runtime/core/core.h"
#include "runtime/nav/nav_agent.h"
#include "runtime/nav/nav_cache.h"
#include "runtime/nav/nav_mesh.h"
#include "runtime/physics/terrain_collider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace morkel;
using Wall = std::chrono::steady_clock;

// Only the printed ratio uses this: a median of 450 ms shows as 1.50, and the exit code doesn't
// depend on it.
constexpr double kBakeBudgetMs = 300;  // "a few hundred milliseconds at most"

struct Options {
  int bakes = 3;
  int paths = 2000;
  int agents = 200;
  int frames = 250;
  // Handed to the bake settings as it is; the report prints "default" for anything not above 0.
  int threads = 0;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i onto the value so the loop doesn't take it for an option. An option at the end with
    // no value gives 0, as does text that atoi can't read.
    auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    // At least one bake has to run, because the report takes the first and the middle element of
    // the results.
    if (arg == "--bakes") options.bakes = std::max(1, next());
    else if (arg == "--paths") options.paths = next();
    else if (arg == "--agents") options.agents = next();
    else if (arg == "--frames") options.frames = next();
    else if (arg == "--threads") options.threads = next();
    else {
      std::printf("usage: morkel_nav_bench [--bakes N] [--paths N] [--agents N] [--frames N] [--threads N]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

double Ms(Wall::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The cache folder and the thread count are set before the scene loads, so they are in place for
// whatever the load does with the mesh. The scope here ends on return, which is why each caller
// opens its own.
std::unique_ptr<Runtime> Forest(const std::string& cacheFolder, int threads) {
  auto runtime = std::make_unique<Runtime>(RuntimeOptions{.name = "nav", .randomSeed = 5, .echoLog = false});
  RuntimeScope scope(*runtime);
  NavMesh& mesh = runtime->Service<NavMesh>();
  mesh.SetCacheFolder(cacheFolder);
  NavBakeSettings settings = mesh.BakeSettings();
  settings.threads = threads;
  mesh.SetBakeSettings(settings);
  if (!runtime->LoadSceneNow("Forest")) std::exit(1);
  return runtime;
}

// A random point of the mesh within the terrain.
Vec3 RandomPoint(Runtime& runtime, NavMesh& mesh) {
  // There is no limit on the attempts, so the mesh must be baked and have some surface in this
  // range before the call, or the loop never ends.
  for (;;) {
    Vec3 point(runtime.GetRandom().Range(-190.0f, 190.0f), 0, runtime.GetRandom().Range(-190.0f, 190.0f));
    Vec3 onMesh;
    // Tries from a height of 20 first and from 0 only if that finds nothing.
    if (mesh.SamplePosition(point + Vec3(0, 20, 0), 4, onMesh) || mesh.SamplePosition(point, 4, onMesh))
      return onMesh;
  }
}

}  // namespace

// Every bake and both cache runs get a runtime of their own, so no mesh carries over in memory.
// The path queries and the crowd share the last runtime, and with it one random generator:
// changing --paths also changes the priorities that the agents draw.
int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);

  // Bakes, the cache off.
  std::vector<double> bakes;
  int tiles = 0;
  for (int i = 0; i < options.bakes; ++i) {
    std::unique_ptr<Runtime> runtime = Forest("", options.threads);
    RuntimeScope scope(*runtime);
    NavMesh& mesh = runtime->Service<NavMesh>();
    if (!mesh.EnsureBaked()) return 1;
    // The mesh's own timing, so loading the scene in Forest isn't measured by a clock here.
    bakes.push_back(mesh.LastBakeSeconds() * 1000);
    tiles = mesh.TileCount();
  }
  std::sort(bakes.begin(), bakes.end());
  // With an even count this is the higher of the two middle values: index 1 of three bakes, index
  // 2 of four.
  const double median = bakes[bakes.size() / 2];
  std::printf("Forest bake (%d tiles, %s threads): best %.0f ms, median %.0f ms, ratio to %.0f ms budget %.2f\n",
              tiles, options.threads > 0 ? std::to_string(options.threads).c_str() : "default", bakes.front(),
              median, kBakeBudgetMs, median / kBakeBudgetMs);

  // The same bake read from a cache file.
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("morkel_nav_bench_" + std::to_string(::getpid()))).string();
  {
    // This run is there to fill the folder. Its runtime is gone before the second one starts, so
    // the second can only get the finished mesh from disk.
    std::unique_ptr<Runtime> first = Forest(folder, options.threads);
    RuntimeScope scope(*first);
    first->Service<NavMesh>().EnsureBaked();
  }
  {
    std::unique_ptr<Runtime> second = Forest(folder, options.threads);
    RuntimeScope scope(*second);
    NavMesh& mesh = second->Service<NavMesh>();
    mesh.EnsureBaked();
    std::printf("Forest from the cache: %.1f ms (%s)\n", mesh.LastBakeSeconds() * 1000,
                mesh.LastBakeFromCache() ? "cached" : "not cached!");
  }
  std::filesystem::remove_all(folder);

  std::unique_ptr<Runtime> runtime = Forest("", options.threads);
  RuntimeScope scope(*runtime);
  NavMesh& mesh = runtime->Service<NavMesh>();
  mesh.EnsureBaked();

  // Path queries between random points of the mesh.
  if (options.paths > 0) {
    // All the pairs are drawn before the clock starts, which keeps the cost of sampling out of the
    // query time.
    std::vector<std::pair<Vec3, Vec3>> pairs;
    for (int i = 0; i < options.paths; ++i) pairs.emplace_back(RandomPoint(*runtime, mesh), RandomPoint(*runtime, mesh));
    int found = 0, partial = 0;
    size_t corners = 0;
    const auto started = Wall::now();
    for (const auto& [from, to] : pairs) {
      const NavMesh::Path path = mesh.FindPath(from, to);
      found += path.found ? 1 : 0;
      partial += path.partial ? 1 : 0;
      corners += path.corners.size();
    }
    const double ms = Ms(Wall::now() - started);
    // How far the mesh's surface lies from the terrain's ground at the path ends.
    if (const TerrainCollider* ground = runtime->FindObjectOfType<TerrainCollider>()) {
      double sum = 0, worst = 0;
      for (const auto& [from, to] : pairs) {
        for (Vec3 point : {from, to}) {
          const double error = std::abs(point.y - ground->SampleHeight(point.x, point.z));
          sum += error;
          worst = std::max(worst, error);
        }
      }
      std::printf("Mesh height against the ground: mean %.2f m, worst %.2f m\n", sum / (2.0 * pairs.size()), worst);
    }
    // The rate turns milliseconds into seconds first: 2000 queries in 100 ms are 2000 / 0.1, or
    // 20000 a second.
    std::printf("Path queries: %d in %.1f ms, %.0f a second (%d found, %d partial, %.1f corners each)\n",
                options.paths, ms, options.paths / (ms / 1000), found, partial,
                found ? static_cast<double>(corners) / found : 0.0);
  }

  // The crowd: agents near the village chasing points that move round it.
  if (options.agents > 0 && options.frames > 0) {
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < options.agents; ++i) {
      // A turn of about 137.5 degrees from one agent to the next spreads them round the circle,
      // while the distance runs from 30 to 69 and starts again every 40 agents.
      const float angle = static_cast<float>(i) * 2.39996f;
      const float distance = 30 + static_cast<float>(i % 40);
      GameObject& object = runtime->CreateGameObject("Zombie");
      Vec3 start;
      // An agent with no mesh near its start is left out, so the crowd can be smaller than asked;
      // the report divides by the real number.
      if (!mesh.SamplePosition(Vec3(std::cos(angle) * distance, 10, std::sin(angle) * distance), 6, start)) continue;
      object.GetTransform().SetPosition(start);
      NavMeshAgent& agent = object.AddComponent<NavMeshAgent>();
      agent.SetSpeed(2.5f);
      agent.SetAvoidancePriority(runtime->GetRandom().Range(0, 100));
      agents.push_back(&agent);
    }
    // One step before the timing starts, so the agents' first step isn't in the average.
    runtime->Step(0.02);
    double stepMs = 0, planMs = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
      const float t = static_cast<float>(frame) * 0.02f;
      const auto planStarted = Wall::now();
      if (frame % 25 == 0) {  // each thinks twice a second, all on the same frame: the worst case
        for (size_t i = 0; i < agents.size(); ++i) {
          // Agents share 16 targets spaced evenly round a circle of radius 12. At 0.2 radians a
          // second a target moves at 2.4 units a second, just under the agents' speed of 2.5.
          const float angle = t * 0.2f + static_cast<float>(i % 16) * 0.3927f;
          agents[i]->SetDestination(Vec3(std::cos(angle) * 12, 0, std::sin(angle) * 12));
        }
      }
      planMs += Ms(Wall::now() - planStarted);
      runtime->Step(0.02);
      // Adds what the mesh reports for its own step, not the time of the whole runtime step.
      stepMs += mesh.LastStepSeconds() * 1000;
      // The bench moves the agents itself, by the velocity each one wants over the 0.02 s step,
      // and does so outside both timings.
      for (NavMeshAgent* agent : agents) {
        Transform& transform = agent->GetTransform();
        transform.SetPosition(transform.Position() + agent->DesiredVelocity() * 0.02f);
      }
    }
    // Planning is averaged over the frames that planned, rounded up because frame 0 plans too: 250
    // frames give 274 / 25 = 10, and 251 give 11.
    std::printf("Crowd of %zu agents: %.3f ms a frame to step (%.4f ms an agent); planning all at once %.2f ms\n",
                agents.size(), stepMs / options.frames, stepMs / options.frames / std::max<size_t>(1, agents.size()),
                planMs / ((options.frames + 24) / 25));
  }
  return 0;
}
