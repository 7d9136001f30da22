// derivations.h: the relay's key derivations (password hashes and checks) run on a worker thread of
// their own, within a global budget a second, so that no flood of password joins slows the thread
// that forwards datagrams. Work from sources with recent failures waits behind everyone else's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morkel::relay {

class Derivations {
 public:
  enum class Priority { First, Behind };

  // `perSecond` derivations may start each second, at most that many at once after a quiet spell;
  // at most `maxQueued` wait.
  Derivations(double perSecond, size_t maxQueued);
  ~Derivations();
  Derivations(const Derivations&) = delete;
  Derivations& operator=(const Derivations&) = delete;

  // `work` runs on the worker; `done` runs on the caller's thread in a later Poll. False (and nothing
  // queued) when the queue is full.
  bool Submit(Priority priority, std::function<void()> work, std::function<void()> done);
  // Starts what the budget allows and runs the `done` of finished work. `now` in seconds.
  void Poll(double now);
  // Waits (up to `milliseconds`) for work in progress to finish; for callers that have nothing else to do.
  void Wait(int milliseconds);

  size_t Queued() const { return first_.size() + behind_.size(); }
  bool Busy() const;
  uint64_t Started() const { return started_; }

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> done;
  };
  void Run();

  double perSecond_;
  size_t maxQueued_;
  double tokens_;
  double lastRefill_ = -1;
  std::deque<Job> first_, behind_;  // waiting for the budget, on the caller's thread only
  uint64_t started_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job> ready_;     // handed to the worker
  std::deque<Job> complete_;  // back from it
  size_t running_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace morkel::relay
