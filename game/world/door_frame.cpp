// door_frame.cpp: the door's key, cooldown, synchronized state and swing.
#include "game/world/door_frame.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Keeps a door's open state apart from its visible angle. AccessDoor flips the synchronized IsOpen
// on the server, while Update on each machine moves angle_ toward the pose that state asks for.
// Pose is the one place that turns the leaf.
MORKEL_REGISTER_COMPONENT(DoorFrame);

MORKEL_NET_TABLE(DoorFrame, NetSync("IsOpen", &DoorFrame::IsOpen, &DoorFrame::OnDoorOpen));

void DoorFrame::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("IsOpen", IsOpen);
  v.Field("Cooldown", Cooldown);
  v.Field("DoorKey", DoorKey);
  v.Field("Leaf", Leaf);
  v.Field("OpenAngle", OpenAngle);
  v.Field("SwingSpeed", SwingSpeed);
}

void DoorFrame::Start() {
  if (IsOpen) Pose(OpenAngle);
}

void DoorFrame::OnStartClient() {
  Base::OnStartClient();
  if (IsOpen) Pose(OpenAngle);
}

void DoorFrame::Update() {
  float target = IsOpen ? OpenAngle : 0;
  float now = *angle_;
  if (now == target) return;
  float step = SwingSpeed * static_cast<float>(Time::DeltaTime());
  // The last step lands exactly on the target, which lets the equality test above end the swing.
  // At 180 degrees a second and a 0.1 s frame the step is 18, so a leaf at 80 goes straight to 90.
  Pose(std::fabs(target - now) <= step ? target : now + (target > now ? step : -step));
}

void DoorFrame::Pose(float angle) {
  // Taken once, before the first turn; a later capture would take a turned leaf for the closed
  // pose and add the angle on top.
  if (!*closedTaken_) {
    *closed_ = LeafObject().GetTransform().LocalRotation();
    *closedTaken_ = true;
  }
  *angle_ = angle;
  LeafObject().GetTransform().SetLocalRotation(*closed_ * AngleAxis(angle, Vector3::up));
}

void DoorFrame::Access(CharacterSystem* /*character*/) { AccessDoor(DoorKey); }

void DoorFrame::AccessDoor(const std::string& key) {
  if (IsClient() && !IsServer()) return;
  double now = Time::Now();
  if (key != DoorKey || now <= timeTemp + Cooldown) return;
  SetIsOpen(!IsOpen);
  timeTemp = now;
}

void DoorFrame::OnDoorOpen(bool open) { IsOpen = open; }

}  // namespace morkel
