// Building blocks for clips synthesised in code: a seedable noise source, simple filters,
// envelopes and the edits that make a buffer safe to play (no clicks at the edges, seamless
// loops, a peak level). Everything is deterministic, so a clip is the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::synth {

inline constexpr float kTwoPi = 6.28318530717958647692f;

// White noise in -1..1 from a linear congruential generator.
class Noise {
 public:
  explicit Noise(std::uint32_t seed = 0x9E3779B9u) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return float(state_ >> 8) / float(1u << 23) - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// First-order filter: 6 dB per octave either side of cutoffHz.
class OnePole {
 public:
  OnePole(float cutoffHz, int sampleRate);
  void SetCutoff(float cutoffHz);
  float Low(float x) { return low_ += a_ * (x - low_); }
  float High(float x) { return x - Low(x); }

 private:
  float a_ = 1;
  float low_ = 0;
  int rate_;
};

// Second-order filter (the usual cookbook biquad), for band-passes and resonant low-passes.
class Biquad {
 public:
  static Biquad LowPass(float cutoffHz, float q, int sampleRate);
  static Biquad HighPass(float cutoffHz, float q, int sampleRate);
  static Biquad BandPass(float centreHz, float q, int sampleRate);
  float Process(float x);

 private:
  // The cookbook's coefficients, divided through by a0.
  static Biquad Normalised(float b0, float b1, float b2, float a0, float a1, float a2);

  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A linear rise over attack seconds, then an exponential fall with time constant decay seconds.
float Envelope(float t, float attack, float decay);

// Adds in * gain to out from sample `at` on, growing out when in runs past its end.
void MixInto(std::vector<float>& out, const std::vector<float>& in, std::size_t at, float gain = 1);
// Scales so the largest magnitude is peak (silence stays silence).
void Normalize(std::vector<float>& samples, float peak);
// Short linear fades at both ends, so a clip does not start or stop with a click.
void FadeEdges(std::vector<float>& samples, std::size_t fadeIn, std::size_t fadeOut);
// Crossfades the last `overlap` samples over the first ones and drops them, so the buffer
// played in a loop has no seam. The buffer gets `overlap` samples shorter.
void MakeSeamlessLoop(std::vector<float>& samples, std::size_t overlap);
// A two-way radio: band-limited to about 300..3000 Hz, driven into soft clipping, with a bed
// of hiss.
void RadioFilter(std::vector<float>& samples, int sampleRate, std::uint32_t seed);

// Linear interpolation from one sample rate to another (enough for speech and effects).
std::vector<float> Resample(const std::vector<float>& samples, int fromRate, int toRate);

ClipRef MakeClip(std::string name, int sampleRate, std::vector<float> samples);

}  // namespace engine::synth
