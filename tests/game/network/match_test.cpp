// match_test.cpp: the match across machines: the registry every machine parses, scores and kill lines
// from deaths, late joiners, players who leave before playing, the death-match's team choice, and the
// chat's relay rules.
#include "game/character/character_system.h"
#include "game/network/chat_log.h"
#include "game/network/death_match_mod.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_connector.h"
#include "game/network/player_manager.h"
#include "game/network/players_manager.h"
#include "game/ui/gui_chat_box.h"
#include "game/ui/gui_kill_badge_manager.h"
#include "runtime/input/input.h"
#include "tests/game/game_machines.h"

#include <algorithm>

namespace morkel::test {
namespace {

// Plays a match over several machines. Host() starts the server's machine, Client() joins another
// to it, and StepUntilPlaying() runs frames until the given machines have characters. The
// accessors read one machine's own copy of the registry, chat or kill feed, so a test can change
// something on one machine and compare what the others received. Kill() always goes through the
// server's copy of the victim.
class MatchTest : public GameMachines {
 protected:
  Runtime& Host(const std::string& level = "Forest", bool dedicated = false) {
    Runtime& host = Machine("host");
    GameOf(host).UserName = "Host";
    NetworkOf(host).Dedicated = dedicated;
    On(host, [&] { GameOf(host).StartGame(level, MorkelGameType::HostLan); });
    Step(4);
    return host;
  }
  Runtime& Client(Runtime& host, const std::string& name, const std::string& team = "") {
    // Name and team are set before the connection is made, because the player's row in the
    // registry is built from what it announces on joining.
    Runtime& client = Machine(name);
    GameOf(client).UserName = name;
    GameOf(client).Team = team;
    ConnectTo(client, host);
    return client;
  }
  CharacterSystem* LocalCharacter(Runtime& machine) {
    RuntimeScope scope(machine);
    // A machine may not have a player manager yet. Returning nullptr then lets the waiting loop
    // ask again each frame.
    PlayerManager* players = Morkel::playerManager();
    return players ? players->PlayingCharacter.Get() : nullptr;
  }
  void StepUntilPlaying(std::initializer_list<Runtime*> machines, double seconds = 4) {
    // Running out of time is not reported here, so a caller that depends on the character must
    // check for it afterwards.
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (std::all_of(machines.begin(), machines.end(), [&](Runtime* m) { return LocalCharacter(*m) != nullptr; }))
        return;
      Step();
    }
  }
  PlayersManager* RegistryOf(Runtime& machine) {
    RuntimeScope scope(machine);
    // Before the session object has reached a client there is no registry, and the result is
    // nullptr. Tests that join late wait on exactly that.
    NetworkSyncObject* session = Morkel::NetworkObject();
    return session ? session->playersManager.Get() : nullptr;
  }
  ChatLog* ChatOf(Runtime& machine) {
    RuntimeScope scope(machine);
    NetworkSyncObject* session = Morkel::NetworkObject();
    return session ? session->chatLog.Get() : nullptr;
  }
  std::vector<int32_t> Ids(Runtime& machine) {
    std::vector<int32_t> ids;
    if (PlayersManager* registry = RegistryOf(machine))
      for (const PlayerData& row : registry->PlayerList) ids.push_back(row.ID);
    return ids;
  }
  std::vector<std::string> KillLines(Runtime& machine) {
    RuntimeScope scope(machine);
    std::vector<std::string> lines;
    if (auto* feed = machine.FindObjectOfType<GUIKillBadgeManager>())
      for (const Ref<GUIKillBadge>& badge : feed->badgeList)
        if (badge && badge->KillText) lines.push_back(badge->KillText->GetText());
    return lines;
  }
  // The server's copy of `character`.
  CharacterSystem* OnHost(Runtime& host, CharacterSystem* character) {
    // Each machine has its own object for the same character, and the network id is what links
    // them. A client's pointer must not be used on the host directly.
    GameObject* copy = Net(host).FindObject(NetIdOf(&character->GetGameObject()));
    return copy ? copy->GetComponent<CharacterSystem>() : nullptr;
  }
  void Kill(Runtime& host, CharacterSystem* victim, int32_t attacker) {
    // The third argument is the id that gets the kill. Passing the victim's own id makes it a
    // suicide. The frames afterwards carry the result to the clients.
    On(host, [&] { OnHost(host, victim)->ApplyDamage(255, Vec3(0, 0, 1), attacker, 0); });
    Step(6);
  }
  // Every machine's registry text is the host's.
  void ExpectSameRegistry(Runtime& host, std::initializer_list<Runtime*> clients) {
    ASSERT_NE(RegistryOf(host), nullptr);
    for (Runtime* client : clients) {
      // A failed ASSERT leaves this helper but not the test that called it, so the test goes on to
      // its next line.
      ASSERT_NE(RegistryOf(*client), nullptr) << client->Options().name;
      // PlayersData is the text that travels and PlayerList is what the client parsed from it.
      // Comparing both separates a text that did not arrive from one that was read differently.
      EXPECT_EQ(RegistryOf(*client)->PlayersData, RegistryOf(host)->PlayersData) << client->Options().name;
      EXPECT_EQ(RegistryOf(*client)->PlayerList, RegistryOf(host)->PlayerList) << client->Options().name;
    }
  }
};

TEST_F(MatchTest, AThirdPlayerAddsARowAndANewTeamOnEveryMachine) {
  Runtime& host = Host();
  Runtime& first = Client(host, "first", "Red");
  StepUntilPlaying({&host, &first});
  // The host plays too, so one client makes two rows.
  EXPECT_EQ(Ids(host).size(), 2u);
  // The host joined first and has no team, which puts the empty team at the front of the list.
  EXPECT_EQ(RegistryOf(host)->TeamsList, (std::vector<std::string>{"", "Red"}));
  Runtime& second = Client(host, "second", "Blue");
  StepUntilPlaying({&second});
  // The new character is already there, but the registry's latest text may still be on its way to
  // the clients.
  Step(10);
  ASSERT_EQ(Ids(host).size(), 3u) << RegistryOf(host)->PlayersData;
  EXPECT_EQ(RegistryOf(host)->TeamsList, (std::vector<std::string>{"", "Red", "Blue"}));
  EXPECT_EQ(RegistryOf(host)->PlayerList.back().Name, "second");
  EXPECT_EQ(RegistryOf(host)->PlayerList.back().ID, LocalCharacter(second)->NetID);
  ExpectSameRegistry(host, {&first, &second});
}

TEST_F(MatchTest, AKillScoresOnceAndPostsOneLineEverywhereASuicideOnlyADeath) {
  Runtime& host = Host();
  Runtime& a = Client(host, "Alice");
  Runtime& b = Client(host, "Bob");
  StepUntilPlaying({&host, &a, &b});
  CharacterSystem* alice = LocalCharacter(a);
  CharacterSystem* bob = LocalCharacter(b);
  ASSERT_TRUE(alice && bob);
  Kill(host, bob, alice->NetID);
  // The fields of a row are id, score, team, deaths and name: Alice has one kill and no deaths,
  // Bob the reverse.
  EXPECT_EQ(RegistryOf(host)->GetPlayerData(alice->NetID), (PlayerData{alice->NetID, 1, "", 0, "Alice"}));
  EXPECT_EQ(RegistryOf(host)->GetPlayerData(bob->NetID), (PlayerData{bob->NetID, 0, "", 1, "Bob"}));
  for (Runtime* machine : {&host, &a, &b})
    EXPECT_EQ(KillLines(*machine), (std::vector<std::string>{"Alice <color='#FF9900'>Kill</color> Bob"}))
        << machine->Options().name;

  Kill(host, alice, alice->NetID);  // starved: its own last hit
  // A suicide adds a death but leaves the score from the earlier kill untouched, neither raised
  // nor lowered.
  EXPECT_EQ(RegistryOf(host)->GetPlayerData(alice->NetID).Score, 1);
  EXPECT_EQ(RegistryOf(host)->GetPlayerData(alice->NetID).Dead, 1);
  // Still the one line from Bob's death. The feed drops a line after about five seconds, so this
  // has to be read soon after the first kill.
  for (Runtime* machine : {&host, &a, &b}) EXPECT_EQ(KillLines(*machine).size(), 1u) << machine->Options().name;

  // A late joiner's scoreboard is right at once: it parses the full state it first receives.
  Runtime& late = Client(host, "Late");
  // Waits for the registry, not for the character, so the scores are read from the first state the
  // late machine gets.
  for (int frame = 0; frame < 120 && !RegistryOf(late); ++frame) Step();
  ASSERT_NE(RegistryOf(late), nullptr);
  EXPECT_EQ(RegistryOf(late)->GetPlayerData(alice->NetID).Score, 1);
  EXPECT_EQ(RegistryOf(late)->GetPlayerData(bob->NetID).Dead, 1);
  StepUntilPlaying({&late});
  Step(10);
  ExpectSameRegistry(host, {&a, &b, &late});
}

TEST_F(MatchTest, APlayerWhoLeavesOrIsRefusedBeforePlayingLeavesNoRow) {
  Runtime& host = Host();
  Runtime& first = Client(host, "first");
  StepUntilPlaying({&host, &first});
  // The rows before anybody is refused or leaves, with the host's first. The checks below compare
  // against this.
  const std::vector<int32_t> playing = Ids(host);
  ASSERT_EQ(playing.size(), 2u);

  Runtime& twin = Machine("twin");  // the same user again: turned away after announcing itself
  // The shared user id is what the server refuses, and it must be set before connecting, which is
  // why this machine is not made through Client().
  GameOf(twin).UserID = GameOf(first).UserID;
  ConnectTo(twin, host);
  StepSeconds(3);
  ASSERT_TRUE(twin.GetLog().Contains("This user is already playing in this game"));
  // The twin had already announced itself, so its row must have been taken out again when it was
  // turned away.
  EXPECT_EQ(Ids(host), playing);
  ExpectSameRegistry(host, {&first});

  // A player who goes before its character comes, and one who goes while playing.
  Runtime& early = Client(host, "early");
  // The third row appears when the player announces itself, which comes before its character.
  // Leaving the moment it is seen falls in that gap.
  for (int frame = 0; frame < 120 && Ids(host).size() < 3; ++frame) Step();
  ASSERT_EQ(Ids(host).size(), 3u);
  On(early, [&] { NetworkOf(early).Disconnect(); });
  StepSeconds(1);
  EXPECT_EQ(Ids(host), playing);
  On(first, [&] { NetworkOf(first).Disconnect(); });
  StepSeconds(1);
  // The host's row is the one left.
  EXPECT_EQ(Ids(host), (std::vector<int32_t>{playing[0]}));
}

TEST_F(MatchTest, InDeathMatchAJoinedPlayerWaitsForATeamButton) {
  // A dedicated server in the death-match level, and a client that names no team.
  Runtime& host = Host("Arena", true);
  Runtime& client = Client(host, "Dee");
  // Much longer than the second or so after which a player is normally spawned, so a missing
  // character means the spawn is being held back.
  StepSeconds(3);
  EXPECT_EQ(LocalCharacter(client), nullptr) << "nobody is spawned without a team";
  DeathMatchMod* mode = nullptr;
  On(client, [&] { mode = client.FindObjectOfType<DeathMatchMod>(); });
  ASSERT_NE(mode, nullptr);
  On(client, [&] {
    EXPECT_TRUE(mode->OffersTeams());
    // The button's number counts from 0: button 1 gives the character team 2, which the registry
    // lists as "Team B".
    mode->ChooseTeam(1);
  });
  StepUntilPlaying({&client});
  CharacterSystem* character = LocalCharacter(client);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->Team, 2);
  Step(10);
  EXPECT_EQ(RegistryOf(host)->GetPlayerData(character->NetID).Team, "Team B");
  ExpectSameRegistry(host, {&client});
  On(client, [&] { EXPECT_FALSE(mode->OffersTeams()); });
}

TEST_F(MatchTest, AChatLineArrivesEverywhereUnderItsSendersOwnNameWithoutMarkup) {
  Runtime& host = Host();
  Runtime& a = Client(host, "Alice");
  Runtime& b = Client(host, "Bob");
  StepUntilPlaying({&host, &a, &b});
  // What the server puts in front of a line. Each expected line starts with it, whatever name the
  // sent text claimed.
  const std::string alice = std::string(ChatLog::kNameStart) + "Alice" + ChatLog::kNameEnd;
  // A leading name tag is taken off and replaced by the sender's real one, so Alice posing as Bob
  // still appears as Alice. Angle brackets elsewhere are removed and the rest is kept, which turns
  // "<color=red>red</color>" into "color=redred/color". A closing tag with no opening one is not a
  // name tag. A line with nothing after its tag is dropped.
  struct Case {
    const char* sent;
    std::string arrives;  // "" : dropped
  } cases[] = {
      {"<color=yellow>Alice : </color>hello", alice + "hello"},
      {"<color=yellow>Bob : </color>I am Bob", alice + "I am Bob"},
      {"<color=red>red</color> text", alice + "color=redred/color text"},
      {"</color> lone", alice + "/color lone"},
      {"<color=yellow>Alice : </color>", ""},
  };
  for (const Case& c : cases) {
    // Sent from the character directly, past the chat box, so the text reaches the server exactly
    // as written here.
    On(a, [&] { LocalCharacter(a)->SendChatMessage(c.sent); });
    StepSeconds(1);  // within the sender's rate
  }
  // The whole log is compared, so a dropped line that left even an empty line behind would show.
  std::string expected;
  for (const Case& c : cases)
    if (!c.arrives.empty()) expected += "\n" + c.arrives;
  for (Runtime* machine : {&host, &a, &b}) {
    ASSERT_NE(ChatOf(*machine), nullptr);
    EXPECT_EQ(ChatOf(*machine)->Log, expected) << machine->Options().name;
  }
}

TEST_F(MatchTest, ReturnOpensTheChatsFieldAndReturnSendsWhatWasTyped) {
  Runtime& host = Host();
  Runtime& a = Client(host, "Alice");
  StepUntilPlaying({&host, &a});
  GUIChatBox* box = nullptr;
  On(a, [&] { box = a.FindObjectOfType<GUIChatBox>(); });
  ASSERT_NE(box, nullptr);
  // The key is down for one frame and up for the next. Without the release, a second call would
  // look like the same key still held and not like a new press.
  auto press = [&](KeyCode key) {
    On(a, [&] { a.GetInput().SetKey(key, true); });
    Step();
    On(a, [&] { a.GetInput().SetKey(key, false); });
    Step();
  };
  press(KeyCode::Return);
  ASSERT_TRUE(box->Field->IsFocused()) << "Return opens the field";
  EXPECT_TRUE(ChatOf(a)->ActiveChat);
  EXPECT_TRUE(ChatOf(a)->showLog);
  press(KeyCode::Return);  // nothing typed: the field just closes
  EXPECT_FALSE(box->Field->IsFocused());
  // The empty Return above closed the field, so this one opens it again and the next one sends.
  press(KeyCode::Return);
  On(a, [&] { box->Field->Type("hi all"); });
  press(KeyCode::Return);
  EXPECT_FALSE(box->Field->IsFocused());
  EXPECT_FALSE(ChatOf(a)->ActiveChat);
  // The line goes to the server and comes back to everyone, the sender included.
  Step(6);
  for (Runtime* machine : {&host, &a})
    EXPECT_EQ(ChatOf(*machine)->Log, "\n" + ChatLog::ComposeLine("Alice", "hi all")) << machine->Options().name;
  EXPECT_TRUE(box->LogText->Enabled()) << "the box shows the line";
  // Half a second more than the time the box keeps a line on show.
  StepSeconds(ChatOf(a)->ShowTextDuration + 0.5);
  EXPECT_FALSE(box->LogText->Enabled()) << "and hides it a few seconds later";
}

TEST_F(MatchTest, AChatFloodIsHeldToTheSendersRateWithOneLogLine) {
  Runtime& host = Host();
  Runtime& a = Client(host, "Alice");
  StepUntilPlaying({&host, &a});
  On(a, [&] {
    // All 21 lines leave in one frame, so no time passes in which the sender's allowance could
    // grow back, and the number that arrive is the burst size itself.
    for (int line = 0; line < 20; ++line) LocalCharacter(a)->SendChatMessage("spam " + std::to_string(line));
    LocalCharacter(a)->SendChatMessage(std::string(1000, 'x'));
  });
  Step(6);
  const std::string& log = ChatOf(a)->Log;
  EXPECT_EQ(static_cast<double>(std::count(log.begin(), log.end(), '\n')), ChatLog::kLineBurst);
  size_t drops = 0;
  // The refusals are written to the log once for the whole flood, so a sender cannot fill the
  // server's log either.
  for (const Log::Line& line : host.GetLog().Captured()) drops += line.text.find("dropped: too many") != std::string::npos;
  EXPECT_EQ(drops, 1u);

  // Time for the allowance to recover, so that the next line is judged by its length alone.
  StepSeconds(2);
  On(a, [&] { LocalCharacter(a)->SendChatMessage(std::string(1000, 'x')); });
  Step(6);
  // Everything after the last break is the newest line, still with the sender's name in front.
  // TypedText takes the name off for the comparison.
  const std::string last = ChatOf(a)->Log.substr(ChatOf(a)->Log.rfind('\n') + 1);
  EXPECT_EQ(ChatLog::TypedText(last), std::string(ChatLog::kMaxTypedLength, 'x'));
}

}  // namespace
}  // namespace morkel::test
