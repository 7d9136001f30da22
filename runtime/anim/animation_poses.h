// animation_poses.h: whether anything on a runtime reads the poses its animators write. A runtime that
// draws nothing and keeps no collider, camera or sound on an animated part (a dedicated host: the hit
// boxes of our characters ride their root, not their parts) turns the poses off: its animators still
// take their transitions, play their states' time and send their clips' events, but sample no clip, run
// no joint pass and leave the parts where they are.
#pragma once

#include "runtime/core/runtime.h"

namespace morkel {

class AnimationPoses : public Facility {
 public:
  explicit AnimationPoses(Runtime&) {}

  bool Written() const { return written_; }
  void SetWritten(bool written) { written_ = written; }

 private:
  bool written_ = true;
};

}  // namespace morkel
