// scheduler.cpp: routines (coroutines owned by components), invocations by name, delayed destructions.
#include "runtime/core/scheduler.h"

#include "runtime/core/component.h"
#include "runtime/core/game_object.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/runtime.h"

#include <algorithm>

namespace morkel {

namespace {
// Advances suspended coroutines, method calls by name and postponed destructions against the
// runtime's clock. Each routine's promise records what it waits for; the sweeps choose the ones
// that are due and pass them to Resume, which runs the coroutine to its next wait and frees it
// once done. This pointer is set only around that run, so that a nested Routine awaited inside it
// can find its scheduler. Owners are held as ObjectRef and looked up again before use, because
// running script code can remove objects, routines and invocations.
thread_local Scheduler* resumingScheduler = nullptr;

// Safety valve: a repeating invocation faster than the frame fires at most this often per frame.
constexpr int kMaxInvocationsPerFrame = 64;
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
  for (auto& [id, entry] : routines_) entry.handle.destroy();
  routines_.clear();
  invocations_.clear();
  delayedDestroys_.clear();
}

Scheduler* Scheduler::Resuming() { return resumingScheduler; }

RoutineId Scheduler::Register(const ObjectRef& owner, Routine::Handle handle, RoutineId parent) {
  RoutineId id = nextId_++;
  routines_.emplace(id, Entry{handle, owner, runtime_.GetClock().frameCount, parent});
  return id;
}

// Runs the routine at once up to its first wait. It may already have finished on return, and the
// id then matches no entry.
RoutineId Scheduler::Start(Component& owner, Routine::Handle handle) {
  RoutineId id = Register(ObjectRef(&owner), handle, 0);
  Resume(id);
  return id;
}

bool Scheduler::OwnerRunnable(const Entry& entry) const {
  auto* component = static_cast<Component*>(entry.owner.GetObject());
  return component && component->GetGameObject().ActiveInHierarchy();
}

void Scheduler::Resume(RoutineId id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  Entry& entry = it->second;
  // An inactive owner ends the routine for good instead of pausing it.
  if (!OwnerRunnable(entry)) {
    Stop(id);
    return;
  }
  Routine::Handle handle = entry.handle;
  handle.promise().wait = WaitKind::None;

  // Resumes nest when a routine starts or awaits another, so the outer pair is restored
  // afterwards; AwaitChild relies on resumingId_ naming the caller.
  Scheduler* previous = resumingScheduler;
  RoutineId previousId = resumingId_;
  resumingScheduler = this;
  resumingId_ = id;
  handle.resume();
  resumingScheduler = previous;
  resumingId_ = previousId;

  // The body may have had this entry erased and its frame destroyed, so the handle must not be
  // touched until the entry is found again.
  it = routines_.find(id);
  if (it == routines_.end()) return;  // stopped from inside
  it->second.frameAtWait = runtime_.GetClock().frameCount;
  if (!handle.done()) return;

  RoutineId parent = it->second.parent;
  // The exception lives in the promise, so it is reported before the frame is destroyed. It does
  // not reach the parent, which resumes as after a normal end.
  if (handle.promise().failure) {
    auto* component = static_cast<Component*>(it->second.owner.GetObject());
    try {
      std::rethrow_exception(handle.promise().failure);
    } catch (const std::exception& error) {
      if (component) ReportHookFailure(runtime_, *component, "routine", error.what());
    } catch (...) {
      if (component) ReportHookFailure(runtime_, *component, "routine", "unknown exception");
    }
  }
  handle.destroy();
  routines_.erase(it);
  if (parent) {
    auto parentIt = routines_.find(parent);
    // Wakes the parent only if it still waits on this very child.
    if (parentIt != routines_.end() && parentIt->second.handle.promise().wait == WaitKind::Child &&
        parentIt->second.handle.promise().child == id)
      Resume(parent);
  }
}

void Scheduler::AwaitChild(Routine::Handle caller, Routine::Handle child) {
  RoutineId callerId = resumingId_;
  auto it = routines_.find(callerId);
  // The child's handle was handed over to this call, so it has to be freed here when the caller is
  // not the routine being resumed.
  if (it == routines_.end() || it->second.handle != caller) {
    child.destroy();
    return;
  }
  RoutineId childId = Register(it->second.owner, child, callerId);
  // Set before the child runs: a child that ends without waiting resumes its caller from inside
  // Resume(childId), which checks these two fields.
  caller.promise().wait = WaitKind::Child;
  caller.promise().child = childId;
  Resume(childId);
}

void Routine::await_suspend(Handle caller) {
  Scheduler* scheduler = Scheduler::Resuming();
  // Empties the Routine, so that the frame now belongs to the scheduler, or is destroyed below
  // when none is resuming.
  Handle child = std::exchange(handle_, {});
  if (scheduler) scheduler->AwaitChild(caller, child);
  else child.destroy();
}

void WaitForSeconds::await_suspend(Routine::Handle caller) {
  caller.promise().wait = WaitKind::Seconds;
  caller.promise().wakeTime = Time::Now() + seconds;
}

void Scheduler::Stop(RoutineId id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  // A running coroutine's frame cannot be destroyed. Without an owner, the next Resume fails
  // OwnerRunnable and calls Stop again, this time with the routine suspended.
  if (id == resumingId_) {
    // A routine stopping itself: it ends at its next wait.
    it->second.owner.Reset();
    return;
  }
  // Gathered first, since the recursive Stop calls erase from the map being walked.
  std::vector<RoutineId> children;
  for (const auto& [childId, entry] : routines_)
    if (entry.parent == id) children.push_back(childId);
  it->second.handle.destroy();
  routines_.erase(it);
  for (RoutineId child : children) Stop(child);
}

void Scheduler::StopAll(const Component& owner) {
  std::vector<RoutineId> ids;
  // Also sweeps up routines whose owner is gone, whichever component that was.
  for (const auto& [id, entry] : routines_)
    if (entry.owner.GetObject() == &owner || !entry.owner.GetObject()) ids.push_back(id);
  for (RoutineId id : ids) Stop(id);
}

template <class Pred>
void Scheduler::ResumeWhere(Pred&& due) {
  // Works from a snapshot of ids: a resumed routine may start, stop or finish others. Each is
  // tested again before its turn, and routines started meanwhile are left for a later sweep.
  std::vector<RoutineId> ids;
  for (const auto& [id, entry] : routines_)
    if (due(entry)) ids.push_back(id);
  for (RoutineId id : ids) {
    auto it = routines_.find(id);
    if (it != routines_.end() && due(it->second)) Resume(id);
  }
}

void Scheduler::ResumeAfterUpdate() {
  const Clock& clock = runtime_.GetClock();
  ResumeWhere([&](const Entry& entry) {
    const auto& promise = entry.handle.promise();
    // A wait begun in frame 10 is passed over until frame 11, so even a wait of zero seconds lasts
    // into the next frame.
    if (entry.frameAtWait >= clock.frameCount) return false;
    if (promise.wait == WaitKind::NextFrame) return true;
    return promise.wait == WaitKind::Seconds && clock.time >= promise.wakeTime;
  });
}

void Scheduler::ResumeEndOfFrame() {
  // A routine that waits for the end of the frame again from here waits for the next frame's end.
  uint64_t frame = runtime_.GetClock().frameCount;
  std::vector<RoutineId> ids;
  for (const auto& [id, entry] : routines_)
    if (entry.handle.promise().wait == WaitKind::EndOfFrame) ids.push_back(id);
  for (RoutineId id : ids) {
    auto it = routines_.find(id);
    if (it == routines_.end() || it->second.handle.promise().wait != WaitKind::EndOfFrame) continue;
    // A routine that began waiting during frame 10 holds 10 and wakes at the end of that same
    // frame; one marked 11 is left alone.
    if (it->second.frameAtWait > frame) continue;
    Resume(id);
    it = routines_.find(id);
    if (it != routines_.end()) it->second.frameAtWait = frame + 1;
  }
}

void Scheduler::ResumeAfterFixedStep() {
  // No frame check here: with two fixed steps in one frame, a routine that keeps waiting for them
  // runs after both.
  ResumeWhere([](const Entry& entry) { return entry.handle.promise().wait == WaitKind::FixedUpdate; });
}

// ---------------- invocations ----------------

void Scheduler::Invoke(Component& owner, std::string_view method, double delay, double rate) {
  invocations_.push_back(
      {nextInvocation_++, ObjectRef(&owner), std::string(method), Time::Now() + std::max(0.0, delay), rate});
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view method) {
  std::erase_if(invocations_, [&](const Invocation& invocation) {
    return invocation.owner.GetObject() == &owner && (method.empty() || invocation.method == method);
  });
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view method) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& invocation) {
    return invocation.owner.GetObject() == &owner && (method.empty() || invocation.method == method);
  });
}

void Scheduler::RunInvocations() {
  double now = runtime_.GetClock().time;
  // Picks the earliest due call afresh each round, because handlers may add or cancel invocations.
  // The cap counts rounds over all invocations together; whatever is left stays due for the next
  // call.
  for (int round = 0; round < kMaxInvocationsPerFrame; ++round) {
    // Repeated every round, as a handler may have destroyed another owner; the component fetched
    // below is therefore not null.
    std::erase_if(invocations_, [](const Invocation& invocation) { return !invocation.owner.GetObject(); });
    auto next = std::min_element(invocations_.begin(), invocations_.end(), [](const Invocation& a, const Invocation& b) {
      return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
    if (next == invocations_.end() || next->due > now) return;
    Invocation call = *next;
    // Rescheduled before the handler runs, so the handler can cancel its own repeat. Counting from
    // the due time avoids drift: due 1.0, rate 0.1 and now 1.25 fires for 1.0, 1.1 and 1.2, then
    // waits for 1.3.
    if (call.rate > 0) next->due += call.rate;
    else invocations_.erase(next);

    auto* component = static_cast<Component*>(call.owner.GetObject());
    const MessageTable::Handler* handler = component->Messages().Find(call.method);
    if (!handler) {
      runtime_.GetLog().Error("Trying to Invoke method: " + std::string(component->TypeName()) + "." + call.method +
                              " couldn't be called.");
      continue;
    }
    runtime_.GetLifecycle().Call(*component, call.method.c_str(), [&] { (*handler)(*component, nullptr); });
  }
}

// ---------------- delayed destruction ----------------

void Scheduler::DestroyLater(EngineObject& object, double when) { delayedDestroys_.emplace_back(ObjectRef(&object), when); }

std::vector<ObjectRef> Scheduler::TakeDueDestructions() {
  std::vector<ObjectRef> due;
  double now = runtime_.GetClock().time;
  // Entries whose object is already gone are dropped unreported; due ones leave the list as they
  // are returned, and the caller does the destroying.
  std::erase_if(delayedDestroys_, [&](const auto& pending) {
    if (!pending.first.GetObject()) return true;
    if (pending.second > now) return false;
    due.push_back(pending.first);
    return true;
  });
  return due;
}

}  // namespace morkel
