// bot_runner.cpp: the bot's frame: waiting for the character, stepping through the script, turning
// commands into keys and mouse movement, and keeping the numbers of the summary.
#include "game/bot/bot_runner.h"

#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/core/morkel.h"
#include "game/items/apply_food.h"
#include "game/items/fps_item_using.h"
#include "game/network/death_match_mod.h"
#include "game/network/player_manager.h"
#include "game/vehicles/character_driver.h"
#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace morkel {

namespace {

// The death-match's team buttons are offered on this machine.
bool TeamChoiceOffered() {
  DeathMatchMod* mode = FindObjectOfType<DeathMatchMod>();
  return mode && mode->OffersTeams();
}

using Kind = BotCommand::Kind;

// Frame times summed from a fixed step fall a little short of the seconds they add up to.
constexpr double kTimeTolerance = 1e-6;
// A step longer than this between two frames is a teleport (a respawn, a placing), not a walk.
constexpr double kTeleportStep = 5;
// The look speed without an FPSController: degrees per unit of the look axes.
constexpr float kDefaultSensitivity = 15;

// Units of axis `name` per pixel of mouse movement.
float AxisUnitsPerPixel(std::string_view name) {
  for (const AxisBinding& binding : kAxisBindings)
    if (binding.name == name) return binding.scale;
  // An unknown name stops a debug build; otherwise 1 is returned, which keeps the callers'
  // division by this value valid.
  assert(false && "a mouse axis");
  return 1;
}

// Degrees of yaw (x) and pitch (y) per unit of look axis for `character`.
Vec2 LookSensitivity(CharacterSystem* character) {
  // Callers divide by both values, so a controller with either one at zero or below is passed over
  // for the default.
  if (character)
    if (FPSController* controller = character->GetComponent<FPSController>())
      if (controller->sensitivityX > 0 && controller->sensitivityY > 0)
        return Vec2(controller->sensitivityX, controller->sensitivityY);
  return Vec2(kDefaultSensitivity, kDefaultSensitivity);
}

// Advance chooses its test for the end of a command by these groups, so a kind belongs in one of
// them at most. This group ends when handsDone_ is set.
bool IsHands(Kind kind) {
  return kind == Kind::Craft || kind == Kind::Put || kind == Kind::Point || kind == Kind::Place;
}

// A kind listed here needs a key in PressKey as well, since the end of Play passes it there.
bool IsPress(Kind kind) {
  return kind == Kind::Jump || kind == Kind::Interact || kind == Kind::Crouch || kind == Kind::View ||
         kind == Kind::Reload || kind == Kind::Inventory || kind == Kind::Use || kind == Kind::Equip ||
         kind == Kind::Drop || kind == Kind::Scores;
}

// These end by their seconds alone. Aim has seconds too but is not listed, because it still has to
// press its key a second time when they are over.
bool IsTimed(Kind kind) {
  return kind == Kind::Wait || kind == Kind::Walk || kind == Kind::Sprint || kind == Kind::Fire || kind == Kind::Drive;
}

KeyCode PressKey(const BotCommand& command) {
  switch (command.kind) {
    case Kind::Jump: return KeyCode::Space;
    case Kind::Interact: return KeyCode::F;
    case Kind::Crouch: return KeyCode::C;
    case Kind::View: return KeyCode::V;
    case Kind::Reload: return KeyCode::R;
    case Kind::Inventory: return KeyCode::E;
    case Kind::Use: return KeyCode::Mouse0;
    case Kind::Drop: return KeyCode::G;
    case Kind::Scores: return KeyCode::Tab;
    case Kind::Equip:
      assert(command.hotKey >= 1 && command.hotKey <= 9);
      // Hot key 3 becomes Alpha0 + 3, which relies on the digit keys having consecutive codes.
      return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::Alpha0) + command.hotKey);
    default: assert(false && "a press command"); return KeyCode::None;
  }
}

KeyCode WalkKey(BotCommand::Direction direction) {
  switch (direction) {
    case BotCommand::Direction::Forward: return KeyCode::W;
    case BotCommand::Direction::Back: return KeyCode::S;
    case BotCommand::Direction::Left: return KeyCode::A;
    case BotCommand::Direction::Right: return KeyCode::D;
  }
  return KeyCode::W;
}

// Seconds for log lines: the shortest text that reads back ("0.5", "20.016666666666666").
std::string SecondsText(double seconds) {
  // The shortest text of a double takes at most 24 characters, so the buffer is large enough.
  // to_chars writes no terminating zero, hence the string is built from the end pointer.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  assert(error == std::errc());
  return std::string(buffer, end);
}

bool Holds(const std::vector<KeyCode>& keys, KeyCode key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The units of item `id` in `items`.
int64_t UnitsOf(const std::vector<ItemCount>& items, const std::string& id) {
  int64_t units = 0;
  // One item may fill several slots, so all matching entries are added up.
  for (const ItemCount& item : items) units += item.id == id ? item.count : 0;
  return units;
}

// Walking distance: over the ground, so jumps and slopes count only by what they cover.
double GroundDistance(Vec3 a, Vec3 b) { return std::hypot(double{b.x} - a.x, double{b.z} - a.z); }

// The runtime's input back-end while a bot plays; the bot itself is the runtime's facility.
class BotInput : public InputBackend {
 public:
  explicit BotInput(Runtime& runtime) : runtime_(runtime) {}
  void Poll(Input& input, double time) override {
    // The bot is looked up at each poll instead of being kept, so a poll without a bot service
    // does nothing.
    if (BotRunner* bot = runtime_.FindService<BotRunner>()) bot->Poll(input, time);
  }

 private:
  Runtime& runtime_;
};

}  // namespace

BotRunner::BotRunner(Runtime& runtime) : runtime_(runtime) {}

BotRunner::~BotRunner() {
  // The hook captures this object, so it has to be gone before the object is.
  if (shutdownHook_) runtime_.RemovePhaseHook(shutdownHook_);
}

// Takes over the runtime's input: BotInput becomes the back-end and leads each poll back to Poll,
// which serves the inner back-end from there. The inner one may be null. The script and the inner
// back-end are moved in, so the bot owns both.
void BotRunner::Run(BotScript script, BotOptions options, std::unique_ptr<InputBackend> inner) {
  assert(!running_ && "a bot runs once");
  running_ = true;
  script_ = std::move(script);
  options_ = options;
  inner_ = std::move(inner);
  runtime_.GetInput().SetBackend(std::make_unique<BotInput>(runtime_));
  if (options_.printSummary)
    shutdownHook_ = runtime_.AddPhaseHook(FramePhase::Shutdown, [this] {
      const std::string text = FormatBotSummary(Summary());
      std::fputs(text.c_str(), stdout);
      std::fflush(stdout);
    });
}

CharacterSystem* BotRunner::PlayingCharacter() {
  PlayerManager* players = Morkel::playerManager();
  return players ? players->PlayingCharacter.Get() : nullptr;
}

BotRunner::Snapshot BotRunner::Observe(CharacterSystem& character) {
  Snapshot snapshot;
  snapshot.position = character.GetTransform().Position();
  const Vec3 forward = character.GetTransform().Forward();
  // The heading is 0 along +z and 90 along +x, in the range -180 to 180.
  snapshot.heading = std::atan2(forward.x, forward.z) * kRad2Deg;
  if (CharacterDriver* driver = character.GetComponent<CharacterDriver>()) snapshot.seated = bool(driver->DrivingSeat);
  snapshot.health = character.HP;
  snapshot.healthMax = character.HPmax;
  if (CharacterLiving* living = character.GetComponent<CharacterLiving>()) {
    snapshot.hasNeeds = true;
    snapshot.food = living->Hungry;
    snapshot.foodMax = living->HungryMax;
    snapshot.water = living->Water;
    snapshot.waterMax = living->WaterMax;
  }
  CharacterInventory* inventory = character.inventory.Get();
  if (!inventory) inventory = character.GetComponent<CharacterInventory>();
  if (!inventory) return snapshot;
  // An item without an ItemID goes by its name. The held food below follows the same rule, because
  // Track looks its id up among these entries.
  for (const ItemCollector& slot : inventory->Items)
    if (const ItemData* item = slot.Item.Get())
      snapshot.items.push_back({item->ItemID.empty() ? item->ItemName : item->ItemID, item->ItemName, slot.Num});
  FPSItemEquipment* held = inventory->FPSEquipment.Get();
  snapshot.held = held;
  if (auto* weapon = dynamic_cast<FPSWeaponEquipment*>(held)) snapshot.heldRounds = weapon->Ammo;
  if (auto* user = dynamic_cast<FPSItemUsing*>(held)) {
    const ItemData* food = user->ItemUsed.Get();
    GameObject* effect = user->Item.Get();
    // Only an item whose effect carries ApplyFood fills heldFoodID; for other usable items it
    // stays empty and Track counts nothing as eaten.
    if (food && effect && effect->GetComponent<ApplyFood>()) {
      snapshot.heldFoodID = food->ItemID.empty() ? food->ItemName : food->ItemID;
      snapshot.heldFoodName = food->ItemName;
    }
  }
  return snapshot;
}

// Counts by comparing a new snapshot with the previous one. The first snapshot of a character,
// including a new one after a change, only becomes the base for the next, so no distance, shot or
// meal is read out of the change itself. A second call in the same frame finds no difference and
// adds nothing.
void BotRunner::Track(CharacterSystem* character) {
  if (!character) return;
  Snapshot now = Observe(*character);
  if (tracked_ == character) {
    const double step = GroundDistance(last_.position, now.position);
    // Seated, the character rides: that distance is driven, not walked.
    if (step <= kTeleportStep) (now.seated && last_.seated ? driven_ : distance_) += step;
    // Going from 30 rounds to 27 adds 3, while a reload raises the number and adds nothing. The
    // held object has to be the same, since two weapons differ in rounds without a shot.
    if (now.held && now.held == last_.held && now.heldRounds < last_.heldRounds)
      roundsFired_ += last_.heldRounds - now.heldRounds;
    // The last unit eaten takes the view with it, so the count is compared whatever is held now.
    if (!last_.heldFoodID.empty()) {
      const int64_t gone = UnitsOf(last_.items, last_.heldFoodID) - UnitsOf(now.items, last_.heldFoodID);
      if (gone > 0) {
        auto entry = std::find_if(eaten_.begin(), eaten_.end(),
                                  [&](const ItemCount& item) { return item.id == last_.heldFoodID; });
        // insert may move the list's storage, so the iterator it returns replaces the old one.
        if (entry == eaten_.end()) entry = eaten_.insert(eaten_.end(), {last_.heldFoodID, last_.heldFoodName, 0});
        entry->count += static_cast<int32_t>(gone);
      }
    }
  }
  tracked_ = character;
  // The new snapshot is moved away here and must not be read below.
  last_ = std::move(now);
  TrackBox(*character);
  CountKills(*character);
}

void BotRunner::CountKills(const CharacterSystem& character) {
  // Characters of no player share NetID -1, so with that id LastHitByID could not tell whose kill
  // it was.
  if (character.NetID == -1) return;
  Runtime* runtime = character.GetGameObject().GetRuntime();
  for (CharacterSystem* other : runtime->FindObjectsOfType<CharacterSystem>()) {
    // What counts is a dead character of no player whose last hit came from this one. Its body may
    // lie there for many frames and is found again by each call, which is why killsCounted_
    // remembers it.
    if (other->NetID != -1 || other->IsAlive || other->LastHitByID != character.NetID) continue;
    const bool counted = std::any_of(killsCounted_.begin(), killsCounted_.end(),
                                     [other](const Ref<CharacterSystem>& seen) { return seen == other; });
    if (counted) continue;
    // Entries of bodies destroyed since go first, so the list holds only the dead still in the world.
    std::erase_if(killsCounted_, [](const Ref<CharacterSystem>& seen) { return !seen; });
    killsCounted_.emplace_back(other);
    const std::string& name = other->GetGameObject().Name();
    // Kills are grouped by object name, so enemies with the same name share one entry.
    auto entry = std::find_if(kills_.begin(), kills_.end(), [&](const ItemCount& kill) { return kill.id == name; });
    if (entry == kills_.end()) entry = kills_.insert(kills_.end(), {name, name, 0});
    ++entry->count;
  }
}

BotSummary BotRunner::Summary() {
  BotSummary summary;
  if (!clockStarted_) return summary;
  // Takes in what has changed since the last poll; without a character the last snapshot stands.
  if (CharacterSystem* character = PlayingCharacter()) Track(character);
  summary.hadCharacter = true;
  summary.secondsPlayed = std::max(0.0, runtime_.GetClock().time - startTime_);
  summary.position = last_.position;
  summary.distanceWalked = distance_;
  summary.distanceDriven = driven_;
  summary.health = last_.health;
  summary.healthMax = last_.healthMax;
  summary.hasNeeds = last_.hasNeeds;
  summary.food = last_.food;
  summary.foodMax = last_.foodMax;
  summary.water = last_.water;
  summary.waterMax = last_.waterMax;
  // What was eaten came in first: it counts as picked up (but for what the start already held).
  // So did what was put away and what crafts used up; what crafts made did not.
  std::vector<ItemCount> cameIn = last_.items;
  // Starting with 2 apples, finding 3 and eating 1 leaves 4 in the inventory: 4 + 1 came in, 2
  // were there before, so 3 were picked up. A crafted item still held stands on both sides and
  // cancels out.
  for (const auto* list : {&eaten_, &put_, &consumed_}) cameIn.insert(cameIn.end(), list->begin(), list->end());
  std::vector<ItemCount> held = start_.items;
  held.insert(held.end(), crafted_.begin(), crafted_.end());
  summary.itemsPickedUp = ItemsGained(held, cameIn);
  summary.roundsFired = roundsFired_;
  summary.eaten = eaten_;
  summary.crafted = crafted_;
  summary.put = put_;
  summary.cooked = cooked_;
  // The entries are added to the summary's copy. Adding them to cooked_ itself would count them
  // again at the next call.
  for (const ItemCount& item : boxMade_) AddItemCount(summary.cooked, item);
  summary.kills = kills_;
  return summary;
}

// One poll runs in a fixed order: the inner back-end, then tracking, then Advance, then Play,
// whose keys go to HoldOnly. Advance has to come before Play, because Play reads the command at
// index_ without a bounds check and relies on Advance having either left an unfinished command
// there or set scriptDone_.
void BotRunner::Poll(Input& input, double time) {
  if (inner_) inner_->Poll(input, time);
  const double frameTime = runtime_.GetClock().deltaTime;  // the frame being started
  if (!polled_) firstPollTime_ = time;
  polled_ = true;

  CharacterSystem* character = PlayingCharacter();
  if (!clockStarted_) {
    if (!character && !TeamChoiceOffered()) {
      // The limit holds only for runs that end with their script; others go on waiting. quitAsked_
      // keeps later polls from asking again.
      if (options_.endAfterScript && !quitAsked_ && time - firstPollTime_ >= options_.characterWaitLimit) {
        LogWarning("bot: no playing character after " + SecondsText(options_.characterWaitLimit) + " s; ending");
        quitAsked_ = true;
        runtime_.Quit();
      }
      return;
    }
    clockStarted_ = true;
    // The script's time starts here, so the wait for a character is not part of the seconds
    // played.
    startTime_ = time;
    if (character) {
      Track(character);
      start_ = last_;
      LogInfo("bot: the playing character is here; starting the script");
    } else {
      LogInfo("bot: the team buttons are offered; starting the script");
    }
  } else {
    // A clock started by the team buttons takes the start from the first character.
    if (character && !tracked_) {
      Track(character);
      start_ = last_;
    }
    // With no character this leaves the last snapshot as it was, so the summary can still report
    // the last known state.
    Track(character);
  }

  if (!scriptDone_) Advance(time);
  // After the script the empty list lets go of the keys still held.
  HoldOnly(input, scriptDone_ ? std::vector<KeyCode>{} : Play(input, time, frameTime, character));

  if (scriptDone_ && options_.endAfterScript && !quitAsked_ && time >= doneTime_ + options_.endDelay - kTimeTolerance) {
    LogInfo("bot: ending the run");
    quitAsked_ = true;
    runtime_.Quit();
  }
}

// Ends finished commands and begins the next, several in one frame if they have nothing to do: a
// wait of 0 s or a turn of 0 degrees is over in the frame it begins. It returns at the first
// unfinished command, which Play then carries out. A command starts at the time of the frame that
// ended the one before it, so an overrun is not made up.
void BotRunner::Advance(double time) {
  while (index_ < script_.commands.size()) {
    const BotCommand& command = script_.commands[index_];
    if (!commandBegun_) {
      commandBegun_ = true;
      commandStart_ = time;
      // The progress of all kinds of command is reset together here. A new kind with progress of
      // its own needs its reset here too, or it starts with what the previous command left.
      pressed_ = false;
      aimEnded_ = false;
      // Only the amount is counted down; Play takes the direction from the sign in the command.
      degreesLeft_ = std::abs(command.degrees);
      notchesLeft_ = std::abs(command.notches);
      handsDone_ = false;
      craftStep_ = CraftStep::Open;
      stepFrames_ = 0;
      aimedAtEnemy_ = false;
      teamDone_ = false;
      LogInfo("bot: " + BotCommandText(command) + WhereText());
      // This leaves the loop, not just the test, so commands after an End are not run.
      if (command.kind == Kind::End) break;
    }
    bool finished = false;
    if (IsTimed(command.kind)) finished = time - commandStart_ >= command.seconds - kTimeTolerance;
    else if (IsPress(command.kind)) finished = pressed_;
    else if (command.kind == Kind::Aim) finished = aimEnded_;
    else if (command.kind == Kind::Wheel) finished = notchesLeft_ <= 0;
    else if (IsHands(command.kind)) finished = handsDone_;
    else if (command.kind == Kind::AimEnemy || command.kind == Kind::AimPlayer)
      finished = aimedAtEnemy_ || time - commandStart_ >= kAimEnemyLimit - kTimeTolerance;
    else if (command.kind == Kind::Team) finished = teamDone_;
    else finished = degreesLeft_ <= 0;
    if (!finished) return;
    ++index_;
    commandBegun_ = false;
  }
  FinishScript(time);
}

std::string BotRunner::WhereText() const {
  // Before the first snapshot there is no position to report.
  if (!tracked_) return "";
  char text[96];
  std::snprintf(text, sizeof text, " (at %.2f, %.2f, %.2f, heading %.1f)", last_.position.x, last_.position.y,
                last_.position.z, last_.heading);
  return text;
}

void BotRunner::FinishScript(double time) {
  scriptDone_ = true;
  doneTime_ = time;
  LogInfo("bot: script done after " + SecondsText(time - startTime_) + " s");
}

// Returns the keys that have to be down in this frame; HoldOnly releases the others. Mouse
// movement and the wheel go straight into the input instead.
std::vector<KeyCode> BotRunner::Play(Input& input, double time, double frameTime, CharacterSystem* character) {
  const BotCommand& command = script_.commands[index_];
  switch (command.kind) {
    case Kind::Aim: {
      // The aim input toggles: one press starts aiming, a second one after the seconds ends it.
      const bool due = pressed_ && time - commandStart_ >= command.seconds - kTimeTolerance;
      // An aim of 2 s presses the button in its first free frame and sets pressed_, returns no
      // keys while the time runs, then presses again and sets aimEnded_, which lets Advance move
      // on at the next poll. A button still down has to come up first, or the game would see no
      // new press.
      if ((pressed_ && !due) || Holds(held_, KeyCode::Mouse1)) return {};
      (pressed_ ? aimEnded_ : pressed_) = true;
      return {KeyCode::Mouse1};
    }
    case Kind::Walk: return {WalkKey(command.direction)};
    case Kind::Sprint: return {KeyCode::W, KeyCode::LeftShift};
    case Kind::Drive:
      if (command.direction == BotCommand::Direction::Left) return {KeyCode::W, KeyCode::A};
      if (command.direction == BotCommand::Direction::Right) return {KeyCode::W, KeyCode::D};
      return {KeyCode::W};
    case Kind::Fire: return {KeyCode::Mouse0};
    case Kind::Turn:
    case Kind::Look: {
      // At 90 degrees a second and frames of 0.02 s, a turn of 5 degrees goes 1.8, 1.8 and then
      // the remaining 1.4, so it does not overshoot.
      const double degrees = std::min(degreesLeft_, options_.turnRate * frameTime);
      degreesLeft_ -= degrees;
      const double sign = command.degrees < 0 ? -1 : 1;
      // Degrees are turned back into pixels by undoing each factor. At sensitivity 15, 1.5 degrees
      // are 0.1 axis units; at 0.05 units per pixel and mouse sensitivity 1 that makes 2 pixels.
      const Vec2 sensitivity = LookSensitivity(character);
      if (command.kind == Kind::Turn)
        input.AddMouseDelta(
            Vec2(sign * degrees / sensitivity.x / (AxisUnitsPerPixel("Mouse X") * input.MouseSensitivity()), 0));
      else
        input.AddMouseDelta(
            Vec2(0, sign * degrees / sensitivity.y / (AxisUnitsPerPixel("Mouse Y") * input.MouseSensitivity())));
      return {};
    }
    case Kind::AimEnemy:
      aimedAtEnemy_ = AimAtEnemy(input, frameTime, character);
      return {};
    case Kind::AimPlayer:
      aimedAtEnemy_ = AimAtEnemy(input, frameTime, character, true);
      return {};
    case Kind::Team: return PlayTeam(input, command, time);
    case Kind::Wheel:
      // One notch a frame: the controls read the frame's wheel as one step whatever its size.
      --notchesLeft_;
      input.AddScroll(command.notches < 0 ? -1.0f : 1.0f);
      return {};
    case Kind::Craft: return PlayCraft(command, time);
    case Kind::Put:
      PlayPut(command);
      return {};
    case Kind::Point:
      PlayPoint(command, input);
      return {};
    case Kind::Place: return PlayPlace(command, input);
    case Kind::Wait:
    case Kind::End: return {};
    default: break;
  }
  assert(IsPress(command.kind));
  const KeyCode key = PressKey(command);
  // Still down from the previous command: up for one frame, so that this press is seen as one.
  if (Holds(held_, key)) return {};
  // The key stays down for this frame; Advance ends the command at the next poll.
  pressed_ = true;
  return {key};
}

// Turns the view one step towards the nearest living target and returns true once the command is
// over: on target, or with nothing to aim at. The target is chosen anew in each frame, so it may
// change on the way; Advance gives up after kAimEnemyLimit.
bool BotRunner::AimAtEnemy(Input& input, double frameTime, CharacterSystem* character, bool players) {
  if (!character) return true;
  // Where shots leave from and go: the ray pointer, else the camera, else the character's own front.
  const Transform* view = &character->GetTransform();
  if (auto* camera = character->GetComponentInChildren<FPSCamera>()) {
    if (GameObject* pointer = camera->RayPointer.Get()) view = &pointer->GetTransform();
    else if (Camera* eye = camera->MainCamera.Get()) view = &eye->GetTransform();
  }
  const Vec3 origin = view->Position();
  CharacterSystem* nearest = nullptr;
  float best = kInfinity;
  for (CharacterSystem* other : character->GetGameObject().GetRuntime()->FindObjectsOfType<CharacterSystem>()) {
    if (other == character || !other->IsAlive) continue;
    if (!players && other->NetID != -1) continue;
    // With Team 0 the character has no team mates, so all other living players are targets;
    // otherwise its own team is left out.
    if (players && (other->NetID == -1 || (character->Team != 0 && other->Team == character->Team))) continue;
    const float distance = Distance(other->GetTransform().Position(), origin);
    if (distance < best) {
      best = distance;
      nearest = other;
    }
  }
  if (!nearest) {
    if (!aimedAtEnemy_) LogInfo(players ? "bot: no player to aim at" : "bot: no enemy to aim at");
    return true;
  }
  // One unit above the position stands in for the middle of the body when there is no capsule to
  // give its centre.
  Vec3 middle = nearest->GetTransform().Position() + Vector3::up;
  if (auto* capsule = nearest->GetComponent<CharacterController>()) middle = nearest->GetTransform().TransformPoint(capsule->Center());
  const Vec3 wanted = Normalized(middle - origin);
  const Vec3 forward = view->Forward();
  const double headingNow = std::atan2(forward.x, forward.z) * kRad2Deg;
  const double headingWanted = std::atan2(wanted.x, wanted.z) * kRad2Deg;
  // Takes the shorter way round: from 170 to -170 degrees the plain difference is -340, which
  // becomes 20.
  const double yaw = std::remainder(headingWanted - headingNow, 360.0);
  // For a unit vector the arcsine of y is its elevation, so y = 0.5 means 30 degrees. Rounding can
  // push y just past 1, where the arcsine is not a number, hence the clamps.
  const double pitch = (std::asin(Clamp(wanted.y, -1.0f, 1.0f)) - std::asin(Clamp(forward.y, -1.0f, 1.0f))) * kRad2Deg;
  if (std::abs(yaw) <= kAimTolerance && std::abs(pitch) <= kAimTolerance) return true;
  const double step = options_.turnRate * frameTime;
  const Vec2 sensitivity = LookSensitivity(character);
  input.AddMouseDelta(Vec2(std::clamp(yaw, -step, step) / sensitivity.x / AxisUnitsPerPixel("Mouse X"),
                           std::clamp(pitch, -step, step) / sensitivity.y / AxisUnitsPerPixel("Mouse Y")));
  // The movement just added shows in the view later, so the next frame measures again before the
  // aim counts as reached.
  return false;
}

// Sends only the differences. Going from a forward walk to a sprint presses LeftShift and leaves W
// alone, so W is not seen as pressed anew.
void BotRunner::HoldOnly(Input& input, const std::vector<KeyCode>& wanted) {
  for (KeyCode key : held_)
    if (!Holds(wanted, key)) input.SetKey(key, false);
  for (KeyCode key : wanted)
    if (!Holds(held_, key)) input.SetKey(key, true);
  held_ = wanted;
}

BotRunner& StartBot(Runtime& runtime, BotScript script, BotOptions options) {
  std::unique_ptr<InputBackend> window;
  InputBackend* current = runtime.GetInput().Backend();
  // The maker has to be fetched while the old back-end still exists. Without a back-end, or
  // without a maker, window stays null and Poll runs on the bot's input alone.
  if (auto remake = current ? current->Remaker() : nullptr) {
    // The old back-end goes first: it stops the window's text input when it is destroyed.
    runtime.GetInput().SetBackend(nullptr);
    window = remake();
  }
  BotRunner& bot = runtime.Service<BotRunner>();
  bot.Run(std::move(script), options, std::move(window));
  return bot;
}

}  // namespace morkel
