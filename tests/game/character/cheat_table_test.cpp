// cheat_table_test.cpp: every command the server refuses on a client's word, replayed from the
// character's own client and from a client of another player against a host in one process: nothing
// changes on any machine. New commands join the table as they are written.
#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/items/item_data.h"
#include "tests/game/character/character_session.h"

#include <functional>
#include <sstream>

namespace morkel::test {

struct Cheat {
  const char* name;
  // On the host, before anything is sent (the character alive, levels 50, health 60).
  std::function<void(CharacterSystem& server)> prepare;
  // On the sending client, with that machine's copy of the target character.
  std::function<void(CharacterSystem& copy, uint32_t apple)> send;
  // Honest commands the owner sends first, to use up a rate (none: nothing).
  std::function<void(CharacterSystem& own)> spend;
};

void Eat(CharacterSystem& c, uint8_t num) { c.GetComponent<CharacterLiving>()->CallCommand(&CharacterLiving::CmdEatUpdate, num); }
void Drink(CharacterSystem& c, uint8_t num) { c.GetComponent<CharacterLiving>()->CallCommand(&CharacterLiving::CmdDrinkUpdate, num); }
void Heal(CharacterSystem& c, uint8_t num) { c.GetComponent<CharacterLiving>()->CallCommand(&CharacterLiving::CmdHealthUpdate, num); }

// The fixtures' catalogue: a snack gives food 50, drink 255 and health 20, usable every half second.
const Cheat kCheats[] = {
    {"a respawn while alive", nullptr,
     [](CharacterSystem& c, uint32_t) { c.CallCommand(&DamageManager::CmdRespawn, uint8_t{3}, int32_t{-1}); }, nullptr},
    {"healing the dead", [](CharacterSystem& s) { s.ApplyDamage(255, Vector3::up, -1, 0); },
     [](CharacterSystem& c, uint32_t) { Heal(c, 20); }, nullptr},
    {"a self-declared death", nullptr,
     [](CharacterSystem& c, uint32_t) { c.CallCommand(&DamageManager::CmdOnDead, int32_t{-1}, c.NetID, std::string("")); },
     nullptr},
    {"eating an amount no item gives", nullptr, [](CharacterSystem& c, uint32_t) { Eat(c, 49); }, nullptr},
    {"drinking an amount no item gives", nullptr, [](CharacterSystem& c, uint32_t) { Drink(c, 200); }, nullptr},
    {"healing an amount no item gives", nullptr, [](CharacterSystem& c, uint32_t) { Heal(c, 40); }, nullptr},
    {"eating faster than an item is used", nullptr, [](CharacterSystem& c, uint32_t) { Eat(c, 50); },
     [](CharacterSystem& own) { Eat(own, 50), Eat(own, 50); }},
    {"healing faster than an item is used", nullptr, [](CharacterSystem& c, uint32_t) { Heal(c, 20); },
     [](CharacterSystem& own) { Heal(own, 20), Heal(own, 20); }},
    {"a pick-up out of reach", nullptr,
     [](CharacterSystem& c, uint32_t apple) { c.CallCommand(&CharacterSystem::CmdDirectObjectInteractive, NetworkId{apple}); },
     nullptr},
    {"an interaction from out of reach", nullptr,
     [](CharacterSystem& c, uint32_t) { c.CallCommand(&CharacterSystem::CmdInteractive, Vec3(0, 1, 18), Vector3::forward); },
     nullptr},
};

namespace {

class CheatTable : public CharacterSession, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
 protected:
  // What every machine shows of the character, its levels, the apple and the owner's inventory.
  std::string State(const std::vector<Runtime*>& machines, uint32_t character, uint32_t apple) {
    std::ostringstream out;
    for (Runtime* machine : machines) {
      out << machine->Options().name << ":";
      if (auto* c = CopyOf<CharacterSystem>(*machine, character))
        out << " hp " << int(c->HP) << " team " << int(c->Team) << " alive " << c->IsAlive;
      if (auto* l = CopyOf<CharacterLiving>(*machine, character)) out << " food " << int(l->Hungry) << " water " << int(l->Water);
      if (auto* i = CopyOf<CharacterInventory>(*machine, character)) out << " slots " << i->Items.size();
      out << " apple " << (CopyOf<ItemData>(*machine, apple) != nullptr) << "\n";
    }
    return out.str();
  }
};

TEST_P(CheatTable, ARefusedCommandChangesNothingOnAnyMachine) {
  const auto [row, fromOtherPlayer] = GetParam();
  const Cheat& cheat = kCheats[row];
  SCOPED_TRACE(std::string(cheat.name) + (fromOtherPlayer ? ", from another player's client" : ", from its owner"));
  Runtime& host = StartHost(true);
  Runtime& owner = Join(host, "owner");
  Runtime& other = Join(host, "other");
  CharacterSystem* server = PlayerOf<CharacterSystem>(host, owner);
  ASSERT_NE(server, nullptr);
  On(host, [&] {
    server->SetNetID(2);
    server->SetUserID("u2");
    server->GetComponent<CharacterLiving>()->SetHungry(50);
    server->GetComponent<CharacterLiving>()->SetWater(50);
    server->ApplyDamage(40, Vector3::up, -1, 0);
  });
  SetLocalUser(owner, "u2");
  uint32_t apple = 0;
  On(host, [&] {
    GameObject& item = host.Instantiate(*host.Templates().Get("character/Apple"), Vec3(0, 1, 20), morkel::Identity());
    item.GetComponent<ItemData>()->SetupDrop(-1, 1);
    ASSERT_TRUE(Net(host).Spawn(item));
    apple = IdOf(*item.GetComponent<ItemData>());
    if (cheat.prepare) cheat.prepare(*server);
  });
  Step(4);
  uint32_t id = IdOf(*server);
  CharacterSystem* own = CopyOf<CharacterSystem>(owner, id);
  ASSERT_NE(own, nullptr);
  if (cheat.spend) {
    On(owner, [&] { cheat.spend(*own); });
    Step(2);
    On(host, [&] {  // back below the maxima, so that one more honoured use would show
      server->GetComponent<CharacterLiving>()->SetHungry(50);
      server->SetHP(60);
    });
    Step(8);
  }
  const std::vector<Runtime*> machines{&host, &owner, &other};
  const std::string before = State(machines, id, apple);

  Runtime& sender = fromOtherPlayer ? other : owner;
  CharacterSystem* copy = CopyOf<CharacterSystem>(sender, id);
  ASSERT_NE(copy, nullptr);
  On(sender, [&] { cheat.send(*copy, apple); });
  Step(6);
  EXPECT_EQ(State(machines, id, apple), before);
}

INSTANTIATE_TEST_SUITE_P(Cheats, CheatTable,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kCheats)), ::testing::Bool()),
                         [](const auto& info) {
                           std::string name = kCheats[std::get<0>(info.param)].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + (std::get<1>(info.param) ? "_FromAnotherPlayer" : "_FromItsOwner");
                         });

}  // namespace
}  // namespace morkel::test
