// derivations.cpp: the worker thread and the budget of the relay's key derivations.
#include "apps/morkel-relay/derivations.h"

#include <algorithm>
#include <cassert>
#include <chrono>

namespace morkel::relay {

// Jobs move from first_ or behind_ to ready_ as Poll finds tokens, run on the worker, and return
// through complete_ for a later Poll to call `done`. The waiting queues and tokens belong to the
// caller's thread; ready_, complete_, running_ and stop_ need mutex_. The worker is the last
// member, so it starts once the others exist.
Derivations::Derivations(double perSecond, size_t maxQueued)
    : perSecond_(std::max(perSecond, 0.1)), maxQueued_(maxQueued), tokens_(std::max(perSecond, 1.0)),
      worker_([this] { Run(); }) {}

Derivations::~Derivations() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool Derivations::Submit(Priority priority, std::function<void()> work, std::function<void()> done) {
  assert(work && done);
  if (Queued() >= maxQueued_) return false;
  (priority == Priority::First ? first_ : behind_).push_back({std::move(work), std::move(done)});
  return true;
}

void Derivations::Poll(double now) {
  // At 4 a second, 1 token and half a second give min(4, 1 + 2) = 3. The cap never falls below 1,
  // or slow rates could start nothing.
  if (lastRefill_ >= 0) tokens_ = std::min(std::max(perSecond_, 1.0), tokens_ + (now - lastRefill_) * perSecond_);
  lastRefill_ = now;
  size_t handed = 0;
  while (tokens_ >= 1 && Queued() > 0) {
    std::deque<Job>& from = first_.empty() ? behind_ : first_;
    Job job = std::move(from.front());
    from.pop_front();
    tokens_ -= 1;
    ++started_;
    ++handed;
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(job));
  }
  if (handed > 0) wake_.notify_one();

  std::deque<Job> complete;
  {
    std::lock_guard lock(mutex_);
    complete.swap(complete_);
  }
  for (Job& job : complete) job.done();
}

void Derivations::Wait(int milliseconds) {
  std::unique_lock lock(mutex_);
  finished_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [&] { return !complete_.empty() || (ready_.empty() && running_ == 0); });
}

bool Derivations::Busy() const {
  std::lock_guard lock(mutex_);
  return !ready_.empty() || running_ > 0 || !complete_.empty();
}

void Derivations::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !ready_.empty(); });
    // Stopping wins over jobs still in ready_, which are discarded unrun.
    if (stop_) return;
    Job job = std::move(ready_.front());
    ready_.pop_front();
    ++running_;
    lock.unlock();
    job.work();
    lock.lock();
    --running_;
    complete_.push_back(std::move(job));
    finished_.notify_all();
  }
}

}  // namespace morkel::relay
