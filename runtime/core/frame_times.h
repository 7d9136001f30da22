// frame_times.h: the durations of a program's recent frames, for its status line and log: the median
// and the 99th percentile over a window of the last frames.
#pragma once

#include <cstddef>
#include <vector>

namespace morkel {

class FrameTimes {
 public:
  // Keeps the last `window` frames (at least one).
  explicit FrameTimes(size_t window = 4096);

  void Add(double seconds);
  // The frames held (at most the window) and every frame added since the start.
  size_t Count() const { return filled_; }
  size_t Total() const { return total_; }
  // The duration that `fraction` (0..1) of the held frames do not exceed, nearest rank; 0 when empty.
  double Percentile(double fraction) const;
  double Median() const { return Percentile(0.5); }
  double P99() const { return Percentile(0.99); }
  double Max() const { return Percentile(1); }

 private:
  std::vector<double> samples_;
  size_t next_ = 0;
  size_t filled_ = 0;
  size_t total_ = 0;
  mutable std::vector<double> sorted_;
};

}  // namespace morkel
