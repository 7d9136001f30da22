// bot_script.cpp: reading and writing the bot's script text.
#include "game/bot/bot_script.h"

#include "runtime/core/script_text.h"
#include "runtime/core/templates.h"

#include <array>
#include <cassert>

namespace morkel {

namespace {

using Kind = BotCommand::Kind;
using Direction = BotCommand::Direction;
using namespace script_text;

// How each command reads: its word and the number it takes.
enum class Argument { None, Seconds, Degrees, HotKey, Notches, Name, NameCount, TeamLetter };

// One row of the table read in both directions: ParseCommand finds it by word to read a line,
// FormOf finds it by kind to print a command. Both then branch on the argument, so reading and
// printing follow the same row.
struct CommandForm {
  Kind kind;
  std::string_view word;
  Argument argument;
};

// Each kind needs its own row, or FormOf has nothing to return for it. The size is written out, so
// raising it without adding a row leaves an empty one at the end. The "aim enemy", "aim player"
// and "team" rows serve printing only: ParseCommand settles those commands before it searches the
// table.
constexpr std::array<CommandForm, 27> kForms{{
    {Kind::Wait, "wait", Argument::Seconds},
    {Kind::Walk, "walk", Argument::Seconds},
    {Kind::Sprint, "sprint", Argument::Seconds},
    {Kind::Turn, "turn", Argument::Degrees},
    {Kind::Look, "look", Argument::Degrees},
    {Kind::Jump, "jump", Argument::None},
    {Kind::Interact, "interact", Argument::None},
    {Kind::Crouch, "crouch", Argument::None},
    {Kind::View, "view", Argument::None},
    {Kind::Reload, "reload", Argument::None},
    {Kind::Inventory, "inventory", Argument::None},
    {Kind::Fire, "fire", Argument::Seconds},
    {Kind::Use, "use", Argument::None},
    {Kind::Aim, "aim", Argument::Seconds},
    {Kind::Equip, "equip", Argument::HotKey},
    {Kind::Wheel, "wheel", Argument::Notches},
    {Kind::Drop, "drop", Argument::None},
    {Kind::Craft, "craft", Argument::Name},
    {Kind::Put, "put", Argument::NameCount},
    {Kind::Place, "place", Argument::Name},
    {Kind::Drive, "drive", Argument::Seconds},
    {Kind::End, "end", Argument::None},
    {Kind::Point, "point", Argument::Name},
    {Kind::AimEnemy, "aim enemy", Argument::None},  // two words: read before the single-word forms
    {Kind::AimPlayer, "aim player", Argument::None},
    {Kind::Team, "team", Argument::TeamLetter},
    {Kind::Scores, "scores", Argument::None},
}};

// The index is the team number kept in BotCommand::team: 0 is A, 1 is B.
constexpr std::array<std::string_view, 2> kTeamLetters{"A", "B"};

// The most notches one wheel command turns either way.
constexpr int kMaxNotches = 100;

// The order must match BotCommand::Direction, because ParseCommand casts an index here to that
// enum and BotCommandText casts it back.
constexpr std::array<std::string_view, 4> kDirectionWords{"forward", "back", "left", "right"};

// Where asserts are compiled out, a kind without a row falls back to the first one, "wait". The
// reference points into the constant table, so it stays valid.
const CommandForm& FormOf(Kind kind) {
  for (const CommandForm& form : kForms)
    if (form.kind == kind) return form;
  assert(false && "every kind has a form");
  return kForms[0];
}

// The words from `first` to before `last`, joined by single blanks.
std::string JoinWords(const std::vector<std::string_view>& words, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last; ++i) {
    if (!text.empty()) text.append(" ");
    text.append(words[i]);
  }
  return text;
}

// craft NAME and put NAME COUNT: the name is every word but the command's (and the count).
bool ParseNamed(const std::vector<std::string_view>& words, const CommandForm& form, BotCommand& command,
                std::string& reason) {
  // Names may hold blanks, so the words are split from the ends: the first is the command and, for
  // put, the last is the count. "put Raw Meat 2" has four words, so nameEnd is 3, words 1 and 2
  // join to "Raw Meat", and "2" is the count. For craft, a trailing number is part of the name.
  const std::string word(form.word);
  const bool counted = form.argument == Argument::NameCount;
  if (words.size() < (counted ? 3u : 2u)) {
    reason = word + (counted ? " needs NAME COUNT" : " needs NAME");
    return false;
  }
  const size_t nameEnd = counted ? words.size() - 1 : words.size();
  command.item = JoinWords(words, 1, nameEnd);
  if (!counted) return true;
  double value = 0;
  if (!ParseNumber(words.back(), value)) {
    reason = "bad number \"" + std::string(words.back()) + "\"";
    return false;
  }
  // The range is tested first, so that the cast to int is only reached by values that fit. 2.5
  // casts to 2, differs from it and is refused.
  if (value < 1 || value > kMaxPutUnits || value != static_cast<int>(value)) {
    reason = "the count is a whole number from 1 to " + std::to_string(kMaxPutUnits);
    return false;
  }
  command.count = static_cast<int>(value);
  return true;
}

// One line's command from its words (at least one); false with the reason.
bool ParseCommand(const std::vector<std::string_view>& words, BotCommand& command, std::string& reason) {
  const std::string_view word = words[0];
  // Must come before the table search, which would take the "aim" row and refuse "enemy" as a bad
  // number. A longer line such as "aim enemy now" does fall through to that row, and is refused
  // there for its third word.
  if (word == "aim" && words.size() == 2 && words[1] == "enemy") {
    command.kind = Kind::AimEnemy;
    return true;
  }
  if (word == "aim" && words.size() == 2 && words[1] == "player") {
    command.kind = Kind::AimPlayer;
    return true;
  }
  // A missing letter, a wrong one and an extra word all end in the same message. The letters are
  // compared exactly, so "a" is refused.
  if (word == "team") {
    command.kind = Kind::Team;
    if (words.size() == 2 && (words[1] == kTeamLetters[0] || words[1] == kTeamLetters[1])) {
      command.team = words[1] == kTeamLetters[0] ? 0 : 1;
      return true;
    }
    reason = "team takes A or B";
    return false;
  }
  const CommandForm* form = nullptr;
  for (const CommandForm& candidate : kForms)
    if (candidate.word == word) form = &candidate;
  if (!form) {
    reason = "unknown command \"" + std::string(word) + "\"";
    return false;
  }
  command.kind = form->kind;
  // Leaves before the word limit below, which a name of several words would break.
  if (form->argument == Argument::Name || form->argument == Argument::NameCount) return ParseNamed(words, *form, command, reason);
  // The limit counts the command word itself: "jump" may have 1, "turn 90" has 2, and walk and
  // drive may add a direction as a third. words[maxWords] is then the first word too many, the one
  // the message quotes.
  size_t maxWords = form->argument == Argument::None ? 1 : 2;
  if (form->kind == Kind::Walk || form->kind == Kind::Drive) maxWords = 3;
  if (words.size() > maxWords) {
    reason = std::string(word) + (form->argument == Argument::None ? " takes nothing" : " takes too much") +
             " (\"" + std::string(words[maxWords]) + "\")";
    return false;
  }
  if (form->argument == Argument::None) return true;

  const char* unit = form->argument == Argument::Seconds ? "SECONDS"
                     : form->argument == Argument::Degrees ? "DEGREES"
                                                           : "N";
  if (words.size() < 2) {
    reason = std::string(word) + " needs " + unit;
    return false;
  }
  double value = 0;
  if (!ParseNumber(words[1], value)) {
    reason = "bad number \"" + std::string(words[1]) + "\"";
    return false;
  }
  if (form->argument == Argument::HotKey) {
    if (value < 1 || value > 9 || value != static_cast<int>(value)) {
      reason = "the hot key is a whole number from 1 to 9";
      return false;
    }
    command.hotKey = static_cast<int>(value);
  } else if (form->argument == Argument::Notches) {
    // Zero is accepted here, unlike for the hot key. The range again comes before the cast.
    if (value < -kMaxNotches || value > kMaxNotches || value != static_cast<int>(value)) {
      reason = "the notches are a whole number from -" + std::to_string(kMaxNotches) + " to " +
               std::to_string(kMaxNotches);
      return false;
    }
    command.notches = static_cast<int>(value);
  } else if (form->argument == Argument::Seconds) {
    if (value < 0) {
      reason = "seconds cannot be negative";
      return false;
    }
    // Zero seconds pass; only negative values are refused.
    command.seconds = value;
  } else {
    // Only Degrees is left here: None and the named forms have returned above, and team never
    // reaches the table. A new Argument value needs its own branch, or its number would land in
    // degrees.
    command.degrees = value;
  }
  // Only walk and drive can have three words here, thanks to the limit above. With two, the
  // direction keeps its default, Forward.
  if (words.size() == 3) {
    size_t direction = 0;
    while (direction < kDirectionWords.size() && kDirectionWords[direction] != words[2]) ++direction;
    // Tested before the general check, so that "forward", "back" and unknown words alike get the
    // steering message for drive.
    if (command.kind == Kind::Drive && direction != static_cast<size_t>(Direction::Left) &&
        direction != static_cast<size_t>(Direction::Right)) {
      reason = "unknown steering \"" + std::string(words[2]) + "\" (left or right)";
      return false;
    }
    // An index equal to the table's size means that no word matched. It must be refused before the
    // cast, since no Direction has that value.
    if (direction == kDirectionWords.size()) {
      reason = "unknown direction \"" + std::string(words[2]) + "\" (forward, back, left or right)";
      return false;
    }
    command.direction = static_cast<Direction>(direction);
  }
  return true;
}

}  // namespace

// All or nothing: the first bad line drops the commands already read. Empty text gives a script
// without commands, not a failure, and *error is left untouched on success.
std::optional<BotScript> ParseBotScript(std::string_view text, std::string* error) {
  BotScript script;
  int lineNumber = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so that the number in a message matches
    // the line in the file.
    ++lineNumber;
    const std::vector<std::string_view> words = Split(StripComment(NextLine(text)));
    if (words.empty()) continue;
    // A fresh command for each line, so no field carries over from the line before.
    BotCommand command;
    command.line = lineNumber;
    std::string reason;
    if (!ParseCommand(words, command, reason)) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return std::nullopt;
    }
    script.commands.push_back(command);
  }
  return script;
}

std::optional<BotScript> ParseBotScriptFile(const std::string& path, std::string* error) {
  std::string contents;
  if (!ReadTextFile(path, contents)) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::optional<BotScript> script = ParseBotScript(contents, error);
  // ParseBotScript has already written its reason into *error, so the path only goes in front.
  if (!script && error) *error = path + ": " + *error;
  return script;
}

// The form's argument picks the one field to print, so fields the kind doesn't use never show.
// Walk adds its direction even when the script left it out, so "walk 2" prints as "walk 2
// forward".
std::string BotCommandText(const BotCommand& command) {
  const CommandForm& form = FormOf(command.kind);
  std::string argument;
  if (form.argument == Argument::Seconds) argument = FormatNumber(command.seconds);
  if (form.argument == Argument::Degrees) argument = FormatNumber(command.degrees);
  if (form.argument == Argument::HotKey) argument = std::to_string(command.hotKey);
  if (form.argument == Argument::Notches) argument = std::to_string(command.notches);
  if (form.argument == Argument::Name) argument = command.item;
  // Any team but 0 prints as B, which also keeps the index inside the table.
  if (form.argument == Argument::TeamLetter) argument = kTeamLetters[command.team == 0 ? 0 : 1];
  if (form.argument == Argument::NameCount) argument.append(command.item).append(" ").append(std::to_string(command.count));
  if (command.kind == Kind::Walk) argument.append(" ").append(kDirectionWords[static_cast<size_t>(command.direction)]);
  // Straight driving prints no direction, because ParseCommand refuses "drive 2 forward" and the
  // text must parse back.
  if (command.kind == Kind::Drive && command.direction != Direction::Forward)
    argument.append(" ").append(kDirectionWords[static_cast<size_t>(command.direction)]);
  // Appended piece by piece: GCC 12 warns falsely on `" " + std::string` once inlined.
  std::string text(form.word);
  // Commands without an argument print as the bare word, with no trailing blank.
  if (!argument.empty()) text.append(" ").append(argument);
  return text;
}

}  // namespace morkel
