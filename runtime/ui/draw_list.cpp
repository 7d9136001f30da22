// draw_list.cpp: records draw commands and replays them through Dear ImGui.
#include "runtime/ui/draw_list.h"

#include "runtime/render/texture.h"
#include "runtime/ui/fonts.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

namespace morkel {
namespace {

// Records shapes, text and clip changes as plain commands, mostly dropping those that would show
// nothing, and replays them in the same order into a Dear ImGui draw list; only Render touches
// ImGui. A quad keeps the GL id read while recording and not the Texture, so that GL texture must
// still exist when Render runs. Colour channels are clamped to 0..1 and rounded, so 0.5 becomes
// 128.
ImU32 Packed(Color color) {
  // Through a wide integer: an out-of-range float converted straight to 8 bits is undefined.
  auto channel = [](float value) {
    long wide = std::lround(Clamp01(value) * 255.0f);
    return static_cast<ImU32>(wide);
  };
  return IM_COL32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

ImVec2 Im(Vec2 v) { return {v.x, v.y}; }

}  // namespace

void DrawList::Fill(const Rect& rect, Color color, float rounding) {
  if (color.a <= 0 || rect.width == 0 || rect.height == 0) return;
  DrawCommand command;
  command.kind = DrawCommand::Kind::Fill;
  command.rect = rect;
  command.color = color;
  command.rounding = rounding;
  commands_.push_back(std::move(command));
}

void DrawList::Frame(const Rect& rect, Color color, float thickness, float rounding) {
  if (color.a <= 0 || thickness <= 0) return;
  DrawCommand command;
  command.kind = DrawCommand::Kind::Frame;
  command.rect = rect;
  command.color = color;
  command.thickness = thickness;
  command.rounding = rounding;
  commands_.push_back(std::move(command));
}

void DrawList::Quad(const std::array<Vec2, 4>& corners, const Texture* texture, Color color, Vec2 uv0, Vec2 uv1) {
  if (color.a <= 0) return;
  DrawCommand command;
  command.kind = DrawCommand::Kind::Quad;
  command.quad = corners;
  command.color = color;
  command.uv0 = uv0;
  command.uv1 = uv1;
  if (texture) {
    command.glTexture = texture->GlId();
    // In a command, id 0 means a plain colour, so a texture without a GL copy has to be dropped
    // here or Render would paint a solid block.
    if (command.glTexture == 0) return;
  }
  commands_.push_back(std::move(command));
}

void DrawList::Image(const Rect& rect, const Texture* texture, Color color, Vec2 uv0, Vec2 uv1) {
  Quad({Vec2{rect.XMin(), rect.YMin()}, Vec2{rect.XMax(), rect.YMin()}, Vec2{rect.XMax(), rect.YMax()},
        Vec2{rect.XMin(), rect.YMax()}},
       texture, color, uv0, uv1);
}

void DrawList::Text(const TextLayout& layout, float alphaScale) {
  for (const PlacedText& run : layout.runs) {
    // Runs of only spaces and tabs are skipped, as they leave no pixels.
    if (run.color.a * alphaScale <= 0 || run.text.find_first_not_of(" \t") == std::string::npos) continue;
    DrawCommand command;
    command.kind = DrawCommand::Kind::Text;
    command.text = run;
    // Scales the command's copy, so the layout can be drawn again with another alpha; 0.8 at a
    // scale of 0.5 is stored as 0.4.
    command.text.color.a *= alphaScale;
    commands_.push_back(std::move(command));
  }
}

void DrawList::PushClip(const Rect& rect) {
  DrawCommand command;
  command.kind = DrawCommand::Kind::PushClip;
  command.rect = rect;
  commands_.push_back(std::move(command));
}

void DrawList::PopClip() {
  DrawCommand command;
  command.kind = DrawCommand::Kind::PopClip;
  commands_.push_back(std::move(command));
}

// Clip commands are copied as they are, so a clip left open in `other` also applies to what is
// added afterwards. `other` must be a different list, since a vector cannot insert its own range.
void DrawList::Append(const DrawList& other) {
  commands_.insert(commands_.end(), other.commands_.begin(), other.commands_.end());
}

void DrawList::Render(ImDrawList& target) const {
  const FontLibrary& fonts = FontLibrary::Shared();
  int clipDepth = 0;
  for (const DrawCommand& command : commands_) {
    const Rect& r = command.rect;
    switch (command.kind) {
      case DrawCommand::Kind::Fill:
        target.AddRectFilled({r.XMin(), r.YMin()}, {r.XMax(), r.YMax()}, Packed(command.color), command.rounding);
        break;
      case DrawCommand::Kind::Frame: {
        // ImGui centres the stroke on its path. With thickness 4, an edge from 10 to 110 is drawn
        // along 12 to 108, so the stroke stays inside the rectangle.
        float inset = command.thickness * 0.5f;
        target.AddRect({r.XMin() + inset, r.YMin() + inset}, {r.XMax() - inset, r.YMax() - inset},
                       Packed(command.color), command.rounding, 0, command.thickness);
        break;
      }
      case DrawCommand::Kind::Quad: {
        const auto& q = command.quad;
        if (command.glTexture == 0) {
          target.AddQuadFilled(Im(q[0]), Im(q[1]), Im(q[2]), Im(q[3]), Packed(command.color));
        } else {
          auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(command.glTexture));
          // uv0 and uv1 are opposite corners; the other two mix them, in the same clockwise order
          // as the quad's points.
          target.AddImageQuad(id, Im(q[0]), Im(q[1]), Im(q[2]), Im(q[3]), {command.uv0.x, command.uv0.y},
                              {command.uv1.x, command.uv0.y}, {command.uv1.x, command.uv1.y},
                              {command.uv0.x, command.uv1.y}, Packed(command.color));
        }
        break;
      }
      case DrawCommand::Kind::Text: {
        const PlacedText& text = command.text;
        target.AddText(fonts.Pick(text.style, text.size), text.size, Im(text.position), Packed(text.color),
                       text.text.data(), text.text.data() + text.text.size());
        break;
      }
      case DrawCommand::Kind::PushClip:
        // `true` intersects with the clip already in force, so an inner clip cannot reveal what an
        // outer one hides.
        target.PushClipRect({r.XMin(), r.YMin()}, {r.XMax(), r.YMax()}, true);
        ++clipDepth;
        break;
      case DrawCommand::Kind::PopClip:
        // A pop without a matching push is ignored, as it would remove a clip that belongs to the
        // target's owner.
        if (clipDepth > 0) {
          target.PopClipRect();
          --clipDepth;
        }
        break;
    }
  }
  // Closes clips left open, so the target's clip stack ends as it began.
  for (; clipDepth > 0; --clipDepth) target.PopClipRect();
}

}  // namespace morkel
