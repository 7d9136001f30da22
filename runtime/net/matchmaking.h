// matchmaking.h: the client side of the matchmaking relay: create, list and join matches. Answers are
// callbacks on the main thread, between frames, some frames after the request (Poll delivers them;
// the session manager polls at the frame's receive point). The relay program provides the real
// implementation; MemoryMatchmaker is an in-process fake for tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class NetReader;
class NetWriter;

// The match, one model for the matchmaking client, the relay's protocol and the relay itself. Ids
// are 32 bits (the wire's packed form), sizes are ints, a port is 16 bits.

// Where a created or joined match is reached.
struct MatchInfo {
  std::string address{};
  uint16_t port = 0;
  int32_t domain = 0;
  uint32_t networkId = 0;
  // "address 127.0.0.1 port 7777 domain 0 networkId 5"; never carries a password.
  std::string Text() const;
  // Its wire form, by the fields the relay's protocol table declares for it (runtime/relay).
  void Write(NetWriter& writer) const;
  bool Read(NetReader& reader);
};

// One match as the relay keeps it; a row of the match list.
struct MatchSnapshot {
  uint32_t networkId = 0;
  std::string name{};
  int currentSize = 0;     // players in it, a playing host's own included
  int maxSize = 0;
  bool isPrivate = false;  // joining takes its password
  bool advertise = true;   // shown in the match list (every listed row is)
};

struct CreateMatchRequest {
  std::string name{};
  int size = 0;
  bool advertise = true;
  std::string password{};
  std::string publicClientAddress{};
  std::string privateClientAddress{};
  int skillScore = 0;
  int requestDomain = 0;
  bool dedicated = false;  // the host has no player of its own: `size` players come on top of it
};

struct ListMatchesRequest {
  int startPage = 0;
  int pageSize = 50;
  std::string nameFilter{};
  bool filterOutPrivateMatches = false;
  int skillScore = 0;
  int requestDomain = 0;
};

struct JoinMatchRequest {
  uint32_t networkId = 0;
  std::string password{};
  std::string publicClientAddress{};
  std::string privateClientAddress{};
  int skillScore = 0;
  int requestDomain = 0;
};

using MatchCreatedAnswer = std::function<void(bool success, const std::string& extendedInfo, const MatchInfo& info)>;
using MatchListAnswer =
    std::function<void(bool success, const std::string& extendedInfo, const std::vector<MatchSnapshot>& matches)>;
using MatchJoinedAnswer = std::function<void(bool success, const std::string& extendedInfo, const MatchInfo& info)>;

class Matchmaker {
 public:
  virtual ~Matchmaker() = default;
  virtual void CreateMatch(const CreateMatchRequest& request, MatchCreatedAnswer answer) = 0;
  virtual void ListMatches(const ListMatchesRequest& request, MatchListAnswer answer) = 0;
  // A wrong password is a failure.
  virtual void JoinMatch(const JoinMatchRequest& request, MatchJoinedAnswer answer) = 0;
  // The host of `match` accepts its relayed clients on this machine's `listenPort`.
  virtual void ListenRelay(const MatchInfo& match, int listenPort) = 0;
  // The host leaves: its match ends.
  virtual void DropMatch(const MatchInfo& match) = 0;
  // Delivers the answers that have arrived. Called on the main thread between frames.
  virtual void Poll() = 0;
};

using MatchmakerFactory = std::function<std::unique_ptr<Matchmaker>()>;

// The relay's match book in memory, shared by the MemoryMatchmakers of one test. A joined match's
// info leads straight to the host's listening port (no traffic is relayed).
class MemoryMatchService {
 public:
  struct Match {
    MatchSnapshot snapshot;
    std::string password{};
    std::string hostAddress = "127.0.0.1";
    uint16_t hostPort = 0;
  };

  // A fake client; each answer arrives at its `delayPolls`-th Poll after the request.
  std::unique_ptr<Matchmaker> CreateClient(int delayPolls = 1);
  MatchmakerFactory Factory(int delayPolls = 1) {
    return [this, delayPolls] { return CreateClient(delayPolls); };
  }
  const std::map<uint32_t, Match>& Matches() const { return matches_; }
  // The relay fills its matches as clients join (tests).
  void SetCurrentSize(uint32_t networkId, int size);

 private:
  friend class MemoryMatchmaker;
  std::map<uint32_t, Match> matches_;
  uint32_t nextId_ = 1;
};

}  // namespace morkel
