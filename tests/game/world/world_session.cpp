// world_session.cpp: the host and client of the world object tests.
#include "tests/game/world/world_session.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "runtime/ui/gui.h"

namespace morkel::test {

// Sets up a host and a client with a character each, and lets tests spawn templates, use what lies
// ahead and look up catalogue items. SetUp depends on its order: the host starts, the client
// joins, the server assigns IDs, and after some steps the client's own copy is looked up.
Runtime& WorldSession::Ready(Runtime& machine) {
  RuntimeScope scope(machine);
  machine.Service<Gui>();
  for (const char* id : {"character/Crate", "world/Door", "world/Stand", "world/Link", "world/Chest",
                         "world/Spawner", "character/Deer"})
    Net(machine).RegisterSpawnable(id);
  return machine;
}

// Ready runs before the join, so the templates are already registered when objects the host
// spawned earlier arrive.
Runtime& WorldSession::JoinLate(const std::string& name) { return JoinOn(*host, Ready(Machine(name)), 4); }

void WorldSession::SetUp() {
  host = &Ready(StartHost());
  client = &JoinLate("client");
  hostPlayer = PlayerOf<CharacterSystem>(*host, *host);
  clientOnHost = PlayerOf<CharacterSystem>(*host, *client);
  ASSERT_NE(hostPlayer, nullptr);
  ASSERT_NE(clientOnHost, nullptr);
  On(*host, [&] {
    hostPlayer->SetNetID(1);
    hostPlayer->SetUserID("u1");
    clientOnHost->SetNetID(2);
    clientOnHost->SetUserID("u2");
    hostPlayer->GetTransform().SetPosition(Vec3(0, 0, 0));
  });
  // These must match the user IDs given to the host's copies above, one for each machine's own
  // player.
  SetLocalUser(*host, "u1");
  SetLocalUser(*client, "u2");
  Step(3);
  own = CopyOf<CharacterSystem>(*client, IdOf(*clientOnHost));
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->IsMine);
  ASSERT_TRUE(hostPlayer->IsMine);
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 0, 0)); });
  Step();
}

uint32_t WorldSession::Spawn(const std::string& templateId, Vec3 position) {
  uint32_t netId = 0;
  On(*host, [&] {
    GameObject* original = host->Templates().Get(templateId);
    EXPECT_NE(original, nullptr) << templateId;
    // EXPECT_NE does not leave the lambda, so this return keeps a null template from being
    // dereferenced; Spawn then returns 0.
    if (!original) return;
    GameObject& object = host->Instantiate(*original, position, Identity());
    EXPECT_TRUE(Net(*host).Spawn(object));
    netId = NetIdOf(&object);
  });
  Step(3);
  return netId;
}

void WorldSession::Use(Runtime& machine, CharacterSystem& character) {
  On(machine, [&] { character.Interactive(Vec3(0, 1, 0), Vector3::forward); });
  Step(6);
}

ItemData* WorldSession::Entry(Runtime& machine, const std::string& itemID) {
  // itemManager() takes no machine, so the scope decides whose catalogue is read.
  RuntimeScope scope(machine);
  ItemManager* catalogue = Morkel::itemManager();
  return catalogue ? catalogue->GetItemDataByID(itemID) : nullptr;
}

}  // namespace morkel::test
