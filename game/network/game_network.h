// game_network.h: the game's session manager: hosting, joining, the match list and the server's spawn
// helpers. (Being built: the session operations land with the network layer.)
#pragma once

#include "runtime/core/core.h"

#include <optional>
#include <string>
#include <vector>

namespace morkel {

struct MatchSnapshot {
  uint64_t networkId = 0;
  std::string name;
  int32_t currentSize = 0;
  int32_t maxSize = 0;
  bool isPrivate = false;
};

class GameNetwork : public Component {
  MORKEL_COMPONENT(GameNetwork, Component)
 public:
  void HostGame(const std::string& levelname, bool online);
  void HostGameSolo(const std::string& levelname);
  void JoinGame();
  void Disconnect();
  void FindInternetMatch();

  std::optional<std::vector<MatchSnapshot>> MatchListResponse;
  std::vector<std::string> calls;  // what was asked, until the session operations land
};

}  // namespace morkel
