// relay_protocol.cpp: the relay protocol's one table (records and messages) and the writing, reading
// and dispatch that follow from it.
#include "runtime/relay/relay_protocol.h"

#include <cassert>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace morkel::relay {

namespace {

// One row: a record shared by messages, or a message with its id, its receiver and its handler.
struct Row {
  const char* name = "";
  std::type_index type = typeid(void);
  std::shared_ptr<const void> layout;  // a Layout of `type`
  bool message = false;
  MessageType id{};
  bool toRelay = false;      // a request; else an answer
  MessageType answeredBy{};  // requests that are answered: their answer's id
  // Decodes a body and runs the handler on a receiver of the row's side.
  std::function<bool(void* receiver, NetReader& body, const Incoming& incoming, std::string& why)> dispatch;
  // Answers only: writes the fields of a failing answer with `reason`, all else empty.
  std::function<void(NetWriter& writer, const std::string& reason)> refusal;

  Row AnsweredBy(MessageType answer) && {
    answeredBy = answer;
    return std::move(*this);
  }
};

template <class T, class... F>
Row RelayRecord(const char* name, F&&... fields) {
  Row row;
  row.name = name;
  row.type = typeid(T);
  row.layout = std::make_shared<const Layout<T>>(std::vector<FieldSpec<T>>{std::forward<F>(fields)...});
  return row;
}

template <class M, class Receiver, class... F>
Row RelayMessage(MessageType id, const char* name, void (Receiver::*handler)(const Incoming&, const M&),
                 F&&... fields) {
  static_assert(std::is_same_v<Receiver, RequestHandler> || std::is_same_v<Receiver, AnswerHandler>);
  auto layout = std::make_shared<const Layout<M>>(std::vector<FieldSpec<M>>{std::forward<F>(fields)...});
  Row row;
  row.name = name;
  row.type = typeid(M);
  row.layout = layout;
  row.message = true;
  row.id = id;
  row.toRelay = std::is_same_v<Receiver, RequestHandler>;
  row.dispatch = [layout, handler, name](void* receiver, NetReader& body, const Incoming& incoming, std::string& why) {
    M message;
    std::string field;
    if (!layout->Read(body, message, &field)) {
      why = std::string(name) + "." + field;
      return false;
    }
    if (!body.AtEnd()) {
      why = std::string(name) + ": bytes after the last field";
      return false;
    }
    (static_cast<Receiver*>(receiver)->*handler)(incoming, message);
    return true;
  };
  if constexpr (requires(M answer) { answer.answer = Answer{}; }) {
    row.refusal = [layout](NetWriter& writer, const std::string& reason) {
      M refused;
      refused.answer = Answer{false, reason};
      layout->Write(refused, writer);
    };
  }
  return row;
}

// Connection sequence (a client is any game; a host is a game or dedicated server hosting a match):
//   host   -> relay  CreateMatch          relay -> host    MatchCreated (the match's id); a dedicated
//                    host says so in it and takes no slot: its match counts only its clients
//   host: starts its own game server on a local port, then
//   host   -> relay  RegisterHost(port)   relay -> host    HostRegistered
//   host   -> relay  Heartbeat, every few seconds, while the match lasts; the match ends when the host's
//                    control connection ends, its heartbeat stops or it sends DropMatch.
//   client -> relay  ListMatches          relay -> client  MatchList
//   client -> relay  JoinMatch            relay -> client  MatchJoined (the relay's address and a port of
//                    its own for this client); the client then runs plain ENet to that port, and the relay
//                    forwards every datagram between it and the host's game port, from a socket of its own
//                    per client, so the host sees each client as a separate peer.
//
// Packet layout, one message per ENet packet:
//   packed message id | packed request id | the message's fields in the order of its row
// Forms as in runtime/net/wire.h. A request's id is the asker's choice and comes back in its answer's
// header; Heartbeat and DropMatch carry 0 and have no answer. Every answer starts with an Answer
// (success, extended info); a refused request is answered with success false, the reason, and every
// other field empty. The relay drops a request that is not in this table, is truncated, has a field
// out of its declared range or bytes left over: it answers "malformed request" (when the request has
// an answer) and counts it toward the peer's limit of malformed requests per second.
const std::vector<Row>& Table() {
  static const std::vector<Row> table{
      // ---- records: parts of several messages ----
      RelayRecord<Header>("Header", Field("type", &Header::type), Field("requestId", &Header::requestId)),
      RelayRecord<Answer>("Answer", Field("success", &Answer::success),
                          Field("extendedInfo", &Answer::extendedInfo)),
      RelayRecord<MatchInfo>(
          "MatchInfo", Field("address", &MatchInfo::address), Field("port", &MatchInfo::port),
          Field("domain", &MatchInfo::domain), Field("networkId", &MatchInfo::networkId)),
      RelayRecord<MatchSnapshot>(
          "MatchSnapshot", Field("networkId", &MatchSnapshot::networkId),
          Field("name", &MatchSnapshot::name).MaxLength(kMaxNameBytes),
          Field("currentSize", &MatchSnapshot::currentSize).Range(0, kMaxMatchSize),
          Field("maxSize", &MatchSnapshot::maxSize).Range(0, kMaxMatchSize),
          Field("isPrivate", &MatchSnapshot::isPrivate)),

      // ---- requests: client or host -> relay ----
      RelayMessage(MessageType::CreateMatch, "CreateMatch", &RequestHandler::OnCreateMatch,
                   Field("name", &CreateMatch::name).MaxLength(kMaxNameBytes),
                   Field("size", &CreateMatch::size).Range(0, kMaxMatchSize),
                   Field("advertise", &CreateMatch::advertise),
                   Field("password", &CreateMatch::password).MaxLength(kMaxPasswordBytes),
                   Field("publicClientAddress", &CreateMatch::publicClientAddress),
                   Field("privateClientAddress", &CreateMatch::privateClientAddress),
                   Field("eloScore", &CreateMatch::eloScore), Field("requestDomain", &CreateMatch::requestDomain),
                   Field("dedicated", &CreateMatch::dedicated))
          .AnsweredBy(MessageType::MatchCreated),
      RelayMessage(MessageType::ListMatches, "ListMatches", &RequestHandler::OnListMatches,
                   Field("page", &ListMatches::page),
                   Field("pageSize", &ListMatches::pageSize).Range(1, kMaxPageSize),
                   Field("nameFilter", &ListMatches::nameFilter).MaxLength(kMaxNameBytes),
                   Field("dropPrivate", &ListMatches::dropPrivate), Field("eloScore", &ListMatches::eloScore),
                   Field("requestDomain", &ListMatches::requestDomain))
          .AnsweredBy(MessageType::MatchList),
      RelayMessage(MessageType::JoinMatch, "JoinMatch", &RequestHandler::OnJoinMatch,
                   Field("networkId", &JoinMatch::networkId),
                   Field("password", &JoinMatch::password).MaxLength(kMaxPasswordBytes),
                   Field("publicClientAddress", &JoinMatch::publicClientAddress),
                   Field("privateClientAddress", &JoinMatch::privateClientAddress),
                   Field("eloScore", &JoinMatch::eloScore), Field("requestDomain", &JoinMatch::requestDomain))
          .AnsweredBy(MessageType::MatchJoined),
      RelayMessage(MessageType::RegisterHost, "RegisterHost", &RequestHandler::OnRegisterHost,
                   Field("networkId", &RegisterHost::networkId), Field("gamePort", &RegisterHost::gamePort))
          .AnsweredBy(MessageType::HostRegistered),
      RelayMessage(MessageType::Heartbeat, "Heartbeat", &RequestHandler::OnHeartbeat,
                   Field("networkId", &Heartbeat::networkId)),
      RelayMessage(MessageType::DropMatch, "DropMatch", &RequestHandler::OnDropMatch,
                   Field("networkId", &DropMatch::networkId)),

      // ---- answers: relay -> the asker ----
      RelayMessage(MessageType::MatchCreated, "MatchCreated", &AnswerHandler::OnMatchCreated,
                   Record("answer", &MatchCreated::answer), Record("match", &MatchCreated::match)),
      RelayMessage(MessageType::MatchList, "MatchList", &AnswerHandler::OnMatchList,
                   Record("answer", &MatchList::answer), List("matches", &MatchList::matches, kMaxPageSize)),
      RelayMessage(MessageType::MatchJoined, "MatchJoined", &AnswerHandler::OnMatchJoined,
                   Record("answer", &MatchJoined::answer), Record("match", &MatchJoined::match)),
      RelayMessage(MessageType::HostRegistered, "HostRegistered", &AnswerHandler::OnHostRegistered,
                   Record("answer", &HostRegistered::answer)),
  };
  return table;
}

struct Index {
  std::unordered_map<std::type_index, const Row*> byType;
  std::unordered_map<uint32_t, const Row*> byId;
};

const Index& TheIndex() {
  static const Index index = [] {
    Index built;
    for (const Row& row : Table()) {
      [[maybe_unused]] bool fresh = built.byType.emplace(row.type, &row).second;
      assert(fresh && "a type has two rows");
      if (!row.message) continue;
      fresh = built.byId.emplace(static_cast<uint32_t>(row.id), &row).second;
      assert(fresh && "a message id has two rows");
    }
    return built;
  }();
  return index;
}

const Row* FindMessage(MessageType id) {
  auto it = TheIndex().byId.find(static_cast<uint32_t>(id));
  return it == TheIndex().byId.end() ? nullptr : it->second;
}

bool DispatchTo(void* receiver, bool toRelay, const Header& header, NetReader& body, const Incoming& incoming,
                std::string& why) {
  const Row* row = FindMessage(header.type);
  if (!row) {
    why = "unknown message " + std::to_string(static_cast<uint32_t>(header.type));
    return false;
  }
  if (row->toRelay != toRelay) {
    why = std::string(row->name) + (toRelay ? ": not a request" : ": not an answer");
    return false;
  }
  return row->dispatch(receiver, body, incoming, why);
}

}  // namespace

namespace detail {
const void* LayoutFor(const std::type_info& type) {
  auto it = TheIndex().byType.find(type);
  assert(it != TheIndex().byType.end() && "a relay record without a row in the table");
  return it->second->layout.get();
}
}  // namespace detail

MessageType TypeOf(const std::type_info& type) {
  auto it = TheIndex().byType.find(type);
  assert(it != TheIndex().byType.end() && it->second->message && "not a relay message");
  return it->second->id;
}

const char* NameOf(MessageType type) {
  const Row* row = FindMessage(type);
  return row ? row->name : "unknown";
}

bool Dispatch(const Header& header, NetReader& body, RequestHandler& receiver, const Incoming& incoming,
              std::string& why) {
  return DispatchTo(&receiver, true, header, body, incoming, why);
}

bool Dispatch(const Header& header, NetReader& body, AnswerHandler& receiver, const Incoming& incoming,
              std::string& why) {
  return DispatchTo(&receiver, false, header, body, incoming, why);
}

bool WriteRefusal(NetWriter& packet, const Header& request, const std::string& reason) {
  const Row* row = FindMessage(request.type);
  if (!row || !row->toRelay || row->answeredBy == MessageType{}) return false;
  const Row* answer = FindMessage(row->answeredBy);
  assert(answer && answer->refusal && "a request answered by a message that cannot refuse");
  Header{answer->id, request.requestId}.Write(packet);
  answer->refusal(packet, reason);
  return true;
}

}  // namespace morkel::relay

namespace morkel {

void MatchInfo::Write(NetWriter& writer) const { relay::FieldsOf<MatchInfo>().Write(*this, writer); }
bool MatchInfo::Read(NetReader& reader) { return relay::FieldsOf<MatchInfo>().Read(reader, *this); }

}  // namespace morkel

namespace morkel::relay {

bool ReadMatchList(NetReader& reader, std::vector<MatchSnapshot>& matches) {
  return ReadList(reader, matches, kMaxPageSize) && reader.Ok();
}

}  // namespace morkel::relay
