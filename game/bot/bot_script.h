// bot_script.h: the text form of a bot's play: a list of commands run one after another, each
// turned into the keys, buttons and mouse movement a person would give.
//
// One command per line; blank lines are skipped, '#' starts a comment (at the start of a line or
// after a blank). Seconds are game time and never negative; degrees may be any finite number.
//
//   wait SECONDS                          press nothing
//   walk SECONDS [forward|back|left|right]   hold W, S, A or D (forward when no direction is given)
//   sprint SECONDS                        hold W and left Shift
//   drive SECONDS [left|right]            hold W, with A or D to steer (seated: throttle and steering)
//   turn DEGREES                          turn the view, right positive (mouse movement)
//   look DEGREES                          tilt the view, up positive (mouse movement)
//   jump | interact | crouch | view | reload | inventory
//                                         press Space, F, C, V, R or E for one frame
//   fire SECONDS                          hold the left mouse button
//   use                                   press the left mouse button for one frame (one shot, one bite)
//   aim SECONDS                           press the right mouse button to aim, keep aiming for SECONDS,
//                                         then press it again to stop
//   aim enemy                             turn the view (mouse movement) onto the nearest living character
//                                         of no player (a zombie, an animal); nothing when there is none
//   equip N                               press the hot key N (1 to 9): the item of shortcut N-1 into the hands
//   wheel N                               turn the mouse wheel N notches (a whole number from -100 to 100),
//                                         one a frame: each takes the next item that can be held into the
//                                         hands, negative ones the previous (the list goes round)
//   drop                                  press G: drop the item in the hands
//   craft NAME                            Q opens the crafting panel, the recipe making NAME is tapped,
//                                         then its craft button; the bot waits for the craft to end and
//                                         Q closes the panel again
//   put NAME COUNT                        moves COUNT units (a whole number from 1 to 10000) of the item
//                                         NAME from the inventory into the open box or cooker, as
//                                         dropping them on its grid does
//   point NAME                            rests the pointer near the lower edge of the HUD's cell showing
//                                         the item NAME (in the inventory or an open box): its details show
//   aim player                            as aim enemy, onto the nearest living character of another
//                                         player of another team (of any team when the bot's has none)
//   scores                                press Tab for one frame (the scoreboard opens or closes)
//   team A|B                              press the death-match's team button A or B (the mouse moves
//                                         onto it, then clicks); waits up to 5 s for the buttons to show
//   place NAME                            the item NAME into the hands (the mouse wheel, one notch at a
//                                         time), then, once its preview stands on a place it may go,
//                                         one press of the left mouse button places it
//   end                                   stop here; the lines after it are read but not played
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

struct BotCommand {
  enum class Kind {
    Wait, Walk, Sprint, Turn, Look, Jump, Interact, Crouch, View, Reload, Inventory, Fire, Use, Aim, Equip, Wheel, Drop,
    Craft, Put, Drive, End, Point,
    AimEnemy, Team, AimPlayer, Scores, Place
  };
  enum class Direction { Forward, Back, Left, Right };

  Kind kind = Kind::Wait;
  double seconds = 0;  // Wait, Walk, Sprint, Fire, Aim, Drive
  double degrees = 0;  // Turn, Look
  Direction direction = Direction::Forward;  // Walk; Drive: Forward (straight), Left or Right
  int hotKey = 0;      // Equip: 1 to 9
  int notches = 0;     // Wheel: away from the user positive
  std::string item{};  // Craft, Put, Point, Place: an item's name as players see it ("Wooden Wall")
  int count = 0;       // Put: 1 to kMaxPutUnits
  int team = 0;        // Team: 0 for A, 1 for B
  int line = 0;        // the script line it came from (1-based)

  bool operator==(const BotCommand&) const = default;
};

// The most units one put command moves.
constexpr int kMaxPutUnits = 10000;

struct BotScript {
  std::vector<BotCommand> commands;  // in order, `end` included
};

// Parses a script. A bad line gives none, with "line <n>: <reason>" in *error (when not null).
std::optional<BotScript> ParseBotScript(std::string_view text, std::string* error);
// Reads and parses a file; *error then starts with the path ("<path>: line <n>: <reason>", or
// "cannot open <path>").
std::optional<BotScript> ParseBotScriptFile(const std::string& path, std::string* error);

// A command in its script form, the one the log shows: "walk 2 forward", "turn -90", "jump".
// Parsing the text gives the command back (but for its line number).
std::string BotCommandText(const BotCommand& command);

}  // namespace morkel
