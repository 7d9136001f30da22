// mouse_lock.cpp: capturing and freeing the pointer.
#include "game/character/mouse_lock.h"

#include "runtime/input/input.h"

namespace morkel {

void MouseLock::SetMouseLocked(bool value) {
  State& state = Current();
  state.mouseLocked = state.IsMobileControl ? false : value;
  Input& input = Runtime::Current().GetInput();
  input.SetCursorLocked(state.mouseLocked);
  input.SetCursorVisible(!state.mouseLocked);
}

}  // namespace morkel
