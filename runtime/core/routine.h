// routine.h: routines as C++20 coroutines, owned by a component and stepped by the runtime.
//
//   Routine Splash() {
//     co_await WaitForSeconds(6);
//     LoadScene("mainmenu");
//   }
//   ... StartRoutine(Splash());
//
// A routine runs at once up to its first wait. The waits: WaitForSeconds (game time), NextFrame
// (resumes after the next frame's Update), WaitForEndOfFrame (after the GUI passes of this frame),
// WaitForFixedUpdate (after the next fixed step), and another Routine (resumes when it finishes).
// A routine ends when it returns, when it is stopped, or when its component is destroyed or its
// object deactivated; an exception escaping it is logged and ends it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace morkel {

using RoutineId = uint64_t;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, FixedUpdate, Child };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    RoutineId child = 0;
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine starts it under the same owner and resumes the caller when it finishes.
  bool await_ready() const noexcept { return !handle_; }
  void await_suspend(Handle caller);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle caller);
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle caller) noexcept { caller.promise().wait = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle caller) noexcept { caller.promise().wait = WaitKind::EndOfFrame; }
  void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle caller) noexcept { caller.promise().wait = WaitKind::FixedUpdate; }
  void await_resume() const noexcept {}
};

}  // namespace morkel
