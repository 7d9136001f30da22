// scheduler.h: a runtime's routines, invocations by name and delayed destructions.
#pragma once

#include "runtime/core/object.h"
#include "runtime/core/routine.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class Component;
class Runtime;

class Scheduler {
 public:
  explicit Scheduler(Runtime& runtime) : runtime_(runtime) {}
  ~Scheduler();

  RoutineId Start(Component& owner, Routine::Handle handle);
  void Stop(RoutineId id);
  void StopAll(const Component& owner);
  // Resumes routines whose wait is over: after Update (seconds, next frame), at the end of the frame,
  // after a fixed step.
  void ResumeAfterUpdate();
  void ResumeEndOfFrame();
  void ResumeAfterFixedStep();
  size_t RoutineCount() const { return routines_.size(); }

  void Invoke(Component& owner, std::string_view method, double delay, double rate);
  void CancelInvoke(const Component& owner, std::string_view method);  // empty method: all of them
  bool IsInvoking(const Component& owner, std::string_view method) const;
  void RunInvocations();

  void DestroyLater(EngineObject& object, double when);
  // Objects whose delayed destruction is due.
  std::vector<ObjectRef> TakeDueDestructions();

  void Clear();

  // The routine being resumed (for waits that need it).
  static Scheduler* Resuming();
  void AwaitChild(Routine::Handle caller, Routine::Handle child);

 private:
  struct Entry {
    Routine::Handle handle;
    ObjectRef owner;
    uint64_t frameAtWait = 0;
    RoutineId parent = 0;
  };
  struct Invocation {
    uint64_t id;
    ObjectRef owner;
    std::string method;
    double due;
    double rate;  // <= 0: once
  };

  RoutineId Register(const ObjectRef& owner, Routine::Handle handle, RoutineId parent);
  // Runs the routine until its next wait; erases it when it ends, and wakes a parent waiting on it.
  void Resume(RoutineId id);
  bool OwnerRunnable(const Entry& entry) const;
  template <class Pred>
  void ResumeWhere(Pred&& due);

  Runtime& runtime_;
  std::map<RoutineId, Entry> routines_;
  RoutineId nextId_ = 1;
  RoutineId resumingId_ = 0;
  std::vector<Invocation> invocations_;
  uint64_t nextInvocation_ = 1;
  std::vector<std::pair<ObjectRef, double>> delayedDestroys_;
};

}  // namespace morkel
