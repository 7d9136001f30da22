// main.cpp: the game program: options, the runtime and the main loop, windowed or headless.
#include "runtime/core/core.h"
#include "runtime/prefs/prefs.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

struct Options {
  bool headless = false;
  uint64_t frames = 0;    // 0: no limit
  double seconds = 0;     // 0: no limit
  double frameTime = 0;   // 0: 1/60 s headless, the measured frame time in a window
  bool realtime = false;
  std::string prefsPath;
  std::string scene;
  std::string logPath;
  std::string contentDir;
  uint32_t seed = 0;
};

constexpr const char* kFirstScene = "bootstrap";

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Morkel: a first-person multiplayer survival game."};
  app.set_version_flag("--version", std::string("morkel ") + MORKEL_VERSION);
  app.add_flag("--headless", options.headless, "Run without a window (simulated time, as fast as it can)");
  app.add_option("--frames", options.frames, "Stop after this many frames");
  app.add_option("--seconds", options.seconds, "Stop after this many seconds of game time");
  app.add_option("--frame-time", options.frameTime, "Seconds per frame (headless default 1/60)")
      ->check(CLI::Range(0.0001, 1.0));
  app.add_flag("--realtime", options.realtime, "Pace headless frames to the wall clock");
  app.add_option("--prefs", options.prefsPath, "Preference store file (\":memory:\" keeps nothing)");
  app.add_option("--scene", options.scene, "Scene to start in (default: the first scene)");
  app.add_option("--log", options.logPath, "Also write the log to this file");
  app.add_option("--content", options.contentDir, "Content folder (default: the installed content)");
  app.add_option("--seed", options.seed, "Seed of the engine's random generator (0: from the clock)");
  CLI11_PARSE(app, argc, argv);

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  morkel::Runtime runtime({.name = "",
                           .contentDir = options.contentDir,
                           .prefsPath = options.prefsPath.empty() ? morkel::PreferenceStore::DefaultPath()
                                                                  : options.prefsPath,
                           .logPath = options.logPath,
                           .randomSeed = options.seed});
  morkel::RuntimeScope scope(runtime);
  morkel::Log& log = runtime.GetLog();
  log.Info(std::string("Morkel ") + MORKEL_VERSION + (options.headless ? " (headless)" : ""));

  std::string scene = options.scene.empty() ? kFirstScene : options.scene;
  if (!runtime.LoadSceneNow(scene)) {
    if (!options.scene.empty()) return 2;
    log.Warning("no first scene; running an empty world");
  }

  using Clock = std::chrono::steady_clock;
  double fixedFrame = options.frameTime > 0 ? options.frameTime : 1.0 / 60.0;
  bool paced = options.realtime || !options.headless;
  auto last = Clock::now();
  auto next = last;
  uint64_t frames = 0;
  while (!stopRequested && !runtime.QuitRequested()) {
    if (options.frames && frames >= options.frames) break;
    if (options.seconds > 0 && runtime.GetClock().time + 1e-9 >= options.seconds) break;
    double frameTime = fixedFrame;
    if (!options.headless && options.frameTime <= 0) {
      auto now = Clock::now();
      frameTime = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    runtime.Step(frameTime);
    ++frames;
    if (paced) {
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fixedFrame));
      std::this_thread::sleep_until(next);
    }
  }

  runtime.Shutdown();
  log.Info("Morkel stopped after " + std::to_string(frames) + " frames");
  return 0;
}
