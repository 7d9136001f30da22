// character_inventory_test.cpp: adding units to a character's slots: stacking, items that do not stack,
// saturating counts, the slot limit and the add test; lookups and removals by catalogue index and list
// position; the hands letting go of a slot that leaves or moves; shortcuts; starter items; the item list
// text, written and read.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/fps_item_equipment.h"
#include "game/items/item_manager.h"

#include <limits>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// Exercises the slot list of a single inventory without a network. Tests add, remove, move or read
// in slots, then compare GetItemDataText, which writes ids, counts, tags and shortcuts as four
// lists in slot order and so shows a whole state in one string. The fixture puts the scene's
// catalogue into the Morkel slot, and tests that need an inventory without one clear that slot
// again. Pointers to slots are held across adds and removals of other slots, so the list must not
// move its records.
class CharacterInventoryTest : public ::testing::Test {
 protected:
  CharacterInventoryTest()
      : runtime_({.name = "t",
                  .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                  .captureLog = true,
                  .echoLog = false}),
        scope_(runtime_) {
    // The catalogue is an object of this scene, so the scene has to be there before the search for
    // it.
    EXPECT_TRUE(runtime_.LoadSceneNow("field"));
    catalogue_ = runtime_.FindObjectOfType<ItemManager>();
    Morkel::Slots().itemManager = catalogue_;
    inventory_ = &runtime_.CreateGameObject("bag").AddComponent<CharacterInventory>();
  }
  // Reads the fixture's own pointer, so it still gives items after a test has cleared the Morkel
  // slot.
  ItemData* Item(int index) { return catalogue_->GetItem(index); }
  // Makes a new inventory on each call, so a test has to keep the reference.
  CharacterInventory& OtherInventory() { return runtime_.CreateGameObject("other").AddComponent<CharacterInventory>(); }

  Runtime runtime_;
  // Declared after runtime_, which makes it end first; the scope refers to the Runtime.
  RuntimeScope scope_;
  ItemManager* catalogue_ = nullptr;
  CharacterInventory* inventory_ = nullptr;
};

TEST_F(CharacterInventoryTest, StackingItemsShareASlotAndOthersTakeOneUnitPerSlot) {
  ItemData* apple = Item(0);
  ItemData* rifle = Item(1);
  // After the item come the count 3, the tag 4 and the shortcut 2.
  ItemCollector* slot = inventory_->AddItemByItemData(apple, 3, 4, 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Item.Get(), apple);
  EXPECT_EQ(slot->ItemIndex, 0);
  EXPECT_EQ(slot->NumTag, 4);
  EXPECT_EQ(slot->Shortcut, 2);
  EXPECT_EQ(slot->EquipIndex, -1);
  // 3 + 2 gives 5 in the same slot. The 9s are dropped, because a slot has one tag and one
  // shortcut and the first add has set them.
  EXPECT_EQ(inventory_->AddItemByItemData(apple, 2, 9, 9), slot) << "the stack keeps its tag and shortcut";
  EXPECT_EQ(slot->Num, 5);
  EXPECT_EQ(slot->NumTag, 4);
  // The caller gets a slot and not a count, so it has to read Num to learn that 1 of the 5 units
  // went in.
  ItemCollector* gun = inventory_->AddItemByItemData(rifle, 5, 30, -1);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->Num, 1) << "an item that does not stack takes one unit, the others are not added";
  EXPECT_NE(inventory_->AddItemByItemData(rifle, 1, 30, -1), gun);
  EXPECT_EQ(inventory_->Items.size(), 3u);
  // `slot` was taken before two more slots were made. A list that moved its records on growing
  // would leave it dangling.
  EXPECT_EQ(slot->Num, 5) << "slots keep their addresses";
}

TEST_F(CharacterInventoryTest, RemovalsTakeWhatThereIsAndASlotReachingZeroLeavesTheList) {
  ItemData* apple = Item(0);
  ItemCollector* slot = inventory_->AddItemByItemData(apple, 4, -1, 0);
  ItemCollector* gun = inventory_->AddItemByItemData(Item(1), 1, 12, 1);
  EXPECT_EQ(inventory_->GetItemNum(apple), 4);
  EXPECT_TRUE(inventory_->CheckItem(apple, 4));
  EXPECT_FALSE(inventory_->CheckItem(apple, 5));
  // Asking for none is refused, although 4 apples would cover it.
  EXPECT_FALSE(inventory_->CheckItem(apple, 0));
  EXPECT_EQ(inventory_->GetItemCollectorByShortCutIndex(1), gun);
  EXPECT_EQ(inventory_->GetItemCollectorByShortCutIndex(7), nullptr);
  EXPECT_TRUE(inventory_->RemoveItem(apple, 1));
  EXPECT_EQ(slot->Num, 3);
  // 3 apples are left and 10 are asked for. The result says that something was taken, not that the
  // full number was.
  EXPECT_TRUE(inventory_->RemoveItem(apple, 10)) << "a removal takes what there is and still succeeds";
  EXPECT_EQ(inventory_->GetItemNum(apple), 0);
  ASSERT_EQ(inventory_->Items.size(), 1u);
  EXPECT_EQ(&inventory_->Items.front(), gun);
  EXPECT_FALSE(inventory_->RemoveItem(apple, 1)) << "nothing left to take";
  EXPECT_FALSE(inventory_->RemoveItemByCollector(gun, 0));
  EXPECT_TRUE(inventory_->RemoveItemByCollector(gun, 1));
  EXPECT_TRUE(inventory_->Items.empty());
  // Slots are known by address: a record outside the list is refused whatever it holds.
  ItemCollector stranger;
  EXPECT_FALSE(inventory_->RemoveItemByCollector(&stranger, 1)) << "a record that is not one of the slots";
}

// The limit counts slots and not units, so with one slot allowed more apples still fit while a
// rifle, needing a second slot, does not.
TEST_F(CharacterInventoryTest, TheSlotLimitRefusesNewSlotsButNeverAStack) {
  inventory_->Limited = true;
  inventory_->LimitedSlot = 1;
  // The test call adds nothing, which is why the real add follows it.
  EXPECT_TRUE(inventory_->AddItemTest(Item(0), 1));
  ASSERT_NE(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_TRUE(inventory_->AddItemTest(Item(0), 1));
  EXPECT_NE(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_FALSE(inventory_->AddItemTest(Item(1), 1));
  EXPECT_EQ(inventory_->AddItemByItemData(Item(1), 1, -1, -1), nullptr);
  // LimitedSlot is still 1 here; it has no effect while Limited is off.
  inventory_->Limited = false;
  EXPECT_TRUE(inventory_->AddItemTest(Item(1), 1));
}

// UpdateCount may rise without a change in the slots, so a reader may take it as a hint to look
// again but not as proof of a difference.
TEST_F(CharacterInventoryTest, BadAddsGiveNoneButStillCountAsChanges) {
  int before = inventory_->UpdateCount;
  EXPECT_EQ(inventory_->AddItemByItemData(nullptr, 1, -1, -1), nullptr);
  EXPECT_EQ(inventory_->AddItemByItemData(Item(0), 0, -1, -1), nullptr);
  EXPECT_FALSE(inventory_->AddItemTest(Item(0), 0));
  // The cast picks the overload: AddItemTest also takes a slot record, and a bare nullptr would
  // fit both.
  EXPECT_FALSE(inventory_->AddItemTest(static_cast<const ItemData*>(nullptr), 1));
  // The two failed adds count one each. The two AddItemTest calls between them count nothing.
  EXPECT_EQ(inventory_->UpdateCount, before + 2);
  // Even a valid item is refused without a catalogue, by the test call and the add alike.
  Morkel::Slots().itemManager = nullptr;
  EXPECT_FALSE(inventory_->AddItemTest(Item(0), 1)) << "no catalogue";
  EXPECT_EQ(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_TRUE(inventory_->Items.empty());
  EXPECT_EQ(inventory_->FPSEquipment.Get(), nullptr);
}

TEST_F(CharacterInventoryTest, TwoHugeAddsSaturateAtTheLargestCount) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Leaves room for 5 more units. Adding kMax to this would overflow a signed 32-bit integer, so
  // the sum has to be limited before it is stored.
  ItemCollector* slot = inventory_->AddItemByItemData(Item(0), kMax - 5, -1, -1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(inventory_->AddItemByItemData(Item(0), kMax, -1, -1), slot);
  EXPECT_EQ(slot->Num, kMax);
  // The count in this text is kMax itself, so it parses as a valid number and the limit has to be
  // met while merging.
  EXPECT_EQ(inventory_->AddItemFromText("MK0,|2147483647,|-1,"), true);
  EXPECT_EQ(slot->Num, kMax) << "a backpack's text saturates the same way";
}

TEST_F(CharacterInventoryTest, TheVariantsFindSlotsByCatalogueIndexListPositionAndRecord) {
  // The arguments are catalogue index, count and tag; there is no shortcut among them, so the slot
  // gets -1.
  ItemCollector* apples = inventory_->AddItemByIndex(0, 4, 2);
  ASSERT_NE(apples, nullptr);
  EXPECT_EQ(apples->Shortcut, -1);
  EXPECT_EQ(inventory_->AddItemByIndex(0, 1, 9), apples);
  EXPECT_EQ(inventory_->AddItemByIndex(99, 1, -1), nullptr) << "no such catalogue index";
  // A loose record that is in no list. Adding from it copies its values into a slot, and the
  // record can be used again afterwards.
  ItemCollector record;
  record.Item = Item(3);
  record.Num = 6;
  record.NumTag = 7;
  record.Shortcut = 2;
  // Without a count the record's own 6 is used. The later call names a count of 1 and brings the
  // stack to 7.
  ItemCollector* pebbles = inventory_->AddItemByCollector(&record);
  ASSERT_NE(pebbles, nullptr);
  EXPECT_EQ(pebbles->Num, 6);
  EXPECT_EQ(pebbles->NumTag, 7);
  EXPECT_EQ(pebbles->Shortcut, 2);
  EXPECT_EQ(inventory_->AddItemByCollector(&record, 1), pebbles);
  EXPECT_EQ(pebbles->Num, 7);
  EXPECT_EQ(inventory_->AddItemByCollector(nullptr), nullptr);
  // A record without an item is treated like a null one: nothing is added.
  ItemCollector empty;
  EXPECT_EQ(inventory_->AddItemByCollector(&empty, 1, -1), nullptr);
  EXPECT_FALSE(inventory_->AddItemTest(&empty, 1));
  EXPECT_TRUE(inventory_->AddItemTest(&record, 1));

  EXPECT_EQ(inventory_->GetItemNumByIndex(0), 5);
  EXPECT_EQ(inventory_->GetItemNumByIndex(-1), 0);
  EXPECT_TRUE(inventory_->CheckItemByIndex(3, 7));
  EXPECT_FALSE(inventory_->CheckItemByIndex(3, 8));
  EXPECT_EQ(inventory_->GetItemCollectorByItemIndex(3), pebbles);
  EXPECT_EQ(inventory_->GetLatestItemCollector(), pebbles);
  // Three numbers are easily mixed up here: the pebbles are at list position 1, have catalogue
  // index 3 and shortcut 2.
  EXPECT_EQ(inventory_->SlotAt(1), pebbles);
  EXPECT_EQ(inventory_->PositionOf(pebbles), 1);
  // The record names the same item as the slot, but a position is found by address.
  EXPECT_EQ(inventory_->PositionOf(&record), -1);

  // Two slots make 0 and 1 the valid positions; 2 is the first one past the end.
  for (int32_t index : {-1, 2, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(inventory_->RemoveItemByCollectorIndex(index, 1)) << "a list position out of range is refused";
    EXPECT_FALSE(inventory_->PutCollector(&record, index));
  }
  EXPECT_FALSE(inventory_->RemoveItemByIndex(99, 1));
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK3,|5,7,|2,7,|-1,2,") << "the refusals changed nothing";
  EXPECT_TRUE(inventory_->RemoveItemByIndex(0, 10)) << "10 from 5 empties the slot and succeeds";
  // InventoryIndex is stored in the slot, so a removal has to renumber those behind it or later
  // calls by position would reach the wrong slot.
  EXPECT_EQ(pebbles->InventoryIndex, 0) << "the slots after it move up";
  // Position 0 now means the pebbles, and 7 - 3 leaves 4.
  EXPECT_TRUE(inventory_->RemoveItemByCollectorIndex(0, 3));
  EXPECT_EQ(inventory_->GetItemDataText(), "MK3,|4,|7,|2,");
}

// A weapon view in the hands, bound to `slot` as taking it into the hands leaves it.
class HandsTest : public CharacterInventoryTest {
 protected:
  // Sets the three links that make a slot held: the view points to the slot, the slot is marked in
  // use and the inventory points to the view. Code that removes or moves the slot has to undo all
  // of them.
  FPSWeaponEquipment& Hold(ItemCollector& slot) {
    auto& view = runtime_.CreateGameObject("view").AddComponent<FPSWeaponEquipment>();
    view.SetCollectorSlot(&slot);
    slot.InUse = true;
    inventory_->FPSEquipment = &view;
    return view;
  }
};

// The view keeps a bare pointer to the slot, so it must be cleared before the record is destroyed.
TEST_F(HandsTest, ASlotReachingZeroLeavesTheHandsAndTheList) {
  ItemCollector* rifle = inventory_->AddItemByItemData(Item(1), 1, 12, 0);
  FPSWeaponEquipment& view = Hold(*rifle);
  EXPECT_TRUE(inventory_->RemoveItemByCollector(rifle, 1));
  EXPECT_EQ(view.CollectorSlot, nullptr) << "the view no longer writes into a slot that is gone";
  EXPECT_TRUE(inventory_->Items.empty());
}

TEST_F(HandsTest, MovingTheHeldSlotNeverLeavesItsRoundsOnAnotherItem) {
  ItemCollector* rifle = inventory_->AddItemByItemData(Item(1), 1, 12, 0);
  ItemCollector* apples = inventory_->AddItemByItemData(Item(0), 3, -1, 1);
  FPSWeaponEquipment& view = Hold(*rifle);
  // The contents change places while the records stay, so from here `rifle` is the record with the
  // apples and `apples` the one with the rifle. Tags and shortcuts travel with the items, as the
  // text shows.
  inventory_->SwarpCollector(rifle, apples);
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK1,|3,1,|-1,12,|1,0,");
  EXPECT_FALSE(rifle->InUse) << "the record now holding the apples is not in the hands";
  ASSERT_NE(view.CollectorSlot, rifle) << "the view would write rounds into the apples";
  // Two outcomes are accepted: the hands are empty, or they hold the rifle through its new record.
  // What must not happen is a view still bound to the old one.
  if (view.CollectorSlot) {
    EXPECT_EQ(view.CollectorSlot->Item.Get(), Item(1)) << "taken again from its new record";
  }

  ItemCollector stones;
  stones.Item = Item(2);
  stones.Num = 2;
  FPSWeaponEquipment& second = Hold(*apples);  // the record holding the rifle now
  // Position 1 is the held rifle's record. The stones overwrite it whole, tag and shortcut
  // included, so its 12 rounds are not passed on to them.
  EXPECT_TRUE(inventory_->PutCollector(&stones, 1));
  EXPECT_NE(second.CollectorSlot, apples) << "a put over the held slot lets the hands go";
  EXPECT_FALSE(apples->InUse);
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK2,|3,2,|-1,-1,|1,-1,");
}

TEST_F(CharacterInventoryTest, ShortcutsMoveBetweenSlots) {
  ItemCollector* apples = inventory_->AddItemByItemData(Item(0), 1, -1, 0);
  ItemCollector* stones = inventory_->AddItemByItemData(Item(2), 1, -1, 1);
  // Shortcut 0 is taken from the apples and given to the stones, whose former shortcut 1 is lost.
  // That keeps a shortcut on one slot at a time.
  inventory_->DeleteShortcut(stones, 0);
  EXPECT_EQ(apples->Shortcut, -1);
  EXPECT_EQ(stones->Shortcut, 0);
  inventory_->SwarpShortcut(apples, stones);
  EXPECT_EQ(apples->Shortcut, 0);
  EXPECT_EQ(stones->Shortcut, -1);
  // Swapping with nothing gives the apples the -1 of the missing side, so the call also serves to
  // clear a shortcut.
  inventory_->SwarpShortcut(apples, nullptr);
  EXPECT_EQ(apples->Shortcut, -1) << "a missing side counts as no shortcut";
  inventory_->CopyShortcut(apples, stones);
  EXPECT_EQ(apples->Shortcut, -1);
}

TEST_F(CharacterInventoryTest, EquipStarterGivesTheStarterItemsAtStartOnShortcutsFromZero) {
  auto& fresh = runtime_.CreateGameObject("starter").AddComponent<CharacterInventory>();
  fresh.StarterItems = {{Item(1), 1}, {Item(0), 5}, {Item(3), 2}};
  // Set before the object's first frame: the starter items are given when it starts, which the
  // Step below brings about.
  fresh.EquipStarter = true;
  runtime_.Step(0.02);
  EXPECT_EQ(fresh.GetItemDataText(), "MK1,MK0,MK3,|1,5,2,|-1,-1,-1,|0,1,2,");
}

// The trade commands as the network layer reads them: their table entries, and the parameters of one
// decoded in wire order into the inventory it reaches.
TEST_F(CharacterInventoryTest, TheTradeCommandsTravelInTheirDeclaredOrder) {
  // A call as callers expect it: its kind and its argument names in the order they are written.
  struct Declared {
    const char* name;
    CallKind kind;
    std::vector<std::string> args;
  };
  const std::vector<Declared> declared = {
      {"CmdAddItemSync", CallKind::Command, {"itemid", "num", "numtag", "shortcut"}},
      {"CmdRemoveItemSync", CallKind::Command, {"index", "num"}},
      {"CmdPutCollector", CallKind::Command, {"itemid", "invid", "num", "numtag"}},
      {"CmdDropitem", CallKind::Command, {"itemid", "numtag", "num", "position", "rotation"}},
      {"TargetReciveTrade", CallKind::TargetRpc, {"itemid", "numtag", "num"}},
  };
  // Calls are found by the hash of their name and arguments are read by position, so renaming a
  // call or reordering its arguments breaks machines that still use the old form.
  const NetClass& table = CharacterInventory::StaticNetClass();
  for (const Declared& call : declared) {
    SCOPED_TRACE(call.name);
    const CallEntry* entry = table.FindCall(NameHash(call.name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, call.kind);
    // All five are on the same channel.
    EXPECT_EQ(entry->channel, 0);
    std::vector<std::string> names;
    for (const ArgLimits& arg : entry->args) names.push_back(arg.name);
    EXPECT_EQ(names, call.args);
  }

  CharacterInventory& box = OtherInventory();
  // The command runs on inventory_ but its items go to the trade partner, which is why `box` is
  // read afterwards.
  inventory_->PeerTrade = &box;
  NetWriter writer;
  // Nothing in the bytes names the values, so the writes must follow the declared order: itemid,
  // num 7, numtag 3, shortcut 2. Swapping two integers would still decode, into wrong amounts.
  writer.WriteString("MK3");
  writer.WriteInt(7);
  writer.WriteInt(3);
  writer.WriteInt(2);
  NetReader reader(writer.Bytes());
  const CallEntry* add = table.FindCall(NameHash("CmdAddItemSync"));
  std::string why;
  ASSERT_TRUE(add->invoke(*inventory_, reader, *add, DecodeContext{}, why)) << why;
  EXPECT_EQ(box.GetItemDataText(), "MK3,|7,|3,|2,");
  EXPECT_TRUE(runtime_.GetLog().Contains("***Reciev Trad from MK3"));
}

// Catalogue: MK0 Apple (stacks), MK1 Rifle (does not), MK2 Stone, MK3 Pebble, MK4 Peg.
TEST_F(CharacterInventoryTest, TheItemListTextListsIdsCountsTagsAndShortcuts) {
  // The separators are written even for an empty inventory, so the text still has four lists and
  // can be read back.
  EXPECT_EQ(inventory_->GetItemDataText(), "|||");
  inventory_->AddItemByItemData(Item(0), 30, -1, 0);
  inventory_->AddItemByItemData(Item(1), 1, 12, -1);
  inventory_->Items.emplace_back();  // a slot without an item is not written
  inventory_->AddItemByItemData(Item(3), 2, 7, 3);
  // Read by column: the second item is MK1 with count 1, tag 12 and no shortcut. Leaving out the
  // slot without an item keeps the columns in step.
  const std::string text = "MK0,MK1,MK3,|30,1,2,|-1,12,7,|0,-1,3,";
  EXPECT_EQ(inventory_->GetItemDataText(), text);

  CharacterInventory& copy = OtherInventory();
  // Limited to one slot while the text brings three: a stored inventory has to come back whole.
  copy.Limited = true;
  copy.LimitedSlot = 1;
  copy.AddItemByItemData(Item(2), 5, -1, -1);
  int before = copy.UpdateCount;
  EXPECT_TRUE(copy.SetItemsFromText(text));
  EXPECT_EQ(copy.GetItemDataText(), text) << "the old contents go and the slot limit does not apply";
  EXPECT_GT(copy.UpdateCount, before);
  for (const ItemCollector& slot : copy.Items) {
    EXPECT_TRUE(slot.Active);
    // The same pointer is expected, not an equal item, since slots share the catalogue's item
    // data.
    EXPECT_EQ(slot.Item.Get(), catalogue_->GetItemDataByID(slot.Item->ItemID)) << "slots hold catalogue templates";
  }
}

TEST_F(CharacterInventoryTest, AddingFromTextKeepsTheContentsAndDropsShortcuts) {
  inventory_->Limited = true;
  inventory_->LimitedSlot = 1;
  inventory_->AddItemByItemData(Item(0), 2, 5, 4);
  // The 3 apples join the 2 already there, so their tag 9 is dropped. Each rifle takes a slot of
  // its own with its tag, 20 and 21, and the shortcuts 0, 1 and 2 are ignored.
  EXPECT_TRUE(inventory_->AddItemFromText("MK0,MK1,MK1,|3,1,1,|9,20,21,|0,1,2,"));
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK1,MK1,|5,1,1,|5,20,21,|4,-1,-1,")
      << "units merge into the stack, which keeps its tag and shortcut; the slot limit does not apply";
  // Adding has no use for shortcuts, so their list may be left out, and the comma after the last
  // value may be missing too.
  EXPECT_TRUE(inventory_->AddItemFromText("MK2,|1,|-1")) << "three lists are enough";
  EXPECT_FALSE(inventory_->AddItemFromText("MK2,|1,"));
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK1,MK1,MK2,|5,1,1,1,|5,20,21,-1,|4,-1,-1,-1,");
}

TEST_F(CharacterInventoryTest, BadItemListTextsAreSkippedWhereTheyAreBad) {
  // `read` tells whether the text had enough lists, not whether it held a usable item: "|||" is
  // read and empties the inventory.
  struct Case {
    const char* text;
    bool read;
    const char* contents;  // after reading into an inventory holding two Stones bound to shortcut 1
  };
  // With fewer than four lists the old contents stay; otherwise they are replaced. A slot is
  // skipped when its id is unknown (ids are case-sensitive) or its count is missing, not positive,
  // too large or no number. A bad tag or shortcut does not cost the slot: "abc" and "1.5" both
  // become 0. Equal stacking items merge, 2 + 3 giving 5 with the first one's shortcut.
  const std::vector<Case> cases = {
      {"", false, "MK2,|2,|-1,|1,"},
      {"MK0,|3,|-1,", false, "MK2,|2,|-1,|1,"},
      {"|||", true, "|||"},
      {"|||||", true, "|||"},
      {",,,|||", true, "|||"},
      {"MK9,MK0,|1,2,|-1,-1,|-1,-1,", true, "MK0,|2,|-1,|-1,"},
      {"mk0,|1,|-1,|-1,", true, "|||"},
      {"MK0,MK3,|4,|-1,-1,|0,1,", true, "MK0,|4,|-1,|0,"},
      {"MK0,MK3,|4|-1,-1,|0,1,", true, "MK0,|4,|-1,|0,"},
      {"MK0,|4,|-1,-1,|", true, "MK0,|4,|-1,|0,"},
      {"MK0,|x,|-1,|-1,", true, "|||"},
      {"MK0,|-3,|-1,|-1,", true, "|||"},
      {"MK0,|99999999999,|-1,|-1,", true, "|||"},
      {"MK0,|5,|abc,|1.5,", true, "MK0,|5,|0,|0,"},
      {"MK0,| 5 ,|-1,|-1,", true, "MK0,|5,|-1,|-1,"},
      {"MK0,MK0,|2,3,|-1,-1,|1,2,", true, "MK0,|5,|-1,|1,"},
      {"MK1,MK1,|3,1,|5,6,|-1,-1,", true, "MK1,MK1,|1,1,|5,6,|-1,-1,"},
      {"MK0|1|-1|-1", true, "MK0,|1,|-1,|-1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Refilled for each case, so a text that was refused can be told from one that emptied the
    // inventory.
    inventory_->RemoveAllItem();
    inventory_->AddItemByItemData(Item(2), 2, -1, 1);
    EXPECT_EQ(inventory_->SetItemsFromText(c.text), c.read);
    EXPECT_EQ(inventory_->GetItemDataText(), c.contents);
  }
  EXPECT_TRUE(runtime_.GetLog().Contains("unknown item 'MK9'"));
  // Slots are numbered from 0, so this is the second id of a text whose lists are too short for
  // it.
  EXPECT_TRUE(runtime_.GetLog().Contains("lacks values for slot 1"));

  Morkel::Slots().itemManager = nullptr;
  EXPECT_FALSE(inventory_->SetItemsFromText("MK0,|1,|-1,|-1,"));
  EXPECT_FALSE(inventory_->AddItemFromText("MK0,|1,|-1,|-1,"));
  // The one slot is what the last case of the table left behind.
  EXPECT_EQ(inventory_->Items.size(), 1u) << "without a catalogue the contents stay";
}

TEST_F(CharacterInventoryTest, StarterItemsReplaceTheContentsBoundToTheirPositions) {
  inventory_->AddItemByItemData(Item(2), 1, -1, -1);
  // Shortcuts follow the position in this list and not the slot made: the rifle is the second slot
  // but the third entry, so it gets shortcut 2.
  inventory_->StarterItems = {{Item(0), 3}, {nullptr, 1}, {Item(1), 1}};
  inventory_->SetupStarterItem();
  EXPECT_EQ(inventory_->GetItemDataText(), "MK0,MK1,|3,1,|-1,-1,|0,2,") << "an empty entry still takes its number";
}

}  // namespace
}  // namespace morkel::test
