// game_network.h: the game's session manager. It starts a session in one of four ways (join, host
// online through the relay, host on the local network, play alone), fetches the online match list,
// asks for the password of private matches, creates the one session object when the server becomes
// ready, and offers the server-side spawn helpers that put networked objects into the world.
#pragma once

#include "runtime/net/net.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morkel {

// Why the session this machine asked for could not start or ended; the program that started it from
// the command line ends with it (the exit code is the program's).
enum class SessionFailure { None, CannotListen, RelayRefused, RelaySilent, JoinRefused, HostUnreachable, HostLost };

class GameNetwork : public NetworkManager {
  MORKEL_COMPONENT(GameNetwork, NetworkManager)
 public:
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

  // ---- sessions ----
  void HostGame(const std::string& levelname, bool online);
  void HostGameSolo(const std::string& levelname);
  // Joins MatchSelected (asking for its password when it is private), or, with none selected,
  // connects to NetworkAddress:NetworkPort.
  void JoinGame();
  // Joins MatchSelected through the relay with `password` (the password prompt's OK action).
  void JoinSelectedMatch(const std::string& password);
  void Disconnect();

  // ---- the match list ----
  void FindInternetMatch();
  void GetStartMatchMaker(bool active);
  void GameSelected(const MatchSnapshot& match);
  // How many match-list answers (successful or not) have arrived; a caller waiting for one compares.
  uint64_t MatchListAnswers() const { return matchListAnswers_; }

  // ---- the matchmaker's answers ----
  void OnMatchCreate(bool success, const std::string& extendedInfo, const MatchInfo& matchInfo);
  void OnMatchList(bool success, const std::string& extendedInfo, const std::vector<MatchSnapshot>& matchList);
  void OnMatchJoined(bool success, const std::string& extendedInfo, const MatchInfo& matchInfo);

  // ---- server ----
  void OnServerReady(NetworkConnection& connection) override;
  // The host's log names the player who leaves.
  void OnServerDisconnect(NetworkConnection& connection) override;
  void OnClientConnect(NetworkConnection& connection) override;
  // A server that turned this client away says why in the "Connecting failed" popup; a host that
  // cannot be reached or goes away ends the session the same way.
  void OnClientDisconnect(NetworkConnection& connection) override;

  // The address a host on the local network binds ("" every address), kept for every later session
  // (a game alone binds loopback only, whatever this says).
  void SetLanBindAddress(const std::string& address) { lanBindAddress_ = ServerBindAddress = address; }

  // ---- failures ----
  // The last failure of a session (None while all is well), its reason (one line), and whether the
  // player has pressed the failure popup's button (a program with a window ends then).
  SessionFailure Failure() const { return failure_; }
  const std::string& FailureReason() const { return failureReason_; }
  bool FailureAcknowledged() const { return failureAcknowledged_; }
  // A copy of `gameobj` at the pose, spawned on every client; nullptr when no server runs here.
  GameObject* RequestSpawnObject(GameObject* gameobj, Vec3 position, Quat rotation);
  // As RequestSpawnObject, with the copy given to `prepare` first, so that what it sets goes out in the
  // spawn's full state.
  GameObject* RequestSpawnObject(GameObject* gameobj, Vec3 position, Quat rotation,
                                 const std::function<void(GameObject&)>& prepare);
  // Has the player manager create the player's character, gives it the connection's id, places it
  // (a position of exactly (0, 0, 0) carries none of its own: the character stays at the spawn point
  // the player manager chose) and makes it the connection's player object. Nothing happens (and
  // nothing is logged) when no character could be made.
  void RequestSpawnPlayer(Vec3 position, int32_t connectid, const std::string& userid, const std::string& usename,
                          int32_t characterindex, const std::string& characterkey, uint8_t team, int32_t spawnpoint,
                          NetworkConnection& conn);
  // As RequestSpawnObject, with the copy's item given `num` units tagged `numtag` (ItemData::SetupDrop)
  // before it is spawned, so the clients receive them with the spawn.
  GameObject* RequestSpawnItem(GameObject* gameobj, int numtag, int num, Vec3 position, Quat rotation);
  // As RequestSpawnObject, with the copy's backpack given `backpackdata` (an item list text) first.
  GameObject* RequestSpawnBackpack(GameObject* gameobj, const std::string& backpackdata, Vec3 position, Quat rotation);

  std::optional<std::vector<MatchSnapshot>> MatchListResponse;
  std::optional<MatchSnapshot> MatchSelected;
  Ref<GameObject> NetworkSyncObject;  // the session object's template
  std::string HostPassword;
  std::string HostNameFillter;
  int RelayListenPort = 9000;  // the port a host of an online match takes its relayed clients on (0: any)
  bool Dedicated = false;      // host without a player of its own (the dedicated server)

 private:
  // A copy of `gameobj` at the pose, prepared by `prepare` and then spawned; nullptr without a server.
  GameObject* SpawnCopy(GameObject* gameobj, Vec3 position, Quat rotation,
                        const std::function<void(GameObject&)>& prepare);
  bool StartHosting();
  bool StartHosting(const MatchInfo& match);

  // Logs `reason` as an error, keeps the failure and shows it in the popup, whose button ends
  // the session.
  void Fail(SessionFailure failure, const std::string& reason);

  std::string lanBindAddress_;
  SessionFailure failure_ = SessionFailure::None;
  std::string failureReason_;
  bool failureAcknowledged_ = false;
  bool clientConnected_ = false;
  uint64_t matchListAnswers_ = 0;
};

}  // namespace morkel
