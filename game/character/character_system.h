// character_system.h: the networked core of every character (players' characters, zombies, animals).
// It turns movement requests into motor input, keeps position and heading synchronized with its own
// interpolation, holds the body state, runs attacks as messages that every machine simulates with the
// same seed, relays interaction ("Pickup"), hands picked-up items and backpacks to the owner's
// inventory, opens storage boxes as trade peers, asks the server to spawn placed and thrown objects,
// and carries chat lines. Health, team, identity and death come from DamageManager.
//
// Who does what: the owner's machine moves its own character with the motor and sends its pose
// (CmdUpdateTransform, channel 1, SendRate a second); the server does the same for characters of no
// player (NetID -1), at FarSendRate while no player is near. Every other copy is interpolated towards
// the synchronized pose, trailing it by about one update and never extrapolating.
//
// Attacks: the attacker sends only the shot's arguments; the server sends the RPC first, then runs the
// shot itself; every client runs it for the RPC (the host's own client skips it: the server already
// did), so damage, which only the server applies, is reached once. The server takes the attacker's
// identity and team from this character, never from the message. A weapon shot by catalogue index is
// resolved only for the weapon the character is seen holding (its hands point, from the owner's
// attachment-point text; a character without one has nothing to be seen): a shot that arrives before
// the text that shows the weapon waits up to kHeldShotWait for it. Then it is taken no faster than the
// weapon's fire rate (a burst of kShotBurst for jitter).
//
// Interaction: a pick-up by object id (CmdDirectObjectInteractive) and an interaction ray's origin
// (CmdInteractive) are honoured only within kInteractReach of the character.
//
// Wire: state after DamageManager's, dirty bits 6-9: CharacterKey (string), MovementIndex (packed),
// positionSync (3 floats), rotationYSync (float). Calls, reliable channel 0 unless said:
//   CmdChangeState(state byte)                 CmdUpdateTransform(position, rotationY) channel 1
//   CmdAttackAnimation(attacktype byte)        RpcAttackAnimation(attacktype byte)
//   CmdattackTo(direction, attacktype byte)
//   CmddoDamage / RpcdoDamage(origin, direction, num, spread, seed, damage bytes, distance float,
//                             penetrate byte, id int, team byte)
//   CmddoDamagebyItemIndex / RpcdoDamagebyItemIndex(origin, direction, itemid int, seed byte)
//   CmdOriginDamage / RpcOriginDamage()
//   CmddoOverlapDamage / RpcdoOverlapDamage(origin, direction, damage byte, distance, dot floats,
//                                           id int, team byte)
//   CmdDirectObjectInteractive(objectid)       CmdInteractive(origin, direction)
//   TargetReciveItem(itemid string, numtag int, num int)
//   CmdRequestSpawnObject(position, rotation, itemID string, itemData string)
//   CmdRequestThrowObject(position, rotation, itemID string, force)
//   CmdSendMessage(text) / RpcGotMessage(text)  CmdOnSpawned(position) / RpcOnSpawned(position)
//   TargetReciveItemBackpack(itemdata string)  TargetReciveStock(objectid)
//   CmdSaveCharacterData(savedata string, at most kMaxSaveTextBytes)   CmdGetSaveData(hasKey string)
//   TargetGetData(data string)                 CmdLoadedVitals(health, food, water bytes)
#pragma once

#include "game/combat/damage_manager.h"
#include "game/core/command_budget.h"
#include "runtime/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class CharacterController;
class CharacterInventory;
class CharacterMotor;
class FPSRayActive;
class ItemBackpack;
class ItemData;
class ItemStocker;
struct PlayerSaveData;

// One body state (standing, crouching...): its speeds, camera pitch limits and upper-body bend.
struct BodyStatePreset {
  float MoveSpeed = 0.7f;
  float MoveSpeedMax = 1.5f;
  float FPSCameraMinY = -90;
  float FPSCameraMaxY = 90;
  float UpperChestOffset = -90;

  void VisitFields(FieldVisitor& v);
};

class CharacterSystem : public DamageManager {
  MORKEL_COMPONENT(CharacterSystem, DamageManager)
  MORKEL_NETWORKED(CharacterSystem)
 public:
  void VisitFields(FieldVisitor& v) override;

  // ---- hooks for the animated kinds ----
  virtual void PlayAttackAnimation(bool attacking, int32_t attacktype);
  virtual void PlayMoveAnimation(float magnitude);

  // ---- movement ----
  // Move(dir * GetCurrentMoveSpeed() * spdMovAtkMult).
  void MoveTo(Vec3 dir);
  // Walks towards a point: full speed from one unit away, less when closer; turns towards it.
  void MoveToPosition(Vec3 position);
  // Sets the motor's input when the motor is present and enabled.
  void Move(Vec3 directionVector);
  // The speed of the current body state (its fast speed while Sprint); resets a body state past the
  // presets to 0. With no presets the previous speeds stand.
  float GetCurrentMoveSpeed();
  // The next body state (wrapping past the last on the server), only while the motor is grounded.
  void Sit();
  void Sit(uint8_t state);

  // ---- attacks ----
  void AttackAnimation(int32_t attacktype);
  void AttackAnimation();
  void AttackTo(Vec3 direction, int32_t attacktype);
  void DoDamageByItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed);
  void DoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                float distance, uint8_t penetrate, int32_t id, uint8_t team);
  // The character's own attack (zombies): a one-ray shot from the position plus DamageOffset.
  void DoDamage();
  void DoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot, int32_t id,
                       uint8_t team);
  // The two simulations every machine runs.
  void doDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void doOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot, int32_t id,
                       uint8_t team);

  // ---- interaction ----
  void Checking(Vec3 origin, Vec3 direction);
  void Interactive(Vec3 origin, Vec3 direction);
  void Interactive(GameObject* target);
  // "PickupItemCallback" from a world item, on the server: the item goes to the owner's inventory.
  void PickupItemCallback(ItemData* item);
  // "PickupItemBackpackCallback" from a backpack, on the server: its item list goes to the owner, whose
  // inventory adds every listed slot without the slot limit.
  void PickupItemBackpackCallback(ItemBackpack* item);
  // "PickupStockCallback" from a storage box, on the server: this inventory and the box's become each
  // other's trade peers, here and on the owner's machine, where the box then opens (PickUpStock).
  void PickupStockCallback(ItemStocker* stocker);

  void PlayIdleSound();
  void PlayDamageSound();

  // ---- chat ----
  void SendChatMessage(const std::string& text) { CallCommand(&CharacterSystem::CmdSendMessage, text); }

  // ---- networked messages (see the top of this file) ----
  void CmdChangeState(uint8_t state);
  void CmdUpdateTransform(Vec3 position, float rotationY);
  void CmdAttackAnimation(uint8_t attacktype);
  void RpcAttackAnimation(uint8_t attacktype);
  void CmdattackTo(Vec3 direction, uint8_t attacktype);
  void CmddoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                   float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void RpcdoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                   float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void CmddoDamagebyItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed);
  void RpcdoDamagebyItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed);
  void CmdOriginDamage();
  void RpcOriginDamage();
  void CmddoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot, int32_t id,
                          uint8_t team);
  void RpcdoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot, int32_t id,
                          uint8_t team);
  void CmdDirectObjectInteractive(NetworkId objectid);
  void CmdInteractive(Vec3 origin, Vec3 direction);
  void TargetReciveItem(std::string itemid, int32_t numtag, int32_t num);
  void TargetReciveItemBackpack(std::string itemdata);
  void TargetReciveStock(NetworkId objectid);
  void CmdRequestSpawnObject(Vec3 position, Quat rotation, std::string itemID, std::string itemData);
  void CmdRequestThrowObject(Vec3 position, Quat rotation, std::string itemID, Vec3 force);
  void CmdSendMessage(std::string text);
  void RpcGotMessage(std::string text);
  void CmdOnSpawned(Vec3 position);
  void RpcOnSpawned(Vec3 position);

  // ---- synchronized setters ----
  void SetCharacterKey(const std::string& key) { SetSyncVar(&CharacterSystem::CharacterKey, key); }
  void SetMovementIndex(uint8_t index) { SetSyncVar(&CharacterSystem::MovementIndex, index); }
  void SetPositionSync(Vec3 position) { SetSyncVar(&CharacterSystem::positionSync, position); }
  void SetRotationYSync(float rotationY) { SetSyncVar(&CharacterSystem::rotationYSync, rotationY); }

  void PlaceAfterRespawn(Vec3 position) override { PlaceAt(position); }

  // ---- the saved record (character_save.cpp) ----
  // The server keeps a record only as its own character sends it: the record's user, character and
  // name are always this character's own, a text is at most kMaxSaveTextBytes, and a save from a dead
  // character or within kSaveRefusalAfterDeath of its death is refused. Loaded health, food and water
  // are taken once per life, within kLoadWindow of its start, and only downward.
  static constexpr size_t kMaxSaveTextBytes = 16 * 1024;
  static constexpr double kSaveRefusalAfterDeath = 5;
  static constexpr double kLoadWindow = 10;
  // The owner: its record, to the server (`saveToHost`) or into this machine's store; nothing while
  // dead or just after a death.
  void SaveCharacterData(bool saveToHost);
  // The local player's character: its record from the server or from this machine's store, applied.
  void LoadCharacterData(bool saveToHost);
  // At death: the server blanks its record of the character in this level, and so does the owner's
  // machine in its own store.
  void RemoveCharacterData();
  // A loaded record's health, food and water (full ones for a blank record): taken by the server,
  // sent to it by a client whose record came from its own store.
  void ApplySavedVitals(const PlayerSaveData& data);
  // Whether the server takes loaded values now; false after it did, outside the window, or dead.
  bool TakesLoadedVitals() const;
  // Whether a save now would be refused as coming from the dead.
  bool SaveRefusedForDeath() const;
  void CmdSaveCharacterData(std::string savedata);
  void CmdGetSaveData(std::string hasKey);
  void TargetGetData(std::string data);
  void CmdLoadedVitals(uint8_t health, uint8_t food, uint8_t water);
  void OnRespawn() override;  // a new life: the loaded values may be taken again

  // ---- lifecycle ----
  void Awake() override;   // takes the pose as the synchronized one, finds the collaborators
  void Update() override;  // the per-frame step, then the damage manager's health clamp

  static constexpr float kFollowFactor = 0.6f;  // share of the remaining gap a copy closes per frame
  static constexpr float kVelocityBlendRate = 30;
  static constexpr float kOwnShotBackOff = 0.01f;
  // How far from the character the server takes an interaction: the ray's own range
  // (FPSRayActive::kInteractDistance) plus the camera's height and the size of what it hits.
  static constexpr float kInteractReach = 5;

  std::string CharacterKey;
  Ref<CharacterInventory> inventory;
  Ref<FPSRayActive> rayActive;
  Ref<CharacterController> controller;
  Ref<CharacterMotor> Motor;
  bool Sprint = false;
  bool IsMine = false;  // recomputed every frame: this machine's own non-empty user ID is the character's
  std::vector<BodyStatePreset> MovementPreset{BodyStatePreset{}};
  float CurrentMoveSpeed = 0.9f;
  float CurrentMoveSpeedMax = 1.5f;
  float TurnSpeed = 5;
  uint8_t MovementIndex = 0;
  Vec3 MoveVelocity{0, 0, 0};
  float PrimaryWeaponDistance = 1;
  int32_t AttackType = 0;
  uint8_t Damage = 2;
  float DamageLength = 1;
  uint8_t Penetrate = 1;
  Vec3 DamageOffset{0, 1, 0};
  std::vector<std::string> DamageSound;  // clip names
  std::vector<std::string> SoundIdle;
  float spdMovAtkMult = 1;
  Vec3 positionSync{0, 0, 0};
  float rotationYSync = 0;
  Vec3 positionSyncTmp{0, 0, 0};
  float rotationYSyncTmp = 0;
  bool SynTransfrom = true;
  float FarSendRate = 1;
  float SendRate = 5;
  bool isSeeAround = false;
  float currentSendingRate = 5;
  bool isServerControl = false;
  Vec3 positionLastTrip{0, 0, 0};
  Vec3 positionLate{0, 0, 0};
  double timeTmpsending = 0;
  double timeLastTrip = 0;
  double latencyTime = 0;
  Vec3 positionInterpolate{0, 0, 0};
  Quat rotationInterpolate = morkel::Identity();
  Vec3 previousPosition{0, 0, 0};

 private:
  // The heading: the Y Euler angle of the current rotation.
  float Heading();
  // The position sync steps of the frame.
  void DetectUpdate();
  void SendTransform();
  void InterpolateRemote();
  void UpdateVelocity();
  void WeaponShot(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed);
  // The server's side of a client's weapon shot, once the weapon is seen held: the fire rate, the RPC,
  // the shot.
  void ResolveShot(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed);
  bool SeenHolding(int32_t itemid);
  // A shot waiting for the weapon to be seen held: resolved when it is, refused past its deadline.
  void ResolveWaitingShot();
  // Whether `point` is within kInteractReach of the character (on the server).
  bool WithinReach(Vec3 point);
  // Logs "<command> refused on '<name>': <reason>", at most once a second.
  void RefuseRequest(const char* command, const char* reason);
  void OwnAttack(Vec3 origin);
  void PlaceAt(Vec3 position);
  void PlayRandomClip(const std::vector<std::string>& clips);

  // The server's bounds on a client's weapon shots and throws.
  static constexpr double kShotBurst = 3;
  static constexpr double kLeastShotInterval = 0.05;  // seconds: no weapon fires faster than this
  static constexpr double kThrowsPerSecond = 4;
  static constexpr double kThrowBurst = 3;
  static constexpr float kMaxThrowForce = 30;  // twice the hardest authored throw
  static constexpr double kHeldShotWait = 1;  // seconds: the owner resends its text every half second
  struct WaitingShot {
    bool waiting = false;
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    int32_t itemid = -1;
    uint8_t seed = 0;
    double deadline = 0;
  };
  Transient<WaitingShot> waitingShot_;
  Transient<CommandBudget> shotBudget_;
  Transient<CommandBudget> throwBudget_;
  Transient<CommandBudget> placeBudget_;
  Transient<double> nextRefusalLogAt_;  // when a refusal may be logged again
  // The saved record's state (character_save.cpp).
  void TakeLoadedVitals(uint8_t health, uint8_t food, uint8_t water);
  Transient<double> lifeStartedAt_;
  Transient<double> diedAt_;
  Transient<bool> died_;            // diedAt_ holds a death
  Transient<bool> vitalsTaken_;     // this life's loaded values were taken
  Transient<bool> loadFromServer_;  // the record comes from the server, which applied its values
};

}  // namespace morkel
