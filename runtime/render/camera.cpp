// camera.cpp: camera fields, registration and the view and projection maths.
#include "runtime/render/camera.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/render/screen.h"
#include "runtime/render/render_world.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace morkel {

// Turns a camera's fields and its object's transform into view and projection matrices, and
// converts points between world, viewport and screen space. Screen conversions go through the
// pixel rectangle to viewport coordinates, and the viewport conversions do the perspective step.
// OnEnable puts the camera in its runtime's render world and OnDisable takes it out; Main and
// AllCameras look only at that list. Matrices are not cached, so a moved transform or resized
// screen shows in the next call.
MORKEL_REGISTER_COMPONENT(Camera);

const char* CameraClearName(CameraClear clear) {
  switch (clear) {
    case CameraClear::Sky: return "sky";
    case CameraClear::Color: return "color";
    case CameraClear::Depth: return "depth";
    case CameraClear::Nothing: return "nothing";
  }
  return "sky";
}

// Compares against CameraClearName, so both directions share one spelling. On failure `clear` is
// left untouched, which VisitFields relies on.
bool CameraClearFromName(const std::string& name, CameraClear& clear) {
  for (CameraClear each : {CameraClear::Sky, CameraClear::Color, CameraClear::Depth, CameraClear::Nothing})
    if (name == CameraClearName(each)) {
      clear = each;
      return true;
    }
  return false;
}

Camera* Camera::Main() {
  RenderWorld* world = RenderWorld::FindCurrent();
  if (!world) return nullptr;
  for (Camera* camera : world->cameras)
    if (camera->CompareTag("MainCamera")) return camera;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  RenderWorld* world = RenderWorld::FindCurrent();
  if (!world) return {};
  std::vector<Camera*> cameras = world->cameras;
  // Sorts a copy: the render world's own list keeps its order, which Main searches for its first
  // match.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); });
  return cameras;
}

// Staying below 180 degrees keeps the tangent of the half angle finite and positive in
// ViewportToWorldPoint.
void Camera::SetFieldOfView(float degrees) { fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f); }
void Camera::SetNearClipPlane(float distance) { nearClip_ = std::max(distance, 0.001f); }
void Camera::SetFarClipPlane(float distance) { farClip_ = std::max(distance, nearClip_ + 0.001f); }

void Camera::SetRect(Vec4 rect) {
  float x = Clamp01(rect.x), y = Clamp01(rect.y);
  // Width and height are cut to what remains beyond the corner: (0.75, 0, 0.5, 1) becomes (0.75,
  // 0, 0.25, 1).
  rect_ = Vec4(x, y, std::clamp(rect.z, 0.0f, 1 - x), std::clamp(rect.w, 0.0f, 1 - y));
}

Vec4 Camera::PixelRect() const {
  ScreenSize screen;
  if (Runtime* runtime = GetGameObject().GetRuntime()) screen = GetScreenSize(*runtime);
  return Vec4(rect_.x * screen.width, rect_.y * screen.height, rect_.z * screen.width, rect_.w * screen.height);
}

float Camera::Aspect() const {
  Vec4 pixels = PixelRect();
  // An empty rectangle gives 1, so the projection never divides by a zero height or gets a zero
  // aspect.
  return pixels.w > 0 && pixels.z > 0 ? pixels.z / pixels.w : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& transform = GetTransform();
  // The object's scale is left out, matching ViewportToWorldPoint, which also uses position and
  // rotation alone.
  return glm::inverse(TRS(transform.Position(), transform.Rotation(), Vector3::one));
}

Mat4 Camera::ProjectionMatrix() const {
  return glm::perspectiveLH_NO(fieldOfView_ * kDeg2Rad, Aspect(), nearClip_, farClip_);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec4 view = ViewMatrix() * Vec4(world, 1);
  Vec4 clip = ProjectionMatrix() * view;
  // With this projection clip.w is the distance along the forward axis, so a point in the camera's
  // own plane has no projection; the centre stands in for it.
  if (std::abs(clip.w) < 1e-12f) return Vec3(0.5f, 0.5f, view.z);
  return Vec3((clip.x / clip.w + 1) * 0.5f, (clip.y / clip.w + 1) * 0.5f, view.z);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 viewport = WorldToViewportPoint(world);
  Vec4 pixels = PixelRect();
  return Vec3(pixels.x + viewport.x * pixels.z, pixels.y + viewport.y * pixels.w, viewport.z);
}

// Undoes the projection without a matrix inverse: the visible half height at distance z is z times
// the tangent of half the field of view. At 90 degrees and aspect 1, (0.75, 0.5, 10) gives the
// local point (5, 0, 10).
Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  float halfHeight = std::tan(fieldOfView_ * kDeg2Rad * 0.5f);
  Vec3 local((viewport.x * 2 - 1) * halfHeight * Aspect() * viewport.z, (viewport.y * 2 - 1) * halfHeight * viewport.z,
             viewport.z);
  const Transform& transform = GetTransform();
  return transform.Position() + transform.Rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec4 pixels = PixelRect();
  Vec3 viewport(pixels.z > 0 ? (screen.x - pixels.x) / pixels.z : 0.5f,
                pixels.w > 0 ? (screen.y - pixels.y) / pixels.w : 0.5f, screen.z);
  return ViewportToWorldPoint(viewport);
}

// Takes two points one unit of depth apart on the same line of sight, so their difference is never
// zero. The ray starts on the near plane, not at the camera.
CameraRay Camera::ViewportPointToRay(Vec2 viewport) const {
  Vec3 origin = ViewportToWorldPoint(Vec3(viewport, nearClip_));
  Vec3 far = ViewportToWorldPoint(Vec3(viewport, nearClip_ + 1));
  return {origin, Normalized(far - origin)};
}

CameraRay Camera::ScreenPointToRay(Vec2 screen) const {
  Vec4 pixels = PixelRect();
  Vec2 viewport(pixels.z > 0 ? (screen.x - pixels.x) / pixels.z : 0.5f,
                pixels.w > 0 ? (screen.y - pixels.y) / pixels.w : 0.5f);
  return ViewportPointToRay(viewport);
}

void Camera::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("fieldOfView", fieldOfView_);
  visitor.Field("nearClipPlane", nearClip_);
  visitor.Field("farClipPlane", farClip_);
  visitor.Field("depth", depth_);
  // The mode passes through the visitor as text; an unknown name is logged and the previous mode
  // stays.
  std::string clear = CameraClearName(clear_);
  visitor.Field("clear", clear);
  if (!CameraClearFromName(clear, clear_)) LogError("Camera: unknown clear mode '" + clear + "'");
  visitor.Field("backgroundColor", background_);
  visitor.Field("rect", rect_);
  // All layers are written as -1; masking to 32 bits turns -1 back into 0xFFFFFFFF.
  int64_t mask = cullingMask_ == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(cullingMask_);
  visitor.Field("cullingMask", mask);
  cullingMask_ = static_cast<uint32_t>(mask & 0xFFFFFFFF);
}

void Camera::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) RenderWorld::Add(RenderWorld::Of(*runtime).cameras, this);
}

void Camera::OnDisable() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (RenderWorld* world = RenderWorld::Find(*runtime)) RenderWorld::Remove(world->cameras, this);
}

}  // namespace morkel
