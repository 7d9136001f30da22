// player_connector.h: the first player object of every connection. On the machine that owns it, it
// tells the server who the player is and, after SpawnwDelay seconds, asks for the player's character;
// the server makes the character (which becomes the connection's player object) and removes the
// connector everywhere.
//
// The server trusts no identity a client names: the player's id is the connector's own network id,
// whatever the commands carry, and a character the client reports must belong to its connection. A
// spawn for a user ID that already plays on another connection turns the new connection away with a
// reason its player is shown.
//
// Wire: state with dirty bits 0-1: PlayingCharacter (object reference), ConnectID (packed). Commands,
// reliable channel 0:
//   CmdRequestSpawnPlayer(position, connectid int, userid, usename, characterindex int, characterkey, spawn int)
//   CmdRequestSpawnWithTeam(position, connectid int, userid, usename, characterindex int, characterkey,
//                           team byte, spawn int)
//   CmdTellServerMyInfo(id int, username, team string, gamekey)
//   CmdTellServerMyCharacter(player object)
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <string>

namespace morkel {

class PlayerConnector : public NetworkBehaviour {
  MORKEL_COMPONENT(PlayerConnector, NetworkBehaviour)
  MORKEL_NETWORKED(PlayerConnector)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnStartLocalPlayer() override { GetNetID(); }
  void Update() override;
  // Server: the row of a player who never got a character leaves the registry.
  void OnNetworkDestroy() override;

  // Takes the connector's network id as the player's and tells the server the player's name and team.
  void GetNetID();
  // Manual spawn requests (the team choice of a match mode): the character at spawn group
  // `spawnpoint`; the connector is gone on this machine afterwards.
  void RequestSpawn(int32_t spawnpoint);
  void RequestSpawnWithTeam(uint8_t team, int32_t spawnpoint);

  // ---- networked messages (see the top of this file) ----
  void CmdRequestSpawnPlayer(Vec3 position, int32_t connectid, std::string userid, std::string usename,
                             int32_t characterindex, std::string characterkey, int32_t spawn);
  void CmdRequestSpawnWithTeam(Vec3 position, int32_t connectid, std::string userid, std::string usename,
                               int32_t characterindex, std::string characterkey, uint8_t team, int32_t spawn);
  void CmdTellServerMyInfo(int32_t id, std::string username, std::string team, std::string gamekey);
  void CmdTellServerMyCharacter(GameObject* player);

  void SetPlayingCharacter(GameObject* character) { SetSyncVar(&PlayerConnector::PlayingCharacter, NetworkObjectRef(character)); }
  void SetConnectID(int32_t id) { SetSyncVar(&PlayerConnector::ConnectID, id); }

  NetworkObjectRef PlayingCharacter;
  int32_t NetID = -1;
  float SpawnwDelay = 1;
  bool AutoSpawn = true;
  int32_t ConnectID = -1;
  double timetmp = 0;

 private:
  bool spawnServed_ = false;
  bool characterMade_ = false;  // the server made this connection's character
  // The spawn request both forms send, then the connector's end on this machine.
  void SendSpawnRequest(bool withTeam, uint8_t team, int32_t spawnpoint);
  // The server side of both spawn commands: the first request of a connector is served, any later one
  // (repeated before the connector is gone) is ignored, so one connector makes one character.
  void SpawnOnServer(Vec3 position, const std::string& userid, const std::string& usename, int32_t characterindex,
                     const std::string& characterkey, uint8_t team, int32_t spawn);
};

}  // namespace morkel
