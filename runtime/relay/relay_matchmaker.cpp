// relay_matchmaker.cpp: requests to the relay and the dispatch of its answers.
#include "runtime/relay/relay_matchmaker.h"

#include "runtime/net/transport.h"
#include "runtime/relay/relay_protocol.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace morkel {

namespace {

constexpr const char* kUnreachable = "Couldn't reach the matchmaking relay";

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

MatchInfo FromWire(const relay::MatchInfo& info) {
  return MatchInfo{info.address, info.port, static_cast<uint64_t>(static_cast<uint32_t>(info.domain)), info.networkId};
}

class RelayMatchmaker final : public Matchmaker {
 public:
  RelayMatchmaker(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}
  ~RelayMatchmaker() override {
    if (transport_) transport_->Close();
  }

  void CreateMatch(const CreateMatchRequest& request, MatchCreatedAnswer answer) override {
    NetWriter body;
    relay::CreateMatch{request.name, static_cast<uint32_t>(std::max(0, request.size)), request.advertise,
                       request.password, request.publicClientAddress, request.privateClientAddress,
                       request.skillScore, request.requestDomain}
        .Write(body);
    Ask(relay::MessageType::CreateMatch, body, [answer](bool ok, const std::string& info, NetReader* reader) {
      relay::MatchInfo match;
      if (ok && !(reader && match.Read(*reader))) ok = false;
      answer(ok, info, FromWire(match));
    });
  }

  void ListMatches(const ListMatchesRequest& request, MatchListAnswer answer) override {
    NetWriter body;
    relay::ListMatches{static_cast<uint32_t>(std::max(0, request.startPage)),
                       static_cast<uint32_t>(std::max(0, request.pageSize)), request.nameFilter,
                       request.filterOutPrivateMatches, request.skillScore, request.requestDomain}
        .Write(body);
    Ask(relay::MessageType::ListMatches, body, [answer](bool ok, const std::string& info, NetReader* reader) {
      std::vector<relay::MatchSnapshot> rows;
      if (ok && !(reader && relay::ReadMatchList(*reader, rows))) ok = false;
      std::vector<MatchSnapshot> matches;
      for (const auto& row : rows) matches.push_back({row.networkId, row.name, row.currentSize, row.maxSize, row.isPrivate});
      answer(ok, info, matches);
    });
  }

  void JoinMatch(const JoinMatchRequest& request, MatchJoinedAnswer answer) override {
    NetWriter body;
    relay::JoinMatch{static_cast<uint32_t>(request.networkId), request.password, request.publicClientAddress,
                     request.privateClientAddress, request.skillScore, request.requestDomain}
        .Write(body);
    Ask(relay::MessageType::JoinMatch, body, [answer](bool ok, const std::string& info, NetReader* reader) {
      relay::MatchInfo match;
      if (ok && !(reader && match.Read(*reader))) ok = false;
      answer(ok, info, FromWire(match));
    });
  }

  void ListenRelay(const MatchInfo& match, int listenPort) override {
    hosted_ = static_cast<uint32_t>(match.networkId);
    lastHeartbeat_ = Now();
    NetWriter body;
    relay::RegisterHost{hosted_, static_cast<uint16_t>(std::clamp(listenPort, 0, 65535))}.Write(body);
    Ask(relay::MessageType::RegisterHost, body, [](bool, const std::string&, NetReader*) {});
  }

  void DropMatch(const MatchInfo& match) override {
    NetWriter body;
    relay::MatchId{static_cast<uint32_t>(match.networkId)}.Write(body);
    Tell(relay::MessageType::DropMatch, body);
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
          for (auto& packet : outbox_) transport_->Send(peer_, kReliableChannel, packet);
          outbox_.clear();
          break;
        case TransportEvent::Type::Disconnected:
          Fail();
          break;
        case TransportEvent::Type::Received:
          Dispatch(event.data);
          break;
      }
    }
    if (transport_ && !connected_ && now - connectStarted_ > kConnectTimeout) Fail();
    if (transport_ && connected_ && hosted_ && now - lastHeartbeat_ >= kHeartbeatInterval) {
      lastHeartbeat_ = now;
      NetWriter body;
      relay::MatchId{hosted_}.Write(body);
      Tell(relay::MessageType::Heartbeat, body);
    }
    if (transport_) transport_->Flush(now);
  }

 private:
  using Handler = std::function<void(bool success, const std::string& extendedInfo, NetReader* rest)>;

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

  void Send(relay::MessageType type, uint32_t requestId, const NetWriter& body) {
    NetWriter packet;
    relay::Header{type, requestId}.Write(packet);
    packet.WriteRaw(body.View());
    if (connected_) transport_->Send(peer_, kReliableChannel, packet.View());
    else outbox_.push_back(packet.Bytes());
  }

  void Ask(relay::MessageType type, const NetWriter& body, Handler handler) {
    EnsureConnection();
    if (!transport_) {
      handler(false, kUnreachable, nullptr);
      return;
    }
    uint32_t id = nextRequest_++;
    waiting_[id] = std::move(handler);
    Send(type, id, body);
  }

  void Tell(relay::MessageType type, const NetWriter& body) {
    if (!transport_) return;
    Send(type, 0, body);
  }

  void Dispatch(const std::vector<uint8_t>& data) {
    NetReader reader(data);
    relay::Header header;
    relay::Answer answer;
    if (!header.Read(reader) || !answer.Read(reader)) return;
    auto it = waiting_.find(header.requestId);
    if (it == waiting_.end()) return;
    Handler handler = std::move(it->second);
    waiting_.erase(it);
    handler(answer.success, answer.extendedInfo, &reader);
  }

  // Answers everything waiting with a failure and drops the connection; the next request reconnects.
  void Fail() {
    std::map<uint32_t, Handler> waiting = std::move(waiting_);
    waiting_.clear();
    outbox_.clear();
    if (transport_) transport_->Close();
    transport_.reset();
    connected_ = false;
    hosted_ = 0;
    for (auto& [id, handler] : waiting) handler(false, kUnreachable, nullptr);
  }

  std::string address_;
  uint16_t port_;
  std::unique_ptr<Transport> transport_;
  PeerId peer_ = 0;
  bool connected_ = false;
  double connectStarted_ = 0;
  std::vector<std::vector<uint8_t>> outbox_;
  std::map<uint32_t, Handler> waiting_;
  uint32_t nextRequest_ = 1;
  uint32_t hosted_ = 0;
  double lastHeartbeat_ = 0;
};

}  // namespace

std::unique_ptr<Matchmaker> CreateRelayMatchmaker(const std::string& address, uint16_t port) {
  return std::make_unique<RelayMatchmaker>(address, port);
}

MatchmakerFactory RelayMatchmakerFactory(const std::string& address, uint16_t port) {
  return [address, port] { return CreateRelayMatchmaker(address, port); };
}

}  // namespace morkel
