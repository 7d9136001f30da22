// session_launcher.cpp: the command line's session, through the game manager and session manager.
#include "apps/common/session_launcher.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/math/number_text.h"
#include "runtime/relay/relay_matchmaker.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace morkel {

namespace {
constexpr double kListTimeout = 30;  // seconds of wall time to wait for the match list

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool ParseAddress(const std::string& text, std::string& host, uint16_t& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  int32_t value = 0;
  if (!TryParseInt32(text.substr(colon + 1), value) || value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

std::optional<std::string> ReadMatchPassword(const std::string& passwordFile, std::string& error) {
  if (!passwordFile.empty()) {
    std::ifstream file(passwordFile);
    if (!file) {
      error = "cannot read the password file " + passwordFile;
      return std::nullopt;
    }
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const char* fromEnvironment = std::getenv("MORKEL_MATCH_PASSWORD");
  return std::string(fromEnvironment ? fromEnvironment : "");
}

SessionLauncher::Status SessionLauncher::Fail(Runtime& runtime, int code, const std::string& why) {
  runtime.GetLog().Error(why);
  exitCode_ = code;
  return Status::Failed;
}

SessionLauncher::Status SessionLauncher::AfterFrame(Runtime& runtime) {
  RuntimeScope scope(runtime);
  if (request_.kind == SessionRequest::Kind::None) return Status::Running;
  if (!begun_) {
    begun_ = true;
    return Begin(runtime);
  }
  if (!waitingForList_) return Status::Running;

  GameNetwork* network = Morkel::gameNetwork();
  if (!network) return Fail(runtime, 3, "the session manager is gone");
  if (network->MatchListAnswers() == listAnswersSeen_) {
    if (WallSeconds() - waitStarted_ > kListTimeout) return Fail(runtime, 3, "no answer from the matchmaking relay");
    return Status::Running;
  }
  waitingForList_ = false;
  if (request_.kind == SessionRequest::Kind::FindMatches) return Status::Done;

  if (network->MatchListResponse)
    for (const MatchSnapshot& match : *network->MatchListResponse) {
      if (match.name != request_.matchName) continue;
      network->GameSelected(match);
      if (match.isPrivate) network->JoinSelectedMatch(request_.password);
      else if (GameManager* game = Morkel::gameManager()) game->StartGame("", MorkelGameType::Connect);
      return Status::Running;
    }
  return Fail(runtime, 3, "no match named \"" + request_.matchName + "\"");
}

SessionLauncher::Status SessionLauncher::Begin(Runtime& runtime) {
  GameManager* game = Morkel::gameManager();
  GameNetwork* network = Morkel::gameNetwork();
  if (!game || !network) return Fail(runtime, 2, "the first scene holds no game manager or session manager");

  NetworkManager::SetDefaultMatchmakerFactory(RelayMatchmakerFactory(request_.relayAddress, request_.relayPort));
  if (!request_.userName.empty()) game->UserName = request_.userName;
  if (request_.listenPort) {
    network->NetworkPort = *request_.listenPort;
    network->RelayListenPort = *request_.listenPort;
  }
  if (request_.maxConnections) network->MaxConnections = *request_.maxConnections;
  if (!request_.matchName.empty() && request_.kind == SessionRequest::Kind::HostOnline)
    network->MatchName = request_.matchName;
  network->Dedicated = request_.dedicated;

  using Kind = SessionRequest::Kind;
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
      network->MatchSelected.reset();
      game->StartGame("", MorkelGameType::Connect);
      break;
    case Kind::FindMatches:
    case Kind::JoinMatch:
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
