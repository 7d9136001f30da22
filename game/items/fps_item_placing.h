// fps_item_placing.h: the first-person view of a placeable item (a wall, a box, a campfire kit). A ray
// from the first-person camera looks for a surface whose placing area matches the item's keys; a local
// preview stands where the object would go; firing asks the server to place the object there
// (CharacterSystem::CmdRequestSpawnObject, with no data text) and takes one unit of ItemUsed.
//
// Ground test: every collider along the ray, nearest first. The first one whose object carries a
// placing area matching KeyPair is the place; a solid collider without one before it blocks the ray (no
// building through a wall), while triggers without one are passed over. An accepted snapping area puts
// the object at that area's own pose; any other accepted area clears the snap, so the preview always
// shows where the object will really go.
#pragma once

#include "game/core/command_budget.h"
#include "game/items/fps_item_action.h"
#include "runtime/physics/physics.h"

#include <string>
#include <vector>

namespace morkel {

class FPSItemPlacing : public FPSItemAction {
  MORKEL_COMPONENT(FPSItemPlacing, FPSItemAction)
 public:
  void VisitFields(FieldVisitor& v) override;
  GameObject* PlacedObject() const override { return Item.Get(); }

  // The base's holder, control and audio source, then the preview, made at the view's position with
  // the indicator template's own rotation (a plain local object, not parented).
  void Start() override;
  // Keeps the preview on the accepted spot, or hides it when there is none.
  void Update() override;
  // The preview goes with the view.
  void OnDestroy() override;

  // The place to put the object (see the file comment); an empty hit (distance 0) when there is none,
  // when the camera's ray pointer is missing, or when nothing accepts within Ranged.
  RaycastHit GoundPlacing();
  // The pose the object would take for `hit`: the snapping area's pose, else the hit point with the
  // template's rotation, turned so that its forward axis points along the normal with PlacingNormal.
  void PoseFor(const RaycastHit& hit, Vec3& position, Quat& rotation) const;
  // Asks the server to place Item at the accepted spot, plays SoundPlaced and takes one unit of
  // ItemUsed; with no accepted spot nothing at all.
  void OnAction() override;

  Ref<GameObject> ItemIndicator;  // the preview's template
  bool PlacingNormal = true;
  std::string SoundPlaced;
  float Ranged = 4;               // length of the placing ray
  std::vector<std::string> KeyPair{""};
  Ref<GameObject> preplacingObject;  // the preview, on this machine only
  Ref<GameObject> objectToSnap;      // the snapping area accepted by the last ground test

 private:
  Transient<CommandBudget> sendBudget_;  // this machine's own count of the server's placing rate
};

}  // namespace morkel
