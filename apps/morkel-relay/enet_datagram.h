// enet_datagram.h: what the relay reads of the ENet datagrams it forwards: only whether one carries a
// disconnect, so that a player who leaves frees its match slot at once rather than when its path
// falls idle. Anything the reader does not follow (compressed or cut short) counts as no disconnect.
#pragma once

#include <cstdint>
#include <span>

namespace morkel::relay {

// True when `datagram` is an ENet datagram one of whose commands is a disconnect.
bool CarriesDisconnect(std::span<const uint8_t> datagram);

}  // namespace morkel::relay
