// save_store_fixture.cpp: a game runtime on a real store file, closed and opened again at will.
#include "tests/game/save/save_store_fixture.h"

#include "game/character/character_inventory.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"

#include <fstream>
#include <sstream>

namespace morkel::test {

// Builds the game that the save tests run in: a runtime on the test's store file, a level, and the
// managers placed in their slots. The scope is made after the runtime, because Enter and the tests
// reach the managers through it, and Close drops the two in reverse. The store path stays the
// same, so opening again finds the earlier records.
void SaveStoreTest::Open(const std::string& level) {
  runtime_ = std::make_unique<Runtime>(RuntimeOptions{.name = "game",
                                                      .contentDir = MORKEL_TEST_FIXTURES "/fixtures/content",
                                                      .prefsPath = StorePath(),
                                                      .captureLog = true,
                                                      .echoLog = false});
  scope_ = std::make_unique<RuntimeScope>(*runtime_);
  Enter(level);
}

// Loads the same field scene text whatever the level is called, so two levels differ by name
// alone. The managers are made anew and the slots pointed at them.
void SaveStoreTest::Enter(const std::string& level) {
  std::ifstream file(std::string(MORKEL_TEST_FIXTURES "/fixtures/content") + "/scenes/field.json");
  std::stringstream text;
  text << file.rdbuf();
  ASSERT_TRUE(runtime_->LoadSceneFromText(level, text.str()));
  Morkel::Slots().itemManager = runtime_->FindObjectOfType<ItemManager>();
  auto& game = runtime_->CreateGameObject("Game").AddComponent<GameManager>();
  game.UserID = "U1";
  Morkel::Slots().gameManager = &game;
  save_ = &runtime_->CreateGameObject("Save").AddComponent<PlayerSave>();
  Morkel::Slots().playerSave = save_;
  runtime_->Step(0.02);
  game.UserName = "Player1";  // after its start, which reads the stored name
}

void SaveStoreTest::Close() {
  // The destructor calls this too, so a test may already have closed the runtime itself.
  if (!runtime_) return;
  runtime_->Step(0.02);
  scope_.reset();
  runtime_.reset();
}

CharacterSystem& SaveStoreTest::Character(Vec3 position) {
  GameObject& copy = Instantiate(*runtime_->Templates().Get("character/Walker"), position, Identity());
  auto* character = copy.GetComponent<CharacterSystem>();
  character->SetUserID("U1");
  character->SetUserName("Player1");
  character->SetCharacterKey("K1");
  // Set along with the identity before the first frame, so the character has them when it starts.
  character->inventory->StarterItems = {{Morkel::itemManager()->GetItem(0), 3}};
  runtime_->Step(0.02);
  return *character;
}

}  // namespace morkel::test
