// Real frame time for the window's loop, and a short running average of it for the F3
// statistics overlay.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace engine {

class FrameClock {
 public:
  // A frame longer than this (a stall, a dragged window, a breakpoint) counts as this long, so
  // the game never leaps far ahead in one step.
  static constexpr float kMaxFrame = 0.1f;
  // A frame shorter than this (a swap that did not wait) still moves time forward.
  static constexpr float kMinFrame = 0.0005f;

  FrameClock() : last_(Clock::now()) {}
  // Seconds since the previous call (or construction), clamped to [kMinFrame, kMaxFrame].
  float Tick();
  static float Clamp(double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_;
};

// The average of the last frames' real lengths.
class FrameAverage {
 public:
  void Add(float seconds);
  float Seconds() const { return count_ ? float(sum_ / double(count_)) : 0.f; }

 private:
  static constexpr std::size_t kFrames = 60;
  std::array<float, kFrames> frames_{};
  std::size_t next_ = 0, count_ = 0;
  double sum_ = 0;
};

}  // namespace engine
