// matchmaking.cpp: match infos' text and the in-memory fake of the matchmaking relay.
#include "runtime/net/matchmaking.h"

#include <algorithm>
#include <cctype>

namespace morkel {

std::string MatchInfo::Text() const {
  return "address " + address + " port " + std::to_string(port) + " domain " + std::to_string(domain) +
         " networkId " + std::to_string(networkId);
}

// An unknown id is ignored. A size above maxSize is stored as given, and JoinMatch still treats
// the match as full.
void MemoryMatchService::SetCurrentSize(uint32_t networkId, int size) {
  if (auto it = matches_.find(networkId); it != matches_.end()) it->second.snapshot.currentSize = size;
}

// Each request acts on the shared service at once and queues only its answer, so the next request
// from any client already sees the change. Answers capture copies, so a match dropped meanwhile
// does not disturb them. The service must outlive its clients.
class MemoryMatchmaker final : public Matchmaker {
 public:
  MemoryMatchmaker(MemoryMatchService& service, int delayPolls) : service_(service), delayPolls_(delayPolls) {}

  void CreateMatch(const CreateMatchRequest& request, MatchCreatedAnswer answer) override {
    if (request.size <= 0 || request.name.empty()) {
      Later([answer] { answer(false, "a match needs a name and a size", MatchInfo{}); });
      return;
    }
    uint32_t id = service_.nextId_++;
    MemoryMatchService::Match& match = service_.matches_[id];
    // A playing host takes the first place: with size 4 its match starts at 1 and admits three
    // joins, a dedicated one starts at 0 and admits four.
    match.snapshot = {id, request.name, request.dedicated ? 0 : 1, request.size, !request.password.empty(), request.advertise};
    match.password = request.password;
    MatchInfo info{match.hostAddress, 0, 0, id};
    Later([answer, info] { answer(true, "", info); });
  }

  void ListMatches(const ListMatchesRequest& request, MatchListAnswer answer) override {
    std::vector<MatchSnapshot> matches;
    for (const auto& [id, match] : service_.matches_) {
      if (!match.snapshot.advertise) continue;
      if (request.filterOutPrivateMatches && match.snapshot.isPrivate) continue;
      if (!Contains(match.snapshot.name, request.nameFilter)) continue;
      matches.push_back(match.snapshot);
    }
    // Pages are cut after filtering, from rows in id order: of 120 rows, page 2 of 50 starts at
    // 100 and holds the last 20; page 3 starts at 150 and is empty.
    size_t first = static_cast<size_t>(std::max(0, request.startPage)) * static_cast<size_t>(std::max(0, request.pageSize));
    if (first >= matches.size()) matches.clear();
    else matches = std::vector<MatchSnapshot>(matches.begin() + static_cast<std::ptrdiff_t>(first),
                                              matches.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                    matches.size(), first + static_cast<size_t>(request.pageSize))));
    Later([answer, matches] { answer(true, "", matches); });
  }

  void JoinMatch(const JoinMatchRequest& request, MatchJoinedAnswer answer) override {
    auto it = service_.matches_.find(request.networkId);
    std::string failure;
    if (it == service_.matches_.end()) failure = "no such match";
    else if (it->second.password != request.password) failure = "wrong password";
    else if (it->second.snapshot.currentSize >= it->second.snapshot.maxSize) failure = "the match is full";
    if (!failure.empty()) {
      Later([answer, failure] { answer(false, failure, MatchInfo{}); });
      return;
    }
    MemoryMatchService::Match& match = it->second;
    // The place is taken at the request, so two joins made before the next Poll cannot both get
    // the last one.
    match.snapshot.currentSize++;
    // hostPort stays 0 until the host calls ListenRelay, and an earlier join is answered with that
    // 0.
    MatchInfo info{match.hostAddress, match.hostPort, 0, request.networkId};
    Later([answer, info] { answer(true, "", info); });
  }

  void ListenRelay(const MatchInfo& match, int listenPort) override {
    // Clamping precedes the narrowing to 16 bits: 70000 becomes 65535, where a bare cast would
    // give 4464.
    if (auto it = service_.matches_.find(match.networkId); it != service_.matches_.end())
      it->second.hostPort = static_cast<uint16_t>(std::clamp(listenPort, 0, 65535));
  }

  void DropMatch(const MatchInfo& match) override { service_.matches_.erase(match.networkId); }

  void Poll() override {
    // Due callbacks are moved out and their entries erased before one runs: a callback may make a
    // new request, and Later would then grow pending_ during the loop. With a delay of 2, the
    // first Poll counts down to 1 and the second delivers.
    std::vector<std::function<void()>> due;
    for (auto& pending : pending_)
      if (--pending.polls <= 0) due.push_back(std::move(pending.deliver));
    std::erase_if(pending_, [](const Pending& pending) { return pending.polls <= 0; });
    for (auto& deliver : due) deliver();
  }

 private:
  struct Pending {
    int polls;
    std::function<void()> deliver;
  };

  static bool Contains(const std::string& text, const std::string& filter) {
    auto lower = [](std::string value) {
      // tolower is undefined for most negative values, which a plain char may hold, hence the
      // cast.
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return value;
    };
    return filter.empty() || lower(text).find(lower(filter)) != std::string::npos;
  }

  void Later(std::function<void()> deliver) { pending_.push_back({delayPolls_, std::move(deliver)}); }

  MemoryMatchService& service_;
  int delayPolls_;
  std::vector<Pending> pending_;
};

std::unique_ptr<Matchmaker> MemoryMatchService::CreateClient(int delayPolls) {
  return std::make_unique<MemoryMatchmaker>(*this, std::max(1, delayPolls));
}

}  // namespace morkel
