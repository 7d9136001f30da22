// relay_service.h: the matchmaking relay: creates, lists and joins matches, and relays an online
// match's traffic between its host and each of its clients. One thread; Poll() does a round of work.
//
// The loop waits on every socket it holds at once, the control port's among them: the control
// transport is serviced when its socket has datagrams or its timers are due (every
// kControlInterval), so a relayed datagram costs a wait, a read and a send, never a control round.
//
// Relaying: for each joined client the relay opens two UDP sockets, one the client talks to and one
// it uses towards the host's game port, so both ends run plain ENet and the host sees every client
// as its own peer. A path forwards only from the client's address that joined and only to a host that
// registered; nothing is sent to an address before it has sent to the relay first.
#pragma once

#include "apps/morkel-relay/derivations.h"
#include "apps/morkel-relay/password.h"
#include "runtime/core/log.h"
#include "runtime/net/transport.h"
#include "runtime/relay/relay_protocol.h"

#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morkel::relay {

struct RelaySettings {
  std::string bindAddress = "0.0.0.0";
  uint16_t port = kDefaultRelayPort;  // 0: any free port
  std::string publicAddress{};        // given to clients in match infos; empty: the bind address
                                      // (127.0.0.1 when bound to every address)
  size_t maxMatches = 256;
  size_t maxNameLength = 64;
  size_t maxPasswordLength = 128;
  uint32_t maxMatchSize = 64;         // at most kMaxMatchSize
  double requestsPerSecond = 20;      // per control connection, with bursts of twice as many
  double heartbeatTimeout = 15;       // a match whose host is silent this long ends
  double pathIdleTimeout = 120;       // a client path with no traffic this long closes
  int pbkdf2Iterations = 60000;
  size_t maxControlPeers = 4000;  // ENet allows at most 4095
  int malformedPerSecond = 10;    // past this many dropped requests within a second a peer is disconnected
  double handshakeTimeout = 5;    // a control connection not through its handshake this long is dropped
  double firstPacketTimeout = 5;  // a joined path whose client has sent nothing this long is freed
  double derivationsPerSecond = 8;     // password hashes and checks a second, every source together
  int passwordAttemptsPerMinute = 10;  // private joins and creates per source address
  size_t maxQueuedDerivations = 64;
};

struct RelayCounters {
  uint64_t forwardedDatagrams = 0;
  uint64_t forwardedBytes = 0;
  uint64_t refusedRequests = 0;    // every request answered with a failure, or dropped unanswered
  uint64_t malformedRequests = 0;  // dropped: not in the protocol's table or out of its declared ranges
  uint64_t disconnectedPeers = 0;  // for too many malformed requests
  uint64_t keyDerivations = 0;     // password hashes and checks started
  uint64_t refusedPasswordAttempts = 0;  // past a source's bound, with no derivation
  uint64_t controlRounds = 0;            // times the control transport was serviced
};

class RelayService final : private RequestHandler {
 public:
  RelayService(RelaySettings settings, Log& log);
  ~RelayService() override;
  RelayService(const RelayService&) = delete;
  RelayService& operator=(const RelayService&) = delete;

  // Binds the control port; false (logged) when it cannot.
  bool Start();
  uint16_t Port() const;
  // One round: waits up to `waitMilliseconds` (less when the control transport's timers are due) for
  // any of its sockets, then relays what arrived, serves control messages and expires what is over.
  void Poll(double now, int waitMilliseconds);
  size_t MatchCount() const { return matches_.size(); }
  size_t PathCount() const;
  const RelayCounters& Counters() const {
    counters_.keyDerivations = derivations_.Started();
    return counters_;
  }

 private:
  struct Path {
    int clientSocket = -1;  // the client sends here
    int hostSocket = -1;    // towards the host's game port
    uint16_t clientPort = 0;
    std::string joinerIp;
    in_addr joinerAddress{};
    std::optional<sockaddr_in> client;
    double opened = 0;
    double lastActivity = 0;
    // Set when either end sent an ENet disconnect: the path takes no slot from then on and closes
    // once the last acknowledgements have had kLeaveGrace seconds to pass.
    std::optional<double> leftAt;
  };
  static constexpr double kLeaveGrace = 2.0;
  struct Match {
    MatchSnapshot listing;  // id, name, players, size, password and advertise flags
    std::optional<PasswordHash> password;
    PeerId host = 0;
    std::string hostIp;
    uint16_t hostGamePort = 0;
    std::optional<sockaddr_in> hostAddress;  // hostIp and hostGamePort, once registered
    double lastHeartbeat = 0;
    bool dedicated = false;  // its host plays no one and takes no slot
    std::vector<std::unique_ptr<Path>> paths;
    void CountPlayers() {
      listing.currentSize = (dedicated ? 0 : 1) + static_cast<int>(std::count_if(
                                    paths.begin(), paths.end(), [](const auto& path) { return !path->leftAt; }));
    }
  };
  struct Peer {
    std::string ip;
    double tokens = 0;
    double lastRefill = 0;
    std::deque<double> malformedTimes;
  };
  // What the relay remembers of an address that tries passwords.
  struct Source {
    std::deque<double> attempts;  // within the last minute
    double lastFailure = -1e300;
  };

  void HandleControl(const TransportEvent& event, double now);
  void HandleRequest(PeerId peer, std::span<const uint8_t> data, double now);
  bool TakeToken(Peer& peer, double now);
  // Ends the matches `peer` hosts and forgets it.
  void ForgetPeer(PeerId peer, const char* why);
  // A request the protocol's table refuses: logged without its values, counted toward the peer's limit;
  // past the limit the peer is disconnected and forgotten.
  void Drop(PeerId peerId, Peer& peer, const std::string& why, double now);
  void Refuse(PeerId peer, const Header& request, const std::string& reason);
  template <class M>
  void Send(PeerId peer, uint32_t requestId, const M& message);

  void OnCreateMatch(const Incoming& incoming, const CreateMatch& request) override;
  void OnListMatches(const Incoming& incoming, const ListMatches& request) override;
  void OnJoinMatch(const Incoming& incoming, const JoinMatch& request) override;
  // Refuses a join with `reason`, in the log too (the operator sees who was turned away, and why).
  void RefuseJoin(const Incoming& incoming, uint32_t networkId, const std::string& reason);
  void OnRegisterHost(const Incoming& incoming, const RegisterHost& request) override;
  void OnHeartbeat(const Incoming& incoming, const Heartbeat& request) override;
  void OnDropMatch(const Incoming& incoming, const DropMatch& request) override;
  // Whether a match of that name is held (names tell matches apart).
  bool NameTaken(const std::string& name) const;
  void AddMatch(const Incoming& incoming, const CreateMatch& create, std::optional<PasswordHash> password);
  void AddPath(const Incoming& incoming, const JoinMatch& join);
  // Takes one password attempt of the peer's address: false (refused and counted) past its bound.
  bool TakeAttempt(const Incoming& incoming, MessageType request);
  Derivations::Priority PriorityOf(const std::string& ip) const;
  void Refuse(const Incoming& incoming, MessageType request, const std::string& reason);

  // Waits on the control socket and every path's; relays what arrived on the paths. True when the
  // control socket has datagrams.
  bool Forward(double now, int waitMilliseconds);
  void ForwardFrom(size_t slot, double now);
  void ServiceControl(double now);
  void Expire(double now);
  void EndMatch(uint32_t id, const char* why);
  std::unique_ptr<Path> OpenPath(const std::string& joinerIp, double now);
  static void ClosePath(Path& path);
  Match* FindMatch(uint32_t id);

  RelaySettings settings_;
  Log& log_;
  std::unique_ptr<Transport> control_;
  std::map<PeerId, Peer> peers_;
  std::map<uint32_t, Match> matches_;
  uint32_t nextMatchId_ = 1;
  std::map<std::string, Source> sources_;
  mutable RelayCounters counters_;
  std::vector<uint8_t> buffer_;
  // What Forward waits on: the control socket first, then each path's two; rebuilt when paths change.
  struct Slot {
    Match* match;
    Path* path;
    bool towardsHost;
  };
  std::vector<pollfd> pollFds_;
  std::vector<Slot> pollSlots_;
  bool pathsChanged_ = true;
  double nextControl_ = -1e300;
  double nextExpiry_ = -1e300;
  double now_ = 0;
  Derivations derivations_;
};

}  // namespace morkel::relay
