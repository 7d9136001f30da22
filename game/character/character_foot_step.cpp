// character_foot_step.cpp: counting the distance walked and playing a step sound.
#include "game/character/character_foot_step.h"

#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "runtime/audio/audio.h"

namespace morkel {

// Adds up the distance the character moves and, once that reaches Delay, plays one step sound and
// starts counting again. Start fills the audio source and character references if unset, and
// Update does nothing without a character.
MORKEL_REGISTER_COMPONENT(CharacterFootStep);

void CharacterFootStep::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("FoodSteps", FoodSteps);
  v.Field("Delay", Delay);
}

void CharacterFootStep::Start() {
  if (!audios) audios = GetComponent<AudioSource>();
  if (!character) character = GetComponent<CharacterSystem>();
}

namespace {

bool OnGround(CharacterSystem& character) {
  CharacterMotor* motor = character.Motor.Get();
  return !motor || motor->grounded;
}

}  // namespace

void CharacterFootStep::Update() {
  CharacterSystem* self = character.Get();
  if (!self) return;
  // The test reads the distance of earlier frames. With Delay 3 and 2 units a frame, the counter
  // goes 2, 4, then the third frame plays, resets to 0 and counts 2. In the air it fills up to
  // Delay and waits for landing.
  if (self->Enabled() && self->IsAlive && OnGround(*self) && delay >= Delay) {
    PlayStepSound();
    delay = 0;
  }
  if (delay < Delay) delay += Magnitude(self->MoveVelocity) * static_cast<float>(Time::DeltaTime());
}

void CharacterFootStep::PlayStepSound() {
  CharacterSystem* self = character.Get();
  if (!self || !OnGround(*self) || FoodSteps.empty()) return;
  const std::string& name = FoodSteps[Random::Current().Range(0, static_cast<int>(FoodSteps.size()))];
  ++played;
  if (AudioSource* source = audios.Get())
    if (std::shared_ptr<AudioClip> clip = AudioClip::Find(name)) source->PlayOneShot(clip);
}

}  // namespace morkel
