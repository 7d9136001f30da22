// character_inventory_trade.cpp: units leaving and entering an inventory through the server: dropping
// units as a world item, trading with an open box, and the server's bounds on those commands.
//
// A trade, seen from the player's machine (P) and the server (S), the box's contents belonging to S:
//   put into the box   P removes its units, then CmdAddItemSync        S: the box adds them
//   take from the box  P sends CmdRemoveItemSync(position, count)      S: the box gives what it holds,
//                      TargetReciveTrade(id, tag, given) back to P     P adds exactly those
//   write a box slot   P removes its units, then CmdPutCollector       S: the slot is written and what
//                      TargetReciveTrade(id, tag, held) back to P      it held goes to P
// The box's new contents reach every machine through its own item list text (ItemStocker).
#include "game/character/character_inventory.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/network/game_network.h"

#include <algorithm>
#include <cmath>

namespace morkel {

namespace {

// Moves units out of an inventory as world items and between an inventory and its trade peer. The
// owner-side calls check what they can locally and send a command; a true answer means sent, not
// accepted. On the server each command first passes Admit, then checks the peer's distance for a
// trade and the item, count or slot, before anything changes. What the box gives up returns
// through Grant to TargetReciveTrade on the owner's machine. The calls share PeerTrade, the open
// trade, and guard_, which holds the command budget and the last log time of each command.
const char* CommandName(int command) {
  // Indexed by the TradeCommand value that Refuse casts to int, so a new command needs its name at
  // the matching position.
  static const char* const kNames[] = {"CmdAddItemSync", "CmdRemoveItemSync", "CmdPutCollector", "CmdDropitem"};
  return kNames[command];
}

bool Finite(Vec3 value) { return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z); }

}  // namespace

// ---------------- dropping ----------------

bool CharacterInventory::DropItemByCollector(ItemCollector* item, int32_t num) {
  // Raised before the checks, so a drop that then fails still changes the count.
  SetUpdateCount(UpdateCount + 1);
  if (!item || !item->Item) return false;
  return DropUnits(item, num, item->NumTag, item->Item->GetTransform().Rotation());
}

// Serves from the first slot with this id and does not go on to later ones: with slots of 3 and 5
// units, asking for 6 drops 3. The tag is the caller's, not the slot's.
bool CharacterInventory::DropItem(const ItemData* itemdata, int32_t num, int32_t numtag) {
  SetUpdateCount(UpdateCount + 1);
  if (!itemdata || !Morkel::itemManager()) return false;
  for (ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID)
      return DropUnits(&slot, num, numtag, itemdata->GetTransform().Rotation());
  return false;
}

// The units leave the slot here, before the server has seen the command, and a refusal there does
// not bring them back.
bool CharacterInventory::DropUnits(ItemCollector* slot, int32_t num, int32_t numtag, Quat rotation) {
  if (!slot || !slot->Item || num < 1) return false;
  // Copied now, because the removal below may take the slot's last unit.
  std::string itemid = slot->Item->ItemID;
  int32_t asked = std::min(num, kMaxUnitsPerCommand);
  // A removal takes what there is, so the world item gets what the slot really gave.
  int32_t removed = std::min(asked, slot->Num);
  // A failed removal sends no command, so no world item appears for units still held. With 4 units
  // in the slot and 10 asked for, `removed` was fixed at 4 above, before the slot's count changed.
  if (!RemoveItemByCollector(slot, asked)) return false;
  CallCommand(&CharacterInventory::CmdDropitem, itemid, numtag, removed, GetTransform().Position(), rotation);
  return true;
}

// True tells that the sticker's index has a collector; the result of the drop itself is not passed
// on.
bool CharacterInventory::DropItemBySticker(const ItemSticker* sticker) {
  ItemCollector* slot = sticker ? GetItemCollectorByEquipIndex(sticker->Index) : nullptr;
  if (!slot) return false;
  DropItemByCollector(slot, slot->Num);
  return true;
}

// Makes room for a unique item of the same equipment kind. A spare that is not equipped goes
// first; failing that, an equipped one goes, chosen by counting against the equip points of that
// kind.
bool CharacterInventory::DropItemBySameEquipType(const ItemData* itemdata) {
  const ItemEquipment* wanted = itemdata ? itemdata->ItemEquip.Get() : nullptr;
  if (!wanted) return false;
  EquipType kind = wanted->itemType;
  int32_t points = 0;
  for (const Ref<ItemSticker>& sticker : itemStickers)
    if (sticker && sticker->equipType == kind) ++points;
  // Reads slot.Item without testing it, so both loops test it first.
  auto uniqueOfKind = [&](const ItemCollector& slot) {
    const ItemEquipment* model = slot.Item ? slot.Item->ItemEquip.Get() : nullptr;
    return slot.Item->UniqueItem && model && model->itemType == kind;
  };
  for (ItemCollector& slot : Items)
    if (slot.Item && uniqueOfKind(slot) && slot.EquipIndex == -1) {
      LogInfo("Drop from inventory" + slot.Item->ItemName);
      // Returning straight after the drop keeps the loop from walking on over slots the removal
      // has changed.
      DropItemByCollector(&slot, slot.Num);
      return true;
    }
  int32_t counted = 0;
  for (ItemCollector& slot : Items) {
    if (!slot.Item || !uniqueOfKind(slot)) continue;
    ++counted;
    // Picks the item that fills the last point: with two points of the kind and two equipped, the
    // first counts 1 and stays, the second counts 2 and is dropped. With one point the first one
    // goes.
    if (counted >= points && slot.EquipIndex != -1) {
      LogInfo("Drop from slot" + slot.Item->ItemName);
      DropItemByCollector(&slot, slot.Num);
      return true;
    }
  }
  return false;
}

// ---------------- trading: the owner's side ----------------

CharacterInventory* CharacterInventory::TradeIssuer() {
  // Commands go out from the inventory this machine has authority over. Called on the box, that is
  // the box's peer, the player's own inventory; otherwise it is this one. The callers then read
  // the box from the issuer's PeerTrade, so they work from either side.
  CharacterInventory* peer = PeerTrade.Get();
  return !HasAuthority() && peer && peer->HasAuthority() ? peer : this;
}

bool CharacterInventory::AddItemByCollectorSync(const ItemCollector* item) {
  return item && AddItemByCollectorSync(item, item->Num, item->Shortcut);
}

// Nothing here takes the units from the giver; that is the caller's part.
bool CharacterInventory::AddItemByCollectorSync(const ItemCollector* item, int32_t num, int32_t shortcut) {
  CharacterInventory* issuer = TradeIssuer();
  CharacterInventory* box = issuer->PeerTrade.Get();
  if (!item || !item->Item || num < 1 || !box || !box->AddItemTest(item, num)) return false;
  issuer->CallCommand(&CharacterInventory::CmdAddItemSync, item->Item->ItemID, std::min(num, kMaxUnitsPerCommand),
                      item->NumTag, shortcut);
  return true;
}

// Only a position can travel to the server, so the pointer must belong to the box's own list;
// PositionOf gives a negative number otherwise. The server looks the position up in its own copy
// of the box and gives what it finds there.
bool CharacterInventory::RemoveItemByCollectorSync(const ItemCollector* itemcollector, int32_t num) {
  CharacterInventory* issuer = TradeIssuer();
  CharacterInventory* box = issuer->PeerTrade.Get();
  int32_t index = box ? box->PositionOf(itemcollector) : -1;
  if (index < 0 || num < 1) return false;
  issuer->CallCommand(&CharacterInventory::CmdRemoveItemSync, index, std::min(num, kMaxUnitsPerCommand));
  return true;
}

// The target index is not checked here; the server's SlotAt decides whether it exists.
bool CharacterInventory::PutCollectorSync(const ItemCollector* item, int32_t invindex) {
  CharacterInventory* issuer = TradeIssuer();
  if (!item || !item->Item || item->Num < 1 || !issuer->PeerTrade) return false;
  issuer->CallCommand(&CharacterInventory::CmdPutCollector, item->Item->ItemID, invindex,
                      std::min(item->Num, kMaxUnitsPerCommand), item->NumTag);
  return true;
}

void CharacterInventory::TargetReciveTrade(std::string itemid, int32_t numtag, int32_t num) {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue ? catalogue->GetItemDataByID(itemid) : nullptr;
  // The box has already given these units up, so an id this machine cannot resolve has nowhere to
  // go back to. Otherwise 3 units of a stacking item arrive as one call with 3, and 3 of a
  // non-stacking one as three calls with 1.
  if (!entry || num < 1) {
    LogWarning("Traded units of '" + itemid + "' for '" + Name() + "' unknown here: lost");
    return;
  }
  // An item that does not stack takes one slot per unit.
  for (int32_t slots = entry->Stack ? 1 : std::min(num, kMaxUnitsPerCommand); slots > 0; --slots)
    AddItemByItemData(entry, entry->Stack ? num : 1, numtag, -1);
}

// ---------------- trading: the server's side ----------------

void CharacterInventory::CmdAddItemSync(std::string itemid, int32_t num, int32_t numtag, int32_t shortcut) {
  // Admit comes first, so commands refused further down also use up the budget.
  if (!Admit(TradeCommand::Add)) return;
  CharacterInventory* box = PeerInReach(TradeCommand::Add);
  // Without a box the item is not looked up, so one failed command logs one reason.
  ItemData* entry = box ? KnownItem(TradeCommand::Add, itemid, num, numtag) : nullptr;
  if (!entry) return;
  LogInfo("***Reciev Trad from " + itemid);
  box->AddItemByItemData(entry, num, numtag, shortcut);
}

void CharacterInventory::CmdRemoveItemSync(int32_t index, int32_t num) {
  if (!Admit(TradeCommand::Remove)) return;
  CharacterInventory* box = PeerInReach(TradeCommand::Remove);
  if (!box) return;
  ItemCollector* slot = box->SlotAt(index);
  if (!slot || !slot->Item) {
    Refuse(TradeCommand::Remove, "no slot at index " + std::to_string(index));
    return;
  }
  // KnownItem is not used here because the item comes from the box rather than from the command;
  // the count needs the same bounds.
  if (num < 1 || num > kMaxUnitsPerCommand) {
    Refuse(TradeCommand::Remove, "count " + std::to_string(num) + " out of bounds");
    return;
  }
  LogInfo("Remove " + box->Name() + " index " + std::to_string(index));
  // Id, tag and count are read before the removal changes the slot. Asking for 5 from a slot of 3
  // makes `given` 3.
  std::string itemid = slot->Item->ItemID;
  int32_t numtag = slot->NumTag;
  int32_t given = std::min(num, slot->Num);
  // Granted only after a successful removal, or the units would exist on both sides.
  if (box->RemoveItemByCollectorIndex(index, num)) Grant(itemid, numtag, given);
}

void CharacterInventory::CmdPutCollector(std::string itemid, int32_t invid, int32_t num, int32_t numtag) {
  if (!Admit(TradeCommand::Put)) return;
  CharacterInventory* box = PeerInReach(TradeCommand::Put);
  ItemData* entry = box ? KnownItem(TradeCommand::Put, itemid, num, numtag) : nullptr;
  if (!entry) return;
  ItemCollector* slot = box->SlotAt(invid);
  if (!slot) {
    Refuse(TradeCommand::Put, "no slot at index " + std::to_string(invid));
    return;
  }
  // The old contents must be granted before WriteSlot replaces them. A slot with no units grants
  // nothing.
  if (slot->Item && slot->Num >= 1) Grant(slot->Item->ItemID, slot->NumTag, slot->Num);
  box->WriteSlot(*slot, entry, num, numtag);
}

void CharacterInventory::CmdDropitem(std::string itemid, int32_t numtag, int32_t num, Vec3 position, Quat rotation) {
  if (!Admit(TradeCommand::Drop)) return;
  // Dropping needs no open trade, so there is no peer check.
  ItemData* entry = KnownItem(TradeCommand::Drop, itemid, num, numtag);
  if (!entry) return;
  // Finite must run first: a distance computed from NaN compares false with the reach and would
  // pass.
  if (!Finite(position) || glm::distance(position, GetTransform().Position()) > kDropReach) {
    Refuse(TradeCommand::Drop, "position out of reach");
    return;
  }
  float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                           rotation.w * rotation.w);
  // A near-zero length cannot be divided by below, and components large enough to overflow give an
  // infinite one. A rotation of (0, 0, 0, 2) has length 2 and is spawned as (0, 0, 0, 1).
  if (!std::isfinite(length) || length < 1e-3f) {
    Refuse(TradeCommand::Drop, "rotation not a rotation");
    return;
  }
  GameNetwork* network = Morkel::gameNetwork();
  if (network) network->RequestSpawnItem(&entry->GetGameObject(), numtag, num, position, rotation / length);
}

// Call it only for units that have left the box or are about to be overwritten there, since the
// receiver adds them without asking again.
void CharacterInventory::Grant(const std::string& itemid, int32_t numtag, int32_t num) {
  CallTargetRpc(&CharacterInventory::TargetReciveTrade, itemid, numtag, num);
}

// ---------------- the server's bounds ----------------

bool CharacterInventory::Admit(TradeCommand command) {
  // One budget serves all four commands, so a flood of one kind also holds back the others.
  if (guard_->budget.Take(Time::Now(), kCommandsPerSecond, kCommandBurst)) return true;
  Refuse(command, "too many commands");
  return false;
}

CharacterInventory* CharacterInventory::PeerInReach(TradeCommand command) {
  CharacterInventory* peer = PeerTrade.Get();
  if (!peer) {
    Refuse(command, "no open trade");
    return nullptr;
  }
  // Measured anew for each command, so walking away stops the trade even while PeerTrade is still
  // set.
  if (glm::distance(peer->GetTransform().Position(), GetTransform().Position()) > kTradeReach) {
    Refuse(command, "trade peer '" + peer->Name() + "' out of reach");
    return nullptr;
  }
  return peer;
}

// Resolves the id in the server's own catalogue, so nothing but id, count and tag is taken from
// the sender. A tag of -1 is accepted; a count starts at 1.
ItemData* CharacterInventory::KnownItem(TradeCommand command, const std::string& itemid, int32_t num,
                                        int32_t numtag) {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue ? catalogue->GetItemDataByID(itemid) : nullptr;
  if (!entry) {
    Refuse(command, "unknown item '" + itemid + "'");
    return nullptr;
  }
  if (num < 1 || num > kMaxUnitsPerCommand || numtag < -1 || numtag > kMaxUnitsPerCommand) {
    Refuse(command, "count " + std::to_string(num) + " or tag " + std::to_string(numtag) + " out of bounds");
    return nullptr;
  }
  return entry;
}

void CharacterInventory::Refuse(TradeCommand command, const std::string& reason) {
  double& loggedAt = guard_->loggedAt[static_cast<size_t>(command)];
  double now = Time::Now();
  // A negative time means this command has not been logged yet. Refusals at 10.0, 10.4 and 11.0
  // seconds log the first and the third.
  if (loggedAt >= 0 && now - loggedAt < 1) return;
  loggedAt = now;
  LogWarning(std::string(CommandName(static_cast<int>(command))) + " refused on '" + Name() + "': " + reason);
}

}  // namespace morkel
