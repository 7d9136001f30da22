// fps_item_placing.cpp: aiming a placeable item, its preview and the placement.
#include "game/items/fps_item_placing.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/object_placing.h"
#include "game/items/placing_area.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

#include <algorithm>

namespace morkel {

// Finds a spot for a placeable item, shows a preview there and asks the server to place the
// object. Update moves the preview, while firing reaches OnAction through the base trigger and
// casts the ray again, so the aim at that moment decides. GoundPlacing leaves the accepted
// snapping area in objectToSnap and PoseFor reads it, so the two must be called in that order. A
// hit distance of 0 means that there is no place.
MORKEL_REGISTER_COMPONENT(FPSItemPlacing, Receive("OnAction", &FPSItemPlacing::OnAction));

void FPSItemPlacing::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemIndicator", ItemIndicator);
  v.Field("PlacingNormal", PlacingNormal);
  v.Field("SoundPlaced", SoundPlaced);
  v.Field("Ranged", Ranged);
  v.Field("KeyPair", KeyPair);
}

void FPSItemPlacing::Start() {
  Base::Start();
  if (GameObject* indicator = ItemIndicator.Get())
    preplacingObject = &GetGameObject().GetRuntime()->Instantiate(*indicator, GetTransform().Position(),
                                                                  indicator->GetTransform().Rotation());
}

void FPSItemPlacing::Update() {
  GameObject* preview = preplacingObject.Get();
  // Without an indicator there is nothing to move, yet placing still works because OnAction runs
  // its own ground test.
  if (!preview) return;
  RaycastHit hit = GoundPlacing();
  if (hit.distance == 0) {
    preview->SetActive(false);
    return;
  }
  preview->SetActive(true);
  // The placed object's own rotation, not the preview's last one, so that after a snap the preview
  // turns back to how the object will stand.
  const GameObject* shape = Item ? Item.Get() : ItemIndicator.Get();
  // PoseFor sets the position in every case but leaves the rotation alone when there is no snap
  // and PlacingNormal is off, so the rotation needs a starting value.
  Vec3 position;
  Quat rotation = shape ? shape->GetTransform().Rotation() : preview->GetTransform().Rotation();
  PoseFor(hit, position, rotation);
  preview->GetTransform().SetPositionAndRotation(position, rotation);
}

void FPSItemPlacing::OnDestroy() {
  // The preview has no parent, so it would stay in the world if only the view's object were
  // destroyed.
  if (GameObject* preview = preplacingObject.Get()) preview->GetRuntime()->Destroy(preview);
  preplacingObject = nullptr;
}

RaycastHit FPSItemPlacing::GoundPlacing() {
  Transform* pointer = RayPointerOf(character.Get(), fpsController.Get());
  // The negated comparison also turns away a NaN range. Clearing the snap keeps PoseFor from using
  // an area accepted earlier.
  if (!pointer || !(Ranged > 0)) {
    objectToSnap = nullptr;
    return {};
  }
  std::vector<RaycastHit> hits = Physics::RaycastAll(pointer->Position(), pointer->Forward(), Ranged,
                                                     kDefaultQueryMask, QueryTriggerInteraction::Collide);
  // The walk below stops at the first solid obstacle, so it depends on nearest-first order.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  const GameObject* preview = preplacingObject.Get();
  for (const RaycastHit& hit : hits) {
    Collider* collider = hit.collider.Get();
    // A hit at distance 0 could not be told from the empty result, so it is passed over and does
    // not block the ray.
    if (!collider || hit.distance <= 0) continue;
    GameObject& object = collider->GetGameObject();
    // The preview stands where the ray is aimed; a solid collider of its own would otherwise end
    // the search.
    if (preview && object.GetTransform().IsChildOf(preview->GetTransform())) continue;
    const PlacingArea* area = object.GetComponent<PlacingArea>();
    if (area && area->KeyPairChecker(KeyPair)) {
      objectToSnap = area->Snap ? &object : nullptr;
      return hit;
    }
    // With a plain trigger at 1, a wall without a matching area at 2 and a matching floor at 3,
    // the trigger is passed, the wall ends the loop and the floor is never reached.
    if (!collider->IsTrigger()) break;
  }
  objectToSnap = nullptr;
  return {};
}

void FPSItemPlacing::PoseFor(const RaycastHit& hit, Vec3& position, Quat& rotation) const {
  if (const GameObject* snap = objectToSnap.Get()) {
    position = snap->GetTransform().Position();
    rotation = snap->GetTransform().Rotation();
    return;
  }
  position = hit.point;
  if (PlacingNormal) rotation = LookRotation(hit.normal, Vector3::up);
}

void FPSItemPlacing::OnAction() {
  RaycastHit hit = GoundPlacing();
  if (hit.distance == 0) return;
  if (GameObject* placed = Item.Get()) {
    Vec3 position;
    Quat rotation = placed->GetTransform().Rotation();
    PoseFor(hit, position, rotation);
    // The refusal test runs first, so a refused spot uses up none of the send budget.
    if (CharacterSystem* holder = character.Get()) {
      // What the server would refuse is not asked for, and costs nothing: the unit stays in the bag.
      if (!PlacementRefusal(*holder, position, ItemID, "").empty() ||
          !sendBudget_->Take(Time::Now(), PlacingLimits::kPerSecond, PlacingLimits::kBurst))
        return;
      holder->CallCommand(&CharacterSystem::CmdRequestSpawnObject, position, rotation, ItemID, std::string());
    }
    PlayOnce(audioSource.Get(), SoundPlaced);
  }
  ConsumeOne();
}

}  // namespace morkel
