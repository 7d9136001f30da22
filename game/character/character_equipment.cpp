// character_equipment.cpp: the inventory's attachment points and hands: equipping slots onto points,
// taking an item into the hands, the bare hands, and the attachment-point text that shows the points
// alike on every machine.
#include "game/character/character_inventory.h"

#include "game/character/fps_camera.h"
#include "game/character/player_view.h"
#include "game/core/morkel.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "runtime/core/script_text.h"
#include "runtime/math/number_text.h"

#include <string_view>

namespace morkel {

namespace {

// `None` covers a null item as well as one without equipment, so callers use it as the test for
// "cannot be equipped".
EquipType KindOf(const ItemData* item) {
  const ItemEquipment* equip = item ? item->ItemEquip.Get() : nullptr;
  return equip ? equip->itemType : EquipType::None;
}

// The point's rotation with its offset added to the Euler angles.
Quat TurnedRotation(const ItemSticker& sticker) {
  // The angles are added component by component in world space, not combined as rotations: a point
  // at (0, 30, 0) with an offset of (0, 10, 0) gives (0, 40, 0).
  return Euler(EulerAngles(sticker.GetTransform().Rotation()) + sticker.RotationOffset);
}

}  // namespace

// ---------------- lifecycle ----------------

void CharacterInventory::VisitEquipmentFields(FieldVisitor& v) { v.Field("DefaultHand", DefaultHand); }

// Numbers the points in the order the children are found. A slot's `EquipIndex` and the positions
// in the attachment-point text both refer to these numbers, so the order must be the same on every
// machine.
void CharacterInventory::Awake() {
  playerView = GetComponent<::morkel::PlayerView>();
  itemStickers.clear();
  for (ItemSticker* sticker : GetGameObject().GetComponentsInChildren<ItemSticker>()) {
    sticker->Index = static_cast<int32_t>(itemStickers.size());
    sticker->ItemIndex = -1;
    itemStickers.emplace_back(sticker);
    // With several first-person points the last one found is used.
    if (sticker->equipType == EquipType::FPSItemView) FPSObject = sticker;
  }
}

// The text the client starts with counts as confirmed, so it is not sent again before the owner
// has changed something.
void CharacterInventory::OnStartClient() { *confirmedText_ = StickerTextData; }

// The copy that decides what is equipped: the one with authority, or any copy when the game runs
// neither as server nor as client.
bool CharacterInventory::IsOwnerCopy() const { return HasAuthority() || (!IsServer() && !IsClient()); }

// The owner's copy is ready from the start: its points are whatever it equips.
void CharacterInventory::Update() {
  Renumber();

  if (IsOwnerCopy()) {
    IsReady = true;
    // Every equipment change raises `UpdateCount`, often several times for one action. Comparing
    // it once per frame turns them all into one text: a count that went from 5 to 9 still sends
    // once.
    if (UpdateCount != LateUpdateCount) {
      SendStickerText(GenStickerTextData());
      LateUpdateCount = UpdateCount;
    } else if (IsClient() && !IsServer() && *sentText_ != *confirmedText_ &&
               Time::Now() >= *sentAt_ + kStickerResendInterval) {
      // An unreliable text may be lost; repeat it until the server's copy of it comes back.
      SendStickerText(*sentText_);
    }
  } else if (!IsReady && StickerTextData != GenStickerTextData()) {
    // Builds a copy that has not shown any text yet, such as one that starts with the text already
    // set. An empty text leaves `IsReady` false, so this is tried again on later frames.
    onReceivedStickers(StickerTextData);
  }
  // Takes a text that arrived too soon after the previous one and had to wait.
  if (IsServer()) TakePendingStickerText();
}

void CharacterInventory::LateUpdate() {
  // Only the owner's copy fills empty hands with `DefaultHand`.
  if (IsOwnerCopy()) MeleeMode();
}

// ---------------- equipping ----------------

void CharacterInventory::EquipItemByCollector(ItemCollector* itemCollector) {
  // An empty slot is one with `ItemIndex` -1 or fewer than one unit.
  if (!itemCollector || itemCollector->ItemIndex == -1 || itemCollector->Num < 1) return;
  EquipItem(itemCollector);
}

void CharacterInventory::EquipItemByItemIndex(int32_t index) {
  // Stops at the first slot with this index, even if that slot then turns out to have no units.
  for (ItemCollector& slot : Items)
    if (slot.ItemIndex == index) return EquipItemByCollector(&slot);
}

void CharacterInventory::EquipOnto(ItemCollector* itemCollector, ItemSticker* sticker) {
  // Callers must have checked that the slot has an item with equipment and that the point is not
  // null; both are used here without a test.
  SetUpdateCount(UpdateCount + 1);
  // Whichever slot held this point loses it first, so no two slots claim the same point.
  clearEquippedIndex(sticker->Index);
  itemCollector->EquipIndex = sticker->Index;
  // Has to come before the two assignments below, because `AttachSticker` removes the old model
  // and resets the point's `ItemIndex` to -1 on the way.
  AttachSticker(sticker, itemCollector->Item->ItemEquip.Get());
  sticker->ItemIndex = itemCollector->ItemIndex;
  sticker->itemCollector = itemCollector;
  UpdatePrimaryInUse();
}

void CharacterInventory::EquipItem(ItemCollector* itemCollector) {
  if (!itemCollector || !itemCollector->Item) return;
  const ItemEquipment* equip = itemCollector->Item->ItemEquip.Get();
  if (!equip) return;
  ItemSticker* point = nullptr;
  // The index alone is not enough: the point must also still refer to this very slot, since
  // another slot may have taken it over.
  if (ItemSticker* current = GetStickerByItemCollector(itemCollector);
      current && current->equipType == equip->itemType && current->itemCollector == itemCollector) {
    point = current;  // equipped again: it stays where it is
  } else {
    ItemSticker* last = nullptr;
    for (const Ref<ItemSticker>& each : itemStickers) {
      ItemSticker* sticker = each.Get();
      if (!sticker || sticker->equipType != equip->itemType) continue;
      // Picks the first empty point of the right kind, or the last one if none is empty. With
      // three points of which only the first is taken, the second is used; with all three taken,
      // the third loses its item.
      if (!point && sticker->IsEmpty()) point = sticker;
      last = sticker;
    }
    if (!point) point = last;
  }
  if (!point) return;
  EquipOnto(itemCollector, point);
  // Such items also go straight into the hands.
  if (equip->AutoToggle) ToggleUseEquipped(itemCollector);
}

bool CharacterInventory::EquipItem(ItemCollector* itemCollector, const std::string& tag) {
  EquipType kind = KindOf(itemCollector ? itemCollector->Item.Get() : nullptr);
  // Any other kind proves that the slot, its item and its equipment exist, which `EquipOnto`
  // relies on.
  if (kind == EquipType::None) return false;
  for (const Ref<ItemSticker>& each : itemStickers) {
    ItemSticker* sticker = each.Get();
    // The first point with matching kind and tag is used, empty or not; an item already there is
    // replaced.
    if (!sticker || sticker->equipType != kind || sticker->Tag != tag) continue;
    EquipOnto(itemCollector, sticker);
    return true;
  }
  return false;
}

bool CharacterInventory::EquipItemToStickerByCollector(ItemCollector* itemCollector, const std::string& Tag) {
  if (!itemCollector || itemCollector->ItemIndex == -1 || itemCollector->Num < 1) return false;
  return EquipItem(itemCollector, Tag);
}

bool CharacterInventory::EquipItemToStickerByCollector(ItemCollector* itemCollector, ItemSticker* sticker) {
  EquipType kind = KindOf(itemCollector ? itemCollector->Item.Get() : nullptr);
  if (!sticker || kind == EquipType::None || sticker->equipType != kind) return false;
  EquipOnto(itemCollector, sticker);
  return true;
}

void CharacterInventory::AutoEquiping(const ItemData* itemdata) {
  if (!itemdata) return;
  for (ItemCollector& slot : Items) {
    const ItemEquipment* equip = slot.Item ? slot.Item->ItemEquip.Get() : nullptr;
    // Every slot holding this item is tried in order, so when they compete for one point the last
    // one stays there.
    if (equip && equip->AutoEquip && slot.Item->ItemID == itemdata->ItemID) EquipItemByCollector(&slot);
  }
}

// Each slot goes to the other point only when it fits there (a point without a slot takes nothing
// back, and is left empty); when either does not fit nothing changes.
void CharacterInventory::SwapEquppedSticker(ItemSticker* sticker1, ItemSticker* sticker2) {
  if (!sticker1 || !sticker2 || sticker1 == sticker2) return;
  // Both slots are looked up before anything moves, because `EquipOnto` rewrites the `EquipIndex`
  // values this search depends on.
  ItemCollector* c1 = GetItemCollectorByEquipIndex(sticker1->Index);
  ItemCollector* c2 = GetItemCollectorByEquipIndex(sticker2->Index);
  if (!c1 && !c2) return;
  if ((c1 && KindOf(c1->Item.Get()) != sticker2->equipType) || (c2 && KindOf(c2->Item.Get()) != sticker1->equipType))
    return;
  // With c1 on point 0 and c2 on point 1, the first call sets c2 to -1 and c1 to 1. The second
  // then sets c2 to 0, which works because c2 is held by pointer.
  if (c1) EquipOnto(c1, sticker2);
  if (c2) EquipOnto(c2, sticker1);
  // Each point is paired with the slot it should have received. If there is none, the point is
  // emptied, and it is made visible again so that its next model is not hidden.
  for (auto [sticker, moved] : {std::pair{sticker1, c2}, std::pair{sticker2, c1}}) {
    if (moved) continue;
    RemoveSticker(sticker);
    sticker->itemCollector = nullptr;
    sticker->IsVisible = true;
  }
  // The hands are cleared and then rebuilt from the slot marked in use, if there is one.
  RemoveEquippedItem(FPSObject.Get());
  ToggleInUseEquipped();
}

// ---------------- the hands ----------------

void CharacterInventory::ToggleUseEquipped(ItemCollector* collector) {
  // Does not switch anything off: a second call for the same slot puts it into the hands again
  // with a new view.
  ItemManager* catalogue = Morkel::itemManager();
  if (!collector || !catalogue) return;
  ItemData* item = catalogue->GetItem(collector->ItemIndex);
  if (!item || !item->ItemFPS) return;
  // Sets the in-use mark and the model on the hands point first, then builds the first-person
  // view.
  EquipPrimaryItem(collector);
  AttachFPSItemViewAndCollector(item->ItemFPS.Get(), collector);
  SetUpdateCount(UpdateCount + 1);
}

void CharacterInventory::ToggleInUseEquipped() {
  for (ItemCollector& slot : Items)
    if (slot.InUse) ToggleUseEquipped(&slot);
}

void CharacterInventory::EquipPrimaryItem(ItemCollector* itemCollector) {
  if (!itemCollector || !itemCollector->Item) return;
  const ItemEquipment* equip = itemCollector->Item->ItemEquip.Get();
  ItemSticker* point = nullptr;
  // The `!point` test keeps the first `PrimaryUse` point and ignores later ones.
  for (const Ref<ItemSticker>& each : itemStickers)
    if (!point && each && each->equipType == EquipType::PrimaryUse) point = each.Get();
  if (!equip || !point) return;
  // This is a plain pointer to the slot, so `ForgetCollector` has to clear it before the slot goes
  // away.
  if (itemCollector->Item->SavePreviousUse) previousPrimaryItem = itemCollector;
  SetUpdateCount(UpdateCount + 1);
  // All marks are cleared before the new one is set, so at most one slot is in use afterwards.
  clearUsedEquipped();
  itemCollector->InUse = true;
  AttachSticker(point, equip);
  point->ItemIndex = itemCollector->ItemIndex;
  point->itemCollector = itemCollector;
  // Hides the newly held item on the point where it is worn and shows the previously held one
  // there again.
  UpdatePrimaryInUse();
}

void CharacterInventory::EquipPreviousPrimary() {
  if (previousPrimaryItem) ToggleUseEquipped(previousPrimaryItem);
}

void CharacterInventory::UpdatePrimaryInUse() {
  for (const Ref<ItemSticker>& each : itemStickers) {
    ItemSticker* sticker = each.Get();
    // The hands and the first-person point are left out, as they show the held item itself. Points
    // filled from a received text can have no slot and are skipped too.
    if (!sticker || !sticker->itemCollector || sticker->equipType == EquipType::PrimaryUse ||
        sticker->equipType == EquipType::FPSItemView)
      continue;
    sticker->Visible(!sticker->itemCollector->InUse);
  }
}

void CharacterInventory::AttachFPSItemViewAndCollector(const FPSItemEquipment* item, ItemCollector* itemcollector) {
  SetUpdateCount(UpdateCount + 1);
  ItemSticker* point = FPSObject.Get();
  if (!item || !point) return;
  Quat rotation = TurnedRotation(*point);
  // Also clears the point's slot and `FPSEquipment`, so the new values must be set after it.
  RemoveEquippedItem(point);
  GameObject& copy =
      Instantiate(item->GetGameObject(), point->GetTransform().Position(), rotation, &point->GetGameObject());
  FPSEquipment = copy.GetComponent<FPSItemEquipment>();
  collectorAttachedTemp = itemcollector;
  point->GetGameObject().SendMessage("OnAttached", &copy);
  point->itemCollector = itemcollector;
  // The weapon gets a pointer to its slot; `ForgetCollector` clears it again.
  if (auto* weapon = dynamic_cast<FPSWeaponEquipment*>(FPSEquipment.Get())) SaveDataToItemCollector(weapon, itemcollector);
}

void CharacterInventory::AttachFPSItemView(const FPSItemEquipment* item) {
  // Like the method above but without a slot, so the view shown, such as the bare hands, belongs
  // to no inventory item.
  ItemSticker* point = FPSObject.Get();
  if (!item || !point) return;
  SetUpdateCount(UpdateCount + 1);
  Quat rotation = TurnedRotation(*point);
  RemoveEquippedItem(point);
  GameObject& copy =
      Instantiate(item->GetGameObject(), point->GetTransform().Position(), rotation, &point->GetGameObject());
  FPSEquipment = copy.GetComponent<FPSItemEquipment>();
  point->GetGameObject().SendMessage("OnAttached", &copy);
}

void CharacterInventory::SaveDataToItemCollector(FPSWeaponEquipment* fpsprefab, ItemCollector* item) {
  if (fpsprefab) fpsprefab->SetCollectorSlot(item);
}

void CharacterInventory::IsPrimaryCollectorStillExist() {
  // A slot that is in use but has run out of units does not count, so the hands are emptied when
  // the last unit is gone.
  for (const ItemCollector& slot : Items)
    if (slot.InUse && slot.Num > 0) return;
  RemoveEquippedItem(FPSObject.Get());
}

bool CharacterInventory::IsFreeHanded() const {
  const ItemSticker* point = FPSObject.Get();
  // False as well when there is no first-person point, so nothing is attached to a missing one.
  return point && point->IsEmpty();
}

void CharacterInventory::FreeHandsChecker() { MeleeMode(); }

void CharacterInventory::MeleeMode() {
  // Once `DefaultHand` is attached the point is no longer empty, so calling this every frame does
  // not build it again.
  if (IsFreeHanded() && DefaultHand) AttachFPSItemView(DefaultHand.Get());
}

void CharacterInventory::OnViewChanged() {
  // The old view is removed and the slot in use builds a new one.
  RemoveEquippedItem(FPSObject.Get());
  ToggleInUseEquipped();
}

ItemCollector* CharacterInventory::GetInUseCollector() {
  for (ItemCollector& slot : Items)
    if (slot.InUse) return &slot;
  return nullptr;
}

void CharacterInventory::CycleHeldItem(int step) {
  if (step == 0) return;
  std::vector<ItemCollector*> holdable;
  size_t current = 0;
  bool holding = false;
  for (ItemCollector& slot : Items) {
    // Only slots with units and a first-person view take part; the others are passed over without
    // using up a step.
    if (!slot.Item || !slot.Item->ItemFPS || slot.Num < 1) continue;
    if (slot.InUse) {
      current = holdable.size();
      holding = true;
    }
    holdable.push_back(&slot);
  }
  if (holdable.empty()) return;
  size_t count = holdable.size();
  // Only the sign of `step` matters. With three items, forward from 2 gives (2 + 1) % 3 = 0 and
  // back from 0 gives (0 + 3 - 1) % 3 = 2. `count` is added before subtracting because the type is
  // unsigned. With nothing held, it starts at the first or last item.
  size_t next = step > 0 ? (holding ? (current + 1) % count : 0) : (holding ? (current + count - 1) % count : count - 1);
  if (holding && next == current) return;
  ItemCollector* slot = holdable[next];
  EquipItemByCollector(slot);
  // Equipping may already have put the item into the hands through `AutoToggle`; the test avoids
  // building its view twice.
  if (!slot->InUse) ToggleUseEquipped(slot);
}

void CharacterInventory::DropHeldItem() {
  if (ItemCollector* held = GetInUseCollector()) DropItemByCollector(held, held->Num);
}

// ---------------- putting models on points and taking them off ----------------

void CharacterInventory::AttachSticker(ItemSticker* sticker, const ItemEquipment* equip) {
  if (!sticker || !equip) return;
  // Clears the old model first, so a point never shows two. It also resets `ItemIndex`, which
  // callers set afterwards.
  RemoveSticker(sticker);
  Quat rotation = TurnedRotation(*sticker);
  GameObject& copy =
      Instantiate(equip->GetGameObject(), sticker->GetTransform().Position(), rotation, &sticker->GetGameObject());
  if (sticker->equipType == EquipType::PrimaryUse) TDEquipment = copy.GetComponent<ItemEquipment>();
  // `IsVisible` belongs to the point and outlives its model, so a new model on a hidden point must
  // be hidden as well.
  if (!sticker->IsVisible) sticker->Visible(false);
  sticker->GetGameObject().SendMessage("OnAttached", &copy);
  GetGameObject().SendMessage("OnEquipChanged", equip->UsingType);
  SetUpdateCount(UpdateCount + 1);
}

// Destroyed objects leave their parent only at the end of the frame, and a point counts as holding a
// model while it has a child: so each is first deactivated (nothing of it runs or draws again) and
// moved to the scene's root.
template <class T>
void CharacterInventory::DestroyUnder(ItemSticker& sticker) {
  // The children are collected first because `SetParent` changes the list being walked.
  std::vector<GameObject*> doomed;
  for (const auto& child : sticker.GetGameObject().Children())
    if (child->GetComponent<T>()) doomed.push_back(child.get());
  for (GameObject* child : doomed) {
    child->SetActive(false);
    child->GetTransform().SetParent(nullptr);
    Destroy(child);
  }
}

void CharacterInventory::RemoveSticker(ItemSticker* sticker) {
  SetUpdateCount(UpdateCount + 1);
  if (!sticker) return;
  // The slot pointer is left alone here; callers that vacate the point for good clear it
  // themselves.
  sticker->ItemIndex = -1;
  DestroyUnder<ItemEquipment>(*sticker);
}

void CharacterInventory::UnEquippedItem(ItemSticker* sticker) {
  SetUpdateCount(UpdateCount + 1);
  if (!sticker) return;
  ItemSticker* hands = FPSObject.Get();
  // Must run while the point still knows its slot, as that is how an item also shown in the hands
  // is recognized.
  if (hands && sticker->itemCollector && hands->itemCollector == sticker->itemCollector) EmptyHands();
  DestroyUnder<ItemEquipment>(*sticker);
  sticker->ItemIndex = -1;
  sticker->itemCollector = nullptr;
  sticker->IsVisible = true;
}

void CharacterInventory::RemoveEquippedItem(ItemSticker* sticker) {
  SetUpdateCount(UpdateCount + 1);
  if (!sticker) return;
  sticker->ItemIndex = -1;
  DestroyUnder<ItemEquipment>(*sticker);
  // The hands are emptied whichever point was passed in, but not when it was null.
  EmptyHands();
}

void CharacterInventory::EmptyHands() {
  ItemSticker* hands = FPSObject.Get();
  if (!hands) return;
  DestroyUnder<FPSItemEquipment>(*hands);
  hands->itemCollector = nullptr;
  FPSEquipment = nullptr;
}

// The in-use mark is cleared only if the slot is really on a `PrimaryUse` point.
void CharacterInventory::RemovePrimaryEquip(ItemCollector* item) {
  if (!item) return;
  for (const Ref<ItemSticker>& each : itemStickers) {
    ItemSticker* sticker = each.Get();
    if (!sticker || sticker->equipType != EquipType::PrimaryUse || sticker->itemCollector != item) continue;
    sticker->ItemIndex = -1;
    DestroyUnder<ItemEquipment>(*sticker);
    sticker->itemCollector = nullptr;
    item->InUse = false;
  }
}

void CharacterInventory::RemoveEquipItemByCollector(ItemCollector* item) {
  ItemSticker* point = GetStickerByItemCollector(item);
  // A slot that is on no point stops here, so its hands and marks stay as they are.
  if (!point) return;
  // The hands point is released first, then the slot's own point with any first-person view, and
  // last the index that led to that point.
  RemovePrimaryEquip(item);
  UnEquippedItem(point);
  clearEquippedIndex(point->Index);
  SetUpdateCount(UpdateCount + 1);
}

void CharacterInventory::clearEquippedIndex(int32_t slot) {
  for (ItemCollector& each : Items)
    if (each.EquipIndex == slot) each.EquipIndex = -1;
}

void CharacterInventory::clearUsedEquipped() {
  for (ItemCollector& each : Items) each.InUse = false;
}

// The models of the slot come off every point (the hands included), and nothing keeps its address.
void CharacterInventory::ForgetCollector(ItemCollector* slot) {
  if (!slot) return;
  for (const Ref<ItemSticker>& each : itemStickers) {
    ItemSticker* sticker = each.Get();
    // The first-person point is left to `EmptyHands` below, because its models are
    // `FPSItemEquipment`, which `RemoveSticker` does not destroy.
    if (!sticker || sticker->itemCollector != slot || sticker->equipType == EquipType::FPSItemView) continue;
    RemoveSticker(sticker);
    sticker->itemCollector = nullptr;
    sticker->IsVisible = true;
  }
  if (ItemSticker* hands = FPSObject.Get(); hands && hands->itemCollector == slot) EmptyHands();
  if (FPSWeaponEquipment* weapon = dynamic_cast<FPSWeaponEquipment*>(FPSEquipment.Get());
      weapon && weapon->CollectorSlot == slot)
    weapon->CollectorSlot = nullptr;
  if (previousPrimaryItem == slot) previousPrimaryItem = nullptr;
  if (collectorAttachedTemp == slot) collectorAttachedTemp = nullptr;
}

// ---------------- lookups ----------------

ItemSticker* CharacterInventory::GetStickerByItemCollector(const ItemCollector* collector) const {
  // An `EquipIndex` of -1 means the slot is on no point; the upper bound guards against an index
  // beyond the list.
  if (!collector || collector->EquipIndex < 0 || static_cast<size_t>(collector->EquipIndex) >= itemStickers.size())
    return nullptr;
  return itemStickers[static_cast<size_t>(collector->EquipIndex)].Get();
}

ItemSticker* CharacterInventory::GetItemSticker(EquipType Type, const std::string& tag) const {
  for (const Ref<ItemSticker>& each : itemStickers)
    if (ItemSticker* sticker = each.Get(); sticker && sticker->equipType == Type && sticker->Tag == tag) return sticker;
  return nullptr;
}

// ---------------- the attachment-point text ----------------

std::string CharacterInventory::GenStickerTextData() const {
  std::string text;
  for (const Ref<ItemSticker>& each : itemStickers) {
    const ItemSticker* sticker = each.Get();
    // A hidden point is written like an empty one. Item 5 shown, an empty point and item 7 hidden
    // give "5,-1,-1,".
    bool shown = sticker && !sticker->IsEmpty() && sticker->IsVisible;
    text += std::to_string(shown ? sticker->ItemIndex : -1) + ",";
  }
  return text;
}

std::optional<int32_t> CharacterInventory::SeenHeldItem() const {
  for (const Ref<ItemSticker>& each : itemStickers)
    if (const ItemSticker* sticker = each.Get(); sticker && sticker->equipType == EquipType::PrimaryUse)
      return sticker->IsEmpty() ? -1 : sticker->ItemIndex;
  return std::nullopt;
}

// The hands take any item that can be held; every other point only equipment of its own kind (the
// first-person point none).
bool CharacterInventory::Fits(const ItemSticker& sticker, const ItemData& item) {
  if (!item.ItemEquip) return false;
  if (sticker.equipType == EquipType::PrimaryUse) return static_cast<bool>(item.ItemFPS);
  return sticker.equipType != EquipType::FPSItemView && KindOf(&item) == sticker.equipType;
}

void CharacterInventory::onReceivedStickers(const std::string& text) {
  // An empty text means nothing has been received yet, so the copy stays not ready.
  if (text.empty()) return;
  IsReady = true;
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue) return;
  const std::vector<std::string_view> values = script_text::SplitAt(text, ',');
  // Stops at the shorter of the two lists, so a text with too many values cannot reach past the
  // points.
  for (size_t point = 0; point < values.size() && point < itemStickers.size(); ++point) {
    std::string_view value = values[point];
    int32_t index = 0;
    // An empty or unreadable value, such as the one after a trailing comma, leaves its point
    // unchanged.
    if (value.empty() || !TryParseInt32(value, index)) continue;
    ItemSticker* sticker = itemStickers[point].Get();
    if (!sticker) continue;
    if (index == -1) {
      RemoveSticker(sticker);
      continue;
    }
    ItemData* item = catalogue->GetItem(index);
    if (!item || !Fits(*sticker, *item)) {
      LogWarning("Attachment-point text of '" + Name() + "' puts item " + std::string(value) + " on point " +
                 std::to_string(point) + ", which does not take it: refused");
      // A refused item also takes the old model off, so the point ends up empty and not out of
      // date.
      RemoveSticker(sticker);
      continue;
    }
    AttachSticker(sticker, item->ItemEquip.Get());
    // Set after `AttachSticker`, which resets it to -1.
    sticker->ItemIndex = index;
  }
}

void CharacterInventory::UpdateSticker(const std::string& text) {
  SetStickerTextData(text);
  SendStickerText(StickerTextData);
  IsReady = true;
}

void CharacterInventory::UpdateInventoryToAll() {
  IsReady = true;
  SendStickerText(GenStickerTextData());
}

void CharacterInventory::SendStickerText(const std::string& text) {
  *sentText_ = text;
  *sentAt_ = Time::Now();
  // Outside a network game nothing is sent, though the text and time above are still recorded.
  if (IsServer() || IsClient()) CallCommand(&CharacterInventory::CmdUpdateOtherInventory, text);
}

void CharacterInventory::OnInventoryChanged(std::string text) {
  StickerTextData = text;
  *confirmedText_ = text;
  // The owner's points are the source of the text, so its copy only notes the confirmation, which
  // ends the resending, and does not rebuild.
  if (!IsOwnerCopy()) onReceivedStickers(text);
}

void CharacterInventory::CmdUpdateOtherInventory(std::string text) {
  *pendingText_ = std::move(text);
  *hasPending_ = true;
  // Taken at once if the interval has passed; otherwise `Update` on the server picks it up later.
  // Only the newest text is kept, so of two that arrive while waiting the first is never shown.
  TakePendingStickerText();
}

void CharacterInventory::TakePendingStickerText() {
  if (!*hasPending_ || Time::Now() < *nextTakeAt_) return;
  *hasPending_ = false;
  *nextTakeAt_ = Time::Now() + kStickerTextInterval;
  // An unchanged text is not set again, though it still starts a new interval.
  if (*pendingText_ != StickerTextData) SetStickerTextData(*pendingText_);
}

}  // namespace morkel
