// character_system.cpp: the character core's registration, movement, position synchronization and
// the per-frame step. Attacks, interaction, spawning and chat are in character_actions.cpp.
#include "game/character/character_system.h"

#include "game/character/character_inventory.h"
#include "game/character/character_motor.h"
#include "game/character/fps_ray_active.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_backpack.h"
#include "game/items/item_stocker.h"
#include "game/network/player_manager.h"
#include "runtime/audio/audio.h"
#include "runtime/physics/physics.h"

namespace morkel {

// Turns movement requests into motor input and keeps a character's position and heading in step
// between machines. MoveTo and MoveToPosition scale a direction by the body state's speed, and
// Move hands it to the motor. Each frame Update first settles whether this machine owns the
// character, because the motor's control flag, sending and interpolation all depend on it. A
// sending machine passes its pose to CmdUpdateTransform, which stores it in positionSync and
// rotationYSync; machines that follow notice the change in DetectUpdate and blend towards it in
// InterpolateRemote. The velocity is worked out last and drives the move animation.
MORKEL_REGISTER_COMPONENT(CharacterSystem, Receive("PickupItemCallback", &CharacterSystem::PickupItemCallback),
                          Receive("PickupItemBackpackCallback", &CharacterSystem::PickupItemBackpackCallback),
                          Receive("PickupStockCallback", &CharacterSystem::PickupStockCallback));

// Every float, vector and rotation parameter is finite and within the world bound (the layer's
// default); reaches and distances are never negative. A message breaking this is dropped and counts
// against its peer.
MORKEL_NET_TABLE(CharacterSystem,
    NetSync("CharacterKey", &CharacterSystem::CharacterKey),
    NetSync("MovementIndex", &CharacterSystem::MovementIndex),
    NetSync("positionSync", &CharacterSystem::positionSync).Pose().OwnerMoves(),
    NetSync("rotationYSync", &CharacterSystem::rotationYSync).Pose().OwnerMoves(),
    NetCommand("CmdChangeState", &CharacterSystem::CmdChangeState, "state"),
    NetCommand("CmdUpdateTransform", &CharacterSystem::CmdUpdateTransform, "position, rotationY").Channel(1),
    NetCommand("CmdAttackAnimation", &CharacterSystem::CmdAttackAnimation, "attacktype"),
    NetRpc("RpcAttackAnimation", &CharacterSystem::RpcAttackAnimation, "attacktype"),
    NetCommand("CmdattackTo", &CharacterSystem::CmdattackTo, "direction, attacktype"),
    NetCommand("CmddoDamage", &CharacterSystem::CmddoDamage,
               "origin, direction, num, spread, seed, damage, distance, penetrate, id, team")
        .AtLeast("distance", 0),
    NetRpc("RpcdoDamage", &CharacterSystem::RpcdoDamage,
           "origin, direction, num, spread, seed, damage, distance, penetrate, id, team")
        .AtLeast("distance", 0).SkipOnHost(),
    NetCommand("CmddoDamagebyItemIndex", &CharacterSystem::CmddoDamagebyItemIndex, "origin, direction, itemid, seed"),
    NetRpc("RpcdoDamagebyItemIndex", &CharacterSystem::RpcdoDamagebyItemIndex, "origin, direction, itemid, seed")
        .SkipOnHost(),
    NetCommand("CmdOriginDamage", &CharacterSystem::CmdOriginDamage, ""),
    NetRpc("RpcOriginDamage", &CharacterSystem::RpcOriginDamage, "").SkipOnHost(),
    NetCommand("CmddoOverlapDamage", &CharacterSystem::CmddoOverlapDamage,
               "origin, direction, damage, distance, dot, id, team")
        .AtLeast("distance", 0),
    NetRpc("RpcdoOverlapDamage", &CharacterSystem::RpcdoOverlapDamage,
           "origin, direction, damage, distance, dot, id, team")
        .AtLeast("distance", 0).SkipOnHost(),
    NetCommand("CmdDirectObjectInteractive", &CharacterSystem::CmdDirectObjectInteractive, "objectid"),
    NetCommand("CmdInteractive", &CharacterSystem::CmdInteractive, "origin, direction"),
    NetTargetRpc("TargetReciveItem", &CharacterSystem::TargetReciveItem, "itemid, numtag, num"),
    NetCommand("CmdRequestSpawnObject", &CharacterSystem::CmdRequestSpawnObject,
               "position, rotation, itemID, itemData"),
    NetCommand("CmdRequestThrowObject", &CharacterSystem::CmdRequestThrowObject, "position, rotation, itemID, force"),
    NetCommand("CmdSendMessage", &CharacterSystem::CmdSendMessage, "text"),
    NetRpc("RpcGotMessage", &CharacterSystem::RpcGotMessage, "text"),
    NetCommand("CmdOnSpawned", &CharacterSystem::CmdOnSpawned, "position"),
    NetRpc("RpcOnSpawned", &CharacterSystem::RpcOnSpawned, "position").SkipOnHost(),
    NetTargetRpc("TargetReciveItemBackpack", &CharacterSystem::TargetReciveItemBackpack, "itemdata"),
    NetTargetRpc("TargetReciveStock", &CharacterSystem::TargetReciveStock, "objectid"),
    NetCommand("CmdSaveCharacterData", &CharacterSystem::CmdSaveCharacterData, "savedata")
        .MaxLength("savedata", CharacterSystem::kMaxSaveTextBytes),
    NetCommand("CmdGetSaveData", &CharacterSystem::CmdGetSaveData, "hasKey"),
    NetTargetRpc("TargetGetData", &CharacterSystem::TargetGetData, "data"),
    NetCommand("CmdLoadedVitals", &CharacterSystem::CmdLoadedVitals, "health, food, water"));

void BodyStatePreset::VisitFields(FieldVisitor& v) {
  v.Field("MoveSpeed", MoveSpeed);
  v.Field("MoveSpeedMax", MoveSpeedMax);
  v.Field("FPSCameraMinY", FPSCameraMinY);
  v.Field("FPSCameraMaxY", FPSCameraMaxY);
  v.Field("UpperChestOffset", UpperChestOffset);
}

// The template's configuration; everything synchronized or measured is written at run time.
void CharacterSystem::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("MovementPreset", MovementPreset);
  v.Field("CurrentMoveSpeed", CurrentMoveSpeed);
  v.Field("CurrentMoveSpeedMax", CurrentMoveSpeedMax);
  v.Field("TurnSpeed", TurnSpeed);
  v.Field("PrimaryWeaponDistance", PrimaryWeaponDistance);
  v.Field("AttackType", AttackType);
  v.Field("Damage", Damage);
  v.Field("DamageLength", DamageLength);
  v.Field("Penetrate", Penetrate);
  v.Field("DamageOffset", DamageOffset);
  v.Field("DamageSound", DamageSound);
  v.Field("SoundIdle", SoundIdle);
  v.Field("SynTransfrom", SynTransfrom);
  v.Field("FarSendRate", FarSendRate);
  v.Field("SendRate", SendRate);
}

void CharacterSystem::PlayAttackAnimation(bool, int32_t) {}

// Update passes the length of MoveVelocity, or 0 for a character with a parent; this body ignores
// it.
void CharacterSystem::PlayMoveAnimation(float) {}

void CharacterSystem::Awake() {
  Base::Awake();
  Transform& transform = GetTransform();
  SetPositionSync(transform.Position());
  SetRotationYSync(Heading());
  // With the copies equal to the synchronized values, DetectUpdate does not take the starting pose
  // for a new update.
  positionSyncTmp = positionSync;
  rotationYSyncTmp = rotationYSync;
  // Both ends of the position blend start where the character stands, so InterpolateRemote has no
  // stale point to pull it from.
  positionLate = positionLastTrip = previousPosition = transform.Position();
  positionInterpolate = transform.Position();
  rotationInterpolate = transform.Rotation();
  Motor = GetComponent<CharacterMotor>();
  controller = GetComponent<CharacterController>();
  if (!Audiosource) Audiosource = GetComponent<AudioSource>();
  rayActive = GetComponent<FPSRayActive>();
  inventory = GetComponent<CharacterInventory>();
  spdMovAtkMult = 1;
  *lifeStartedAt_ = Time::Now();
}

float CharacterSystem::Heading() { return EulerAngles(GetTransform().Rotation()).y; }

// ---------------- movement ----------------

void CharacterSystem::Move(Vec3 directionVector) {
  CharacterMotor* motor = Motor.Get();
  // Without an enabled motor the request is dropped, not kept for later. The motor holds the last
  // direction given until another one replaces it.
  if (motor && motor->Enabled()) motor->inputMoveDirection = directionVector;
}

void CharacterSystem::MoveTo(Vec3 dir) { Move(dir * GetCurrentMoveSpeed() * spdMovAtkMult); }

void CharacterSystem::MoveToPosition(Vec3 position) {
  float speed = GetCurrentMoveSpeed();
  Transform& transform = GetTransform();
  // The offset is limited to length 1 before its height is removed, so the character slows down
  // within one unit of the target, and also when the target is mostly above or below. An offset of
  // (3, 4, 0) becomes (0.6, 0.8, 0), then (0.6, 0, 0), and gives 60% of the speed.
  Vec3 d = ClampMagnitude(position - transform.Position(), 1);
  d.y = 0;
  float length = Magnitude(d);
  Move(Normalized(d) * speed * length * spdMovAtkMult);
  // A zero offset has no direction to look in, so the rotation is left alone. Otherwise each call
  // covers a share of the remaining turn: 2% at a frame time of 0.02 and length 1.
  if (length > 0)
    transform.SetRotation(Slerp(transform.Rotation(), LookRotation(d), static_cast<float>(Time::DeltaTime()) * length));
}

float CharacterSystem::GetCurrentMoveSpeed() {
  float speed = CurrentMoveSpeed;
  float speedMax = CurrentMoveSpeedMax;
  if (MovementIndex >= MovementPreset.size()) SetMovementIndex(0);
  // Tested again because index 0 is also out of range when MovementPreset is empty; the values
  // already in CurrentMoveSpeed and CurrentMoveSpeedMax are then used.
  if (MovementIndex < MovementPreset.size()) {
    speed = MovementPreset[MovementIndex].MoveSpeed;
    speedMax = MovementPreset[MovementIndex].MoveSpeedMax;
  }
  CurrentMoveSpeed = Sprint ? speedMax : speed;
  CurrentMoveSpeedMax = speedMax;
  return CurrentMoveSpeed;
}

void CharacterSystem::Sit() {
  CharacterMotor* motor = Motor.Get();
  // Asks for the next body state, and only on the ground. CmdChangeState wraps past the last one,
  // so repeated calls cycle through the presets.
  if (motor && motor->grounded) Sit(static_cast<uint8_t>(MovementIndex + 1));
}

void CharacterSystem::Sit(uint8_t state) { CallCommand(&CharacterSystem::CmdChangeState, state); }

void CharacterSystem::CmdChangeState(uint8_t state) {
  // An index outside the table becomes 0: with three presets, a request for 3 after state 2
  // returns to state 0.
  SetMovementIndex(state < MovementPreset.size() ? state : 0);
}

// ---------------- position synchronization ----------------

void CharacterSystem::CmdUpdateTransform(Vec3 position, float rotationY) {
  // Only the synchronized values are written. On the server, the transform of another player's
  // character follows them through InterpolateRemote.
  SetPositionSync(position);
  SetRotationYSync(rotationY);
}

void CharacterSystem::DetectUpdate() {
  // The copies hold the pose last seen here, so an update counts only when position or heading
  // really differs.
  if (rotationYSyncTmp == rotationYSync && positionSyncTmp == positionSync) return;
  double now = Time::Now();
  // The previous target becomes the start of the new blend, so it must be copied before
  // positionLastTrip is overwritten. In the same way latencyTime needs the old timeLastTrip: the
  // time between the last two updates is how long the new blend takes.
  positionLate = positionLastTrip;
  latencyTime = now - timeLastTrip;
  timeLastTrip = now;
  positionLastTrip = positionSync;
  positionInterpolate = GetTransform().Position();
  rotationInterpolate = GetTransform().Rotation();
  positionSyncTmp = positionSync;
  rotationYSyncTmp = rotationYSync;
}

void CharacterSystem::SendTransform() {
  double now = Time::Now();
  // At a rate of 10 more than 0.1 seconds must pass between sends. A rate of 0 makes the wait
  // infinite, so nothing is sent.
  if (!(now > timeTmpsending + 1.0 / currentSendingRate)) return;
  // NetID -1 marks a character that belongs to no player; the server sends its pose in place of an
  // owner.
  bool aiOnServer = IsServer() && !IsMine && NetID == -1;
  if (IsAlive && (IsMine || aiOnServer))
    CallCommand(&CharacterSystem::CmdUpdateTransform, GetTransform().Position(), Heading());
  // The timer restarts even when this machine had nothing to send, so a character that becomes its
  // own waits at most one interval.
  timeTmpsending = now;
}

void CharacterSystem::InterpolateRemote() {
  // The owner of a player's character, and the server for one without a player, are the source of
  // the pose and must not be pulled back towards their own older updates.
  bool remotePlayer = !IsMine && NetID != -1;
  bool aiOnClient = NetID == -1 && !IsServer();
  if (!remotePlayer && !aiOnClient) return;
  // Two updates with no time between them leave no interval to blend over: the newest one stands.
  float t = latencyTime > 0 ? Clamp01(static_cast<float>((Time::Now() - timeLastTrip) / latencyTime)) : 1.0f;
  Transform& transform = GetTransform();
  // A character with a parent gets its position from that parent, so only its rotation is followed
  // here.
  if (!GetGameObject().Parent()) {
    // With 0.1 seconds between updates and 0.05 since the last, t is 0.5 and the goal lies halfway
    // between the last two positions. The transform then covers only kFollowFactor of the way to
    // it each frame, which softens jumps in the goal.
    positionInterpolate = Lerp(positionLate, positionSync, t);
    transform.SetPosition(Lerp(transform.Position(), positionInterpolate, kFollowFactor));
  }
  Quat current = transform.Rotation();
  // Only the heading is synchronized: the tilt about x stays as it is on this machine and the roll
  // is set to 0.
  Quat target = Euler(EulerAngles(current).x, rotationYSync, 0);
  rotationInterpolate = Lerp(current, target, t);
  transform.SetRotation(Lerp(current, rotationInterpolate, kFollowFactor));
}

// Moves the character at once, without a glide. The synchronized values, their copies and both
// ends of the blend are all set to the new place; if one kept the old position, DetectUpdate or
// InterpolateRemote would start a blend from there.
void CharacterSystem::PlaceAt(Vec3 position) {
  GetTransform().SetPosition(position);
  SetPositionSync(position);
  SetRotationYSync(Heading());
  positionSyncTmp = positionSync;
  rotationYSyncTmp = rotationYSync;
  positionLate = positionLastTrip = position;
}

void CharacterSystem::CmdOnSpawned(Vec3 position) {
  PlaceAt(position);
  // The server has placed its own copy by now; the call repeats the move on the clients and is
  // skipped on a host, which shares that copy.
  CallRpc(&CharacterSystem::RpcOnSpawned, position);
}

void CharacterSystem::RpcOnSpawned(Vec3 position) { PlaceAt(position); }

// ---------------- the per-frame step ----------------

void CharacterSystem::UpdateVelocity() {
  CharacterMotor* motor = Motor.Get();
  // Where this machine controls the motor, its velocity is exact and is used unsmoothed, vertical
  // part included.
  if (motor && motor->Enabled() && motor->isEnabled) {
    MoveVelocity = motor->movement.velocity;
    return;
  }
  Vec3 position = GetTransform().Position();
  float dt = static_cast<float>(Time::DeltaTime());
  // Elsewhere the speed is measured from the distance moved since the last measurement. A frame
  // with no elapsed time counts as standing still, which avoids dividing by zero.
  Vec3 v = dt > 0 ? (position - previousPosition) / dt : Vec3(0, 0, 0);
  previousPosition = position;
  // Height changes are left out, and the blend evens out the uneven steps of a followed position.
  // The clamp keeps a long frame from overshooting the measured value.
  MoveVelocity = Lerp(MoveVelocity, Vec3(v.x, 0, v.z), Clamp01(dt * kVelocityBlendRate));
}

void CharacterSystem::Update() {
  ResolveWaitingShot();
  currentSendingRate = SendRate;
  GameManager* game = Morkel::gameManager();
  // A user ID reaches only its owner's machine, so other players' characters carry an empty one here:
  // a machine without a user ID of its own owns no character, rather than all of them.
  const bool mine = game && !game->UserID.empty() && game->UserID == UserID && NetID != -1;
  // Compares with last frame's IsMine, so the player manager is told only when the character
  // becomes this machine's own; IsMine must therefore be updated afterwards.
  if (mine && !IsMine)
    if (PlayerManager* players = Morkel::playerManager()) players->NoteOwnCharacter(*this);
  IsMine = mine;
  // Only characters without a player drop to FarSendRate. The rate has to be settled before
  // SendTransform reads it below.
  if (!isSeeAround && NetID == -1) currentSendingRate = FarSendRate;
  CharacterMotor* motor = Motor.Get();
  if (motor) {
    motor->MovementIndex = MovementIndex;
    // Set before UpdateVelocity, which uses this flag to choose between the motor's velocity and a
    // measured one.
    motor->isEnabled = IsMine || isServerControl;
  }
  if (SynTransfrom) {
    // DetectUpdate runs before InterpolateRemote so that a new update starts its blend in the same
    // frame, with t at 0 and the previous target as the goal.
    DetectUpdate();
    SendTransform();
    InterpolateRemote();
  }
  UpdateVelocity();
  if (!GetGameObject().Parent()) {
    // In the air the animation is not given a new speed. A character without a motor counts as
    // grounded.
    if (!motor || motor->grounded) PlayMoveAnimation(Magnitude(MoveVelocity));
  } else {
    // A character with a parent is carried along, so the movement just measured is discarded and
    // it is shown standing still.
    MoveVelocity = Vec3(0, 0, 0);
    PlayMoveAnimation(0);
  }
  Base::Update();
}

}  // namespace morkel
