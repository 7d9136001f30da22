// game_network.cpp: the session manager's operations.
#include "game/network/game_network.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(GameNetwork);

void GameNetwork::HostGame(const std::string& levelname, bool online) {
  calls.push_back("HostGame " + levelname + (online ? " online" : " lan"));
}
void GameNetwork::HostGameSolo(const std::string& levelname) { calls.push_back("HostGameSolo " + levelname); }
void GameNetwork::JoinGame() { calls.push_back("JoinGame"); }
void GameNetwork::Disconnect() { calls.push_back("Disconnect"); }
void GameNetwork::FindInternetMatch() {
  MatchListResponse.reset();
  calls.push_back("FindInternetMatch");
}

}  // namespace morkel
