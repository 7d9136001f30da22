// session_launcher.h: starts a session from the command line of a program (the game or the dedicated
// server), through the same game manager and session manager a player's menu uses, so every session
// type can start headless (bots, tests, operators).
#pragma once

#include "runtime/core/runtime.h"
#include "game/network/game_network.h"
#include "runtime/net/matchmaking.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morkel {

// The programs' exit codes; the README's table lists the same.
namespace exit_code {
constexpr int kOk = 0;
constexpr int kNoSuchScene = 2;      // the scene or level asked for does not exist
constexpr int kRelay = 3;            // the relay does not answer, refuses the match, or has no such match
constexpr int kJoinRefused = 4;      // the host or the relay turned the join away (full, password, user)
constexpr int kHostUnreachable = 5;  // the host cannot be reached, or went away
constexpr int kCannotListen = 6;     // the host's port is taken
constexpr int kUsage = 64;           // a bad option, or a --bot script that cannot be read
constexpr int kNoInput = 66;         // a missing --content folder or password file
constexpr int kCannotCreate = 73;    // --log or --screenshot into a folder that does not exist
}  // namespace exit_code

struct SessionRequest {
  enum class Kind { None, Host, HostOnline, Single, Connect, FindMatches, JoinMatch };
  Kind kind = Kind::None;
  std::string level{};         // hosting: the scene to host
  std::string address{};        // Connect: the host
  uint16_t port = 0;           // Connect: the host's port
  std::string matchName{};      // JoinMatch: the listed match to join; hosting online: the match's name
  std::string relayAddress = "127.0.0.1";
  uint16_t relayPort = 9100;
  std::optional<int> listenPort{};      // hosting: the port the server binds (0: any free port)
  std::optional<int> maxConnections{};
  std::string userName{};       // the player's name (the game only)
  std::string password{};       // a private match's password; never logged
  bool dedicated = false;      // host without a player of its own
  bool headless = true;        // a failure ends the program at once (else once its popup is answered)
  bool listAsJson = false;     // FindMatches: print the list as one JSON array
  bool returnToMenu = false;   // a failed session goes back to the main menu instead of ending the program
};

// Whether a session of `kind` plays with other machines and so must follow the wall clock: a host
// that takes remote players and a client of a host. Alone (or with nothing started), frames may run
// as fast as the machine can.
bool TakesRemotePeers(SessionRequest::Kind kind);

// The match list as the program prints it on standard output: one match a line (name, players/size,
// "private" or "open", separated by tabs), or one JSON array of objects.
std::string FormatMatchList(const std::vector<MatchSnapshot>& matches, bool json);

// Parses "host:port" into its parts; false when it is not that form or the port is not 1-65535.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port);

// The match password from MORKEL_MATCH_PASSWORD, or the first line of `passwordFile` when given;
// empty when neither is set. A file that cannot be read gives none (and an error in `error`).
std::optional<std::string> ReadMatchPassword(const std::string& passwordFile, std::string& error);

class SessionLauncher {
 public:
  enum class Status { Running, Done, Failed };

  explicit SessionLauncher(SessionRequest request) : request_(std::move(request)) {}
  // Called once per frame after the frame; starts the session when the first scene has started and
  // follows requests that wait for an answer. Done: the program's work is over (a listing was
  // printed); Failed: the request cannot be met (logged), and the program should exit with ExitCode().
  Status AfterFrame(Runtime& runtime);
  int ExitCode() const { return exitCode_; }

 private:
  Status Begin(Runtime& runtime);
  Status Fail(Runtime& runtime, int code, const std::string& why);
  static int ExitCodeOf(SessionFailure failure);

  SessionRequest request_;
  bool begun_ = false;
  bool waitingForList_ = false;
  uint64_t listAnswersSeen_ = 0;
  double waitStarted_ = 0;
  int exitCode_ = 0;
};

}  // namespace morkel
