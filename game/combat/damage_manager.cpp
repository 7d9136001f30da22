// damage_manager.cpp: the damage rule, the health hook, showing and hiding, the dead body, death and
// respawn on every machine.
#include "game/combat/damage_manager.h"

#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "game/network/players_manager.h"
#include "game/network/spectre_camera.h"
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"
#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(DamageManager, Receive("DirectDamage", &DamageManager::DirectDamage));
MORKEL_NET_TABLE(DamageManager,
                 NetSync("HP", &DamageManager::HP, &DamageManager::OnHPChanged),
                 NetSync("Team", &DamageManager::Team),
                 NetSync("NetID", &DamageManager::NetID),
                 NetSync("UserID", &DamageManager::UserID).OwnerOnly(),
                 NetSync("UserName", &DamageManager::UserName),
                 NetSync("LastHitByID", &DamageManager::LastHitByID),
                 NetCommand("CmdOnDead", &DamageManager::CmdOnDead, "killer, me, killtype"),
                 NetRpc("RpcODead", &DamageManager::RpcODead, "killer, me, killtype"),
                 NetCommand("CmdRespawn", &DamageManager::CmdRespawn, "team, spawner"),
                 NetRpc("RpcRespawn", &DamageManager::RpcRespawn, "team, spawner"));

namespace {
constexpr double kDestroyAfterDeath = 5;     // seconds from the death to the object's destruction
constexpr float kShortDeadBodyLifeTime = 3;  // with dieByLifeTime
constexpr float kDeadBodyPush = 5;           // velocity change of the dead body per unit of hit direction
}  // namespace

// The configuration a template or scene gives; identity, credit and the state of a death are written
// at run time by the server and the hooks, never by content.
void DamageManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("HP", HP);
  v.Field("HPmax", HPmax);
  v.Field("DeadReplacement", DeadReplacement);
  v.Field("DeadReplaceLifeTime", DeadReplaceLifeTime);
  v.Field("DestroyOnDead", DestroyOnDead);
  v.Field("SoundPain", SoundPain);
  v.Field("Audiosource", Audiosource);
  v.Field("dieByLifeTime", dieByLifeTime);
  v.Field("spectreThis", spectreThis);
  v.Field("Team", Team);
}

// ---------------- damage ----------------

void DamageManager::ApplyDamage(uint8_t damage, Vec3 direction, int32_t attackerID, uint8_t team) {
  directionHit = direction;
  DoApplyDamage(damage, direction, attackerID, team);
  PlayPainSound();
}

void DamageManager::DirectDamage(DamagePackage pack) { ApplyDamage(pack.Damage, pack.Direction, pack.ID, pack.Team); }

void DamageManager::DoApplyDamage(uint8_t damage, Vec3 direction, int32_t attackerID, uint8_t team) {
  if (!IsServer()) return;
  directionHit = direction;
  lastHP = HP;
  if (HP == 0) return;
  // Team 0 is no team: an attacker of team 0 hurts everybody, a target of team 0 is hurt by everybody.
  if (team != 0 && team == Team) return;
  if (HP > damage) {
    SetHP(static_cast<uint8_t>(HP - damage));
    return;
  }
  SetHP(0);
  SetLastHitByID(attackerID);
  declaringDeath_ = true;
  CallCommand(&DamageManager::CmdOnDead, LastHitByID, NetID, std::string("Kill"));
  declaringDeath_ = false;
}

void DamageManager::PlayPainSound() {
  AudioSource* source = Audiosource.Get();
  if (!source || SoundPain.empty()) return;
  const std::string& name = SoundPain[Random::Current().Range(0, static_cast<int>(SoundPain.size()))];
  if (std::shared_ptr<AudioClip> clip = AudioClip::Find(name)) source->PlayOneShot(clip);
}

// ---------------- respawn ----------------

void DamageManager::ReSpawn(uint8_t team, int32_t spawner) {
  if (!IsAlive) {
    if (respawnRequested_) return;
    respawnRequested_ = true;
  }
  CallCommand(&DamageManager::CmdRespawn, team, spawner);
}

void DamageManager::ReSpawn(int32_t spawner) { ReSpawn(Team, spawner); }

void DamageManager::CmdRespawn(uint8_t team, int32_t spawner) {
  if (IsAlive) {
    if (double now = Time::Now(); now >= nextRefusalLogAt_) {
      nextRefusalLogAt_ = now + 1;
      LogWarning("CmdRespawn refused on '" + Name() + "': only the dead respawn");
    }
    return;
  }
  SetHP(HPmax);
  SetTeam(team);
  CallRpc(&DamageManager::RpcRespawn, team, spawner);
}

void DamageManager::RpcRespawn(uint8_t team, int32_t spawner) {
  SetHP(HPmax);
  SetTeam(team);
  if (IsLocalPlayer()) {
    if (PlayerManager* players = Morkel::playerManager()) PlaceAfterRespawn(players->FindASpawnPoint(spawner));
    LogInfo("RPC respawn");
  }
  OnRespawn();
  GetGameObject().SendMessage("Respawn");
}

// ---------------- death ----------------

void DamageManager::CmdOnDead(int32_t killer, int32_t me, std::string killtype) {
  if (!declaringDeath_) {
    LogWarning("CmdOnDead refused on '" + Name() + "': only the server declares deaths");
    return;
  }
  // The host's log names the players who die and who killed them.
  if (!UserName.empty()) {
    std::string by;
    if (killer != me)
      for (DamageManager* other : FindObjectsOfType<DamageManager>())
        if (other != this && other->NetID == killer) by = other->UserName.empty() ? other->Name() : other->UserName;
    LogInfo(by.empty() ? UserName + " died" : UserName + " was killed by " + by);
  }
  CallRpc(&DamageManager::RpcODead, killer, me, killtype);
}

void DamageManager::RpcODead(int32_t killer, int32_t me, std::string killtype) {
  OnThisThingDead();
  OnKilled(killer, me, killtype);
  if (DestroyOnDead) Destroy(&GetGameObject(), kDestroyAfterDeath);
}

void DamageManager::OnKilled(int32_t, int32_t, const std::string&) {}

void DamageManager::OnThisThingDead() {}

void DamageManager::OnRespawn() { alreadyDead = false; }

void DamageManager::OnDestroyed() {}

// ---------------- health hook, showing and hiding ----------------

void DamageManager::OnHPChanged(uint8_t hp) {
  if (hp == 0) SetEnable(false);
  else if (hp >= HPmax && !IsAlive) SetEnable(true);
  // HP still holds the health before this change. A client may see a kill in its first update of the
  // object, so this must not depend on anything the client set itself earlier.
  if (!IsAlive && HP != 0 && !alreadyDead) {
    SpawnDeadBody();
    alreadyDead = true;
  }
  lastHP = HP;
  SetHP(hp);
}

void DamageManager::PlaceAfterRespawn(Vec3 position) { GetTransform().SetPosition(position); }

void DamageManager::SetEnable(bool enable) {
  if (enable) respawnRequested_ = false;
  IsAlive = enable;
  GameObject& object = GetGameObject();
  for (const auto& child : object.Children()) child->SetActive(enable);
  for (Renderer* renderer : object.GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(enable);
  for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) collider->SetEnabled(enable);
}

// ---------------- the dead body ----------------

void DamageManager::SpawnDeadBody() {
  if (isQuitting) return;
  GameObject* deadTemplate = DeadReplacement.Get();
  if (!deadTemplate) return;
  GameObject& deadBody = Instantiate(*deadTemplate, GetTransform().Position(), Quat(1, 0, 0, 0));
  if (spectreThis) LookAfterDead(deadBody);
  CopyTransformsRecurse(GetTransform(), deadBody);
  if (dieByLifeTime) DeadReplaceLifeTime = kShortDeadBodyLifeTime;
  Destroy(&deadBody, DeadReplaceLifeTime);
}

void DamageManager::CopyTransformsRecurse(Transform& src, GameObject& dst) {
  dst.GetTransform().SetPositionAndRotation(src.Position(), src.Rotation());
  if (Rigidbody* body = dst.GetComponent<Rigidbody>()) body->AddForce(directionHit * kDeadBodyPush, ForceMode::VelocityChange);
  for (const auto& child : dst.Children()) {
    for (size_t index = 0; index < src.ChildCount(); ++index) {
      Transform* match = src.GetChild(index);
      if (match->GetGameObject().Name() != child->Name()) continue;
      CopyTransformsRecurse(*match, *child);
      break;
    }
  }
}

void DamageManager::LookAfterDead(GameObject& deadBody) {
  if (SpectreCamera* spectre = FindObjectOfType<SpectreCamera>()) spectre->LookingAtObject(&deadBody);
}

// ---------------- lifecycle ----------------

void DamageManager::Start() {
  if (!Audiosource) Audiosource = GetComponent<AudioSource>();
}

void DamageManager::Update() {
  if (HP > HPmax) SetHP(HPmax);
}

void DamageManager::OnStartClient() {
  if (HP == 0) SetEnable(false);
}

void DamageManager::OnNetworkDestroy() {
  if (isQuitting) return;
  OnDestroyed();
  // On the server the character's row leaves the players registry.
  if (IsServer() && NetID != -1)
    if (NetworkSyncObject* session = Morkel::NetworkObject())
      if (PlayersManager* registry = session->playersManager.Get()) registry->RemovePlayer(NetID);
}

void DamageManager::OnApplicationQuit() { isQuitting = true; }

}  // namespace morkel
