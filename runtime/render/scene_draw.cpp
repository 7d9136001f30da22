// scene_draw.cpp: what the renderer draws for each camera: sky, shadows, meshes, terrains, trees,
// transparent surfaces and particles.
#include "runtime/render/render_system.h"
#include "runtime/render/render_gpu.h"

#include "runtime/core/game_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/display.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particles.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/render_world.h"
#include "runtime/render/terrain.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace morkel {

// Draws the scene into the offscreen target. RenderFrame works out one SunState, fills the shadow
// map before any camera is drawn, then gives the cameras one by one to DrawCamera, which builds a
// View and draws background, opaque surfaces, trees and finally the sorted translucent items.
// shadowMatrix_ and shadowsReady_ carry the shadow pass's result to the surface programs, and
// treeBatches_ keeps tree buffers from one pass to the next. GL state is global, so order matters:
// SetSurfaceFrame must have made a program current before DrawMesh or a lit DrawTrees sets
// uniforms.
struct RenderSystem::SunState {
  Vec3 direction{0, -1, 0};  // the way the light travels
  Vec3 color{0, 0, 0};       // colour times intensity
  bool shadows = false;
  float shadowStrength = 0;
};

// What stays the same for one camera during one DrawCamera call. `settings` points at the
// runtime's service rather than a copy, so the View must not outlive it.
struct RenderSystem::View {
  Vec3 position;
  Mat4 view;
  Mat4 projection;
  Mat4 viewProjection;
  std::array<Vec4, 6> planes;  // inward: dot(plane.xyz, p) + plane.w >= 0 inside
  uint32_t mask = 0xFFFFFFFFu;
  const EnvironmentSettings* settings = nullptr;
  // Both the number of filled entries and the next free index of the two parallel arrays below.
  int pointCount = 0;
  std::array<Vec4, kMaxPointLights> pointPlaces{};  // position, range
  std::array<Vec3, kMaxPointLights> pointColors{};  // colour times intensity
  Vec3 particleLight{1, 1, 1};  // ambient and sun on smoke, at most white

  // Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre 1.5
  // outside still counts as visible, one 3 outside does not. Near the frustum's corners it may
  // keep a sphere that is out of view, which costs a draw but loses nothing. The planes must have
  // unit normals for the radius to compare.
  bool SphereVisible(Vec3 centre, float radius) const {
    for (const Vec4& plane : planes)
      if (Dot(Vec3(plane), centre) + plane.w < -radius) return false;
    return true;
  }
};

namespace {

// One tree's instance data, 28 bytes: place at 0, scale at 16, colour at 24. DrawTrees describes
// this layout to GL as attributes 4, 5 and 6, so the two must change together.
struct TreeVertex {
  float place[4];  // base position, turn in radians
  float scale[2];
  uint32_t color;
};

std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
  // Rows of the matrix combined (the clip volume -w <= x, y, z <= w).
  Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  // Each pair comes from one clip inequality: -w <= x means row3 + row0 >= 0, and x <= w means
  // row3 - row0 >= 0. The order is left, right, bottom, top, near, far.
  std::array<Vec4, 6> planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
  // Unit normals turn the plane equation into a distance in world units: (0, 0, 2, -4) becomes (0,
  // 0, 1, -2), and a point at z = 5 is 3 inside. The lower bound avoids dividing by zero for a
  // degenerate matrix.
  for (Vec4& plane : planes) plane /= std::max(glm::length(Vec3(plane)), 1e-12f);
  return planes;
}

// Packs the mode as 0, 1 or 2 with the values of all modes, so one vector serves whichever formula
// is chosen.
Vec4 FogParams(const EnvironmentSettings& settings) {
  float mode = settings.fogMode == FogMode::Linear ? 0.0f : settings.fogMode == FogMode::Exponential ? 1.0f : 2.0f;
  return Vec4(mode, settings.fogDensity, settings.fogStartDistance, settings.fogEndDistance);
}

Vec3 Rgb(Color color) { return Vec3(color.r, color.g, color.b); }

// A scale of nearly zero on one axis flattens the mesh and leaves its matrix without a usable
// inverse, which DrawMesh needs for normals.
bool ZeroScale(Vec3 scale) {
  return std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f || std::abs(scale.z) < 1e-6f;
}

float MaxAxis(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// The shift binds tighter than the `&`: layer 3 with mask 8 gives 8 >> 3 = 1, so it is drawn. The
// layer has to be 0 to 31, as the mask has 32 bits.
bool InMask(const Component& component, uint32_t mask) {
  return (mask >> component.GetGameObject().Layer() & 1u) != 0;
}

}  // namespace

void RenderSystem::RenderFrame() {
  if (!DrawsThisFrame() || generation_ != gl::Generation()) return;
  // Reset before the shadow pass, so its draw calls count towards this frame too.
  stats_ = RenderStats{};
  Display* display = runtime_.FindService<Display>();
  ScreenSize size = display ? display->Size() : ScreenSize{};
  if (!gpu_->target.Ensure(size.width, size.height, options_.msaaSamples)) return;

  const EnvironmentSettings& settings = runtime_.Service<RenderSettings>();
  SunState sun;
  if (Light* light = Light::Sun()) {
    sun.direction = Normalized(light->Direction());
    // A normalised vector has a squared length near 1, so less than 0.5 means the light gave no
    // usable direction; straight down stands in.
    if (SqrMagnitude(sun.direction) < 0.5f) sun.direction = Vec3(0, -1, 0);
    // A sun that has set lights nothing: no light from below the ground, no shadows, no disc.
    sun.color = Rgb(light->GetColor()) * light->Intensity() * SunAboveHorizon(sun.direction);
    sun.shadows = light->Shadows() && options_.shadows;
    sun.shadowStrength = light->ShadowStrength();
  }
  std::vector<Camera*> cameras = Camera::AllCameras();
  // Cleared first, because DrawShadows may be skipped or return early, and the cameras must then
  // not sample an older map.
  shadowsReady_ = false;
  if (sun.shadows && !cameras.empty() && Magnitude(sun.color) > 0.001f) DrawShadows(sun);
  stats_.shadows = shadowsReady_;

  gpu_->target.Bind();
  // Scissor and depth mask also limit glClear, so both are opened up before the whole target is
  // cleared.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  // What no camera covers (all of it with no camera) shows the sky's tint.
  glClearColor(settings.skyTint.r, settings.skyTint.g, settings.skyTint.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (Camera* camera : cameras) DrawCamera(*camera, sun);
  stats_.cameras = static_cast<int>(cameras.size());
  // Trees of terrains that are gone (or were not drawn) give their buffers back.
  std::erase_if(treeBatches_, [](const auto& entry) { return !entry.second->used; });
  // TreesOf sets the mark again in the next frame's shadow or camera pass; a batch nobody asked
  // for by then is erased.
  for (auto& entry : treeBatches_) entry.second->used = false;

  // Left for the GUI: the frame bound over the whole window, plain state.
  gpu_->target.Bind();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}

// Fits an orthographic box, looking along the sunlight, round the near part of one camera's view
// and draws the casters' depth into it. The other cameras of the frame reuse the same map.
void RenderSystem::DrawShadows(const SunState& sun) {
  Camera* focus = Camera::Main();
  // back() needs at least one camera; RenderFrame checks for that before calling.
  if (!focus) focus = Camera::AllCameras().back();
  // Returning here leaves shadowsReady_ false, so the frame is drawn without shadows.
  if (!gpu_->shadowMap.Ensure(options_.shadowMapSize)) return;
  const Transform& eye = focus->GetTransform();
  // The smallest sphere round the part of the view that gets shadows (from the eye out to the shadow
  // distance): its centre lies on the view axis, as far from the eye as from the far corners.
  float depth = std::max(std::min(options_.shadowDistance, focus->FarClipPlane()), 1.0f);
  float halfHeight = depth * std::tan(focus->FieldOfView() * kDeg2Rad * 0.5f);
  float halfWidth = halfHeight * focus->Aspect();
  float cornerSquared = halfWidth * halfWidth + halfHeight * halfHeight;
  // Equal distances to eye and far corners mean along² = (depth - along)² + cornerSquared, solved
  // here for `along`. Depth 40 and cornerSquared 900 give 2500 / 80 = 31.25, and the radius is
  // 31.25 too. A wide view would put the centre past the far plane, so it is capped: with 2500 it
  // would be 51.25, becomes 40, and the radius is 50.
  float along = std::min((depth * depth + cornerSquared) / (2 * depth), depth);
  float radius = std::sqrt((depth - along) * (depth - along) + cornerSquared);
  // Keeps the eye inside the sphere even when rounding makes the two distances differ slightly.
  radius = std::max(radius, along);
  Vec3 centre = eye.Position() + eye.Forward() * along;
  // LookRotation needs an up vector that is not parallel to the direction, so a nearly vertical
  // sun uses forward instead.
  Vec3 up = std::abs(sun.direction.y) > 0.99f ? Vector3::forward : Vector3::up;
  Quat rotation = LookRotation(sun.direction, up);
  // Whole texels of movement only, so that shadow edges do not crawl as the camera moves.
  float texel = 2 * radius / gpu_->shadowMap.Size();
  // The centre is turned into the light's axes, rounded there and turned back. With radius 51.2
  // and a map of 2048 a texel is 0.05, so x = 3.13 becomes 3.10. z runs along the light and does
  // not shift texels, so it stays as it is.
  Vec3 local = Inverse(rotation) * centre;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  Vec3 snapped = rotation * local;
  // The box is six radii deep and its origin sits three radii back towards the sun, so casters
  // well outside the view can still throw shadows into it.
  float reach = radius * 6;
  Mat4 view = glm::inverse(TRS(snapped - sun.direction * reach * 0.5f, rotation, Vector3::one));
  Mat4 projection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, reach);
  Mat4 viewProjection = projection * view;
  // Kept for SetSurfaceFrame, which hands the surface programs the same matrix to look up the map.
  shadowMatrix_ = viewProjection;
  auto planes = FrustumPlanes(viewProjection);
  // The same sphere test as View::SphereVisible, against the light's box: an object behind the
  // camera may still cast a shadow into view.
  auto visible = [&](Vec3 centre, float r) {
    for (const Vec4& plane : planes)
      if (Dot(Vec3(plane), centre) + plane.w < -r) return false;
    return true;
  };

  gpu_->shadowMap.Bind();
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // With culling off both sides of a surface write depth, so open meshes cast from either side and
  // mirrored ones need no change of winding.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, so that a lit surface does not shadow
  // itself through rounding. It is switched off again below, or it would shift the camera passes
  // too.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(gpu_->programs.depth.id);
  glUniformMatrix4fv(gpu_->programs.depth.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  RenderWorld& world = RenderWorld::Of(runtime_);
  for (Renderer* renderer : world.renderers) {
    auto* meshRenderer = dynamic_cast<MeshRenderer*>(renderer);
    // Renderers that are not meshes, such as particle systems, and transparent materials leave no
    // shadow.
    if (!meshRenderer || !renderer->CastShadows() || meshRenderer->GetMaterial().transparent) continue;
    auto mesh = meshRenderer->GetMesh();
    const Transform& transform = renderer->GetTransform();
    if (!mesh || ZeroScale(transform.LossyScale())) continue;
    Mat4 model = transform.LocalToWorldMatrix();
    const Bounds& bounds = mesh->GetBounds();
    // The bounding sphere takes half the box's diagonal times the largest axis scale: extents (1,
    // 2, 2) have length 3, and scale (1, 1, 4) makes the radius 12. It may be too large but does
    // not cut off a caster.
    if (!visible(MultiplyPoint3x4(model, bounds.Center()), Magnitude(bounds.Extents()) * MaxAxis(transform.LossyScale())))
      continue;
    glUniformMatrix4fv(gpu_->programs.depth.model, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(mesh->VertexArray());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->Indices().size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  for (Terrain* terrain : world.terrains) {
    auto mesh = terrain->SurfaceMesh();
    // A terrain is only moved; rotation and scale of its transform are not used here or in
    // DrawCamera.
    Mat4 model = glm::translate(Mat4(1), terrain->Position());
    glUniformMatrix4fv(gpu_->programs.depth.model, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(mesh->VertexArray());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->Indices().size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  // Trees need their own depth program because their placement comes from instance attributes
  // instead of a model matrix.
  glUseProgram(gpu_->programs.treeDepth.id);
  glUniformMatrix4fv(gpu_->programs.treeDepth.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  for (Terrain* terrain : world.terrains) DrawTrees(nullptr, *terrain);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Set last, once the map holds this frame's casters.
  shadowsReady_ = true;
}

// Makes a surface program current and gives it what is shared by the draws of one camera; DrawMesh
// adds the values of a single object. glUniform writes to the current program, so this must run
// again after another program was used.
void RenderSystem::SetSurfaceFrame(const SurfaceProgram& p, const View& view, const SunState& sun, bool shadows) {
  const EnvironmentSettings& settings = *view.settings;
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
  glUniform3fv(p.sunDirection, 1, glm::value_ptr(sun.direction));
  glUniform3fv(p.sunColor, 1, glm::value_ptr(sun.color));
  Vec3 ambient = Rgb(settings.ambientLight);
  glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
  glUniform3fv(p.cameraPosition, 1, glm::value_ptr(view.position));
  Vec3 fogColor = Rgb(settings.fogColor);
  glUniform3fv(p.fogColor, 1, glm::value_ptr(fogColor));
  Vec4 fog = FogParams(settings);
  glUniform4fv(p.fogParams, 1, glm::value_ptr(fog));
  glUniform1i(p.shadowOn, shadows ? 1 : 0);
  glUniform1f(p.shadowStrength, sun.shadowStrength);
  // The size of one texel in texture coordinates, about 0.00049 for 2048. A map that was never
  // made has size 0 and would divide by zero.
  glUniform1f(p.shadowTexel, gpu_->shadowMap.Size() ? 1.0f / gpu_->shadowMap.Size() : 0.0f);
  glUniform1f(p.shadowFade, 0.15f);
  glUniform1i(p.pointCount, view.pointCount);
  if (view.pointCount > 0) {
    // The address of the first element passes the whole run of entries; with no lights the arrays
    // are left alone.
    glUniform4fv(p.pointPlace, view.pointCount, glm::value_ptr(view.pointPlaces[0]));
    glUniform3fv(p.pointColor, view.pointCount, glm::value_ptr(view.pointColors[0]));
  }
  // The shadow map sits on unit 1. Unit 0 must be active again at the end, because DrawMesh binds
  // its texture without choosing a unit.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? gpu_->shadowMap.Texture() : 0);
  glActiveTexture(GL_TEXTURE0);
}

// Draws one mesh with the surface program already in use, setting its object and material values.
// A mesh without a vertex array or indices is skipped and not counted.
void RenderSystem::DrawMesh(const SurfaceProgram& p, const Mesh& mesh, const Mat4& model, const Material& material) {
  GLuint vertexArray = mesh.VertexArray();
  if (!vertexArray || mesh.Indices().empty()) return;
  glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(model));
  // The inverse transpose keeps normals at right angles to the surface under uneven scale: (2, 1,
  // 1) gives (0.5, 1, 1). It needs an invertible matrix, hence the ZeroScale checks before meshes
  // are drawn.
  glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  glUniform4f(p.color, material.color.r, material.color.g, material.color.b, material.color.a);
  glUniform3f(p.emissive, material.emissive.r, material.emissive.g, material.emissive.b);
  glUniform1i(p.lit, material.lit ? 1 : 0);
  glUniform1i(p.vertexColors, material.vertexColors ? 1 : 0);
  glUniform1i(p.fogOn, material.fog ? 1 : 0);
  glUniform2f(p.tiling, material.tiling.x, material.tiling.y);
  auto texture = material.LoadedTexture();
  // Id 0 stands for no texture: the flag goes off and binding 0 drops the texture of the previous
  // mesh.
  GLuint textureId = texture ? texture->GlId() : 0;
  glUniform1i(p.useTexture, textureId ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, textureId);
  // A mirrored transform turns the winding round.
  glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW);
  glBindVertexArray(vertexArray);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.Indices().size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += mesh.TriangleCount();
}

// Gives the terrain's tree buffer, building it on first use and again when the trees, the position
// or the size have changed. The shadow pass and the cameras share one batch per terrain in a
// frame.
RenderSystem::TreeBatch& RenderSystem::TreesOf(Terrain& terrain) {
  auto& slot = treeBatches_[terrain.InstanceId()];
  if (!slot) slot = std::make_unique<TreeBatch>();
  TreeBatch& batch = *slot;
  // Marked even when nothing needs rebuilding, otherwise RenderFrame would erase a batch still in
  // use.
  batch.used = true;
  const auto& trees = terrain.TreeInstances();
  // The buffer holds world positions, so moving or resizing the terrain outdates it just as
  // editing the trees does.
  if (batch.version == terrain.TreesVersion() && batch.position == terrain.Position() && batch.size == terrain.Size())
    return batch;
  batch.version = terrain.TreesVersion();
  batch.position = terrain.Position();
  batch.size = terrain.Size();
  batch.ranges.clear();
  const auto& prototypes = terrain.TreePrototypes();
  std::vector<TreeVertex> vertices;
  vertices.reserve(trees.size());
  // One pass over the trees per prototype puts those with the same mesh side by side, so that a
  // range needs one instanced draw. Trees with prototypes 0, 1, 0 give the ranges (0, first 0,
  // count 2) and (1, first 2, count 1).
  for (size_t index = 0; index < prototypes.size(); ++index) {
    auto mesh = Mesh::Primitive(prototypes[index].mesh);
    if (!mesh) continue;
    GLsizei first = static_cast<GLsizei>(vertices.size());
    for (const TreeInstance& tree : trees) {
      // A tree whose index names no prototype matches in no pass and is not drawn.
      if (tree.prototypeIndex != static_cast<int>(index)) continue;
      Vec3 base = terrain.TreeWorldPosition(tree);
      vertices.push_back({{base.x, base.y, base.z, tree.rotation * kDeg2Rad},
                          {tree.widthScale, tree.heightScale},
                          PackColor(tree.color)});
    }
    GLsizei count = static_cast<GLsizei>(vertices.size()) - first;
    if (count > 0) batch.ranges.push_back({static_cast<int>(index), first, count});
  }
  // A rebuild reuses the buffer object and replaces its contents. The generation is noted beside
  // the buffer, as its name only means something in that context.
  if (!batch.buffer) {
    glGenBuffers(1, &batch.buffer);
    batch.generation = generation_;
  }
  glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(TreeVertex)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return batch;
}

// Draws a terrain's trees with one instanced call per range. The matching tree program must
// already be in use; the trees are not tested against the view one by one.
void RenderSystem::DrawTrees(const SurfaceProgram* surface, Terrain& terrain) {
  TreeBatch& batch = TreesOf(terrain);
  if (batch.ranges.empty()) return;
  // The depth pass has no material to set. For the lit pass the values are fixed: white, lit,
  // untextured, with vertex colours on.
  if (surface) {
    glUniform4f(surface->color, 1, 1, 1, 1);
    glUniform3f(surface->emissive, 0, 0, 0);
    glUniform1i(surface->lit, 1);
    glUniform1i(surface->vertexColors, 1);
    glUniform1i(surface->useTexture, 0);
    glUniform1i(surface->fogOn, 1);
    // DrawMesh may have left the winding reversed after a mirrored mesh.
    glFrontFace(GL_CW);
  }
  const auto& prototypes = terrain.TreePrototypes();
  for (const TreeBatch::Range& range : batch.ranges) {
    auto mesh = Mesh::Primitive(prototypes[range.prototype].mesh);
    GLuint vertexArray = mesh ? mesh->VertexArray() : 0;
    if (!vertexArray) continue;
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
    const GLsizei stride = sizeof(TreeVertex);
    // This instanced call counts from instance 0, so the range's start goes into the attribute
    // offsets instead: first = 2 puts place at byte 56, scale at 72 and colour at 80.
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(range.first * sizeof(TreeVertex) + offset); };
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TreeVertex, place)));
    glVertexAttribDivisor(4, 1);
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TreeVertex, scale)));
    glVertexAttribDivisor(5, 1);
    glEnableVertexAttribArray(6);
    // Normalised bytes arrive in the shader as 0 to 1, so 255 is full colour.
    glVertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(TreeVertex, color)));
    glVertexAttribDivisor(6, 1);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh->Indices().size()), GL_UNSIGNED_INT, nullptr,
                            range.count);
    // The mesh's vertex array is shared with plain draws: leave it without the instance streams.
    glDisableVertexAttribArray(4);
    glDisableVertexAttribArray(5);
    glDisableVertexAttribArray(6);
    glBindVertexArray(0);
    ++stats_.drawCalls;
    stats_.triangles += mesh->TriangleCount() * static_cast<size_t>(range.count);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Fills the camera's rectangle with the sky. It neither tests nor writes depth, so what is drawn
// afterwards covers it; the caller switches depth testing and culling back on.
void RenderSystem::DrawSky(const View& view, const SunState& sun) {
  const EnvironmentSettings& settings = *view.settings;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(gpu_->programs.sky.id);
  // The inverse carries clip positions back to world space.
  Mat4 inverse = glm::inverse(view.viewProjection);
  glUniformMatrix4fv(gpu_->programs.sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(gpu_->programs.sky.cameraPosition, 1, glm::value_ptr(view.position));
  Vec3 tint = Rgb(settings.ZenithColor()), horizon = Rgb(settings.HorizonColor());
  glUniform3fv(gpu_->programs.sky.tint, 1, glm::value_ptr(tint));
  glUniform3fv(gpu_->programs.sky.horizon, 1, glm::value_ptr(horizon));
  glUniform3fv(gpu_->programs.sky.sunDirection, 1, glm::value_ptr(sun.direction));
  glUniform3fv(gpu_->programs.sky.sunColor, 1, glm::value_ptr(sun.color));
  // A dark or set sun gets size 0, which hides the disc.
  glUniform1f(gpu_->programs.sky.sunSize, Magnitude(sun.color) > 0.001f ? settings.sunSize : 0.0f);
  // The core profile needs a vertex array bound to draw, even one without attributes. The three
  // corners can then differ only by their vertex index.
  glBindVertexArray(gpu_->emptyVertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

// Draws one camera's picture into its rectangle of the shared target. Opaque things are drawn as
// they are found, translucent ones are collected and drawn last, since they must blend over
// finished surfaces.
void RenderSystem::DrawCamera(Camera& camera, const SunState& sun) {
  Vec4 rect = camera.PixelRect();
  GLint x = static_cast<GLint>(std::lround(rect.x)), y = static_cast<GLint>(std::lround(rect.y));
  GLsizei width = static_cast<GLsizei>(std::lround(rect.z)), height = static_cast<GLsizei>(std::lround(rect.w));
  // An empty rectangle leaves before any GL state is changed.
  if (width <= 0 || height <= 0) return;
  View view;
  const Transform& eye = camera.GetTransform();
  view.position = eye.Position();
  view.view = camera.ViewMatrix();
  view.projection = camera.ProjectionMatrix();
  view.viewProjection = view.projection * view.view;
  view.planes = FrustumPlanes(view.viewProjection);
  view.mask = camera.CullingMask();
  view.settings = &runtime_.Service<RenderSettings>();
  // Smoke is lit as a sphere would be on average: more of the sun the higher it stands.
  view.particleLight = Rgb(view.settings->ambientLight) + sun.color * (0.5f + 0.5f * std::max(-sun.direction.y, 0.0f));
  for (Light* light : Light::NearestPointLights(view.position)) {
    view.pointPlaces[view.pointCount] = Vec4(light->GetTransform().Position(), light->Range());
    view.pointColors[view.pointCount] = Rgb(light->GetColor()) * light->Intensity();
    ++view.pointCount;
  }

  gpu_->target.Bind();
  glViewport(x, y, width, height);
  // glClear ignores the viewport, so the scissor keeps the clears below from wiping other cameras'
  // pictures.
  glScissor(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  switch (camera.ClearMode()) {
    // Only depth is cleared, as the sky then paints over the colour.
    case CameraClear::Sky:
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(view, sun);
      break;
    case CameraClear::Color: {
      Color background = camera.BackgroundColor();
      glClearColor(background.r, background.g, background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    // Keeps the colours of earlier cameras but not their depth, so this camera draws on top of
    // them.
    case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    // Depth stays as well, so earlier cameras' surfaces can still hide this one's.
    case CameraClear::Nothing: break;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  const SurfaceProgram& surface = gpu_->programs.surface;
  SetSurfaceFrame(surface, view, sun, shadowsReady_);

  RenderWorld& world = RenderWorld::Of(runtime_);
  // One translucent thing waiting to be drawn: exactly one of `mesh` and `particles` is set.
  struct Deferred {
    float distance;
    MeshRenderer* mesh;
    ParticleSystem* particles;
  };
  std::vector<Deferred> later;
  for (Renderer* renderer : world.renderers) {
    if (!InMask(*renderer, view.mask)) continue;
    if (auto* particles = dynamic_cast<ParticleSystem*>(renderer)) {
      if (particles->ParticleCount() == 0) continue;
      // A system is sorted as a whole by its transform's position, and is queued without a
      // visibility test.
      later.push_back({Distance(view.position, particles->GetTransform().Position()), nullptr, particles});
      continue;
    }
    auto* meshRenderer = dynamic_cast<MeshRenderer*>(renderer);
    if (!meshRenderer) continue;
    auto mesh = meshRenderer->GetMesh();
    const Transform& transform = renderer->GetTransform();
    Vec3 scale = transform.LossyScale();
    if (!mesh || ZeroScale(scale)) continue;
    Mat4 model = transform.LocalToWorldMatrix();
    const Bounds& bounds = mesh->GetBounds();
    Vec3 centre = MultiplyPoint3x4(model, bounds.Center());
    // Uses the same generous bounding sphere as the shadow pass, here against the camera's
    // frustum.
    if (!view.SphereVisible(centre, Magnitude(bounds.Extents()) * MaxAxis(scale))) continue;
    if (meshRenderer->GetMaterial().transparent) {
      later.push_back({Distance(view.position, centre), meshRenderer, nullptr});
      continue;
    }
    // Opaque meshes need no sorting, since the depth test settles what is in front.
    DrawMesh(surface, *mesh, model, meshRenderer->GetMaterial());
  }
  for (Terrain* terrain : world.terrains) {
    if (!InMask(*terrain, view.mask)) continue;
    // The ground is drawn with a default-made Material.
    Material ground;
    DrawMesh(surface, *terrain->SurfaceMesh(), glm::translate(Mat4(1), terrain->Position()), ground);
  }
  if (!world.terrains.empty()) {
    // Trees use another program with its own uniforms, so the camera's values are sent again, once
    // for all terrains.
    SetSurfaceFrame(gpu_->programs.trees, view, sun, shadowsReady_);
    for (Terrain* terrain : world.terrains)
      if (InMask(*terrain, view.mask)) DrawTrees(&gpu_->programs.trees, *terrain);
  }

  // Far to near, so that nearer translucent things blend over farther ones.
  std::stable_sort(later.begin(), later.end(), [](const Deferred& a, const Deferred& b) { return a.distance > b.distance; });
  glEnable(GL_BLEND);
  // Translucent surfaces are still hidden by opaque ones, but without depth writes they do not cut
  // holes into each other.
  glDepthMask(GL_FALSE);
  // Tracks whether the surface program is current. It starts false because the trees may have
  // replaced it; a queue of mesh, mesh, particles, mesh calls SetSurfaceFrame twice.
  bool surfaceBound = false;
  for (const Deferred& item : later) {
    if (item.mesh) {
      if (!surfaceBound) SetSurfaceFrame(surface, view, sun, shadowsReady_);
      surfaceBound = true;
      // Set for each mesh, as additive particles may have left another blend function behind.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      const Transform& transform = item.mesh->GetTransform();
      DrawMesh(surface, *item.mesh->GetMesh(), transform.LocalToWorldMatrix(), item.mesh->GetMaterial());
    } else {
      surfaceBound = false;
      // One system per call keeps its place among the sorted meshes.
      DrawParticles(view, {item.particles});
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Puts the winding back to clockwise in case the last mesh was mirrored.
  glFrontFace(GL_CW);
}

// Draws particle systems as instanced quads. Blending must be on and depth writes off, as
// DrawCamera leaves them, and the program in use is changed, so the caller has to set up the
// surface program again.
void RenderSystem::DrawParticles(const View& view, const std::vector<ParticleSystem*>& systems) {
  const ParticleProgram& p = gpu_->programs.particles;
  const EnvironmentSettings& settings = *view.settings;
  glUseProgram(p.id);
  glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view.view));
  glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(view.projection));
  glUniform3f(p.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
  Vec4 fog = FogParams(settings);
  glUniform4fv(p.fogParams, 1, glm::value_ptr(fog));
  glUniform1i(p.fogOn, settings.fog ? 1 : 0);
  glUniform3fv(p.light, 1, glm::value_ptr(view.particleLight));
  glUniform1i(p.pointCount, view.pointCount);
  if (view.pointCount > 0) {
    glUniform4fv(p.pointPlace, view.pointCount, glm::value_ptr(view.pointPlaces[0]));
    glUniform3fv(p.pointColor, view.pointCount, glm::value_ptr(view.pointColors[0]));
  }
  // Winding is no guide for flat quads, and a mirrored mesh may have changed which side counts as
  // front, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(gpu_->particleVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->particleInstances);
  std::vector<float> data;
  for (ParticleSystem* system : systems) {
    const auto& particles = system->Particles();
    bool additive = system->GetSettings().additive;
    std::vector<const Particle*> order;
    order.reserve(particles.size());
    for (const Particle& particle : particles) order.push_back(&particle);
    // Adding light gives the same sum in any order, so only blended particles are sorted, far to
    // near. Squared distances give the same order without the roots.
    if (!additive) {
      std::stable_sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        return SqrMagnitude(a->position - view.position) > SqrMagnitude(b->position - view.position);
      });
    }
    data.clear();
    for (const Particle* particle : order) {
      Color color = system->ColorOf(*particle);
      float size = system->SizeOf(*particle);
      // Particles without size or opacity would add nothing to the picture and are left out of the
      // upload.
      if (size <= 0 || color.a <= 0) continue;
      // These 8 floats must match the instance layout described in Start.
      data.insert(data.end(), {particle->position.x, particle->position.y, particle->position.z, size, color.r, color.g,
                               color.b, color.a});
    }
    if (data.empty()) continue;
    // Counted from the upload, not the system, because some particles were dropped: 24 floats make
    // 3 instances.
    GLsizei count = static_cast<GLsizei>(data.size() / 8);
    // Replaces the contents of the same buffer object, so the attribute pointers recorded in the
    // vertex array stay valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glUniform1i(p.additive, additive ? 1 : 0);
    if (additive) glBlendFunc(GL_ONE, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The four corners form a fan of two triangles, repeated for each instance.
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, count);
    ++stats_.drawCalls;
    stats_.particles += static_cast<size_t>(count);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  // Meshes later in the translucent queue rely on culling being on.
  glEnable(GL_CULL_FACE);
}

}  // namespace morkel
