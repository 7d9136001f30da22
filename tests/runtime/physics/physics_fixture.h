// physics_fixture.h: a runtime with a physics world for tests, helpers that place colliders, and a
// component that writes the contact callbacks it receives into a journal.
#pragma once

#include "runtime/core/core.h"
#include "runtime/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {

// Writes "<object>.<Hook>(<other object>)" for every contact callback it receives.
class ContactJournal : public Component {
  MORKEL_COMPONENT(ContactJournal, Component)
 public:
  void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other.Name()); }
  void OnTriggerStay(Collider& other) override { Note("TriggerStay", other.Name()); }
  void OnTriggerExit(Collider& other) override { Note("TriggerExit", other.Name()); }
  void OnCollisionEnter(const Collision& collision) override {
    Note("CollisionEnter", collision.collider->Name());
    collisions.push_back(collision);
  }
  void OnCollisionStay(const Collision& collision) override { Note("CollisionStay", collision.collider->Name()); }
  void OnCollisionExit(const Collision& collision) override { Note("CollisionExit", collision.collider->Name()); }
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    Note("ControllerHit", hit.collider->Name());
    hits.push_back(hit);
  }

  std::vector<std::string>* journal = nullptr;
  std::vector<Collision> collisions;
  std::vector<ControllerColliderHit> hits;

 private:
  void Note(const char* hook, const std::string& other) {
    if (journal) journal->push_back(Name() + "." + hook + "(" + other + ")");
  }
};

// The helpers are public so that tables of cases can build their scenes through them.
class PhysicsTest : public ::testing::Test {
 public:
  PhysicsTest()
      : runtime_({.name = "physics", .randomSeed = 7, .captureLog = true, .echoLog = false}), scope_(runtime_) {}

  PhysicsWorld& World() { return runtime_.Service<PhysicsWorld>(); }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) runtime_.Step(0.02);
  }

  GameObject& Object(const std::string& name, Vec3 position, Quat rotation = Identity(), GameObject* parent = nullptr) {
    GameObject& object = runtime_.CreateGameObject(name, parent);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetRotation(rotation);
    return object;
  }
  BoxCollider& Box(const std::string& name, Vec3 position, Vec3 size, Quat rotation = Identity()) {
    BoxCollider& box = Object(name, position, rotation).AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }
  SphereCollider& Sphere(const std::string& name, Vec3 position, float radius) {
    SphereCollider& sphere = Object(name, position).AddComponent<SphereCollider>();
    sphere.SetRadius(radius);
    return sphere;
  }
  // A 40 x 1 x 40 floor whose top is at y = 0.
  BoxCollider& Floor() { return Box("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
  ContactJournal& Journal(GameObject& object) {
    ContactJournal& journal = object.AddComponent<ContactJournal>();
    journal.journal = &journal_;
    return journal;
  }
  // Journal lines since the last call.
  std::vector<std::string> TakeJournal() { return std::exchange(journal_, {}); }

  Runtime runtime_;
  RuntimeScope scope_;
  std::vector<std::string> journal_;
};

inline void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace morkel::test
