// hud_box_session_test.cpp: a host and a client in one process, each with the shipped HUD: the client
// opens a supply crate (the pointer comes free over it), drags units into it and back through the
// amount prompt, and the host's crate holds what is left; walking away closes the box's page. A cell
// dropped on a cell of the other side swaps the two as the server grants.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/player_hud_canvas.h"
#include "game/ui/tooltip_trade.h"
#include "runtime/physics/physics.h"
#include "runtime/ui/ui.h"
#include "tests/support/machines.h"

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// The shipped catalogue, in its shipped order (every machine holds the same one).
constexpr const char* kCatalogue = R"({"name": "Catalogue", "components": [{"type": "ItemManager", "ItemsList": [
  {"template": "items/Pistol"}, {"template": "items/Rifle"}, {"template": "items/Shotgun"},
  {"template": "items/Axe"}, {"template": "items/PistolAmmo"}, {"template": "items/RifleAmmo"},
  {"template": "items/ShotgunShells"}, {"template": "items/Apple"}, {"template": "items/CannedFood"},
  {"template": "items/WaterBottle"}, {"template": "items/Medkit"}, {"template": "items/Grenade"},
  {"template": "items/FuelCan"}, {"template": "items/WoodenWall"}, {"template": "items/StorageBox"},
  {"template": "items/Backpack"}, {"template": "items/Helmet"}, {"template": "items/Vest"}]}]})";

// Runs a host and a client as separate runtimes in one process and plays the client through its
// mouse and keyboard. Machine() builds a world with floor, network, catalogue and HUD before the
// network starts, and OwnPlayer() then ties a connected player to its client. Drags and clicks go
// into the client's input, and the outcome is read from both the client's inventory and the host's
// crate. The Morkel lookups depend on the current runtime, so code that uses them runs inside On()
// or a RuntimeScope.
class HudBoxSession : public Machines {
 protected:
  Runtime& Machine(const std::string& name) {
    Runtime& machine = AddMachine(name);
    RuntimeScope scope(machine);
    GameObject& floor = machine.CreateGameObject("Floor");
    floor.SetLayer(11);
    // A box one unit high centred at -0.5 has its top face at y = 0, the height at which the tests
    // place the player.
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    auto& network = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
    Morkel::Slots().gameNetwork = &network;
    network.NetworkPort = 0;
    network.PlayerPrefab = machine.Templates().Get("characters/Player");
    // The host spawns the crate and the client has to build its own copy, so both register the
    // template.
    Net(machine).RegisterSpawnable("world/SupplyCrate");
    Morkel::Slots().playerManager = &machine.CreateGameObject("Players").AddComponent<PlayerManager>();
    machine.Templates().AddFromText("test/Catalogue", kCatalogue);
    GameObject& catalogue = machine.Instantiate(*machine.Templates().Get("test/Catalogue"));
    Morkel::Slots().itemManager = catalogue.GetComponent<ItemManager>();
    // The HUD is created last, when the network, player and item managers are already in their
    // slots.
    Morkel::Slots().Hud = machine.Instantiate(*machine.Templates().Get("ui/PlayerHUD")).GetComponent<PlayerHUDCanvas>();
    return machine;
  }
  // Makes `machine`'s player its own; its copy on `machine`.
  CharacterSystem* OwnPlayer(Runtime& host, Runtime& machine, int32_t netID) {
    NetworkConnection* connection = ConnectionOf(host, machine);
    GameObject* serverCopy = connection ? connection->PlayerObject() : nullptr;
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves with nullptr.
    EXPECT_NE(serverCopy, nullptr);
    if (!serverCopy) return nullptr;
    std::string user = "u" + std::to_string(netID);
    // The identity is set on the host's copy and reaches the client over the network. With netID 2
    // the user is "u2", and the client's GameManager gets the same string, which is how the client
    // knows the character as its own.
    On(host, [&] {
      auto* character = serverCopy->GetComponent<CharacterSystem>();
      character->SetNetID(netID);
      character->SetUserID(user);
    });
    On(machine, [&] {
      auto& game = machine.CreateGameObject("Game").AddComponent<GameManager>();
      game.UserID = user;
      Morkel::Slots().gameManager = &game;
    });
    // A few steps let the identity arrive before the client's copy is handed out.
    Step(4);
    // The two copies are different objects in different runtimes, so the client's one is found by
    // the network id they share.
    GameObject* copy = Net(machine).FindObject(NetIdOf(serverCopy));
    return copy ? copy->GetComponent<CharacterSystem>() : nullptr;
  }

  // ---- the client's pointer and keys ----
  GameObject* Find(Runtime& machine, const std::string& path) {
    RuntimeScope scope(machine);
    return Morkel::Hud()->GetGameObject().Child(path);
  }
  // The centre is in screen coordinates, the same ones the pointer is set in, so it can be passed
  // straight to Drag() or Click().
  static Vec2 Centre(GameObject& object) { return object.GetComponent<RectTransform>()->ScreenRect().Center(); }
  // The cell of `grid` showing the item named `name`, or nullptr.
  GameObject* CellOf(Runtime& machine, const std::string& grid, const std::string& name) {
    for (const auto& cell : Find(machine, grid + "/View/Cells")->Children()) {
      // Hidden cells and cells with an empty slot count as no match.
      ItemCollector* slot = cell->ActiveSelf() ? cell->GetComponent<GUIItemCollector>()->Slot() : nullptr;
      if (slot && slot->Item && slot->Item->ItemName == name) return cell.get();
    }
    return nullptr;
  }
  // Every change of the pointer gets a frame of its own, so the UI sees hover, press, movement,
  // arrival and release one after the other. The short move of 12 comes before the jump, while the
  // pointer is still near the source cell.
  void Drag(Runtime& machine, Vec2 from, Vec2 to) {
    Input& input = machine.GetInput();
    input.SetMousePosition(from);
    Step();
    input.SetMouseButton(0, true);
    Step();
    input.SetMousePosition(from + Vec2(12, 0));
    Step();
    input.SetMousePosition(to);
    Step();
    input.SetMouseButton(0, false);
    Step();
  }
  // Press and release both fall before the one step, so the click takes a single frame.
  void Click(Runtime& machine, Vec2 at) {
    machine.GetInput().SetMousePosition(at);
    machine.GetInput().SetMouseButton(0, true);
    machine.GetInput().SetMouseButton(0, false);
    Step();
  }
  // Drags the cell of `name` from grid `from` onto the empty side of grid `to`, answers the prompt
  // with `amount` and presses OK. The prompt's opening value, or "" when it did not open.
  std::string Trade(Runtime& machine, const std::string& from, const std::string& to, const std::string& name,
                    const std::string& amount) {
    GameObject* cell = CellOf(machine, from, name);
    EXPECT_NE(cell, nullptr) << name << " in " << from;
    if (!cell) return "";
    // The bottom of the other grid holds no cells here.
    Rect area = Find(machine, to + "/View")->GetComponent<RectTransform>()->ScreenRect();
    // The drop point is 20 above the edge of the view, horizontally centred, so it hits the grid
    // and not a cell; hitting a cell would swap the two instead of asking for an amount.
    Drag(machine, Centre(*cell), {area.Center().x, area.YMin() + 20});
    TooltipTrade* prompt = nullptr;
    On(machine, [&] { prompt = TooltipTrade::Instance(); });
    // No prompt gives "", which a caller can tell from an opening value such as "30".
    if (!prompt || !prompt->trading) return "";
    std::string opening = prompt->Number->GetText();
    // The field needs the focus before it takes keys. One Backspace per character then empties it,
    // two for "30", so the typed amount replaces the old one and is not added to it.
    Click(machine, Centre(prompt->Number->GetGameObject()));
    for (size_t i = 0; i < opening.size(); ++i) {
      machine.GetInput().SetKey(KeyCode::Backspace, true);
      machine.GetInput().SetKey(KeyCode::Backspace, false);
      Step();
    }
    machine.GetInput().AddText(amount);
    Step();
    Click(machine, Centre(*Find(machine, "TooltipTrade/OkButton")));
    // Half a second leaves time for the request to reach the host and the answer to come back.
    StepSeconds(0.5);
    return opening;
  }
  // Each machine has its own item manager, so the item is looked up by name on the machine whose
  // inventory is counted.
  int32_t Units(Runtime& machine, CharacterInventory& inventory, const char* name) {
    RuntimeScope scope(machine);
    return inventory.GetItemNum(Morkel::itemManager()->GetItemDataByName(name));
  }
};

TEST_F(HudBoxSession, AClientDragsUnitsIntoACrateAndBackAndTheHostsCrateHoldsTheRest) {
  Runtime& host = StartHostOn(Machine("host"), false);
  Runtime& client = JoinOn(host, Machine("client"), 6);
  CharacterSystem* mine = OwnPlayer(host, client, 2);
  ASSERT_TRUE(mine && mine->IsMine);
  CharacterInventory* own = mine->inventory.Get();
  ASSERT_NE(own, nullptr);
  GameObject* crate = nullptr;
  On(host, [&] {
    crate = &host.Instantiate(*host.Templates().Get("world/SupplyCrate"), Vec3(0, 0, 1.4f), Identity());
    EXPECT_TRUE(Net(host).Spawn(*crate));
  });
  On(client, [&] {
    mine->GetTransform().SetPosition(Vec3(0, 0, 0));
    own->AddItemByItemData(Morkel::itemManager()->GetItemDataByName("Apple"), 30, -1, -1);
  });
  StepSeconds(0.5);
  CharacterInventory* hostCrate = crate->GetComponent<CharacterInventory>();
  // The crate starts without apples, so every apple counted in it later came from the player.
  ASSERT_EQ(Units(host, *hostCrate, "Apple"), 0);

  // The player at the origin reaches forward from a height of 0.4 towards the crate 1.4 away.
  On(client, [&] { mine->Interactive(Vec3(0, 0.4f, 0), Vector3::forward); });
  StepSeconds(0.5);
  PlayerHUDCanvas* hud = nullptr;
  On(client, [&] { hud = Morkel::Hud(); });
  ASSERT_TRUE(hud->IsPanelOpened(PlayerHUDCanvas::kTradePanel));
  On(client, [&] { EXPECT_FALSE(MouseLock::MouseLocked()) << "the pointer is free over the open crate"; });

  // The prompt opens with the whole stack, 30, and a larger amount is cut to what is there.
  EXPECT_EQ(Trade(client, "InventoryTrade/Own", "InventoryTrade/Other", "Apple", "50"), "30");
  EXPECT_EQ(Units(client, *own, "Apple"), 0) << "asked 50 of 30: all 30 went";
  EXPECT_EQ(Units(host, *hostCrate, "Apple"), 30);

  // An amount of 0 is raised to 1, so the crate goes from 30 to 29.
  EXPECT_EQ(Trade(client, "InventoryTrade/Other", "InventoryTrade/Own", "Apple", "0"), "30");
  EXPECT_EQ(Units(client, *own, "Apple"), 1) << "asked 0: one came back";
  EXPECT_EQ(Units(host, *hostCrate, "Apple"), 29);

  // At z = -8 the player is 9.4 from the crate.
  On(client, [&] { mine->GetTransform().SetPosition(Vec3(0, 0, -8)); });
  StepSeconds(0.5);
  EXPECT_FALSE(hud->IsPanelOpened(PlayerHUDCanvas::kTradePanel)) << "walking away closes the crate";
  On(client, [&] { EXPECT_TRUE(MouseLock::MouseLocked()); });
}

// Dropping on an occupied cell trades the two stacks whole, with no amount to answer: 3 apples
// against 2 cans. The second drag starts from the player's side, so the exchange is checked in
// both directions and must end with the counts it began with.
TEST_F(HudBoxSession, ACellDroppedOnACellOfTheOtherSideSwapsThemAsTheServerGrants) {
  Runtime& host = StartHostOn(Machine("host"), false);
  Runtime& client = JoinOn(host, Machine("client"), 6);
  CharacterSystem* mine = OwnPlayer(host, client, 2);
  ASSERT_TRUE(mine && mine->IsMine);
  CharacterInventory* own = mine->inventory.Get();
  GameObject* crate = nullptr;
  On(host, [&] {
    crate = &host.Instantiate(*host.Templates().Get("world/SupplyCrate"), Vec3(0, 0, 1.4f), Identity());
    EXPECT_TRUE(Net(host).Spawn(*crate));
  });
  On(client, [&] {
    mine->GetTransform().SetPosition(Vec3(0, 0, 0));
    own->AddItemByItemData(Morkel::itemManager()->GetItemDataByName("Apple"), 3, -1, -1);
  });
  StepSeconds(0.5);
  On(client, [&] { mine->Interactive(Vec3(0, 0.4f, 0), Vector3::forward); });
  StepSeconds(0.5);
  CharacterInventory* hostCrate = crate->GetComponent<CharacterInventory>();

  // The crate's canned food onto the player's apples: the apples take its place in the crate.
  GameObject* food = CellOf(client, "InventoryTrade/Other", "Canned Food");
  GameObject* apples = CellOf(client, "InventoryTrade/Own", "Apple");
  // Both cells are dereferenced for their centres next, so a missing one has to stop the test
  // here.
  ASSERT_TRUE(food && apples);
  Drag(client, Centre(*food), Centre(*apples));
  StepSeconds(0.5);
  EXPECT_EQ(Units(client, *own, "Apple"), 0);
  EXPECT_EQ(Units(client, *own, "Canned Food"), 2) << "what the crate's slot held, granted";
  // The host's counts matter as much as the client's: they show that the swap took place in the
  // real crate and not just in the client's view.
  EXPECT_EQ(Units(host, *hostCrate, "Apple"), 3);
  EXPECT_EQ(Units(host, *hostCrate, "Canned Food"), 0);

  // And back the other way.
  food = CellOf(client, "InventoryTrade/Own", "Canned Food");
  // The items have changed sides, so their cells are looked up again in the opposite grids.
  apples = CellOf(client, "InventoryTrade/Other", "Apple");
  ASSERT_TRUE(food && apples);
  Drag(client, Centre(*food), Centre(*apples));
  StepSeconds(0.5);
  EXPECT_EQ(Units(client, *own, "Apple"), 3);
  EXPECT_EQ(Units(client, *own, "Canned Food"), 0);
  EXPECT_EQ(Units(host, *hostCrate, "Canned Food"), 2);
}

}  // namespace
}  // namespace morkel::test
