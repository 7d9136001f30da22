// bot_script_test.cpp: reading bot scripts: every command's forms, comments and blank lines, and the
// line and reason of a bad line.
#include "game/bot/bot_script.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

using Kind = BotCommand::Kind;
using Direction = BotCommand::Direction;

// Each line is parsed alone and compared as a whole command, then written out with BotCommandText
// and parsed once more. The second parse must give the same command, so the written text loses
// nothing that the parser reads.
TEST(BotScript, GoodLinesGiveTheirCommandAndReadBackFromTheirText) {
  struct Case {
    const char* line;
    BotCommand command;  // line number 1
    // The normal form of the line: single spaces, no comment, no outer blanks. A walk always names
    // its direction here, so "walk 2" comes back as "walk 2 forward", while "drive 8" stays
    // without one because forward is no word that drive accepts.
    const char* text;
  };
  // Fields left out of an entry keep their defaults and are compared too, so "wait 0" also pins
  // the default of seconds, and "team A" that of team. In "put" the last word is the count and all
  // words before it are the name, which is why "put 7 10000" puts an item called 7. Runs of blanks
  // or tabs inside a name shrink to one space. The word after "aim" picks among three kinds: a
  // number, enemy or player. Angles are kept as written, so 720 does not wrap to 0.
  const Case cases[] = {
      {"wait 1.5", {.kind = Kind::Wait, .seconds = 1.5}, "wait 1.5"},
      {"wait 0", {.kind = Kind::Wait}, "wait 0"},
      {"walk 2", {.kind = Kind::Walk, .seconds = 2}, "walk 2 forward"},
      {"walk 2 back", {.kind = Kind::Walk, .seconds = 2, .direction = Direction::Back}, "walk 2 back"},
      {"  walk\t0.25   left  ", {.kind = Kind::Walk, .seconds = 0.25, .direction = Direction::Left}, "walk 0.25 left"},
      {"walk 3 right # along the road", {.kind = Kind::Walk, .seconds = 3, .direction = Direction::Right},
       "walk 3 right"},
      {"sprint 4", {.kind = Kind::Sprint, .seconds = 4}, "sprint 4"},
      {"drive 8", {.kind = Kind::Drive, .seconds = 8}, "drive 8"},
      {"drive 1.5 right", {.kind = Kind::Drive, .seconds = 1.5, .direction = Direction::Right}, "drive 1.5 right"},
      {"turn -90", {.kind = Kind::Turn, .degrees = -90}, "turn -90"},
      {"turn 720", {.kind = Kind::Turn, .degrees = 720}, "turn 720"},
      {"look 12.5", {.kind = Kind::Look, .degrees = 12.5}, "look 12.5"},
      {"jump", {.kind = Kind::Jump}, "jump"},
      {"interact", {.kind = Kind::Interact}, "interact"},
      {"crouch", {.kind = Kind::Crouch}, "crouch"},
      {"view", {.kind = Kind::View}, "view"},
      {"reload", {.kind = Kind::Reload}, "reload"},
      {"inventory", {.kind = Kind::Inventory}, "inventory"},
      {"fire 0.1", {.kind = Kind::Fire, .seconds = 0.1}, "fire 0.1"},
      {"use", {.kind = Kind::Use}, "use"},
      {"aim 1.5", {.kind = Kind::Aim, .seconds = 1.5}, "aim 1.5"},
      {"aim  enemy  # the nearest zombie", {.kind = Kind::AimEnemy}, "aim enemy"},
      {"aim player", {.kind = Kind::AimPlayer}, "aim player"},
      {"team A", {.kind = Kind::Team}, "team A"},
      {"team  B  # the north side", {.kind = Kind::Team, .team = 1}, "team B"},
      {"scores", {.kind = Kind::Scores}, "scores"},
      {"equip 3", {.kind = Kind::Equip, .hotKey = 3}, "equip 3"},
      {"wheel 2", {.kind = Kind::Wheel, .notches = 2}, "wheel 2"},
      {"wheel -100", {.kind = Kind::Wheel, .notches = -100}, "wheel -100"},
      {"drop", {.kind = Kind::Drop}, "drop"},
      {"craft Wooden Wall", {.kind = Kind::Craft, .item = "Wooden Wall"}, "craft Wooden Wall"},
      {"place  Wooden   Wall", {.kind = Kind::Place, .item = "Wooden Wall"}, "place Wooden Wall"},
      {"craft  Juice  # two apples", {.kind = Kind::Craft, .item = "Juice"}, "craft Juice"},
      {"put Raw\tMeat  2", {.kind = Kind::Put, .item = "Raw Meat", .count = 2}, "put Raw Meat 2"},
      {"put 7 10000", {.kind = Kind::Put, .item = "7", .count = 10000}, "put 7 10000"},
      {"end", {.kind = Kind::End}, "end"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<BotScript> script = ParseBotScript(c.line, &error);
    ASSERT_TRUE(script) << c.line << ": " << error;
    // Must hold before commands[0] is read below.
    ASSERT_EQ(script->commands.size(), 1u) << c.line;
    // The table is const, so the line number goes into a copy. It takes part in the comparison,
    // and it is 1 in both parses because each text is a single line.
    BotCommand expected = c.command;
    expected.line = 1;
    EXPECT_EQ(script->commands[0], expected) << c.line;
    EXPECT_EQ(BotCommandText(script->commands[0]), c.text);
    // A null error pointer is allowed when the caller does not want the reason.
    std::optional<BotScript> again = ParseBotScript(c.text, nullptr);
    ASSERT_TRUE(again) << c.text;
    EXPECT_EQ(again->commands[0], expected) << c.text;
  }
}

// One bad line fails the whole script: the result is empty even though the lines before and after
// it are good.
TEST(BotScript, BadLinesNameTheirLineAndReason) {
  struct Case {
    const char* line;
    const char* error;
  };
  // The reasons also show the order of the checks. "walk 1 back left" gets past its direction and
  // stops at the extra word, while "put Raw Meat" has enough words and fails on "Meat", which
  // stands where the count belongs. "aim foe" is neither enemy nor player and so is read as
  // seconds. In "walk#1" the # is inside a word and starts no comment. nan and inf are refused as
  // numbers, whereas 1e30 is a number and fails only on the range of the notches.
  const Case cases[] = {
      {"run 2", "unknown command \"run\""},
      {"Walk 2", "unknown command \"Walk\""},
      {"walk", "walk needs SECONDS"},
      {"turn", "turn needs DEGREES"},
      {"walk two", "bad number \"two\""},
      {"walk 2s", "bad number \"2s\""},
      {"wait nan", "bad number \"nan\""},
      {"turn inf", "bad number \"inf\""},
      {"wait -1", "seconds cannot be negative"},
      {"walk 1 up", "unknown direction \"up\" (forward, back, left or right)"},
      {"walk 1 back left", "walk takes too much (\"left\")"},
      {"sprint 1 back", "sprint takes too much (\"back\")"},
      {"drive 1 back", "unknown steering \"back\" (left or right)"},
      {"drive 1 forward", "unknown steering \"forward\" (left or right)"},
      {"jump 2", "jump takes nothing (\"2\")"},
      {"end now", "end takes nothing (\"now\")"},
      {"walk#1", "unknown command \"walk#1\""},
      {"equip", "equip needs N"},
      {"equip 0", "the hot key is a whole number from 1 to 9"},
      {"equip 10", "the hot key is a whole number from 1 to 9"},
      {"equip 1.5", "the hot key is a whole number from 1 to 9"},
      {"wheel", "wheel needs N"},
      {"wheel 1.5", "the notches are a whole number from -100 to 100"},
      {"wheel 101", "the notches are a whole number from -100 to 100"},
      {"wheel 1e30", "the notches are a whole number from -100 to 100"},
      {"wheel 1 back", "wheel takes too much (\"back\")"},
      {"aim -1", "seconds cannot be negative"},
      {"aim enemy now", "aim takes too much (\"now\")"},
      {"aim foe", "bad number \"foe\""},
      {"team", "team takes A or B"},
      {"team C", "team takes A or B"},
      {"team a", "team takes A or B"},
      {"team A B", "team takes A or B"},
      {"use 2", "use takes nothing (\"2\")"},
      {"craft", "craft needs NAME"},
      {"place", "place needs NAME"},
      {"put Apple", "put needs NAME COUNT"},
      {"put Raw Meat", "bad number \"Meat\""},
      {"put Apple 0", "the count is a whole number from 1 to 10000"},
      {"put Apple 1.5", "the count is a whole number from 1 to 10000"},
      {"put Apple 10001", "the count is a whole number from 1 to 10000"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so a reason left by the case before cannot pass for this one.
    std::string error;
    // A blank line, a comment and a good line first: the number counts every line.
    std::string text = std::string("\n# warm up\r\nwait 1\n") + c.line + "\nwait 1\n";
    // The blank line is 1, the comment ending in \r\n is 2, "wait 1" is 3 and the case is 4.
    // Counting commands instead of lines would give 2.
    EXPECT_FALSE(ParseBotScript(text, &error)) << c.line;
    EXPECT_EQ(error, std::string("line 4: ") + c.error);
  }
}

TEST(BotScript, CommentsAndBlankLinesAreSkippedAndLinesAfterEndAreKept) {
  std::optional<BotScript> script =
      ParseBotScript("# a tour\r\n\n   \njump  # hop\n\t# indented note\nend\nwalk 1\n", nullptr);
  ASSERT_TRUE(script);
  // Parsing goes on past end, which is stored like any other command; stopping there is left to
  // whoever runs the script.
  ASSERT_EQ(script->commands.size(), 3u);
  EXPECT_EQ(script->commands[0], (BotCommand{.kind = Kind::Jump, .line = 4}));
  EXPECT_EQ(script->commands[1], (BotCommand{.kind = Kind::End, .line = 6}));
  EXPECT_EQ(script->commands[2], (BotCommand{.kind = Kind::Walk, .seconds = 1, .line = 7}));
  // An empty text is a good script with no commands, so the optional holds a value and only its
  // list is empty. Callers cannot take an empty list for a failure.
  std::optional<BotScript> empty = ParseBotScript("", nullptr);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->commands.empty());
}

// The reason carries the path and no "line N: " prefix, since no line was ever read.
TEST(BotScript, AFileThatCannotBeReadNamesItsPath) {
  std::string error;
  EXPECT_FALSE(ParseBotScriptFile("/nonexistent/demo.bot", &error));
  EXPECT_EQ(error, "cannot open /nonexistent/demo.bot");
}

}  // namespace
}  // namespace morkel::test
