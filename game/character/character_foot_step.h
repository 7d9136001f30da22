// character_foot_step.h: footstep sounds by distance walked. While the character is enabled, alive and
// on the ground (or has no motor) it counts the distance it moves (its MoveVelocity × frame time); each
// `Delay` units it plays one clip of `FoodSteps`, chosen at random, on the audio source of its object.
// In the air, or with no clips, nothing is heard.
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class AudioSource;
class CharacterSystem;

class CharacterFootStep : public Component {
  MORKEL_COMPONENT(CharacterFootStep, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  // One step sound, when the character is on the ground (or has no motor) and there are clips.
  void PlayStepSound();

  Ref<AudioSource> audios;
  Ref<CharacterSystem> character;
  float delay = 0;  // distance walked since the last step sound
  std::vector<std::string> FoodSteps;  // clip names
  float Delay = 3;  // distance between step sounds, in world units
  int played = 0;   // step sounds played (what a listener would have heard)
};

}  // namespace morkel
