// fps_camera.cpp: the rig's camera placement, wall avoidance, view-change message and view-model sway.
#include "game/character/fps_camera.h"

#include "game/items/item_sticker.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/vehicle.h"
#include "runtime/physics/physics.h"
#include "runtime/render/camera.h"

#include <algorithm>
#include <vector>

namespace morkel {

// Positions a camera and a first-person view model once per frame. Update first chooses between
// the inside view, where the camera sits at the rig's origin and the model is shown, and
// PlaceOutside, which moves the camera out and scales the model to zero. It then reports a switch
// of view and eases the model towards its rest position, shifted by sway and aim. Start must
// capture that rest position before Update begins moving the model. The forward directions stored
// at the end of one frame are what the next frame's sway is measured against.
MORKEL_REGISTER_COMPONENT(FPSCamera);

void FPSCamera::VisitFields(FieldVisitor& v) {
  v.Field("ThirdViewOffset", ThirdViewOffset);
  v.Field("FreeViewOffset", FreeViewOffset);
  v.Field("ThirdViewZoomMult", ThirdViewZoomMult);
  v.Field("ThirdViewInvert", ThirdViewInvert);
  v.Field("MainCamera", MainCamera);
  v.Field("FPSItemView", FPSItemView);
  v.Field("RayPointer", RayPointer);
  v.Field("HorizonSway", HorizonSway);
  v.Field("VerticalSway", VerticalSway);
  v.Field("aimOffset", aimOffset);
  v.Field("IsThirdView", IsThirdView);
  v.Field("IsFreeView", IsFreeView);
  v.Field("zooming", zooming);
  v.Field("hideWhenScoping", hideWhenScoping);
  v.Field("swayOffset", swayOffset);
  v.Field("positionTmpOffset", positionTmpOffset);
  v.Field("rootDirTmp", rootDirTmp);
  v.Field("fpsDirTmp", fpsDirTmp);
  v.Field("rootDirHDot", rootDirHDot);
  v.Field("rootDirVDot", rootDirVDot);
  v.Field("isThirdViewTmp", isThirdViewTmp);
}

void FPSCamera::Start() {
  if (ItemSticker* view = FPSItemView.Get()) positionTmpOffset = view->GetTransform().LocalPosition();
}

void FPSCamera::Update() {
  ItemSticker* view = FPSItemView.Get();
  if (!view) return;
  auto dt = static_cast<float>(Time::DeltaTime());
  Transform& rig = GetTransform();
  Transform& viewModel = view->GetTransform();
  Camera* camera = MainCamera.Get();

  // The free view shows only while IsThirdView is set too, since PlaceOutside is reached from the
  // else branch alone.
  if (!IsThirdView || (zooming && hideWhenScoping)) {
    if (camera) camera->GetTransform().SetLocalPosition(Vector3::zero);
    viewModel.SetLocalScale(Vector3::one);
    if (GameObject* pointer = RayPointer.Get()) pointer->GetTransform().SetForward(rig.Forward());
  } else {
    PlaceOutside(camera ? &camera->GetTransform() : nullptr, viewModel, dt);
  }

  // Only IsThirdView is compared, so scoping in and out of the third-person view sends no message.
  if (IsThirdView != isThirdViewTmp) {
    GetGameObject().Root().SendMessageUpwards("OnViewChanged");
    isThirdViewTmp = IsThirdView;
  }

  Transform& root = rig.Root();
  // The dot product is the sine of the turn since last frame, zero when still. A 10 degree turn to
  // the right gives about -0.17, times 0.4 a sway of -0.07.
  float h = Dot(Normalized(root.Right()), Normalized(rootDirTmp)) * HorizonSway;
  float v = Dot(Normalized(rig.Up()), Normalized(fpsDirTmp)) * VerticalSway;
  if (aimOffset != Vector3::zero) h = v = 0;
  rootDirHDot = Lerp(rootDirHDot, h, kSwayRate * dt);
  rootDirVDot = Lerp(rootDirVDot, v, kSwayRate * dt);
  swayOffset.x = rootDirHDot;
  swayOffset.y = rootDirVDot;

  viewModel.SetLocalPosition(
      Lerp(viewModel.LocalPosition(), positionTmpOffset - swayOffset + aimOffset, kViewModelRate * dt));
  // Stored only after the sway is computed; any earlier and both dot products would be zero.
  rootDirTmp = root.Forward();
  fpsDirTmp = rig.Forward();
}

void FPSCamera::PlaceOutside(Transform* camera, Transform& viewModel, float dt) {
  auto side = static_cast<float>(ThirdViewInvert);
  Vehicle* vehicle = SeatedIn();
  Vec3 offset = vehicle && vehicle->CameraOffset != Vector3::zero ? vehicle->CameraOffset : ThirdViewOffset;
  // Zoom scales only the distance behind: offset (1, 0, -2) with side -1 and zoom 0.5 gives (-1,
  // 0, -1).
  Vec3 third{offset.x * side, offset.y, offset.z * ThirdViewZoomMult};
  Vec3 free{FreeViewOffset.x * side, FreeViewOffset.y, FreeViewOffset.z};
  Transform& rig = GetTransform();

  if (IsThirdView && camera) {
    // As far as the camera is or is going: a ray only as long as the camera's current distance would
    // miss the wall the camera was put against, and the camera would flicker out through it.
    float distance = std::max(Distance(rig.Position(), camera->Position()), Distance(rig.Position(), rig.TransformPoint(third)));
    Vec3 origin = rig.Position() + rig.Right() * (offset.x * side);
    GameObject& ownRoot = GetGameObject().Root();
    GameObject* vehicleRoot = vehicle ? &vehicle->GetGameObject().Root() : nullptr;
    // Points into hits, so that vector must stay unchanged until the camera is placed.
    const RaycastHit* nearest = nullptr;
    std::vector<RaycastHit> hits = Physics::RaycastAll(origin, -rig.Forward(), distance);
    for (const RaycastHit& hit : hits) {
      Collider* collider = hit.collider.Get();
      if (!collider) continue;
      const GameObject& hitRoot = collider->GetGameObject().Root();
      if (&hitRoot == &ownRoot || &hitRoot == vehicleRoot) continue;
      if (!nearest || hit.distance < nearest->distance) nearest = &hit;
    }
    if (nearest) {
      // The hit point is in world space, while the eased offset below is local to the camera's
      // parent.
      camera->SetPosition(nearest->point);
    } else {
      camera->SetLocalPosition(Lerp(camera->LocalPosition(), third, kFollowRate * dt));
    }
  }
  if (IsThirdView) viewModel.SetLocalScale(Vector3::zero);
  if (IsFreeView) {
    if (camera) camera->SetLocalPosition(Lerp(camera->LocalPosition(), free, kFollowRate * dt));
    viewModel.SetLocalScale(Vector3::zero);
  }
}

Vehicle* FPSCamera::SeatedIn() const {
  const CharacterDriver* driver = GetComponentInParent<CharacterDriver>();
  // Anyone not in a seat gets null, whatever CurrentVehicle still holds.
  return driver && driver->DrivingSeat ? driver->CurrentVehicle.Get() : nullptr;
}

}  // namespace morkel
