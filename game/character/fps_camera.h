// fps_camera.h: the camera rig of a player character, a child object of the character. Every frame it
// places the main camera for the first-person, third-person or free view, keeps the third-person camera
// in front of walls, sends "OnViewChanged" upward from the character's root when the view switches
// between first and third person, and sways the first-person view model with the turn of the last
// frame (holding it still at the aim offset while aiming). Nothing happens without a view model point.
//
// Wall avoidance: a ray that reports every collider it crosses runs from the rig (shifted to the
// camera's side) backwards as far as the camera currently is, or as its offset lies when that is further. The nearest hit whose collider exists and
// whose root object is not the character's own places the camera at once; the hits come unsorted, and
// taking the first reported one could leave the camera behind a nearer wall. With no such hit the
// camera eases back to its offset by 30 x frame time of the remaining way each frame.
//
// Seated in a vehicle, the camera takes the vehicle's CameraOffset (when it gives one) and the
// vehicle's own colliders never pull it in: the player would otherwise look at the inside of the car.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Camera;
class ItemSticker;
class Vehicle;

class FPSCamera : public Component {
  MORKEL_COMPONENT(FPSCamera, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;  // takes the view model's rest position
  void Update() override;

  void Aim(Vec3 offset) { aimOffset = offset; }

  Vec3 ThirdViewOffset{1, 0, -2};  // local to the rig: x to the side, z backwards
  Vec3 FreeViewOffset{0, 0, -10};
  float ThirdViewZoomMult = 1;     // factor on the third view's back distance
  int32_t ThirdViewInvert = 1;     // side of the third-person camera: 1 or -1
  Ref<Camera> MainCamera;          // the rendering camera, a child of the rig
  Ref<ItemSticker> FPSItemView;    // where the first-person view model hangs
  Ref<GameObject> RayPointer;      // origin and direction of the player's interaction and shot rays
  float HorizonSway = 0.4f;
  float VerticalSway = 0.4f;
  Vec3 aimOffset{0, 0, 0};
  bool IsThirdView = false;
  bool IsFreeView = false;
  bool zooming = false;
  bool hideWhenScoping = false;    // while zooming with it set, the first-person view is kept
  Vec3 swayOffset{0, 0, 0};
  Vec3 positionTmpOffset{0, 0, 0};
  Vec3 rootDirTmp{0, 0, 0};
  Vec3 fpsDirTmp{0, 0, 0};
  float rootDirHDot = 0;
  float rootDirVDot = 0;
  bool isThirdViewTmp = false;

  static constexpr float kFollowRate = 30;  // the camera's ease back to its offset, per second
  static constexpr float kSwayRate = 10;
  static constexpr float kViewModelRate = 5;

 private:
  // The third and free views' camera placement.
  void PlaceOutside(Transform* camera, Transform& viewModel, float dt);
  // The vehicle this rig's character sits in, or none on foot.
  Vehicle* SeatedIn() const;
};

}  // namespace morkel
