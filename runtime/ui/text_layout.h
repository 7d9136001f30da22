// text_layout.h: private to the UI: places (rich) text in a rectangle: line breaks, word wrap,
// alignment, per-run font and colour. Coordinates are screen pixels, y downwards.
#pragma once

#include "runtime/ui/rich_text.h"
#include "runtime/ui/ui_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace morkel {

struct TextSpec {
  float fontSize = 16;
  FontStyle fontStyle = FontStyle::Normal;
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  bool richText = true;
  float lineSpacing = 1;  // multiple of each line's tallest font size
};

// One run of text on one line, ready to draw: its top-left corner, font and colour.
struct PlacedText {
  std::string text{};
  Vec2 position{0, 0};
  float size = 16;
  FontStyle style = FontStyle::Normal;
  Color color{};
};

struct TextLayout {
  std::vector<PlacedText> runs;
  Vec2 size{0, 0};        // extent of the text block
  Vec2 caret{0, 0};       // top-left of a caret after the last character
  float caretHeight = 0;  // height of the last line
};

// Lays `text` out inside `box`. With word wrap, lines break at blanks to fit the box width (a word wider
// than the box stays whole on its own line). Text that does not fit is placed anyway; clipping is the
// drawer's business.
TextLayout LayoutText(std::string_view text, const TextSpec& spec, const Rect& box);
// The size the text needs: unwrapped, or wrapped to `wrapWidth` when that is positive.
Vec2 MeasureText(std::string_view text, const TextSpec& spec, float wrapWidth = 0);

}  // namespace morkel
