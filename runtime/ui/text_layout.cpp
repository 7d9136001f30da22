// text_layout.cpp: breaks styled runs into lines and places them.
#include "runtime/ui/text_layout.h"

#include "runtime/ui/fonts.h"

#include <algorithm>

namespace morkel {
namespace {

// Turns text into positioned, styled strings in three steps: Runs resolves the markup against the
// spec, BreakLines cuts the runs into pieces and gathers them into lines, and LayoutText aligns
// those lines in the box. MeasureText stops after the second step, so its size agrees with
// LayoutText's for the same wrap width. Pieces name their run by index, so the run vector must
// stay unchanged while its lines are in use.
struct Piece {
  size_t run;          // index into the styled runs
  std::string text;
  float width;
  bool blank;          // a stretch of blanks (a break opportunity)
};

struct Line {
  std::vector<Piece> pieces;
  float width = 0;
  float height = 0;
};

struct StyledRun {
  std::string text;
  float size;
  FontStyle style;
  Color color;
};

std::vector<StyledRun> Runs(std::string_view text, const TextSpec& spec) {
  std::vector<StyledRun> runs;
  if (!spec.richText) {
    runs.push_back({std::string(text), spec.fontSize, spec.fontStyle, spec.color});
    return runs;
  }
  for (const TextRun& run : ParseRichText(text)) {
    // Markup can add bold or italic to the spec's style but cannot take them away.
    FontStyle style = CombineFontStyle(run.bold || IsBold(spec.fontStyle), run.italic || IsItalic(spec.fontStyle));
    // A run's own colour replaces the spec's, yet the spec's alpha still multiplies in, so fading
    // a label fades its coloured runs too: 0.5 in the markup and 0.5 in the spec give 0.25.
    Color color = run.hasColor ? WithAlpha(run.color, run.color.a * spec.color.a) : spec.color;
    runs.push_back({run.text, run.size > 0 ? run.size : spec.fontSize, style, color});
  }
  return runs;
}

std::vector<Line> BreakLines(const std::vector<StyledRun>& runs, const TextSpec& spec, float wrapWidth) {
  const FontLibrary& fonts = FontLibrary::Shared();
  // Starts with one line, so lines.back() is valid at once and empty text still yields a line.
  std::vector<Line> lines(1);
  auto newLine = [&] { lines.emplace_back(); };
  auto place = [&](size_t runIndex, std::string text, bool blank) {
    const StyledRun& run = runs[runIndex];
    float width = fonts.LineWidth(run.style, run.size, text);
    Line* line = &lines.back();
    // Only a word can wrap, and never from an empty line, which is how an overlong word stays
    // whole. At wrap width 100, a word of 60, a blank of 10 and a word of 50 make 120: the blank
    // is dropped, the first line ends at 60 and the second starts with 50.
    if (wrapWidth > 0 && !blank && line->width + width > wrapWidth && !line->pieces.empty()) {
      while (!line->pieces.empty() && line->pieces.back().blank) {  // trailing blanks do not count
        line->width -= line->pieces.back().width;
        line->pieces.pop_back();
      }
      newLine();
      // Growing the vector may move its lines, so the pointer is taken again.
      line = &lines.back();
    }
    // While wrapping, this covers each line after the first, including one started by '\n'; the
    // first line keeps its indent.
    if (blank && wrapWidth > 0 && line->pieces.empty() && lines.size() > 1) return;  // no blanks at a wrapped start
    line->height = std::max(line->height, run.size);
    line->width += width;
    line->pieces.push_back({runIndex, std::move(text), width, blank});
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& text = runs[r].text;
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '\n') {
        // Gives an empty line the height of the run that holds its '\n'.
        lines.back().height = std::max(lines.back().height, runs[r].size);
        newLine();
        ++i;
        continue;
      }
      // Skipping '\r' makes "\r\n" a single break.
      if (text[i] == '\r') {
        ++i;
        continue;
      }
      bool blank = text[i] == ' ' || text[i] == '\t';
      size_t end = i;
      while (end < text.size() && text[end] != '\n' && text[end] != '\r' &&
             ((text[end] == ' ' || text[end] == '\t') == blank))
        ++end;
      place(r, text.substr(i, end - i), blank);
      i = end;
    }
  }
  // For lines that received no height, such as the one after a final '\n'.
  float fallbackHeight = runs.empty() ? spec.fontSize : runs.back().size;
  for (Line& line : lines)
    if (line.height == 0) line.height = fallbackHeight;
  return lines;
}

float LineAdvance(const Line& line, const TextSpec& spec) { return line.height * spec.lineSpacing; }

}  // namespace

TextLayout LayoutText(std::string_view text, const TextSpec& spec, const Rect& box) {
  std::vector<StyledRun> runs = Runs(text, spec);
  std::vector<Line> lines = BreakLines(runs, spec, spec.wordWrap ? box.width : 0);
  TextLayout layout;
  for (const Line& line : lines) {
    layout.size.x = std::max(layout.size.x, line.width);
    layout.size.y += LineAdvance(line, spec);
  }
  int anchor = static_cast<int>(spec.alignment);
  // The anchors count row by row, three to a row: 5 gives column 2 and row 1, the middle right.
  int column = anchor % 3, row = anchor / 3;
  float top = box.y;
  // Two lines of 16 at spacing 1 in a box 100 high start 34 below its top when centred, 68 when at
  // the bottom.
  if (row == 1) top = box.y + (box.height - layout.size.y) * 0.5f;
  if (row == 2) top = box.y + box.height - layout.size.y;
  float y = top;
  for (const Line& line : lines) {
    float x = box.x;
    if (column == 1) x = box.x + (box.width - line.width) * 0.5f;
    if (column == 2) x = box.x + box.width - line.width;
    size_t lineStart = layout.runs.size();
    for (const Piece& piece : line.pieces) {
      const StyledRun& run = runs[piece.run];
      // Glyphs of smaller runs sit on the line's baseline, approximated by aligning their bottoms.
      float baseline = y + line.height - run.size;
      // Words and blanks of equal style join into one string at the first piece's position;
      // lineStart keeps a line from joining the line before it.
      PlacedText* last = layout.runs.size() > lineStart ? &layout.runs.back() : nullptr;
      if (last && last->size == run.size && last->style == run.style && last->color == run.color)
        last->text += piece.text;
      else
        layout.runs.push_back({piece.text, {x, baseline}, run.size, run.style, run.color});
      x += piece.width;
    }
    // Overwritten for each line, so the last line's end remains.
    layout.caret = {x, y};
    layout.caretHeight = line.height;
    y += LineAdvance(line, spec);
  }
  return layout;
}

Vec2 MeasureText(std::string_view text, const TextSpec& spec, float wrapWidth) {
  std::vector<StyledRun> runs = Runs(text, spec);
  Vec2 size{0, 0};
  for (const Line& line : BreakLines(runs, spec, wrapWidth)) {
    size.x = std::max(size.x, line.width);
    size.y += LineAdvance(line, spec);
  }
  return size;
}

}  // namespace morkel
