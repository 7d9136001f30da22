// relay_fuzz.cpp: the relay protocol through its declared table, both ways: as a request the relay
// reads, and as an answer a client reads, with the list reader after it.
#include "runtime/relay/relay_protocol.h"
#include "tests/fuzz/fuzz_targets.h"

#include <vector>

namespace morkel::fuzz {

namespace {
// The handlers do nothing with a decoded request, so the target exercises the header, the table
// and the field readers alone.
struct Requests final : relay::RequestHandler {
  void OnCreateMatch(const relay::Incoming&, const relay::CreateMatch&) override {}
  void OnListMatches(const relay::Incoming&, const relay::ListMatches&) override {}
  void OnJoinMatch(const relay::Incoming&, const relay::JoinMatch&) override {}
  void OnRegisterHost(const relay::Incoming&, const relay::RegisterHost&) override {}
  void OnHeartbeat(const relay::Incoming&, const relay::Heartbeat&) override {}
  void OnDropMatch(const relay::Incoming&, const relay::DropMatch&) override {}
};
// The answer side's counterpart; its type selects the client's direction in the Dispatch call
// below.
struct Answers final : relay::AnswerHandler {
  void OnMatchCreated(const relay::Incoming&, const relay::MatchCreated&) override {}
  void OnMatchList(const relay::Incoming&, const relay::MatchList&) override {}
  void OnMatchJoined(const relay::Incoming&, const relay::MatchJoined&) override {}
  void OnHostRegistered(const relay::Incoming&, const relay::HostRegistered&) override {}
};
}  // namespace

int FuzzRelayProtocol(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  for (int side = 0; side < 2; ++side) {
    // Each side reads from the first byte again, because reading the header moves the reader on.
    NetReader reader(bytes);
    relay::Header header;
    // Input too broken for a header skips the dispatch but still reaches the list reader after the
    // loop.
    if (!header.Read(reader)) continue;
    std::string why;
    Requests requests;
    Answers answers;
    if (side == 0) relay::Dispatch(header, reader, requests, relay::Incoming{1, header.requestId, 0}, why);
    else relay::Dispatch(header, reader, answers, relay::Incoming{1, header.requestId, 0}, why);
  }
  // A fresh reader treats the whole input as a match list with no header before it, so the list
  // reader sees bytes that Dispatch might have refused.
  NetReader list(bytes);
  std::vector<MatchSnapshot> matches;
  relay::ReadMatchList(list, matches);
  return 0;
}

}  // namespace morkel::fuzz
