// render_system.h: the OpenGL renderer of a runtime with a display. Each frame it draws every
// enabled camera in depth order into an offscreen multisampled frame (its FramePhase::Render hook),
// leaves that frame bound for the GUI (FramePhase::Gui), then resolves it, writes the screenshots
// that are due and shows it on the window (FramePhase::EndOfFrame).
//
// Per camera: clear (sky, colour, depth or nothing), the sun's shadow map (once a frame, around the
// main camera), opaque meshes, terrains and their trees (instanced), then transparent meshes and
// particles from far to near.
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/math/math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class Camera;
class Mesh;
class ParticleSystem;
class Terrain;
struct Material;
struct SurfaceProgram;

// An RGBA8 image, rows top first.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool Empty() const { return rgba.empty(); }
  // The pixel at column x, row y from the top; black outside the image.
  Color At(int x, int y) const;
};
// Writes a PNG; false (logged) when the file cannot be written or the image is empty.
bool WritePng(const std::string& path, const FrameImage& image);

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  size_t triangles = 0;
  size_t particles = 0;
  bool shadows = false;
};

struct RenderOptions {
  int msaaSamples = 4;
  bool shadows = true;
  int shadowMapSize = 2048;
  float shadowDistance = 45;  // metres of the view (from the eye) that get shadows
};

class RenderSystem : public Facility {
 public:
  explicit RenderSystem(Runtime& runtime);
  ~RenderSystem() override;

  // Builds the GL programs and hooks the frame. False (logged) without a GL context or when a program
  // does not build; nothing is drawn then.
  bool Start(const RenderOptions& options);
  bool Started() const { return started_; }
  RenderOptions& Options() { return options_; }

  // The Render hook: draws the scene into the frame and leaves it bound for the GUI.
  void RenderFrame();
  // The EndOfFrame hook: resolves the frame, writes due screenshots and shows it.
  void EndFrame();

  // Writes the frame (with its GUI) as a PNG when the current frame ends.
  void Screenshot(const std::string& path);
  // Writes the frame whose Time::FrameCount() is `frame`.
  void ScreenshotAtFrame(const std::string& path, uint64_t frame);
  // The last finished frame; empty before the first one.
  FrameImage ReadPixels() const;
  // On demand, frames are drawn (scene and GUI) only when asked for with DrawNextFrame(): a headless
  // run that wants only its last picture spends nothing on the others.
  void SetDrawOnDemand(bool onDemand) { drawOnDemand_ = onDemand; }
  void DrawNextFrame() { drawRequested_ = true; }
  bool DrawsThisFrame() const { return started_ && (!drawOnDemand_ || drawRequested_); }
  const RenderStats& Stats() const { return stats_; }

 private:
  struct TreeBatch;
  struct SunState;
  struct View;
  struct Gpu;  // GL programs, framebuffers and buffers

  void DrawCamera(Camera& camera, const SunState& sun);
  void DrawSky(const View& view, const SunState& sun);
  void DrawShadows(const SunState& sun);
  void SetSurfaceFrame(const SurfaceProgram& program, const View& view, const SunState& sun, bool shadows);
  void DrawMesh(const SurfaceProgram& program, const Mesh& mesh, const Mat4& model, const Material& material);
  // Trees of a terrain with the surface program in use, or with the depth program when `surface` is null.
  void DrawTrees(const SurfaceProgram* surface, Terrain& terrain);
  void DrawParticles(const View& view, const std::vector<ParticleSystem*>& systems);
  TreeBatch& TreesOf(Terrain& terrain);

  Runtime& runtime_;
  RenderOptions options_;
  bool started_ = false;
  uint64_t generation_ = 0;
  std::vector<Runtime::HookId> hooks_;
  std::unique_ptr<Gpu> gpu_;
  Mat4 shadowMatrix_{1};
  bool shadowsReady_ = false;
  std::map<uint64_t, std::unique_ptr<TreeBatch>> treeBatches_;  // by terrain instance id
  std::vector<std::pair<std::string, uint64_t>> screenshots_;  // path, frame (0: this frame)
  RenderStats stats_;
  bool reportedGlError_ = false;
  bool drawOnDemand_ = false;
  bool drawRequested_ = false;
};

// Asks the current runtime's renderer for a screenshot at the end of this frame; false (logged) when
// the runtime draws nothing.
bool Screenshot(const std::string& path);

}  // namespace morkel
