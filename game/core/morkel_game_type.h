// morkel_game_type.h: how a session is started.
#pragma once

#include <cstdint>

namespace morkel {

enum class MorkelGameType : int32_t {
  Connect = 0,     // join the selected online match, or a host by address
  HostOnline = 1,  // host a session announced on the matchmaking relay
  HostLan = 2,     // host a session on the local network
  Single = 3,      // play alone: a local host that accepts a single connection
};

}  // namespace morkel
