// texture.h: RGBA8 images in memory, uploaded to OpenGL lazily once a context exists; loading from
// PNG/JPG/BMP/TGA, colour ramp sampling, and generated pictogram icons.
#pragma once

#include "runtime/math/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class Texture {
 public:
  // Reads an image file (any format stb_image reads) as RGBA8, rows top first. A relative path is
  // looked up in the current runtime's content folder first, then as given. The same resolved path
  // gives the same texture while someone holds it. Null (logged) when the file is missing or unreadable.
  static std::shared_ptr<Texture> Load(const std::string& path);
  // Wraps `rgba` (width * height * 4 bytes, rows top first). Null (logged) when the size does not match
  // or a side is not positive.
  static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);

  Texture(int width, int height, std::vector<uint8_t> rgba);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // The GL texture name, uploaded on first call while a GL context is current (bilinear, clamped to
  // the edge, no mipmaps unless SetMipmaps(true)). 0 when there is no GL context.
  uint32_t GlId() const;
  // Bilinear colour at (u, v) in [0, 1] (clamped), v = 0 the top row, sampled between pixel centres.
  Color Sample(float u, float v) const;
  // Nearest filtering (pixel art, crosshairs) instead of bilinear; applies to the next upload.
  void SetPointFilter(bool point) { pointFilter_ = point; }
  void SetMipmaps(bool mipmaps) { mipmaps_ = mipmaps; }
  // Replaces the pixels (same size); the GL copy is refreshed on the next GlId().
  void SetPixels(std::vector<uint8_t> rgba);
  const std::string& SourcePath() const { return sourcePath_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  std::string sourcePath_;
  bool pointFilter_ = false;
  bool mipmaps_ = false;
  mutable uint32_t glId_ = 0;
  mutable uint64_t glGeneration_ = 0;  // the context generation glId_ belongs to
  mutable bool dirty_ = true;
};

// A square icon: a rounded tile of `tile` colour with a white pictogram drawn on it, anti-aliased.
// Pictograms: "circle", "square", "triangle", "cross", "plus", "heart", "drop", "bolt", "star",
// "bullet", "box", "leaf", "gear", "arrow"; an unknown name draws a circle (logged once).
std::shared_ptr<Texture> GenerateIcon(const std::string& pictogram, Color tile, int size = 64);

// A horizontal colour ramp of `width` pixels through the given colours spaced evenly (1 pixel high);
// what the day-night cycle samples with Texture::Sample(u, 0).
std::shared_ptr<Texture> GenerateRamp(const std::vector<Color>& colors, int width = 64);

}  // namespace morkel
