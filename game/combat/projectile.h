// projectile.h: a thrown object with a fuse (a grenade). The server spawns it with the thrower's
// identity and its launch velocity, it flies under physics on every machine, and once its fuse runs
// out (or it leaves the world bound) the server destroys it everywhere. Each machine then makes its
// own copy of Spawn (normally an explosion) where its projectile ended, owned like the projectile;
// none is sent over the network. A projectile torn down with its scene, or while the program quits,
// leaves nothing; so does one picked up (a live grenade can be taken back into the inventory): the
// server tells every copy before it destroys it.
//
// Wire: after DamageBase's two variables, bit 2: LaunchVelocity (Vec3). It travels in the spawn's
// full state, so every copy leaves the throw point with the same velocity.
//   RpcDefuse()  (the server, when the object is picked up, before its destruction)
#pragma once

#include "game/combat/damage_base.h"

namespace morkel {

class Projectile : public DamageBase {
  MORKEL_COMPONENT(Projectile, DamageBase)
  MORKEL_NETWORKED(Projectile)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;   // timeTemp; a copy on a client takes LaunchVelocity
  void Update() override;  // the fuse and the world bound
  // After each physics step: a step that carried the body's collider through solid scenery (thin
  // ground lets a small fast body slip through between two steps) is undone: the body goes back to
  // the surface and bounces off it.
  void FixedUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  // Received when the object's destruction is asked for (not when its scene is torn down).
  void OnDestroying();

  // Receiver of "Pickup" (on the server): the object goes into an inventory, so it leaves nothing.
  void Defuse(Component* character);
  void RpcDefuse();
  // Destroys the object on every machine; only the server can.
  void OnDead();
  // OwnerID := id (synchronized), then the object goes exactly to `position` and `rotation`.
  void PositionUpdate(Vec3 position, Quat rotation, int32_t id);
  // Gives an object about to be thrown (not yet spawned) its launch velocity: the velocity the impulse
  // `impulse` gives its rigid body. Nothing for an object without a projectile or a body.
  static void PrepareLaunch(GameObject& object, Vec3 impulse);

  float Duration = 3;
  float Bounce = 0.3f;    // the share of the speed into the surface that comes back out of a caught pass
  Ref<GameObject> Spawn;  // template made where the projectile ends; optional
  double timeTemp = 0;
  bool isQuitting = false;
  Vec3 LaunchVelocity{0, 0, 0};

 private:
  void SpawnRemains();

  Vec3 lastPosition_{0, 0, 0};  // the centre of the collider after the last step
  bool moved_ = false;       // lastPosition_ holds a pose of an earlier step
  bool destroying_ = false;  // its destruction was asked for, so its end is a real one
  bool defused_ = false;     // picked up: its end leaves nothing
};

}  // namespace morkel
