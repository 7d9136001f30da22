// game_network.cpp: hosting, joining, the match list and the server's spawn helpers.
#include "game/network/game_network.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_backpack.h"
#include "game/items/item_data.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "game/network/popup.h"
#include "runtime/math/number_text.h"

namespace morkel {

// Hosts, finds, joins and ends sessions, either directly by address or through a matchmaker, and
// spawns objects for the server. Matchmaker requests continue in callbacks: HostGame in
// OnMatchCreate, JoinSelectedMatch in OnMatchJoined and FindInternetMatch in OnMatchList.
// MatchSelected decides whether JoinGame goes to a match or to the plain address. Failed hosting,
// joining and lost connections end in Fail, which records the reason and shows it, while the spawn
// requests for objects share SpawnCopy.
MORKEL_REGISTER_COMPONENT(GameNetwork);

void GameNetwork::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("NetworkSyncObject", NetworkSyncObject);
  v.Field("HostPassword", HostPassword);
  v.Field("HostNameFillter", HostNameFillter);
  v.Field("RelayListenPort", RelayListenPort);
  v.Field("Dedicated", Dedicated);
}

void GameNetwork::Awake() {
  Base::Awake();
  // HostGameSolo overwrites ServerBindAddress, so the configured address is kept here for HostGame
  // to restore.
  lanBindAddress_ = ServerBindAddress;
}

bool GameNetwork::StartHosting() { return Dedicated ? StartDedicatedHost() : StartHost(); }

bool GameNetwork::StartHosting(const MatchInfo& match) {
  return Dedicated ? StartDedicatedHost(match) : StartHost(match);
}

void GameNetwork::HostGame(const std::string& levelname, bool online) {
  OnlineScene = levelname;
  // Hosting drops an earlier selection, so a later JoinGame or failure message does not refer to
  // that match.
  MatchSelected.reset();
  // Undoes the loopback address an earlier solo game may have left, with which other machines
  // could not reach this host.
  ServerBindAddress = lanBindAddress_;
  if (online) {
    // An online game does not start hosting here: OnMatchCreate does so once the matchmaker has
    // accepted the match.
    StartMatchMaker();
    if (Matchmaker* matchmaker = MatchMaker())
      matchmaker->CreateMatch({MatchName, MaxConnections, true, HostPassword, "", "", 0, 0, Dedicated},
                              [this](bool success, const std::string& info, const MatchInfo& match) {
                                OnMatchCreate(success, info, match);
                              });
  } else if (!StartHosting()) {
    Fail(SessionFailure::CannotListen, "cannot listen on port " + std::to_string(NetworkPort) +
                                           " (is another host running there?)");
  }
  LogInfo("Host game Max" + std::to_string(MaxConnections));
}

void GameNetwork::HostGameSolo(const std::string& levelname) {
  OnlineScene = levelname;
  MatchSelected.reset();
  // Alone means alone: one connection (the host's own client) on this machine's loopback only.
  ServerBindAddress = "127.0.0.1";
  // StartHost is called directly rather than through StartHosting, so a solo game ignores the
  // Dedicated setting.
  if (!StartHost(ConnectionConfig{}, 1))
    Fail(SessionFailure::CannotListen, "cannot listen on port " + std::to_string(NetworkPort) + " of 127.0.0.1");
}

void GameNetwork::JoinGame() {
  // Cleared for each attempt, so that OnClientDisconnect can tell a host that was never reached
  // from one that was lost.
  clientConnected_ = false;
  if (!MatchSelected) {
    StartClient();
    LogInfo("Connecting to IP : " + NetworkAddress);
    return;
  }
  if (MatchSelected->isPrivate) {
    LogInfo("Need password");
    if (Popup* popup = FindObjectOfType<Popup>()) {
      // The answers arrive later, when the popup may be gone, so the callbacks hold a Ref and look
      // it up again instead of keeping the pointer.
      Ref<Popup> popupRef(popup);
      popup->AskingPassword(
          "need password ",
          [this, popupRef] {
            Popup* prompt = popupRef.Get();
            // If the popup has gone by then, the join is still tried, with an empty password.
            std::string password = prompt ? prompt->TypedPassword() : "";
            if (prompt) prompt->HidePassword();
            JoinSelectedMatch(password);
          },
          [this, popupRef] {
            Disconnect();
            MatchSelected.reset();
            if (Popup* prompt = popupRef.Get()) prompt->HidePassword();
          });
    }
    LogInfo("Connecting to matchMaker");
    return;
  }
  JoinSelectedMatch("");
  LogInfo("Connecting to matchMaker");
}

void GameNetwork::JoinSelectedMatch(const std::string& password) {
  // The selection may have been cleared between the password prompt and its answer.
  if (!MatchSelected) return;
  StartMatchMaker();
  if (Matchmaker* matchmaker = MatchMaker())
    matchmaker->JoinMatch({MatchSelected->networkId, password, "", "", 0, 0},
                          [this](bool success, const std::string& info, const MatchInfo& match) {
                            OnMatchJoined(success, info, match);
                          });
}

void GameNetwork::Disconnect() {
  MatchSelected.reset();
  StopHost();
}

void GameNetwork::FindInternetMatch() {
  // The old list is dropped before asking, so an absent list means that no answer has come yet or
  // that the request failed.
  MatchListResponse.reset();
  StartMatchMaker();
  if (Matchmaker* matchmaker = MatchMaker())
    matchmaker->ListMatches({0, 50, HostNameFillter, false, 0, 0},
                            [this](bool success, const std::string& info, const std::vector<MatchSnapshot>& list) {
                              OnMatchList(success, info, list);
                            });
}

void GameNetwork::GetStartMatchMaker(bool active) {
  if (active) StartMatchMaker();
  else StopMatchMaker();
}

// Only remembers the choice; JoinGame acts on it. The selection is held apart from the match list,
// which the next search clears.
void GameNetwork::GameSelected(const MatchSnapshot& match) {
  LogInfo("Select Game");
  MatchSelected = match;
  if (match.isPrivate) LogInfo("Is private ");
}

void GameNetwork::OnMatchCreate(bool success, const std::string& extendedInfo, const MatchInfo& matchInfo) {
  if (!success) {
    LogError("Create match failed! Please check Multiplayer setting on Window > Service");
    Fail(SessionFailure::RelayRefused, "the relay refused the match: " + extendedInfo);
    return;
  }
  LogInfo("Create match succeeded " + std::to_string(matchInfo.networkId) + " port:" + std::to_string(matchInfo.port) +
          " domain:" + std::to_string(matchInfo.domain));
  ListenRelay(matchInfo, RelayListenPort);
  if (!StartHosting(matchInfo))
    Fail(SessionFailure::CannotListen, "cannot listen on port " + std::to_string(NetworkPort) +
                                           " (is another host running there?)");
}

void GameNetwork::OnMatchList(bool success, const std::string&, const std::vector<MatchSnapshot>& matchList) {
  // Failed answers count too, so a change in the number shows that an answer came even when the
  // list is the same as before or absent.
  ++matchListAnswers_;
  if (!success) {
    MatchListResponse.reset();
    LogError("Couldn't connect to match maker");
    return;
  }
  // An empty list is stored as well: present but empty means the matchmaker answered that there
  // are no matches, unlike an absent list.
  MatchListResponse = matchList;
  if (matchList.empty()) {
    LogInfo("No matches in requested room!");
    return;
  }
  LogInfo("Server lists ");
  for (const MatchSnapshot& match : matchList)
    LogInfo("Game " + match.name + " " + std::to_string(match.currentSize) + "/" + std::to_string(match.maxSize) +
            " (Private)" + FormatBool(match.isPrivate));
}

void GameNetwork::OnMatchJoined(bool success, const std::string& extendedInfo, const MatchInfo& matchInfo) {
  LogInfo("Connecting success " + FormatBool(success) + " " + extendedInfo + " " + matchInfo.Text());
  // Success means the matchmaker accepted the join; the connection to the host is only started
  // here, and clientConnected_ stays false until OnClientConnect.
  if (success) {
    StartClient(matchInfo);
    LogInfo("Connected!");
    return;
  }
  // The kind of failure is read from the message text: "Couldn't reach" anywhere in it gives
  // RelaySilent, any other text JoinRefused. Rewording that message where it is produced would
  // change the result.
  bool silent = extendedInfo.find("Couldn't reach") != std::string::npos;
  Fail(silent ? SessionFailure::RelaySilent : SessionFailure::JoinRefused, "Connecting failed: " + extendedInfo);
}

void GameNetwork::OnClientConnect(NetworkConnection& connection) {
  clientConnected_ = true;
  Base::OnClientConnect(connection);
}

void GameNetwork::OnClientDisconnect(NetworkConnection& connection) {
  // The reason, the server state and the connected flag are taken before the base handler runs, so
  // the checks below judge the state at the moment of the disconnect.
  std::string reason = GetNetwork().RefusalReason();
  bool hostHere = GetNetwork().ServerActive();
  bool wasConnected = clientConnected_;
  clientConnected_ = false;
  Base::OnClientDisconnect(connection);
  if (!reason.empty()) {
    Fail(SessionFailure::JoinRefused, "Connecting failed: " + reason);
    return;
  }
  // With the server on this machine the client was the host's own, so its end is not reported as a
  // lost host. A stated refusal is reported before this test.
  if (hostHere) return;
  std::string where = MatchSelected ? "the match \"" + MatchSelected->name + "\""
                                    : "the host at " + NetworkAddress + ":" + std::to_string(NetworkPort);
  if (wasConnected) Fail(SessionFailure::HostLost, "lost the connection to " + where);
  else Fail(SessionFailure::HostUnreachable, "cannot reach " + where);
}

void GameNetwork::Fail(SessionFailure failure, const std::string& reason) {
  LogError(reason);
  // The failure is stored before the popup is looked for, so it can be read even when the scene
  // has none. With a popup, the session is ended only by the answer that runs the callback.
  failure_ = failure;
  failureReason_ = reason;
  if (Popup* popup = FindObjectOfType<Popup>())
    popup->Asking(reason, nullptr, [this] {
      failureAcknowledged_ = true;
      Disconnect();
    });
}

void GameNetwork::OnServerReady(NetworkConnection& connection) {
  Network& network = GetNetwork();
  if (network.ServerActive()) {
    LogInfo("Server is Initialized!");
    // The first connection to become ready brings the sync object into being; later ones find it
    // through Morkel::NetworkObject and spawn no second one. It is spawned before the base handler
    // deals with the connection.
    if (GameObject* original = NetworkSyncObject.Get(); original && !Morkel::NetworkObject())
      RequestSpawnObject(original, Vector3::zero, Identity());
  }
  Base::OnServerReady(connection);
}

void GameNetwork::OnServerDisconnect(NetworkConnection& connection) {
  // The leaving player's name is read before the base handler deals with the connection and its
  // player.
  if (GameObject* player = connection.PlayerObject())
    if (CharacterSystem* character = player->GetComponent<CharacterSystem>(); character && !character->UserName.empty())
      LogInfo(character->UserName + " left");
  Base::OnServerDisconnect(connection);
}

// The order is copy, prepare, spawn: what `prepare` sets is already in place when the object is
// spawned on the network. If the spawn fails the copy is destroyed, so no object stays behind on
// the server alone. Callers get nullptr for a missing original, an inactive server or a failed
// spawn.
GameObject* GameNetwork::SpawnCopy(GameObject* gameobj, Vec3 position, Quat rotation,
                                   const std::function<void(GameObject&)>& prepare) {
  Network& network = GetNetwork();
  if (!gameobj || !network.ServerActive()) return nullptr;
  Runtime& runtime = *GetGameObject().GetRuntime();
  GameObject& copy = runtime.Instantiate(*gameobj, position, rotation);
  if (prepare) prepare(copy);
  if (!network.Spawn(copy)) {
    runtime.Destroy(&copy);
    return nullptr;
  }
  return &copy;
}

GameObject* GameNetwork::RequestSpawnObject(GameObject* gameobj, Vec3 position, Quat rotation) {
  return SpawnCopy(gameobj, position, rotation, nullptr);
}

GameObject* GameNetwork::RequestSpawnObject(GameObject* gameobj, Vec3 position, Quat rotation,
                                            const std::function<void(GameObject&)>& prepare) {
  return SpawnCopy(gameobj, position, rotation, prepare);
}

GameObject* GameNetwork::RequestSpawnItem(GameObject* gameobj, int numtag, int num, Vec3 position, Quat rotation) {
  // Capturing by reference is sound because SpawnCopy runs the function before it returns and does
  // not keep it. An object without ItemData is still spawned, just without the tag and number.
  return SpawnCopy(gameobj, position, rotation, [&](GameObject& copy) {
    if (ItemData* item = copy.GetComponent<ItemData>()) item->SetupDrop(numtag, num);
  });
}

GameObject* GameNetwork::RequestSpawnBackpack(GameObject* gameobj, const std::string& backpackdata, Vec3 position,
                                              Quat rotation) {
  return SpawnCopy(gameobj, position, rotation, [&](GameObject& copy) {
    // The contents are set before the spawn, so the backpack does not first appear on the network
    // without them.
    if (ItemBackpack* backpack = copy.GetComponent<ItemBackpack>()) backpack->SyncItemdata = backpackdata;
  });
}

}  // namespace morkel

namespace morkel {

void GameNetwork::RequestSpawnPlayer(Vec3 position, int32_t connectid, const std::string& userid,
                                     const std::string& usename, int32_t characterindex, const std::string& characterkey,
                                     uint8_t team, int32_t spawnpoint, NetworkConnection& conn) {
  PlayerManager* players = Morkel::playerManager();
  GameObject* object =
      players ? players->InstantiatePlayer(connectid, userid, usename, characterkey, characterindex, team, spawnpoint)
              : nullptr;
  CharacterSystem* character = object ? object->GetComponent<CharacterSystem>() : nullptr;
  // Without a player manager or a character the connection is left as it was: its present player
  // is replaced only once the new one exists.
  if (!character) return;
  // The id is set before the connection is handed the character, so the character already carries
  // it when it becomes the connection's player.
  character->SetNetID(connectid);
  GetNetwork().ReplacePlayerForConnection(conn, character->GetGameObject(), 0);
  // A zero position stands for "none given" and leaves the character where InstantiatePlayer put
  // it: (0, 0, 0) keeps the spawn point, while (5, 0, 3) is used as it is. A request for exactly
  // the origin is therefore read as no position.
  character->CmdOnSpawned(position == Vector3::zero ? character->GetTransform().Position() : position);
  LogInfo("Spawn player " + std::to_string(connectid) + " info " + std::to_string(characterindex) + " key " +
          characterkey);
  if (!usename.empty()) LogInfo(usename + " joined");
}

}  // namespace morkel
