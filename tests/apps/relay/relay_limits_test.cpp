// relay_limits_test.cpp: the relay cannot be worn down from loopback: junk datagrams hide no request
// or relayed packet, password attempts are bounded per address before any key derivation, the
// derivation budget serves sources without recent failures first, and silent joins free their slots.
#include "apps/morkel-relay/relay_service.h"
#include "tests/support/loopback_udp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace morkel::relay {
namespace {

// A control connection that asks and waits, stepping the relay (and its clock) in between.
class Control {
 public:
  // Pumps until the transport reports the connection, or the rounds run out, so that a request can
  // follow at once. The relay and clock are held by reference and must outlive this object; all
  // controls of a test advance the same clock.
  Control(RelayService& relay, double& clock) : relay_(relay), clock_(clock), transport_(CreateEnetTransport()) {
    peer_ = *transport_->Connect("127.0.0.1", relay.Port());
    Pump([&] { return connected_; }, true);
  }

  void Send(MessageType type, const std::function<void(NetWriter&)>& body) {
    // A new ID and a cleared answer come before the send, so a late reply to an earlier request
    // cannot be taken for this one's.
    awaited_ = ++lastRequest_;
    answer_.reset();
    NetWriter packet;
    Header{type, awaited_}.Write(packet);
    body(packet);
    transport_->Send(peer_, kReliableChannel, packet.View());
    // Sent out now, because a test may step the relay before this transport is serviced again.
    transport_->Flush(clock_);
  }
  // Waits for the answer to the last request; the relay is stepped too unless told otherwise.
  Answer Await(bool stepRelay = true, MatchInfo* info = nullptr) {
    Pump([&] { return answer_.has_value(); }, stepRelay);
    // A request that got no reply is read as empty bytes instead of touching an empty optional.
    std::vector<uint8_t> bytes = answer_.value_or(std::vector<uint8_t>{});
    NetReader reader(bytes);
    Answer answer;
    answer.Read(reader);
    // The match info follows the answer in the same packet, so it can only be read second.
    if (info) info->Read(reader);
    return answer;
  }
  Answer Ask(MessageType type, const std::function<void(NetWriter&)>& body, MatchInfo* info = nullptr) {
    Send(type, body);
    return Await(true, info);
  }
  Answer Join(uint32_t id, const std::string& password = "", MatchInfo* info = nullptr) {
    return Ask(MessageType::JoinMatch, [&](NetWriter& w) { JoinMatch{id, password, "", "", 0, 0}.Write(w); }, info);
  }
  // Registering needs the network ID from the create answer, so the two requests run in this
  // order. A password costs the relay one key derivation here, which tests that count derivations
  // must include.
  uint32_t Host(uint32_t size, uint16_t gamePort, const std::string& password = "") {
    MatchInfo info;
    Ask(MessageType::CreateMatch, [&](NetWriter& w) { CreateMatch{"m", size, true, password, "", "", 0, 0}.Write(w); },
        &info);
    Ask(MessageType::RegisterHost, [&](NetWriter& w) { RegisterHost{info.networkId, gamePort}.Write(w); });
    return info.networkId;
  }

 private:
  // Rounds, not time, bound the wait; each gives the relay's derivation thread a moment, so a loaded
  // machine does not run out of rounds before a password hash is back.
  void Pump(const std::function<bool()>& done, bool stepRelay, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      // Each stepped round adds 0.01 to the clock, so 2000 rounds are at most 20 seconds of relay
      // time. Without stepping, relay and clock both stand still.
      if (stepRelay) relay_.Poll(clock_ += 0.01, 1);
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
      usleep(stepRelay ? 200 : 500);
    }
  }

  RelayService& relay_;
  double& clock_;
  std::unique_ptr<Transport> transport_;
  PeerId peer_ = 0;
  bool connected_ = false;
  uint32_t lastRequest_ = 0;
  uint32_t awaited_ = 0;
  std::optional<std::vector<uint8_t>> answer_;
};

class RelayLimitsTest : public ::testing::Test {
 protected:
  // Address, port and iteration count are overwritten whatever the caller passes; the other
  // settings stay. A second call replaces the relay and leaves earlier references dangling.
  RelayService& Relay(RelaySettings settings = {}) {
    settings.bindAddress = "127.0.0.1";
    settings.port = 0;
    settings.pbkdf2Iterations = 1000;
    log_.SetEcho(false);
    log_.SetCapture(true);
    relay_ = std::make_unique<RelayService>(settings, log_);
    EXPECT_TRUE(relay_->Start());
    return *relay_;
  }
  void TearDown() override {
    for (int fd : sockets_) close(fd);
  }
  // emplace_back returns the stored descriptor, so the caller gets it while TearDown keeps it for
  // closing.
  int Socket(uint16_t& port) { return sockets_.emplace_back(LoopbackUdpSocket(port, true)); }

  // Declared before relay_, so it is destroyed after the relay it was handed to.
  Log log_{"relay"};
  double clock_ = 0;
  std::unique_ptr<RelayService> relay_;
  std::vector<int> sockets_;
};

TEST_F(RelayLimitsTest, OnePollAnswersARequestAndForwardsADatagramQueuedBehindEmptyOnes) {
  RelayService& relay = Relay();
  uint16_t gamePort = 0, joinerPort = 0;
  int game = Socket(gamePort);
  int joiner = Socket(joinerPort);
  Control host(relay, clock_), client(relay, clock_);
  uint32_t id = host.Host(4, gamePort);
  MatchInfo path;
  ASSERT_TRUE(client.Join(id, "", &path).success);

  SendLoopback(joiner, relay.Port(), "", 150);
  client.Send(MessageType::ListMatches, [](NetWriter& w) { ListMatches{0, 10, "", false, 0, 0}.Write(w); });
  SendLoopback(joiner, path.port, "", 150);
  SendLoopback(joiner, path.port, "to the host");
  // The only step the relay gets after the datagrams are queued: Await(false) below does not poll
  // it, so the answer and the forwarded datagram must both come from this call.
  relay.Poll(clock_ += 0.01, 0);

  EXPECT_TRUE(client.Await(false).success) << "answered in that one poll";
  char buffer[64];
  ssize_t size = recv(game, buffer, sizeof buffer, 0);
  // A failed recv returns -1, which is raised to 0 here; the comparison then fails on an empty
  // string instead of building one of a huge size.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(size, 0))), "to the host");
  EXPECT_EQ(relay.Counters().forwardedDatagrams, 1u) << "empty datagrams are not forwarded";
}

TEST_F(RelayLimitsTest, PasswordAttemptsPastTheBoundOfAnAddressAreRefusedWithoutADerivation) {
  RelaySettings settings;
  settings.passwordAttemptsPerMinute = 4;
  // Also has to outlast the 61 second jump below, so that the match is still there to join.
  settings.heartbeatTimeout = 1000;  // the host sends none here
  RelayService& relay = Relay(settings);
  Control host(relay, clock_), attacker(relay, clock_);
  uint32_t id = host.Host(4, 40000, "right");  // one attempt of 127.0.0.1: its hash
  ASSERT_EQ(relay.Counters().keyDerivations, 1u);

  std::vector<std::string> reasons;
  for (int i = 0; i < 5; ++i) reasons.push_back(attacker.Join(id, "guess").extendedInfo);
  EXPECT_EQ(reasons, (std::vector<std::string>{"wrong password", "wrong password", "wrong password",
                                               "too many password attempts", "too many password attempts"}));
  EXPECT_EQ(relay.Counters().keyDerivations, 4u);
  EXPECT_EQ(relay.Counters().refusedPasswordAttempts, 2u);
  EXPECT_EQ(relay.PathCount(), 0u);

  clock_ += 61;  // the bound is per minute
  EXPECT_TRUE(attacker.Join(id, "right").success);
}

TEST_F(RelayLimitsTest, CheapRefusalsComeBeforeAnyDerivation) {
  RelayService& relay = Relay();
  Control host(relay, clock_), client(relay, clock_);
  // The host takes a slot itself, so a match of size 1 is full from the start.
  uint32_t full = host.Host(1, 40000, "pw");
  uint64_t before = relay.Counters().keyDerivations;
  EXPECT_EQ(client.Join(full, "pw").extendedInfo, "the match is full");
  EXPECT_EQ(client.Join(full + 100, "pw").extendedInfo, "no such match");
  EXPECT_EQ(relay.Counters().keyDerivations, before);
}

// Of the 5 slots the host holds one and a to d the others, so the late join is refused. Only d's
// path gets a packet; 2 seconds later, past the deadline of 1, the other three are gone and the
// late join fits.
TEST_F(RelayLimitsTest, SilentJoinsFreeTheirSlotsOnceTheFirstPacketDeadlinePasses) {
  RelaySettings settings;
  settings.firstPacketTimeout = 1;
  RelayService& relay = Relay(settings);
  uint16_t talkerPort = 0;
  int talker = Socket(talkerPort);
  Control host(relay, clock_), a(relay, clock_), b(relay, clock_), c(relay, clock_), d(relay, clock_), late(relay, clock_);
  uint32_t id = host.Host(5, 40000);
  for (Control* silent : {&a, &b, &c}) ASSERT_TRUE(silent->Join(id).success);
  MatchInfo path;
  ASSERT_TRUE(d.Join(id, "", &path).success);
  SendLoopback(talker, path.port, "hello");
  EXPECT_EQ(late.Join(id).extendedInfo, "the match is full");

  clock_ += 2;
  relay.Poll(clock_, 0);
  EXPECT_EQ(relay.PathCount(), 1u) << "only the path that spoke is left";
  EXPECT_TRUE(late.Join(id).success);
}

TEST(Derivations, TheBudgetStartsWorkOfSourcesWithoutFailuresFirst) {
  Derivations derivations(1, 8);
  std::vector<std::string> order;
  derivations.Submit(Derivations::Priority::Behind, [] {}, [&] { order.push_back("behind"); });
  derivations.Submit(Derivations::Priority::First, [] {}, [&] { order.push_back("first"); });
  // Time is held at 0, so the budget allows one start, and it must go to the work submitted
  // second.
  for (int i = 0; i < 200 && order.empty(); ++i) {
    derivations.Poll(0);
    derivations.Wait(10);
  }
  EXPECT_EQ(order, std::vector<std::string>{"first"});
  EXPECT_EQ(derivations.Started(), 1u) << "one a second";
  for (int i = 0; i < 200 && order.size() < 2; ++i) {
    // One second on, the budget allows the work left behind.
    derivations.Poll(1.0);
    derivations.Wait(10);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "behind"}));
}

}  // namespace
}  // namespace morkel::relay
