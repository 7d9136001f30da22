// rich_text_test.cpp: the rich-text markup: styled runs, colour values, and malformed tags shown as text.
#include "runtime/ui/rich_text.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Feeds markup through the parser, the tag stripper and the colour parser and compares the results
// with written tables. Describe flattens the parsed runs into plain records, with Hex turning
// colours into text, so one comparison covers a whole list and a failure prints readable values.
// Fields left out of a table entry keep their defaults, so {"x"} stands for text with no colour,
// no style and size 0.
struct Run {
  std::string text;
  std::string color{};  // "" for none, else #RRGGBBAA
  bool bold = false;
  bool italic = false;
  float size = 0;
};

// Rounds instead of truncating, so a channel stored as 128/255 comes back as 80 even if the float
// product lands just under 128.
std::string Hex(Color c) {
  auto channel = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b), channel(c.a));
  return buffer;
}

// The colour is read only when hasColor is set; otherwise the empty string stands for it, whatever
// the run's colour field holds.
std::vector<Run> Describe(const std::vector<TextRun>& runs) {
  std::vector<Run> result;
  for (const TextRun& run : runs)
    result.push_back({run.text, run.hasColor ? Hex(run.color) : "", run.bold, run.italic, run.size});
  return result;
}

bool operator==(const Run& a, const Run& b) {
  return a.text == b.text && a.color == b.color && a.bold == b.bold && a.italic == b.italic && a.size == b.size;
}

void PrintTo(const Run& run, std::ostream* out) {
  *out << "{\"" << run.text << "\" " << run.color << (run.bold ? " b" : "") << (run.italic ? " i" : "") << " " << run.size << "}";
}

struct Case {
  const char* markup;
  std::vector<Run> runs;
};

// Tags that don't count stay in the text and join their neighbours in one run. In
// "<b><i>x</b></i>" the </b> arrives while <i> is innermost, so it becomes text; </i> then closes
// the italic, and the unclosed <b> is left as a plain run before it.
TEST(RichText, ParsesRunsAndShowsMalformedTagsAsText) {
  const Case cases[] = {
      {"plain text", {{"plain text"}}},
      {"", {}},
      {"<b></b>", {}},
      // The chat line's name colour and the kill feed's quoted orange.
      {"<color=yellow>Ana : </color>hello", {{"Ana : ", "#FFFF00FF"}, {"hello"}}},
      {" <color='#FF9900'>Ana</color> ", {{" "}, {"Ana", "#FF9900FF"}, {" "}}},
      {"<color=\"#00ff0080\">x</color>", {{"x", "#00FF0080"}}},
      {"<color=#0000FF>blue</color>", {{"blue", "#0000FFFF"}}},
      {"<b>bold</b> <i>it</i>", {{"bold", "", true}, {" "}, {"it", "", false, true}}},
      {"<b><i>both</i></b>", {{"both", "", true, true}}},
      {"<B>caps</B>", {{"caps", "", true}}},
      {"<size=30>big</size>small", {{"big", "", false, false, 30}, {"small"}}},
      {"<color=red>a<b>b</b></color>", {{"a", "#FF0000FF"}, {"b", "#FF0000FF", true}}},
      // Malformed: unknown colour, bad hex, unknown tag, no value, bad size, unmatched and crossed tags.
      {"<color=zzz>x</color>", {{"<color=zzz>x</color>"}}},
      {"<color=#12345>x</color>", {{"<color=#12345>x</color>"}}},
      {"<colour=red>x</colour>", {{"<colour=red>x</colour>"}}},
      {"<color>x</color>", {{"<color>x</color>"}}},
      {"<size=0>x</size>", {{"<size=0>x</size>"}}},
      {"<size=big>x</size>", {{"<size=big>x</size>"}}},
      {"</b>x", {{"</b>x"}}},
      {"<b>never closed", {{"<b>never closed"}}},
      {"<b><i>x</b></i>", {{"<b>"}, {"x</b>", "", false, true}}},
      {"a < b > c", {{"a < b > c"}}},
      {"<<b>x</b>", {{"<"}, {"x", "", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(Describe(ParseRichText(c.markup)), c.runs);
  }
}

// Neither tag of "<b>x</i>" has a partner, so both must survive stripping.
TEST(RichText, StripsOnlyTheTagsThatCount) {
  EXPECT_EQ(StripRichText("<color=yellow>Ana : </color>hi"), "Ana : hi");
  EXPECT_EQ(StripRichText("<b>x</i>"), "<b>x</i>");
}

TEST(RichText, ColourValues) {
  Color color;
  EXPECT_TRUE(ParseMarkupColor("orange", color));
  EXPECT_EQ(Hex(color), "#FFA500FF");
  EXPECT_TRUE(ParseMarkupColor("GREY", color));
  EXPECT_EQ(Hex(color), "#808080FF");
  EXPECT_TRUE(ParseMarkupColor("#ff990080", color));
  EXPECT_EQ(Hex(color), "#FF990080");
  // Four digits are the wrong length, while "#GG9900" below has the right length but digits that
  // aren't hex.
  EXPECT_FALSE(ParseMarkupColor("#ff99", color));
  EXPECT_FALSE(ParseMarkupColor("#GG9900", color));
  EXPECT_FALSE(ParseMarkupColor("", color));
}

}  // namespace
}  // namespace morkel
