// ui_types.h: the small value types both user interfaces share: rectangles, text anchors and font styles.
#pragma once

#include "runtime/math/math.h"

#include <algorithm>

namespace morkel {

// An axis-aligned rectangle: a corner (x, y) and a size. In the immediate-mode GUI the corner is the
// top-left one and y grows downwards (screen pixels, origin at the top left of the screen); on a canvas
// the corner is the bottom-left one and y grows upwards.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float left, float top, float w, float h) : x(left), y(top), width(w), height(h) {}
  static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }
  bool operator==(const Rect&) const = default;

  constexpr float XMin() const { return std::min(x, x + width); }
  constexpr float XMax() const { return std::max(x, x + width); }
  constexpr float YMin() const { return std::min(y, y + height); }
  constexpr float YMax() const { return std::max(y, y + height); }
  Vec2 Position() const { return {x, y}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open on the far sides: a point on the right or far edge is outside.
  constexpr bool Contains(Vec2 point) const {
    return point.x >= XMin() && point.x < XMax() && point.y >= YMin() && point.y < YMax();
  }
  // The overlap of two rectangles; zero-sized (at the nearer corner) when they do not overlap.
  Rect Intersect(const Rect& other) const {
    float left = std::max(XMin(), other.XMin()), right = std::min(XMax(), other.XMax());
    float low = std::max(YMin(), other.YMin()), high = std::min(YMax(), other.YMax());
    return MinMax(left, low, std::max(left, right), std::max(low, high));
  }
  Rect Offset(Vec2 by) const { return {x + by.x, y + by.y, width, height}; }
};

// Where text sits in its rectangle. "Upper" is the top of the screen in both user interfaces.
// Content files give the number.
enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

// Content files give the number.
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

inline FontStyle CombineFontStyle(bool bold, bool italic) {
  return bold ? (italic ? FontStyle::BoldAndItalic : FontStyle::Bold) : (italic ? FontStyle::Italic : FontStyle::Normal);
}
inline bool IsBold(FontStyle style) { return style == FontStyle::Bold || style == FontStyle::BoldAndItalic; }
inline bool IsItalic(FontStyle style) { return style == FontStyle::Italic || style == FontStyle::BoldAndItalic; }

// Component-wise product: a colour tinted by another.
inline Color Tinted(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline Color WithAlpha(Color color, float alpha) { return {color.r, color.g, color.b, alpha}; }

}  // namespace morkel
