// relay_matchmaker.cpp: requests to the relay and the handling of its answers.
#include "runtime/relay/relay_matchmaker.h"

#include "runtime/net/transport.h"
#include "runtime/relay/relay_protocol.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace morkel {

namespace {

// Turns matchmaking calls into relay packets and the relay's answers into callbacks, over one
// connection that the first request opens. A request gets an id, is filed under it in waiting_ and
// is sent, or held in outbox_ until the connection is up. Poll drives the rest: it sends the
// outbox, passes received packets through relay::Dispatch to the handlers, which find the waiting
// request by its id, keeps up the heartbeat and notices timeouts. Without calls to Poll no answer
// from the relay arrives.
constexpr const char* kUnreachable = "Couldn't reach the matchmaking relay";
constexpr const char* kMalformedAnswer = "The matchmaking relay's answer was malformed";

// Seconds on a clock that never goes back, so changes to the system time cannot trigger a timeout
// or delay a heartbeat. Only differences between two readings mean anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class RelayMatchmaker final : public Matchmaker, private relay::AnswerHandler {
 public:
  RelayMatchmaker(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}
  ~RelayMatchmaker() override {
    if (transport_) transport_->Close();
  }

  void CreateMatch(const CreateMatchRequest& request, MatchCreatedAnswer answer) override {
    // Negative sizes become 0 before the cast; -1 would otherwise go out as 4294967295.
    Ask(relay::CreateMatch{request.name, static_cast<uint32_t>(std::max(0, request.size)), request.advertise,
                           request.password, request.publicClientAddress, request.privateClientAddress,
                           request.skillScore, request.requestDomain, request.dedicated},
        {relay::MessageType::MatchCreated, std::move(answer), {}});
  }

  void ListMatches(const ListMatchesRequest& request, MatchListAnswer answer) override {
    Ask(relay::ListMatches{static_cast<uint32_t>(std::max(0, request.startPage)),
                           static_cast<uint32_t>(std::max(0, request.pageSize)), request.nameFilter,
                           request.filterOutPrivateMatches, request.skillScore, request.requestDomain},
        {relay::MessageType::MatchList, {}, std::move(answer)});
  }

  void JoinMatch(const JoinMatchRequest& request, MatchJoinedAnswer answer) override {
    Ask(relay::JoinMatch{request.networkId, request.password, request.publicClientAddress,
                         request.privateClientAddress, request.skillScore, request.requestDomain},
        {relay::MessageType::MatchJoined, std::move(answer), {}});
  }

  void ListenRelay(const MatchInfo& match, int listenPort) override {
    // Heartbeats are due from here on, without waiting for the relay's answer; the first follows a
    // full interval later.
    hosted_ = match.networkId;
    lastHeartbeat_ = Now();
    // Clamped to what 16 bits hold: 70000 becomes 65535 instead of wrapping to 4464.
    Ask(relay::RegisterHost{hosted_, static_cast<uint16_t>(std::clamp(listenPort, 0, 65535))},
        {relay::MessageType::HostRegistered, {}, {}});
  }

  void DropMatch(const MatchInfo& match) override {
    Tell(relay::DropMatch{match.networkId});
    // Dropping some other match leaves the hosted one's heartbeat running.
    if (hosted_ == match.networkId) hosted_ = 0;
  }

  void Poll() override {
    if (!transport_) return;
    double now = Now();
    std::vector<TransportEvent> events;
    transport_->Service(now, events);
    for (TransportEvent& event : events) {
      switch (event.type) {
        case TransportEvent::Type::Connected:
          connected_ = true;
          // Requests made while connecting go out in the order they were made.
          for (auto& packet : outbox_) transport_->Send(peer_, kReliableChannel, packet);
          outbox_.clear();
          break;
        case TransportEvent::Type::Disconnected:
          Fail();
          break;
        case TransportEvent::Type::Received:
          Receive(event.data);
          break;
      }
    }
    // transport_ is tested again because Fail may have dropped it in the loop. A callback may also
    // have reconnected by then; connectStarted_ is later than `now` in that case, so the new
    // attempt does not time out here.
    if (transport_ && !connected_ && now - connectStarted_ > kConnectTimeout) Fail();
    if (transport_ && connected_ && hosted_ && now - lastHeartbeat_ >= kHeartbeatInterval) {
      // Counts from now, not from when the heartbeat was due: after a gap of 12 seconds one
      // heartbeat goes out, not two, and the next is due 5 seconds later.
      lastHeartbeat_ = now;
      Tell(relay::Heartbeat{hosted_});
    }
    if (transport_) transport_->Flush(now);
  }

 private:
  // A request waiting for its answer: the answer's type and the caller's callback for it (create and
  // join take a match info, a list its rows, a registration nothing).
  struct Waiting {
    relay::MessageType answer{};
    MatchCreatedAnswer withInfo;
    MatchListAnswer withList;
  };

  // Leaves transport_ null when the attempt cannot even start, which is what callers test. A set
  // transport_ means only that connecting has begun; connected_ turns true in Poll.
  void EnsureConnection() {
    if (transport_) return;
    transport_ = CreateEnetTransport();
    connected_ = false;
    connectStarted_ = Now();
    auto peer = transport_->Connect(address_, port_);
    if (!peer) {
      transport_.reset();
      return;
    }
    peer_ = *peer;
  }

  // Needs transport_ to be set when connected_ is. The packet is a local, so a message that has to
  // wait is kept as its bytes.
  template <class M>
  void Send(uint32_t requestId, const M& message) {
    NetWriter packet;
    relay::WritePacket(packet, requestId, message);
    if (connected_) transport_->Send(peer_, kReliableChannel, packet.View());
    else outbox_.push_back(packet.Bytes());
  }

  template <class M>
  void Ask(const M& message, Waiting waiting) {
    EnsureConnection();
    if (!transport_) {
      // The callback runs inside the caller's own request call here, not from a later Poll.
      Reply(std::move(waiting), false, kUnreachable, {}, {});
      return;
    }
    uint32_t id = nextRequest_++;
    waiting_[id] = std::move(waiting);
    Send(id, message);
  }

  // Sends a message that expects no answer, under id 0, which Ask does not start from. It opens no
  // connection: without one the message is dropped.
  template <class M>
  void Tell(const M& message) {
    if (transport_) Send(0, message);
  }

  // Takes the request by value, already out of waiting_, so a callback may make new requests. A
  // registration has neither callback set and is answered silently.
  static void Reply(Waiting waiting, bool success, const std::string& info, const MatchInfo& match,
                     const std::vector<MatchSnapshot>& matches) {
    if (waiting.withInfo) waiting.withInfo(success, info, match);
    if (waiting.withList) waiting.withList(success, info, matches);
  }

  // Answers the request `requestId` with what came, or with a failure when it is not the answer the
  // request waits for.
  void Deliver(uint32_t requestId, relay::MessageType type, const relay::Answer& answer, const MatchInfo& match,
               const std::vector<MatchSnapshot>& matches) {
    auto it = waiting_.find(requestId);
    // Nothing waits under this id, for instance because the request was already answered.
    if (it == waiting_.end()) return;
    Waiting waiting = std::move(it->second);
    waiting_.erase(it);
    // A MatchList answer to a join, say, would otherwise reach the join's callback as a success
    // with an empty match.
    if (waiting.answer != type) return Reply(std::move(waiting), false, kMalformedAnswer, {}, {});
    Reply(std::move(waiting), answer.success, answer.extendedInfo, match, matches);
  }

  // Each handler passes on the type it was called for, so that Deliver can compare it with the
  // type the request expects.
  void OnMatchCreated(const relay::Incoming& incoming, const relay::MatchCreated& answer) override {
    Deliver(incoming.requestId, relay::MessageType::MatchCreated, answer.answer, answer.match, {});
  }
  void OnMatchList(const relay::Incoming& incoming, const relay::MatchList& answer) override {
    Deliver(incoming.requestId, relay::MessageType::MatchList, answer.answer, {}, answer.matches);
  }
  void OnMatchJoined(const relay::Incoming& incoming, const relay::MatchJoined& answer) override {
    Deliver(incoming.requestId, relay::MessageType::MatchJoined, answer.answer, answer.match, {});
  }
  void OnHostRegistered(const relay::Incoming& incoming, const relay::HostRegistered& answer) override {
    Deliver(incoming.requestId, relay::MessageType::HostRegistered, answer.answer, {}, {});
  }

  // An answer the table cannot decode fails the request it names, if the header could be read.
  void Receive(const std::vector<uint8_t>& data) {
    NetReader reader(data);
    relay::Header header;
    if (!header.Read(reader)) return;
    std::string why;
    if (relay::Dispatch(header, reader, *this, relay::Incoming{peer_, header.requestId, Now()}, why)) return;
    // The handler runs only once the whole body has decoded, so after a failed dispatch the
    // request is still waiting and is answered just once.
    if (auto it = waiting_.find(header.requestId); it != waiting_.end()) {
      Waiting waiting = std::move(it->second);
      waiting_.erase(it);
      Reply(std::move(waiting), false, kMalformedAnswer, {}, {});
    }
  }

  // Answers everything waiting with a failure and drops the connection; the next request reconnects.
  void Fail() {
    // All state is reset before the first callback runs, since a callback may ask again: that
    // opens a new connection and fills waiting_, outbox_ and hosted_ afresh, which a later reset
    // would wipe out.
    std::map<uint32_t, Waiting> waiting = std::move(waiting_);
    waiting_.clear();
    outbox_.clear();
    if (transport_) transport_->Close();
    transport_.reset();
    connected_ = false;
    hosted_ = 0;
    for (auto& [id, request] : waiting) Reply(std::move(request), false, kUnreachable, {}, {});
  }

  std::string address_;
  uint16_t port_;
  std::unique_ptr<Transport> transport_;
  // Meaningful only while transport_ is set.
  PeerId peer_ = 0;
  bool connected_ = false;
  double connectStarted_ = 0;
  std::vector<std::vector<uint8_t>> outbox_;
  std::map<uint32_t, Waiting> waiting_;
  // Starts at 1 and carries on across reconnects, so a new connection does not begin again with
  // ids already used.
  uint32_t nextRequest_ = 1;
  // The network id of the match to keep alive; 0 when there is none.
  uint32_t hosted_ = 0;
  double lastHeartbeat_ = 0;
};

}  // namespace

std::unique_ptr<Matchmaker> CreateRelayMatchmaker(const std::string& address, uint16_t port) {
  return std::make_unique<RelayMatchmaker>(address, port);
}

// The lambda keeps its own copy of the address, so the factory may outlive the caller's string.
// Each matchmaker it makes has its own connection.
MatchmakerFactory RelayMatchmakerFactory(const std::string& address, uint16_t port) {
  return [address, port] { return CreateRelayMatchmaker(address, port); };
}

}  // namespace morkel
