// door_frame.h: a door with an open state that the server flips and every machine follows. Flipping
// takes the door's key and is refused within Cooldown of the last flip. Until doors have an animator,
// the leaf swings by code toward its "IsOpen" pose: OpenAngle degrees about its up axis, at SwingSpeed.
//
// Wire: state with dirty bit 0: IsOpen (bool; change hook OnDoorOpen).
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <string>

namespace morkel {

class CharacterSystem;

class DoorFrame : public NetworkBehaviour {
  MORKEL_COMPONENT(DoorFrame, NetworkBehaviour)
  MORKEL_NETWORKED(DoorFrame)
 public:
  void VisitFields(FieldVisitor& v) override;
  // A door authored open starts open. The leaf's pose before its first turn is its closed pose.
  void Start() override;
  // A client that finds the door already open shows it open at once.
  void OnStartClient() override;
  // Turns the leaf toward the pose of IsOpen.
  void Update() override;

  // AccessDoor(DoorKey).
  void Access(CharacterSystem* character);
  // On the server: with the door's own key and past Cooldown since the last flip, flips IsOpen through
  // the synchronized setter. Elsewhere, with a wrong key or within Cooldown, nothing moves.
  void AccessDoor(const std::string& key);
  // Change hook of IsOpen: stores the value, and the leaf heads for that pose.
  void OnDoorOpen(bool open);

  void SetIsOpen(bool open) { SetSyncVar(&DoorFrame::IsOpen, open); }

  // The leaf's turn from its closed pose now, in degrees (0 closed, OpenAngle open).
  float SwingAngle() const { return *angle_; }

  bool IsOpen = false;
  double timeTemp = -1e9;  // when the door last flipped: the first use is never within the cooldown
  float Cooldown = 0.5f;
  std::string DoorKey;
  Ref<GameObject> Leaf;   // what swings; the door's own object when none
  float OpenAngle = 90;   // degrees about the leaf's up axis when open
  float SwingSpeed = 180; // degrees a second

 private:
  GameObject& LeafObject() { return Leaf.Get() ? *Leaf.Get() : GetGameObject(); }
  void Pose(float angle);

  Transient<Quat> closed_;
  Transient<bool> closedTaken_;
  Transient<float> angle_;
};

}  // namespace morkel
