// enet_datagram.cpp: walks the commands of an ENet datagram (without a checksum, as our transport
// sends them) looking for a disconnect.
#include "apps/morkel-relay/enet_datagram.h"

#include <enet/enet.h>

namespace morkel::relay {

namespace {
uint16_t ReadU16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);  // network order
}

// Where a sending command keeps the length of the data that follows it (0: it carries none).
size_t DataLengthOffset(uint8_t command) {
  switch (command) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: return 4;
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: return 6;
    default: return 0;
  }
}
}  // namespace

bool CarriesDisconnect(std::span<const uint8_t> datagram) {
  if (datagram.size() < 2) return false;
  uint16_t peerField = ReadU16(datagram, 0);
  if (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  while (at < datagram.size()) {
    uint8_t command = datagram[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (command == ENET_PROTOCOL_COMMAND_DISCONNECT) return true;
    size_t size = command < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(command) : 0;
    if (size == 0 || at + size > datagram.size()) return false;
    if (size_t offset = DataLengthOffset(command)) size += ReadU16(datagram, at + offset);
    at += size;
  }
  return false;
}

}  // namespace morkel::relay
