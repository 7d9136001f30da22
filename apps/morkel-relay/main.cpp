// main.cpp: the matchmaking relay service program.
#include "apps/morkel-relay/relay_service.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace {
// Reads the command line into RelaySettings, starts a RelayService and polls it on the main thread
// until SIGINT or SIGTERM. The handler only sets an atomic flag, which the loop checks between
// rounds. Option defaults are taken from the settings object itself, so the help text and the
// service agree on them.
std::atomic<bool> stopRequested{false};
void RequestStop(int) { stopRequested = true; }
}  // namespace

int main(int argc, char** argv) {
  morkel::relay::RelaySettings settings;
  CLI::App app{"morkel-relay: creates, lists and joins Morkel matches and relays their traffic."};
  app.set_version_flag("--version", std::string("morkel-relay ") + MORKEL_VERSION);
  app.add_option("--port", settings.port, "UDP port of the control service (0: any free port)")
      ->default_val(settings.port);
  app.add_option("--bind", settings.bindAddress, "IPv4 address to listen on")->default_val(settings.bindAddress);
  // No default is shown because an empty value is replaced in the service's constructor, where the
  // bind address is known.
  app.add_option("--public-address", settings.publicAddress,
                 "Address given to clients for relayed paths (default: the bind address, or 127.0.0.1)");
  app.add_option("--max-matches", settings.maxMatches, "Matches held at once")->default_val(settings.maxMatches);
  app.add_option("--max-name-length", settings.maxNameLength, "Longest match name in bytes")
      ->default_val(settings.maxNameLength)->check(CLI::Range(1, 256));
  app.add_option("--max-password-length", settings.maxPasswordLength, "Longest match password in bytes")
      ->default_val(settings.maxPasswordLength)->check(CLI::Range(1, 256));
  app.add_option("--max-match-size", settings.maxMatchSize, "Largest match size")
      ->default_val(settings.maxMatchSize)->check(CLI::Range(1u, morkel::relay::kMaxMatchSize));
  app.add_option("--requests-per-second", settings.requestsPerSecond, "Requests allowed per connection and second")
      ->default_val(settings.requestsPerSecond);
  app.add_option("--heartbeat-timeout", settings.heartbeatTimeout, "Seconds of host silence that end a match")
      ->default_val(settings.heartbeatTimeout);
  app.add_option("--path-idle-timeout", settings.pathIdleTimeout, "Seconds without traffic that close a client path")
      ->default_val(settings.pathIdleTimeout);
  app.add_option("--first-packet-timeout", settings.firstPacketTimeout,
                 "Seconds a joined client has to send its first datagram before its slot is freed")
      ->default_val(settings.firstPacketTimeout);
  app.add_option("--handshake-timeout", settings.handshakeTimeout,
                 "Seconds a control connection has to finish its handshake")
      ->default_val(settings.handshakeTimeout);
  app.add_option("--derivations-per-second", settings.derivationsPerSecond,
                 "Password hashes and checks a second, every source together")
      ->default_val(settings.derivationsPerSecond);
  app.add_option("--password-attempts-per-minute", settings.passwordAttemptsPerMinute,
                 "Private joins and creates a minute from one address")
      ->default_val(settings.passwordAttemptsPerMinute);
  // The macro returns from main on a bad option and also after --help or --version, so nothing
  // below runs in those cases.
  CLI11_PARSE(app, argc, argv);

  // Installed before Start: a signal that arrives during start-up sets the flag, and the loop then
  // ends before its first round.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  morkel::Log log;
  log.SetTimestamps(true);
  morkel::relay::RelayService service(settings, log);
  if (!service.Start()) return 1;
  // The port is asked of the service because a setting of 0 lets the system choose it. The flush
  // lets a program reading through a pipe learn it at once.
  std::printf("morkel-relay listening on port %u\n", service.Port());
  std::fflush(stdout);

  // Times handed to the service are seconds since this point, on a clock that never runs
  // backwards.
  auto start = std::chrono::steady_clock::now();
  while (!stopRequested) {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The wait of up to 5 ms happens inside Poll and keeps an idle relay from spinning.
    service.Poll(now, 5);
  }
  log.Info("morkel-relay stopped");
  return 0;
}
