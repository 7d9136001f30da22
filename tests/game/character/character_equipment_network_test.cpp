// character_equipment_network_test.cpp: shipped players on a host and clients: what a player equips is
// seen on every other machine (late joiners too, and through a lossy link), the server takes texts
// at a bounded rate, and the hot keys put a shortcut's item into the hands.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/network/game_network.h"
#include "game/network/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/physics/physics.h"
#include "tests/support/machines.h"

#include <string>

namespace morkel::test {
namespace {

// Counts the models put on its point ("OnAttached").
class AttachCounter : public Component {
  MORKEL_COMPONENT(AttachCounter, Component)
 public:
  void OnAttached(GameObject*) { ++count; }
  int count = 0;
};
// Ties the message name to the method. The counter reads no state of its point, so it counts a
// model coming back just as it counts the first one.
MORKEL_REGISTER_COMPONENT(AttachCounter, Receive("OnAttached", &AttachCounter::OnAttached));

// The shipped catalogue, in its shipped order (every machine holds the same one).
constexpr const char* kCatalogue = R"({"name": "Catalogue", "components": [{"type": "ItemManager", "ItemsList": [
  {"template": "items/Pistol"}, {"template": "items/Rifle"}, {"template": "items/Shotgun"},
  {"template": "items/Axe"}, {"template": "items/PistolAmmo"}, {"template": "items/RifleAmmo"},
  {"template": "items/ShotgunShells"}, {"template": "items/Apple"}, {"template": "items/CannedFood"},
  {"template": "items/WaterBottle"}, {"template": "items/Medkit"}, {"template": "items/Grenade"},
  {"template": "items/FuelCan"}, {"template": "items/WoodenWall"}, {"template": "items/StorageBox"},
  {"template": "items/Backpack"}, {"template": "items/Helmet"}, {"template": "items/Vest"}]}]})";

// A machine here is a whole Runtime with its own scene and Morkel slots. A test goes through
// Machine, StartHostOn, Join and OwnPlayer in that order, then uses InventoryOn to reach the same
// player's copy on whichever machine it wants to inspect.
class EquipmentSession : public Machines {
 protected:
  static constexpr int kGroundLayer = 11;

  // The scope stays open during the whole setup because Morkel::Slots() names no machine: without
  // it the slots written below would not be known to belong to this Runtime.
  Runtime& Machine(const std::string& name) {
    Runtime& machine = AddMachine(name);
    RuntimeScope scope(machine);
    GameObject& floor = machine.CreateGameObject("Floor");
    floor.SetLayer(kGroundLayer);
    // The box is one unit high and centred at y -0.5, so its top face lies at y 0.
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    auto& network = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
    Morkel::Slots().gameNetwork = &network;
    network.NetworkPort = 0;
    network.PlayerPrefab = machine.Templates().Get("characters/Player");
    Morkel::Slots().playerManager = &machine.CreateGameObject("Players").AddComponent<PlayerManager>();
    // Attachment texts name an item by its place in this list, for instance 1 for the Rifle and 16
    // for the Helmet, so machines that exchange texts need equal lists in equal order.
    machine.Templates().AddFromText("test/Catalogue", kCatalogue);
    GameObject& catalogue = machine.Instantiate(*machine.Templates().Get("test/Catalogue"));
    Morkel::Slots().itemManager = catalogue.GetComponent<ItemManager>();
    // The HUD's shortcut slots take the keys 1 to 9.
    Morkel::Slots().Hud = machine.Instantiate(*machine.Templates().Get("ui/PlayerHUD")).GetComponent<PlayerHUDCanvas>();
    return machine;
  }
  Runtime& Join(Runtime& host, const std::string& name, int frames = 6) { return JoinOn(host, Machine(name), frames); }

  // Makes `machine`'s player its own and gives back the server's copy.
  GameObject* OwnPlayer(Runtime& host, Runtime& machine, int32_t netID) {
    // The connection is looked up from the host's side, which makes the returned object the host's
    // copy. Passing the host as `machine` too covers a host that plays itself.
    NetworkConnection* connection = ConnectionOf(host, machine);
    GameObject* serverCopy = connection ? connection->PlayerObject() : nullptr;
    // EXPECT with an explicit return, since an ASSERT cannot leave a function that returns a
    // value. Callers have to cope with the null.
    EXPECT_NE(serverCopy, nullptr);
    if (!serverCopy) return nullptr;
    std::string user = "u" + std::to_string(netID);
    On(host, [&] {
      auto* character = serverCopy->GetComponent<CharacterSystem>();
      character->SetNetID(netID);
      character->SetUserID(user);
    });
    // Ownership rests on two equal strings: for netID 2 the server's copy gets the user "u2", and
    // so does the GameManager on the player's own machine.
    On(machine, [&] {
      auto& game = machine.CreateGameObject("Game").AddComponent<GameManager>();
      game.UserID = user;
      Morkel::Slots().gameManager = &game;
    });
    // The identity was set on the server's copy, so a few frames must pass before the other
    // machine can know it.
    Step(4);
    return serverCopy;
  }
  // Objects are not shared between machines, so `player` serves just to give its network id, which
  // is then looked up on `machine`. A null player or an id not found there gives null.
  CharacterInventory* InventoryOn(Runtime& machine, const GameObject* player) {
    GameObject* copy = player ? Net(machine).FindObject(NetIdOf(player)) : nullptr;
    return copy ? copy->GetComponent<CharacterInventory>() : nullptr;
  }
  // Takes the first point of the kind in list order, skipping empty references. Null means the
  // character has no such point.
  static ItemSticker* PointOf(CharacterInventory& inventory, EquipType kind) {
    for (const Ref<ItemSticker>& point : inventory.itemStickers)
      if (point && point->equipType == kind) return point.Get();
    return nullptr;
  }
  // The model is the point's first child. A missing point and an empty one both give "", so an
  // expected "" does not tell them apart.
  static std::string ModelOn(CharacterInventory& inventory, EquipType kind) {
    ItemSticker* point = PointOf(inventory, kind);
    return point && !point->IsEmpty() ? point->GetGameObject().Children().front()->Name() : std::string();
  }
  // Adds one unit with tag -1. A shortcut of -1 binds the slot to no key. The returned pointer
  // stays usable while the slot is in the inventory.
  ItemCollector* Give(Runtime& machine, CharacterInventory& inventory, const char* name, int32_t shortcut = -1) {
    ItemCollector* slot = nullptr;
    On(machine, [&] {
      slot = inventory.AddItemByItemData(Morkel::itemManager()->GetItemDataByName(name), 1, -1, shortcut);
    });
    EXPECT_NE(slot, nullptr) << name;
    return slot;
  }
  // The key is held for one frame and up for the next, so a second Press of the same key is again
  // a fresh press.
  void Press(Runtime& machine, KeyCode key) {
    machine.GetInput().SetKey(key, true);
    Step();
    machine.GetInput().SetKey(key, false);
    Step();
  }
};

// The parameter is the loss put on each of the three channels.
class EquipmentSeenEverywhere : public EquipmentSession, public ::testing::WithParamInterface<double> {};

TEST_P(EquipmentSeenEverywhere, WhatAClientEquipsShowsOnTheHostAndOnALateJoiner) {
  const double loss = GetParam();
  Runtime& host = StartHostOn(Machine("host"), false);
  Runtime& client = Join(host, "client");
  GameObject* player = OwnPlayer(host, client, 2);
  ASSERT_NE(player, nullptr);
  // Set once the client has joined and owns its player, so the setup is not what is being tested.
  // The late machine joins with the loss already on.
  for (int channel = 0; channel < 3; ++channel) network_.SetConditions(channel, {.loss = loss});
  CharacterInventory* own = InventoryOn(client, player);
  ASSERT_NE(own, nullptr);

  ItemCollector* helmet = Give(client, *own, "Helmet");
  ItemCollector* rifle = Give(client, *own, "Rifle");
  On(client, [&] {
    own->EquipItemByCollector(helmet);
    own->EquipItemByCollector(rifle);
  });
  StepSeconds(3);
  // The owner's text is taken before the late machine exists and is the reference for both copies,
  // so a late joiner has to arrive at a state it never saw being made.
  const std::string text = own->GenStickerTextData();
  Runtime& late = Join(host, "late", 60);
  StepSeconds(2);

  for (Runtime* machine : {&host, &late}) {
    SCOPED_TRACE(machine->Options().name);
    CharacterInventory* copy = InventoryOn(*machine, player);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StickerTextData, text);
    EXPECT_TRUE(copy->IsReady);
    EXPECT_EQ(ModelOn(*copy, EquipType::Head), "HelmetEquip");
    EXPECT_EQ(ModelOn(*copy, EquipType::PrimaryUse), "RifleEquip") << "the rifle in the hands";
    EXPECT_EQ(ModelOn(*copy, EquipType::PrimaryGun), "") << "and not also on the back";
    // Compares addresses: the third-person equipment must be the very model on the hands' point,
    // not another instance of the rifle.
    EXPECT_EQ(copy->TDEquipment.Get(), PointOf(*copy, EquipType::PrimaryUse)->GetEquipped());
    ASSERT_NE(PointOf(*copy, EquipType::Head)->GetEquipped(), nullptr);
    EXPECT_FLOAT_EQ(PointOf(*copy, EquipType::Head)->GetEquipped()->Armor, 0.3f) << "the head's hit box reads it";
    EXPECT_TRUE(PointOf(*copy, EquipType::FPSItemView)->IsEmpty()) << "views live only on the owner's machine";
  }

  // Both machines are connected by now, so this checks a live change on the late joiner too, after
  // the state it received on joining.
  On(client, [&] { own->RemoveEquipItemByCollector(helmet); });
  StepSeconds(3);
  EXPECT_EQ(ModelOn(*InventoryOn(host, player), EquipType::Head), "");
  EXPECT_EQ(ModelOn(*InventoryOn(late, player), EquipType::Head), "");
}

// The run at 0.0 tells a fault in the equipment itself from one that appears under loss.
INSTANTIATE_TEST_SUITE_P(Loss, EquipmentSeenEverywhere, ::testing::Values(0.0, 0.2));

TEST_F(EquipmentSession, TheServerTakesAClientsTextsAtABoundedRateAndEndsOnTheLatest) {
  Runtime& host = StartHostOn(Machine("host"), false);
  Runtime& client = Join(host, "client");
  GameObject* player = OwnPlayer(host, client, 2);
  CharacterInventory* own = InventoryOn(client, player);
  CharacterInventory* onHost = InventoryOn(host, player);
  // One check covers both pointers, because InventoryOn also answers null for a null player.
  ASSERT_TRUE(own && onHost);
  AttachCounter* counter = nullptr;
  // Placed on the host's head point, so it counts models built from received texts and not the
  // client's own equipping.
  On(host, [&] { counter = &PointOf(*onHost, EquipType::Head)->GetGameObject().AddComponent<AttachCounter>(); });

  // A text that changes every frame for two seconds: the helmet on and off.
  ItemCollector* helmet = Give(client, *own, "Helmet");
  // Even frames equip and odd ones remove. The last frame is 99, which is odd, so the client ends
  // with the helmet off.
  const int frames = 100;
  for (int frame = 0; frame < frames; ++frame) {
    On(client, [&] {
      if (frame % 2 == 0) own->EquipItemByCollector(helmet);
      else own->RemoveEquipItemByCollector(helmet);
    });
    Step();
  }
  // The last change may still be waiting for its interval to pass, so the host gets time to take
  // it.
  StepSeconds(1);
  // The changing lasts 2 seconds. An interval of 0.25, say, would allow 8 + 2 = 10 models; the 2
  // spare ones cover the rounded-down division and a text at either end.
  const int bound = static_cast<int>(frames * kFrame / CharacterInventory::kStickerTextInterval) + 2;
  EXPECT_LE(counter->count, bound) << "models rebuilt at most once per interval";
  // Without a lower limit a host that took no text at all would pass the check above.
  EXPECT_GE(counter->count, 1);
  EXPECT_EQ(onHost->StickerTextData, own->GenStickerTextData()) << "the last text wins";
  EXPECT_EQ(ModelOn(*onHost, EquipType::Head), "") << "the helmet ended off";
}

TEST_F(EquipmentSession, KeyOneTakesThePistolOnShortcutZeroIntoTheHandsThroughItsHolster) {
  Runtime& host = StartHostOn(Machine("host"), false);
  GameObject* player = OwnPlayer(host, host, 1);
  CharacterInventory* own = InventoryOn(host, player);
  ASSERT_NE(own, nullptr);
  // Key n stands for shortcut n - 1, so shortcut 0 answers to key 1 and shortcut 1 to key 2.
  ItemCollector* pistol = Give(host, *own, "Pistol", 0);
  ItemCollector* rifle = Give(host, *own, "Rifle", 1);
  // Items were added but none was equipped, so this frame is the one in which the bare hands must
  // appear.
  Step();
  ASSERT_NE(own->FPSEquipment.Get(), nullptr);
  EXPECT_EQ(own->FPSEquipment->GetGameObject().Name(), "Hands") << "the shipped player's bare hands";

  Press(host, KeyCode::Alpha1);
  EXPECT_TRUE(pistol->InUse);
  ASSERT_NE(own->GetStickerByItemCollector(pistol), nullptr);
  EXPECT_EQ(own->GetStickerByItemCollector(pistol)->equipType, EquipType::SecondaryGun);
  EXPECT_FALSE(own->GetStickerByItemCollector(pistol)->IsVisible) << "held, so hidden in the holster";
  EXPECT_EQ(ModelOn(*own, EquipType::PrimaryUse), "PistolEquip");
  ASSERT_NE(own->FPSEquipment.Get(), nullptr);
  EXPECT_EQ(own->FPSEquipment->GetGameObject().Name(), "PistolView");
  EXPECT_EQ(own->GetInUseCollector(), pistol) << "G would drop this slot";

  host.GetInput().AddScroll(1);
  Step(2);
  EXPECT_EQ(own->GetInUseCollector(), rifle) << "the wheel takes the next item";
  EXPECT_EQ(own->FPSEquipment->GetGameObject().Name(), "RifleView");
  Press(host, KeyCode::Alpha2);
  EXPECT_EQ(own->GetInUseCollector(), rifle) << "key 2: shortcut 1, already in the hands";
  Press(host, KeyCode::Alpha9);
  EXPECT_EQ(own->GetInUseCollector(), rifle) << "no item on shortcut 8";

  // Kept from the slot before the drop, because `rifle` must not be read once its slot has gone.
  // The item data belongs to the catalogue and stays.
  const ItemData* rifleItem = rifle->Item.Get();
  Press(host, KeyCode::G);
  Step(2);
  // The inventory is called directly from here on, outside On, so the host's scope has to be
  // opened by hand.
  RuntimeScope scope(host);
  EXPECT_EQ(own->GetItemNum(rifleItem), 0) << "G dropped the held rifle (its slot is gone)";
  EXPECT_EQ(own->GetItemCollectorByShortCutIndex(0), pistol);
  ASSERT_NE(own->FPSEquipment.Get(), nullptr);
  EXPECT_EQ(own->FPSEquipment->GetGameObject().Name(), "Hands") << "empty hands again";
}

}  // namespace
}  // namespace morkel::test
