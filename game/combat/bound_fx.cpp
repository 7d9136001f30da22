// bound_fx.cpp: a random bounce clip on each collision.
#include "game/combat/bound_fx.h"

#include "runtime/audio/audio.h"

namespace morkel {

// Resolves the audio source once in Start and looks the clip up by name at each collision, so a
// missing source or clip gives silence.
MORKEL_REGISTER_COMPONENT(BoundFX);

void BoundFX::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Sounds", Sounds);
}

void BoundFX::Start() { Audiosource = GetComponent<AudioSource>(); }

void BoundFX::OnCollisionEnter(const Collision& /*collision*/) {
  AudioSource* source = Audiosource.Get();
  // An empty list must leave here, because Sounds is indexed below.
  if (!source || Sounds.empty()) return;
  const std::string& name = Sounds[Random::Current().Range(0, static_cast<int>(Sounds.size()))];
  if (std::shared_ptr<AudioClip> clip = AudioClip::Find(name)) source->PlayOneShot(clip);
}

}  // namespace morkel
