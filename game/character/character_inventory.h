// character_inventory.h: a character's (or an item box's) list of item slots: adding, counting,
// finding, removing and dropping units, shortcuts and slot moves, starter items, the item list text in
// which a list of slots is saved and exchanged, and the trade commands with an open box; the
// character's attachment points, the item held in the hands and the attachment-point text that shows
// them alike on every machine (character_equipment.cpp).
//
// Attachment-point text: one value per attachment point, in hierarchy order, each followed by ",": the
// catalogue index of the item the point shows, or -1 ("-1,5,-1,-1," shows item 5 on the second point).
// The owner sends it (CmdUpdateOtherInventory, unreliable channel 1) after any change, at most once a
// frame, and again every half second until the server's copy of the text comes back; the server takes
// at most one text per kStickerTextInterval (holding back the latest) and publishes it in
// StickerTextData; every other machine rebuilds the character's models from it. A value naming an item
// that does not belong on its point is refused there (the point stays empty), so a text cannot put
// armour where it grants none.
//
// Item list text: four lists separated by "|" (item IDs, counts, tags, shortcuts), each value followed
// by ",", the nth value of each list belonging to the nth slot: "MK3,MK7,|30,1,|-1,12,|0,-1,". An
// empty inventory gives "|||".
//
// Who changes what: the owner's machine changes its own list directly (it is never synchronized). A
// box's list belongs to the server; a player trades with it through commands its own inventory issues,
// and a world item is dropped through a command. Every command is a client's word, so the server acts
// on one only for a known item ID, 1 to kMaxUnitsPerCommand units, at most kCommandBurst commands at
// once refilled at kCommandsPerSecond, a trade only with an open peer within kTradeReach of the
// character and a drop only at a finite pose within kDropReach. A refused command changes nothing and
// logs "<command> refused on '<name>': <reason>" (at most once a second per command). Taking from a
// box is granted: the server removes what the box really holds and sends those units to the owner
// (TargetReciveTrade), who adds only them.
//
// Wire: state with dirty bits 0-1: StickerTextData (string), UpdateCount (int). Calls, channel 0:
//   CmdAddItemSync(itemid string, num, numtag, shortcut)   the peer adds the units
//   CmdRemoveItemSync(index, num)                          the peer's slot at index gives units, granted
//   CmdPutCollector(itemid string, invid, num, numtag)     the peer's slot at invid is written, what it
//                                                          held granted
//   CmdDropitem(itemid string, numtag, num, position, rotation)   a world item is spawned
//   TargetReciveTrade(itemid string, numtag, num)          granted units reach the owner
//   CmdUpdateOtherInventory(text string, at most kMaxStickerTextBytes)   channel 1
#pragma once

#include "game/core/command_budget.h"
#include "game/items/equip_type.h"
#include "game/items/fps_item_equipment.h"
#include "game/items/item_collector.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace morkel {

class CharacterSystem;
class ItemData;
class ItemEquipment;
class ItemSticker;
class PlayerView;

class CharacterInventory : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterInventory, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterInventory)
 public:
  // Bounds on what the server takes from a client's trade and drop commands (see the top of this file).
  static constexpr int32_t kMaxUnitsPerCommand = 10000;
  static constexpr double kCommandsPerSecond = 4;
  static constexpr double kCommandBurst = 8;
  static constexpr float kTradeReach = 4;  // metres from the character to the box it trades with
  static constexpr float kDropReach = 4;   // metres from the character to where a dropped item appears

  void VisitFields(FieldVisitor& v) override;
  // Finds the character and Pointer (the view's camera ray pointer); with EquipStarter:
  // ApplyStarterItem.
  void Start() override;

  // ---- adding (character_inventory.cpp) ----
  // Adds `num` units of the catalogue template with `item`'s ItemID: onto the first slot of that
  // item when it stacks, else into a new slot (one unit for an item that does not stack), unless the
  // slot limit is reached; a slot's count saturates at the 32-bit maximum. The slot that took the
  // units, or nullptr (no catalogue, no item, num < 1, unknown item, limit reached). A new slot whose
  // equipment model has AutoEquip is equipped. Raises UpdateCount first, whatever the outcome.
  ItemCollector* AddItemByItemData(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  // The same without the slot limit and never equipping (rebuilding from text, cooking).
  ItemCollector* AddItemByItemDataNoLimit(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  // The same for the template at catalogue index `index`, matching slots by ItemIndex, shortcut -1; a
  // new slot is equipped when its model has AutoEquip or AutoToggle.
  ItemCollector* AddItemByIndex(int32_t index, int32_t num, int32_t numtag);
  // The same for the template of the record's item, with the record's count, tag and shortcut (or the
  // given count and shortcut); a new slot is equipped when its model has AutoEquip or AutoToggle.
  // nullptr also for no record or a record without an item.
  ItemCollector* AddItemByCollector(const ItemCollector* item);
  ItemCollector* AddItemByCollector(const ItemCollector* item, int32_t num, int32_t shortcut);
  ItemCollector* AddItemByCollector(const ItemCollector* item, int32_t num);
  // Whether AddItemByItemData would take the units; changes nothing.
  bool AddItemTest(const ItemData* itemdata, int32_t num) const;
  // The same for the record's template; false when the catalogue has none.
  bool AddItemTest(const ItemCollector* item, int32_t num) const;
  // The occupied slots (those whose Item is set).
  int32_t OccupiedSlots() const;
  // Empties the inventory; raises UpdateCount.
  void RemoveAllItem();
  // Replaces the contents with StarterItems, in order, each bound to the shortcut of its position
  // (0, 1...). Entries without an item are passed over but still take their shortcut number. The
  // first weapon (a PrimaryGun, SecondaryGun or MeleeWeapon model) is equipped and taken into the
  // hands when its model has AutoEquip or AutoToggle; later weapons are left alone either way.
  void SetupStarterItem();
  // Raises UpdateCount and gives the starter items; the attachment points follow with the next
  // publication of the changed inventory.
  void ApplyStarterItem();

  // ---- the item list text (character_inventory_text.cpp) ----
  // The item list text of the slots that hold an item, in list order.
  std::string GetItemDataText() const;
  // Replaces the contents with the slots listed in `itemdatatext`, without the slot limit. False (the
  // contents untouched) without a catalogue or for a text of fewer than four lists. Unknown IDs (a
  // text from a newer catalogue) and slots missing from a list are logged and passed over; a value
  // that is not an integer reads as 0 (so a count that does not read adds nothing). The slots that
  // take units are marked Active. Raises UpdateCount first.
  bool SetItemsFromText(const std::string& itemdatatext);
  // Adds the slots listed in `itemdatatext` to what is there, without the slot limit and without
  // shortcuts (stacking units merge into their slot). Reads the IDs, counts and tags only, so three
  // lists are enough; otherwise as SetItemsFromText.
  bool AddItemFromText(const std::string& itemdatatext);
  // Passes a shot to the equipment model in the hands as others see it (TDEquipment), when there is one.
  void EquipmentOnAction(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed);

  // ---- counting and removing (character_inventory.cpp) ----
  // Num of the first slot with `itemdata`'s ItemID; 0 when none.
  int32_t GetItemNum(const ItemData* itemdata) const;
  // Num of the first slot with that catalogue index; 0 when none or the catalogue has no such index.
  int32_t GetItemNumByIndex(int32_t index) const;
  // True when one slot with `itemdata`'s ItemID alone holds at least `num` (>= 1) units.
  bool CheckItem(const ItemData* itemdata, int32_t num) const;
  // The same by catalogue index.
  bool CheckItemByIndex(int32_t index, int32_t num) const;
  // Takes up to `num` units from the first slot with that ItemID; a slot reaching 0 is unequipped and
  // removed. True when units were taken.
  bool RemoveItem(const ItemData* itemdata, int32_t num);
  // The same from that very slot record.
  bool RemoveItemByCollector(ItemCollector* itemcollector, int32_t num);
  // The same from the first slot with that catalogue index (false when the catalogue has none).
  bool RemoveItemByIndex(int32_t index, int32_t num);
  // The same from the slot at list position `index` (false when there is none).
  bool RemoveItemByCollectorIndex(int32_t index, int32_t num);
  // Removes up to `num` units of that slot and asks the server to put the units actually removed
  // into the world as one item at the character's feet (at most kMaxUnitsPerCommand at a time). True
  // when units were removed.
  bool DropItemByCollector(ItemCollector* item, int32_t num);
  // The same from the first slot with `itemdata`'s ItemID, the world item taking `numtag`.
  bool DropItem(const ItemData* itemdata, int32_t num, int32_t numtag);
  // Drops the whole first slot shown on that attachment point; false when none is.
  bool DropItemBySticker(const ItemSticker* sticker);
  // Makes room for a unique item of `itemdata`'s equipment kind: drops a whole unique slot of that
  // kind that is not equipped, else the first equipped one once as many as the character has points
  // of that kind are counted. True when a slot was dropped.
  bool DropItemBySameEquipType(const ItemData* itemdata);

  // ---- finding (character_inventory.cpp) ----
  // The first slot bound to shortcut `index`, or nullptr.
  ItemCollector* GetItemCollectorByShortCutIndex(int32_t index);
  // The first slot with that catalogue index / shown on attachment point `index`, or nullptr.
  ItemCollector* GetItemCollectorByItemIndex(int32_t index);
  ItemCollector* GetItemCollectorByEquipIndex(int32_t index);
  // The last slot, or nullptr for an empty inventory.
  ItemCollector* GetLatestItemCollector();
  // The slot at list position `index`, or nullptr when there is none.
  ItemCollector* SlotAt(int32_t index);
  // The record's list position, or -1 when it is not one of the slots.
  int32_t PositionOf(const ItemCollector* item) const;
  // The list position of the slot whose view was last put into the hands; 0 when it is not a slot.
  int32_t GetCollectorFPSindex() const;
  // Records of the world items (objects tagged "Item") within `radius` of the character, in scene
  // order: Item is the world item itself, ItemIndex its template's catalogue index, Num its Quantity.
  std::vector<ItemCollector> GetAllItemAround(float radius) const;

  // ---- shortcuts and slot moves (character_inventory_slots.cpp) ----
  // Binds `itemCollector` to `shortcut` and takes that shortcut from every other slot.
  void DeleteShortcut(ItemCollector* itemCollector, int32_t shortcut);
  // Exchanges the two slots' shortcuts; a missing side counts as -1.
  void SwarpShortcut(ItemCollector* item1, ItemCollector* item2);
  // item.Shortcut := source.Shortcut.
  void CopyShortcut(ItemCollector* item, const ItemCollector* source);
  // Exchanges the contents of two records. When either is the slot in the hands, the hands let it go
  // first and take the item again from the record that now holds it.
  void SwarpCollector(ItemCollector* item1, ItemCollector* item2);
  // Copies Active, ItemIndex, Item, Num, NumTag, Shortcut and EquipIndex (not Index, InventoryIndex,
  // InUse).
  void CopyCollector(ItemCollector* item, const ItemCollector* source);
  // Writes the record's item, count and tag into the slot at list position `invindex` (shortcut -1).
  // A slot whose item changes is unequipped first, and one in the hands lets the hands go. False (and
  // nothing changed) for no such slot, a record without a known item or without units.
  bool PutCollector(const ItemCollector* item, int32_t invindex);

  // ---- trading with an open box and dropping (character_inventory_trade.cpp) ----
  // Each side of a trade calls these on its own copy: the commands go out through whichever of this
  // inventory and its trade peer this machine owns, and always change the box (the server's side).
  // True when a command went out.
  // Puts units of the record's item into the box (false when the box's copy has no room for them).
  bool AddItemByCollectorSync(const ItemCollector* item);
  bool AddItemByCollectorSync(const ItemCollector* item, int32_t num, int32_t shortcut);
  // Asks for `num` units of the box's slot `itemcollector`; the server grants what it holds.
  bool RemoveItemByCollectorSync(const ItemCollector* itemcollector, int32_t num);
  // Writes the record's item into the box's slot at `invindex`; the server grants what that slot held.
  bool PutCollectorSync(const ItemCollector* item, int32_t invindex);

  void CmdAddItemSync(std::string itemid, int32_t num, int32_t numtag, int32_t shortcut);
  void CmdRemoveItemSync(int32_t index, int32_t num);
  void CmdPutCollector(std::string itemid, int32_t invid, int32_t num, int32_t numtag);
  void CmdDropitem(std::string itemid, int32_t numtag, int32_t num, Vec3 position, Quat rotation);
  void TargetReciveTrade(std::string itemid, int32_t numtag, int32_t num);

  // ---- attachment points and the hands (character_equipment.cpp) ----
  // Equips the slot when it has a catalogue index and at least one unit.
  void EquipItemByCollector(ItemCollector* itemCollector);
  // Takes the slot's item off its attachment point; a slot without a point is left alone.
  void RemoveEquipItemByCollector(ItemCollector* item);
  // Takes the slot's item into the hands.
  void ToggleUseEquipped(ItemCollector* collector);
  // The attachment-point text of what the points show now.
  std::string GenStickerTextData() const;
  // Called just before a slot record leaves Items: every attachment point, view and reference that
  // still points at it lets go, so nothing writes through a dangling slot; its models come off the
  // points and out of the hands.
  void ForgetCollector(ItemCollector* slot);

  // ---- attachment points and the hands, the rest (character_equipment.cpp) ----
  // The least time between two texts the server takes for one character, and the longest text read.
  static constexpr double kStickerTextInterval = 0.25;
  static constexpr size_t kMaxStickerTextBytes = 1024;
  // How often the owner repeats a text that the server has not yet confirmed.
  static constexpr double kStickerResendInterval = 0.5;

  // Collects the attachment points of the hierarchy (hierarchy order), numbers them and finds the
  // first-person point and the view.
  void Awake() override;
  void OnStartClient() override;
  // The publishing steps: slot positions, the owner's text, a copy that is not ready applying the
  // synchronized text, the server taking a held-back text, the owner's resend.
  void Update() override;
  // The bare hands, after every frame's updates (the owner's copy only).
  void LateUpdate() override;

  // Equips the first slot with that catalogue index.
  void EquipItemByItemIndex(int32_t index);
  // Onto the first free point of the item's kind, else the last point of that kind (its model is
  // replaced); a slot already on a point of that kind keeps it. Takes the item into the hands when its
  // model has AutoToggle.
  void EquipItem(ItemCollector* itemCollector);
  // Onto the first point of the item's kind with that Tag, free or not; never into the hands.
  bool EquipItem(ItemCollector* itemCollector, const std::string& tag);
  bool EquipItemToStickerByCollector(ItemCollector* itemCollector, const std::string& Tag);
  // Onto that very point when its kind is the item's.
  bool EquipItemToStickerByCollector(ItemCollector* itemCollector, ItemSticker* sticker);
  void UnEquipItem(ItemCollector* itemCollector) { RemoveEquipItemByCollector(itemCollector); }
  // Equips every slot of that item whose model has AutoEquip.
  void AutoEquiping(const ItemData* itemdata);
  // Exchanges the items of two points, each going where its kind allows; the hands are rebuilt.
  void SwapEquppedSticker(ItemSticker* sticker1, ItemSticker* sticker2);
  // Takes the slot marked in use into the hands again.
  void ToggleInUseEquipped();
  // Shows the slot's item on the PrimaryUse point and marks the slot in use.
  void EquipPrimaryItem(ItemCollector* itemCollector);
  void EquipPreviousPrimary();
  // Hides, on every other point, the copy of the item held in the hands.
  void UpdatePrimaryInUse();
  // Puts a copy of `equip`'s object on the point (after taking off what it showed).
  void AttachSticker(ItemSticker* sticker, const ItemEquipment* equip);
  // Puts a copy of the view into the hands, bound to the slot (AttachFPSItemView: to none).
  void AttachFPSItemView(const FPSItemEquipment* item);
  void AttachFPSItemViewAndCollector(const FPSItemEquipment* item, ItemCollector* itemcollector);
  // Taking models off points; see the .cpp for which also empty the hands.
  void RemoveSticker(ItemSticker* sticker);
  void UnEquippedItem(ItemSticker* sticker);
  void RemoveEquippedItem(ItemSticker* sticker);
  void RemovePrimaryEquip(ItemCollector* item);
  // Every slot with that EquipIndex gets -1 / every slot's InUse := false.
  void clearEquippedIndex(int32_t slot);
  void clearUsedEquipped();
  // Empties the hands when no slot in use has units left.
  void IsPrimaryCollectorStillExist();
  // The first-person point exists and holds nothing.
  bool IsFreeHanded() const;
  // Put the bare hands (DefaultHand) in when the hands are empty.
  void FreeHandsChecker();
  void MeleeMode();
  // The camera switched between first and third person: the hands are rebuilt.
  void OnViewChanged();
  // Binds a weapon view to its slot.
  void SaveDataToItemCollector(FPSWeaponEquipment* fpsprefab, ItemCollector* item);

  // The point at the slot's EquipIndex, or nullptr.
  ItemSticker* GetStickerByItemCollector(const ItemCollector* collector) const;
  // The first point of that kind whose Tag equals `tag`, or nullptr.
  ItemSticker* GetItemSticker(EquipType Type, const std::string& tag) const;
  // The slot whose item is held in the hands, or nullptr.
  ItemCollector* GetInUseCollector();
  // The catalogue index of the item this copy shows on its hands point (-1: none): on every copy but
  // the owner's, what the owner's accepted attachment-point text put there. None without a hands point.
  std::optional<int32_t> SeenHeldItem() const;
  // Takes the next (`step` > 0) or previous holdable slot after the one in the hands, in list order.
  void CycleHeldItem(int step);
  // Drops every unit of the slot held in the hands.
  void DropHeldItem();

  // Rebuilds the points from an attachment-point text (see the top of this file).
  void onReceivedStickers(const std::string& text);
  // Sets the text (a loaded character's), sends it and marks this copy ready.
  void UpdateSticker(const std::string& text);
  // Marks ready and sends the current text.
  void UpdateInventoryToAll();
  // Change hook of StickerTextData.
  void OnInventoryChanged(std::string text);
  // Runs on the server: takes the owner's text (held back while texts come too fast).
  void CmdUpdateOtherInventory(std::string text);
  void SetStickerTextData(const std::string& text) { SetSyncVar(&CharacterInventory::StickerTextData, text); }
  // This machine decides the character's points: it owns the character, or no session runs.
  bool IsOwnerCopy() const;

  void SetUpdateCount(int32_t count) { SetSyncVar(&CharacterInventory::UpdateCount, count); }

  std::list<ItemCollector> Items;  // the slots in insertion order; a slot's address stays valid
  Ref<FPSItemEquipment> FPSEquipment;  // the first-person view in the hands; none
  Ref<ItemEquipment> TDEquipment;      // the model last attached to a PrimaryUse point; none
  Ref<GameObject> Pointer;             // the first-person camera's ray pointer, set at start; none
  std::string StickerTextData;
  int32_t UpdateCount = 0;
  // The slot limit, for boxes: a player's inventory keeps none, since a full one would lose what it
  // picks up (a pick-up has already left the world).
  bool Limited = false;
  int32_t LimitedSlot = 30;
  std::vector<ItemDataPackage> StarterItems;
  bool EquipStarter = false;          // give the starter items at start
  Ref<CharacterInventory> PeerTrade;  // the inventory on the other side of an open trade
  Ref<CharacterSystem> character;     // the character on the same object, found at start; none on a box

  Ref<FPSItemEquipment> DefaultHand;        // bare-hands view template; none keeps empty hands empty
  std::vector<Ref<ItemSticker>> itemStickers;  // the attachment points, in hierarchy order
  Ref<::morkel::PlayerView> playerView;
  bool IsReady = false;                     // this copy's points have been set up
  Ref<ItemSticker> FPSObject;               // the point of kind FPSItemView
  Ref<ItemSticker> stickerTarget;
  ItemCollector* previousPrimaryItem = nullptr;   // cleared by ForgetCollector
  ItemCollector* collectorAttachedTemp = nullptr; // cleared by ForgetCollector
  int32_t LateUpdateCount = 0;

 private:
  // The attachment-point fields, called from VisitFields.
  void VisitEquipmentFields(FieldVisitor& v);
  // EquipItem's steps on a chosen point: the slot takes the point's index from any other slot, and
  // the point shows the slot's model.
  void EquipOnto(ItemCollector* itemCollector, ItemSticker* sticker);
  // Detaches and destroys the view in the hands; the first-person point shows no slot.
  void EmptyHands();
  // Detaches and destroys every child of the point that carries a T.
  template <class T>
  void DestroyUnder(ItemSticker& sticker);
  // Sends the text to the server and remembers it for the resend.
  void SendStickerText(const std::string& text);
  // The server: applies the held-back text once kStickerTextInterval has passed since the last one.
  void TakePendingStickerText();
  // Whether the point may show `item` (refusing what does not belong on it).
  static bool Fits(const ItemSticker& sticker, const ItemData& item);

  Transient<std::string> sentText_;        // owner: the last text sent
  Transient<std::string> confirmedText_;   // owner: the last text the server's copy held
  Transient<double> sentAt_;
  Transient<std::string> pendingText_;     // server: a text waiting for its turn
  Transient<bool> hasPending_;
  Transient<double> nextTakeAt_;           // server: when the next text may be taken

  // How a variant of the add finds its slot and whether it may equip the new one.
  struct AddRule {
    bool limited = true;
    bool matchByIndex = false;
    bool equipOnToggle = false;  // AutoToggle equips too, not only AutoEquip
    bool equip = true;
  };
  // The add of the steps above, for catalogue template `entry` (nullptr: nothing added).
  ItemCollector* AddUnits(ItemData* entry, int32_t num, int32_t numtag, int32_t shortcut, AddRule rule);
  // Takes up to `num` units from `slot` (a slot of Items); a slot reaching 0 is unequipped and leaves
  // the list. False when the slot held none (logged as "<ItemName> Is no more" when `logEmpty`).
  bool TakeUnits(ItemCollector& slot, int32_t num, bool logEmpty);
  // Every slot's InventoryIndex := its list position.
  void Renumber();
  // Removes up to `num` units from `slot` and issues CmdDropitem for those removed.
  bool DropUnits(ItemCollector* slot, int32_t num, int32_t numtag, Quat rotation);
  // Writes `entry` with `num` and `numtag` into `slot`, minding its attachment point and the hands.
  void WriteSlot(ItemCollector& slot, ItemData* entry, int32_t num, int32_t numtag);
  // The slot in the hands among the two records (nullptr for none), after the hands let it go.
  ItemCollector* ReleaseHands(ItemCollector* a, ItemCollector* b);
  // Takes `slot` into the hands again when it is still one of the slots.
  void RetakeHands(ItemCollector* slot);
  // Reads the first `lists` lists of an item list text (3 or 4) into the slots; see SetItemsFromText.
  bool ReadText(const std::string& itemdatatext, size_t lists, bool replace);

  // ---- the server's bounds on commands (character_inventory_trade.cpp) ----
  enum class TradeCommand { Add, Remove, Put, Drop, Count };
  // The inventory that issues this side's trade commands (see the trade operations).
  CharacterInventory* TradeIssuer();
  // Takes one command from the rate budget; false (logged) when it is spent.
  bool Admit(TradeCommand command);
  // The open trade peer when it is within kTradeReach of this inventory's object; nullptr (logged).
  CharacterInventory* PeerInReach(TradeCommand command);
  // The catalogue template with that ID for `num` units and tag `numtag` within the bounds; nullptr
  // (logged) otherwise.
  ItemData* KnownItem(TradeCommand command, const std::string& itemid, int32_t num, int32_t numtag);
  // Logs "<command> refused on '<name>': <reason>", at most once a second per command.
  void Refuse(TradeCommand command, const std::string& reason);
  // Sends the owner `num` units of `itemid` granted from the box.
  void Grant(const std::string& itemid, int32_t numtag, int32_t num);

  // The server's record of the commands it took from this inventory's owner.
  struct CommandGuard {
    CommandBudget budget;
    std::array<double, static_cast<size_t>(TradeCommand::Count)> loggedAt{-1, -1, -1, -1};  // last refusal lines
  };
  Transient<CommandGuard> guard_;
};

}  // namespace morkel
