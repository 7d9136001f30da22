// fps_controller.cpp: look, zoom, recoil, walking and the forwarded commands of the first-person control.
#include "game/character/fps_controller.h"

#include "game/character/character_inventory.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/mouse_lock.h"
#include "game/character/player_view.h"
#include "game/core/options.h"
#include "game/items/fps_item_equipment.h"
#include "game/vehicles/character_driver.h"
#include "runtime/physics/physics.h"
#include "runtime/render/camera.h"

#include <algorithm>

namespace morkel {

// Turns look, zoom and recoil input into camera and character rotation, and passes walking, firing
// and body-state commands on to neighbouring components. Start looks those components up and
// records the rest orientation and normal field of view that Update builds on. Walking and item
// commands are forwarded at once, whereas zoom, kick and look input wait in fields until Update
// applies them. Move reads its heading from the current view, so a move made before Update follows
// the previous frame's look.
MORKEL_REGISTER_COMPONENT(FPSController);

// Wraps only beyond a full turn, then clamps: with limits -60 and 60, 370 becomes 10, but 350 is
// not wrapped and ends at 60 rather than -10.
float ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return Clamp(angle, min, max);
}

void FPSController::VisitFields(FieldVisitor& v) {
  v.Field("character", character);
  v.Field("motor", motor);
  v.Field("inputDirection", inputDirection);
  v.Field("mouseDirection", mouseDirection);
  v.Field("PlayerView", PlayerView);
  v.Field("sensitivityXMult", sensitivityXMult);
  v.Field("sensitivityYMult", sensitivityYMult);
  v.Field("sensitivityX", sensitivityX);
  v.Field("sensitivityY", sensitivityY);
  v.Field("DampingSpeed", DampingSpeed);
  v.Field("minimumX", minimumX);
  v.Field("maximumX", maximumX);
  v.Field("minimumY", minimumY);
  v.Field("maximumY", maximumY);
  v.Field("rotationX", rotationX);
  v.Field("rotationY", rotationY);
  v.Field("rotationXtemp", rotationXtemp);
  v.Field("rotationYtemp", rotationYtemp);
  v.Field("originalRotation", originalRotation);
  v.Field("kickPower", kickPower);
  v.Field("fovTemp", fovTemp);
  v.Field("fovTarget", fovTarget);
  v.Field("aimPosition", aimPosition);
  v.Field("zooming", zooming);
}

FPSCamera* FPSController::Rig() const {
  ::morkel::PlayerView* view = PlayerView.Get();
  return view ? view->FPSCamera.Get() : nullptr;
}

void FPSController::Start() {
  character = GetComponent<CharacterSystem>();
  Driver = GetComponent<CharacterDriver>();
  PlayerView = GetComponent<::morkel::PlayerView>();
  motor = GetComponent<CharacterMotor>();
  if (auto* body = GetComponent<Rigidbody>()) body->SetFreezeRotation(true);
  // Update rebuilds the rotation from this fixed base instead of turning the current one, so the
  // accumulated angles are not applied twice.
  originalRotation = GetTransform().LocalRotation();
  FPSCamera* rig = Rig();
  if (rig && rig->MainCamera) {
    if (std::optional<float> chosen = StoredFieldOfView()) rig->MainCamera->SetFieldOfView(*chosen);
    fovTemp = fovTarget = rig->MainCamera->FieldOfView();
  }
}

void FPSController::Update() {
  CharacterSystem* own = character.Get();
  if (!(MouseLock::mouseLocked() || MouseLock::IsMobileControl()) || !own || !own->IsMine) return;
  auto dt = static_cast<float>(Time::DeltaTime());
  FPSCamera* rig = Rig();

  float mult = 1;
  if (zooming) {
    // Turning slows with the narrower view: from a normal 40 to a target of 20 the multiplier is
    // 0.5, so 15 degrees per unit become 7.5.
    mult = fovTarget / fovTemp;
  } else {
    // This reset returns the view to normal after a zoom and discards the value the ending Zoom
    // call put there.
    fovTarget = fovTemp;
  }
  sensitivityXMult = sensitivityYMult = mult;

  if (rig && rig->MainCamera) {
    Camera& camera = *rig->MainCamera;
    // Half of the remaining gap closes each frame, whatever its length: from 40 towards 20 the
    // steps are 30, 25, 22.5.
    camera.SetFieldOfView(Lerp(camera.FieldOfView(), fovTarget, 0.5f));
  }
  if (rig) {
    rig->aimOffset = aimPosition;
    rig->zooming = zooming;
  }
  if (CharacterMotor* body = motor.Get()) body->boostMults += (1 - body->boostMults) * dt;

  // The temp angles are targets that the shown angles chase. Input is already a per-frame amount,
  // so it is not scaled by dt.
  rotationXtemp += mouseDirection.x * sensitivityX * sensitivityXMult;
  rotationYtemp += mouseDirection.y * sensitivityY * sensitivityYMult;
  kickPower -= kickPower / 20.0f;

  rotationX = Lerp(rotationX, rotationXtemp, DampingSpeed * dt);
  rotationY = Lerp(rotationY, rotationYtemp, DampingSpeed * dt);
  // Shown angle and target restart together: if only the shown one went to 0, it would ease
  // through the whole turn again.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;

  if (own->MovementIndex < own->MovementPreset.size()) {
    const BodyStatePreset& preset = own->MovementPreset[own->MovementIndex];
    minimumY = preset.FPSCameraMinY;
    maximumY = preset.FPSCameraMaxY;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // The pitch target is limited too. Otherwise, pushed to 90 against a maximum of 60, it would
  // swallow 30 degrees of downward input before the view moved.
  rotationYtemp = ClampAngle(rotationYtemp, minimumY, maximumY);

  // Recoil is added after the clamps and not stored in the angles, so it may pass the pitch limit
  // and fades without shifting the aim underneath.
  Quat yaw = AngleAxis(rotationX + kickPower.x, Vector3::up);
  Quat pitch = AngleAxis(rotationY + kickPower.y, Vector3::left);
  if (rig) {
    rig->GetTransform().SetLocalRotation(originalRotation * pitch);
    GetTransform().SetLocalRotation(originalRotation * yaw);
  } else {
    GetTransform().SetLocalRotation(originalRotation * yaw * pitch);
  }
}

void FPSController::Move(Vec3 directionVector) {
  CharacterSystem* own = character.Get();
  if (!own) return;
  inputDirection = directionVector;
  Vec3 direction = directionVector;
  float length = Magnitude(directionVector);
  // Scales the unit direction by the squared length, capped at 1: (0.3, 0, 0.4) has length 0.5 and
  // becomes (0.15, 0, 0.2). Zero input skips the division and still reaches MoveTo as zero.
  if (length > 0) {
    float response = std::min(1.0f, length);
    direction = directionVector / length * (response * response);
  }
  FPSCamera* rig = Rig();
  Quat view = rig ? rig->GetTransform().Rotation() : GetTransform().Rotation();
  Quat heading = Euler(0, EulerAngles(view).y, 0);
  own->MoveTo(heading * direction);
}

void FPSController::MoveCommand(Vec3 direction, bool jump) {
  CharacterDriver* driver = Driver.Get();
  if (driver && driver->DrivingSeat) {
    // Seated input goes to the vehicle raw, without Move's quadratic response, and does not reach
    // the character's motor.
    Drive(Vec2(direction.x, direction.z), jump);
    return;
  }
  Move(direction);
  Jump(jump);
}

void FPSController::Drive(Vec2 axis, bool jump) {
  if (CharacterDriver* driver = Driver.Get()) driver->Drive(axis, jump);
}

void FPSController::OutVehicle() {
  if (CharacterDriver* driver = Driver.Get()) driver->OutVehicle();
}

// Each call flips the state, so call it once per press, not every frame. This form leaves
// aimPosition as it is.
void FPSController::Zoom(float zoom) {
  fovTarget = zoom;
  zooming = !zooming;
}

void FPSController::Zoom(float zoom, Vec3 offset) {
  bool wasZooming = zooming;
  fovTarget = zoom;
  aimPosition = offset;
  zooming = !zooming;
  if (wasZooming) aimPosition = Vector3::zero;
}

void FPSController::Sprint(bool sprint) {
  if (CharacterSystem* own = character.Get()) own->Sprint = sprint;
}

void FPSController::Jump(bool jump) {
  if (CharacterMotor* body = motor.Get()) body->inputJump = jump;
}

void FPSController::Boost(float mult) {
  if (CharacterMotor* body = motor.Get()) body->boostMults = mult;
}

void FPSController::Climb(float speed) {
  if (CharacterMotor* body = motor.Get()) body->Climb(speed);
}

void FPSController::SwithView() {
  if (::morkel::PlayerView* view = PlayerView.Get()) view->SwithView();
}

void FPSController::SwithSideView() {
  if (::morkel::PlayerView* view = PlayerView.Get()) view->SwithViewSide();
}

void FPSController::Sit() {
  if (CharacterSystem* own = character.Get()) own->Sit();
}

// The argument means visible: true enables the camera and false disables it, despite the method's
// name.
void FPSController::HideGun(bool visible) {
  FPSCamera* rig = Rig();
  if (rig && rig->MainCamera) rig->MainCamera->SetEnabled(visible);
}

FPSItemEquipment* FPSController::FPSItem() const {
  CharacterSystem* own = character.Get();
  CharacterInventory* inventory = own ? own->inventory.Get() : nullptr;
  return inventory ? inventory->FPSEquipment.Get() : nullptr;
}

// While the pointer is captured, FPSInputController passes the button's state every frame, so the
// release branch also runs on idle frames.
void FPSController::Trigger1(bool fire) {
  FPSItemEquipment* item = FPSItem();
  if (!item) return;
  if (fire) {
    item->Trigger();
  } else {
    item->OnTriggerRelease();
  }
}

// FPSInputController passes only the press here, so the release call follows in the next captured
// frame even if the button stays down.
void FPSController::Trigger2(bool fire) {
  FPSItemEquipment* item = FPSItem();
  if (!item) return;
  if (fire) {
    item->Trigger2();
  } else {
    item->OnTrigger2Release();
  }
}

void FPSController::Reload() {
  if (FPSItemEquipment* item = FPSItem()) item->Reload();
}

void FPSController::EquipShortcut(int32_t index) {
  CharacterSystem* own = character.Get();
  if (CharacterInventory* inventory = own ? own->inventory.Get() : nullptr)
    inventory->EquipItemByCollector(inventory->GetItemCollectorByShortCutIndex(index));
}

void FPSController::CycleHeldItem(int step) {
  CharacterSystem* own = character.Get();
  if (CharacterInventory* inventory = own ? own->inventory.Get() : nullptr) inventory->CycleHeldItem(step);
}

void FPSController::DropHeldItem() {
  CharacterSystem* own = character.Get();
  if (CharacterInventory* inventory = own ? own->inventory.Get() : nullptr) inventory->DropHeldItem();
}

void FPSController::Interactive() {
  CharacterSystem* own = character.Get();
  FPSCamera* rig = Rig();
  GameObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  // Interaction needs an inventory as well as the ray pointer; Checking does with the pointer
  // alone.
  if (!own || !own->inventory || !pointer) return;
  Transform& ray = pointer->GetTransform();
  own->Interactive(ray.Position(), ray.Forward());
}

void FPSController::Checking() {
  CharacterSystem* own = character.Get();
  FPSCamera* rig = Rig();
  GameObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  if (!own || !pointer) return;
  Transform& ray = pointer->GetTransform();
  own->Checking(ray.Position(), ray.Forward());
}

}  // namespace morkel
