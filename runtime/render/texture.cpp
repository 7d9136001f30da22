// texture.cpp: loading, sampling and lazy upload (through the GPU back-end) of RGBA textures.
#include "runtime/render/texture.h"

#include "runtime/core/log.h"
#include "runtime/core/runtime.h"
#include "runtime/render/gpu_link.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace morkel {
namespace {

// Loaded textures by resolved path, shared while someone holds them.
std::map<std::string, std::weak_ptr<Texture>>& LoadedTextures() {
  // Weak pointers let a texture die with its last user. An expired entry stays in the map until
  // the same path is loaded again and overwrites it.
  static std::map<std::string, std::weak_ptr<Texture>> loaded;
  return loaded;
}

// A relative path is tried under the content directory first and otherwise stays relative to the
// working directory. Normalising makes "a/../b.png" and "b.png" the same key, so they share one
// texture.
std::string ResolvePath(const std::string& path) {
  std::filesystem::path given(path);
  if (given.is_relative()) {
    if (Runtime* runtime = Runtime::CurrentOrNull()) {
      std::filesystem::path inContent = std::filesystem::path(runtime->ContentDir()) / given;
      // The error_code overload reports a failed lookup as false instead of throwing.
      std::error_code error;
      if (std::filesystem::exists(inContent, error)) return inContent.lexically_normal().string();
    }
  }
  return given.lexically_normal().string();
}

}  // namespace

// Returns the live texture for the resolved path if there is one, so holders share its pixels and
// any SetPixels on them. A failed read is logged, returns nullptr and is not remembered, so the
// next call tries the file again.
std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  std::string resolved = ResolvePath(path);
  auto& loaded = LoadedTextures();
  if (auto it = loaded.find(resolved); it != loaded.end())
    if (auto texture = it->second.lock()) return texture;
  int width = 0, height = 0, channels = 0;
  // The final 4 forces RGBA output whatever the file holds; channels only reports the file's own
  // count and must not be used to size the buffer.
  stbi_uc* data = stbi_load(resolved.c_str(), &width, &height, &channels, 4);
  if (!data) {
    LogError("texture: cannot read '" + path + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    return nullptr;
  }
  std::vector<uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  auto texture = std::make_shared<Texture>(width, height, std::move(pixels));
  texture->sourcePath_ = resolved;
  loaded[resolved] = texture;
  return texture;
}

// Refuses a buffer that does not fit exactly, since Sample and the upload index it by width and
// height: a 2 x 2 image needs 16 bytes.
std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    LogError("texture: " + std::to_string(rgba.size()) + " bytes do not make a " + std::to_string(width) + "x" +
             std::to_string(height) + " RGBA image");
    return nullptr;
  }
  return std::make_shared<Texture>(width, height, std::move(rgba));
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

Texture::~Texture() {
  // An id belongs to the context it was made in. After a context change the same number may name
  // another texture, so it is deleted only when the generation still matches.
  if (glId_ && glGeneration_ == gpu::Generation())
    if (const gpu::Calls* calls = gpu::Current()) calls->deleteTexture(glId_);
}

// The size of the texture is fixed, so the new buffer must have the same byte count. The upload
// waits for the next GlId call, and several changes before it cost one upload.
void Texture::SetPixels(std::vector<uint8_t> rgba) {
  if (rgba.size() != pixels_.size()) {
    LogError("texture: SetPixels with the wrong size ignored");
    return;
  }
  pixels_ = std::move(rgba);
  dirty_ = true;
}

// Creates and fills the GPU texture on demand and returns 0 while there is no back-end. Call it
// with the context current, each time the texture is bound, because the id can change with the
// context.
uint32_t Texture::GlId() const {
  const gpu::Calls* calls = gpu::Current();
  if (!calls) return 0;
  uint64_t generation = gpu::Generation();
  if (glGeneration_ != generation) {  // first use, or made under an earlier context
    // The old id is dropped without a delete call, as it means nothing in the new context; marking
    // it dirty makes the pixels upload again.
    glId_ = 0;
    dirty_ = true;
  }
  if (!glId_) {
    glId_ = calls->makeTexture();
    glGeneration_ = generation;
  }
  if (dirty_) {
    calls->fillTexture(glId_, width_, height_, pixels_.data(), pointFilter_, mipmaps_);
    dirty_ = false;
  }
  return glId_;
}

// Blends the four nearest pixels on the CPU, with coordinates clamped and not repeated. In a
// texture 4 wide, u = 0.5 gives x = 1.5, an even mix of pixels 1 and 2. Row 0 of the pixels is at
// v = 0.
Color Texture::Sample(float u, float v) const {
  auto at = [&](int x, int y) {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
  };
  // Pixel centres sit at (i + 0.5) / size; outside the first and last centre the edge pixel holds.
  float x = std::clamp(Clamp01(u) * width_ - 0.5f, 0.0f, static_cast<float>(width_ - 1));
  float y = std::clamp(Clamp01(v) * height_ - 0.5f, 0.0f, static_cast<float>(height_ - 1));
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  // On the last column or row the neighbour is the pixel itself, which keeps the read inside the
  // buffer.
  int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
  float fx = x - x0, fy = y - y0;
  Color top = Lerp(at(x0, y0), at(x1, y0), fx);
  Color bottom = Lerp(at(x0, y1), at(x1, y1), fx);
  return Lerp(top, bottom, fy);
}

// Spreads the colours evenly over a texture one pixel high, with the first and last colour exactly
// at the ends. Three colours over width 5 put pixel 1 at t = 0.25 and position 0.5, halfway
// between the first two.
std::shared_ptr<Texture> GenerateRamp(const std::vector<Color>& colors, int width) {
  if (colors.empty() || width <= 0) {
    LogError("texture: a ramp needs at least one colour and a positive width");
    return nullptr;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4);
  auto toByte = [](float value) { return static_cast<uint8_t>(static_cast<int>(std::lround(Clamp01(value) * 255))); };
  for (int x = 0; x < width; ++x) {
    // A single pixel takes the first colour; the general formula would divide by zero.
    float t = width == 1 ? 0 : static_cast<float>(x) / (width - 1);
    float position = t * (colors.size() - 1);
    size_t index = std::min(static_cast<size_t>(position), colors.size() - 1);
    // At the last colour there is no next one, so it blends with itself.
    size_t next = std::min(index + 1, colors.size() - 1);
    Color color = Lerp(colors[index], colors[next], position - index);
    uint8_t* p = &pixels[static_cast<size_t>(x) * 4];
    p[0] = toByte(color.r);
    p[1] = toByte(color.g);
    p[2] = toByte(color.b);
    p[3] = toByte(color.a);
  }
  return Texture::FromPixels(width, 1, std::move(pixels));
}

}  // namespace morkel
