// catalogue_test.cpp: the catalogue's start-up (IDs, the first-person view map, the spawnable
// templates), its lookups, the placing of objects, the world item's state and info text, and the item
// records, on a small catalogue of test templates.
#include "game/core/morkel.h"
#include "game/items/item_collector.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <gtest/gtest.h>

#include <set>

namespace morkel::test {
namespace {

// A view that puts objects into the world, as the placing and throwing views do.
class StandInPlacingView : public FPSItemEquipment {
  MORKEL_COMPONENT(StandInPlacingView, FPSItemEquipment)
 public:
  // Base fields are visited first, then this view's own. The strings "Item" and "Thrown" are the
  // keys that the t/WallView template uses for its two references.
  void VisitFields(FieldVisitor& v) override {
    Base::VisitFields(v);
    v.Field("Item", Item);
    v.Field("Thrown", Thrown);
  }
  // The catalogue learns through this override and ThrownObject what a view can put into the
  // world. StartUp tests rely on it for the item ID of t/PlacedWall and for its entry among the
  // spawnables.
  GameObject* PlacedObject() const override { return Item.Get(); }
  GameObject* ThrownObject() const override { return Thrown.Get(); }
  Ref<GameObject> Item;
  Ref<GameObject> Thrown;
};
MORKEL_REGISTER_COMPONENT(StandInPlacingView);

// Takes an item ID and a unique ID through setters named as the messages, as a placed object does.
class StandInPlaced : public Component {
  MORKEL_COMPONENT(StandInPlaced, Component)
 public:
  void SetItemID(const std::string& id) { ItemID = id; }
  void SetItemUID(const std::string& uid) { ItemUID = uid; }
  // ItemUID is left out on purpose of the check: it is not a content field, so a value seen in it
  // came through SetItemUID.
  void VisitFields(FieldVisitor& v) override { v.Field("ItemID", ItemID); }
  std::string ItemID;
  std::string ItemUID;
};
// The strings are the message names by which the setters are reached, so a sender needs no
// knowledge of this type. Renaming one here cuts the link without a compile error.
MORKEL_REGISTER_COMPONENT(StandInPlaced, Receive("SetItemID", &StandInPlaced::SetItemID),
                          Receive("SetItemUID", &StandInPlaced::SetItemUID));

// The HUD's side of an info text.
class StandInInfoView : public Component {
  MORKEL_COMPONENT(StandInInfoView, Component)
 public:
  // Appends instead of overwriting, so a test can tell one message from two.
  void ShowInfo(HudInfo info) { shown.push_back(info); }
  std::vector<HudInfo> shown;
};
MORKEL_REGISTER_COMPONENT(StandInInfoView, Receive("ShowInfo", &StandInInfoView::ShowInfo));

// Item records as fields of content.
class StandInInventory : public Component {
  MORKEL_COMPONENT(StandInInventory, Component)
 public:
  // Covers a list of packages and two single collectors. Blank is a field of its own so that a
  // record with nearly nothing authored can be read beside a full one.
  void VisitFields(FieldVisitor& v) override {
    v.Field("StarterItems", StarterItems);
    v.Field("Slot", Slot);
    v.Field("Blank", Blank);
  }
  std::vector<ItemDataPackage> StarterItems;
  ItemCollector Slot;
  ItemCollector Blank;
};
MORKEL_REGISTER_COMPONENT(StandInInventory);

// The id is the key under which the template is registered and by which other templates and the
// scenes refer to it. The json is the text of its one object.
struct TestTemplate {
  const char* id;
  const char* json;
};

// Index 2 repeats the name of index 0; the wall's view places a networked wall and throws shavings
// that are not networked.
constexpr TestTemplate kTemplates[] = {
    {"t/Apple", R"({"name": "Apple", "components": [{"type": "NetworkIdentity"},
                   {"type": "ItemData", "ItemName": "Apple"}]})"},
    {"t/RifleView", R"({"name": "RifleView", "components": [{"type": "FPSWeaponEquipment"}]})"},
    {"t/Rifle", R"({"name": "Rifle", "components": [{"type": "NetworkIdentity"},
                   {"type": "ItemData", "ItemName": "Rifle", "ItemFPS": {"template": "t/RifleView"}}]})"},
    {"t/GreenApple", R"({"name": "GreenApple", "components": [{"type": "NetworkIdentity"},
                        {"type": "ItemData", "ItemName": "Apple"}]})"},
    {"t/PlacedWall", R"({"name": "PlacedWall", "components": [{"type": "NetworkIdentity"},
                        {"type": "StandInPlaced"}]})"},
    {"t/Shavings", R"({"name": "Shavings", "components": [{"type": "StandInPlaced"}]})"},
    {"t/WallView", R"({"name": "WallView", "components": [{"type": "StandInPlacingView",
                      "Item": {"template": "t/PlacedWall"}, "Thrown": {"template": "t/Shavings"}}]})"},
    {"t/Wall", R"({"name": "Wall", "components": [{"type": "NetworkIdentity"},
                  {"type": "ItemData", "ItemName": "Wall", "ItemFPS": {"template": "t/WallView"}}]})"},
};

class CatalogueTest : public ::testing::Test {
 protected:
  // A template that does not parse ends SetUp with a fatal failure, and GoogleTest then skips the
  // test body, so no test runs on half a set.
  void SetUp() override {
    // Templates go in by array order, which puts each one after those it refers to: t/PlacedWall
    // and t/Shavings, then t/WallView, then t/Wall.
    for (const TestTemplate& entry : kTemplates)
      ASSERT_NE(runtime.Templates().AddFromText(entry.id, entry.json), nullptr) << entry.id;
  }
  // The log is captured and not echoed, so a failing test prints it here; a passing one stays
  // quiet.
  void TearDown() override {
    if (!HasFailure()) return;
    for (const Log::Line& line : runtime.GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }

  // Loads a first scene whose catalogue is `items` (a JSON array) and runs its first frame.
  ItemManager& Load(const std::string& items, const std::string& suffix = "MK") {
    // The suffix and the item list are pasted into the JSON as they are, so `items` must be a
    // valid array and `suffix` must need no escaping.
    std::string scene = R"({"objects": [
      {"name": "Managers", "components": [{"type": "GameNetwork", "NetworkPort": 0},
        {"type": "ItemManager", "Suffix": ")" + suffix + R"(", "ItemsList": )" + items + R"(}]},
      {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";
    // EXPECT is used in this function because GoogleTest's ASSERT macros return without a value
    // and so do not compile in a function that returns a reference.
    EXPECT_TRUE(runtime.LoadSceneFromText("first", scene));
    // The tests read IDs, the view map and the spawnables straight after Load, so the first frame
    // has to run before the catalogue is handed out.
    runtime.Step(0.02);
    ItemManager* catalogue = Morkel::itemManager();
    EXPECT_NE(catalogue, nullptr);
    return *catalogue;
  }
  ItemManager& LoadTestCatalogue() {
    // The order fixes the IDs used throughout the tests: t/Apple is MK0, t/Rifle MK1, t/GreenApple
    // MK2 and t/Wall MK3. Inserting an entry anywhere but at the end shifts those after it.
    return Load(R"([{"template": "t/Apple"}, {"template": "t/Rifle"}, {"template": "t/GreenApple"},
                    {"template": "t/Wall"}])");
  }
  template <class T>
  T& Of(const char* templateId) {
    // Returns the component of the template itself, not of a copy, so a test can compare addresses
    // with what the catalogue returns, and a write through it changes the template. The template
    // must exist and carry a T, as both pointers are dereferenced.
    return *runtime.Templates().Get(templateId)->GetComponent<T>();
  }
  std::set<std::string> Spawnables() { return Network::Of(runtime).Spawnables(); }

  MemoryNetwork memoryNetwork;  // outlives the runtime's transports
  // Members are destroyed in reverse order: the scope ends first, then the runtime goes, then the
  // memory network. Moving a declaration changes that order.
  Runtime runtime{{.name = "items", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
};

TEST_F(CatalogueTest, StartUpNamesEveryTemplateByItsIndexAndMapsItsFirstPersonView) {
  ItemManager& catalogue = LoadTestCatalogue();
  const char* ids[] = {"t/Apple", "t/Rifle", "t/GreenApple", "t/Wall"};
  // The ID is the suffix followed by the position in ItemsList, counted from 0. For i = 3 that is
  // "MK" + "3", expected on t/Wall.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Of<ItemData>(ids[i]).ItemID, "MK" + std::to_string(i)) << ids[i];

  // Two of the four items name an ItemFPS, the rifle and the wall, and an item without a view gets
  // no entry in the map.
  EXPECT_EQ(catalogue.ItemEquipments.size(), 2u);
  FPSItemEquipment& rifleView = Of<FPSWeaponEquipment>("t/RifleView");
  // The addresses must be equal: the map holds the view template's own component. Start-up also
  // writes the item's index and ID back into it, which the next two lines read.
  EXPECT_EQ(catalogue.GetFPSitem(1), &rifleView);
  EXPECT_EQ(rifleView.ItemIndex, 1);
  EXPECT_EQ(rifleView.ItemID, "MK1");
  EXPECT_EQ(catalogue.GetFPSitem(3), &Of<StandInPlacingView>("t/WallView"));
  EXPECT_EQ(catalogue.GetFPSitem(0), nullptr) << "no view";
  // An index outside the list, here one below the start and one past the end, gives the same null
  // as an item without a view, so a caller cannot tell the two cases apart.
  EXPECT_EQ(catalogue.GetFPSitem(-1), nullptr);
  EXPECT_EQ(catalogue.GetFPSitem(4), nullptr);
  // The ID travels from t/Wall through its view's PlacedObject to t/PlacedWall, whose own template
  // text sets none.
  EXPECT_EQ(Of<StandInPlaced>("t/PlacedWall").ItemID, "MK3") << "the placed object is given its item's ID";
}

TEST_F(CatalogueTest, TheSuffixIsThePrefixOfEveryID) {
  // The rifle comes first here, so it takes number 0 where the other catalogue gives it 1. The
  // number belongs to the position in the list, not to the template.
  Load(R"([{"template": "t/Rifle"}, {"template": "t/Apple"}])", "ZK");
  EXPECT_EQ(Of<ItemData>("t/Rifle").ItemID, "ZK0");
  EXPECT_EQ(Of<ItemData>("t/Apple").ItemID, "ZK1");
}

TEST_F(CatalogueTest, EveryItemTemplateAndWhatItsViewPutsIntoTheWorldIsSpawnable) {
  LoadTestCatalogue();
  // Comparing whole sets catches extra entries as well as lacking ones. t/PlacedWall is in it
  // although ItemsList does not name it, since the wall's view places it; the view templates
  // themselves stay out.
  EXPECT_EQ(Spawnables(), (std::set<std::string>{"t/Apple", "t/Rifle", "t/GreenApple", "t/Wall", "t/PlacedWall"}))
      << "the thrown shavings carry no network identity";
}

TEST_F(CatalogueTest, AnEmptyCatalogueMapsAndRegistersNothingAndFindsNothing) {
  ItemManager& catalogue = Load("[]");
  // With no entries the lookups must fall through to null or -1. Index 0 is the telling case, as
  // it is the first one past the end of an empty list.
  EXPECT_TRUE(catalogue.ItemEquipments.empty());
  EXPECT_TRUE(Spawnables().empty());
  EXPECT_EQ(catalogue.GetItem(0), nullptr);
  EXPECT_EQ(catalogue.GetIndexByID("MK0"), -1);
  EXPECT_EQ(catalogue.GetItemDataByName("Apple"), nullptr);
  EXPECT_EQ(catalogue.GetFPSitem(0), nullptr);
}

TEST_F(CatalogueTest, LookupsTakeTheFirstExactMatchAndGiveNoneOrMinusOneOtherwise) {
  ItemManager& catalogue = LoadTestCatalogue();
  ItemData& apple = Of<ItemData>("t/Apple");
  ItemData& rifle = Of<ItemData>("t/Rifle");
  ItemData& wall = Of<ItemData>("t/Wall");

  // "Apple" stands at index 0 and 2, and the search stops at the first. The t/GreenApple template
  // is therefore out of reach by name and is found by its ID or index.
  EXPECT_EQ(catalogue.GetIndexByName("Apple"), 0) << "the lower of two templates with one name";
  EXPECT_EQ(catalogue.GetItemDataByName("Apple"), &apple);
  EXPECT_EQ(catalogue.GetIndexByID("MK2"), 2);
  EXPECT_EQ(catalogue.GetItemDataByID("MK3"), &wall);
  // Despite its name, CloneItemDataByIndex takes an ID string, and what comes back is the
  // template's own component.
  EXPECT_EQ(catalogue.CloneItemDataByIndex("MK1"), &rifle);
  EXPECT_EQ(catalogue.GetItem(3), &wall);
  EXPECT_EQ(catalogue.GetItemIndexByItemData(&rifle), 1);

  // IDs are compared as whole strings: wrong case, the bare prefix, one past the last entry, a
  // padded number, the empty string and a leading blank each miss. "MK01" would find index 1 if
  // its digits were read as a number.
  for (const char* id : {"mk1", "MK", "MK4", "MK01", "", " MK1"}) {
    EXPECT_EQ(catalogue.GetIndexByID(id), -1) << '"' << id << '"';
    EXPECT_EQ(catalogue.GetItemDataByID(id), nullptr) << '"' << id << '"';
    EXPECT_EQ(catalogue.CloneItemDataByIndex(id), nullptr) << '"' << id << '"';
  }
  // Names follow the same rule, so case and a trailing blank count.
  for (const char* name : {"apple", "Apple ", "", "Pear"}) {
    EXPECT_EQ(catalogue.GetIndexByName(name), -1) << '"' << name << '"';
    EXPECT_EQ(catalogue.GetItemDataByName(name), nullptr) << '"' << name << '"';
  }
  // Index 4 is the first one past the end of the four entries.
  for (int index : {-1, 4, 1000}) EXPECT_EQ(catalogue.GetItem(index), nullptr) << index;
  EXPECT_EQ(catalogue.GetItemIndexByItemData(nullptr), -1);
  EXPECT_EQ(catalogue.CloneItemData(nullptr), nullptr);
}

TEST_F(CatalogueTest, CloneItemDataOfAWorldItemIsTheSharedTemplate) {
  ItemManager& catalogue = LoadTestCatalogue();
  ItemData& apple = Of<ItemData>("t/Apple");
  // Instantiating the template's object gives a separate component, as the next line makes sure;
  // otherwise the comparison with the shared template would prove nothing.
  ItemData* world = runtime.Instantiate(apple.GetGameObject()).GetComponent<ItemData>();
  ASSERT_NE(world, &apple);
  EXPECT_EQ(world->ItemID, "MK0") << "a copy made after start-up carries the ID";
  ItemData* shared = catalogue.CloneItemData(world);
  EXPECT_EQ(shared, &apple);
  // The world copy is not itself in the list, yet its index is found, because the lookup goes by
  // its ItemID "MK0".
  EXPECT_EQ(catalogue.GetItemIndexByItemData(world), 0);
  // A caller that writes to the result of CloneItemData changes the item for whoever reads the
  // catalogue afterwards.
  shared->Price = 7;
  EXPECT_EQ(catalogue.GetItem(0)->Price, 7) << "no copy: the catalogue changed";

  // With an unknown ID both lookups fail although the name is still "Apple", which shows that
  // neither the name nor the object's origin is a fallback.
  world->ItemID = "MK77";
  EXPECT_EQ(catalogue.CloneItemData(world), nullptr);
  EXPECT_EQ(catalogue.GetItemIndexByItemData(world), -1);
}

TEST_F(CatalogueTest, PlacingSpawnsThePlacedObjectOnlyOnAServerAndOnlyForAPlacingItem) {
  ItemManager& catalogue = LoadTestCatalogue();
  // Start-up left "MK3" on this template. Blanking it means that an ID found on a wall below was
  // set by the placing call and not copied along.
  Of<StandInPlaced>("t/PlacedWall").ItemID = "";
  // Searches afresh on each call, so every check sees the world as it is at that moment.
  auto placed = [&] { return runtime.FindObjectsOfType<StandInPlaced>(); };

  catalogue.PlacingObject("MK3", {1, 0, 2}, {1, 0, 0});
  EXPECT_TRUE(placed().empty()) << "no server runs";

  // The factory has to be in place before StartHost, so that the host opens its transport in
  // memory.
  Network::Of(runtime).SetTransportFactory(memoryNetwork.Factory());
  ASSERT_TRUE(Morkel::gameNetwork()->StartHost());
  runtime.Step(0.02);
  // Four ways not to be a placing item: MK0 has no view, MK1 has a view that places nothing, MK9
  // lies past the end of the list, and "nothing" is no ID at all.
  for (const char* id : {"MK0", "MK1", "MK9", "nothing"}) {
    catalogue.PlacingObject(id, {1, 0, 2}, {1, 0, 0});
    catalogue.DirectPlacingObject(id, "A-B-C", {1, 0, 2}, Identity());
  }
  EXPECT_TRUE(placed().empty()) << "not placing items";

  catalogue.PlacingObject("MK3", {1, 0, 2}, {1, 0, 0});
  ASSERT_EQ(placed().size(), 1u);
  StandInPlaced& wall = *placed()[0];
  EXPECT_EQ(wall.ItemID, "MK3");
  // PlacingObject sends no unique ID, so the field stays empty; DirectPlacingObject, below, passes
  // on the one it is given.
  EXPECT_EQ(wall.ItemUID, "");
  EXPECT_NE(wall.GetComponent<NetworkIdentity>()->NetId(), 0u) << "spawned for every machine";
  EXPECT_LT(glm::distance(wall.GetTransform().Position(), Vec3(1, 0, 2)), 1e-5f);
  // The last argument is a surface normal, here along x, and the object's forward axis is turned
  // onto it. DirectPlacingObject takes a finished rotation instead.
  EXPECT_LT(glm::distance(wall.GetTransform().Forward(), Vec3(1, 0, 0)), 1e-5f) << "forward along the normal";

  Quat turned = Euler({0, 30, 0});
  catalogue.DirectPlacingObject("MK3", "1A-2B-3C", {4, 0, 5}, turned);
  ASSERT_EQ(placed().size(), 2u);
  // The second wall is read at index 1, so this relies on the search listing the older object
  // first.
  StandInPlaced& restored = *placed()[1];
  EXPECT_EQ(restored.ItemID, "MK3");
  EXPECT_EQ(restored.ItemUID, "1A-2B-3C");
  EXPECT_LT(glm::distance(restored.GetTransform().Position(), Vec3(4, 0, 5)), 1e-5f);
  // The absolute value is needed because q and -q describe the same rotation but have dot products
  // of opposite sign.
  EXPECT_GT(std::abs(glm::dot(restored.GetTransform().Rotation(), turned)), 1 - 1e-5f);
}

TEST_F(CatalogueTest, AWorldItemSynchronizesQuantityThenNumTag) {
  LoadTestCatalogue();
  ItemData& item = *runtime.Instantiate(Of<ItemData>("t/Apple").GetGameObject()).GetComponent<ItemData>();
  NetWriter fresh;
  WriteFullState(item, fresh);
  // Quantity comes first as the single byte 01. The tag -1 is written as the unsigned 32-bit value
  // 0xFFFFFFFF in groups of seven bits, which takes five bytes and ends in 0F.
  EXPECT_EQ(fresh.Bytes(), (std::vector<uint8_t>{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}))
      << "a world item never set up gives 1 unit with tag -1";

  // Clears whatever creation marked, so the mask read next shows what SetupDrop alone has set.
  item.ClearDirtyBits();
  // The arguments are the tag and then the quantity, the reverse of the order on the wire.
  item.SetupDrop(5, 300);
  EXPECT_EQ(item.DirtyMask(), 0b11u);
  NetWriter full;
  WriteFullState(item, full);
  // 300 is 0b10'0101100: the low seven bits 0x2C with the continuation bit give AC, the remaining
  // 2 gives 02. The tag 5 follows as 05.
  EXPECT_EQ(full.Bytes(), (std::vector<uint8_t>{0xAC, 0x02, 0x05}));
  NetWriter update;
  WriteUpdate(item, update, 0b10);
  // Bit 0 stands for the quantity and bit 1 for the tag. The mask passed in selects what is
  // written, even though both bits are dirty.
  EXPECT_EQ(update.Bytes(), (std::vector<uint8_t>{0x02, 0x05})) << "the mask, then NumTag alone";

  item.ClearDirtyBits();
  item.SetQuantity(300);
  EXPECT_EQ(item.DirtyMask(), 0u) << "an unchanged value marks nothing";
  item.SetQuantity(2);
  // A value that differs marks its own bit and leaves the tag's bit clear, so the tag would not be
  // sent again.
  EXPECT_EQ(item.DirtyMask(), 0b01u);
}

TEST_F(CatalogueTest, TheInfoTextGoesToTheHudAtTheItem) {
  LoadTestCatalogue();
  ItemData& apple = *runtime.Instantiate(Of<ItemData>("t/Apple").GetGameObject(), {3, 1, 4}, Identity())
                         .GetComponent<ItemData>();
  apple.SetQuantity(3);
  EXPECT_EQ(apple.InfoText(), "Apple x 3\n Press the Pickup button");
  // Sent while no HUD has been put into the slot; the handler must get by without one.
  apple.GetGameObject().SendMessage("GetInfo");  // without a HUD: nothing to show it on

  GameObject& hud = runtime.CreateGameObject("HUD");
  Morkel::Slots().Hud = &hud.AddComponent<PlayerHUDCanvas>();
  StandInInfoView& view = hud.AddComponent<StandInInfoView>();
  apple.GetGameObject().SendMessage("GetInfo");
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0].text, "Apple x 3\n Press the Pickup button");
  // The position is the one the item was instantiated at, passed on unchanged, so exact equality
  // holds.
  EXPECT_EQ(view.shown[0].position, Vec3(3, 1, 4));
}

TEST_F(CatalogueTest, ItemRecordsReadFromContentAndASlotClearsItsIdentityOnly) {
  LoadTestCatalogue();
  // This scene has no catalogue of its own. Its template references resolve through the runtime's
  // templates, so the records point at the same components that Of returns.
  ASSERT_TRUE(runtime.LoadSceneFromText("records", R"({"objects": [{"name": "Box", "components": [
    {"type": "StandInInventory",
     "StarterItems": [{"item": {"template": "t/Apple"}, "Num": 3}, {"item": {"template": "t/Rifle"}}],
     "Slot": {"Item": {"template": "t/Rifle"}, "Index": 4, "Num": 2, "NumTag": 17, "Active": true,
              "Shortcut": 1, "EquipIndex": 2, "InventoryIndex": 5, "ItemIndex": 1, "InUse": true},
     "Blank": {"Num": -2}}]}]})"));
  StandInInventory& box = *runtime.FindObjectOfType<StandInInventory>();
  ASSERT_EQ(box.StarterItems.size(), 2u);
  EXPECT_EQ(box.StarterItems[0].item.Get(), &Of<ItemData>("t/Apple"));
  EXPECT_EQ(box.StarterItems[0].Num, 3);
  EXPECT_EQ(box.StarterItems[1].Num, 1) << "one unit unless given";

  // The authored -2 must come through as it is, with no clamping to zero.
  EXPECT_EQ(box.Blank.Num, -2);
  EXPECT_EQ(box.Blank.NumTag, -1) << "the negative defaults survive reading";
  EXPECT_EQ(box.Blank.Shortcut, -1);
  EXPECT_EQ(box.Blank.EquipIndex, -1);

  // A reference, so that Clear works on the box's own slot. Each field was authored with a value
  // other than its cleared one, so a field that Clear misses shows up.
  ItemCollector& slot = box.Slot;
  EXPECT_EQ(slot.Item.Get(), &Of<ItemData>("t/Rifle"));
  slot.Clear();
  EXPECT_EQ(slot.Item.Get(), nullptr);
  EXPECT_FALSE(slot.InUse);
  EXPECT_EQ(slot.NumTag, -1);
  EXPECT_EQ(slot.Shortcut, -1);
  EXPECT_EQ(slot.EquipIndex, -1);
  EXPECT_EQ(slot.InventoryIndex, -1);
  EXPECT_EQ(slot.ItemIndex, -1);
  EXPECT_EQ(slot.Index, 4) << "kept";
  EXPECT_EQ(slot.Num, 2) << "kept";
  // After Clear the slot still says 2 units and active, so whether it holds an item has to be read
  // from Item or InUse and not from Num.
  EXPECT_TRUE(slot.Active) << "kept";
}

}  // namespace
}  // namespace morkel::test
