// player_connector.cpp: announcing a player and asking for its character.
#include "game/network/player_connector.h"

#include "game/character/character_manager.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "game/network/players_manager.h"

namespace morkel {

// Represents a connected player until a character takes over. The owning client announces its
// name, team and game key, then asks for a character, either on request or by itself when
// AutoSpawn is set. The server serves one spawn request per connector: it refuses a user id that
// another connection is already playing, or else has the game network make the character and then
// destroys the connector. Throughout, the server identifies the player by this object's network id
// and ignores the id sent in the commands.
MORKEL_REGISTER_COMPONENT(PlayerConnector);
// Every string argument a client sends has a length limit here; a new string parameter needs its
// own MaxLength. The names in each list follow the order of the method's parameters.
MORKEL_NET_TABLE(PlayerConnector,
                 NetSync("PlayingCharacter", &PlayerConnector::PlayingCharacter),
                 NetSync("ConnectID", &PlayerConnector::ConnectID),
                 NetCommand("CmdRequestSpawnPlayer", &PlayerConnector::CmdRequestSpawnPlayer,
                            "position, connectid, userid, usename, characterindex, characterkey, spawn")
                     .MaxLength("userid", 256).MaxLength("usename", 256).MaxLength("characterkey", 256),
                 NetCommand("CmdRequestSpawnWithTeam", &PlayerConnector::CmdRequestSpawnWithTeam,
                            "position, connectid, userid, usename, characterindex, characterkey, team, spawn")
                     .MaxLength("userid", 256).MaxLength("usename", 256).MaxLength("characterkey", 256),
                 NetCommand("CmdTellServerMyInfo", &PlayerConnector::CmdTellServerMyInfo,
                            "id, username, team, gamekey")
                     .MaxLength("username", 256).MaxLength("team", 256).MaxLength("gamekey", 256),
                 NetCommand("CmdTellServerMyCharacter", &PlayerConnector::CmdTellServerMyCharacter, "player"));

void PlayerConnector::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SpawnwDelay", SpawnwDelay);
  v.Field("AutoSpawn", AutoSpawn);
}

// Starts the AutoSpawn delay at creation, not at the moment the id becomes known.
void PlayerConnector::Awake() { timetmp = Time::Now(); }

// Needs the network id to be assigned already. Setting ConnectID is also what lets Update go past
// its first check, since -1 means no id yet. Without a game manager the name and team go out
// empty.
void PlayerConnector::GetNetID() {
  NetID = static_cast<int32_t>(NetId());
  SetConnectID(NetID);
  GameManager* game = Morkel::gameManager();
  CallCommand(&PlayerConnector::CmdTellServerMyInfo, ConnectID, game ? game->UserName : std::string(),
              game ? game->Team : std::string(), Morkel::GameKeyVersion());
}

void PlayerConnector::Update() {
  if (!IsLocalPlayer() || ConnectID == -1) return;
  PlayerManager* players = Morkel::playerManager();
  // The character is first noticed through the player manager, then stored locally and reported to
  // the server. Storing it also stops this block and the automatic request below from running
  // again.
  if (!PlayingCharacter && players && players->PlayingCharacter) {
    GameObject* character = &players->PlayingCharacter->GetGameObject();
    SetPlayingCharacter(character);
    CallCommand(&PlayerConnector::CmdTellServerMyCharacter, character);
  }
  if (GameManager* game = Morkel::gameManager()) game->PlayerNetID = ConnectID;
  // With a SpawnwDelay of 3 and a connector created at 10, the request leaves on the first frame
  // after 13. Resetting the timer keeps a connector that still exists from asking again on each
  // following frame.
  if (!PlayingCharacter && AutoSpawn && Time::Now() - timetmp > SpawnwDelay) {
    SendSpawnRequest(false, 0, -1);
    timetmp = Time::Now();
  }
}

void PlayerConnector::RequestSpawn(int32_t spawnpoint) { SendSpawnRequest(false, 0, spawnpoint); }

void PlayerConnector::RequestSpawnWithTeam(uint8_t team, int32_t spawnpoint) { SendSpawnRequest(true, team, spawnpoint); }

// Gathers the player's identity from the managers, with empty strings and index 0 where one is
// missing. IsServer is asked before the command is called, because on a server the command may
// already have destroyed this object when it returns.
void PlayerConnector::SendSpawnRequest(bool withTeam, uint8_t team, int32_t spawnpoint) {
  GameManager* game = Morkel::gameManager();
  CharacterManager* characters = Morkel::characterManager();
  std::string userId = game ? game->UserID : std::string();
  std::string userName = game ? game->UserName : std::string();
  std::string characterKey = game ? game->CharacterKey : std::string();
  int32_t characterIndex = characters ? characters->CharacterIndex : 0;
  // On a server the command runs at once and removes the connector everywhere; a pure client removes
  // its own copy now (the request has been queued and still leaves with this frame).
  bool runsHere = IsServer();
  // The zero position leaves the placing to the player manager's spawn point, as
  // RequestSpawnPlayer describes.
  if (withTeam)
    CallCommand(&PlayerConnector::CmdRequestSpawnWithTeam, Vector3::zero, ConnectID, userId, userName, characterIndex,
                characterKey, team, spawnpoint);
  else
    CallCommand(&PlayerConnector::CmdRequestSpawnPlayer, Vector3::zero, ConnectID, userId, userName, characterIndex,
                characterKey, spawnpoint);
  if (!runsHere) Destroy(&GetGameObject());
}

// ---------------- server ----------------

void PlayerConnector::CmdRequestSpawnPlayer(Vec3 position, int32_t, std::string userid, std::string usename,
                                            int32_t characterindex, std::string characterkey, int32_t spawn) {
  // A request without a team is served as team 0.
  SpawnOnServer(position, userid, usename, characterindex, characterkey, 0, spawn);
}

void PlayerConnector::CmdRequestSpawnWithTeam(Vec3 position, int32_t, std::string userid, std::string usename,
                                              int32_t characterindex, std::string characterkey, uint8_t team,
                                              int32_t spawn) {
  SpawnOnServer(position, userid, usename, characterindex, characterkey, team, spawn);
}

void PlayerConnector::SpawnOnServer(Vec3 position, const std::string& userid, const std::string& usename,
                                    int32_t characterindex, const std::string& characterkey, uint8_t team,
                                    int32_t spawn) {
  NetworkConnection* sender = CommandSender();
  Network* network = Identity() ? Identity()->GetNetwork() : nullptr;
  // One connector yields at most one character. The flag is set before the user id is checked, so
  // a refused request uses it up as well.
  if (!sender || !network || spawnServed_) return;
  spawnServed_ = true;
  // An empty user id skips the check, so several players without one can play together.
  if (!userid.empty()) {
    for (CharacterSystem* other : FindObjectsOfType<CharacterSystem>()) {
      NetworkConnection* owner = other->ConnectionToClient();
      // Characters without an owning connection do not block, and neither do the sender's own. If
      // one connection plays as "u1", a second asking for "u1" is refused.
      if (other->UserID != userid || !owner || owner == sender) continue;
      network->Refuse(*sender, "This user is already playing in this game");
      return;
    }
  }
  // The player's id is this connector's network id, whatever the request says.
  int32_t playerId = static_cast<int32_t>(NetId());
  if (GameNetwork* session = Morkel::gameNetwork())
    session->RequestSpawnPlayer(position, playerId, userid, usename, characterindex, characterkey, team, spawn,
                                *sender);
  // RequestSpawnPlayer returns nothing, so success is read from the world: a character with this
  // id, owned by the sender. This has to come before the Destroy below, because OnNetworkDestroy
  // uses characterMade_ to decide whether the player's row stays.
  for (CharacterSystem* character : FindObjectsOfType<CharacterSystem>())
    if (character->NetID == playerId && character->ConnectionToClient() == sender) characterMade_ = true;
  network->Destroy(GetGameObject());
}

namespace {

// Null while no session object is registered or when it has no players registry; both callers
// check.
PlayersManager* Registry() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  return session ? session->playersManager.Get() : nullptr;
}

}  // namespace

// The players registry takes the player (its own id, the name and team, cleaned by the registry); the
// game key is not checked.
void PlayerConnector::CmdTellServerMyInfo(int32_t, std::string username, std::string team, std::string gamekey) {
  // The server takes the id from its own copy of the connector, so a client cannot announce itself
  // under another player's id.
  SetConnectID(static_cast<int32_t>(NetId()));
  LogInfo(std::to_string(ConnectID) + " has connect to the server");
  if (PlayersManager* registry = Registry()) registry->UpdatePlayerInfo(ConnectID, 0, 0, username, team, gamekey, true);
}

void PlayerConnector::OnNetworkDestroy() {
  // A player who leaves (or is turned away) before having a character leaves no row behind.
  if (!IsServer() || characterMade_ || ConnectID == -1) return;
  if (PlayersManager* registry = Registry())
    if (registry->HasPlayer(ConnectID)) registry->RemovePlayer(ConnectID);
}

void PlayerConnector::CmdTellServerMyCharacter(GameObject* player) {
  NetworkConnection* sender = CommandSender();
  auto* identity = player ? player->GetComponent<NetworkIdentity>() : nullptr;
  // A client may only report a character its own connection owns. A null object, or one without a
  // network identity, is turned down with the same warning, and PlayingCharacter stays as it was.
  if (!identity || identity->ConnectionToClient() != sender) {
    LogWarning("CmdTellServerMyCharacter: the character does not belong to " +
               (sender ? sender->Describe() : std::string("this connection")));
    return;
  }
  SetPlayingCharacter(player);
}

}  // namespace morkel
