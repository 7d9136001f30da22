// mouse_lock_test.cpp: capturing the pointer, and touch control keeping it free.
#include "game/character/mouse_lock.h"
#include "runtime/input/input.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

TEST(MouseLock, LockingHidesThePointerAndTouchControlKeepsItFree) {
  Runtime runtime({.name = "m", .echoLog = false});
  RuntimeScope scope(runtime);
  Input& input = runtime.GetInput();
  // A new machine starts with the pointer free.
  EXPECT_FALSE(MouseLock::MouseLocked());
  struct Case {
    bool mobile, asked, locked;
  };
  // Only the first case ends locked: the lock has to be asked for and touch control has to be off.
  // All cases share one runtime, so each sets both values and relies on nothing left by the case
  // before.
  for (const Case& c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
    MouseLock::SetIsMobileControl(c.mobile);
    MouseLock::SetMouseLocked(c.asked);
    EXPECT_EQ(MouseLock::mouseLocked(), c.locked) << c.mobile << c.asked;
    EXPECT_EQ(input.CursorLocked(), c.locked);
    EXPECT_EQ(input.CursorVisible(), !c.locked);
  }
}

TEST(MouseLock, EachMachineHasItsOwn) {
  Runtime first({.name = "a", .echoLog = false}), second({.name = "b", .echoLog = false});
  {
    // The inner block ends this scope before the second machine becomes current, so its state is
    // read with the first still locked.
    RuntimeScope scope(first);
    MouseLock::SetMouseLocked(true);
  }
  RuntimeScope scope(second);
  EXPECT_FALSE(MouseLock::MouseLocked());
}

}  // namespace
}  // namespace morkel::test
