// session_launcher.cpp: the command line's session, through the game manager and session manager.
#include "apps/common/session_launcher.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/core/next_scene.h"
#include "game/network/game_network.h"
#include "game/network/popup.h"
#include "runtime/math/number_text.h"
#include "runtime/relay/relay_matchmaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace morkel {

namespace {
// Turns a SessionRequest into calls on the game manager and session manager and follows it from
// frame to frame. The first AfterFrame runs Begin, which checks the level, copies the settings
// over and then starts a game or asks for the match list. Later calls look for a session failure
// first and, while a list is awaited, for its answer, which they recognise by the answer counter
// Begin noted. The free functions around the class prepare its input and format its output.
constexpr double kListTimeout = 30;  // seconds of wall time to wait for the match list

// Wall time rather than game time, because an unpaced loop can run through many game seconds
// before a relay has had time to answer.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool TakesRemotePeers(SessionRequest::Kind kind) {
  using Kind = SessionRequest::Kind;
  switch (kind) {
    case Kind::Host:
    case Kind::HostOnline:
    case Kind::Connect:
    case Kind::JoinMatch:
      return true;
    case Kind::None:
    case Kind::Single:
    case Kind::FindMatches:
      return false;
  }
  return false;
}

namespace {
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed: a UTF-8 byte such as 0xC3 would then be negative and pass for a
    // control character in the test below.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
}  // namespace

std::string FormatMatchList(const std::vector<MatchSnapshot>& matches, bool json) {
  std::string out;
  if (json) {
    out = "[";
    for (size_t i = 0; i < matches.size(); ++i) {
      const MatchSnapshot& match = matches[i];
      out += (i ? ", " : "") + std::string("{\"name\": ") + JsonString(match.name) +
             ", \"players\": " + std::to_string(match.currentSize) + ", \"size\": " +
             std::to_string(match.maxSize) + ", \"private\": " + (match.isPrivate ? "true" : "false") + "}";
    }
    return out + "]\n";
  }
  for (const MatchSnapshot& match : matches)
    out += match.name + "\t" + std::to_string(match.currentSize) + "/" + std::to_string(match.maxSize) + "\t" +
           (match.isPrivate ? "private" : "open") + "\n";
  return out;
}

bool ParseAddress(const std::string& text, std::string& host, uint16_t& port) {
  // The last colon splits the text, so "game:7777" gives "game" and 7777. A colon in first place
  // would leave the host empty and is refused.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  int32_t value = 0;
  // On failure `host` and `port` keep what they held, since both are written only after this
  // check.
  if (!TryParseInt32(text.substr(colon + 1), value) || value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

std::optional<std::string> ReadMatchPassword(const std::string& passwordFile, std::string& error) {
  // A named file wins over the environment variable, even when its first line is empty.
  if (!passwordFile.empty()) {
    std::ifstream file(passwordFile);
    if (!file) {
      error = "cannot read the password file " + passwordFile;
      return std::nullopt;
    }
    std::string line;
    std::getline(file, line);
    // getline removes only the newline; a file with CRLF line ends would otherwise add a '\r' to
    // the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  const char* fromEnvironment = std::getenv("MORKEL_MATCH_PASSWORD");
  return std::string(fromEnvironment ? fromEnvironment : "");
}

int SessionLauncher::ExitCodeOf(SessionFailure failure) {
  switch (failure) {
    case SessionFailure::None: return exit_code::kOk;
    case SessionFailure::CannotListen: return exit_code::kCannotListen;
    case SessionFailure::RelayRefused:
    case SessionFailure::RelaySilent: return exit_code::kRelay;
    case SessionFailure::JoinRefused: return exit_code::kJoinRefused;
    case SessionFailure::HostUnreachable:
    case SessionFailure::HostLost: return exit_code::kHostUnreachable;
  }
  return exit_code::kOk;
}

// Logs the reason and keeps the code for ExitCode(), so that a caller can report and stop in a
// single return.
SessionLauncher::Status SessionLauncher::Fail(Runtime& runtime, int code, const std::string& why) {
  runtime.GetLog().Error(why);
  exitCode_ = code;
  return Status::Failed;
}

SessionLauncher::Status SessionLauncher::AfterFrame(Runtime& runtime) {
  RuntimeScope scope(runtime);
  if (request_.kind == SessionRequest::Kind::None) return Status::Running;
  if (!begun_) {
    // Set before Begin runs, so a session is started at most once, whether or not Begin succeeds.
    begun_ = true;
    return Begin(runtime);
  }
  GameNetwork* network = Morkel::gameNetwork();
  if (!network) return Fail(runtime, exit_code::kNoSuchScene, "the session manager is gone");
  // Headless, a failure ends the run at once; in a window once its popup is answered (at once when
  // the scene has no popup to show it in).
  bool answered = request_.headless || network->FailureAcknowledged() || !FindObjectOfType<Popup>();
  if (network->Failure() != SessionFailure::None && answered) {
    if (request_.returnToMenu) {  // the reason was logged and shown; the player goes on from the menu
      // With the kind set to None, later calls return at the check near the top, and the same
      // failure is not handled again every frame.
      request_.kind = SessionRequest::Kind::None;
      if (runtime.ActiveSceneName() != kMainMenuScene) runtime.LoadScene(kMainMenuScene);
      return Status::Running;
    }
    exitCode_ = ExitCodeOf(network->Failure());  // the session manager has logged the reason
    return Status::Failed;
  }
  if (!waitingForList_) return Status::Running;

  // The counter, not the presence of a list, tells that this request was answered: a list from an
  // earlier request may still be there.
  if (network->MatchListAnswers() == listAnswersSeen_) {
    if (WallSeconds() - waitStarted_ > kListTimeout)
      return Fail(runtime, exit_code::kRelay, "no answer from the matchmaking relay");
    return Status::Running;
  }
  waitingForList_ = false;
  // The counter moved but there is no list: the request ended without one.
  if (!network->MatchListResponse)
    return Fail(runtime, exit_code::kRelay,
                "no answer from the matchmaking relay at " + request_.relayAddress + ":" +
                    std::to_string(request_.relayPort));
  if (request_.kind == SessionRequest::Kind::FindMatches) {
    std::string list = FormatMatchList(*network->MatchListResponse, request_.listAsJson);
    std::fwrite(list.data(), 1, list.size(), stdout);
    // Standard output is usually block-buffered on a pipe; the flush hands the list over before
    // the runtime shuts down.
    std::fflush(stdout);
    return Status::Done;
  }

  if (network->MatchListResponse)
    for (const MatchSnapshot& match : *network->MatchListResponse) {
      // The name must match exactly, and the first match that bears it is taken.
      if (match.name != request_.matchName) continue;
      network->GameSelected(match);
      // Both branches join the match just selected. A private one needs the password passed along;
      // an open one starts with an empty level name, as Connect does in Begin.
      if (match.isPrivate) network->JoinSelectedMatch(request_.password);
      else if (GameManager* game = Morkel::gameManager()) game->StartGame("", MorkelGameType::Connect);
      return Status::Running;
    }
  return Fail(runtime, exit_code::kRelay, "no match named \"" + request_.matchName + "\" on the relay");
}

SessionLauncher::Status SessionLauncher::Begin(Runtime& runtime) {
  GameManager* game = Morkel::gameManager();
  GameNetwork* network = Morkel::gameNetwork();
  if (!game || !network)
    return Fail(runtime, exit_code::kNoSuchScene, "the first scene holds no game manager or session manager");
  using Kind = SessionRequest::Kind;
  // These three kinds name a level of their own, so a misspelt one is caught here before any
  // setting is changed.
  bool hosting = request_.kind == Kind::Host || request_.kind == Kind::HostOnline || request_.kind == Kind::Single;
  if (hosting) {
    std::vector<std::string> levels = runtime.SceneNames();
    if (std::find(levels.begin(), levels.end(), request_.level) == levels.end())
      return Fail(runtime, exit_code::kNoSuchScene, "no level named \"" + request_.level + "\"");
  }

  NetworkManager::SetDefaultMatchmakerFactory(RelayMatchmakerFactory(request_.relayAddress, request_.relayPort));
  if (!request_.userName.empty()) game->UserName = request_.userName;
  // The option may be absent, which leaves the ports alone, or 0, which is a real value and asks
  // for any free port.
  if (request_.listenPort) {
    network->NetworkPort = *request_.listenPort;
    network->RelayListenPort = *request_.listenPort;
  }
  if (request_.maxConnections) network->MaxConnections = *request_.maxConnections;
  // For JoinMatch the same field holds the name to look for, so it is not copied as the name of a
  // match to host.
  if (!request_.matchName.empty() && request_.kind == SessionRequest::Kind::HostOnline)
    network->MatchName = request_.matchName;
  network->Dedicated = request_.dedicated;

  switch (request_.kind) {
    case Kind::Host:
      game->StartGame(request_.level, MorkelGameType::HostLan);
      break;
    case Kind::HostOnline:
      network->HostPassword = request_.password;
      game->StartGame(request_.level, MorkelGameType::HostOnline);
      break;
    case Kind::Single:
      game->StartGame(request_.level, MorkelGameType::Single);
      break;
    case Kind::Connect:
      network->NetworkAddress = request_.address;
      network->NetworkPort = request_.port;
      // StartGame with Connect serves listed matches too, so a selection left over from before is
      // cleared in favour of the address.
      network->MatchSelected.reset();
      game->StartGame("", MorkelGameType::Connect);
      break;
    case Kind::FindMatches:
    case Kind::JoinMatch:
      // Read before Refresh: an answer that came during the call would otherwise be counted as
      // already seen, and the wait would run into its timeout.
      listAnswersSeen_ = network->MatchListAnswers();
      waitingForList_ = true;
      waitStarted_ = WallSeconds();
      game->Refresh();
      break;
    case Kind::None:
      break;
  }
  return Status::Running;
}

}  // namespace morkel
