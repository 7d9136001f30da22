// mouse_lock.h: the switch saying whether look input is captured (the pointer locked and hidden) and
// whether touch control is in use. It belongs to the runtime being stepped (each simulated machine has
// its own), and sets the pointer through the input layer's cursor.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class MouseLock {
 public:
  struct State : Facility {
    explicit State(Runtime&) {}
    bool mouseLocked = false;
    bool IsMobileControl = false;
  };

  static bool mouseLocked() { return Current().mouseLocked; }
  static bool IsMobileControl() { return Current().IsMobileControl; }
  static void SetIsMobileControl(bool mobile) { Current().IsMobileControl = mobile; }
  static bool MouseLocked() { return Current().mouseLocked; }
  // Under touch control the pointer stays free and visible whatever is asked; otherwise true locks and
  // hides it and false frees and shows it.
  static void SetMouseLocked(bool value);

 private:
  static State& Current() { return Runtime::Current().Service<State>(); }
};

}  // namespace morkel
