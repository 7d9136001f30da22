// car_damage.cpp: ramming damage through the damage path, and the clash sound.
#include "game/vehicles/car_damage.h"

#include "game/character/character_system.h"
#include "game/vehicles/car.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/seat.h"
#include "runtime/audio/audio.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel {

// Turns a trigger contact into a damage package and sends it to the root object of whatever was
// touched. OnTriggerEnter has MakePackage read the velocity of Root's rigid body; that in turn
// takes the amount from RamDamage and the character to credit from DriverNetID. Nothing is kept
// from one contact to the next.
MORKEL_REGISTER_COMPONENT(CarDamage);

void CarDamage::VisitFields(FieldVisitor& v) {
  v.Field("ClashSound", ClashSound);
  v.Field("ClashDamage", ClashDamage);
  v.Field("Root", Root);
  v.Field("VelocityThreshold", VelocityThreshold);
}

uint8_t CarDamage::RamDamage(float speed, uint8_t perUnit) {
  double product = static_cast<double>(speed) * perUnit;
  // NaN passes neither comparison, so without the finite test it would reach the integer cast,
  // which is undefined for it. An infinite speed gives 0 as well, not 255.
  if (!std::isfinite(product) || product <= 0) return 0;
  if (product >= 255) return 255;
  // 12.75 x 10 = 127.5 gives 127; 30 x 10 = 300 has already returned 255.
  return static_cast<uint8_t>(static_cast<int64_t>(product));
}

int32_t CarDamage::DriverNetID() const {
  Car* car = Root.Get();
  Seat* first = car && !car->Seats.empty() ? car->Seats.front().Get() : nullptr;
  // Both -1 (free) and 0 (an unreadable piece of the seat text) end here, so the cast to unsigned
  // below only sees positive ids.
  if (!first || first->PassengerID <= 0) return -1;
  NetworkIdentity* identity = car->Identity();
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), static_cast<uint32_t>(first->PassengerID)) : nullptr;
  CharacterDriver* driver = object ? object->GetComponent<CharacterDriver>() : nullptr;
  CharacterSystem* character = driver ? driver->character.Get() : nullptr;
  return character ? character->NetID : -1;
}

bool CarDamage::MakePackage(DamagePackage& pack) const {
  Car* car = Root.Get();
  Rigidbody* body = car ? car->GetComponent<Rigidbody>() : nullptr;
  if (!body) return false;
  Vec3 velocity = body->Velocity();
  pack.Position = GetTransform().Position();
  pack.Direction = velocity * 2.0f;
  pack.Normal = Normalized(velocity);
  pack.Damage = RamDamage(Magnitude(velocity), ClashDamage);
  pack.ID = DriverNetID();
  pack.Team = kRamTeam;
  pack.DamageType = 0;
  return true;
}

void CarDamage::OnTriggerEnter(Collider& other) {
  DamagePackage pack;
  if (!MakePackage(pack)) return;
  Car* car = Root.Get();
  // No null checks on car and body: MakePackage has returned true, which needs both.
  Rigidbody* body = car->GetComponent<Rigidbody>();
  AudioSource* source = car->Audiosource.Get();
  if (source && !ClashSound.empty() && Magnitude(body->Velocity()) > VelocityThreshold)
    if (std::shared_ptr<AudioClip> clip = AudioClip::Find(ClashSound)) source->PlayOneShot(clip);
  other.GetTransform().Root().GetGameObject().SendMessage("DirectDamage", pack);
}

}  // namespace morkel
