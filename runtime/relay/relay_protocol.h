// relay_protocol.h: the matchmaking relay's protocol, spoken between the relay service and the game's
// matchmaking client over a reliable channel (channel 0 of an ENet connection to the relay's port).
// Every message is one row of the table in relay_protocol.cpp: its id, its name, its fields in wire
// order with their ranges and the handler that takes it; writing, checked reading and dispatch all
// follow from that row. The connection sequence and the packet layout are described beside the table.
#pragma once

#include "runtime/net/matchmaking.h"
#include "runtime/net/transport.h"
#include "runtime/net/wire.h"
#include "runtime/relay/relay_fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel::relay {

inline constexpr uint16_t kDefaultRelayPort = 9100;
inline constexpr size_t kMaxNameBytes = 256;      // the service's own limit is a setting, at most this
inline constexpr size_t kMaxPasswordBytes = 256;
inline constexpr uint32_t kMaxPageSize = 100;
inline constexpr uint32_t kMaxMatchSize = 4096;   // the service's own limit is a setting, at most this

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

// Inside a record's struct: Write and Read by the fields the table declares for it.
#define MORKEL_RELAY_RECORD(Type)                                                                   \
  void Write(::morkel::NetWriter& writer) const { ::morkel::relay::FieldsOf<Type>().Write(*this, writer); } \
  bool Read(::morkel::NetReader& reader) { return ::morkel::relay::FieldsOf<Type>().Read(reader, *this); }

// The head of every packet.
struct Header {
  MessageType type{};
  uint32_t requestId = 0;
  MORKEL_RELAY_RECORD(Header)
};

// The start of every answer.
struct Answer {
  bool success = false;
  std::string extendedInfo{};
  MORKEL_RELAY_RECORD(Answer)
};

// ---------------- requests, taken by the relay ----------------

struct CreateMatch {
  std::string name{};
  uint32_t size = 0;
  bool advertise = true;
  std::string password{};
  std::string publicClientAddress{};
  std::string privateClientAddress{};
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  bool dedicated = false;  // the host plays no one: the match counts only its clients
  MORKEL_RELAY_RECORD(CreateMatch)
};

struct ListMatches {
  uint32_t page = 0;
  uint32_t pageSize = 50;
  std::string nameFilter{};
  bool dropPrivate = false;
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  MORKEL_RELAY_RECORD(ListMatches)
};

struct JoinMatch {
  uint32_t networkId = 0;
  std::string password{};
  std::string publicClientAddress{};
  std::string privateClientAddress{};
  int32_t eloScore = 0;
  int32_t requestDomain = 0;
  MORKEL_RELAY_RECORD(JoinMatch)
};

struct RegisterHost {
  uint32_t networkId = 0;
  uint16_t gamePort = 0;
  MORKEL_RELAY_RECORD(RegisterHost)
};

struct Heartbeat {
  uint32_t networkId = 0;
  MORKEL_RELAY_RECORD(Heartbeat)
};

struct DropMatch {
  uint32_t networkId = 0;
  MORKEL_RELAY_RECORD(DropMatch)
};

// ---------------- answers, taken by the client ----------------

struct MatchCreated {
  Answer answer{};
  MatchInfo match{};
  MORKEL_RELAY_RECORD(MatchCreated)
};

struct MatchList {
  Answer answer{};
  std::vector<MatchSnapshot> matches{};
  MORKEL_RELAY_RECORD(MatchList)
};

struct MatchJoined {
  Answer answer{};
  MatchInfo match{};
  MORKEL_RELAY_RECORD(MatchJoined)
};

struct HostRegistered {
  Answer answer{};
  MORKEL_RELAY_RECORD(HostRegistered)
};

// ---------------- handlers and dispatch ----------------

// What a message arrives with besides its fields.
struct Incoming {
  PeerId peer = 0;
  uint32_t requestId = 0;  // the header's; 0 for a request that wants no answer
  double now = 0;
};

// The relay's side: one function per request. Each runs only for a message whose every field was in
// its declared range.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual void OnCreateMatch(const Incoming& incoming, const CreateMatch& request) = 0;
  virtual void OnListMatches(const Incoming& incoming, const ListMatches& request) = 0;
  virtual void OnJoinMatch(const Incoming& incoming, const JoinMatch& request) = 0;
  virtual void OnRegisterHost(const Incoming& incoming, const RegisterHost& request) = 0;
  virtual void OnHeartbeat(const Incoming& incoming, const Heartbeat& request) = 0;
  virtual void OnDropMatch(const Incoming& incoming, const DropMatch& request) = 0;
};

// The client's side: one function per answer.
class AnswerHandler {
 public:
  virtual ~AnswerHandler() = default;
  virtual void OnMatchCreated(const Incoming& incoming, const MatchCreated& answer) = 0;
  virtual void OnMatchList(const Incoming& incoming, const MatchList& answer) = 0;
  virtual void OnMatchJoined(const Incoming& incoming, const MatchJoined& answer) = 0;
  virtual void OnHostRegistered(const Incoming& incoming, const HostRegistered& answer) = 0;
};

// The message type the table gives the struct `type`; asserts that it is a message.
MessageType TypeOf(const std::type_info& type);
// The message's name in the table ("CreateMatch"); "unknown" for a type it does not have.
const char* NameOf(MessageType type);

// A whole packet: the header, then the message's fields.
template <class M>
void WritePacket(NetWriter& packet, uint32_t requestId, const M& message) {
  Header{TypeOf(typeid(M)), requestId}.Write(packet);
  message.Write(packet);
}

// Decodes the message after `header` from `body` (the rest of the packet) and runs its handler on
// `receiver`. False, with the reason in `why` and no handler run, when the type is unknown or not one
// the receiver takes, a field is unreadable or out of its declared range, or bytes are left over.
bool Dispatch(const Header& header, NetReader& body, RequestHandler& receiver, const Incoming& incoming,
              std::string& why);
bool Dispatch(const Header& header, NetReader& body, AnswerHandler& receiver, const Incoming& incoming,
              std::string& why);

// The failing answer to `request`: `reason` in its extended info, every other field empty. False
// (nothing written) for a message that has no answer.
bool WriteRefusal(NetWriter& packet, const Header& request, const std::string& reason);

// A match list as the MatchList answer carries it, after its Answer.
bool ReadMatchList(NetReader& reader, std::vector<MatchSnapshot>& matches);

}  // namespace morkel::relay
