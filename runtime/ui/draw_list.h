// draw_list.h: private to the UI: what one frame of user interface draws, in screen pixels with y
// downwards, as a list of simple commands; with a GL context they become Dear ImGui draw-list calls.
#pragma once

#include "runtime/ui/text_layout.h"
#include "runtime/ui/ui_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ImDrawList;

namespace morkel {

class Texture;

struct DrawCommand {
  enum class Kind { Fill, Frame, Quad, Text, PushClip, PopClip };
  Kind kind = Kind::Fill;
  Rect rect;                   // Fill, Frame, PushClip
  std::array<Vec2, 4> quad{};  // Quad: top-left, top-right, bottom-right, bottom-left
  Vec2 uv0{0, 0}, uv1{1, 1};   // Quad: texture coordinates of the top-left and bottom-right corners
  uint32_t glTexture = 0;      // Quad: 0 for a plain colour
  Color color;
  float rounding = 0;          // Fill, Frame
  float thickness = 1;         // Frame
  PlacedText text;             // Text
};

class DrawList {
 public:
  void Fill(const Rect& rect, Color color, float rounding = 0);
  void Frame(const Rect& rect, Color color, float thickness, float rounding = 0);
  // A textured (or, with `texture` null, plain) quad; nothing when the texture has no GL copy.
  void Quad(const std::array<Vec2, 4>& corners, const Texture* texture, Color color, Vec2 uv0 = {0, 0},
            Vec2 uv1 = {1, 1});
  void Image(const Rect& rect, const Texture* texture, Color color, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1});
  void Text(const TextLayout& layout, float alphaScale = 1);
  void PushClip(const Rect& rect);
  void PopClip();
  void Append(const DrawList& other);
  void Clear() { commands_.clear(); }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  bool Empty() const { return commands_.empty(); }

  // Replays the commands into a Dear ImGui draw list (a context must be current).
  void Render(ImDrawList& target) const;

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace morkel
