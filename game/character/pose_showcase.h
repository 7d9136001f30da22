// pose_showcase.h: shows characters' models posed by their own animators, without the characters
// themselves (no control, no network): for each entry a copy of the template's model ("Body") under a
// new object at the entry's place, animated by a copy of the template's animator controller with the
// entry's parameters, set again every frame (triggers pulled again as well). The animator is run ahead
// by `Preroll` seconds, so that a picture taken at once shows the pose in the middle of its motion;
// with `Freeze` it then stands still in that pose.
//
//   {"type": "PoseShowcase", "Entries": [{"Template": "characters/Zombie", "Position": [0, 0, 0],
//     "Heading": 180, "Preroll": 0.3, "Parameters": [{"Name": "Velocity", "Value": 1.4}]}]}
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel {

class Animator;

struct PoseParameter {
  std::string Name;
  std::string Type = "float";  // "float", "int", "bool", "trigger"
  float Value = 0;
  void VisitFields(FieldVisitor& v);
};

struct PoseEntry {
  std::string Template;
  Vec3 Position{0, 0, 0};
  float Heading = 0;  // degrees about up
  float Preroll = 0;  // seconds
  bool Freeze = false;  // the pose stays as the preroll left it (playback speed 0)
  std::vector<PoseParameter> Parameters;
  void VisitFields(FieldVisitor& v);
};

class PoseShowcase : public Component {
  MORKEL_COMPONENT(PoseShowcase, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  std::vector<PoseEntry> Entries;
  struct Posed {
    size_t entry = 0;
    Ref<Animator> animator;
  };
  std::vector<Posed> posed;  // one per entry that has an animated model

 private:
  static void Apply(Animator& animator, const PoseEntry& entry, bool pullTriggers);
};

}  // namespace morkel
