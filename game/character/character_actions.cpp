// character_actions.cpp: the character's attacks, interaction, pick-ups, spawning of placed and thrown
// objects, chat and sounds.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_ray_active.h"
#include "game/combat/damage_base.h"
#include "game/combat/projectile.h"
#include "game/core/morkel.h"
#include "game/items/item_backpack.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "game/items/item_stocker.h"
#include "game/network/chat_log.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "game/save/unique_id.h"
#include "game/ui/crosshair.h"
#include "runtime/audio/audio.h"
#include "runtime/physics/physics.h"

#include <algorithm>

namespace morkel {

// ---------------- attack animation ----------------

void CharacterSystem::AttackAnimation(int32_t attacktype) {
  // The type is kept in `AttackType` before the command goes out, because the overload without
  // arguments sends that field again. The cast to `uint8_t` keeps only the low eight bits, so
  // types must stay within 0 … 255: 256 would arrive as 0.
  AttackType = attacktype;
  CallCommand(&CharacterSystem::CmdAttackAnimation, static_cast<uint8_t>(attacktype));
}

// Repeats the attack type last stored by the other overload or set directly on the field.
void CharacterSystem::AttackAnimation() {
  CallCommand(&CharacterSystem::CmdAttackAnimation, static_cast<uint8_t>(AttackType));
}

void CharacterSystem::AttackTo(Vec3 direction, int32_t attacktype) {
  CallCommand(&CharacterSystem::CmdattackTo, direction, static_cast<uint8_t>(attacktype));
}

// Starts no animation itself: `PlayAttackAnimation` runs from the Rpc, on the machines the Rpc
// reaches.
void CharacterSystem::CmdAttackAnimation(uint8_t attacktype) {
  CallRpc(&CharacterSystem::RpcAttackAnimation, attacktype);
}

void CharacterSystem::RpcAttackAnimation(uint8_t attacktype) { PlayAttackAnimation(true, attacktype); }

// Only the attack type is used, so the direction stays unnamed. The animation plays where the
// command runs, and no Rpc follows.
void CharacterSystem::CmdattackTo(Vec3, uint8_t attacktype) { PlayAttackAnimation(true, attacktype); }

// ---------------- the two simulations ----------------

void CharacterSystem::doDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                               uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team) {
  // Both the server's commands and the Rpcs end up here, so one routine serves every machine.
  // Without a ray component no hit is tested, but the equipment below still acts.
  if (FPSRayActive* ray = rayActive.Get())
    if (ray->ShootRay(origin, direction, num, spread, seed, damage, distance, penetrate, id, team)) {
      // The damage sound and the crosshair's hit mark depend on `ShootRay` returning true; a shot
      // that reports no hit gives neither.
      PlayDamageSound();
      Crosshair::LocalHit(*this);
    }
  // The visible equipment acts only on copies that are not the owner's. It gets the same `num`,
  // `spread` and `seed` as the ray, so what it shows can match the shot that was tested.
  if (CharacterInventory* items = inventory.Get(); items && !IsMine)
    items->EquipmentOnAction(direction, num, spread, seed);
}

void CharacterSystem::doOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot,
                                      int32_t id, uint8_t team) {
  if (FPSRayActive* ray = rayActive.Get())
    if (ray->Overlap(origin, direction, damage, distance, dot, id, team)) {
      PlayDamageSound();
      Crosshair::LocalHit(*this);
    }
  // An overlap attack has no bullets to scatter, so the equipment is told of one shot with spread
  // 0 and seed 0.
  if (CharacterInventory* items = inventory.Get(); items && !IsMine) items->EquipmentOnAction(direction, 1, 0, 0);
}

// ---------------- the shot with explicit values ----------------

void CharacterSystem::DoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                               uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team) {
  CallCommand(&CharacterSystem::CmddoDamage, origin, direction, num, spread, seed, damage, distance, penetrate, id,
              team);
}

// The attacker is this character, whatever the message names: a client cannot shoot in another's name.
void CharacterSystem::CmddoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                                  uint8_t damage, float distance, uint8_t penetrate, int32_t, uint8_t) {
  // `NetID` and `Team` are read from the server's copy and travel in the Rpc, so `RpcdoDamage` can
  // pass its own id and team on unchanged.
  CallRpc(&CharacterSystem::RpcdoDamage, origin, direction, num, spread, seed, damage, distance, penetrate, NetID,
          Team);
  doDamage(origin, direction, num, spread, seed, damage, distance, penetrate, NetID, Team);
}

void CharacterSystem::RpcdoDamage(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                                  uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team) {
  doDamage(origin, direction, num, spread, seed, damage, distance, penetrate, id, team);
}

// ---------------- the weapon shot ----------------

void CharacterSystem::DoDamageByItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed) {
  // Only the item and the seed travel, with no damage numbers: `WeaponShot` reads those from the
  // catalogue on the machine that runs it.
  CallCommand(&CharacterSystem::CmddoDamagebyItemIndex, origin, direction, itemid, seed);
}

// The client names the weapon and fires at its own pace: the server takes its shots no faster than
// that weapon fires, with a short burst for shots the network bunched together.
void CharacterSystem::CmddoDamagebyItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed) {
  ItemManager* catalogue = Morkel::itemManager();
  // `dynamic_cast` gives null both for an unknown item and for one that is not a weapon, so either
  // request ends here without a log line.
  auto* weapon = catalogue ? dynamic_cast<FPSWeaponEquipment*>(catalogue->GetFPSitem(itemid)) : nullptr;
  if (!weapon) return;
  // The shot and the attachment-point text travel in separate messages, and the server takes such
  // texts only at intervals, so a shot fired just after a weapon change can come first. It is
  // therefore kept for up to `kHeldShotWait` instead of being refused at once.
  if (!SeenHolding(itemid)) {
    // There is room for one waiting shot. A newer one replaces it, and the one given up is
    // reported as refused.
    if (waitingShot_->waiting) RefuseRequest("CmddoDamagebyItemIndex", "a weapon the character is not seen holding");
    *waitingShot_ = WaitingShot{true, origin, direction, itemid, seed, Time::Now() + kHeldShotWait};
    return;
  }
  ResolveShot(origin, direction, itemid, seed);
}

// Without an inventory or a hands point there is nothing to compare with, so the answer is true.
// Empty hands are seen as -1, which differs from a real item: with -1 held, a shot naming item 4
// has to wait.
bool CharacterSystem::SeenHolding(int32_t itemid) {
  CharacterInventory* items = inventory.Get();
  std::optional<int32_t> held = items ? items->SeenHeldItem() : std::nullopt;
  return !held || *held == itemid;
}

// Tries the stored shot again and has to be called repeatedly for that. The weapon is checked
// before the deadline, so a shot whose weapon shows up on the very call that passes the deadline
// is still fired.
void CharacterSystem::ResolveWaitingShot() {
  WaitingShot& shot = *waitingShot_;
  if (!shot.waiting || !IsServer()) return;
  if (SeenHolding(shot.itemid)) {
    // Cleared before the shot is resolved, so one stored shot is resolved at most once, even if
    // `ResolveShot` then refuses it for its rate.
    shot.waiting = false;
    ResolveShot(shot.origin, shot.direction, shot.itemid, shot.seed);
  } else if (Time::Now() >= shot.deadline) {
    shot.waiting = false;
    RefuseRequest("CmddoDamagebyItemIndex", "a weapon the character is not seen holding");
  }
}

// Common end of the direct and the delayed path. The weapon is looked up again because a delayed
// shot carries only its item index.
void CharacterSystem::ResolveShot(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed) {
  ItemManager* catalogue = Morkel::itemManager();
  auto* weapon = catalogue ? dynamic_cast<FPSWeaponEquipment*>(catalogue->GetFPSitem(itemid)) : nullptr;
  if (!weapon) return;
  // `FireRate` is the time between two shots, so its inverse is the allowed rate: 0.1 s gives 10
  // shots a second. The lower bound keeps a zero or negative `FireRate` from causing a division by
  // zero or a negative rate.
  double perSecond = 1.0 / std::max(static_cast<double>(weapon->FireRate), kLeastShotInterval);
  // The budget is charged only here, after the weapon check, so a shot dropped for the wrong
  // weapon uses none of it. A delayed shot is charged at the time it is resolved, not when it
  // arrived.
  if (!shotBudget_->Take(Time::Now(), perSecond, kShotBurst)) {
    RefuseRequest("CmddoDamagebyItemIndex", "shots faster than the weapon fires");
    return;
  }
  // The Rpc and the server's own shot get the same seed, so both hand `ShootRay` the same input.
  CallRpc(&CharacterSystem::RpcdoDamagebyItemIndex, origin, direction, itemid, seed);
  WeaponShot(origin, direction, itemid, seed);
}

// Only writes the log; refusing is the caller's job, by returning.
void CharacterSystem::RefuseRequest(const char* command, const char* reason) {
  double now = Time::Now();
  // At most one line a second for each character, shared by all its commands. After a line at
  // 10.0, a refusal at 10.4 is dropped without being counted, and one at 11.0 is logged again.
  if (now < *nextRefusalLogAt_) return;
  *nextRefusalLogAt_ = now + 1;
  LogWarning(std::string(command) + " refused on '" + Name() + "': " + reason);
}

void CharacterSystem::RpcdoDamagebyItemIndex(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed) {
  WeaponShot(origin, direction, itemid, seed);
}

void CharacterSystem::WeaponShot(Vec3 origin, Vec3 direction, int32_t itemid, uint8_t seed) {
  ItemManager* catalogue = Morkel::itemManager();
  auto* weapon = catalogue ? dynamic_cast<FPSWeaponEquipment*>(catalogue->GetFPSitem(itemid)) : nullptr;
  if (!weapon) return;
  // The bullet count, spread, damage, distance and penetration come from this machine's catalogue,
  // and the attacker's identity from this copy of the character, so machines agree only if their
  // catalogues do.
  doDamage(origin, direction, weapon->BulletNum, weapon->Spread, seed, weapon->Damage, weapon->Distance,
           weapon->MaxPenetrate, NetID, Team);
}

// ---------------- the own attack ----------------

void CharacterSystem::DoDamage() {
  Transform& transform = GetTransform();
  // A client makes its attack at once instead of waiting for the server; the server skips this
  // because `CmdOriginDamage` makes it there. This early shot starts `kOwnShotBackOff` further
  // back along the forward direction than the server's.
  if (!IsServer()) OwnAttack(transform.Position() - transform.Forward() * kOwnShotBackOff + DamageOffset);
  CallCommand(&CharacterSystem::CmdOriginDamage);
}

// Takes no arguments: the server uses the position, forward direction and damage fields of its own
// copy.
void CharacterSystem::CmdOriginDamage() {
  CallRpc(&CharacterSystem::RpcOriginDamage);
  OwnAttack(GetTransform().Position() + DamageOffset);
}

void CharacterSystem::RpcOriginDamage() { OwnAttack(GetTransform().Position() + DamageOffset); }

void CharacterSystem::OwnAttack(Vec3 origin) {
  // The character's built-in attack is a single bullet without spread and with a fixed seed. The
  // direction is read here, so callers supply only the origin.
  doDamage(origin, GetTransform().Forward(), 1, 0, 1, Damage, DamageLength, Penetrate, NetID, Team);
}

// ---------------- the overlap attack ----------------

void CharacterSystem::DoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot,
                                      int32_t id, uint8_t team) {
  // This first test only decides whether the caller hears the damage sound right away. The attack
  // itself goes through the command and `doOverlapDamage`.
  if (FPSRayActive* ray = rayActive.Get())
    if (ray->OverlapTest(origin, direction, damage, distance, dot, id, team)) PlayDamageSound();
  CallCommand(&CharacterSystem::CmddoOverlapDamage, origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::CmddoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot,
                                         int32_t, uint8_t) {
  // The caller's id and team are left unnamed and replaced by this character's own, as in
  // `CmddoDamage`.
  CallRpc(&CharacterSystem::RpcdoOverlapDamage, origin, direction, damage, distance, dot, NetID, Team);
  doOverlapDamage(origin, direction, damage, distance, dot, NetID, Team);
}

void CharacterSystem::RpcdoOverlapDamage(Vec3 origin, Vec3 direction, uint8_t damage, float distance, float dot,
                                         int32_t id, uint8_t team) {
  doOverlapDamage(origin, direction, damage, distance, dot, id, team);
}

// ---------------- interaction ----------------

void CharacterSystem::Checking(Vec3 origin, Vec3 direction) {
  // Purely local: the ray is cast on this machine and no command is sent.
  if (FPSRayActive* ray = rayActive.Get()) ray->CheckingRay(origin, direction);
}

void CharacterSystem::Interactive(Vec3 origin, Vec3 direction) {
  if (!IsMine) return;
  // The same ray is used twice: the server runs `ActiveRay` through the command, and the owner
  // runs `ActiveLocalRay` here without waiting for an answer.
  CallCommand(&CharacterSystem::CmdInteractive, origin, direction);
  if (FPSRayActive* ray = rayActive.Get()) ray->ActiveLocalRay(origin, direction);
}

void CharacterSystem::Interactive(GameObject* target) {
  // Id 0 means the target has no network identity to name, so nothing is sent.
  uint32_t id = NetIdOf(target);
  if (id != 0) CallCommand(&CharacterSystem::CmdDirectObjectInteractive, NetworkId{id});
}

// Stops the build if the reach the server allows drops below the interaction ray's length;
// otherwise players could point at objects that the server would then refuse.
static_assert(CharacterSystem::kInteractReach >= FPSRayActive::kInteractDistance);

bool CharacterSystem::WithinReach(Vec3 point) {
  // The copy on the server trails its owner's pose by about one update: either is the character.
  float nearest = std::min(Distance(GetTransform().Position(), point), Distance(positionSync, point));
  // The smaller distance decides, and the limit itself still counts as within reach. With the copy
  // 5 units from the point and the synchronized position 3, the test uses 3.
  return nearest <= kInteractReach;
}

void CharacterSystem::CmdDirectObjectInteractive(NetworkId objectid) {
  NetworkIdentity* identity = Identity();
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), objectid.value) : nullptr;
  // The object may be gone by the time the command arrives, so an unknown id is dropped quietly
  // and not logged as a refusal.
  if (!object) return;
  if (!WithinReach(object->GetTransform().Position()))
    return RefuseRequest("CmdDirectObjectInteractive", "the object is out of reach");
  // The receiver is found by this name, so renaming a `Pickup` method breaks picking up without a
  // compile error.
  object->SendMessage("Pickup", this);
}

void CharacterSystem::CmdInteractive(Vec3 origin, Vec3 direction) {
  // Only the start of the ray is checked here; how far it goes is left to `ActiveRay`.
  if (!WithinReach(origin)) return RefuseRequest("CmdInteractive", "the ray starts out of reach");
  if (FPSRayActive* ray = rayActive.Get()) ray->ActiveRay(origin, direction);
}

void CharacterSystem::PickupItemCallback(ItemData* item) {
  if (!item) return;
  // The item is described by its id text, tag and quantity, since a pointer means nothing on
  // another machine. The inventory changes in `TargetReciveItem`, not here.
  CallTargetRpc(&CharacterSystem::TargetReciveItem, item->ItemID, item->NumTag, item->Quantity);
}

// With no room the units are lost: the server has already taken the item out of the world (a
// player's inventory keeps no slot limit, so only a limited one loses them). An item that does not
// stack takes one slot per unit, so a world item of several gives them all.
void CharacterSystem::TargetReciveItem(std::string itemid, int32_t numtag, int32_t num) {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue ? catalogue->GetItemDataByID(itemid) : nullptr;
  CharacterInventory* items = inventory.Get();
  // The room test covers the whole quantity at once, so if it fails no part of the item is added.
  if (!entry || !items || !items->AddItemTest(entry, num)) return;
  if (entry->Stack) items->AddItemByItemData(entry, num, numtag, -1);
  else
    for (int32_t unit = 0; unit < std::min(num, CharacterInventory::kMaxUnitsPerCommand); ++unit)
      if (!items->AddItemByItemData(entry, 1, numtag, -1)) break;
  // Also reached when the loop above stopped early, so the pick-up sound does not prove that every
  // unit was added.
  if (entry->SoundPickup.empty()) return;
  if (std::shared_ptr<AudioClip> clip = AudioClip::Find(entry->SoundPickup))
    AudioSource::PlayClipAtPoint(clip, GetTransform().Position());
}

void CharacterSystem::PickupItemBackpackCallback(ItemBackpack* item) {
  if (!item) return;
  CallTargetRpc(&CharacterSystem::TargetReciveItemBackpack, item->SyncItemdata);
}

void CharacterSystem::TargetReciveItemBackpack(std::string itemdata) {
  CharacterInventory* items = inventory.Get();
  if (items && !itemdata.empty()) items->AddItemFromText(itemdata);
}

namespace {

// Makes `a` and `b` each other's trade peers (a side that is missing stays none).
void PairTrade(CharacterInventory* a, CharacterInventory* b) {
  // A missing side also clears the other one's peer, so an inventory keeps no old partner from an
  // earlier trade.
  if (a) a->PeerTrade = b;
  if (b) b->PeerTrade = a;
}

}  // namespace

void CharacterSystem::PickupStockCallback(ItemStocker* stocker) {
  if (!stocker) return;
  // Each machine has its own inventory objects, so the pairing is made here and again in
  // `TargetReciveStock`, which finds the stocker through its network id.
  PairTrade(inventory.Get(), stocker->Inventory());
  CallTargetRpc(&CharacterSystem::TargetReciveStock, NetworkId{NetIdOf(&stocker->GetGameObject())});
}

void CharacterSystem::TargetReciveStock(NetworkId objectid) {
  NetworkIdentity* identity = Identity();
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), objectid.value) : nullptr;
  ItemStocker* stocker = object ? object->GetComponent<ItemStocker>() : nullptr;
  if (!stocker) return;
  PairTrade(inventory.Get(), stocker->Inventory());
  // Called after the pairing, so both inventories already know their trade peers when the stocker
  // opens.
  stocker->PickUpStock(this);
}

// ---------------- placed and thrown objects ----------------

namespace {

// The first-person view of the catalogue item `itemID`, or nullptr.
FPSItemEquipment* ViewOf(const std::string& itemID) {
  // Null for a missing catalogue, an unknown id or an item without a first-person view, so callers
  // need only one test.
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue ? catalogue->GetItemDataByID(itemID) : nullptr;
  return entry ? entry->ItemFPS.Get() : nullptr;
}

// Accepts a null object and then returns null, so a view that places nothing can be passed
// straight in.
GameObject* SpawnOnNetwork(GameObject* object, Vec3 position, Quat rotation) {
  GameNetwork* network = Morkel::gameNetwork();
  return object && network ? network->RequestSpawnObject(object, position, rotation) : nullptr;
}

}  // namespace

// Every placement persists in the host's save, so a client's request is held to what a player could
// build: an item whose view places, within reach, no data text, a few a second, a cap per player and
// per level (object_placing.h).
void CharacterSystem::CmdRequestSpawnObject(Vec3 position, Quat rotation, std::string itemID, std::string itemData) {
  // An empty text means the placement is allowed. This runs before the budget is charged, so a
  // refused placement does not use up an allowed one.
  if (std::string refusal = PlacementRefusal(*this, position, itemID, itemData); !refusal.empty()) {
    RefuseRequest("CmdRequestSpawnObject", refusal.c_str());
    return;
  }
  if (!placeBudget_->Take(Time::Now(), PlacingLimits::kPerSecond, PlacingLimits::kBurst)) {
    RefuseRequest("CmdRequestSpawnObject", "too many placements");
    return;
  }
  FPSItemEquipment* view = ViewOf(itemID);
  GameObject* spawned = SpawnOnNetwork(view ? view->PlacedObject() : nullptr, position, rotation);
  if (!spawned) return;
  if (ObjectPlacing* placing = spawned->GetComponent<ObjectPlacing>()) placing->PlacedBy = PlacerKeyOf(*this);
  // The placed object takes its identity through setters that double as message names.
  spawned->SendMessage("SetItemUID", GetUniqueID());
  spawned->SendMessage("SetItemID", itemID);
  spawned->SendMessage("SetItemData", itemData);
}

// The throw's force is the client's word: its length is bounded, and so is the rate of throws.
void CharacterSystem::CmdRequestThrowObject(Vec3 position, Quat rotation, std::string itemID, Vec3 force) {
  // Charged before the item is looked up, so a request for an item that cannot be thrown also
  // counts as a throw.
  if (!throwBudget_->Take(Time::Now(), kThrowsPerSecond, kThrowBurst)) {
    RefuseRequest("CmdRequestThrowObject", "too many throws");
    return;
  }
  // Must come before the spawn: the bounded force goes both to `PrepareLaunch` and to the impulse
  // below. A longer vector is shortened with its direction kept; a shorter one is unchanged.
  force = ClampMagnitude(force, kMaxThrowForce);
  FPSItemEquipment* view = ViewOf(itemID);
  GameObject* thrown = view ? view->ThrownObject() : nullptr;
  GameNetwork* network = Morkel::gameNetwork();
  if (!thrown || !network) return;
  // The thrower and the launch velocity go out with the spawn, so every copy flies the same arc.
  GameObject* spawned = network->RequestSpawnObject(thrown, position, rotation, [&](GameObject& copy) {
    // This callback captures `force` and the character by reference, so it must run before this
    // method returns. Objects without a `DamageBase` simply get no owner.
    if (DamageBase* source = copy.GetComponent<DamageBase>()) {
      source->SetOwnerID(NetID);
      source->SetOwnerTeam(Team);
    }
    Projectile::PrepareLaunch(copy, force);
  });
  if (!spawned) return;
  if (Rigidbody* body = spawned->GetComponent<Rigidbody>()) body->AddForce(force, ForceMode::Impulse);
}

// ---------------- chat ----------------

// The server relays only what was typed, under this character's own name, within the chat's limits.
void CharacterSystem::CmdSendMessage(std::string text) {
  NetworkSyncObject* session = Morkel::NetworkObject();
  ChatLog* chat = session ? session->chatLog.Get() : nullptr;
  if (!chat) return;
  // The name comes from the server's copy of the character, not from the message. An empty result
  // means there is nothing to relay.
  std::string line = chat->RelayedLine(NetId(), UserName, text);
  if (!line.empty()) CallRpc(&CharacterSystem::RpcGotMessage, line);
}

void CharacterSystem::RpcGotMessage(std::string text) {
  NetworkSyncObject* session = Morkel::NetworkObject();
  ChatLog* chat = session ? session->chatLog.Get() : nullptr;
  if (chat) chat->AddLog(text);
}

// ---------------- sounds ----------------

void CharacterSystem::PlayRandomClip(const std::vector<std::string>& clips) {
  AudioSource* source = Audiosource.Get();
  // The empty list has to be ruled out before the draw, since it has no valid index. A clip name
  // that cannot be found below simply plays nothing.
  if (!source || clips.empty()) return;
  const std::string& name = clips[Random::Current().Range(0, static_cast<int>(clips.size()))];
  if (std::shared_ptr<AudioClip> clip = AudioClip::Find(name)) source->PlayOneShot(clip);
}

void CharacterSystem::PlayIdleSound() { PlayRandomClip(SoundIdle); }

void CharacterSystem::PlayDamageSound() { PlayRandomClip(DamageSound); }

}  // namespace morkel
