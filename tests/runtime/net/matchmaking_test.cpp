// matchmaking_test.cpp: the matchmaking client interface through its in-memory fake: answers come on
// a later poll, the list filters, a private match needs its password, and a host and a client meet
// through a created match.
#include "tests/runtime/net/net_session.h"

namespace morkel::test {
namespace {

// Exercises a match service held in memory, first through a bare client and then through two
// machines' session managers. A request hands over a callback, and its answer comes only during a
// later Poll, in the order of the requests, so each expectation follows two polls or some stepped
// frames. The session test nests its requests: the host starts inside the answer to its create,
// and the client joins inside the answer to its list.
TEST(MatchmakingTest, AnswersArriveAtALaterPollAndFollowTheRequests) {
  MemoryMatchService service;
  auto matchmaker = service.CreateClient(2);
  std::vector<std::string> answers;
  matchmaker->CreateMatch({.name = "Friday Camp", .size = 4}, [&](bool success, const std::string&, const MatchInfo& info) {
    answers.push_back("created " + std::to_string(success) + " " + std::to_string(info.networkId));
  });
  // Takes network id 2, which the joins below use. Its callback records nothing, so only the first
  // match adds a line to answers.
  matchmaker->CreateMatch({.name = "Locked", .size = 2, .password = "pw"}, [&](bool, const std::string&, const MatchInfo&) {});
  matchmaker->Poll();
  EXPECT_TRUE(answers.empty());
  matchmaker->Poll();
  EXPECT_EQ(answers, (std::vector<std::string>{"created 1 1"}));

  std::vector<MatchSnapshot> listed;
  // The filter matches part of a name and ignores case: "camp" finds "Friday Camp".
  matchmaker->ListMatches({.nameFilter = "camp"}, [&](bool, const std::string&, const std::vector<MatchSnapshot>& m) { listed = m; });
  matchmaker->Poll();
  matchmaker->Poll();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Friday Camp");
  EXPECT_EQ(listed[0].maxSize, 4);
  EXPECT_FALSE(listed[0].isPrivate);
  matchmaker->ListMatches({.filterOutPrivateMatches = true}, [&](bool, const std::string&, const std::vector<MatchSnapshot>& m) { listed = m; });
  // Both list requests wait together. This one has no filter and checks its answer inside the
  // callback, leaving listed to the request before it.
  matchmaker->ListMatches({}, [&](bool, const std::string&, const std::vector<MatchSnapshot>& m) {
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m[1].isPrivate);
  });
  matchmaker->Poll();
  matchmaker->Poll();
  EXPECT_EQ(listed.size(), 1u);

  std::vector<std::string> joins;
  auto join = [&](bool success, const std::string& info, const MatchInfo&) {
    joins.push_back(std::string(success ? "joined" : "failed: ") + info);
  };
  // The refused attempt must not use up a place: the match holds 2, its creator and one more, so
  // the second request still gets in and the third finds it full.
  matchmaker->JoinMatch({.networkId = 2, .password = "wrong"}, join);
  matchmaker->JoinMatch({.networkId = 2, .password = "pw"}, join);
  matchmaker->JoinMatch({.networkId = 2, .password = "pw"}, join);  // full: the host and one client
  matchmaker->JoinMatch({.networkId = 77}, join);
  matchmaker->Poll();
  matchmaker->Poll();
  EXPECT_EQ(joins, (std::vector<std::string>{"failed: wrong password", "joined", "failed: the match is full",
                                             "failed: no such match"}));
  EXPECT_EQ(MatchInfo({"127.0.0.1", 7777, 0, 5}).Text(), "address 127.0.0.1 port 7777 domain 0 networkId 5");
}

using MatchSessionTest = NetSession;

TEST_F(MatchSessionTest, AHostAndAClientMeetThroughACreatedMatch) {
  MemoryMatchService service;
  Runtime& host = Machine("host");
  Runtime& client = Machine("client");
  for (Runtime* machine : {&host, &client}) {
    Manager(*machine).SetMatchmakerFactory(service.Factory());
    On(*machine, [&] { Manager(*machine).StartMatchMaker(); });
  }
  On(host, [&] {
    Manager(host).MatchMaker()->CreateMatch({.name = "Camp", .size = 4}, [&](bool success, const std::string&, const MatchInfo& info) {
      // ASSERT_TRUE leaves only this lambda, not the test, so a failed create shows up again at
      // the ServerActive check below.
      ASSERT_TRUE(success);
      Manager(host).ListenRelay(info, 0);
      Manager(host).StartHost(info);
    });
  });
  EXPECT_FALSE(Net(host).ServerActive());  // only once the answer has come, at the next frame
  Step(2);
  ASSERT_TRUE(Net(host).ServerActive());
  // The manager asks for port 0, so the service must list the port really bound, not the one
  // configured.
  EXPECT_EQ(service.Matches().at(1).hostPort, Net(host).ServerPort());

  On(client, [&] {
    Manager(client).MatchMaker()->ListMatches({}, [&](bool, const std::string&, const std::vector<MatchSnapshot>& matches) {
      ASSERT_EQ(matches.size(), 1u);
      Manager(client).MatchMaker()->JoinMatch({.networkId = matches[0].networkId},
                                              [&](bool success, const std::string&, const MatchInfo& info) {
                                                ASSERT_TRUE(success);
                                                Manager(client).StartClient(info);
                                              });
    });
  });
  // The join is asked for only once the list has been answered, so this needs more frames than the
  // host's single request.
  Step(6);
  EXPECT_TRUE(Net(client).ClientIsReady());
  // One remote client makes two connections, because the host's own player counts as one.
  EXPECT_EQ(Net(host).Connections().size(), 2u);

  On(host, [&] { Manager(host).StopHost(); });
  EXPECT_TRUE(service.Matches().empty());  // the match ends with its host
}

}  // namespace
}  // namespace morkel::test
