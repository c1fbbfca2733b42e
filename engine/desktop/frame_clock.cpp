/*
 * Measures clamped frame times on a steady clock and averages recent ones with a ring buffer and a
 * running sum.
 */
#include "engine/desktop/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

float FrameClock::Tick() {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return Clamp(seconds);
}

float FrameClock::Clamp(double seconds) {
  // std::clamp would let a NaN through.
  if (!std::isfinite(seconds)) return kMaxFrame;
  return float(std::clamp(seconds, double(kMinFrame), double(kMaxFrame)));
}

void FrameAverage::Add(float seconds) {
  // In a full ring next_ is the oldest entry, so it leaves the sum before being overwritten.
  if (count_ == kFrames) sum_ -= frames_[next_];
  else ++count_;
  frames_[next_] = seconds;
  sum_ += seconds;
  next_ = (next_ + 1) % kFrames;
}

}  // namespace engine
