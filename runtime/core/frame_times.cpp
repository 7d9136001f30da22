// frame_times.cpp: a ring of recent frame durations and its percentiles.
#include "runtime/core/frame_times.h"

#include <algorithm>
#include <cmath>

namespace morkel {

FrameTimes::FrameTimes(size_t window) : samples_(std::max<size_t>(window, 1), 0.0) {}

void FrameTimes::Add(double seconds) {
  samples_[next_] = seconds;
  next_ = (next_ + 1) % samples_.size();
  filled_ = std::min(filled_ + 1, samples_.size());
  ++total_;
}

double FrameTimes::Percentile(double fraction) const {
  if (filled_ == 0) return 0;
  sorted_.assign(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(filled_));
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  // Nearest rank: the smallest value with at least `fraction` of the samples at or below it.
  size_t rank = static_cast<size_t>(std::ceil(clamped * static_cast<double>(filled_)));
  rank = std::clamp<size_t>(rank, 1, filled_) - 1;
  std::nth_element(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(rank), sorted_.end());
  return sorted_[rank];
}

}  // namespace morkel
