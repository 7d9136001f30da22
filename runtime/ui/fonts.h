// fonts.h: private to the UI: the DejaVu Sans faces baked once per process into one Dear ImGui font
// atlas, shared by every runtime's GUI context, and text measurement with them. The same atlas serves
// headless measurement and drawing, so layout is identical with and without a window.
#pragma once

#include "runtime/math/math.h"
#include "runtime/ui/ui_types.h"

#include <string_view>

struct ImFont;
struct ImFontAtlas;

namespace morkel {

class FontLibrary {
 public:
  // The process's fonts, baked on first use (DejaVu Sans regular, bold, oblique and bold oblique at a
  // few sizes; Dear ImGui's built-in font when the DejaVu files are missing, with a warning).
  static FontLibrary& Shared();

  ImFontAtlas& Atlas() { return *atlas_; }
  // The baked face for drawing text of `size` pixels: the smallest baked size at least as large, or
  // the largest one; it is drawn scaled to `size`.
  ImFont* Pick(FontStyle style, float size) const;
  // Width of one line of text (no line breaks) at `size` pixels.
  float LineWidth(FontStyle style, float size, std::string_view text) const;
  bool HasDejaVu() const { return dejaVu_; }

 private:
  FontLibrary();
  ~FontLibrary();

  ImFontAtlas* atlas_;
  static constexpr int kSizeCount = 5;
  static constexpr float kSizes[kSizeCount] = {14, 20, 28, 40, 56};
  ImFont* faces_[4][kSizeCount] = {};
  bool dejaVu_ = false;
};

}  // namespace morkel
