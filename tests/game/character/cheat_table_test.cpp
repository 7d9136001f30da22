// cheat_table_test.cpp: every command the server refuses on a client's word, replayed from the
// character's own client and from a client of another player against a host in one process: nothing
// changes on any machine. New commands join the table as they are written.
#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/items/item_data.h"
#include "game/network/game_network.h"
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

// The fixtures' catalogue: a snack gives food 50, drink 255 and health 20, usable every half second;
// item 6 is a rifle the hands can show.
constexpr int32_t kHandRifle = 6;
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
    {"a shot for a weapon it is not seen holding", nullptr,
     [](CharacterSystem& c, uint32_t) {
       c.CallCommand(&CharacterSystem::CmddoDamagebyItemIndex, Vec3(0, 1, 0), Vector3::forward, kHandRifle, uint8_t{5});
     },
     nullptr},
};

namespace {

// Players whose characters have a hands point, so that what they hold is seen; a post in front counts hits.
class HandedSession : public CharacterSession {
 protected:
  Runtime& Handed(Runtime& machine) {
    On(machine, [&] { machine.FindObjectOfType<GameNetwork>()->PlayerPrefab = machine.Templates().Get("character/HandedWalker"); });
    return machine;
  }
  void Start() {
    host_ = &StartHostOn(Handed(Machine("host")), true);
    owner_ = &JoinOn(*host_, Handed(Machine("owner")), 4);
    other_ = &JoinOn(*host_, Handed(Machine("other")), 4);
    server_ = PlayerOf<CharacterSystem>(*host_, *owner_);
    ASSERT_NE(server_, nullptr);
    On(*host_, [&] {
      GameObject& post = host_->Instantiate(*host_->Templates().Get("character/Post"), Vec3(0, 1, 5), morkel::Identity());
      ASSERT_TRUE(Net(*host_).Spawn(post));
      post_ = IdOf(*post.GetComponent<HitCounter>());
    });
  }
  int Hits(Runtime& machine) {
    HitCounter* counter = CopyOf<HitCounter>(machine, post_);
    return counter ? counter->hits : -1;
  }

  Runtime* host_ = nullptr;
  Runtime* owner_ = nullptr;
  Runtime* other_ = nullptr;
  CharacterSystem* server_ = nullptr;
  uint32_t post_ = 0;
};

TEST_F(HandedSession, AShotJustAfterEquippingIsHonouredOnceTheWeaponIsSeenHeld) {
  Start();
  Step(4);
  CharacterSystem* own = CopyOf<CharacterSystem>(*owner_, IdOf(*server_));
  ASSERT_NE(own, nullptr);
  On(*owner_, [&] {
    own->CallCommand(&CharacterSystem::CmddoDamagebyItemIndex, Vec3(0, 1, 0), Vector3::forward, kHandRifle, uint8_t{5});
  });
  Step(3);
  EXPECT_EQ(Hits(*host_), 0) << "the hands show nothing yet";
  // The owner's attachment-point text arrives: the hands (the one point) show the rifle.
  On(*host_, [&] { server_->inventory->CmdUpdateOtherInventory(std::to_string(kHandRifle) + ","); });
  Step(3);
  EXPECT_EQ(Hits(*host_), 3) << "the waiting shot, its three rays";
  On(*owner_, [&] {
    own->CallCommand(&CharacterSystem::CmddoDamagebyItemIndex, Vec3(0, 1, 0), Vector3::forward, int32_t{1}, uint8_t{5});
  });
  StepSeconds(1.5);
  EXPECT_EQ(Hits(*host_), 3) << "another weapon than the one held";
  EXPECT_TRUE(host_->GetLog().Contains("CmddoDamagebyItemIndex refused"));
}

class CheatTable : public HandedSession, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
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
      out << " apple " << (CopyOf<ItemData>(*machine, apple) != nullptr) << " post hits " << Hits(*machine) << "\n";
    }
    return out.str();
  }
};

TEST_P(CheatTable, ARefusedCommandChangesNothingOnAnyMachine) {
  const auto [row, fromOtherPlayer] = GetParam();
  const Cheat& cheat = kCheats[row];
  SCOPED_TRACE(std::string(cheat.name) + (fromOtherPlayer ? ", from another player's client" : ", from its owner"));
  Start();
  StepSeconds(1.5);  // past the levels' first fall, so that none falls while a command is watched
  Runtime& host = *host_;
  Runtime& owner = *owner_;
  Runtime& other = *other_;
  CharacterSystem* server = server_;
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
  StepSeconds(1.5);  // past any wait a command may be given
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
