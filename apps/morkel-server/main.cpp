// main.cpp: the dedicated server: a host of one level whose own client has no player, on the local
// network or through the matchmaking relay. Users who outgrow one machine run many, one per match.
#include "apps/common/main_loop.h"
#include "apps/common/session_launcher.h"
#include "apps/morkel-server/server_status.h"
#include "apps/morkel-server/zombie_horde.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "game/network/network_tracer_log.h"
#include "game/save/store_paths.h"
#include "runtime/anim/animation_poses.h"
#include "runtime/ui/gui.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

// Runs in one pass: options are parsed into locals, paths, relay address and password are checked,
// and only then is the runtime built, so a bad command line ends with its own exit code before
// anything loads. The checked values travel on in a session request, which the launcher carries
// into the main loop. Between the two, the bootstrap scene is loaded and its network object marked
// as dedicated, before the first frame runs.
int main(int argc, char** argv) {
  std::string level = "Forest";
  bool online = false;
  // Stays empty unless the option is given, and the code below tests for that; the same goes for
  // the bind address, log, content and traffic log strings.
  std::string relay;
  std::string matchName;
  int port = 7777;
  std::string bindAddress;
  int maxConnections = 8;
  std::string prefsPath = morkel::DedicatedHostStorePath();
  std::string logPath;
  std::string contentDir;
  std::string passwordFile;
  std::string trafficLog;
  double frameTime = 1.0 / 60.0;
  int zombies = 0;
  morkel::LoopOptions loop;

  // Options bind to the locals by reference, so parsing writes straight into them and an option
  // left out keeps its initial value.
  CLI::App app{"morkel-server: a dedicated Morkel host."};
  app.set_version_flag("--version", std::string("morkel-server ") + MORKEL_VERSION);
  app.add_option("--level", level, "The level to host")->default_val(level);
  app.add_flag("--online", online, "Announce the match on the matchmaking relay");
  app.add_option("--relay", relay, "The matchmaking relay at ADDR:PORT (default 127.0.0.1:9100)");
  app.add_option("--name", matchName, "The match's name on the relay");
  app.add_option("--port", port, "Port to listen on (0: any free port; printed)")
      ->default_val(port)->check(CLI::Range(0, 65535));
  app.add_option("--bind", bindAddress, "IPv4 address to listen on (default: every address)");
  app.add_option("--max-connections", maxConnections, "Players the match takes")
      ->default_val(maxConnections)->check(CLI::Range(1, 64));
  app.add_option("--password-file", passwordFile,
                 "File whose first line is the match password (else $MORKEL_MATCH_PASSWORD)");
  app.add_option("--prefs", prefsPath,
                 "Preference store file: the host's copies of players' saves (\":memory:\" keeps nothing)")
      ->default_val(prefsPath);
  app.add_option("--log", logPath, "Also write the log to this file");
  app.add_option("--content", contentDir, "Content folder (default: the installed content)");
  app.add_option("--traffic-log", trafficLog, "Write the bytes sent each second to NetworkBPS_<date>.log in DIR")
      ->type_name("DIR");
  app.add_option("--frame-time", frameTime, "Seconds per frame")->default_val(frameTime)->check(CLI::Range(0.001, 0.5));
  app.add_option("--zombies", zombies, "Zombies the level's enemy zones keep alive, players near or not (load runs)")
      ->check(CLI::Range(0, 1000));
  app.add_option("--seconds", loop.seconds, "Stop after this many seconds")->check(CLI::NonNegativeNumber);
  // A value given on the command line wins over the same key in the file.
  app.set_config("--config", "", "Read the options from FILE: `key = value` lines, the option names without --");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also reports --help and --version by throwing, with exit code 0; app.exit prints their
    // text.
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    std::fprintf(stderr, "error: %s (see --help)\n", error.what());
    // A config file that cannot be opened counts as missing input, every other parse failure as
    // wrong usage.
    bool unreadable = dynamic_cast<const CLI::FileError*>(&error) != nullptr;
    return unreadable ? morkel::exit_code::kNoInput : morkel::exit_code::kUsage;
  }
  // With an error code to fill, is_directory returns false instead of throwing, so a folder that
  // cannot be examined is reported like a missing one.
  std::error_code fileError;
  if (!contentDir.empty() && !std::filesystem::is_directory(contentDir, fileError)) {
    std::fprintf(stderr, "error: --content: no folder '%s'\n", contentDir.c_str());
    return morkel::exit_code::kNoInput;
  }
  // A bare "server.log" has an empty parent and passes, while "logs/server.log" needs "logs" to
  // exist already.
  if (std::filesystem::path folder = std::filesystem::path(logPath).parent_path();
      !logPath.empty() && !folder.empty() && !std::filesystem::is_directory(folder, fileError)) {
    std::fprintf(stderr, "error: --log: no folder '%s' to write '%s' in\n", folder.c_str(), logPath.c_str());
    return morkel::exit_code::kCannotCreate;
  }

  morkel::SessionRequest request;
  request.kind = online ? morkel::SessionRequest::Kind::HostOnline : morkel::SessionRequest::Kind::Host;
  request.level = level;
  request.dedicated = true;
  request.listenPort = port;
  request.maxConnections = maxConnections;
  request.matchName = matchName;
  // Checked even without --online, so a malformed address stops a local host too; when empty, the
  // request keeps its own relay defaults.
  if (!relay.empty() && !morkel::ParseAddress(relay, request.relayAddress, request.relayPort)) {
    std::fprintf(stderr, "error: --relay: expected ADDR:PORT\n");
    return morkel::exit_code::kUsage;
  }
  std::string passwordError;
  auto password = morkel::ReadMatchPassword(passwordFile, passwordError);
  // An empty optional means the read failed and passwordError says why.
  if (!password) {
    std::fprintf(stderr, "error: %s\n", passwordError.c_str());
    return morkel::exit_code::kNoInput;
  }
  request.password = *password;

  morkel::InstallStopSignals();
  morkel::Runtime runtime({.name = "", .contentDir = contentDir, .prefsPath = prefsPath, .logPath = logPath});
  // Declared after the runtime, so it is destroyed before it.
  morkel::RuntimeScope scope(runtime);
  runtime.GetLog().SetTimestamps(true);
  runtime.GetLog().Info(std::string("morkel-server ") + MORKEL_VERSION + " hosting " + level);
  // Nobody looks at a dedicated host: it runs no GUI frame and lays out no canvas. (The facility is made
  // here: the scene's first canvas would make it enabled.)
  runtime.Service<morkel::Gui>().SetEnabled(false);
  // Nor does anything on it read the poses its animators write: they keep their states and events only.
  runtime.Service<morkel::AnimationPoses>().SetWritten(false);
  // Must come before the gameNetwork() lookup below, which configures the network object ahead of
  // the first frame.
  if (!runtime.LoadSceneNow("bootstrap")) return morkel::exit_code::kNoSuchScene;
  if (!trafficLog.empty()) morkel::InstallTrafficLog(runtime, trafficLog);
  // Known before the first frame's starts: a host that plays no one takes no user ID of its own.
  if (morkel::GameNetwork* network = morkel::Morkel::gameNetwork()) {
    network->Dedicated = true;
    if (!bindAddress.empty()) network->SetLanBindAddress(bindAddress);
  }
  // The name shows only for an online match: level Forest named Duel gives Forest "Duel", while a
  // local host gives just Forest.
  morkel::InstallStatusRequests(runtime, online && !matchName.empty() ? level + " \"" + matchName + "\"" : level);

  morkel::InstallZombieHorde(runtime, zombies);

  loop.frameTime = frameTime;
  loop.paced = true;
  // Takes the request once all its fields are set, and outlives the loop that uses it by pointer.
  morkel::SessionLauncher launcher(request);
  return morkel::RunMainLoop(runtime, loop, &launcher);
}
