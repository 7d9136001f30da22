// lobby_test.cpp: the match list screen's rows, its wait for the list, the session settings screen
// and the connecting screen.
#include "game/network/connecting_event.h"
#include "game/network/connection_info.h"
#include "game/network/game_room.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

// A row is 40 units high and hangs from the top left corner, with anchors and pivot all at (0, 1).
// The expected offsets and list height in the tests below are multiples of that 40, so they change
// with it. RoomName points at the child by its name, so "Label" must stay the same in both places.
constexpr const char* kRow = R"({"name": "Row", "components": [
  {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [300, 40]},
  {"type": "GUIGameRoom", "RoomName": {"object": "Label"}}],
  "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

// Runs the lobby screens on one client machine. SetUp builds a canvas with a list on it and a
// hidden lobby screen whose loader fills that list. A test puts matches in the match book, shows
// the screen, steps frames and then reads the rows and the list's height.
class LobbyTest : public GameMachines {
 protected:
  void SetUp() override {
    client_ = &Machine("client");
    RuntimeScope scope(*client_);
    GameObject& canvas = client_->CreateGameObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    GameObject& list = client_->CreateGameObject("List", &canvas);
    listRect_ = &list.AddComponent<RectTransform>();
    // The starting height of 10 is neither what three rows give (120) nor what an empty list gives
    // (0), so a test can tell a list that is not drawn yet from one drawn empty.
    listRect_->SetSize({320, 10});
    GameObject& screen = client_->CreateGameObject("Lobby", &canvas);
    // Hidden before the loader is added, so that the list and the row template are both set by the
    // time a test shows the screen.
    screen.SetActive(false);
    loader_ = &screen.AddComponent<GUIGameRoomLoader>();
    loader_->Canvas = listRect_;
    loader_->GameRoomPrefab = client_->Templates().AddFromText("test/Row", kRow)->GetComponent<RectTransform>();
  }

  // Matches in the match book, as hosts would create them.
  void CreateMatches(const std::vector<std::pair<std::string, std::string>>& namesAndPasswords) {
    // This client is gone when the method returns, and the lobby still finds its matches
    // afterwards: they are kept by matches_, not by the client that made them.
    auto hostSide = matches_.CreateClient(0);
    for (const auto& [name, password] : namesAndPasswords)
      hostSide->CreateMatch({name, 4, true, password, "", "", 0, 0}, [](bool, const std::string&, const MatchInfo&) {});
    hostSide->Poll();
  }

  std::vector<GUIGameRoom*> Rows() {
    RuntimeScope scope(*client_);
    std::vector<GUIGameRoom*> rows;
    // Children without the row component and children no longer alive are passed over, so the
    // result counts live rows in the order they hang under the list.
    for (const auto& child : listRect_->GetGameObject().Children())
      if (auto* row = child->GetComponent<GUIGameRoom>(); row && child->IsAlive()) rows.push_back(row);
    return rows;
  }

  Runtime* client_ = nullptr;
  RectTransform* listRect_ = nullptr;
  GUIGameRoomLoader* loader_ = nullptr;
};

TEST_F(LobbyTest, ThreeMatchesMakeThreeRowsARowHeightApartAndACanvasThreeRowsHigh) {
  CreateMatches({{"Alpha", ""}, {"Beta", "pw"}, {"Gamma", ""}});
  On(*client_, [&] { loader_->GetGameObject().SetActive(true); });
  // A few frames for the list to be asked for, to arrive and to be drawn.
  Step(6);
  std::vector<GUIGameRoom*> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  On(*client_, [&] {
    for (size_t i = 0; i < rows.size(); ++i) {
      Vec2 at = rows[i]->GetComponent<RectTransform>()->AnchoredPosition();
      EXPECT_FLOAT_EQ(at.x, 5);
      // Row i starts i row heights below the top: 0, -40, -80.
      EXPECT_FLOAT_EQ(at.y, -40.0f * static_cast<float>(i));
    }
    EXPECT_EQ(rows[0]->RoomName->GetText(), "Alpha 1/4");
    // Beta is the one match created with a password, so its label alone gets the suffix. The 4 is
    // the size CreateMatches gives each match.
    EXPECT_EQ(rows[1]->RoomName->GetText(), "Beta 1/4 is Private");
    EXPECT_EQ(rows[1]->Match.name, "Beta");
    // Three rows of 40 replace the 10 set in SetUp.
    EXPECT_FLOAT_EQ(listRect_->Height(), 120);
    EXPECT_FLOAT_EQ(listRect_->Width(), 320) << "the width is kept";
    // Joining from the third row must select that row's own match, which the check after the block
    // reads from the client's network.
    rows[2]->JoinRoom();
  });
  EXPECT_EQ(NetworkOf(*client_).MatchSelected->name, "Gamma");
}

TEST_F(LobbyTest, AnEmptyListIsDrawnOnlyAfterTheTimeOut) {
  On(*client_, [&] { loader_->GetGameObject().SetActive(true); });
  Step(5);
  EXPECT_TRUE(GameOf(*client_).IsRefreshing);
  // This step and the last one bracket the time-out: about 9.5 s in, the list is untouched, and
  // about 10.5 s in, it has been drawn.
  Step(int(9.5 / kFrame));
  EXPECT_TRUE(Rows().empty());
  // There are no rows before or after the time-out, so the height is what shows whether the list
  // was drawn.
  EXPECT_FLOAT_EQ(listRect_->Height(), 10) << "not drawn yet";
  Step(int(1.0 / kFrame));
  EXPECT_TRUE(Rows().empty());
  EXPECT_FLOAT_EQ(listRect_->Height(), 0) << "drawn, empty, after the time-out";
}

TEST_F(LobbyTest, ThePortFieldChangesThePortOnlyForANumberInRange) {
  GameNetwork& network = NetworkOf(*client_);
  ConnectionInfo* info = nullptr;
  On(*client_, [&] { info = &client_->CreateGameObject("Settings").AddComponent<ConnectionInfo>(); });
  network.NetworkPort = 7777;
  // The cases run in order on the same network object. A refused text must leave the port as it
  // was, which is why "abc", "70000" and "-1" expect the 9000 set by the first case. Both ends of
  // the range, 0 and 65535, are accepted, and so are blanks around a number.
  const std::pair<const char*, int> cases[] = {{"9000", 9000}, {"abc", 9000}, {"70000", 9000}, {"-1", 9000},
                                               {" 65535 ", 65535}, {"0", 0}};
  for (const auto& [text, expected] : cases) {
    On(*client_, [&] { info->SetPort(text); });
    EXPECT_EQ(network.NetworkPort, expected) << text;
  }
}

TEST_F(LobbyTest, TheSettingsScreenShowsTheCurrentValuesWhenShown) {
  GameNetwork& network = NetworkOf(*client_);
  network.NetworkAddress = "10.0.0.7";
  network.MatchName = "Pines";
  InputField* address = nullptr;
  On(*client_, [&] {
    GameObject& screen = client_->CreateGameObject("Settings");
    // The fields are filled when the screen is shown, so both input fields have to be in place
    // before it is switched on.
    screen.SetActive(false);
    auto& info = screen.AddComponent<ConnectionInfo>();
    address = &client_->CreateGameObject("Address", &screen).AddComponent<InputField>();
    info.ServerIPText = address;
    info.ServerNameText = &client_->CreateGameObject("Name", &screen).AddComponent<InputField>();
    screen.SetActive(true);
    EXPECT_EQ(info.ServerNameText->GetText(), "Pines");
  });
  EXPECT_EQ(address->GetText(), "10.0.0.7");
}

TEST_F(LobbyTest, TheConnectingScreenSaysWhenItTimesOut) {
  ConnectingEvent* screen = nullptr;
  GameObject* spinner = nullptr;
  On(*client_, [&] {
    GameObject& object = client_->CreateGameObject("Connecting");
    object.SetActive(false);
    screen = &object.AddComponent<ConnectingEvent>();
    screen->TextInfo = &client_->CreateGameObject("Info", &object).AddComponent<Text>();
    spinner = &client_->CreateGameObject("Spinner", &object);
    // Starts switched off, so that finding it on after the screen is shown proves the screen did
    // it.
    spinner->SetActive(false);
    screen->Preloading = spinner;
    object.SetActive(true);
  });
  EXPECT_TRUE(spinner->ActiveSelf());
  EXPECT_EQ(screen->TextInfo->GetText(), "Connecting to server");
  // 9.9 s and then 0.2 s more put the two readings on either side of ten seconds.
  Step(int(9.9 / kFrame));
  EXPECT_EQ(screen->TextInfo->GetText(), "Connecting to server");
  Step(int(0.2 / kFrame));
  EXPECT_EQ(screen->TextInfo->GetText(), "Connecting Time out");
  EXPECT_FALSE(spinner->ActiveSelf());
}

}  // namespace
}  // namespace morkel::test
