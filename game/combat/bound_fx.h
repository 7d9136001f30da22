// bound_fx.h: the bounce sound of a thrown object: on every collision one of Sounds, picked at random,
// plays once on the object's audio source.
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class AudioSource;

class BoundFX : public Component {
  MORKEL_COMPONENT(BoundFX, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;  // finds the audio source on the same object
  void OnCollisionEnter(const Collision& collision) override;

  Ref<AudioSource> Audiosource;
  std::vector<std::string> Sounds;  // clip names
};

}  // namespace morkel
