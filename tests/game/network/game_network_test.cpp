// game_network_test.cpp: the four session types, the match list and its answers, private matches,
// and the one session object, with machines on an in-memory network and match book.
#include "game/network/network_sync_object.h"
#include "game/network/popup.h"
#include "runtime/ui/widgets.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

// Drives whole sessions between machines that share one in-memory network and match book, and
// checks them through their logs, connections and scenes. A test acts on a machine inside On() and
// then steps, because answers from the match book and the network arrive in later steps. The
// fixture's Host() covers the common opening: create a machine, start a game of the given type and
// step until it serves. The later tests follow a private match from the list through the password
// prompt to a refused and then an accepted join. The last one needs no second machine and checks
// how the prompt is wired in scene content.
class GameNetworkTest : public GameMachines {
 protected:
  // A host of `level` of the given type, stepped until its server runs (an online host needs the
  // match book's answer first).
  Runtime& Host(MorkelGameType type, const std::string& name = "host") {
    Runtime& host = Machine(name);
    On(host, [&] { GameOf(host).StartGame("Forest", type); });
    Step(4);
    return host;
  }
};

TEST_F(GameNetworkTest, HostingOnTheLocalNetworkStartsAtOnceAndNeverAsksTheMatchBook) {
  Runtime& host = Host(MorkelGameType::HostLan);
  EXPECT_TRUE(Logged(host, "Host Game"));
  EXPECT_TRUE(Logged(host, "Host game Max8"));
  EXPECT_TRUE(Net(host).IsHost());
  EXPECT_EQ(host.ActiveSceneName(), "Forest");
  // The book is shared by the machines of a test, so an entry made by this host would be visible
  // here.
  EXPECT_TRUE(matches_.Matches().empty());
}

TEST_F(GameNetworkTest, HostingOnlineStartsTheHostOnlyAfterTheMatchIsCreated) {
  Runtime& host = Machine("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostOnline); });
  // Checked before any step: StartGame has sent its request, but the match book has not answered
  // yet.
  EXPECT_FALSE(Net(host).ServerActive());
  Step(4);
  EXPECT_TRUE(Logged(host, "Create match succeeded 1 port:"));
  EXPECT_TRUE(Net(host).IsHost());
  ASSERT_EQ(matches_.Matches().size(), 1u);
  // The test sets no name, so this is the one a match gets by default.
  EXPECT_EQ(matches_.Matches().begin()->second.snapshot.name, "Morkel");
}

TEST_F(GameNetworkTest, ASinglePlayerHostTakesItsOwnClientOnlyOnLoopback) {
  Runtime& host = Host(MorkelGameType::Single);
  EXPECT_TRUE(Logged(host, "Single Player Game"));
  ASSERT_TRUE(Net(host).IsHost());
  // The host's own client takes up this single connection, which leaves none for anybody else.
  EXPECT_EQ(Net(host).MaxConnections(), 1);
  EXPECT_EQ(NetworkOf(host).ServerBindAddress, "127.0.0.1");

  Runtime& client = Machine("client");
  GameNetwork& joiner = NetworkOf(client);
  // The joiner gets the right address and the real port, so it does reach the server. What keeps
  // it out is the connection limit and not a wrong target.
  joiner.NetworkAddress = "127.0.0.1";
  joiner.NetworkPort = Net(host).ServerPort();
  On(client, [&] { GameOf(client).StartGame("", MorkelGameType::Connect); });
  Step(10);
  EXPECT_TRUE(Logged(client, "Connecting to IP : 127.0.0.1"));
  // The count is taken after ten steps, the same number that lets a client join in the other
  // tests.
  EXPECT_EQ(Net(host).Connections().size(), 1u) << "only the host's own client";
  EXPECT_FALSE(Net(client).ClientConnected());
}

TEST_F(GameNetworkTest, ClientsJoinByAddressAndOneSessionObjectServesEveryone) {
  Runtime& host = Host(MorkelGameType::HostLan);
  std::vector<Runtime*> clients;
  for (const char* name : {"first", "second"}) {
    // The second client joins when the first is already in the game, so it also meets a session
    // object that has been in use.
    Runtime& client = Machine(name);
    ConnectTo(client, host);
    Step(10);
    clients.push_back(&client);
  }
  // The line is logged once for each client the server takes in: 1 + 2 = 3.
  EXPECT_EQ(host.GetLog().Count("Server is Initialized!"), 3u) << "the host's own client and two more";
  On(host, [&] { EXPECT_EQ(host.FindObjectsOfType<NetworkSyncObject>().size(), 1u); });
  for (Runtime* client : clients) {
    EXPECT_EQ(client->ActiveSceneName(), "Forest");
    On(*client, [&] {
      NetworkSyncObject* session = Morkel::NetworkObject();
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(Morkel::Slots().NetworkGameplay.Get(), session) << "it registered itself when created";
      // Each machine holds a single copy of its own; a second one would mean that a join had
      // created another session object.
      EXPECT_EQ(client->FindObjectsOfType<NetworkSyncObject>().size(), 1u);
    });
  }
}

TEST_F(GameNetworkTest, StartGameStoresTheUserNameAfterTheSessionCall) {
  Runtime& host = Machine("host");
  On(host, [&] {
    GameOf(host).UserName = "Ann";
    GameOf(host).StartGame("Forest", MorkelGameType::HostLan);
    // Read in the same block as StartGame, so the name is stored during the call and needs no
    // step.
    EXPECT_EQ(host.Prefs().GetString("user_name"), "Ann");
  });
}

TEST_F(GameNetworkTest, TheMatchListAnswersAreLogged) {
  // An online host is needed here, because a local one never enters the match book and the list
  // would be empty.
  Runtime& host = Host(MorkelGameType::HostOnline);
  Runtime& client = Machine("client");
  On(client, [&] { GameOf(client).Refresh(); });
  // Set by the request itself, before an answer can arrive. The answer with one match clears it.
  EXPECT_TRUE(GameOf(client).IsRefreshing);
  Step(3);
  EXPECT_TRUE(Logged(client, "Server lists "));
  // One of eight places is taken by the host's own client, and without a password the match is
  // listed as not private.
  EXPECT_TRUE(Logged(client, "Game Morkel 1/8 (Private)False"));
  EXPECT_FALSE(GameOf(client).IsRefreshing);
  ASSERT_TRUE(NetworkOf(client).MatchListResponse);
  EXPECT_EQ(NetworkOf(client).MatchListResponse->size(), 1u);
  (void)host;

  // The filter fits no match name, so the same book that gave one match before now answers with an
  // empty list.
  NetworkOf(client).HostNameFillter = "nothing like it";
  On(client, [&] { GameOf(client).Refresh(); });
  Step(3);
  EXPECT_TRUE(Logged(client, "No matches in requested room!"));
  EXPECT_TRUE(GameOf(client).IsRefreshing) << "an empty answer leaves it set";
}

TEST_F(GameNetworkTest, APrivateMatchAsksForItsPasswordAndAWrongOneShowsConnectingFailed) {
  Runtime& host = Machine("host");
  // Set before StartGame so that the match is created with it; this is what marks it private in
  // the list.
  NetworkOf(host).HostPassword = "letmein";
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostOnline); });
  Step(4);
  ASSERT_TRUE(Net(host).IsHost());

  Runtime& client = Machine("client");
  // The menu's prompts, as the main menu scene holds them.
  Popup* popup = nullptr;
  // Built by hand, since no menu scene is loaded on this machine. popup is kept outside the lambda
  // because the later blocks and checks use it too.
  On(client, [&] {
    GameObject& prompts = client.CreateGameObject("Prompts");
    popup = &prompts.AddComponent<Popup>();
    GameObject& message = client.CreateGameObject("Message", &prompts);
    GameObject& password = client.CreateGameObject("Password", &prompts);
    popup->PopupObject = &message;
    popup->PopupPasswordObject = &password.AddComponent<PopUpPassword>();
    NetworkOf(client).FindInternetMatch();
  });
  Step(3);
  ASSERT_TRUE(NetworkOf(client).MatchListResponse && !NetworkOf(client).MatchListResponse->empty());
  // Copied out of the response, as the same match is selected again for the second attempt.
  MatchSnapshot match = NetworkOf(client).MatchListResponse->front();
  EXPECT_TRUE(match.isPrivate);

  On(client, [&] {
    NetworkOf(client).GameSelected(match);
    // The level name is empty because a joining client takes its scene from the host, as the last
    // check of this test confirms.
    GameOf(client).StartGame("", MorkelGameType::Connect);
  });
  EXPECT_TRUE(Logged(client, "Is private "));
  EXPECT_TRUE(Logged(client, "Need password"));
  EXPECT_TRUE(Logged(client, "Showpassword"));
  // No step lies between StartGame and this check: the prompt opens within the call, and no join
  // has been sent yet.
  EXPECT_TRUE(popup->PopupPasswordObject->GetGameObject().ActiveSelf());

  On(client, [&] {
    // The password has to be set before Ok(), which runs the waiting join with whatever was typed.
    popup->PopupPasswordObject->SetPassword("guess");
    popup->PopupPasswordObject->Ok();
  });
  Step(3);
  EXPECT_TRUE(Logged(client, "Connecting success False"));
  EXPECT_TRUE(popup->Message().starts_with("Connecting failed: ")) << "the popup says why: " << popup->Message();
  // Longer than the bare prefix, so a reason does follow the colon.
  EXPECT_GT(popup->Message().size(), std::string("Connecting failed: ").size());
  EXPECT_EQ(NetworkOf(client).Failure(), SessionFailure::JoinRefused);
  // The refusal comes from the match book, before a network client has been started.
  EXPECT_FALSE(Net(client).ClientActive());

  On(client, [&] {
    popup->Option2();  // the failure popup's cancel disconnects
    // The second attempt goes through selection and prompt again from the start and does not reuse
    // anything from the failed one.
    NetworkOf(client).GameSelected(match);
    GameOf(client).StartGame("", MorkelGameType::Connect);
    // Can follow at once in the same block, because StartGame has already opened the prompt.
    popup->PopupPasswordObject->SetPassword("letmein");
    popup->PopupPasswordObject->Ok();
  });
  // More steps than for the refusal, since an accepted join goes on to connect and to load the
  // host's level.
  Step(10);
  EXPECT_TRUE(Logged(client, "Connecting success True"));
  EXPECT_TRUE(Logged(client, "Connected!"));
  EXPECT_TRUE(Net(client).ClientConnected());
  EXPECT_EQ(client.ActiveSceneName(), "Forest");
}

TEST_F(GameNetworkTest, CancellingThePasswordPromptForgetsTheMatch) {
  Runtime& client = Machine("client");
  Popup* popup = nullptr;
  On(client, [&] {
    GameObject& prompts = client.CreateGameObject("Prompts");
    popup = &prompts.AddComponent<Popup>();
    // PopupObject stays unset, because this path shows the password prompt and no message.
    popup->PopupPasswordObject = &client.CreateGameObject("Password", &prompts).AddComponent<PopUpPassword>();
    // A snapshot made by hand is enough: JoinGame stops at the prompt, so the match need not exist
    // in the book.
    NetworkOf(client).GameSelected({7, "Locked", 1, 4, true});
    NetworkOf(client).JoinGame();
    popup->PopupPasswordObject->Close();
  });
  // Forgetting the selection matters because a later join would otherwise still aim at the match
  // the player backed out of.
  EXPECT_FALSE(NetworkOf(client).MatchSelected.has_value());
  EXPECT_FALSE(popup->PopupPasswordObject->GetGameObject().ActiveSelf());
}

// The menu's prompts as content authors them: the password field reaches the prompt by message name.
TEST(PopUpPassword, APasswordFieldAuthoredInContentFillsThePromptAndOkRunsTheAction) {
  Runtime runtime({.name = "menu", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  // The Popup names its prompt by object path, and the field's onValueChanged sends SetPassword to
  // that same object. Renaming Canvas or Password breaks both links.
  ASSERT_TRUE(runtime.LoadSceneFromText("mainmenu", R"({"objects": [
    {"name": "Prompts", "components": [{"type": "Popup", "PopupPasswordObject": {"object": "Canvas/Password"}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Password", "components": [{"type": "PopUpPassword"}], "children": [
        {"name": "Field", "components": [{"type": "InputField", "onValueChanged": [
          {"target": {"object": "Canvas/Password"}, "message": "SetPassword"}]}]}]}]}]})"));
  runtime.Step(1.0 / 60);
  auto* popup = runtime.FindObjectOfType<Popup>();
  ASSERT_TRUE(popup && popup->PopupPasswordObject);
  EXPECT_FALSE(popup->PopupPasswordObject->GetGameObject().ActiveSelf()) << "hidden until asked";
  // Captured by reference and declared before the callback, so it outlives it; it is filled when
  // the action runs and not when the prompt opens.
  std::string sent;
  popup->AskingPassword("", [&] { sent = popup->TypedPassword(); }, nullptr);
  auto* field = popup->PopupPasswordObject->GetGameObject().GetComponentInChildren<InputField>();
  ASSERT_NE(field, nullptr);
  // Goes through the field and not through SetPassword directly, so the check after it covers the
  // message wiring of the scene.
  field->SetText("letmein");
  EXPECT_EQ(popup->TypedPassword(), "letmein");
  // Runs the action given to AskingPassword, which reads the typed password at that moment.
  popup->PopupPasswordObject->Ok();
  EXPECT_EQ(sent, "letmein");
}

}  // namespace
}  // namespace morkel::test
