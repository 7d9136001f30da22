// character_equipment_test.cpp: one character with the shipped catalogue, offline: choosing attachment
// points, the hands and their copies on other points, the attachment-point text written and read, the
// bare hands, and a slot's models going with the slot.
#include "game/character/character_inventory.h"
#include "game/core/morkel.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "runtime/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {
namespace {

// Points: 0 hands, 1 and 2 head, 3 body armour, 4 back gun, 5 holster, 6 first-person view.
constexpr const char* kDummy = R"({"name": "Dummy",
 "components": [{"type": "CharacterInventory", "DefaultHand": {"template": "eq/Hands"}}],
 "children": [
   {"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 1}]},
   {"name": "Head1", "components": [{"type": "ItemSticker", "equipType": 2, "Tag": "A"}]},
   {"name": "Head2", "components": [{"type": "ItemSticker", "equipType": 2, "Tag": "B"}]},
   {"name": "Armor", "components": [{"type": "ItemSticker", "equipType": 3}]},
   {"name": "Back", "position": [0, 1, -0.2], "rotation": [-70, 180, 0],
    "components": [{"type": "ItemSticker", "equipType": 7}]},
   {"name": "Holster", "components": [{"type": "ItemSticker", "equipType": 8}]},
   {"name": "View", "components": [{"type": "ItemSticker", "equipType": 6}]}
 ]})";
// The dummy's DefaultHand names this template. It has no renderer or weapon part, and its object's
// name is what the tests recognise.
constexpr const char* kHands = R"({"name": "Hands", "components": [{"type": "FPSItemEquipment"}]})";

// One Runtime without a network. Tests make a character from the dummy template, give it slots and
// read the result at its numbered points, so the point numbers used below are positions in the
// dummy's list of children.
class CharacterEquipmentTest : public ::testing::Test {
 protected:
  CharacterEquipmentTest() {
    // The scene has to be loaded first, as the catalogue is read from the Morkel slot a few lines
    // below.
    EXPECT_TRUE(runtime_.LoadSceneNow("bootstrap"));
    runtime_.Templates().AddFromText("eq/Hands", kHands);
    runtime_.Templates().AddFromText("eq/Dummy", kDummy);
    catalogue_ = Morkel::itemManager();
    // A constructor cannot hold an ASSERT, so a missing catalogue is reported here and the test
    // body still runs.
    EXPECT_NE(catalogue_, nullptr);
  }
  CharacterInventory& Character(bool bareHands = true) {
    GameObject& object = runtime_.Instantiate(*runtime_.Templates().Get("eq/Dummy"));
    auto* inventory = object.GetComponent<CharacterInventory>();
    // Cleared on this instance before any frame has run, so no bare hands have been made yet. The
    // template keeps its value for later characters.
    if (!bareHands) inventory->DefaultHand = nullptr;
    return *inventory;
  }
  ItemCollector* Give(CharacterInventory& inventory, const char* name) {
    ItemCollector* slot = inventory.AddItemByItemData(catalogue_->GetItemDataByName(name), 1, -1, -1);
    EXPECT_NE(slot, nullptr) << name;
    return slot;
  }
  int Index(const char* name) { return catalogue_->GetIndexByName(name); }
  // No range check: the index must be 0 to 6 for the dummy.
  static ItemSticker& Point(CharacterInventory& inventory, size_t index) { return *inventory.itemStickers[index]; }
  static std::string ModelName(ItemSticker& point) {
    return point.IsEmpty() ? std::string() : point.GetGameObject().Children().front()->Name();
  }
  // One frame lasts 0.02 seconds. Work left to the frame update, such as bringing out the bare
  // hands, shows only after a Step.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(0.02);
  }

  // The log is captured because some tests tell one path from another by the line it writes.
  Runtime runtime_{{.name = "equip", .captureLog = true, .echoLog = false}};
  // Declared after runtime_, so it is built later and destroyed earlier: the scope never outlives
  // the Runtime it refers to.
  RuntimeScope scope_{runtime_};
  ItemManager* catalogue_ = nullptr;
};

// The text's values have no names and are matched to points by position, so this numbering is what
// gives a text its meaning.
TEST_F(CharacterEquipmentTest, PointsAreNumberedInHierarchyOrderAndTheViewPointIsFound) {
  CharacterInventory& inventory = Character();
  ASSERT_EQ(inventory.itemStickers.size(), 7u);
  for (size_t i = 0; i < inventory.itemStickers.size(); ++i) {
    EXPECT_EQ(Point(inventory, i).Index, static_cast<int32_t>(i));
    EXPECT_EQ(Point(inventory, i).ItemIndex, -1);
  }
  EXPECT_EQ(inventory.FPSObject.Get(), &Point(inventory, 6));
  // One value per point and a comma after each, the last included; -1 stands for a point that
  // shows nothing.
  EXPECT_EQ(inventory.GenStickerTextData(), "-1,-1,-1,-1,-1,-1,-1,");
}

// A free point is preferred, here 1 and then 2. With both taken the last one gives way, so the
// second helmet is displaced and the first stays.
TEST_F(CharacterEquipmentTest, AThirdHelmetOnTwoHeadPointsReplacesTheLastAndItsSlotLosesThePoint) {
  CharacterInventory& inventory = Character();
  ItemCollector* first = Give(inventory, "Helmet");
  ItemCollector* second = Give(inventory, "Helmet");
  ItemCollector* third = Give(inventory, "Helmet");
  inventory.EquipItemByCollector(first);
  inventory.EquipItemByCollector(second);
  EXPECT_EQ(first->EquipIndex, 1);
  EXPECT_EQ(second->EquipIndex, 2);
  inventory.EquipItemByCollector(third);
  EXPECT_EQ(first->EquipIndex, 1);
  EXPECT_EQ(second->EquipIndex, -1) << "its point went to the third helmet";
  EXPECT_EQ(third->EquipIndex, 2);
  EXPECT_EQ(Point(inventory, 2).itemCollector, third);
  // Read without a Step in between: a removal put off to the end of the frame would show two
  // children here.
  EXPECT_EQ(Point(inventory, 2).GetGameObject().Children().size(), 1u) << "the old model came off at once";
  EXPECT_FALSE(third->InUse) << "a helmet is never taken into the hands";
  inventory.EquipItemByCollector(first);
  EXPECT_EQ(first->EquipIndex, 1) << "equipped again, a slot keeps its point";
  // 16 is the helmet's catalogue index. The text tells what is on a point, not which slot it came
  // from, so the two helmets look alike in it.
  EXPECT_EQ(inventory.GenStickerTextData(), "-1,16,16,-1,-1,-1,-1,");

  // Tag A is on point 1, so the call displaces the first helmet although the second one had no
  // point at all.
  EXPECT_TRUE(inventory.EquipItemToStickerByCollector(second, std::string("A")));
  EXPECT_EQ(second->EquipIndex, 1);
  EXPECT_EQ(first->EquipIndex, -1);
  EXPECT_FALSE(inventory.EquipItemToStickerByCollector(second, std::string("C"))) << "no head point tagged C";
  EXPECT_FALSE(inventory.EquipItemToStickerByCollector(second, &Point(inventory, 3))) << "a body point";
}

TEST_F(CharacterEquipmentTest, AGunInTheHandsIsHiddenOnItsBackPointUntilAnotherItemIsHeld) {
  CharacterInventory& inventory = Character();
  ItemCollector* rifle = Give(inventory, "Rifle");
  ItemCollector* pistol = Give(inventory, "Pistol");
  // True if a renderer under the point is enabled. A point without a model also gives false, so
  // the model's name is checked before the hidden state is.
  auto rendersOn = [](ItemSticker& point) {
    bool any = false;
    for (Renderer* renderer : point.GetGameObject().GetComponentsInChildren<Renderer>(true))
      any = any || renderer->Enabled();
    return any;
  };

  inventory.EquipItemByCollector(rifle);
  EXPECT_EQ(ModelName(Point(inventory, 4)), "RifleEquip");
  EXPECT_EQ(ModelName(Point(inventory, 0)), "RifleEquip") << "and in the hands";
  EXPECT_TRUE(rifle->InUse);
  EXPECT_FALSE(Point(inventory, 4).IsVisible);
  EXPECT_FALSE(rendersOn(Point(inventory, 4)));
  EXPECT_EQ(inventory.TDEquipment.Get(), Point(inventory, 0).GetEquipped());
  ASSERT_NE(inventory.FPSEquipment.Get(), nullptr);
  // The inventory keeps the general equipment type; the cast checks that a rifle brings the weapon
  // kind, which alone is read for its slot here.
  auto* view = dynamic_cast<FPSWeaponEquipment*>(inventory.FPSEquipment.Get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->CollectorSlot, rifle) << "the weapon view is bound to its slot";
  EXPECT_EQ(inventory.GetInUseCollector(), rifle);
  EXPECT_EQ(inventory.GetCollectorFPSindex(), 0) << "the rifle's slot is the first";
  // The rifle's catalogue index 1 stands at point 0. Point 4 does hold a model, but it is hidden
  // and so written as -1; otherwise other machines would show the rifle twice.
  EXPECT_EQ(inventory.GenStickerTextData(), "1,-1,-1,-1,-1,-1,-1,") << "others see the rifle in the hands only";

  inventory.EquipItemByCollector(pistol);
  EXPECT_FALSE(rifle->InUse);
  EXPECT_TRUE(pistol->InUse);
  EXPECT_TRUE(Point(inventory, 4).IsVisible);
  EXPECT_TRUE(rendersOn(Point(inventory, 4))) << "the rifle shows on the back again";
  EXPECT_FALSE(rendersOn(Point(inventory, 5)));
  // Index 0, the pistol, is in the hands and index 1, the rifle, is on the back at point 4. The
  // holster, point 5, is now the hidden one.
  EXPECT_EQ(inventory.GenStickerTextData(), "0,-1,-1,-1,1,-1,-1,");
  EXPECT_EQ(Point(inventory, 6).GetGameObject().Children().size(), 1u) << "one view in the hands";
  // This is a position in the slot list and not a catalogue index: the pistol gives 1 here
  // although the catalogue has it at 0.
  EXPECT_EQ(inventory.GetCollectorFPSindex(), 1) << "the pistol's slot is the second";

  // The pistol is in the last slot, so a step forward wraps round to the rifle, and the next step
  // returns to the pistol.
  inventory.CycleHeldItem(1);
  EXPECT_EQ(inventory.GetInUseCollector(), rifle) << "the wheel goes round the items that can be held";
  inventory.CycleHeldItem(1);
  EXPECT_EQ(inventory.GetInUseCollector(), pistol);
}

TEST_F(CharacterEquipmentTest, TheBareHandsAppearWhenTheHandsAreEmptyAndNotWithoutATemplate) {
  CharacterInventory& inventory = Character();
  CharacterInventory& empty = Character(false);
  // The bare hands come in the frame update, so neither character is checked before a frame has
  // run.
  Step();
  ASSERT_NE(inventory.FPSEquipment.Get(), nullptr);
  EXPECT_EQ(inventory.FPSEquipment->GetGameObject().Name(), "Hands");
  EXPECT_TRUE(empty.IsFreeHanded()) << "no bare-hands template: the hands stay empty";
  EXPECT_EQ(empty.FPSEquipment.Get(), nullptr);

  ItemCollector* pistol = Give(inventory, "Pistol");
  inventory.EquipItemByCollector(pistol);
  Step();
  EXPECT_EQ(inventory.FPSEquipment->GetGameObject().Name(), "PistolView");
  EXPECT_EQ(Point(inventory, 6).GetGameObject().Children().size(), 1u) << "the bare hands went";

  // The last unit leaves: its models come off every point and out of the hands.
  EXPECT_TRUE(inventory.RemoveItemByCollector(pistol, 1));
  // No Step since the removal: the points, the view and the slot in use must be let go within the
  // call, because the slot they refer to is gone when it returns.
  EXPECT_TRUE(Point(inventory, 0).IsEmpty());
  EXPECT_TRUE(Point(inventory, 5).IsEmpty());
  EXPECT_EQ(Point(inventory, 0).itemCollector, nullptr);
  EXPECT_EQ(inventory.FPSEquipment.Get(), nullptr);
  EXPECT_EQ(inventory.GetInUseCollector(), nullptr);
  // The hands were left empty by the removal, and this frame fills them with the default again.
  Step();
  ASSERT_NE(inventory.FPSEquipment.Get(), nullptr);
  EXPECT_EQ(inventory.FPSEquipment->GetGameObject().Name(), "Hands");
  EXPECT_EQ(inventory.GenStickerTextData(), "-1,-1,-1,-1,-1,-1,-1,");
}

TEST_F(CharacterEquipmentTest, AppliedTextsBuildTheModelsTheyNameAndRefuseWhatDoesNotBelong) {
  CharacterInventory& inventory = Character();
  const std::string helmet = std::to_string(Index("Helmet"));
  const std::string vest = std::to_string(Index("Vest"));
  const std::string rifle = std::to_string(Index("Rifle"));
  // Values go to points in order: 1 to the hands, nothing for point 1, 16 to point 2, 17 to point
  // 3. The "x" is no number and leaves point 4 empty, and the trailing 5 and 16 have no point.
  inventory.onReceivedStickers(rifle + ",," + helmet + "," + vest + ",x,-1,-1,5,16,");
  EXPECT_TRUE(inventory.IsReady);
  EXPECT_EQ(ModelName(Point(inventory, 0)), "RifleEquip");
  EXPECT_TRUE(Point(inventory, 1).IsEmpty()) << "an empty value is passed over";
  EXPECT_EQ(ModelName(Point(inventory, 2)), "HelmetEquip");
  ASSERT_NE(Point(inventory, 3).GetEquipped(), nullptr);
  EXPECT_FLOAT_EQ(Point(inventory, 3).GetEquipped()->Armor, 0.4f);
  EXPECT_EQ(inventory.GenStickerTextData(), rifle + ",-1," + helmet + "," + vest + ",-1,-1,-1,")
      << "values beyond the last point are ignored";

  // `point` is the one the text addresses. Leading commas are empty values that pass points over,
  // so ",,99999," speaks of point 2.
  struct Case {
    const char* what;
    std::string text;
    size_t point;
  };
  // The cases share one character, so their order matters: the vest and the helmet from the text
  // above are still to be dealt with when points 3 and 2 come up, and a refused value must leave
  // those points empty too.
  for (const Case& c : {Case{"-1 empties", "-1,", 0}, Case{"a vest on a head point", "," + vest + ",", 1},
                        Case{"a helmet on the body point", ",,," + helmet + ",", 3},
                        Case{"a catalogue index out of range", ",,99999,", 2},
                        Case{"a negative index", ",,-7,", 2},
                        Case{"an item that cannot be held in the hands", helmet + ",", 0},
                        Case{"anything on the first-person point", ",,,,,," + rifle + ",", 6}}) {
    SCOPED_TRACE(c.what);
    inventory.onReceivedStickers(c.text);
    EXPECT_EQ(Point(inventory, c.point).GetEquipped(), nullptr) << "no model, so no armour there";
    EXPECT_EQ(Point(inventory, c.point).ItemIndex, -1);
  }
  EXPECT_TRUE(runtime_.GetLog().Contains("which does not take it: refused"));

  // The text above had already made the inventory ready, so the flag is reset by hand to show that
  // an empty text does not raise it.
  inventory.IsReady = false;
  inventory.onReceivedStickers("");
  EXPECT_FALSE(inventory.IsReady) << "an empty text sets nothing up";
}

// An item on no point is given up before one that is worn, so a character does not lose its
// holstered pistol while a spare exists.
TEST_F(CharacterEquipmentTest, MakingRoomForAUniqueItemDropsTheSpareOneFirstThenTheOneOnItsLastPoint) {
  CharacterInventory& inventory = Character();
  ItemData* pistol = catalogue_->GetItemDataByName("Pistol");
  ItemCollector* worn = Give(inventory, "Pistol");
  inventory.EquipItemByCollector(worn);
  Give(inventory, "Pistol");
  ASSERT_EQ(inventory.Items.size(), 2u);

  EXPECT_TRUE(inventory.DropItemBySameEquipType(pistol));
  ASSERT_EQ(inventory.Items.size(), 1u);
  EXPECT_EQ(&inventory.Items.front(), worn) << "the pistol on no point goes first";
  // The two ways out write different lines, so the log shows which one ran; the slot count alone
  // would not.
  EXPECT_TRUE(runtime_.GetLog().Contains("Drop from inventoryPistol"));

  // The worn pistol is now the sole one left. Its kind has a single point, and that is taken, so
  // the item on it has to go.
  EXPECT_TRUE(inventory.DropItemBySameEquipType(pistol)) << "the one holster is taken";
  EXPECT_TRUE(inventory.Items.empty());
  EXPECT_TRUE(runtime_.GetLog().Contains("Drop from slotPistol"));
  // With no pistol in a slot or on a point there is nothing to drop, which the caller learns from
  // the false.
  EXPECT_FALSE(inventory.DropItemBySameEquipType(pistol));
  EXPECT_FALSE(inventory.DropItemBySticker(&Point(inventory, 5))) << "the holster shows nothing now";

  ItemCollector* rifle = Give(inventory, "Rifle");
  inventory.EquipItemByCollector(rifle);
  // Dropping by point goes from the model to the slot behind it, so the item leaves the inventory
  // and is not just taken off.
  EXPECT_TRUE(inventory.DropItemBySticker(&Point(inventory, 4)));
  EXPECT_TRUE(inventory.Items.empty()) << "the whole slot on the back point is dropped";
}

TEST_F(CharacterEquipmentTest, SwappingPointsMovesEachItemWhereItsKindFits) {
  CharacterInventory& inventory = Character();
  ItemCollector* first = Give(inventory, "Helmet");
  ItemCollector* second = Give(inventory, "Helmet");
  inventory.EquipItemToStickerByCollector(first, &Point(inventory, 1));
  inventory.EquipItemToStickerByCollector(second, &Point(inventory, 2));
  // Both points take helmets, so the items change places, and each slot's EquipIndex must follow
  // as well as each point's itemCollector.
  inventory.SwapEquppedSticker(&Point(inventory, 1), &Point(inventory, 2));
  EXPECT_EQ(first->EquipIndex, 2);
  EXPECT_EQ(second->EquipIndex, 1);
  EXPECT_EQ(Point(inventory, 1).itemCollector, second);

  // Point 3 takes body armour. The move is refused as a whole, so the helmet stays on point 1
  // rather than coming off.
  inventory.SwapEquppedSticker(&Point(inventory, 1), &Point(inventory, 3));
  EXPECT_EQ(second->EquipIndex, 1) << "a helmet does not go on the body point";
  // The first helmet is on point 2 since the first swap, so removing it leaves that point free for
  // the next one.
  inventory.RemoveEquipItemByCollector(first);
  inventory.SwapEquppedSticker(&Point(inventory, 1), &Point(inventory, 2));
  EXPECT_EQ(second->EquipIndex, 2) << "onto the empty point";
  EXPECT_TRUE(Point(inventory, 1).IsEmpty());
  EXPECT_EQ(Point(inventory, 1).itemCollector, nullptr);
}

}  // namespace
}  // namespace morkel::test
