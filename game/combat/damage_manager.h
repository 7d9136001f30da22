// damage_manager.h: health, death and respawn of everything that can be hurt (characters, vehicles,
// breakable boxes). Health is a synchronized 8-bit value that only the server lowers; the death runs
// on every machine: the living model is hidden, a dead body takes over its pose and is pushed along
// the killing hit, the subclass hooks score the death, and the object is destroyed later or waits for
// a respawn that refills it and shows it again.
//
// Flow of a kill (the server's copy decides, every machine follows):
//   ApplyDamage (any machine) -> DoApplyDamage (server only): HP := 0 through the setter, which runs
//   OnHPChanged at once on the server (hide, dead body), LastHitByID := attacker, then CmdOnDead.
//   CmdOnDead (server, issued by the server itself) -> RpcODead on every client: OnThisThingDead,
//   OnKilled, destruction after 5 seconds when DestroyOnDead. Pure clients run OnHPChanged when the
//   health update arrives, which always comes before the RPC.
//   ReSpawn (owning client, once per death) -> CmdRespawn (server; refused, changing nothing and
//   logging "CmdRespawn refused on '<name>': <reason>" at most once a second, while the object is
//   alive: a living character cannot refill itself by asking): HP := HPmax, Team := team,
//   RpcRespawn everywhere: local refill, the local player's object moves to a point of the spawn group
//   and logs "RPC respawn", OnRespawn, the message "Respawn".
//
// Wire: state, in this order, with dirty bits 0-5: HP (packed, hook OnHPChanged), Team (packed),
// NetID (int), UserID (string, owner only: other clients get ""), UserName (string), LastHitByID
// (int). A subclass's first variable is bit 6.
//   CmdOnDead(killer int, me int, killtype string)    RpcODead(killer int, me int, killtype string)
//   CmdRespawn(team byte, spawner int)                RpcRespawn(team byte, spawner int)
//
// Subclasses override the behaviour hooks (Start, Update, SetEnable, OnKilled, OnThisThingDead,
// OnRespawn, OnDestroyed, OnStartClient) and call the base version at the end of their override.
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class AudioSource;

class DamageManager : public NetworkBehaviour {
  MORKEL_COMPONENT(DamageManager, NetworkBehaviour)
  MORKEL_NETWORKED(DamageManager)
 public:
  void VisitFields(FieldVisitor& v) override;

  // ---- damage ----
  // The entry for all damage; may be called on any machine and takes effect only on the server. Plays
  // a pain sound either way.
  void ApplyDamage(uint8_t damage, Vec3 direction, int32_t attackerID, uint8_t team);
  // Receiver of "DirectDamage": ApplyDamage with the package's Damage, Direction, ID and Team.
  void DirectDamage(DamagePackage pack);
  // The server's rule: the dead take no damage, team mates (same non-zero team) none either, damage
  // at or above the health kills and credits `attackerID`.
  void DoApplyDamage(uint8_t damage, Vec3 direction, int32_t attackerID, uint8_t team);

  // ---- respawn (called on the owning client) ----
  // `spawner` selects the spawn point group, -1 for any. The second form keeps the current Team.
  // A dead object asks once: later calls send nothing until it has lived again.
  void ReSpawn(uint8_t team, int32_t spawner);
  void ReSpawn(int32_t spawner);
  bool RespawnRequested() const { return respawnRequested_; }
  // Where the local player's object goes when it respawns (the character moves its synchronized pose
  // along); by default the transform moves.
  virtual void PlaceAfterRespawn(Vec3 position);

  // ---- showing, health hook, dead body ----
  // Shows or hides the living object: IsAlive, every direct child, every renderer and collider below.
  virtual void SetEnable(bool enable);
  // The health change hook (on the server inside the setter, on clients when an update arrives).
  void OnHPChanged(uint8_t hp);
  void SpawnDeadBody();
  // Gives `dst` the world pose of `src` and pushes its rigid body along the last hit, then recurses
  // into the children of `dst` that have a same-named child in `src`.
  void CopyTransformsRecurse(Transform& src, GameObject& dst);
  // Turns the scene's spectator camera (when there is one) to the dead body.
  void LookAfterDead(GameObject& deadBody);

  // ---- hooks for subclasses ----
  virtual void OnKilled(int32_t killer, int32_t me, const std::string& killtype);
  virtual void OnThisThingDead();
  virtual void OnRespawn();  // clears alreadyDead
  virtual void OnDestroyed();

  // ---- networked messages (see the top of this file) ----
  // Refused unless the server issued it itself: clients neither declare deaths nor credit kills.
  void CmdOnDead(int32_t killer, int32_t me, std::string killtype);
  void RpcODead(int32_t killer, int32_t me, std::string killtype);
  void CmdRespawn(uint8_t team, int32_t spawner);
  void RpcRespawn(uint8_t team, int32_t spawner);

  // ---- synchronized setters ----
  void SetHP(uint8_t hp) { SetSyncVar(&DamageManager::HP, hp); }
  void SetTeam(uint8_t team) { SetSyncVar(&DamageManager::Team, team); }
  void SetNetID(int32_t id) { SetSyncVar(&DamageManager::NetID, id); }
  void SetUserID(const std::string& id) { SetSyncVar(&DamageManager::UserID, id); }
  void SetUserName(const std::string& name) { SetSyncVar(&DamageManager::UserName, name); }
  void SetLastHitByID(int32_t id) { SetSyncVar(&DamageManager::LastHitByID, id); }

  // ---- lifecycle ----
  void Start() override;   // finds the audio source
  void Update() override;  // pulls HP down to HPmax
  void OnStartClient() override;  // an object first seen dead is hidden at once
  void OnNetworkDestroy() override;
  void OnApplicationQuit() override;

  bool IsAlive = true;
  uint8_t HP = 100;
  uint8_t HPmax = 100;
  Ref<GameObject> DeadReplacement;  // the dead body template; optional
  float DeadReplaceLifeTime = 180;
  bool DestroyOnDead = true;        // destroy the object 5 seconds after its death
  std::vector<std::string> SoundPain;  // clip names; one is played at random when hit
  Ref<AudioSource> Audiosource;
  bool dieByLifeTime = false;       // the dead body stays 3 seconds
  bool spectreThis = false;         // the spectator camera follows the dead body
  uint8_t Team = 0;
  int32_t NetID = -1;
  std::string UserID;
  std::string UserName;
  int32_t LastHitByID = -1;
  Vec3 directionHit{0, 0, 0};
  uint8_t lastHP = 0;
  bool alreadyDead = false;
  bool isQuitting = false;

 private:
  void PlayPainSound();

  bool declaringDeath_ = false;  // set while the server issues CmdOnDead itself
  bool respawnRequested_ = false;  // this death's respawn has been asked for
  double nextRefusalLogAt_ = 0;
};

}  // namespace morkel
