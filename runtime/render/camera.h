// camera.h: cameras: field of view, clip planes, draw order, clearing, viewport rectangle, layer mask,
// and the conversions between world, viewport and screen points.
//
// The view is left-handed like the world: the camera looks along its transform's +Z, +X is right on
// the screen, +Y up. Viewport points run 0..1 from the bottom-left corner of the camera's rectangle;
// screen points are pixels from the bottom-left corner of the screen (as Input::MousePosition); the z
// of either is the distance in front of the camera along its forward axis (negative behind it).
#pragma once

#include "runtime/core/component.h"
#include "runtime/math/math.h"

#include <vector>

namespace morkel {

enum class CameraClear {
  Sky,      // the sky of the render settings, then depth
  Color,    // the camera's background colour, then depth
  Depth,    // depth only: draws over the cameras before it (view models)
  Nothing,
};

struct CameraRay {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera : public Component {
  MORKEL_COMPONENT(Camera, Component)

 public:
  // The first enabled camera, on an active object, whose object is tagged "MainCamera"; nullptr when none.
  static Camera* Main();
  // Every enabled camera in drawing order: depth ascending, equal depths in the order they were enabled.
  static std::vector<Camera*> AllCameras();

  float FieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees);                 // clamped to [1, 179]
  float NearClipPlane() const { return nearClip_; }
  void SetNearClipPlane(float distance);
  float FarClipPlane() const { return farClip_; }
  void SetFarClipPlane(float distance);
  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  CameraClear ClearMode() const { return clear_; }
  void SetClearMode(CameraClear clear) { clear_ = clear; }
  Color BackgroundColor() const { return background_; }
  void SetBackgroundColor(Color color) { background_ = color; }
  // Normalised viewport rectangle (x, y, width, height) from the bottom-left; (0, 0, 1, 1) is the whole screen.
  Vec4 Rect() const { return rect_; }
  void SetRect(Vec4 rect);
  // Layers this camera draws (bit n = layer n).
  uint32_t CullingMask() const { return cullingMask_; }
  void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }

  // The camera's rectangle on the current screen, in pixels (x, y from the bottom-left, width, height).
  Vec4 PixelRect() const;
  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;

  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  CameraRay ViewportPointToRay(Vec2 viewport) const;
  CameraRay ScreenPointToRay(Vec2 screen) const;

  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float fieldOfView_ = 60;
  float nearClip_ = 0.3f;
  float farClip_ = 1000;
  float depth_ = 0;
  CameraClear clear_ = CameraClear::Sky;
  Color background_{0.19f, 0.3f, 0.47f, 1};
  Vec4 rect_{0, 0, 1, 1};
  uint32_t cullingMask_ = 0xFFFFFFFFu;
};

const char* CameraClearName(CameraClear clear);
// "sky", "color", "depth", "nothing"; anything else gives none.
bool CameraClearFromName(const std::string& name, CameraClear& clear);

}  // namespace morkel
