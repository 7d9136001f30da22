// bot_runner_test.cpp: a bot playing a script through the input layer against a stand-in character:
// what each frame presses, when the clock starts, how the run ends, and what the summary counts.
#include "game/bot/bot_runner.h"

#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/core/morkel.h"
#include "game/items/apply_food.h"
#include "game/items/fps_item_using.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "runtime/input/input.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace morkel::test {
namespace {

constexpr double kFrame = 0.1;  // with the bot's 180 degrees a second: 18 degrees of turn a frame

class BotRunnerTest : public ::testing::Test {
 protected:
  // The log is captured because tests search it for the lines the bot writes.
  BotRunnerTest() : runtime_({.name = "bot", .captureLog = true, .echoLog = false}), scope_(runtime_) {
    players_ = &runtime_.CreateGameObject("Players").AddComponent<PlayerManager>();
    Morkel::Slots().playerManager = players_;
    GameObject& body = runtime_.CreateGameObject("Player");
    inventory_ = &body.AddComponent<CharacterInventory>();
    living_ = &body.AddComponent<CharacterLiving>();
    character_ = &body.AddComponent<CharacterSystem>();
    character_->SynTransfrom = false;  // the test places it
  }

  // By default neither the quit nor the printed summary is on, so a test sees just the inputs. A
  // script that fails to parse is reported and replaced by an empty one, because a function
  // returning a reference cannot use a fatal assertion.
  BotRunner& Start(std::string_view text, BotOptions options = {.endAfterScript = false, .printSummary = false}) {
    std::string error;
    std::optional<BotScript> script = ParseBotScript(text, &error);
    EXPECT_TRUE(script) << error;
    BotRunner& bot = runtime_.Service<BotRunner>();
    bot.Run(script ? *script : BotScript{}, options, nullptr);
    return bot;
  }

  // Steps one frame and tells what the player's controls read in it, by the names the first-person
  // controller reads: movement, held buttons and keys, presses (marked "(held)" if not fresh), look.
  std::string Frame() {
    // The frame is stepped first and read after, so the text describes the frame just played.
    runtime_.Step(kFrame);
    const Input& input = runtime_.GetInput();
    std::vector<std::string> parts;
    if (input.GetAxis("Vertical") > 0) parts.push_back("forward");
    if (input.GetAxis("Vertical") < 0) parts.push_back("back");
    if (input.GetAxis("Horizontal") < 0) parts.push_back("left");
    if (input.GetAxis("Horizontal") > 0) parts.push_back("right");
    if (input.GetKey(KeyCode::LeftShift)) parts.push_back("LeftShift");
    if (input.GetButton("Fire1")) parts.push_back("Fire1");
    // A button still down from the frame before reads as held; that is how a test tells a second
    // press from one that was never let go.
    if (input.GetButton("Jump")) parts.push_back(input.GetButtonDown("Jump") ? "Jump" : "Jump(held)");
    for (KeyCode key : {KeyCode::C, KeyCode::F, KeyCode::V, KeyCode::R})
      if (input.GetKey(key)) parts.push_back(KeyCodeName(key) + (input.GetKeyDown(key) ? "" : "(held)"));
    char look[48];
    if (input.GetAxis("Mouse X") != 0) {
      // The axis is in mouse units, and 15 is the look's default degrees per unit: a reading of
      // 1.2 prints as "turn 18.0".
      std::snprintf(look, sizeof look, "turn %.1f", input.GetAxis("Mouse X") * 15.0);
      parts.push_back(look);
    }
    if (input.GetAxis("Mouse Y") != 0) {
      std::snprintf(look, sizeof look, "look %.1f", input.GetAxis("Mouse Y") * 15.0);
      parts.push_back(look);
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
  }

  ItemData& Item(const char* id, const char* name) {
    ItemData& item = runtime_.CreateGameObject(name).AddComponent<ItemData>();
    item.ItemID = id;
    item.ItemName = name;
    return item;
  }

  Runtime runtime_;
  // Declared after the runtime, so the scope is entered once the runtime exists and is left before
  // it is destroyed.
  RuntimeScope scope_;
  PlayerManager* players_ = nullptr;
  CharacterInventory* inventory_ = nullptr;
  CharacterLiving* living_ = nullptr;
  CharacterSystem* character_ = nullptr;
};

TEST_F(BotRunnerTest, EachCommandGivesItsInputInItsFrames) {
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start(
      "walk 0.2 back\n"
      "jump\n"
      "jump\n"
      "sprint 0.1\n"
      "turn -45\n"
      "look 10\n"
      "interact\n"
      "fire 0.1\n"
      "crouch\n"
      "view\n"
      "reload\n"
      "wait 0.1\n"
      "walk 0 left\n"
      "end\n"
      "walk 1\n");
  // One entry a frame. At 0.1 s a frame, "walk 0.2" fills two, and -45 degrees at 18 a frame
  // becomes 18, 18 and 9.
  const char* expected[] = {
      "back", "back",
      "Jump", "", "Jump",  // the second press lets go for a frame first
      "forward LeftShift",
      "turn -18.0", "turn -18.0", "turn -9.0",
      "look 10.0",
      "F", "Fire1", "C", "V", "R",
      "",  // wait 0.1
      "", "", "",  // a walk of no time, then the end: the line after it never plays
  };
  int frame = 0;
  for (const char* want : expected) {
    ++frame;
    EXPECT_EQ(Frame(), want) << "frame " << frame;
    // The commands with a duration or a press use up sixteen frames. The walk of no time and the
    // end take none, so the script is done in frame 17 and stays done in the two after it.
    EXPECT_EQ(bot.ScriptDone(), frame >= 17) << "frame " << frame;
  }
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: walk 0.2 back"));
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: turn -45"));
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: end"));
  EXPECT_FALSE(runtime_.GetLog().Contains("bot: walk 1 forward"));
  EXPECT_FALSE(runtime_.QuitRequested()) << "without endAfterScript the program's limits end the run";
}

TEST_F(BotRunnerTest, LookInputFollowsTheCharactersSensitivities) {
  FPSController& controller = character_->GetGameObject().AddComponent<FPSController>();
  // The two values differ from each other and from the default, so mixing up the axes or using a
  // fixed factor would show. 18 degrees needs 18 / 30 = 0.6 units sideways, and -10 needs -10 / 5
  // = -2 units up and down.
  controller.sensitivityX = 30;
  controller.sensitivityY = 5;
  players_->PlayingCharacter = character_;
  Start("turn 18\nlook -10\n");
  const Input& input = runtime_.GetInput();
  Frame();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X") * controller.sensitivityX, 18);
  Frame();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y") * controller.sensitivityY, -10);
  // The turn must be gone from the input when the look command plays.
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
}

// With a player's mouse sensitivity other than the default, "turn 90" still gives 90 degrees of look.
TEST_F(BotRunnerTest, ATurnOfNinetyDegreesTurnsNinetyAtAnotherMouseSensitivity) {
  players_->PlayingCharacter = character_;
  Input& input = runtime_.GetInput();
  input.SetMouseSensitivity(3);
  Start("turn 90\n");
  double degrees = 0;
  // 90 degrees take five frames at 18 each. The three frames to spare would expose a turn that
  // runs on too long.
  for (int frame = 0; frame < 8; ++frame) {
    Frame();
    degrees += input.GetAxis("Mouse X") * 15.0;  // the look's default degrees a unit
  }
  EXPECT_NEAR(degrees, 90, 1e-3);
  input.SetMouseSensitivity(1);
}

TEST_F(BotRunnerTest, TheClockWaitsForThePlayingCharacterAndThenKeepsGoing) {
  BotRunner& bot = Start("walk 0.2\njump\n");
  // The script is already running here, but without a character its clock stands still and nothing
  // is pressed.
  for (int frame = 1; frame <= 3; ++frame) EXPECT_EQ(Frame(), "") << "frame " << frame;
  EXPECT_FALSE(bot.ClockStarted());
  players_->PlayingCharacter = character_;
  // The walk starts in the very frame the character appears, with none of its 0.2 s used up by the
  // waiting.
  EXPECT_EQ(Frame(), "forward");
  EXPECT_TRUE(bot.ClockStarted());
  players_->PlayingCharacter = nullptr;  // dead, or between two lives
  // Losing the character does not stop the clock: the walk gets its second frame and the jump
  // comes on time.
  EXPECT_EQ(Frame(), "forward");
  EXPECT_EQ(Frame(), "Jump");
}

TEST_F(BotRunnerTest, TheBotEndsTheRunASecondAfterTheScript) {
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("wait 0.3\n", {.endAfterScript = true, .printSummary = false});
  // The clock starts at 0.1 s, the script is done at 0.4 s, the quit comes at 1.4 s: frame 14.
  for (int frame = 1; frame <= 14; ++frame) {
    Frame();
    // Compared in every frame, so a quit that comes too early fails as well as one that comes
    // late.
    EXPECT_EQ(runtime_.QuitRequested(), frame == 14) << "frame " << frame;
    if (runtime_.QuitRequested()) break;
  }
  EXPECT_TRUE(bot.Summary().hadCharacter);
}

TEST_F(BotRunnerTest, WithoutACharacterTheBotGivesUpAndSaysSo) {
  BotRunner& bot = Start("walk 1\n", {.endAfterScript = true, .characterWaitLimit = 0.5, .printSummary = false});
  // The first frame is at 0.1 s: the limit runs out at 0.6 s, frame 6.
  for (int frame = 1; frame <= 6; ++frame) {
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(runtime_.QuitRequested(), frame == 6) << "frame " << frame;
  }
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: no playing character after 0.5 s; ending"));
  // Without a character there is nothing to measure, and the summary shrinks to this one line.
  EXPECT_EQ(FormatBotSummary(bot.Summary()), "bot summary:\n  no character\n");
}

TEST_F(BotRunnerTest, TheSummaryCountsGroundWalkedWithoutTeleportsAndTheItemsGained) {
  ItemData& apple = Item("MK0", "Apple");
  ItemData& axe = Item("MK3", "Axe");
  inventory_->Items.push_back(ItemCollector{.Item = &apple, .Num = 1});
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("wait 10\n");
  Transform& body = character_->GetTransform();
  Frame();  // the start: the inventory then held one apple
  const Vec3 steps[] = {{3, 0, 4}, {3, 2, 4}, {53, 2, 4}, {53, 2, 3}};  // 5 m, a jump, a teleport, 1 m
  // One position a frame, so the bot sees each as a single move: 5 along the ground, then height
  // alone for 0, then 50 at once, which is left out as a teleport, then 1. That makes 6.0.
  for (Vec3 position : steps) {
    body.SetPosition(position);
    Frame();
  }
  // No frame runs after these changes, so the summary has to read items, health and food when it
  // is asked. Apples going from 1 to 3 count as 2, as the first was there at the start.
  inventory_->Items.front().Num = 3;
  inventory_->Items.push_back(ItemCollector{.Item = &axe, .Num = 1});
  character_->HP = 80;
  living_->Hungry = 90;
  // Five frames were played, but the clock starts in the first, which leaves 0.4 s.
  EXPECT_EQ(FormatBotSummary(bot.Summary()),
            "bot summary:\n"
            "  time played: 0.4 s\n"
            "  position: (53.0, 2.0, 3.0)\n"
            "  distance walked: 6.0 m\n"
            "  health: 80/100\n"
            "  food: 90/100\n"
            "  water: 100/100\n"
            "  items picked up: Apple x 2, Axe x 1\n"
            "  rounds fired: 0\n"
            "  eaten: none\n"
            "  crafted: none\n"
            "  put: none\n"
            "  cooked: none\n"
            "  kills: none\n");
}

TEST_F(BotRunnerTest, TheHandsCommandsPressTheirKeysAndAimPressesTwice) {
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("equip 2\nuse\nuse\naim 0.2\ndrop\nend\n");
  // Unlike Frame, this lists fresh presses alone; a key that stays down shows once and then gives
  // an empty text.
  auto keys = [&] {
    runtime_.Step(kFrame);
    std::string text;
    for (KeyCode key : {KeyCode::Alpha2, KeyCode::Mouse0, KeyCode::Mouse1, KeyCode::G})
      if (runtime_.GetInput().GetKeyDown(key)) text += (text.empty() ? "" : " ") + KeyCodeName(key);
    return text;
  };
  // The second use has to let go of the button for a frame before it can press again. The aim
  // presses at its start and again 0.2 s later, two frames on, with nothing new in between.
  const char* expected[] = {"2", "Mouse0", "", "Mouse0", "Mouse1", "", "Mouse1", "G", ""};
  int frame = 0;
  for (const char* want : expected) EXPECT_EQ(keys(), want) << "frame " << ++frame;
  EXPECT_TRUE(bot.ScriptDone());
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: equip 2"));
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: aim 0.2"));
}

TEST_F(BotRunnerTest, TheWheelTurnsOneNotchAFrameEitherWay) {
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("wheel 2\nwheel 0\nwheel -1\nuse\nend\n");
  // A press is reported ahead of any scroll, and a frame with neither gives an empty text.
  auto frame = [&] {
    runtime_.Step(kFrame);
    const Input& input = runtime_.GetInput();
    if (input.GetKeyDown(KeyCode::Mouse0)) return std::string("Mouse0");
    return input.MouseScroll() == 0 ? std::string() : "scroll " + std::to_string(static_cast<int>(input.MouseScroll()));
  };
  // A wheel of no notches takes no frame; the press after the last notch comes in the next one.
  const char* expected[] = {"scroll 1", "scroll 1", "scroll -1", "Mouse0", ""};
  int number = 0;
  for (const char* want : expected) EXPECT_EQ(frame(), want) << "frame " << ++number;
  EXPECT_TRUE(bot.ScriptDone());
  EXPECT_TRUE(runtime_.GetLog().Contains("bot: wheel -1"));
}

TEST_F(BotRunnerTest, TheSummaryCountsTheRoundsFiredAndWhatWasEatenFromTheHands) {
  ItemData& apple = Item("MK7", "Apple");
  inventory_->Items.push_back(ItemCollector{.Item = &apple, .Num = 2});
  GameObject& meal = runtime_.CreateGameObject("meal");
  meal.AddComponent<ApplyFood>();
  meal.SetActive(false);
  FPSWeaponEquipment& gun = runtime_.CreateGameObject("gun").AddComponent<FPSWeaponEquipment>();
  FPSItemUsing& food = runtime_.CreateGameObject("food").AddComponent<FPSItemUsing>();
  food.Item = &meal;
  food.ItemUsed = &apple;
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("wait 10\n");
  inventory_->FPSEquipment = &gun;
  Frame();
  // Three rounds fewer than the 30 the gun has at the start; with the single round after the
  // reload, that makes the 4 expected below.
  gun.Ammo = 27;
  Frame();
  gun.Ammo = 30;  // a reload fires nothing
  Frame();
  gun.Ammo = 29;
  Frame();
  // Changing from the gun to the food must not be taken for rounds fired.
  inventory_->FPSEquipment = &food;
  Frame();
  // One apple fewer while the food is in the hands counts as one eaten.
  inventory_->Items.front().Num = 1;
  Frame();
  inventory_->Items.clear();  // the last one: the view goes with the slot
  // Item and view vanish in the same frame, so the last apple can be credited just by what was in
  // the hands the frame before.
  inventory_->FPSEquipment = nullptr;
  Frame();
  BotSummary summary = bot.Summary();
  EXPECT_EQ(summary.roundsFired, 4);
  EXPECT_EQ(summary.eaten, (std::vector<ItemCount>{{"MK7", "Apple", 2}}));
  EXPECT_TRUE(summary.itemsPickedUp.empty()) << "both apples were there at the start";
}

TEST_F(BotRunnerTest, AnItemPickedUpAndThenEatenStillCountsAsPickedUp) {
  ItemData& apple = Item("MK7", "Apple");
  ItemData& axe = Item("MK3", "Axe");
  inventory_->Items.push_back(ItemCollector{.Item = &apple, .Num = 1});
  GameObject& meal = runtime_.CreateGameObject("meal");
  meal.AddComponent<ApplyFood>();
  meal.SetActive(false);
  FPSItemUsing& food = runtime_.CreateGameObject("food").AddComponent<FPSItemUsing>();
  food.Item = &meal;
  food.ItemUsed = &apple;
  players_->PlayingCharacter = character_;
  BotRunner& bot = Start("wait 10\n");
  Frame();  // the start: one apple
  // Two more apples and an axe come in before the food is taken in hand, so this frame holds gains
  // and nothing eaten.
  inventory_->Items.front().Num = 3;
  inventory_->Items.push_back(ItemCollector{.Item = &axe, .Num = 1});
  Frame();
  inventory_->FPSEquipment = &food;
  Frame();
  inventory_->Items.front().Num = 1;  // two eaten
  Frame();
  // Erasing the first slot moves the axe to the front, and it has to stay uncounted among the
  // things eaten.
  inventory_->Items.erase(inventory_->Items.begin());  // and the last
  inventory_->FPSEquipment = nullptr;
  Frame();
  const BotSummary summary = bot.Summary();
  EXPECT_EQ(summary.eaten, (std::vector<ItemCount>{{"MK7", "Apple", 3}}));
  // No apple is left, so comparing start and end alone would show a loss of one. Adding the three
  // eaten gives 0 - 1 + 3 = 2 picked up.
  EXPECT_EQ(summary.itemsPickedUp, (std::vector<ItemCount>{{"MK3", "Axe", 1}, {"MK7", "Apple", 2}}));
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

TEST_F(BotRunnerTest, AimEnemyTurnsOntoTheNearestLivingCharacterOfNoPlayerAndKillsAreCountedOnce) {
  players_->PlayingCharacter = character_;
  // The player's own id, which is compared with LastHitByID to tell whose kill a death is.
  character_->NetID = 3;
  // A nearer one that is dead and one of a player are passed over.
  auto ai = [&](const char* name, Vec3 at, int32_t netID) -> CharacterSystem& {
    GameObject& object = runtime_.CreateGameObject(name);
    object.GetTransform().SetPosition(at);
    auto& other = object.AddComponent<CharacterSystem>();
    other.SynTransfrom = false;
    // -1 stands for a character without a player, while 5 below belongs to another player and is
    // passed over although it is nearer than the zombie.
    other.NetID = netID;
    return other;
  };
  CharacterSystem& dead = ai("Deer", Vec3(-2, -1, 2), -1);
  dead.IsAlive = false;
  dead.LastHitByID = 3;
  ai("Other player", Vec3(0, -1, 3), 5);
  // Equal x and z put it 45 degrees to the right. At y -1 the aim needs no up or down, so the
  // frames below hold turns alone.
  CharacterSystem& zombie = ai("Zombie", Vec3(10, -1, 10), -1);
  Start("aim enemy\nwait 0.1\n");
  EXPECT_EQ(Frame(), "turn 18.0");
  // Again the full 18, because the body has not turned and still has all 45 degrees ahead of it.
  EXPECT_EQ(Frame(), "turn 18.0");
  // The stand-in has no controls of its own: the test turns it as the mouse would have.
  character_->GetTransform().SetRotation(LookRotation(Vec3(1, 0, 1)));
  EXPECT_EQ(Frame(), "") << "on target: the aim ends";
  zombie.IsAlive = false;
  zombie.LastHitByID = 3;
  Frame();
  // A second frame with both bodies still lying there: a kill counted anew each frame would show
  // here as more than 1.
  Frame();
  EXPECT_EQ(runtime_.Service<BotRunner>().Summary().kills, (std::vector<ItemCount>{{"Deer", "Deer", 1}, {"Zombie", "Zombie", 1}}));
}

}  // namespace
}  // namespace morkel::test
