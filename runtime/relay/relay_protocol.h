// relay_protocol.h: the matchmaking relay's protocol, spoken between the relay service and the game's
// matchmaking client over a reliable channel (channel 0 of an ENet connection to the relay's port).
//
// Connection sequence:
//   host   -> relay  CreateMatch          relay -> host    MatchCreated (match id)
//   host: starts its own game server on a local port, then
//   host   -> relay  RegisterHost(port)   relay -> host    HostRegistered
//   host   -> relay  Heartbeat, every few seconds, while the match lasts; the match ends when the host's
//                    control connection ends or its heartbeat stops.
//   client -> relay  ListMatches          relay -> client  MatchList
//   client -> relay  JoinMatch            relay -> client  MatchJoined (the relay's address and a port of
//                    its own for this client); the client then runs plain ENet to that port, and the relay
//                    forwards every datagram between it and the host's game port, from a socket of its own
//                    per client, so the host sees each client as a separate peer.
//
// Packet layout: packed message type, packed request id (echoed in the answer), then the fields of
// the message in the order written by its Write(). Forms as in runtime/net/wire.h.
#pragma once

#include "runtime/net/wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel::relay {

inline constexpr uint16_t kDefaultRelayPort = 9100;
inline constexpr size_t kMaxNameBytes = 256;      // the service's own limit is a setting, at most this
inline constexpr size_t kMaxPasswordBytes = 256;
inline constexpr size_t kMaxTextBytes = 1024;
inline constexpr uint32_t kMaxPageSize = 100;

enum class MessageType : uint32_t {
  CreateMatch = 1,
  MatchCreated = 2,
  ListMatches = 3,
  MatchList = 4,
  JoinMatch = 5,
  MatchJoined = 6,
  RegisterHost = 7,
  HostRegistered = 8,
  Heartbeat = 9,
  DropMatch = 10,
};

struct CreateMatch {
  std::string name;
  uint32_t size = 0;
  bool advertise = true;
  std::string password;
  std::string publicClientAddress;
  std::string privateClientAddress;
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

// Where to reach a match: for the host its registration, for a client its relayed path.
struct MatchInfo {
  std::string address;
  uint16_t port = 0;
  int32_t domain = 0;
  uint32_t networkId = 0;
  // "address:port domain:D id:N", the text the game logs.
  std::string Text() const;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct Answer {
  bool success = false;
  std::string extendedInfo;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct ListMatches {
  uint32_t page = 0;
  uint32_t pageSize = 50;
  std::string nameFilter;
  bool dropPrivate = false;
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct MatchSnapshot {
  uint32_t networkId = 0;
  std::string name;
  int32_t currentSize = 0;
  int32_t maxSize = 0;
  bool isPrivate = false;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct JoinMatch {
  uint32_t networkId = 0;
  std::string password;
  std::string publicClientAddress;
  std::string privateClientAddress;
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct RegisterHost {
  uint32_t networkId = 0;
  uint16_t gamePort = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

struct MatchId {  // Heartbeat and DropMatch
  uint32_t networkId = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

// The head of every packet.
struct Header {
  MessageType type{};
  uint32_t requestId = 0;
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

void WriteMatchList(NetWriter& writer, const std::vector<MatchSnapshot>& matches);
bool ReadMatchList(NetReader& reader, std::vector<MatchSnapshot>& matches);

}  // namespace morkel::relay
