// main.cpp: the game program: options, the runtime and its screen, the command line's session, the
// main loop.
#include "apps/common/main_loop.h"
#include "apps/common/session_launcher.h"
#include "apps/morkel/saves_command.h"
#include "game/bot/bot_runner.h"
#include "game/environment/day_night_cycle.h"
#include "game/core/morkel.h"
#include "game/core/next_scene.h"
#include "game/core/options.h"
#include "game/network/game_network.h"
#include "game/network/network_tracer_log.h"
#include "game/world/link_opener.h"
#include "game/save/player_save_data.h"
#include "runtime/input/input.h"
#include "runtime/prefs/prefs.h"
#include "runtime/relay/relay_matchmaker.h"
#include "runtime/present/presentation.h"
#include "runtime/render/render_system.h"
#include "runtime/ui/ui.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kFirstScene = "bootstrap";
constexpr const char* kDefaultLevel = "Forest";

struct Options {
  bool headless = false;
  morkel::LoopOptions loop;
  bool realtime = false;
  std::string prefsPath;
  std::string scene;
  std::string logPath;
  std::string contentDir;
  uint32_t seed = 0;
  std::string screenshot;
  std::string bot;
  std::string trafficLog;  // folder of the traffic log; none when empty
  std::string host, hostOnline, single, connect, joinMatch;
  bool findMatches = false;
  bool json = false;
  std::string relay;
  int port = -1;
  int maxConnections = -1;
  std::string userName;
  std::string passwordFile;
  float sensitivity = 0;  // 0: the stored one
  float timeOfDay = -1;   // negative: the level's own
  bool menu = false;      // the splash and the main menu, also headless
};

// Where a program reads and writes must be there before it starts: a missing folder ends it with
// one error line and its exit code (0: all is there).
int CheckPaths(const Options& options) {
  namespace fs = std::filesystem;
  auto folderOf = [](const std::string& file) {
    fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? fs::path(".") : parent;
  };
  std::error_code error;
  if (!options.contentDir.empty() && !fs::is_directory(options.contentDir, error)) {
    std::fprintf(stderr, "error: --content: no folder '%s'\n", options.contentDir.c_str());
    return morkel::exit_code::kNoInput;
  }
  if (!options.bot.empty() && fs::is_directory(options.bot, error)) {
    std::fprintf(stderr, "error: --bot: '%s' is a folder; give the script file in it\n", options.bot.c_str());
    return morkel::exit_code::kUsage;
  }
  for (const auto& [option, file] : {std::pair{"--log", options.logPath}, {"--screenshot", options.screenshot}}) {
    if (file.empty()) continue;
    if (!fs::is_directory(folderOf(file), error)) {
      std::fprintf(stderr, "error: %s: no folder '%s' to write '%s' in\n", option, folderOf(file).c_str(),
                   file.c_str());
      return morkel::exit_code::kCannotCreate;
    }
  }
  return 0;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Writes the last frame of the run when the runtime shuts down, however the run ended. Headless, only
// that frame is drawn: one more frame after the loop instead of every frame of the run.
void WriteLastFrame(morkel::Runtime& runtime, const std::string& path, bool headless, morkel::LoopOptions& loop) {
  if (morkel::RenderSystem* renderer = runtime.FindService<morkel::RenderSystem>(); renderer && headless) {
    renderer->SetDrawOnDemand(true);
    loop.afterLastFrame = [](morkel::Runtime& finished, double frameTime) {
      if (morkel::RenderSystem* drawing = finished.FindService<morkel::RenderSystem>()) drawing->DrawNextFrame();
      finished.Step(frameTime);
    };
  }
  runtime.AddPhaseHook(morkel::FramePhase::Shutdown, [&runtime, path] {
    morkel::RenderSystem* renderer = runtime.FindService<morkel::RenderSystem>();
    if (!renderer || !renderer->Started()) {
      runtime.GetLog().Error("screenshot: nothing was drawn; '" + path + "' not written");
      return;
    }
    if (morkel::WritePng(path, renderer->ReadPixels())) runtime.GetLog().Info("screenshot: wrote '" + path + "'");
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "saves") return morkel::RunSavesCommand(argc - 1, argv + 1);
  Options options;
  CLI::App app{"Morkel: a first-person multiplayer survival game."};
  app.set_version_flag("--version", std::string("morkel ") + MORKEL_VERSION);
  app.add_flag("--headless", options.headless,
               "Run without a window: simulated time, as fast as it can when playing alone (--single, --bot); "
               "a host of remote players and a client of a host follow the wall clock");
  app.add_option("--frames", options.loop.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", options.loop.seconds, "Stop after this many seconds of game time")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--frame-time", options.loop.frameTime, "Seconds per frame (headless default 1/60)")
      ->check(CLI::Range(0.0001, 1.0));
  app.add_flag("--realtime", options.realtime, "Pace headless frames to the wall clock");
  app.add_option("--prefs", options.prefsPath, "Preference store file (\":memory:\" keeps nothing)");
  app.add_option("--scene", options.scene, "Scene to start in (default: the first scene)");
  app.add_option("--log", options.logPath, "Also write the log to this file");
  app.add_option("--content", options.contentDir, "Content folder (default: the installed content)");
  app.add_option("--seed", options.seed, "Seed of the engine's random generator (0: from the clock)");
  app.add_option("--screenshot", options.screenshot, "Write the last frame (of --frames, or of the run) as a PNG");
  app.add_option("--sensitivity", options.sensitivity,
                 "Mouse look speed, a factor on 0.15 degrees a mouse count (kept as the player's setting)")
      ->check(CLI::Range(morkel::Input::kMinMouseSensitivity, morkel::Input::kMaxMouseSensitivity));
  app.add_option("--time-of-day", options.timeOfDay,
                 "Start the level's day at this time: 0 sunrise, 0.25 noon, 0.5 sunset, 0.75 midnight")
      ->check(CLI::Range(0.0, 1.0));
  app.add_flag("--menu", options.menu,
               "Open the splash and then the main menu, as a window with no option does (also headless)");
  app.add_option("--traffic-log", options.trafficLog,
                 "Write the bytes sent each second to NetworkBPS_<date>.log in DIR")
      ->type_name("DIR");
  app.add_option("--bot", options.bot, "Play the local player from this script (alone in the Forest by default)");

  auto* sessions = app.add_option_group("Sessions", "Start a session at once (each starts headless too)");
  auto* host = sessions->add_option("--host", options.host, "Host LEVEL on the local network");
  auto* hostOnline = sessions->add_option("--host-online", options.hostOnline, "Host LEVEL through the relay");
  auto* single = sessions->add_option("--single", options.single, "Play LEVEL alone");
  auto* connect = sessions->add_option("--connect", options.connect, "Join the host at ADDR:PORT");
  auto* find = sessions->add_flag("--find-matches", options.findMatches, "List the relay's matches and exit");
  app.add_flag("--json", options.json, "--find-matches prints the list as one JSON array");
  auto* join = sessions->add_option("--join-match", options.joinMatch, "Join the relay's match named NAME");
  sessions->require_option(0, 1);
  (void)host, (void)hostOnline, (void)single, (void)connect, (void)find, (void)join;
  app.add_option("--relay", options.relay, "The matchmaking relay at ADDR:PORT (default 127.0.0.1:9100)");
  app.add_option("--port", options.port, "Port a host listens on (0: any free port; printed)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--max-connections", options.maxConnections, "Players a host takes, its own included")
      ->check(CLI::Range(1, 64));
  app.add_option("--user", options.userName, "The player's name")->check([](const std::string& name) {
    return morkel::NameRefusal(name);
  });
  app.add_option("--password-file", options.passwordFile,
                 "File whose first line is the match password (else $MORKEL_MATCH_PASSWORD)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    std::fprintf(stderr, "error: %s (see --help)\n", error.what());
    return morkel::exit_code::kUsage;
  }

  morkel::SessionRequest request;
  using Kind = morkel::SessionRequest::Kind;
  if (!options.host.empty()) request = {.kind = Kind::Host, .level = options.host};
  if (!options.hostOnline.empty()) request = {.kind = Kind::HostOnline, .level = options.hostOnline};
  if (!options.single.empty()) request = {.kind = Kind::Single, .level = options.single};
  if (options.findMatches) request.kind = Kind::FindMatches;
  if (!options.joinMatch.empty()) request = {.kind = Kind::JoinMatch, .matchName = options.joinMatch};
  if (!options.connect.empty()) {
    request.kind = Kind::Connect;
    if (!morkel::ParseAddress(options.connect, request.address, request.port)) {
      std::fprintf(stderr, "error: --connect: expected ADDR:PORT\n");
      return morkel::exit_code::kUsage;
    }
  }
  if (!options.relay.empty() && !morkel::ParseAddress(options.relay, request.relayAddress, request.relayPort)) {
    std::fprintf(stderr, "error: --relay: expected ADDR:PORT\n");
    return morkel::exit_code::kUsage;
  }
  if (options.port >= 0) request.listenPort = options.port;
  if (options.maxConnections > 0) request.maxConnections = options.maxConnections;
  request.userName = options.userName;
  std::string passwordError;
  auto password = morkel::ReadMatchPassword(options.passwordFile, passwordError);
  if (!password) {
    std::fprintf(stderr, "error: %s\n", passwordError.c_str());
    return morkel::exit_code::kNoInput;
  }
  request.password = *password;

  bool headless = options.headless || !HasDisplay();
  if (int missing = CheckPaths(options)) return missing;
  request.headless = headless;
  request.listAsJson = options.json;

  std::optional<morkel::BotScript> botScript;
  if (!options.bot.empty()) {
    std::string botError;
    botScript = morkel::ParseBotScriptFile(options.bot, &botError);
    if (!botScript) {
      std::fprintf(stderr, "error: --bot: %s\n", botError.c_str());
      return morkel::exit_code::kUsage;
    }
  }

  // In a window with nothing else asked for, the game opens the splash and then the main menu; a bot
  // with nothing else asked for plays alone in the default level.
  const bool menu =
      (options.menu || !headless) && !botScript && request.kind == Kind::None && options.scene.empty();
  if (botScript && request.kind == Kind::None && options.scene.empty()) {
    request.kind = Kind::Single;
    request.level = kDefaultLevel;
    if (!request.listenPort) request.listenPort = 0;
  }
  // In a window the end of a session goes back to the main menu instead of ending the program (a
  // bot's run still ends with its session).
  request.returnToMenu = (!headless || menu) && !botScript;
  morkel::InstallStopSignals();
  morkel::Runtime runtime({.name = "",
                           .contentDir = options.contentDir,
                           .prefsPath = options.prefsPath.empty() ? morkel::PreferenceStore::DefaultPath()
                                                                  : options.prefsPath,
                           .logPath = options.logPath,
                           .randomSeed = options.seed});
  morkel::RuntimeScope scope(runtime);
  // A host's log is read later, next to other machines' logs: its lines carry the time.
  if (request.kind == Kind::Host || request.kind == Kind::HostOnline) runtime.GetLog().SetTimestamps(true);
  runtime.GetLog().Info(std::string("Morkel ") + MORKEL_VERSION + (headless ? " (headless)" : ""));
  if (options.timeOfDay >= 0) runtime.Service<morkel::StartTimeOfDay>().timer = options.timeOfDay;

  // The player's mouse look speed: given here it is kept for the next runs, with the other options.
  morkel::PreferenceStore& prefs = runtime.Prefs();
  if (options.sensitivity > 0) prefs.SetFloat(morkel::Input::kMouseSensitivityKey, options.sensitivity);
  const morkel::GameOptions playerOptions = morkel::GameOptions::Load(prefs);

  morkel::PresentationOptions screen;
  screen.headless = headless;
  // The frame --frames names, or the last one drawn, written at the end (with --seconds, or a bot's end).
  screen.screenshotPath = options.loop.frames ? options.screenshot : "";
  screen.screenshotFrame = options.loop.frames;
  screen.renderHeadless = !options.screenshot.empty();
  screen.fullscreen = playerOptions.fullscreen;
  if (!morkel::InstallPresentation(runtime, screen) && !headless) runtime.GetLog().Warning("going on without a window");
  // Link items open their addresses on this desktop only when the game shows a window.
  if (!headless) morkel::SetLinkOpener(morkel::OpenWithDesktop);
  if (!options.screenshot.empty() && !options.loop.frames)
    WriteLastFrame(runtime, options.screenshot, headless, options.loop);
  runtime.Service<morkel::Gui>();
  playerOptions.Apply(runtime);

  std::string scene = options.scene.empty() ? kFirstScene : options.scene;
  if (!runtime.LoadSceneNow(scene)) {
    if (!options.scene.empty()) return morkel::exit_code::kNoSuchScene;
    runtime.GetLog().Warning("no first scene; running an empty world");
  }
  if (morkel::GameNetwork* network = morkel::Morkel::gameNetwork(); network && request.returnToMenu)
    morkel::ReturnToMainMenuAfterSessions(*network);
  if (menu) {
    // The menu's online hosting and match list talk to the relay of the command line (or the default).
    morkel::NetworkManager::SetDefaultMatchmakerFactory(
        morkel::RelayMatchmakerFactory(request.relayAddress, request.relayPort));
    runtime.LoadScene(morkel::kSplashScene);
  }
  if (!options.trafficLog.empty()) morkel::InstallTrafficLog(runtime, options.trafficLog);

  // Other people play to the wall clock: a host of remote players and a client follow it even
  // headless; alone, a headless run goes as fast as it can.
  options.loop.paced = options.realtime || !headless || morkel::TakesRemotePeers(request.kind);
  options.loop.measured = !headless;
  // Without a limit of its own the run ends a second after the bot's script.
  if (botScript)
    morkel::StartBot(runtime, std::move(*botScript),
                     {.endAfterScript = options.loop.frames == 0 && options.loop.seconds <= 0});

  morkel::SessionLauncher launcher(request);
  return morkel::RunMainLoop(runtime, options.loop, &launcher);
}
