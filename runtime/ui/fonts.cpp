// fonts.cpp: bakes the shared font atlas and measures text with it.
#include "runtime/ui/fonts.h"

#include "runtime/core/log.h"

#include <imgui.h>

#include <cfloat>
#include <filesystem>

namespace morkel {
namespace {

// Bakes four faces at five sizes into a single atlas when the shared library is first asked for,
// then answers which baked font suits a size and how wide a line is. Both answers go through Pick,
// so measured and drawn text use the same glyphs.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFaceFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};

// Basic Latin and Latin-1, typographic punctuation, the euro sign and arrows.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0x2190, 0x2193, 0};

}  // namespace

FontLibrary& FontLibrary::Shared() {
  static FontLibrary* library = new FontLibrary();  // lives for the process; GUI contexts share it
  return *library;
}

FontLibrary::FontLibrary() : atlas_(IM_NEW(ImFontAtlas)()) {
  std::error_code error;
  dejaVu_ = true;
  // All four files must exist, otherwise every face falls back. The error-code overload keeps a
  // failed lookup from throwing.
  for (const char* file : kFaceFiles)
    dejaVu_ = dejaVu_ && std::filesystem::exists(std::string(kFontFolder) + file, error);
  if (dejaVu_) {
    for (int face = 0; face < 4; ++face) {
      std::string path = std::string(kFontFolder) + kFaceFiles[face];
      for (int i = 0; i < kSizeCount; ++i) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        faces_[face][i] = atlas_->AddFontFromFileTTF(path.c_str(), kSizes[i], &config, kGlyphRanges);
        if (!faces_[face][i]) dejaVu_ = false;
      }
    }
  }
  if (!dejaVu_) {
    LogWarning(std::string("GUI: DejaVu Sans not found in ") + kFontFolder + "; using the built-in font");
    // Discards faces that did load, so their pointers in faces_ become stale; the loop below
    // overwrites every slot.
    atlas_->Clear();
    ImFont* fallback = atlas_->AddFontDefault();
    for (auto& face : faces_)
      for (ImFont*& font : face) font = fallback;
  }
  atlas_->Build();
}

FontLibrary::~FontLibrary() { IM_DELETE(atlas_); }

ImFont* FontLibrary::Pick(FontStyle style, float size) const {
  // The mask keeps the index within the four faces. Size 16 picks the 20 face, and 60 picks 56,
  // the largest.
  const auto& face = faces_[static_cast<int>(style) & 3];
  for (int i = 0; i < kSizeCount; ++i)
    if (kSizes[i] >= size) return face[i];
  return face[kSizeCount - 1];
}

float FontLibrary::LineWidth(FontStyle style, float size, std::string_view text) const {
  if (text.empty() || size <= 0) return 0;
  // FLT_MAX as the width limit means the text is measured without a cut-off.
  return Pick(style, size)->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

}  // namespace morkel
