// net.h: the network object layer, the one header the game includes for it.
//
//   wire.h              the byte forms (packed integers, strings, floats, ids) and the name hash
//   transport.h         channels, the transport interface, ENet and the in-memory network for tests
//   net_class.h         the table every networked class declares its calls and variables in
//   network_behaviour.h NetworkIdentity, NetworkBehaviour: roles, hooks, calls, synchronized state
//   network.h           a machine's network peer: server, client, spawning, players, counters
//   network_manager.h   the session manager that the game's session manager extends
//   matchmaking.h       the matchmaking client interface and its in-memory fake
#pragma once

#include "runtime/net/matchmaking.h"
#include "runtime/net/net_class.h"
#include "runtime/net/network.h"
#include "runtime/net/network_behaviour.h"
#include "runtime/net/network_manager.h"
#include "runtime/net/transport.h"
#include "runtime/net/wire.h"
