// churn_test.cpp: a seeded storm of what a game does to physics in one frame or another (objects made,
// destroyed, disabled, reparented, rescaled, moved between layers, queried, walked, and callbacks that
// do the same) with the world stepping throughout; it must neither crash nor leak nor leave stale state.
#include "tests/runtime/physics/physics_fixture.h"

namespace morkel::test {
namespace {

// Disables or destroys what it touches, now and then, from inside the contact callbacks.
class Vandal : public Component {
  MORKEL_COMPONENT(Vandal, Component)
 public:
  void OnTriggerEnter(Collider& other) override { Strike(other); }
  void OnCollisionEnter(const Collision& collision) override {
    // The collision holds a reference, not a plain pointer, and Get can give null once the
    // collider is gone, for instance after another Vandal's strike.
    if (Collider* other = collision.collider.Get()) Strike(*other);
  }
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    if (Collider* other = hit.collider.Get()) Strike(*other);
  }

 private:
  // One roll picks the outcome, and the limits are cumulative: below 0.05 disables, the next 0.03
  // destroys, the next 0.02 casts a ray, and the remaining 90 percent does nothing. The roll comes
  // from the runtime's own generator, so the number of callbacks also shifts the draws that
  // follow.
  void Strike(Collider& other) {
    Random& random = GetGameObject().GetRuntime()->GetRandom();
    float roll = random.Value();
    if (roll < 0.05f) {
      other.SetEnabled(false);
    } else if (roll < 0.08f) {
      Destroy(&other.GetGameObject());
    } else if (roll < 0.1f) {
      // The hit is not used; the point is to query the world from inside a callback.
      Physics::Raycast(GetTransform().Position(), Vector3::down, 10);
    }
  }
};
MORKEL_REGISTER_COMPONENT(Vandal);

// Makes 500 frames of six random actions, each frame followed by a world step in which the Vandals
// may strike. Nothing is checked along the way beyond surviving; the count at the end compares the
// world with the live components.
TEST_F(PhysicsTest, AStormOfChangesNeverBreaksTheWorld) {
  // The floor is not put in things, so the actions below never pick it, but a Vandal that touches
  // it can still disable or destroy it.
  Floor();
  Random& random = runtime_.GetRandom();
  std::vector<Ref<GameObject>> things;
  // Gives null when the list is empty or the chosen object is already destroyed, since dead
  // entries stay listed until the end of the frame. Every action that uses the result must check
  // it.
  auto pick = [&]() -> GameObject* {
    if (things.empty()) return nullptr;
    return things[static_cast<size_t>(random.Range(0, static_cast<int>(things.size())))].Get();
  };
  auto place = [&] { return Vec3(random.Range(-5.0f, 5.0f), random.Range(0.5f, 4.0f), random.Range(-5.0f, 5.0f)); };

  for (int frame = 0; frame < 500; ++frame) {
    for (int action = 0; action < 6; ++action) {
      // Kinds 0 and 1 both create, which makes creation twice as likely as any other action and
      // keeps the scene supplied; 13 falls to the default case.
      int kind = random.Range(0, 14);
      GameObject* target = pick();
      switch (kind) {
        case 0:
        case 1: {
          GameObject* parent = random.Value() < 0.3f ? target : nullptr;
          GameObject& object = Object("Thing", place(), random.RotationUniform(), parent);
          int shape = random.Range(0, 4);
          if (shape == 0) object.AddComponent<BoxCollider>().SetSize({0.5f, 0.8f, 0.6f});
          if (shape == 1) object.AddComponent<SphereCollider>().SetRadius(0.4f);
          if (shape == 2) object.AddComponent<CapsuleCollider>().SetIsTrigger(random.Value() < 0.5f);
          if (shape == 3) object.AddComponent<CharacterController>();
          if (random.Value() < 0.5f) object.AddComponent<Rigidbody>().SetIsKinematic(random.Value() < 0.3f);
          if (random.Value() < 0.3f) object.AddComponent<Vandal>();
          things.emplace_back(object);
          break;
        }
        case 2:
          if (target) runtime_.Destroy(target);
          break;
        case 3:
          if (target) target->SetActive(!target->ActiveSelf());
          break;
        case 4:
          if (target)
            if (Collider* collider = target->GetComponent<Collider>()) collider->SetEnabled(!collider->Enabled());
          break;
        case 5:
          // The second pick may be null or the target itself, and both are skipped. Otherwise half
          // the draws attach the target and half detach it to the root.
          if (target)
            if (GameObject* other = pick(); other && other != target)
              target->GetTransform().SetParent(random.Value() < 0.5f ? &other->GetTransform() : nullptr);
          break;
        case 6:
          if (target) target->GetTransform().SetLocalScale(Vec3(random.Range(0.0f, 2.0f)));
          break;
        case 7:
          // Layers are drawn from the same range as the ignored pairs in the next case, so those
          // pairs affect objects that exist.
          if (target) target->SetLayer(random.Range(0, 4));
          break;
        case 8:
          Physics::IgnoreLayerCollision(random.Range(0, 4), random.Range(0, 4), random.Value() < 0.5f);
          break;
        case 9:
          if (target)
            if (Rigidbody* body = target->GetComponent<Rigidbody>()) {
              body->AddForce(random.OnUnitSphere() * 5.0f, ForceMode::VelocityChange);
              body->SetIsKinematic(random.Value() < 0.2f);
              // Destroying the body comes last, because the calls above still use the pointer.
              if (random.Value() < 0.2f) runtime_.Destroy(body);
            }
          break;
        case 10:
          if (target)
            if (auto* controller = target->GetComponent<CharacterController>(); controller && controller->IsActiveAndEnabled())
              controller->Move(random.OnUnitSphere() * random.Range(0.0f, 3.0f));
          break;
        case 11:
          Physics::RaycastAll(place(), random.OnUnitSphere(), 20, kAllLayers, QueryTriggerInteraction::Collide);
          Physics::OverlapSphere(place(), 1.5f);
          break;
        case 12:
          if (target) target->GetTransform().SetPosition(place());
          break;
        default:
          // The lower bound of 0.1 keeps the size positive; a zero size would be refused and
          // change nothing.
          if (target)
            if (auto* box = target->GetComponent<BoxCollider>()) box->SetSize(Vec3(random.Range(0.1f, 2.0f)));
          break;
      }
    }
    runtime_.Step(random.Value() < 0.2f ? 0.05 : 0.02);
    // Runs after the step so that objects destroyed by callbacks are dropped along with those the
    // actions destroyed.
    std::erase_if(things, [](const Ref<GameObject>& thing) { return !thing; });
  }
  // Without this, an emptied world would pass the comparison below as 0 == 0.
  EXPECT_GT(World().ColliderCount(), 0u);
  // Every collider the world keeps belongs to a live, active, enabled component.
  size_t active = 0;
  runtime_.ForEachActiveObject([&](GameObject& object) {
    for (Collider* collider : object.GetComponents<Collider>()) active += collider->Enabled() ? 1 : 0;
    return true;
  });
  // Equality catches both faults: a stale collider left in the world makes its count too high, and
  // one that failed to rejoin makes it too low.
  EXPECT_EQ(World().ColliderCount(), active);
}

}  // namespace
}  // namespace morkel::test
