// relay_matchmaker_test.cpp: the game's matchmaking client against the relay service.
#include "apps/morkel-relay/relay_service.h"
#include "runtime/relay/relay_matchmaker.h"

#include <gtest/gtest.h>

#include <functional>

namespace morkel {
namespace {

class RelayMatchmakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.SetEcho(false);
    log_.SetCapture(true);
    ASSERT_TRUE(relay_.Start());
    host_ = CreateRelayMatchmaker("127.0.0.1", relay_.Port());
    client_ = CreateRelayMatchmaker("127.0.0.1", relay_.Port());
  }
  // Steps the relay and the clients until `done`, for at most `rounds` rounds of about 2 ms.
  void PumpUntil(const std::function<bool()>& done, int rounds = 1500) {
    for (int i = 0; i < rounds && !done(); ++i) {
      relay_.Poll(clock_ += 0.002, 1);
      host_->Poll();
      client_->Poll();
    }
  }

  Log log_{"relay"};
  double clock_ = 0;
  relay::RelayService relay_{relay::RelaySettings{.bindAddress = "127.0.0.1", .port = 0, .pbkdf2Iterations = 1000}, log_};
  std::unique_ptr<Matchmaker> host_;
  std::unique_ptr<Matchmaker> client_;
};

TEST_F(RelayMatchmakerTest, AHostedPrivateMatchIsListedAndJoinedWithItsPassword) {
  std::optional<MatchInfo> created;
  host_->CreateMatch({"Forest", 4, true, "s3cret", "", "", 0, 0}, [&](bool ok, const std::string& info, const MatchInfo& match) {
    ASSERT_TRUE(ok) << info;
    created = match;
  });
  PumpUntil([&] { return created.has_value(); });
  ASSERT_TRUE(created);
  host_->ListenRelay(*created, 45678);

  std::optional<std::vector<MatchSnapshot>> list;
  PumpUntil([] { return false; }, 50);  // the registration reaches the relay
  client_->ListMatches({0, 50, "", false, 0, 0}, [&](bool ok, const std::string&, const std::vector<MatchSnapshot>& rows) {
    EXPECT_TRUE(ok);
    list = rows;
  });
  PumpUntil([&] { return list.has_value(); });
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_TRUE((*list)[0].isPrivate);

  std::optional<bool> wrong, right;
  MatchInfo path;
  client_->JoinMatch({created->networkId, "guess", "", "", 0, 0},
                     [&](bool ok, const std::string&, const MatchInfo&) { wrong = ok; });
  client_->JoinMatch({created->networkId, "s3cret", "", "", 0, 0}, [&](bool ok, const std::string&, const MatchInfo& match) {
    right = ok;
    path = match;
  });
  PumpUntil([&] { return wrong.has_value() && right.has_value(); });
  EXPECT_EQ(wrong, false);
  EXPECT_EQ(right, true);
  EXPECT_EQ(path.address, "127.0.0.1");
  EXPECT_GT(path.port, 0);
}

TEST(RelayMatchmaker, AnUnreachableRelayAnswersWithAFailure) {
  auto client = CreateRelayMatchmaker("127.0.0.1", 1);  // nothing listens there
  std::optional<std::string> failure;
  client->ListMatches({}, [&](bool ok, const std::string& info, const std::vector<MatchSnapshot>&) {
    if (!ok) failure = info;
  });
  // The ENet connect gives up after its own time-out, or ours; both answer the request.
  for (int i = 0; i < 1200 && !failure; ++i) {
    client->Poll();
    usleep(10000);
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Couldn't reach the matchmaking relay");
}

}  // namespace
}  // namespace morkel
