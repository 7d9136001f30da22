// prefs_frames.h: the frames the preference writer program commits, shared by the writer and the
// tests that check what a store holds after it exited or was killed.
#pragma once

#include <string>

namespace morkel::prefs_test {

// Frame n sets "frame" = n and kKeysPerFrame keys "k<n>_<j>", and moves the one "d" key from
// "d<n-1>" to "d<n>" (a delete and a float write), so a store holding half a frame shows it.
constexpr int kKeysPerFrame = 10;

inline std::string FrameKey(int frame, int index) {
  return "k" + std::to_string(frame) + "_" + std::to_string(index);
}

inline std::string FrameValue(int frame, int index) {
  return "frame " + std::to_string(frame) + " value " + std::to_string(index) + " 'quoted'; \"and\" long " +
         std::string(static_cast<size_t>(64 + index * 16), 'x');
}

inline std::string MarkerKey(int frame) { return "d" + std::to_string(frame); }

inline float MarkerValue(int frame) { return static_cast<float>(frame) + 0.5f; }

}  // namespace morkel::prefs_test
