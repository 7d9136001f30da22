// players_test.cpp: players in the Forest: the connector's one spawn request, spawn points, the
// identity the server takes from the connection, the refusal of a user who already plays, and the
// respawn after death.
#include "game/character/character_manager.h"
#include "game/character/character_system.h"
#include "game/network/player_connector.h"
#include "game/network/player_manager.h"
#include "game/network/player_spawner.h"
#include "game/network/spectre_camera.h"
#include "game/ui/after_dead_hud.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/physics/physics.h"
#include "tests/game/game_machines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morkel::test {
namespace {

// Runs players joining, spawning, moving and respawning over a host and its clients. Client()
// connects a machine to the host, whose connector then asks the server for a character after about
// a second. StepUntilPlaying() waits for that character. Many tests read the captured log, because
// it shows how often the server or a client did something, which the final state does not.
class PlayersTest : public GameMachines {
 protected:
  Runtime& Host() {
    Runtime& host = Machine("host");
    On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
    Step(4);
    return host;
  }
  Runtime& Client(Runtime& host, const std::string& name) {
    Runtime& client = Machine(name);
    ConnectTo(client, host);
    return client;
  }
  PlayerManager& PlayersOf(Runtime& machine) {
    RuntimeScope scope(machine);
    PlayerManager* players = Morkel::playerManager();
    EXPECT_NE(players, nullptr);
    return *players;
  }
  CharacterSystem* LocalCharacter(Runtime& machine) { return PlayersOf(machine).PlayingCharacter.Get(); }
  // This machine's own connector (every machine sees every player's), or nullptr.
  PlayerConnector* OwnConnector(Runtime& machine) {
    RuntimeScope scope(machine);
    for (PlayerConnector* connector : machine.FindObjectsOfType<PlayerConnector>())
      if (connector->IsLocalPlayer()) return connector;
    return nullptr;
  }
  // Steps until every machine given has its local character (at most `seconds`).
  void StepUntilPlaying(std::initializer_list<Runtime*> machines, double seconds = 3) {
    // Gives up quietly when the time is over, so tests that need the characters assert on them
    // afterwards.
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (std::all_of(machines.begin(), machines.end(), [&](Runtime* m) { return LocalCharacter(*m) != nullptr; }))
        return;
      Step();
    }
  }
  static size_t Count(Runtime& machine, const std::string& text) {
    size_t count = 0;
    // Counts lines holding the text, so a line that has it twice counts once.
    for (const Log::Line& line : machine.GetLog().Captured()) count += line.text.find(text) != std::string::npos;
    return count;
  }
  // The server's copy of `character` (found by its network id).
  CharacterSystem* OnHost(Runtime& host, CharacterSystem* character) {
    GameObject* copy = Net(host).FindObject(NetIdOf(&character->GetGameObject()));
    return copy ? copy->GetComponent<CharacterSystem>() : nullptr;
  }
  void Kill(Runtime& host, CharacterSystem* character) {
    // The blow lands on the server's copy, and the owner's machine learns of the death some frames
    // later. Callers step before they look at the client.
    On(host, [&] { OnHost(host, character)->ApplyDamage(255, Vec3(0, 0, 1), -1, 0); });
  }
};

TEST_F(PlayersTest, AJoiningPlayerAsksOnceAboutASecondAfterItsConnectorAppearsAndStandsAtASpawnPoint) {
  Runtime& host = Host();
  Runtime& client = Client(host, "client");
  // Minus one means not seen yet, for this and for the request's time below.
  double connectorSeen = -1;
  uint32_t connectorId = 0;
  Vec3 spawned(std::numeric_limits<float>::quiet_NaN());  // matches no spawn point until it is read
  double requested = -1;
  for (int frame = 0; frame < 150 && requested < 0; ++frame) {
    Step();
    // The search stops once the connector has been found, so the time kept is that of its first
    // appearance.
    if (PlayerConnector* connector = connectorSeen < 0 ? OwnConnector(client) : nullptr) {
      connectorSeen = client.GetClock().time;
      connectorId = connector->NetId();
    }
    // The space after the id matters: without it, looking for player 1 would also match "Spawn
    // player 12".
    if (connectorId && host.GetLog().Contains("Spawn player " + std::to_string(connectorId) + " ")) {
      requested = client.GetClock().time;
      // Read in the same frame as the request is noticed, before the character can move far. The
      // connection that is not local is the client's.
      for (NetworkConnection* connection : Net(host).Connections())
        if (!connection->IsLocal() && connection->PlayerObject()) spawned = connection->PlayerObject()->GetTransform().Position();
    }
  }
  ASSERT_GE(connectorSeen, 0);
  ASSERT_GE(requested, 0) << "no spawn request reached the server";
  // The tolerance covers the few frames between the connector asking and the server's log line
  // being seen here.
  EXPECT_NEAR(requested - connectorSeen, 1.0, 0.1);

  std::vector<Vec3> points;
  On(host, [&] {
    for (PlayerSpawner* spawner : host.FindObjectsOfType<PlayerSpawner>()) points.push_back(spawner->GetTransform().Position());
  });
  // Its motor may already have let it settle a little: the point across the ground is the spawn point's.
  EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                          [&](Vec3 p) { return std::hypot(p.x - spawned.x, p.z - spawned.z) < 1e-4f; }))
      << "spawned at " << spawned.x << " " << spawned.y << " " << spawned.z;

  // Long enough for a connector that kept asking to be caught by the count below.
  StepSeconds(3);
  EXPECT_EQ(Count(host, "Spawn player " + std::to_string(connectorId) + " "), 1u);
  CharacterSystem* character = LocalCharacter(client);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->NetID, static_cast<int32_t>(connectorId)) << "the player's id is its connector's";
  EXPECT_EQ(GameOf(client).PlayerNetID, static_cast<int32_t>(connectorId));
  // The connector is gone once the character has taken its place.
  EXPECT_EQ(OwnConnector(client), nullptr);
}

TEST_F(PlayersTest, TheServerTakesThePlayersIdFromTheConnectorAndOnlyItsOwnCharacter) {
  Runtime& host = Host();
  Runtime& client = Client(host, "client");
  Step(10);
  PlayerConnector* connector = OwnConnector(client);
  ASSERT_NE(connector, nullptr);
  uint32_t connectorId = connector->NetId();
  On(client, [&] {
    // Turns off the connector's own request, so that the commands sent below are the ones the
    // server answers.
    connector->AutoSpawn = false;
    // 999 is a made-up id and differs from the connector's own. The server has to use the id of
    // the object the command came through.
    connector->CallCommand(&PlayerConnector::CmdTellServerMyInfo, 999, std::string("Eve"), std::string(""),
                           std::string(""));
    // Three requests from the same connector, of which one may lead to a character.
    for (int again = 0; again < 3; ++again)
      connector->CallCommand(&PlayerConnector::CmdRequestSpawnPlayer, Vector3::zero, 999, GameOf(client).UserID,
                             std::string("Eve"), 0, std::string("K"), -1);
  });
  Step(10);
  EXPECT_EQ(Count(host, "Spawn player " + std::to_string(connectorId) + " "), 1u) << "one connector, one character";
  EXPECT_TRUE(host.GetLog().Contains(std::to_string(connectorId) + " has connect to the server"));
  // The false id must not show up in the server's log as a player who joined.
  EXPECT_FALSE(host.GetLog().Contains("999 has connect"));
  EXPECT_TRUE(host.GetLog().Contains("Spawn player " + std::to_string(connectorId) + " "));
  StepUntilPlaying({&host, &client});
  ASSERT_NE(LocalCharacter(client), nullptr);
  EXPECT_EQ(LocalCharacter(client)->NetID, static_cast<int32_t>(connectorId));

  // A connector reporting another player's character as its own is not believed.
  Runtime& late = Client(host, "late");
  Step(10);
  PlayerConnector* lateConnector = OwnConnector(late);
  ASSERT_NE(lateConnector, nullptr);
  On(late, [&] {
    lateConnector->AutoSpawn = false;
    // A command carries an object of the machine that sends it, so the late client looks up its
    // own copy of the host's character by network id.
    GameObject* hostsCharacter = Net(late).FindObject(NetIdOf(&LocalCharacter(host)->GetGameObject()));
    ASSERT_NE(hostsCharacter, nullptr);
    lateConnector->CallCommand(&PlayerConnector::CmdTellServerMyCharacter, hostsCharacter);
  });
  Step(5);
  EXPECT_TRUE(host.GetLog().Contains("CmdTellServerMyCharacter: the character does not belong to"));
}

TEST_F(PlayersTest, ASecondConnectionOfAPlayingUserIsTurnedAwayWithTheReason) {
  Runtime& host = Host();
  Runtime& first = Client(host, "first");
  StepUntilPlaying({&host, &first});
  ASSERT_NE(LocalCharacter(first), nullptr);
  Runtime& second = Machine("second");
  // Set before connecting, because the server refuses on this id.
  GameOf(second).UserID = GameOf(first).UserID;
  ConnectTo(second, host);
  StepSeconds(3);
  EXPECT_TRUE(second.GetLog().Contains("Connecting failed: This user is already playing in this game"));
  EXPECT_FALSE(Net(second).ClientActive());
  EXPECT_EQ(LocalCharacter(second), nullptr);
  // What remains is the host's own connection and the first client's.
  EXPECT_EQ(Net(host).Connections().size(), 2u);
  EXPECT_NE(LocalCharacter(first), nullptr) << "the playing user keeps playing";
  // Counted on the server by user id: the refused connection must not have left a second character
  // behind.
  size_t characters = 0;
  On(host, [&] {
    for (CharacterSystem* character : host.FindObjectsOfType<CharacterSystem>())
      characters += character->UserID == GameOf(first).UserID;
  });
  EXPECT_EQ(characters, 1u);
}

TEST_F(PlayersTest, FindASpawnPointTakesTheMatchingIndexOverTheListPlaceAndAnyPointForMinusOne) {
  // A machine of its own with a fixed seed, so the random draws below are the same on each run.
  Runtime machine({.name = "points", .randomSeed = 3, .captureLog = true});
  RuntimeScope scope(machine);
  auto& players = machine.CreateGameObject("Players").AddComponent<PlayerManager>();
  EXPECT_EQ(players.FindASpawnPoint(-1), Vec3(0, 0, 0)) << "no spawn points";
  std::vector<Vec3> points{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // The first point carries index 2, and the others carry none. Asking for 2 can therefore be
  // answered by index (the first point) or by place in the list (the third), and the test tells
  // the two apart.
  std::vector<int32_t> indices{2, -1, -1};
  for (size_t i = 0; i < points.size(); ++i) {
    GameObject& object = machine.CreateGameObject("Spawn");
    object.GetTransform().SetPosition(points[i]);
    object.AddComponent<PlayerSpawner>().Index = indices[i];
  }
  EXPECT_EQ(players.FindASpawnPoint(2), points[0]) << "the point whose Index is 2, though it is first in the list";
  // No point has index 1, so the number is used as a place in the list.
  EXPECT_EQ(players.FindASpawnPoint(1), points[1]);
  std::vector<bool> seen(points.size());
  for (int draw = 0; draw < 60; ++draw) {
    Vec3 point = players.FindASpawnPoint(-1);
    // -1 draws a list place; drawing place 2 ends at the point whose Index is 2.
    auto it = std::find(points.begin(), points.end(), point);
    ASSERT_NE(it, points.end());
    seen[it - points.begin()] = true;
  }
  // Places 0 and 2 both lead to the first point and place 1 to the second, so the third point is
  // never handed out.
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_FALSE(seen[2]);
}

TEST_F(PlayersTest, TheAutomaticRespawnCountsDownAndAsksOnceThenTheCharacterLivesAtASpawnPoint) {
  Runtime& host = Host();
  Runtime& client = Client(host, "client");
  StepUntilPlaying({&host, &client});
  CharacterSystem* character = LocalCharacter(client);
  ASSERT_NE(character, nullptr);
  PlayerManager& players = PlayersOf(client);
  // With these two settings the respawn comes by countdown. The test after this one covers the
  // other way, where the player has to ask.
  players.AutoRespawn = true;
  players.AskForRespawn = false;
  // Far from the spawn points, so the respawn visibly moves it.
  On(client, [&] { character->GetTransform().SetPosition(Vec3(40, 5, 40)); });
  // The client moved its own character, and these frames let the new position reach the server
  // before the blow.
  Step(10);
  Kill(host, character);
  std::vector<int> shown;
  for (int frame = 0; frame < 250; ++frame) {
    Step();
    // Checked before the timer is read, so nothing is noted once the character is back.
    if (character->IsAlive) break;
    int whole = static_cast<int>(players.respawnTimer);
    // Each whole number is noted once, when it changes. A timer running down from just under 3
    // gives 2, then 1, then 0: 2.98 is cut to 2 and 0.4 to 0.
    if (shown.empty() || shown.back() != whole) shown.push_back(whole);
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 1, 0})) << "whole seconds left, truncated";
  StepSeconds(1);
  EXPECT_TRUE(character->IsAlive);
  EXPECT_EQ(character->HP, character->HPmax);
  EXPECT_EQ(Count(client, "RPC respawn"), 1u);
  // The log's text is matched letter by letter, so it has to be spelled here as it is logged.
  EXPECT_EQ(Count(client, "Chaacter respawned ("), 1u);
  // The place it was moved to, (40, 5, 40), is about 56 units from this centre, so being within 6
  // can come only from the respawn.
  EXPECT_LT(Magnitude(character->GetTransform().Position() - Vec3(-4, 0, 6)), 6.0f) << "back among the spawn points";
}

TEST_F(PlayersTest, TheAfterDeathPanelWaitsForItsButtonAndAsksOnceHoweverOftenItIsPressed) {
  Runtime& host = Host();
  Runtime& client = Client(host, "client");
  StepUntilPlaying({&host, &client});
  CharacterSystem* character = LocalCharacter(client);
  ASSERT_NE(character, nullptr);
  PlayerHUDCanvas* hud = nullptr;
  On(client, [&] { hud = Morkel::Hud(); });
  ASSERT_NE(hud, nullptr);
  EXPECT_FALSE(hud->IsPanelOpened("Afterdead"));

  Kill(host, character);
  // Longer than the automatic countdown in the test above, so a character that is still dead shows
  // that nothing respawned it unasked.
  StepSeconds(5);
  ASSERT_FALSE(character->IsAlive);
  ASSERT_TRUE(hud->IsPanelOpened("Afterdead")) << "asked-for respawn: the panel stays until pressed";
  AfterDeadHUD* panel = nullptr;
  On(client, [&] { panel = client.FindObjectOfType<AfterDeadHUD>(); });
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->SpawnButton);
  EXPECT_TRUE(panel->SpawnButton->ActiveSelf());
  // No countdown is shown when the player has to press the button.
  EXPECT_EQ(panel->SpawnText->GetText(), "");
  EXPECT_EQ(Count(client, "RPC respawn"), 0u);

  // Three requests in one frame, before any answer can come back. The third bypasses the panel and
  // goes to the player manager, so the guard has to hold for both ways in.
  On(client, [&] {
    panel->ReSpawn();
    panel->ReSpawn();
    PlayersOf(client).Respawn(-1);
  });
  StepSeconds(1);
  EXPECT_TRUE(character->IsAlive);
  EXPECT_EQ(Count(client, "RPC respawn"), 1u);
  EXPECT_FALSE(hud->IsPanelOpened("Afterdead"));

  // Living again clears the guard: the next death asks again.
  Kill(host, character);
  StepSeconds(1);
  ASSERT_FALSE(character->IsAlive);
  On(client, [&] { panel->ReSpawn(); });
  StepSeconds(1);
  EXPECT_TRUE(character->IsAlive);
  // The count covers the whole test: one respawn after each death.
  EXPECT_EQ(Count(client, "RPC respawn"), 2u);
}

TEST_F(PlayersTest, EachClientWalksItsOwnCharacterAndEveryoneSeesItMove) {
  Runtime& host = Host();
  Runtime& first = Client(host, "first");
  Runtime& second = Client(host, "second");
  StepUntilPlaying({&host, &first, &second});
  std::vector<Runtime*> machines{&host, &first, &second};
  for (Runtime* machine : machines) ASSERT_NE(LocalCharacter(*machine), nullptr) << machine->Options().name;
  StepSeconds(1);  // everyone settles on the ground

  // Where every machine sees the two clients' characters now.
  auto seen = [&](Runtime& machine, Runtime& owner) {
    GameObject* copy = Net(machine).FindObject(NetIdOf(&LocalCharacter(owner)->GetGameObject()));
    return copy ? copy->GetTransform().Position() : Vec3(1e9f);
  };
  // Six positions: the first client's character as seen by host, first and second, then the second
  // client's in the same order. The loop with index below must run in this order too.
  std::vector<Vec3> before;
  for (Runtime* owner : {&first, &second})
    for (Runtime* machine : machines) before.push_back(seen(*machine, *owner));

  // The first walks forward, the second strafes right, both through the keys' axes.
  first.GetInput().SetAxisOverride("Vertical", 1);
  second.GetInput().SetAxisOverride("Horizontal", 1);
  StepSeconds(2);
  first.GetInput().SetAxisOverride("Vertical", 0);
  second.GetInput().SetAxisOverride("Horizontal", 0);
  StepSeconds(1);  // the last updates arrive and the copies catch up

  size_t index = 0;
  for (Runtime* owner : {&first, &second}) {
    Vec3 ownPosition = LocalCharacter(*owner)->GetTransform().Position();
    for (Runtime* machine : machines) {
      SCOPED_TRACE(owner->Options().name + " seen by " + machine->Options().name);
      Vec3 start = before[index++];
      Vec3 now = seen(*machine, *owner);
      Vec3 moved = now - start;
      // Height is ignored, so settling on the ground does not count as walking.
      EXPECT_GT(std::hypot(moved.x, moved.z), 1.0f) << "it walked for two seconds";
      EXPECT_LT(std::hypot(now.x - ownPosition.x, now.z - ownPosition.z), 0.05f) << "every copy ends where it stands";
    }
  }
  // The first went along its forward (+z at spawn), the second along its right (+x).
  EXPECT_GT(LocalCharacter(first)->GetTransform().Position().z - before[0].z, 1.0f);
  // before[3] is the second client's character as the host saw it at the start.
  EXPECT_GT(LocalCharacter(second)->GetTransform().Position().x - before[3].x, 1.0f);
  // The host's own character stayed.
  Vec3 hostStill = LocalCharacter(host)->GetTransform().Position();
  // Measured over half a second after the walking has ended.
  StepSeconds(0.5);
  EXPECT_LT(Magnitude(LocalCharacter(host)->GetTransform().Position() - hostStill), 0.01f);
}

TEST_F(PlayersTest, TheSpectatorCameraStandsOffTheBodyAndTurnsTowardsItByASphericalBlend) {
  Runtime machine({.name = "spectator", .captureLog = true});
  RuntimeScope scope(machine);
  GameObject& body = machine.CreateGameObject("Body");
  body.GetTransform().SetPosition(Vec3(10, 0, 10));
  GameObject& cameraObject = machine.CreateGameObject("Spectator");
  auto& spectre = cameraObject.AddComponent<SpectreCamera>();
  // A frame without a target comes first, to show that the camera neither moves nor claims to be
  // looking at anything.
  machine.Step(kFrame);
  EXPECT_FALSE(spectre.lookAtSomething);
  EXPECT_EQ(cameraObject.GetTransform().Position(), Vec3(0, 0, 0)) << "nothing to look at: it stays";

  spectre.LookingAtObject(&body);
  Quat start = cameraObject.GetTransform().Rotation();
  machine.Step(kFrame);
  EXPECT_TRUE(spectre.lookAtSomething);
  // The body's place plus an offset of (0, 2, 3).
  EXPECT_EQ(cameraObject.GetTransform().Position(), Vec3(10, 2, 13));
  // One frame turns a fifth of the way (deltaTime x 10) from where it looked towards the body.
  Quat target = LookRotation(Vec3(10, 0, 10) - Vec3(0, 0, 0));
  Quat expected = Slerp(start, target, static_cast<float>(kFrame * SpectreCamera::kTurnRate));
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped.
  EXPECT_GT(std::fabs(glm::dot(cameraObject.GetTransform().Rotation(), expected)), 0.9999f);
  // Each frame leaves four fifths of the remaining turn, so after 200 frames practically nothing
  // is left of it.
  for (int frame = 0; frame < 200; ++frame) machine.Step(kFrame);
  Vec3 forward = cameraObject.GetTransform().Forward();
  Vec3 wanted = Normalized(Vec3(10, 0, 10) - cameraObject.GetTransform().Position());
  EXPECT_GT(glm::dot(forward, wanted), 0.999f) << "it ends looking at the body";
}

TEST_F(PlayersTest, AConnectorOutsideASessionAsksForNothing) {
  Runtime machine({.name = "alone", .captureLog = true});
  RuntimeScope scope(machine);
  GameObject& object = machine.CreateGameObject("Connector");
  object.AddComponent<NetworkIdentity>();
  auto& connector = object.AddComponent<PlayerConnector>();
  // Well past the second after which a connector in a session makes its request.
  for (int frame = 0; frame < 100; ++frame) machine.Step(kFrame);
  // The id keeps its unset value, because there is no session to give it one.
  EXPECT_EQ(connector.ConnectID, -1);
  EXPECT_TRUE(object.IsLive()) << "no spawn request was made, so it is still here";
  EXPECT_FALSE(machine.GetLog().Contains("called on server"));
}

TEST_F(PlayersTest, TheFiveCharacterModelsAreSpawnableAndTheChoiceStaysInTheCatalogue) {
  Runtime& host = Host();
  CharacterManager* characters = nullptr;
  On(host, [&] { characters = Morkel::characterManager(); });
  ASSERT_NE(characters, nullptr);
  std::vector<std::string> names;
  for (const CharacterPreset& preset : characters->CharacterPresets) {
    names.push_back(preset.Name);
    ASSERT_TRUE(preset.CharacterPrefab);
    // A model that is not registered under its template id could be chosen but not spawned over
    // the network.
    EXPECT_TRUE(Net(host).IsSpawnable(preset.CharacterPrefab->TemplateId())) << preset.Name;
  }
  // The order is part of the check, since a player's choice is stored as an index into this list.
  EXPECT_EQ(names, (std::vector<std::string>{"Policeman", "Farmer", "Salaryman", "Nu New", "Doctor"}));
  // Choices outside the list are moved to its nearest end: with five models 9 becomes 4, and -2
  // becomes 0.
  for (auto [asked, kept] : std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {9, 4}, {-2, 0}}) {
    characters->SelectCharacterIndex(asked);
    EXPECT_EQ(characters->CharacterIndex, kept) << asked;
    // The index and the selected model have to change together.
    EXPECT_EQ(characters->CharacterSelected.Get(), characters->CharacterPresets[kept].CharacterPrefab.Get());
  }
}

TEST_F(PlayersTest, ASpawnersPointIsAWholeUnitOfItsBoxOnTheGroundBelow) {
  Runtime machine({.name = "ground", .randomSeed = 5, .captureLog = true});
  RuntimeScope scope(machine);
  GameObject& ground = machine.CreateGameObject("Ground");
  // The box is one unit high and centred half a unit down, so its top lies at height 0.
  ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
  ground.AddComponent<BoxCollider>().SetSize(Vec3(100, 1, 100));
  GameObject& area = machine.CreateGameObject("Spawn");
  area.GetTransform().SetPosition(Vec3(10, 5, 20));
  // Half of 5 is 2.5, cut to 2, and half of 2.9 is 1.45, cut to 1. Around (10, 20) that gives x
  // from 8 up to 12 and z from 19 up to 21.
  area.GetTransform().SetLocalScale(Vec3(5, 1, 2.9f));  // halves 2 and 1, truncated
  auto& spawner = area.AddComponent<PlayerSpawner>();
  machine.Step(kFrame);
  for (int draw = 0; draw < 40; ++draw) {
    Vec3 point = spawner.SpawnPoint();
    // Points fall on whole units away from the centre and the upper end is left out, so x is 8, 9,
    // 10 or 11 and z is 19 or 20.
    EXPECT_FLOAT_EQ(point.x, std::round(point.x));
    EXPECT_GE(point.x, 8.0f);
    EXPECT_LT(point.x, 12.0f);
    EXPECT_GE(point.z, 19.0f);
    EXPECT_LT(point.z, 21.0f);
    EXPECT_NEAR(point.y, 1.0f, 1e-3f) << "the ground's top plus the default offset";
  }
  // The ground reaches 50 units from the origin in x and z, so at 500 there is nothing underneath.
  EXPECT_EQ(spawner.DetectGround(Vec3(500, 5, 500)), Vec3(500, 5, 500)) << "no ground below: unchanged";
}

}  // namespace
}  // namespace morkel::test
