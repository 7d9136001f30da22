// character_inventory.cpp: the slots themselves: adding units (the slot limit, stacking, saturating
// counts), testing an add, counting, finding, removing and emptying, and the starter items.
#include "game/character/character_inventory.h"

#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/player_view.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"

#include <algorithm>
#include <limits>

namespace morkel {

// Holds the character's items as a list of slots and changes them through two routines: AddUnits
// for the adding calls and TakeUnits for the removing ones. The public calls differ mainly in how
// they find the item and whether limits or automatic equipping apply. Adding and removing calls
// raise the synchronised UpdateCount before they check their arguments, so a refused call counts
// as well. Slots are handed out as pointers and recognised by address, so a slot must be
// unequipped and forgotten before it leaves the list, and the rest are then renumbered.
MORKEL_REGISTER_COMPONENT(CharacterInventory, Receive("OnViewChanged", &CharacterInventory::OnViewChanged));
MORKEL_NET_TABLE(CharacterInventory,
                 NetSync("StickerTextData", &CharacterInventory::StickerTextData,
                         &CharacterInventory::OnInventoryChanged),
                 NetSync("UpdateCount", &CharacterInventory::UpdateCount),
                 NetCommand("CmdUpdateOtherInventory", &CharacterInventory::CmdUpdateOtherInventory, "text")
                     .Channel(1)
                     .MaxLength("text", CharacterInventory::kMaxStickerTextBytes),
                 NetCommand("CmdAddItemSync", &CharacterInventory::CmdAddItemSync, "itemid, num, numtag, shortcut")
                     .MaxLength("itemid", 64),
                 NetCommand("CmdRemoveItemSync", &CharacterInventory::CmdRemoveItemSync, "index, num"),
                 NetCommand("CmdPutCollector", &CharacterInventory::CmdPutCollector, "itemid, invid, num, numtag")
                     .MaxLength("itemid", 64),
                 NetCommand("CmdDropitem", &CharacterInventory::CmdDropitem,
                            "itemid, numtag, num, position, rotation")
                     .MaxLength("itemid", 64),
                 NetTargetRpc("TargetReciveTrade", &CharacterInventory::TargetReciveTrade, "itemid, numtag, num")
                     .MaxLength("itemid", 64));

void CharacterInventory::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  VisitEquipmentFields(v);
  v.Field("Limited", Limited);
  v.Field("LimitedSlot", LimitedSlot);
  v.Field("StarterItems", StarterItems);
  v.Field("EquipStarter", EquipStarter);
}

void CharacterInventory::Start() {
  if (!character) character = GetGameObject().GetComponent<CharacterSystem>();
  ::morkel::PlayerView* view = playerView.Get();
  FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  if (rig && rig->RayPointer) Pointer = rig->RayPointer;
  // Starter items come last, because equipping them may need the character and pointer references
  // set above.
  if (EquipStarter) ApplyStarterItem();
}

// Slots with no Item are not counted, so the result can be lower than Items.size().
int32_t CharacterInventory::OccupiedSlots() const {
  int32_t count = 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item) ++count;
  return count;
}

// ---------------- adding ----------------

namespace {

// The equipment model of the slot's item, or nullptr.
const ItemEquipment* ModelOf(const ItemCollector& slot) { return slot.Item ? slot.Item->ItemEquip.Get() : nullptr; }

}  // namespace

ItemCollector* CharacterInventory::AddItemByItemData(const ItemData* item, int32_t num, int32_t numtag,
                                                     int32_t shortcut) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  return AddUnits(catalogue ? catalogue->CloneItemData(item) : nullptr, num, numtag, shortcut, {});
}

// Turns off both the slot limit and automatic equipping: the item goes in even when LimitedSlot is
// reached, and it stays unequipped.
ItemCollector* CharacterInventory::AddItemByItemDataNoLimit(const ItemData* item, int32_t num, int32_t numtag,
                                                            int32_t shortcut) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  return AddUnits(catalogue ? catalogue->CloneItemData(item) : nullptr, num, numtag, shortcut,
                  {.limited = false, .equip = false});
}

// Looks up the catalogue entry directly and stacks on an equal catalogue index instead of an equal
// ItemID. A new slot gets shortcut -1.
ItemCollector* CharacterInventory::AddItemByIndex(int32_t index, int32_t num, int32_t numtag) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  return AddUnits(catalogue ? catalogue->GetItem(index) : nullptr, num, numtag, -1,
                  {.matchByIndex = true, .equipOnToggle = true});
}

// A null item still goes to the three-argument overload, so UpdateCount rises there before nullptr
// is returned.
ItemCollector* CharacterInventory::AddItemByCollector(const ItemCollector* item) {
  return item ? AddItemByCollector(item, item->Num, item->Shortcut) : AddItemByCollector(nullptr, 0, -1);
}

ItemCollector* CharacterInventory::AddItemByCollector(const ItemCollector* item, int32_t num) {
  return AddItemByCollector(item, num, item ? item->Shortcut : -1);
}

ItemCollector* CharacterInventory::AddItemByCollector(const ItemCollector* item, int32_t num, int32_t shortcut) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  if (!item || !catalogue) return nullptr;
  return AddUnits(catalogue->CloneItemData(item->Item.Get()), num, item->NumTag, shortcut, {.equipOnToggle = true});
}

// Returns the slot that took the units, or nullptr when there is no catalogue, no entry, num is
// below 1 or the limit is reached. The first matching stack takes everything. The room left is
// worked out by subtraction, which cannot overflow as num is at least 1: a slot at 2147483600
// given 100 exceeds 2147483547, so it is set to 2147483647.
ItemCollector* CharacterInventory::AddUnits(ItemData* entry, int32_t num, int32_t numtag, int32_t shortcut,
                                            AddRule rule) {
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue || !entry || num < 1) return nullptr;
  int32_t index = catalogue->GetItemIndexByItemData(entry);
  for (ItemCollector& slot : Items) {
    if (!slot.Item || !entry->Stack) continue;
    if (rule.matchByIndex ? slot.ItemIndex != index : slot.Item->ItemID != entry->ItemID) continue;
    // Units saturate: a count past the 32-bit maximum is not worth wrapping into a negative one.
    slot.Num = slot.Num > std::numeric_limits<int32_t>::max() - num ? std::numeric_limits<int32_t>::max()
                                                                     : slot.Num + num;
    // A stack that grows keeps its own NumTag and Shortcut; the ones passed in are dropped, and no
    // equipping is tried.
    return &slot;
  }
  // Checked only after the stacking pass, so a full inventory still accepts more units of a stack
  // it holds. With LimitedSlot 10 and ten occupied slots, only an item needing a new slot is
  // refused.
  if (rule.limited && Limited && OccupiedSlots() >= LimitedSlot) return nullptr;
  ItemCollector& slot = Items.emplace_back();
  slot.Item = entry;
  slot.ItemIndex = index;
  slot.NumTag = numtag;
  slot.Shortcut = shortcut;
  slot.EquipIndex = -1;
  // A non-stacking item fills a slot with a single unit whatever num says: asking for 5 gives one
  // slot holding 1.
  slot.Num = entry->Stack ? num : 1;
  // The new slot is already in the list, so its position is the size less one: the third slot gets
  // 2. Renumber keeps this true after removals.
  slot.InventoryIndex = static_cast<int32_t>(Items.size()) - 1;
  // Equipping waits until every field above is set, since EquipItemByCollector works on the
  // finished slot.
  if (const ItemEquipment* model = ModelOf(slot);
      rule.equip && model && (model->AutoEquip || (rule.equipOnToggle && model->AutoToggle)))
    EquipItemByCollector(&slot);
  return &slot;
}

// Answers as AddUnits would for an ItemID match under the slot limit, without changing anything.
// The two must stay in step. num only has to be at least 1; its size does not affect the answer.
bool CharacterInventory::AddItemTest(const ItemData* itemdata, int32_t num) const {
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  if (itemdata->Stack)
    for (const ItemCollector& slot : Items)
      if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return true;
  return !(Limited && OccupiedSlots() >= LimitedSlot);
}

// Resolves the item through CloneItemData, as AddItemByCollector does, so the test judges the same
// entry that would be added.
bool CharacterInventory::AddItemTest(const ItemCollector* item, int32_t num) const {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue && item ? catalogue->CloneItemData(item->Item.Get()) : nullptr;
  return entry && AddItemTest(entry, num);
}

void CharacterInventory::EquipmentOnAction(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed) {
  if (ItemEquipment* held = TDEquipment.Get()) held->Action(direction, num, spread, seed);
}

// ---------------- counting and finding ----------------

int32_t CharacterInventory::GetItemNum(const ItemData* itemdata) const {
  // Gives the count of the first matching slot, not a total: two slots of one non-stacking item,
  // each holding 1, give 1.
  if (!Morkel::itemManager() || !itemdata) return 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return slot.Num;
  return 0;
}

int32_t CharacterInventory::GetItemNumByIndex(int32_t index) const {
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue || !catalogue->GetItem(index)) return 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.ItemIndex == index) return slot.Num;
  return 0;
}

bool CharacterInventory::CheckItem(const ItemData* itemdata, int32_t num) const {
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  // One slot must hold the whole amount; slots are not added together, so two slots of 1 do not
  // satisfy a request for 2.
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID && slot.Num >= num) return true;
  return false;
}

bool CharacterInventory::CheckItemByIndex(int32_t index, int32_t num) const {
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue || !catalogue->GetItem(index) || num < 1) return false;
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.ItemIndex == index && slot.Num >= num) return true;
  return false;
}

// Shortcut is compared as it stands, so -1 finds the first slot stored with shortcut -1.
ItemCollector* CharacterInventory::GetItemCollectorByShortCutIndex(int32_t index) {
  if (!Morkel::itemManager()) return nullptr;
  for (ItemCollector& slot : Items)
    if (slot.Shortcut == index) return &slot;
  return nullptr;
}

ItemCollector* CharacterInventory::GetItemCollectorByItemIndex(int32_t index) {
  if (!Morkel::itemManager()) return nullptr;
  for (ItemCollector& slot : Items)
    if (slot.Item && slot.ItemIndex == index) return &slot;
  return nullptr;
}

ItemCollector* CharacterInventory::GetItemCollectorByEquipIndex(int32_t index) {
  if (!Morkel::itemManager()) return nullptr;
  for (ItemCollector& slot : Items)
    if (slot.EquipIndex == index) return &slot;
  return nullptr;
}

// PositionOf gives -1 when the attached collector is not in the list, and this becomes 0. A result
// of 0 can therefore mean the first slot or none.
int32_t CharacterInventory::GetCollectorFPSindex() const {
  return std::max(PositionOf(collectorAttachedTemp), 0);
}

ItemCollector* CharacterInventory::GetLatestItemCollector() { return Items.empty() ? nullptr : &Items.back(); }

// The range check must come first, as std::advance does not stop at the end of the list.
ItemCollector* CharacterInventory::SlotAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Items.size())) return nullptr;
  auto at = Items.begin();
  std::advance(at, index);
  return &*at;
}

// Compares addresses and does not read through item, so null or a record that is not one of these
// slots gives -1.
int32_t CharacterInventory::PositionOf(const ItemCollector* item) const {
  int32_t position = 0;
  for (const ItemCollector& slot : Items) {
    if (&slot == item) return position;
    ++position;
  }
  return -1;
}

// The records returned are separate from Items, although each Item points at the component of the
// object in the world. An object exactly at radius is included. Without a catalogue ItemIndex is
// -1.
std::vector<ItemCollector> CharacterInventory::GetAllItemAround(float radius) const {
  std::vector<ItemCollector> around;
  Runtime* runtime = GetGameObject().GetRuntime();
  ItemManager* catalogue = Morkel::itemManager();
  if (!runtime) return around;
  Vec3 centre = GetTransform().Position();
  for (GameObject* object : runtime->FindGameObjectsWithTag("Item")) {
    ItemData* item = object->GetComponent<ItemData>();
    if (!item || glm::distance(object->GetTransform().Position(), centre) > radius) continue;
    ItemCollector& record = around.emplace_back();
    record.Item = item;
    record.ItemIndex = catalogue ? catalogue->GetItemIndexByItemData(item) : -1;
    record.Num = item->Quantity;
    record.NumTag = item->NumTag;
  }
  return around;
}

// ---------------- removing ----------------

bool CharacterInventory::RemoveItem(const ItemData* itemdata, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  // Only the first matching slot is used, even if it holds fewer units than asked. The loop must
  // return straight after TakeUnits, which may erase the slot it stands on.
  for (ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return TakeUnits(slot, num, true);
  return false;
}

bool CharacterInventory::RemoveItemByCollector(ItemCollector* itemcollector, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  if (!Morkel::itemManager() || !itemcollector || num < 1) return false;
  // Searching by address means a pointer that is not in this list is refused without being read.
  for (ItemCollector& slot : Items)
    if (&slot == itemcollector) return TakeUnits(slot, num, true);
  return false;
}

bool CharacterInventory::RemoveItemByIndex(int32_t index, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue || !catalogue->GetItem(index) || num < 1) return false;
  // Passes false for logEmpty, so an empty slot is refused without a log line.
  for (ItemCollector& slot : Items)
    if (slot.Item && slot.ItemIndex == index) return TakeUnits(slot, num, false);
  return false;
}

bool CharacterInventory::RemoveItemByCollectorIndex(int32_t index, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  if (!Morkel::itemManager() || num < 1) return false;
  ItemCollector* slot = SlotAt(index);
  return slot && TakeUnits(*slot, num, true);
}

// Returns true whenever the slot had units, even fewer than num: taking 5 from 3 leaves 0 and
// succeeds, so check the amount first if it matters. After a true result the slot may be gone, and
// the caller must not use it.
bool CharacterInventory::TakeUnits(ItemCollector& slot, int32_t num, bool logEmpty) {
  if (slot.Num <= 0) {
    if (logEmpty) LogInfo((slot.Item ? slot.Item->ItemName : std::string()) + " Is no more");
    return false;
  }
  slot.Num = slot.Num >= num ? slot.Num - num : 0;
  if (slot.Num <= 0) {
    // Unequipping and forgetting both need the slot alive, so they come before it is erased.
    // Renumbering comes last to close the gap in InventoryIndex.
    RemoveEquipItemByCollector(&slot);
    ForgetCollector(&slot);
    Items.remove_if([&](const ItemCollector& each) { return &each == &slot; });
    Renumber();
  }
  return true;
}

void CharacterInventory::RemoveAllItem() {
  SetUpdateCount(UpdateCount + 1);
  if (Morkel::itemManager())
    for (ItemCollector& slot : Items) {
      slot.Num = 0;
      RemoveEquipItemByCollector(&slot);
    }
  // Runs even without a catalogue, so that remembered slot pointers are dropped before clear
  // destroys what they point to.
  for (ItemCollector& slot : Items) ForgetCollector(&slot);
  Items.clear();
}

void CharacterInventory::Renumber() {
  int32_t position = 0;
  for (ItemCollector& slot : Items) slot.InventoryIndex = position++;
}

// ---------------- starter items ----------------

void CharacterInventory::SetupStarterItem() {
  RemoveAllItem();
  int32_t shortcut = 0;
  // The shortcut is the position in StarterItems, and entries without an item still use one up:
  // item, empty, item gives shortcuts 0 and 2.
  for (const ItemDataPackage& entry : StarterItems) {
    if (entry.item) AddItemByItemData(entry.item.Get(), entry.Num, -1, shortcut);
    ++shortcut;
  }
  // Looks for the first gun or melee weapon and stops there. If that one has neither automatic
  // flag, nothing is equipped in this pass and later weapons are not tried.
  for (ItemCollector& slot : Items) {
    const ItemEquipment* model = ModelOf(slot);
    if (!model || (model->itemType != EquipType::PrimaryGun && model->itemType != EquipType::SecondaryGun &&
                   model->itemType != EquipType::MeleeWeapon))
      continue;
    if (model->AutoEquip || model->AutoToggle) {
      EquipItemByCollector(&slot);
      ToggleUseEquipped(&slot);
    }
    break;
  }
}

// UpdateCount rises here, again in RemoveAllItem and once per item added: two starter items raise
// it by 4.
void CharacterInventory::ApplyStarterItem() {
  SetUpdateCount(UpdateCount + 1);
  SetupStarterItem();
}

}  // namespace morkel
