// relay_matchmaker.h: the game's matchmaking client for the relay service (apps/morkel-relay): the
// Matchmaker interface over one ENet connection to the relay's control port.
//
// Requests made before the connection is up wait for it. When the relay cannot be reached within
// kConnectTimeout seconds, or the connection drops, every waiting request is answered with a failure;
// the next request connects again. A host's match is kept alive with a heartbeat every
// kHeartbeatInterval seconds from Poll().
#pragma once

#include "runtime/net/matchmaking.h"

#include <cstdint>
#include <memory>
#include <string>

namespace morkel {

inline constexpr double kConnectTimeout = 10;
inline constexpr double kHeartbeatInterval = 5;

std::unique_ptr<Matchmaker> CreateRelayMatchmaker(const std::string& address, uint16_t port);
MatchmakerFactory RelayMatchmakerFactory(const std::string& address, uint16_t port);

}  // namespace morkel
