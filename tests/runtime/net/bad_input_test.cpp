// bad_input_test.cpp: a hand-made client sends the server malformed, unknown and out-of-range
// messages: each is dropped with a line naming the connection and the message, counted, and past
// the threshold the peer is disconnected. The server goes on serving everyone else.
#include "tests/runtime/net/net_session.h"

#include <random>

namespace morkel::test {
namespace {

// First argument of the CallMessage calls below, and also written by hand as the second byte of
// the packet whose length is wrong.
constexpr uint8_t kCommandKind = 9;

// Three parties take part: the host, a real client that must stay served, and a raw peer whose
// bytes the tests choose. The raw peer owns a Player object, so its commands get past the
// ownership check and are judged on their content alone.
class BadInputTest : public NetSession {
 protected:
  void SetUp() override {
    host = &StartHost();
    client = &Join(*host, "client");
    raw.ConnectTo(Net(*host).ServerPort());
    Step();
    raw.Pump(host->GetClock().time);
    ASSERT_TRUE(raw.connected);
    // The raw peer connected last, so its connection is taken from the end of the list. Joining
    // another client between ConnectTo and this line would pick the wrong one.
    rawConnection = Net(*host).Connections().back();
    GameObject& owned = SpawnOn(*host, "net/Player", [](GameObject&) {}, rawConnection);
    ownedId = owned.GetComponent<NetworkIdentity>()->NetId();
    character = owned.GetComponent<TestCharacter>();
    Step();
  }
  // Sends one packet and lets the server read it.
  void Deliver(std::initializer_list<Bytes> messages) {
    // The raw peer is pumped by hand at the host's clock, so both sides agree on the time before
    // it sends.
    raw.Pump(host->GetClock().time);
    raw.Send(messages);
    Step();
  }

  Runtime* host = nullptr;
  Runtime* client = nullptr;
  RawPeer raw{network_};
  NetworkConnection* rawConnection = nullptr;
  uint32_t ownedId = 0;
  TestCharacter* character = nullptr;
};

struct BadMessage {
  const char* what;
  Bytes packet;  // already framed
  // A part of the expected log line, not the whole of it; `what` only labels a failed check.
  const char* logged;
};

// Puts a packed byte count before the message, so {77} becomes a length of 1 followed by 77.
// SendPacket is given packets framed like this, while Send is given bare messages.
Bytes Framed(const Bytes& message) {
  NetWriter writer;
  writer.WritePacked(static_cast<uint32_t>(message.size()));
  writer.WriteRaw(message);
  return writer.Bytes();
}

TEST_F(BadInputTest, EveryMalformedMessageIsDroppedLoggedAndCounted) {
  // There are twelve bad packets, and the next test shows a peer being dropped for more than 10 in
  // a second. The higher limit keeps this peer connected to the end of the list.
  Net(*host).Settings().malformedPerSecond = 1000;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The cases go roughly from the outside in: framing, kind, object, name hash, component, then
  // parameters. The first announces 5 bytes while only two follow.
  const BadMessage cases[] = {
      {"a length past the packet", {0x05, kCommandKind, 0x01}, "packet: past the end in a message's length"},
      {"an unknown kind", Framed({77}), "message of kind 77: unknown kind"},
      {"an object never given out", Framed(CallMessage(kCommandKind, 999, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(1); })),
       "Command for object 999: no such object"},
      {"an unknown name hash", Framed(CallMessage(kCommandKind, ownedId, 0, "CmdNope")), "unknown message hash 0x"},
      {"an RPC's hash in a command", Framed(CallMessage(kCommandKind, ownedId, 0, "RpcSay", [](NetWriter& w) { w.WriteString("x"); })),
       "declared in the table as RPC"},
      {"a component the object lacks", Framed(CallMessage(kCommandKind, ownedId, 7, "CmdHit")), "no networked component #7"},
      {"a value out of its range", Framed(CallMessage(kCommandKind, ownedId, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(300); })),
       "Command CmdHit on 'Player': damage: value out of range"},
      {"an oversize string", Framed(CallMessage(kCommandKind, ownedId, 0, "CmdSay", [](NetWriter& w) { w.WriteString("far too long a line"); })),
       "Command CmdSay on 'Player': text: string too long"},
      {"a float that is not finite",
       Framed(CallMessage(kCommandKind, ownedId, 0, "CmdShoot",
                          [&](NetWriter& w) {
                            w.WriteVec3({0, 0, 0});
                            w.WriteVec3({0, 0, 1});
                            // The third parameter is the only fault here: the vectors before it
                            // and the value after it are well formed, so the log must name
                            // distance.
                            w.WriteFloat(nan);
                            w.WritePacked(1);
                          })),
       "distance: value out of range"},
      {"a truncated parameter list", Framed(CallMessage(kCommandKind, ownedId, 0, "CmdMove", [](NetWriter& w) { w.WriteVec3({1, 2, 3}); })),
       "Command CmdMove on 'Player': heading: past the end"},
      {"a server's message from a client", Framed({5, 1, 0}), "a client may not send this kind"},
      {"a Ready with bytes after it", Framed({2, 0}), "Ready: bytes after the message"},
  };
  // Counting starts from the connection's present total, so the checks measure only what the loop
  // adds.
  uint64_t expected = rawConnection->Stats().malformed;
  for (const BadMessage& bad : cases) {
    // Without clearing, a line left by an earlier case could satisfy the checks of this one.
    host->GetLog().ClearCapture();
    raw.Pump(host->GetClock().time);
    raw.SendPacket(bad.packet);
    Step();
    ++expected;
    EXPECT_TRUE(host->GetLog().Contains("Dropped a message from " + rawConnection->Describe())) << bad.what;
    EXPECT_TRUE(host->GetLog().Contains(bad.logged)) << bad.what;
    // An exact match catches a message counted twice as well as one not counted.
    EXPECT_EQ(rawConnection->Stats().malformed, expected) << bad.what;
  }
  EXPECT_EQ(character->HP, 100);
  EXPECT_TRUE(character->events.lines.size() == 2);  // OnStartServer, OnStartClient: no body ran
  // A well-formed command from the owner still runs.
  Deliver({CallMessage(kCommandKind, ownedId, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(5); })});
  // 100 - 5 = 95: the same connection is still heard after twelve bad packets.
  EXPECT_EQ(character->HP, 95);
}

TEST_F(BadInputTest, APeerPastTheThresholdIsDisconnectedAndTheRestOfItsPacketIgnored) {
  std::vector<Bytes> messages;
  // Eleven is the smallest number that is more than 10. Object 999 was never given out, so each of
  // these counts as malformed.
  for (int i = 0; i < 11; ++i) messages.push_back(CallMessage(kCommandKind, 999, 0, "CmdHit"));
  NetWriter packet;
  for (const Bytes& message : messages) packet.WriteRaw(Framed(message));
  // A valid command closes the same packet, behind the message that crosses the threshold.
  packet.WriteRaw(Framed(CallMessage(kCommandKind, ownedId, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(5); })));
  raw.Pump(host->GetClock().time);
  raw.SendPacket(packet.Bytes());
  Step(2);
  // The raw peer learns of the disconnection only when it is pumped, so this comes before reading
  // raw.disconnected.
  raw.Pump(host->GetClock().time);
  EXPECT_TRUE(host->GetLog().Contains("more than 10 bad messages in a second"));
  EXPECT_TRUE(raw.disconnected);
  EXPECT_EQ(Copy(*host, ownedId), nullptr);  // its objects went with it
  // The host's own connection and the real client's remain.
  EXPECT_EQ(Net(*host).Connections().size(), 2u);
  // The real client is still served.
  GameObject* player = PlayerOf(*host, *client);
  On(*client, [&] { CopyOf<TestCharacter>(*client, NetIdOf(player))->CallCommand(&TestDamage::CmdHit, 1); });
  Step(2);
  EXPECT_EQ(player->GetComponent<TestCharacter>()->HP, 99);
}

TEST_F(BadInputTest, ALateCommandForAnObjectThatIsGoneIsDroppedQuietly) {
  GameObject& token = SpawnOn(*host, "net/Player", [](GameObject&) {}, rawConnection);
  // The id is read before Destroy, while the identity component still exists.
  uint32_t goneId = token.GetComponent<NetworkIdentity>()->NetId();
  On(*host, [&] { Net(*host).Destroy(token); });
  Step();
  host->GetLog().ClearCapture();
  Deliver({CallMessage(kCommandKind, goneId, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(1); })});
  EXPECT_FALSE(host->GetLog().Contains("Dropped"));
  // Unlike 999, this id once belonged to a real object. A command can cross its destruction on the
  // way, so it does not count against the peer.
  EXPECT_EQ(rawConnection->Stats().malformed, 0u);
}

TEST_F(BadInputTest, RandomBytesNeverBreakTheServer) {
  // rawConnection is still read after the loop, so the peer must never reach the threshold.
  Net(*host).Settings().malformedPerSecond = 1 << 30;
  // A fixed seed makes each run send the same bytes, so a failure can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    Bytes packet(1 + random() % 40);
    for (uint8_t& byte : packet) byte = static_cast<uint8_t>(random());
    // Half the packets start like a command for the object the peer owns, to get past the header.
    if (round % 2 == 0) {
      // Rounds 0, 4, 8 and so on use CmdShoot, rounds 2, 6, 10 use CmdSay, with component 0 or 1.
      // Framing gives them a correct length; odd rounds go out unframed, so their own first bytes
      // are read as the length.
      Bytes header = CallMessage(kCommandKind, ownedId, random() % 2, round % 4 == 0 ? "CmdShoot" : "CmdSay");
      header.insert(header.end(), packet.begin(), packet.end());
      packet = Framed(header);
    }
    raw.Pump(host->GetClock().time);
    raw.SendPacket(packet, static_cast<uint8_t>(random() % 3));
    Step();
  }
  EXPECT_TRUE(Net(*host).ServerActive());
  // A floor and not an exact count, since random bytes may happen to form something acceptable.
  EXPECT_GT(rawConnection->Stats().malformed, 100u);
  GameObject* player = PlayerOf(*host, *client);
  On(*client, [&] { CopyOf<TestCharacter>(*client, NetIdOf(player))->CallCommand(&TestDamage::CmdHit, 2); });
  Step(2);
  EXPECT_EQ(player->GetComponent<TestCharacter>()->HP, 98);
}

}  // namespace
}  // namespace morkel::test
