// rich_text.h: the rich-text markup of labels and canvas texts, parsed into runs of one style each.
//
// Tags: <color=VALUE>...</color> (VALUE a name such as yellow, or #RRGGBB / #RRGGBBAA, optionally in
// single or double quotes), <b>...</b>, <i>...</i>, <size=N>...</size> (N a positive number of pixels).
// Tag names are case-insensitive. A tag counts only when it is well formed and closed by its own end
// tag, properly nested; anything else (an unknown tag, a bad value, an end tag without its start, a
// start tag never closed) is shown as the text it is.
#pragma once

#include "runtime/math/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace morkel {

struct TextRun {
  std::string text;
  bool hasColor = false;  // false: the run takes the style's colour
  Color color;
  bool bold = false;
  bool italic = false;
  float size = 0;  // 0: the style's font size
  bool operator==(const TextRun&) const = default;
};

// The runs of `text`, neighbours of the same style merged; no empty runs.
std::vector<TextRun> ParseRichText(std::string_view text);
// The text as shown, without the tags that count.
std::string StripRichText(std::string_view text);
// A colour value of the markup: a name (black, blue, brown, cyan, aqua, darkblue, fuchsia, magenta,
// green, grey, gray, lightblue, lime, maroon, navy, olive, orange, purple, red, silver, teal, white,
// yellow) or #RRGGBB / #RRGGBBAA. False for anything else.
bool ParseMarkupColor(std::string_view value, Color& color);

}  // namespace morkel
