// canvas_internal.h: private to the canvas UI: what a graphic draws with, the texture names of
// content, and screen quads of rectangles.
#pragma once

#include "runtime/ui/canvas.h"
#include "runtime/ui/draw_list.h"

#include <array>
#include <memory>
#include <string>

namespace morkel {

struct CanvasDrawContext {
  DrawList& list;
  float alpha = 1;         // product of the canvas groups above
  float screenHeight = 0;  // to turn the canvas's y-up space into the drawer's y-down pixels
  double time = 0;         // game time, for the caret's blink
};

// A texture named in content: "icon:<pictogram>:#RRGGBB" (a generated pictogram tile, colour optional),
// "reticle:<cross|dot|hit>:#RRGGBB" (a generated aiming mark, 33 x 33) or a file path. Null (logged by the loader) when it cannot be had.
std::shared_ptr<Texture> LoadUiTexture(const std::string& name);

// The corners of `local` (a rectangle in `rect`'s own space) on the screen, y downwards:
// top-left, top-right, bottom-right, bottom-left.
std::array<Vec2, 4> ScreenQuad(RectTransform& rect, const Rect& local, float screenHeight);

}  // namespace morkel
