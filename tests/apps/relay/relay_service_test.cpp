// relay_service_test.cpp: the relay's match requests, refusals, passwords and relayed paths, with the
// service in this process and plain ENet and UDP clients on 127.0.0.1.
#include "apps/morkel-relay/relay_service.h"
#include "tests/support/loopback_udp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace morkel::relay {
namespace {

// A control connection to the relay that sends requests and waits for their answers, stepping the
// relay in between.
class ControlClient {
 public:
  ControlClient(RelayService& relay, double& clock) : relay_(relay), clock_(clock), transport_(CreateEnetTransport()) {
    transport_->Listen("127.0.0.1", 0, 1);
    peer_ = *transport_->Connect("127.0.0.1", relay.Port());
    Pump([&] { return connected_; });
  }

  // Sends a request and returns the body of its answer (header removed).
  std::vector<uint8_t> Ask(MessageType type, const std::function<void(NetWriter&)>& body) {
    uint32_t id = ++lastRequest_;
    NetWriter packet;
    Header{type, id}.Write(packet);
    body(packet);
    SendRaw(packet.Bytes());
    answer_.reset();
    awaited_ = id;
    Pump([&] { return answer_.has_value(); });
    return answer_.value_or(std::vector<uint8_t>{});
  }
  void SendRaw(const std::vector<uint8_t>& bytes) {
    transport_->Send(peer_, kReliableChannel, bytes);
    transport_->Flush(clock_);
  }
  // One round of the relay and of this client; `advance` moves the shared clock first.
  void Step(double advance = 0.01) {
    clock_ += advance;
    relay_.Poll(clock_, 1);
    std::vector<TransportEvent> events;
    transport_->Service(clock_, events);
    for (auto& event : events) {
      if (event.type == TransportEvent::Type::Connected) connected_ = true;
      if (event.type != TransportEvent::Type::Received) continue;
      NetReader reader(event.data);
      Header header;
      if (header.Read(reader) && header.requestId == awaited_)
        answer_ = std::vector<uint8_t>(event.data.begin() + static_cast<std::ptrdiff_t>(reader.Position()), event.data.end());
    }
    transport_->Flush(clock_);
  }
  // Each round gives the relay's derivation thread a moment too, so that a loaded machine does not run
  // out of rounds before a password hash is back.
  void Pump(const std::function<bool()>& done, int rounds = 300, double advance = 0.01) {
    for (int i = 0; i < rounds && !done(); ++i) {
      Step(advance);
      if (!done()) usleep(200);
    }
  }
  // Sends a request and waits for its answer with the clock standing still.
  bool AnsweredWithoutTime(MessageType type, const std::function<void(NetWriter&)>& body) {
    uint32_t id = ++lastRequest_;
    NetWriter packet;
    Header{type, id}.Write(packet);
    body(packet);
    SendRaw(packet.Bytes());
    answer_.reset();
    awaited_ = id;
    Pump([&] { return answer_.has_value(); }, 300, 0);
    return answer_.has_value();
  }
  void Close() { transport_->Close(); }

 private:
  RelayService& relay_;
  double& clock_;
  std::unique_ptr<Transport> transport_;
  PeerId peer_ = 0;
  bool connected_ = false;
  uint32_t lastRequest_ = 0;
  uint32_t awaited_ = 0;
  std::optional<std::vector<uint8_t>> answer_;
};

struct Created {
  Answer answer;
  MatchInfo info;
};

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.SetEcho(false);
    log_.SetCapture(true);
    ASSERT_TRUE(relay_.Start());
  }

  Created Create(ControlClient& client, const std::string& name, uint32_t size, const std::string& password = "",
                 bool dedicated = false) {
    auto bytes = client.Ask(MessageType::CreateMatch, [&](NetWriter& w) {
      CreateMatch{name, size, true, password, "", "", 0, 0, dedicated}.Write(w);
    });
    NetReader reader(bytes);
    Created created;
    created.answer.Read(reader);
    created.info.Read(reader);
    return created;
  }
  Answer Register(ControlClient& client, uint32_t id, uint16_t port) {
    auto bytes = client.Ask(MessageType::RegisterHost, [&](NetWriter& w) { RegisterHost{id, port}.Write(w); });
    NetReader reader(bytes);
    Answer answer;
    answer.Read(reader);
    return answer;
  }
  std::vector<MatchSnapshot> List(ControlClient& client, const std::string& filter = "", bool dropPrivate = false) {
    auto bytes = client.Ask(MessageType::ListMatches, [&](NetWriter& w) {
      ListMatches{0, 50, filter, dropPrivate, 0, 0}.Write(w);
    });
    NetReader reader(bytes);
    Answer answer;
    answer.Read(reader);
    std::vector<MatchSnapshot> matches;
    ReadMatchList(reader, matches);
    return matches;
  }
  Created Join(ControlClient& client, uint32_t id, const std::string& password = "") {
    auto bytes = client.Ask(MessageType::JoinMatch, [&](NetWriter& w) { JoinMatch{id, password, "", "", 0, 0}.Write(w); });
    NetReader reader(bytes);
    Created joined;
    joined.answer.Read(reader);
    joined.info.Read(reader);
    return joined;
  }

  Log log_{"relay"};
  double clock_ = 0;
  RelayService relay_{RelaySettings{.bindAddress = "127.0.0.1", .port = 0, .maxNameLength = 16, .maxMatchSize = 8,
                                    .pbkdf2Iterations = 1000},
                      log_};
};

TEST_F(RelayTest, AHostCreatesAndRegistersAMatchThatClientsListAndJoin) {
  ControlClient host(relay_, clock_), client(relay_, clock_);
  Created created = Create(host, "Forest fun", 4);
  ASSERT_TRUE(created.answer.success) << created.answer.extendedInfo;
  EXPECT_TRUE(List(client).empty()) << "a match is listed once its host has registered its game port";
  ASSERT_TRUE(Register(host, created.info.networkId, 40000).success);

  auto matches = List(client, "forest");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].name, "Forest fun");
  EXPECT_EQ(matches[0].currentSize, 1);
  EXPECT_EQ(matches[0].maxSize, 4);
  EXPECT_FALSE(matches[0].isPrivate);
  EXPECT_TRUE(List(client, "arena").empty());

  Created joined = Join(client, created.info.networkId);
  ASSERT_TRUE(joined.answer.success);
  EXPECT_EQ(joined.info.address, "127.0.0.1");
  EXPECT_NE(joined.info.port, 0);
  EXPECT_EQ(List(client)[0].currentSize, 2);
}

TEST_F(RelayTest, PrivateMatchesCheckThePasswordAndNeverLogIt) {
  ControlClient host(relay_, clock_), client(relay_, clock_);
  Created created = Create(host, "Secret", 4, "hunter2-secret");
  ASSERT_TRUE(created.answer.success);
  Register(host, created.info.networkId, 40001);
  EXPECT_TRUE(List(client)[0].isPrivate);
  EXPECT_TRUE(List(client, "", true).empty());

  Created wrong = Join(client, created.info.networkId, "guess");
  EXPECT_FALSE(wrong.answer.success);
  EXPECT_EQ(wrong.answer.extendedInfo, "wrong password");
  EXPECT_TRUE(Join(client, created.info.networkId, "hunter2-secret").answer.success);
  for (const auto& line : log_.Captured()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
}

TEST_F(RelayTest, BadRequestsAreRefusedWithAReasonAndChangeNothing) {
  ControlClient host(relay_, clock_), client(relay_, clock_);
  struct Case {
    std::string name;
    uint32_t size;
    const char* reason;
  };
  const Case cases[] = {{"", 4, "match name must be 1 to 16 bytes"},
                        {std::string(17, 'x'), 4, "match name must be 1 to 16 bytes"},
                        {"ok", 0, "match size must be 1 to 8"},
                        {"ok", 9, "match size must be 1 to 8"}};
  for (const Case& c : cases) {
    Created created = Create(host, c.name, c.size);
    EXPECT_FALSE(created.answer.success);
    EXPECT_EQ(created.answer.extendedInfo, c.reason);
  }
  EXPECT_EQ(relay_.MatchCount(), 0u);

  Created unknown = Join(client, 999);
  EXPECT_FALSE(unknown.answer.success);
  EXPECT_EQ(unknown.answer.extendedInfo, "no such match");

  // A create whose body stops short.
  auto bytes = client.Ask(MessageType::CreateMatch, [](NetWriter& w) { w.WriteString("half"); });
  NetReader reader(bytes);
  Answer answer;
  answer.Read(reader);
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(answer.extendedInfo, "malformed request");
  EXPECT_EQ(relay_.MatchCount(), 0u);
}

TEST_F(RelayTest, AFullMatchRefusesJoinsAndAMatchEndsWhenItsHostLeaves) {
  ControlClient host(relay_, clock_), first(relay_, clock_), second(relay_, clock_);
  Created created = Create(host, "Duel", 2);
  Register(host, created.info.networkId, 40002);
  EXPECT_TRUE(Join(first, created.info.networkId).answer.success);
  Created refused = Join(second, created.info.networkId);
  EXPECT_FALSE(refused.answer.success);
  EXPECT_EQ(refused.answer.extendedInfo, "the match is full");

  host.Close();
  first.Pump([&] { return relay_.MatchCount() == 0; });
  EXPECT_EQ(relay_.MatchCount(), 0u);
  EXPECT_EQ(relay_.PathCount(), 0u);
}

TEST_F(RelayTest, AMatchWhoseHostStopsItsHeartbeatEnds) {
  ControlClient host(relay_, clock_);
  Created created = Create(host, "Quiet", 2);
  Register(host, created.info.networkId, 40003);
  relay_.Poll(clock_ + 10, 0);
  EXPECT_EQ(relay_.MatchCount(), 1u);
  relay_.Poll(clock_ + 16, 0);
  EXPECT_EQ(relay_.MatchCount(), 0u);
}

TEST_F(RelayTest, APeerSendingMalformedRequestsIsDisconnectedAndItsMatchEndsWithoutLoggingValues) {
  ControlClient host(relay_, clock_), client(relay_, clock_);
  Created created = Create(host, "Flood", 4);
  ASSERT_TRUE(Register(host, created.info.networkId, 40004).success);

  // A password longer than its field allows: dropped, answered as malformed, never logged.
  const std::string password = "sekrit-" + std::string(kMaxPasswordBytes, 'x');
  NetWriter join;
  Header{MessageType::JoinMatch, 500}.Write(join);
  join.WritePacked(created.info.networkId);
  join.WriteString(password);
  join.WriteString("");
  join.WriteString("");
  join.WriteInt(0);
  join.WriteInt(0);
  client.SendRaw(join.Bytes());
  client.Pump([&] { return relay_.Counters().malformedRequests == 1; });
  EXPECT_EQ(relay_.Counters().disconnectedPeers, 0u) << "one bad request is only dropped";

  for (int i = 0; i < 11; ++i) host.SendRaw({0x09, 0x00, 0x01, 0x00});  // a heartbeat with a byte too many
  host.Pump([&] { return relay_.MatchCount() == 0; });
  EXPECT_EQ(relay_.MatchCount(), 0u);
  EXPECT_EQ(relay_.Counters().malformedRequests, 12u);
  EXPECT_EQ(relay_.Counters().disconnectedPeers, 1u);
  bool named = false;
  for (const auto& line : log_.Captured()) {
    EXPECT_EQ(line.text.find("sekrit"), std::string::npos) << line.text;
    named |= line.text.find("JoinMatch.password: string too long") != std::string::npos;
  }
  EXPECT_TRUE(named) << "the drop names the field";
}

std::string Receive(int fd, RelayService& relay, double& clock, uint16_t* fromPort = nullptr) {
  for (int i = 0; i < 200; ++i) {
    relay.Poll(clock += 0.01, 2);
    char buffer[256];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t size = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (size > 0) {
      if (fromPort) *fromPort = ntohs(from.sin_port);
      return std::string(buffer, static_cast<size_t>(size));
    }
  }
  return "";
}

TEST_F(RelayTest, RelayedDatagramsTakeNoControlRoundWhileARequestIsServedAsItArrives) {
  uint16_t hostPort = 0, clientPort = 0;
  int hostGame = LoopbackUdpSocket(hostPort, true);
  int clientGame = LoopbackUdpSocket(clientPort, true);
  ControlClient host(relay_, clock_), client(relay_, clock_);
  Created created = Create(host, "Waits", 4);
  ASSERT_TRUE(Register(host, created.info.networkId, hostPort).success);
  Created joined = Join(client, created.info.networkId);
  ASSERT_TRUE(joined.answer.success);

  // The clock stands still, so the control transport's timers are never due: only its socket wakes it.
  const uint64_t roundsBefore = relay_.Counters().controlRounds;
  const uint64_t forwardedBefore = relay_.Counters().forwardedDatagrams;
  int received = 0;
  for (int i = 0; i < 100; ++i) {
    SendLoopback(clientGame, joined.info.port, "move");
    relay_.Poll(clock_, 50);
    char buffer[16];
    received += recv(hostGame, buffer, sizeof buffer, 0) == 4;
  }
  EXPECT_EQ(received, 100);
  EXPECT_EQ(relay_.Counters().forwardedDatagrams - forwardedBefore, 100u);
  EXPECT_LT(relay_.Counters().controlRounds - roundsBefore, 10u) << "a control round per datagram";
  EXPECT_TRUE(client.AnsweredWithoutTime(MessageType::ListMatches, [](NetWriter& w) {
    ListMatches{0, 10, "", false, 0, 0}.Write(w);
  })) << "the control socket is waited on too";
  for (int fd : {hostGame, clientGame}) close(fd);
}

TEST_F(RelayTest, PathsOfAnEndedMatchGoQuietAndPathsOpenedLaterForward) {
  uint16_t hostPort = 0, clientPort = 0;
  int hostGame = LoopbackUdpSocket(hostPort, true);
  int clientGame = LoopbackUdpSocket(clientPort, true);
  ControlClient host(relay_, clock_), client(relay_, clock_);
  Created first = Create(host, "First", 4);
  ASSERT_TRUE(Register(host, first.info.networkId, hostPort).success);
  Created firstPath = Join(client, first.info.networkId);
  SendLoopback(clientGame, firstPath.info.port, "one");
  EXPECT_EQ(Receive(hostGame, relay_, clock_), "one");

  host.Ask(MessageType::DropMatch, [&](NetWriter& w) { DropMatch{first.info.networkId}.Write(w); });
  Created second = Create(host, "Second", 4);
  ASSERT_TRUE(Register(host, second.info.networkId, hostPort).success);
  Created secondPath = Join(client, second.info.networkId);
  ASSERT_TRUE(secondPath.answer.success);
  if (firstPath.info.port != secondPath.info.port) SendLoopback(clientGame, firstPath.info.port, "to a closed path");
  SendLoopback(clientGame, secondPath.info.port, "two");
  EXPECT_EQ(Receive(hostGame, relay_, clock_), "two");
  EXPECT_EQ(Receive(hostGame, relay_, clock_), "") << "nothing more arrives";
  for (int fd : {hostGame, clientGame}) close(fd);
}

TEST_F(RelayTest, APathForwardsDatagramsBothWaysAndEachClientGetsItsOwnPath) {
  uint16_t hostPort = 0, clientPort = 0, otherPort = 0;
  int hostGame = LoopbackUdpSocket(hostPort, true);
  int clientGame = LoopbackUdpSocket(clientPort, true);
  int otherGame = LoopbackUdpSocket(otherPort, true);
  ControlClient host(relay_, clock_), client(relay_, clock_), other(relay_, clock_);
  Created created = Create(host, "Relayed", 4);
  ASSERT_TRUE(Register(host, created.info.networkId, hostPort).success);
  Created joined = Join(client, created.info.networkId);
  Created joinedToo = Join(other, created.info.networkId);
  ASSERT_TRUE(joined.answer.success && joinedToo.answer.success);
  EXPECT_NE(joined.info.port, joinedToo.info.port);

  SendLoopback(clientGame, joined.info.port, "hello host");
  uint16_t seenFrom = 0;
  EXPECT_EQ(Receive(hostGame, relay_, clock_, &seenFrom), "hello host");
  SendLoopback(otherGame, joinedToo.info.port, "me too");
  uint16_t seenFromOther = 0;
  EXPECT_EQ(Receive(hostGame, relay_, clock_, &seenFromOther), "me too");
  EXPECT_NE(seenFrom, seenFromOther) << "the host sees two peers";

  SendLoopback(hostGame, seenFrom, "hello client");
  EXPECT_EQ(Receive(clientGame, relay_, clock_), "hello client");
  EXPECT_EQ(relay_.Counters().forwardedDatagrams, 3u);
  for (int fd : {hostGame, clientGame, otherGame}) close(fd);
}

}  // namespace
}  // namespace morkel::relay

namespace morkel::relay {
namespace {

TEST_F(RelayTest, AClientsDisconnectFreesItsSlotAtOnceAndRefusedJoinsAndNamesAreLoggedWithTheirReason) {
  uint16_t hostPort = 0, clientPort = 0;
  int hostGame = LoopbackUdpSocket(hostPort, true);
  int clientGame = LoopbackUdpSocket(clientPort, true);
  ControlClient host(relay_, clock_), client(relay_, clock_), late(relay_, clock_);
  Created created = Create(host, "Pair", 2);
  ASSERT_TRUE(Register(host, created.info.networkId, hostPort).success);
  Created twin = Create(late, "Pair", 4);
  EXPECT_FALSE(twin.answer.success) << "two matches of one name could not be told apart";
  EXPECT_EQ(twin.answer.extendedInfo, "a match named \"Pair\" exists already");

  Created joined = Join(client, created.info.networkId);
  ASSERT_TRUE(joined.answer.success);
  EXPECT_FALSE(Join(late, created.info.networkId).answer.success);
  EXPECT_TRUE(log_.Contains("relay: refused a join of match " + std::to_string(created.info.networkId) +
                            " from 127.0.0.1: the match is full"));

  // The client's ENet says goodbye through its path: the slot is free long before the path's idle timeout.
  const std::string goodbye{'\x00', '\x00', '\x84', '\xFF', '\x00', '\x01', '\x00', '\x00', '\x00', '\x00'};
  SendLoopback(clientGame, joined.info.port, goodbye);
  EXPECT_EQ(Receive(hostGame, relay_, clock_), goodbye) << "the goodbye still reaches the host";
  std::vector<MatchSnapshot> listed = List(host);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].currentSize, 1);
  EXPECT_TRUE(Join(late, created.info.networkId).answer.success);
  relay_.Poll(clock_ + 5, 0);  // past the grace that lets the last acknowledgements through
  EXPECT_EQ(relay_.PathCount(), 1u) << "the left path closes after its grace, the new one stays";
  for (int fd : {hostGame, clientGame}) close(fd);
}

TEST_F(RelayTest, ADedicatedHostTakesNoSlot) {
  uint16_t hostPort = 0, clientPort = 0;
  int hostGame = LoopbackUdpSocket(hostPort, true);
  int clientGame = LoopbackUdpSocket(clientPort, true);
  ControlClient host(relay_, clock_), client(relay_, clock_), second(relay_, clock_), third(relay_, clock_);
  Created created = Create(host, "Server", 2, "", true);
  ASSERT_TRUE(created.answer.success) << created.answer.extendedInfo;
  ASSERT_TRUE(Register(host, created.info.networkId, hostPort).success);
  auto players = [&] {
    std::vector<MatchSnapshot> listed = List(host);
    return listed.size() == 1 ? listed[0].currentSize : -1;
  };
  EXPECT_EQ(players(), 0) << "a server on its own has no players";

  Created joined = Join(client, created.info.networkId);
  ASSERT_TRUE(joined.answer.success);
  EXPECT_EQ(players(), 1);
  const std::string goodbye{'\x00', '\x00', '\x84', '\xFF', '\x00', '\x01', '\x00', '\x00', '\x00', '\x00'};
  SendLoopback(clientGame, joined.info.port, goodbye);
  EXPECT_EQ(Receive(hostGame, relay_, clock_), goodbye);
  EXPECT_EQ(players(), 0) << "the leaver's slot is free again";

  // Its size counts players only: two join, the third finds it full.
  EXPECT_TRUE(Join(second, created.info.networkId).answer.success);
  EXPECT_TRUE(Join(third, created.info.networkId).answer.success);
  EXPECT_EQ(players(), 2);
  EXPECT_EQ(Join(client, created.info.networkId).answer.extendedInfo, "the match is full");
  for (int fd : {hostGame, clientGame}) close(fd);
}

}  // namespace
}  // namespace morkel::relay
