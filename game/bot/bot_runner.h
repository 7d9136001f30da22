// bot_runner.h: plays a bot script as the local player. The bot is an input back-end: each frame it
// presses and releases keys and moves the mouse through the input layer, exactly as a person at the
// keyboard would, so the whole control path from input to character is exercised; it never touches
// the character itself. It watches the character only to learn when to start and what the run
// achieved: where it went, what it picked up (the units the inventory holds beyond what it held at
// the start, with those eaten since counted back in), the rounds its held weapons fired (the loaded
// rounds that went down while one weapon view stayed in the hands) and what it ate (units of an
// item held in an eating view that left the inventory).
//
// Timing. The clock starts at the first frame in which the local playing character exists
// (Morkel::playerManager()->PlayingCharacter); until then nothing is pressed. It never stops after
// that, not even while the character is dead or respawning. Commands run one after another: a
// timed command (wait, walk, sprint, fire) holds its input for the frames whose time lies within its
// seconds from its first frame; a press (jump, interact, crouch, view, reload, inventory, use, equip,
// drop) is one frame down and released the next (when the same key is still down from the previous
// command it is released for one frame first, so every press is a fresh one); aim presses the aim
// button in its first frame and again once its seconds have passed; turn and look move the mouse by at most
// `turnRate` degrees a second, over as many frames as that takes; wheel turns the mouse wheel one
// notch a frame (the first-person controls take one step a frame, however far the wheel went). Each
// command starts in the frame after its predecessor's last one (a timed command of 0 seconds, a turn
// of 0 degrees and a wheel of 0 notches take no frame). Every command writes "bot: <command> (at x, y, z, heading h)" to the log when it starts:
// where the character stood then, to help whoever writes a script.
//
// Crafting and boxes. craft NAME works the HUD's crafting panel as a player would: Q opens it, the
// entry of the recipe making NAME is tapped, then its craft button (when the button is not offered,
// because an ingredient is missing, the bot says so and goes on); the command lasts until the craft
// ends, and Q closes the panel again. put NAME COUNT moves units from the inventory into the open box
// or cooker with the same calls as dropping them on the box's grid does. The summary lists what the
// crafts made, what was put, and what a cooker made while the bot had it open; crafted results and the
// units they took, and the units put, are left out of the items picked up.
//
// `aim enemy` picks, each frame, the nearest living character of no player (NetID -1) and moves the
// mouse, at most `turnRate` degrees a second on each axis, until the shot ray (the FPSCamera's ray
// pointer, else the camera, else the character's front) points at the middle of its capsule within
// kAimTolerance degrees, or for kAimEnemyLimit seconds at most; with no such character it ends at once.
//
// `team A|B` waits (up to kTeamWait) for the death-match's team buttons, moves the mouse onto the
// button in one frame, holds the left button down in the next and lets it go in the one after. In a
// death-match level the clock also starts while the team buttons are offered, before any character.
// `aim player` aims like `aim enemy`, at the nearest living character of another player (one of
// another team, when the bot's character has a team).
//
// Kills: a character of no player counts once when it is seen dead with its last hit credited to the
// bot's character (LastHitByID equal to its NetID).
//
// Look input becomes degrees through the character's FPSController sensitivities when it has one
// (15 degrees per unit of axis otherwise) and the "Mouse X"/"Mouse Y" axes' units per pixel.
//
// The end. With `endAfterScript` the bot asks the runtime to quit `endDelay` seconds after the
// script's end (its last command or `end`), and also when no character has appeared within
// `characterWaitLimit` seconds of its first frame. Without it the program's own limits end the run
// and the bot stands still after the script. The summary is printed on standard output when the
// runtime shuts down (before its scenes go), when `printSummary`.
#pragma once

#include "game/bot/bot_script.h"
#include "game/bot/bot_summary.h"
#include "runtime/core/core.h"
#include "runtime/input/input.h"

#include <memory>
#include <vector>

namespace morkel {

class CharacterSystem;

struct BotOptions {
  bool endAfterScript = true;
  double endDelay = 1;               // seconds between the script's end and the quit
  double characterWaitLimit = 120;   // seconds of game time
  double turnRate = 180;             // degrees a second for turn and look
  bool printSummary = true;
};

class BotRunner : public Facility {
 public:
  explicit BotRunner(Runtime& runtime);
  ~BotRunner() override;

  // Starts playing `script`: installs the bot as the runtime's input back-end. `inner` (may be null)
  // is a back-end polled first every frame, so a window's own input (and its close button) keeps
  // working; the bot's keys are written only when they change, so a real keyboard is not fought.
  // Called once.
  void Run(BotScript script, BotOptions options, std::unique_ptr<InputBackend> inner);

  bool ClockStarted() const { return clockStarted_; }
  bool ScriptDone() const { return scriptDone_; }
  // What the run achieved so far (the character is read afresh when it still exists).
  BotSummary Summary();

  // The back-end's frame (see InputBackend::Poll).
  void Poll(Input& input, double time);

 private:
  struct Snapshot {
    Vec3 position{0, 0, 0};
    float heading = 0;  // degrees, right of +Z positive
    bool seated = false;  // in a vehicle's seat
    int health = 0, healthMax = 0;
    bool hasNeeds = false;
    int food = 0, foodMax = 0, water = 0, waterMax = 0;
    std::vector<ItemCount> items;
    Ref<Component> held;     // the first-person view in the hands
    int heldRounds = 0;      // a weapon view's rounds loaded
    std::string heldFoodID;  // the item an eating view uses up
    std::string heldFoodName;
  };

  static constexpr double kAimTolerance = 0.5;   // degrees
  static constexpr double kAimEnemyLimit = 3;    // seconds
  static constexpr double kTeamWait = 5;         // seconds

  static CharacterSystem* PlayingCharacter();
  // aim enemy's mouse movement this frame; true once on target (or with nothing to aim at).
  // `players`: aim player's targets instead of aim enemy's.
  bool AimAtEnemy(Input& input, double frameTime, CharacterSystem* character, bool players = false);
  // One frame of team A|B; teamDone_ once the click is over (or the buttons never showed).
  std::vector<KeyCode> PlayTeam(Input& input, const BotCommand& command, double time);
  // Counts the kills of `character` not counted yet.
  void CountKills(const CharacterSystem& character);
  static Snapshot Observe(CharacterSystem& character);
  void Track(CharacterSystem* character);
  // Moves on past the commands finished by `time`.
  void Advance(double time);
  // The keys the current command wants held this frame; adds its mouse movement to `input`.
  std::vector<KeyCode> Play(Input& input, double time, double frameTime, CharacterSystem* character);
  void HoldOnly(Input& input, const std::vector<KeyCode>& wanted);
  void FinishScript(double time);
  // One frame of craft NAME (bot_runner_craft.cpp): the keys it wants held; handsDone_ once it is over.
  std::vector<KeyCode> PlayCraft(const BotCommand& command, double time);
  // put NAME COUNT, all in one frame.
  void PlayPut(const BotCommand& command);
  // Moves the pointer onto the HUD's cell of the item (a warning when no open grid shows it).
  void PlayPoint(const BotCommand& command, Input& input);
  // One frame of place NAME (bot_runner_place.cpp): the keys it wants held; handsDone_ once it is over.
  std::vector<KeyCode> PlayPlace(const BotCommand& command, Input& input);
  // A craft that cannot go on: says why and closes the panel.
  void FailCraft(const BotCommand& command, const std::string& reason);
  // Follows the box the character has open: what a cooker makes while it is open.
  void TrackBox(CharacterSystem& character);
  // " (at x, y, z, heading h)" of the character last seen, for the log; empty before one is seen.
  std::string WhereText() const;

  Runtime& runtime_;
  Runtime::HookId shutdownHook_ = 0;
  bool running_ = false;
  BotScript script_;
  BotOptions options_;
  std::unique_ptr<InputBackend> inner_;

  bool polled_ = false;
  double firstPollTime_ = 0;
  bool clockStarted_ = false;
  double startTime_ = 0;
  bool scriptDone_ = false;
  double doneTime_ = 0;
  bool quitAsked_ = false;

  size_t index_ = 0;            // the current command
  bool commandBegun_ = false;
  double commandStart_ = 0;
  bool pressed_ = false;        // a press command went down (aim: its first press)
  bool aimEnded_ = false;       // aim: the second press went down
  double degreesLeft_ = 0;      // turn and look
  int notchesLeft_ = 0;         // wheel
  std::vector<KeyCode> held_;   // keys the bot holds down

  Ref<CharacterSystem> tracked_;
  Snapshot start_;
  Snapshot last_;
  double distance_ = 0;
  double driven_ = 0;  // metres ridden in a vehicle
  int roundsFired_ = 0;
  std::vector<ItemCount> eaten_;

  // craft and put
  enum class CraftStep { Open, WaitOpen, Select, Confirm, Crafting, Close, Closing };
  bool handsDone_ = false;  // the craft or put command is over
  CraftStep craftStep_ = CraftStep::Open;
  double stepStart_ = 0;
  int stepFrames_ = 0;      // frames spent in the current step
  int32_t resultBefore_ = 0;
  std::vector<ItemCount> crafted_;
  std::vector<ItemCount> consumed_;  // ingredients the completed crafts took
  std::vector<ItemCount> put_;
  Ref<Component> box_;               // the open box's inventory, as last seen
  std::vector<ItemCount> boxStart_;  // its contents when it was opened
  std::vector<ItemCount> boxPut_;    // units put into it since
  std::vector<ItemCount> boxMade_;   // what its cooker made since
  std::vector<ItemCount> cooked_;    // what cookers made, boxes closed before the current one
  bool aimedAtEnemy_ = false;            // aim enemy: on target
  bool teamDone_ = false;                // team: the click is over
  std::vector<Ref<CharacterSystem>> killsCounted_;
  std::vector<ItemCount> kills_;
};

// Starts a bot playing `script` on `runtime` (BotRunner::Run), with a window's input back-end, when
// one is installed, polled under it.
BotRunner& StartBot(Runtime& runtime, BotScript script, BotOptions options);

}  // namespace morkel
