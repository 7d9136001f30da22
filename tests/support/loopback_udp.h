// loopback_udp.h: plain UDP sockets on 127.0.0.1 for the relay's tests and the network benches (a game's
// or an attacker's end of a relayed path). Header-only, so a bench needs no test library.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>
#include <string_view>

namespace morkel {

// A socket bound to a free port of 127.0.0.1; `port` gets the port.
inline int LoopbackUdpSocket(uint16_t& port, bool nonBlocking = false) {
  int fd = socket(AF_INET, SOCK_DGRAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

inline sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return to;
}

// Sends `text` from `fd` to `port` of 127.0.0.1, `times` times.
inline void SendLoopback(int fd, uint16_t port, std::string_view text, int times = 1) {
  const sockaddr_in to = LoopbackAddress(port);
  for (int i = 0; i < times; ++i) sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace morkel
