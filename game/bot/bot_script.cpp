// bot_script.cpp: reading and writing the bot's script text.
#include "game/bot/bot_script.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace morkel {

namespace {

using Kind = BotCommand::Kind;
using Direction = BotCommand::Direction;

// How each command reads: its word and the number it takes.
enum class Argument { None, Seconds, Degrees };

struct CommandForm {
  Kind kind;
  std::string_view word;
  Argument argument;
};

constexpr std::array<CommandForm, 13> kForms{{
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
    {Kind::End, "end", Argument::None},
}};

constexpr std::array<std::string_view, 4> kDirectionWords{"forward", "back", "left", "right"};

const CommandForm& FormOf(Kind kind) {
  for (const CommandForm& form : kForms)
    if (form.kind == kind) return form;
  assert(false && "every kind has a form");
  return kForms[0];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a line, up to a comment.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;  // only reached at a word's start: at the line's start or after a blank
    size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

bool ParseNumber(std::string_view word, double& value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

std::string FormatNumber(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(error == std::errc());
  return std::string(buffer, end);
}

// One line's command from its words (at least one); false with the reason.
bool ParseCommand(const std::vector<std::string_view>& words, BotCommand& command, std::string& reason) {
  const std::string_view word = words[0];
  const CommandForm* form = nullptr;
  for (const CommandForm& candidate : kForms)
    if (candidate.word == word) form = &candidate;
  if (!form) {
    reason = "unknown command \"" + std::string(word) + "\"";
    return false;
  }
  command.kind = form->kind;
  size_t maxWords = form->argument == Argument::None ? 1 : 2;
  if (form->kind == Kind::Walk) maxWords = 3;
  if (words.size() > maxWords) {
    reason = std::string(word) + (form->argument == Argument::None ? " takes nothing" : " takes too much") +
             " (\"" + std::string(words[maxWords]) + "\")";
    return false;
  }
  if (form->argument == Argument::None) return true;

  const char* unit = form->argument == Argument::Seconds ? "SECONDS" : "DEGREES";
  if (words.size() < 2) {
    reason = std::string(word) + " needs " + unit;
    return false;
  }
  double value = 0;
  if (!ParseNumber(words[1], value)) {
    reason = "bad number \"" + std::string(words[1]) + "\"";
    return false;
  }
  if (form->argument == Argument::Seconds) {
    if (value < 0) {
      reason = "seconds cannot be negative";
      return false;
    }
    command.seconds = value;
  } else {
    command.degrees = value;
  }
  if (words.size() == 3) {
    size_t direction = 0;
    while (direction < kDirectionWords.size() && kDirectionWords[direction] != words[2]) ++direction;
    if (direction == kDirectionWords.size()) {
      reason = "unknown direction \"" + std::string(words[2]) + "\" (forward, back, left or right)";
      return false;
    }
    command.direction = static_cast<Direction>(direction);
  }
  return true;
}

}  // namespace

std::optional<BotScript> ParseBotScript(std::string_view text, std::string* error) {
  BotScript script;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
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
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  std::optional<BotScript> script = ParseBotScript(contents.str(), error);
  if (!script && error) *error = path + ": " + *error;
  return script;
}

std::string BotCommandText(const BotCommand& command) {
  const CommandForm& form = FormOf(command.kind);
  std::string text(form.word);
  if (form.argument == Argument::Seconds) text += " " + FormatNumber(command.seconds);
  if (form.argument == Argument::Degrees) text += " " + FormatNumber(command.degrees);
  if (command.kind == Kind::Walk) text += " " + std::string(kDirectionWords[static_cast<size_t>(command.direction)]);
  return text;
}

}  // namespace morkel
