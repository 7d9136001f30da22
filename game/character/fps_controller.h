// fps_controller.h: the first-person control of a player character: look (yaw on the character object,
// pitch on the camera rig), zoom and recoil kick, walking relative to the view, and the forwarding of
// fire, reload, interaction and body-state commands. Every operation takes effect on the machine that
// calls it and does nothing when a reference it needs is missing.
//
// The look step runs every frame, only for the local player's own character (CharacterSystem::IsMine)
// while look input is captured or touch control is in use; input components write mouseDirection
// before it (they run earlier in the frame).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class CharacterDriver;
class CharacterMotor;
class CharacterSystem;
class FPSCamera;
class FPSItemEquipment;
class PlayerView;

// Brings an angle in degrees once into (-360, 360] (adding 360 below -360, then subtracting 360 above
// 360) and clamps it to [min, max]. Shared by every look component.
float ClampAngle(float angle, float min, float max);

class FPSController : public Component {
  MORKEL_COMPONENT(FPSController, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Finds the character, the driver, the view and the motor; freezes a rigid body's rotation; takes the rest
  // orientation and the normal field of view of the rig's camera.
  void Start() override;
  // The look and zoom step.
  void Update() override;

  // Walks relative to the view: x sideways, z forward. Lengths below 1 answer quadratically (0.5 walks
  // at a quarter of full speed), lengths above 1 count as 1.
  void Move(Vec3 directionVector);
  // On foot: Move plus the jump button. Seated (Driver has a seat): drives with (x, z) and the jump
  // button as the brake.
  void MoveCommand(Vec3 direction, bool jump);
  // The vehicle side, when there is a Driver: driving input, and leaving the vehicle.
  void Drive(Vec2 axis, bool jump);
  void OutVehicle();
  // Toggles aiming: the target field of view becomes `zoom`; the second form also sets the view
  // model's aim offset on the call that starts aiming and clears it on the call that ends it. Once
  // aiming ends the target field of view returns to the normal one in the next frame.
  void Zoom(float zoom);
  void Zoom(float zoom, Vec3 offset);
  void Kick(Vec2 power) { kickPower = power; }
  void Stun(float val) { kickPower.y = val; }
  void Aim(Vec2 direction) { mouseDirection = direction; }
  void Sprint(bool sprint);
  void Jump(bool jump);
  void Boost(float mult);
  void Climb(float speed);
  void SwithView();
  void SwithSideView();
  // The next body state.
  void Sit();
  // Enables or disables the rig's main camera.
  void HideGun(bool visible);
  // The first-person view model in the hands, or nullptr.
  FPSItemEquipment* FPSItem() const;
  // With a view model: held fire calls its Trigger(), otherwise OnTriggerRelease().
  void Trigger1(bool fire);
  // With a view model: Trigger2() or OnTrigger2Release().
  void Trigger2(bool fire);
  void Reload();
  // The inventory's hot keys: equip the slot bound to shortcut `index` (key 1 is shortcut 0), take the
  // next (`step` > 0) or previous holdable item into the hands, drop the item in the hands.
  void EquipShortcut(int32_t index);
  void CycleHeldItem(int step);
  void DropHeldItem();
  // Interaction and looking along the rig's ray pointer.
  void Interactive();
  void Checking();

  // The rig of the character's view, or nullptr.
  FPSCamera* Rig() const;

  Ref<CharacterSystem> character;
  Ref<CharacterMotor> motor;
  Ref<CharacterDriver> Driver;
  Vec3 inputDirection{0, 0, 0};  // the last move input as given
  Vec2 mouseDirection{0, 0};     // this frame's look input: x yaw, y pitch
  Ref<::morkel::PlayerView> PlayerView;
  float sensitivityXMult = 1;
  float sensitivityYMult = 1;
  float sensitivityX = 15;  // degrees per input unit
  float sensitivityY = 15;
  float DampingSpeed = 300;  // per second
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;  // replaced every frame by the body state's limits
  float maximumY = 60;
  float rotationX = 0;
  float rotationY = 0;  // positive looks up
  float rotationXtemp = 0;
  float rotationYtemp = 0;
  Quat originalRotation = morkel::Identity();
  Vec2 kickPower{0, 0};  // recoil in degrees (x yaw, y pitch); loses a twentieth every frame
  float fovTemp = 40;    // the normal field of view
  float fovTarget = 40;
  Vec3 aimPosition{0, 0, 0};
  bool zooming = false;
};

}  // namespace morkel
