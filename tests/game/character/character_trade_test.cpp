// character_trade_test.cpp: units leaving an inventory through the server: a drop becomes one world
// item on every machine holding what the slot really gave; trading with an open box puts units in and
// takes units out only as the server grants; and the server refuses, without changing anything,
// trade and drop commands with no open box, out of reach, with an unknown item, a bad count, index or
// pose, or too many at once.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/items/item_data.h"
#include "game/items/item_stocker.h"
#include "tests/game/character/character_session.h"

#include <cmath>
#include <functional>
#include <limits>

namespace morkel::test {
namespace {

// Runs a host and its clients in one process, makes requests on a client's copies and, after
// enough steps for a command to travel and its answer to return, compares the inventories on the
// machines concerned. SetUp starts the host, joins one client and ties a character to it; the
// crate tests then spawn the box and have the client open it, since a trade command needs an open
// box. Most requests start on the client, while the refusal tests mostly call the command bodies
// directly on the host's copy. Game code runs inside On or a RuntimeScope, which selects the
// machine it acts for.
class CharacterTradeTest : public CharacterSession {
 protected:
  void SetUp() override {
    host = &StartHost();
    client = &Join(*host, "client");
    own = Own(*client, 2);
    server = PlayerOf<CharacterInventory>(*host, *client);
  }

  // The owner's copy of `machine`'s character, at the origin everywhere.
  CharacterSystem* Own(Runtime& machine, int32_t netId) {
    CharacterSystem* copy = PlayerOf<CharacterSystem>(*host, machine);
    EXPECT_NE(copy, nullptr);
    std::string user = "u" + std::to_string(netId);
    // The host gives the character its ids, and the machine then names the same user as its local
    // one: netId 2 gives "u2" on both sides. Both must be in place before the steps below, after
    // which the machine's copy is expected to report IsMine.
    On(*host, [&] {
      copy->SetNetID(netId);
      copy->SetUserID(user);
      copy->GetTransform().SetPosition(Vec3(0, 0, 0));
    });
    SetLocalUser(machine, user);
    Step(6);  // a send tick
    CharacterSystem* mine = CopyOf<CharacterSystem>(machine, IdOf(*copy));
    EXPECT_TRUE(mine && mine->IsMine);
    // The owner's copy is placed separately from the host's, so both start at the origin and the
    // distances used by the tests hold on either side.
    On(machine, [&] { mine->GetTransform().SetPosition(Vec3(0, 0, 0)); });
    return mine;
  }
  // A crate on the host at (0, 1, 2) holding Apple x4, Rifle x1; its network id.
  uint32_t SpawnCrate() {
    uint32_t netId = 0;
    // Only machines that have already joined are registered here, so a test with a second player
    // must join it before calling this.
    for (Runtime* machine : machines()) Net(*machine).RegisterSpawnable("character/Crate");
    On(*host, [&] {
      GameObject& crate = host->Instantiate(*host->Templates().Get("character/Crate"), Vec3(0, 1, 2), Identity());
      EXPECT_TRUE(Net(*host).Spawn(crate));
      netId = NetIdOf(&crate);
    });
    Step(3);
    return netId;
  }
  // `character` on `machine` opens what lies ahead of it.
  void Open(Runtime& machine, CharacterSystem& character) {
    // The ray starts at the crate's own height of 1 and runs along forward, so it meets the crate
    // 2 m ahead.
    On(machine, [&] { character.Interactive(Vec3(0, 1, 0), Vector3::forward); });
    Step(6);
  }
  std::vector<Runtime*> machines() {
    std::vector<Runtime*> all;
    for (auto& machine : machines_) all.push_back(machine.get());
    return all;
  }
  ItemData* Catalogue(Runtime& machine, const std::string& id) {
    // The item manager is reached through the runtime in scope, so the scope must open first. Look
    // an item up on the machine that will use it.
    RuntimeScope scope(machine);
    return Morkel::itemManager()->GetItemDataByID(id);
  }
  // The world items lying within 20 m of the origin on `machine`.
  std::vector<ItemCollector> WorldItems(Runtime& machine) {
    RuntimeScope scope(machine);
    // The search is a method of an inventory, so a throwaway one is created for it. The collectors
    // are returned by value and refer to the world's items, so they stay usable once the probe is
    // destroyed.
    auto& probe = machine.CreateGameObject("probe").AddComponent<CharacterInventory>();
    std::vector<ItemCollector> around = probe.GetAllItemAround(20);
    machine.Destroy(&probe.GetGameObject());
    return around;
  }

  // Borrowed pointers: the fixture's machines_ holds the runtimes, and SetUp fills these in again
  // for each test.
  Runtime* host = nullptr;
  Runtime* client = nullptr;
  CharacterSystem* own = nullptr;           // the client's own character
  CharacterInventory* server = nullptr;     // the server's copy of its inventory
};

TEST_F(CharacterTradeTest, ADropIsOneWorldItemOnEveryMachineHoldingWhatTheSlotGave) {
  CharacterInventory& inventory = *own->inventory;
  On(*client, [&] {
    // Two units with tag 5 are added, then ten are asked for, so the count and tag found in the
    // world show that the drop copied the slot and not the request.
    ItemCollector* apples = inventory.AddItemByItemData(Catalogue(*client, "MK0"), 2, 5, -1);
    EXPECT_TRUE(inventory.DropItemByCollector(apples, 10));
  });
  Step(6);
  EXPECT_TRUE(inventory.Items.empty());
  for (Runtime* machine : {host, client}) {
    SCOPED_TRACE(machine == host ? "host" : "client");
    std::vector<ItemCollector> around = WorldItems(*machine);
    // Asserted rather than expected, because the checks below index the first element.
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0].Item->ItemName, "Apple");
    EXPECT_EQ(around[0].ItemIndex, 0);
    EXPECT_EQ(around[0].Num, 2) << "the two units removed, not the ten asked for";
    EXPECT_EQ(around[0].NumTag, 5);
    EXPECT_LT(glm::length(around[0].Item->GetTransform().Position()), 1e-4f) << "at the character's feet";
  }
  On(*client, [&] { EXPECT_FALSE(inventory.DropItemByCollector(nullptr, 1)); });
}

TEST_F(CharacterTradeTest, TakingFromABoxAddsOnlyWhatTheServerGrants) {
  uint32_t crate = SpawnCrate();
  CharacterInventory* box = CopyOf<CharacterInventory>(*host, crate);
  CharacterInventory* boxCopy = CopyOf<CharacterInventory>(*client, crate);
  ASSERT_TRUE(box && boxCopy);
  Open(*client, *own);
  // Each side links its own objects: here the client's inventory points at the client's copy of
  // the crate, while on the host the server's inventory points at the host's crate.
  ASSERT_EQ(own->inventory->PeerTrade.Get(), boxCopy);
  CharacterInventory& inventory = *own->inventory;

  // True means only that the request went out. The units appear after the host's answer: 3 of the
  // 4 apples move, leaving 1 in the box. In the text, each list between bars has one entry per
  // slot, ids first and counts second; the last entry, 0 for the crate's apples, arrives as -1 and
  // is not carried over.
  On(*client, [&] { EXPECT_TRUE(inventory.RemoveItemByCollectorSync(&boxCopy->Items.front(), 3)); });
  Step(10);
  EXPECT_EQ(inventory.GetItemDataText(), "MK0,|3,|-1,|-1,");
  EXPECT_EQ(box->GetItemDataText(), "MK0,MK1,|1,1,|-1,-1,|0,1,");
  EXPECT_EQ(boxCopy->GetItemDataText(), box->GetItemDataText());

  // Ten are asked for but the slot holds one, so one is granted: 3 + 1 = 4 in the player's slot.
  // The emptied slot leaves the box, which moves the rifle to index 0.
  On(*client, [&] { EXPECT_TRUE(boxCopy->RemoveItemByCollectorSync(&boxCopy->Items.front(), 10)); });
  Step(10);
  EXPECT_EQ(inventory.GetItemDataText(), "MK0,|4,|-1,|-1,") << "the box's copy trades through the player's inventory";
  EXPECT_EQ(box->GetItemDataText(), "MK1,|1,|-1,|1,");

  On(*client, [&] {
    ItemCollector& apples = inventory.Items.front();
    EXPECT_TRUE(inventory.AddItemByCollectorSync(&apples, 3, -1));
    // AddItemByCollectorSync leaves the player's own slot alone, so the caller takes the units out
    // itself: 4 - 3 = 1 apple remains. The box has no apple slot by now, so the three form a new
    // one after the rifle.
    inventory.RemoveItemByCollector(&apples, 3);
  });
  Step(10);
  EXPECT_EQ(box->GetItemDataText(), "MK1,MK0,|1,3,|-1,-1,|1,-1,");

  // A put replaces the slot at the index instead of merging: the single apple takes over slot 0,
  // and the three apples in slot 1 stay apart from it.
  On(*client, [&] { EXPECT_TRUE(inventory.PutCollectorSync(&inventory.Items.front(), 0)); });
  Step(10);
  EXPECT_EQ(box->GetItemDataText(), "MK0,MK0,|1,3,|-1,-1,|-1,-1,") << "the rifle's slot now holds the apple";
  EXPECT_EQ(inventory.GetItemDataText(), "MK0,MK1,|1,1,|-1,-1,|-1,-1,") << "and the rifle it held was granted";
}

TEST_F(CharacterTradeTest, TwoPlayersTakingTheLastUnitOfOneSlotTogetherOneGetsIt) {
  Runtime& other = Join(*host, "other");
  CharacterSystem* otherOwn = Own(other, 3);
  uint32_t crate = SpawnCrate();
  CharacterInventory* box = CopyOf<CharacterInventory>(*host, crate);
  On(*host, [&] {
    // The rifle's slot goes and 4 - 3 = 1 apple stays, giving both players a single unit to
    // compete for.
    box->RemoveItemByCollectorIndex(1, 1);
    box->RemoveItemByCollectorIndex(0, 3);
  });
  Step(10);
  Open(*client, *own);
  Open(other, *otherOwn);
  // Both requests are sent before any step, so neither client has seen the other's. The text check
  // proves that each copy still shows the unit, and both calls return true although only one can
  // be granted.
  for (auto [machine, character] : {std::pair{client, own}, std::pair{&other, otherOwn}})
    On(*machine, [&] {
      CharacterInventory* copy = CopyOf<CharacterInventory>(*machine, crate);
      ASSERT_EQ(copy->GetItemDataText(), "MK0,|1,|-1,|0,");
      EXPECT_TRUE(character->inventory->RemoveItemByCollectorSync(&copy->Items.front(), 1));
    });
  Step(10);
  int32_t taken = 0;
  // Each client counts its own inventory, so a sum of 1 rules out both a double grant and a lost
  // unit.
  On(*client, [&] { taken += own->inventory->GetItemNum(Catalogue(*client, "MK0")); });
  On(other, [&] { taken += otherOwn->inventory->GetItemNum(Catalogue(other, "MK0")); });
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(box->Items.empty());
  EXPECT_TRUE(host->GetLog().Contains("CmdRemoveItemSync refused on"));
}

// Each command as it arrives on the host from the client: none may change the box, the client's
// inventory or the world.
TEST_F(CharacterTradeTest, TheServerRefusesBadTradeAndDropCommandsChangingNothing) {
  using Send = std::function<void(CharacterInventory&)>;
  // Every ordered comparison with NaN is false, so a plain "too far" test would let such a
  // position through; the drop rows below cover that.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Send send;
    const char* logged;
  };
  uint32_t crate = SpawnCrate();
  CharacterInventory* box = CopyOf<CharacterInventory>(*host, crate);
  const std::string contents = box->GetItemDataText();
  auto expectNothingChanged = [&] {
    EXPECT_EQ(box->GetItemDataText(), contents);
    EXPECT_TRUE(own->inventory->Items.empty());
    EXPECT_TRUE(WorldItems(*host).empty());
  };

  // No box has been opened yet, so an otherwise ordinary add must stop at the missing trade.
  On(*host, [&] { server->CmdAddItemSync("MK0", 1, -1, -1); });
  Step(10);
  expectNothingChanged();
  EXPECT_TRUE(host->GetLog().Contains("CmdAddItemSync refused on '" + server->Name() + "': no open trade"));

  Open(*client, *own);
  ASSERT_EQ(server->PeerTrade.Get(), box);
  // The box is open from here on, so each trade row gets past the "no open trade" check and fails
  // for its own reason. The crate has two slots, making 2 the first index past the end.
  const std::vector<Case> cases = {
      {"unknown item", [](CharacterInventory& i) { i.CmdAddItemSync("MK99", 1, -1, -1); }, "unknown item 'MK99'"},
      {"count above the bound", [](CharacterInventory& i) { i.CmdAddItemSync("MK0", 10001, -1, -1); },
       "count 10001 or tag -1 out of bounds"},
      {"index past the end", [](CharacterInventory& i) { i.CmdRemoveItemSync(2, 1); }, "no slot at index 2"},
      {"negative index", [](CharacterInventory& i) { i.CmdRemoveItemSync(-1, 1); }, "no slot at index -1"},
      {"no units", [](CharacterInventory& i) { i.CmdRemoveItemSync(0, 0); }, "count 0 out of bounds"},
      {"put past the end", [](CharacterInventory& i) { i.CmdPutCollector("MK0", 5, 1, -1); }, "no slot at index 5"},
      {"put of an unknown item", [](CharacterInventory& i) { i.CmdPutCollector("MK7", 0, 1, -1); },
       "unknown item 'MK7'"},
      {"drop out of reach", [](CharacterInventory& i) { i.CmdDropitem("MK0", -1, 1, Vec3(0, 0, 9), Identity()); },
       "position out of reach"},
      {"drop at no position", [=](CharacterInventory& i) { i.CmdDropitem("MK0", -1, 1, Vec3(nan, 0, 0), Identity()); },
       "position out of reach"},
      {"drop turned by NaN", [=](CharacterInventory& i) { i.CmdDropitem("MK0", -1, 1, {}, Quat(nan, 0, 0, 0)); },
       "rotation not a rotation"},
      {"drop turned by nothing", [](CharacterInventory& i) { i.CmdDropitem("MK0", -1, 1, {}, Quat(0, 0, 0, 0)); },
       "rotation not a rotation"},
      {"drop of an unknown item", [](CharacterInventory& i) { i.CmdDropitem("MK42", -1, 1, {}, Identity()); },
       "unknown item 'MK42'"},
      {"drop above the bound", [](CharacterInventory& i) { i.CmdDropitem("MK0", -1, 20000, {}, Identity()); },
       "count 20000 or tag -1 out of bounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepSeconds(1.05);  // past the rate limit of the commands and of their log lines
    On(*host, [&] { c.send(*server); });
    Step(5);
    expectNothingChanged();
    EXPECT_TRUE(host->GetLog().Contains(c.logged));
  }

  StepSeconds(1.05);
  // The box moves after it was opened, from about 2.2 m to about 7.1 m from the character, so
  // reach has to be checked on each command and not only on opening.
  On(*host, [&] { box->GetGameObject().GetTransform().SetPosition(Vec3(0, 1, 7)); });
  On(*host, [&] { server->CmdAddItemSync("MK0", 1, -1, -1); });
  Step(5);
  expectNothingChanged();
  EXPECT_TRUE(host->GetLog().Contains("out of reach"));
  // Back within reach, so that the commands below can be refused only for their number.
  On(*host, [&] { box->GetGameObject().GetTransform().SetPosition(Vec3(0, 1, 2)); });

  // The pause lets the command allowance recover in full, since the count below expects a whole
  // burst.
  StepSeconds(2.5);
  On(*client, [&] {
    // These go out through CallCommand on the client with no step in between, so they reach the
    // host together.
    for (int i = 0; i < 20; ++i) own->inventory->CallCommand(&CharacterInventory::CmdAddItemSync, "MK0", 1, -1, -1);
  });
  Step(10);
  // Accepted units merge into the crate's first slot, which began with 4 apples. The burst has to
  // stay below 20 for the refusal to be logged.
  EXPECT_EQ(box->Items.front().Num, 4 + static_cast<int>(CharacterInventory::kCommandBurst))
      << "twenty commands at once: only the burst is taken";
  EXPECT_TRUE(host->GetLog().Contains("CmdAddItemSync refused on '" + server->Name() + "': too many commands"));
}

}  // namespace
}  // namespace morkel::test
