/*
 * Makes and edits mono sample buffers: filters and an envelope shape the sound, the buffer
 * functions mix, scale, fade, loop or resample it, and MakeClip wraps the result for playback.
 * Filters carry their state from one sample to the next, so each signal needs its own filter
 * object, fed in order. The buffer edits, apart from Resample, work in place.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

OnePole::OnePole(float cutoffHz, int sampleRate) : rate_(std::max(sampleRate, 1)) { SetCutoff(cutoffHz); }

// Only the coefficient changes, while low_ is kept, so the cutoff can be moved in the middle of a
// signal. At 22050 Hz a cutoff of 1000 Hz gives a_ of about 0.25: each sample moves the output a
// quarter of the way to the input.
void OnePole::SetCutoff(float cutoffHz) {
  const float c = std::clamp(cutoffHz, 1.0f, 0.49f * float(rate_));
  a_ = 1.0f - std::exp(-kTwoPi * c / float(rate_));
}

namespace {

// Omega and alpha of the cookbook formulas, with the frequency kept below Nyquist.
void Angles(float hz, float q, int rate, float* cosW, float* alpha) {
  // With the frequency under half the rate, w stays below pi, so its sine and therefore alpha are
  // positive. The callers divide by 1 + alpha, which then cannot be zero. A quarter of the sample
  // rate gives w = pi / 2.
  const float w = kTwoPi * std::clamp(hz, 1.0f, 0.49f * float(std::max(rate, 1))) / float(std::max(rate, 1));
  *cosW = std::cos(w);
  *alpha = std::sin(w) / (2.0f * std::max(q, 0.05f));
}

}  // namespace

// Dividing by a0 once here saves Process a division per sample. The filter returned starts with an
// empty history.
Biquad Biquad::Normalised(float b0, float b1, float b2, float a0, float a1, float a2) {
  Biquad f;
  f.b0_ = b0 / a0;
  f.b1_ = b1 / a0;
  f.b2_ = b2 / a0;
  f.a1_ = a1 / a0;
  f.a2_ = a2 / a0;
  return f;
}

Biquad Biquad::LowPass(float cutoffHz, float q, int sampleRate) {
  float c, alpha;
  Angles(cutoffHz, q, sampleRate, &c, &alpha);
  // At 0 Hz the gain is the sum of the b terms over the sum of the a terms, here 2 - 2c over 2 -
  // 2c, so a constant level passes unchanged.
  return Normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::HighPass(float cutoffHz, float q, int sampleRate) {
  float c, alpha;
  Angles(cutoffHz, q, sampleRate, &c, &alpha);
  // The b terms add up to zero, so a constant offset is removed.
  return Normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::BandPass(float centreHz, float q, int sampleRate) {
  float c, alpha;
  Angles(centreHz, q, sampleRate, &c, &alpha);
  return Normalised(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);  // 0 dB at the centre
}

float Biquad::Process(float x) {
  const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value must be moved first, or both slots would end up holding the newest one.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

float Envelope(float t, float attack, float decay) {
  if (t < 0) return 0;
  // An attack of 0 never gets to this division, since t is then not below it. With attack 0.01 and
  // decay 0.1, t = 0.005 gives 0.5 and t = 0.11 gives about 0.37.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / std::max(decay, 1e-4f));
}

void MixInto(std::vector<float>& out, const std::vector<float>& in, std::size_t at, float gain) {
  // A start beyond the end of out leaves a gap of silence: 100 samples mixed into at 150 with 50
  // more become 200.
  if (out.size() < at + in.size()) out.resize(at + in.size(), 0.0f);
  for (std::size_t i = 0; i < in.size(); ++i) out[at + i] += in[i] * gain;
}

void Normalize(std::vector<float>& samples, float peak) {
  float most = 0;
  for (float s : samples) most = std::max(most, std::fabs(s));
  // Near silence would be divided by almost nothing and blown up to full level.
  if (most < 1e-9f) return;
  const float k = peak / most;
  for (float& s : samples) s *= k;
}

void FadeEdges(std::vector<float>& samples, std::size_t fadeIn, std::size_t fadeOut) {
  const std::size_t n = samples.size();
  // Fades longer than the buffer are cut to its length to keep the indices in range. Where the two
  // fades overlap, both factors apply.
  fadeIn = std::min(fadeIn, n);
  fadeOut = std::min(fadeOut, n);
  for (std::size_t i = 0; i < fadeIn; ++i) samples[i] *= float(i) / float(fadeIn);
  for (std::size_t i = 0; i < fadeOut; ++i) samples[n - 1 - i] *= float(i) / float(fadeOut);
}

void MakeSeamlessLoop(std::vector<float>& samples, std::size_t overlap) {
  if (overlap == 0 || samples.size() < 2 * overlap) return;
  // With 1000 samples and an overlap of 100, samples 900 to 999 are blended into 0 to 99 and 900
  // remain. On repeat, sample 899 is followed by a new sample 0 that is almost wholly the old
  // sample 900, its natural successor.
  const std::size_t tail = samples.size() - overlap;
  // Equal-power crossfade: the material is noise-like, so the two halves are uncorrelated.
  for (std::size_t i = 0; i < overlap; ++i) {
    const float t = (float(i) + 0.5f) / float(overlap);
    const float in = std::sin(0.25f * kTwoPi * t);
    const float out = std::cos(0.25f * kTwoPi * t);
    samples[i] = samples[i] * in + samples[tail + i] * out;
  }
  samples.resize(tail);
}

void RadioFilter(std::vector<float>& samples, int sampleRate, std::uint32_t seed) {
  Biquad high = Biquad::HighPass(300, 0.7f, sampleRate);
  Biquad low = Biquad::LowPass(3000, 0.7f, sampleRate);
  Biquad presence = Biquad::BandPass(1800, 1.2f, sampleRate);
  Noise hiss(seed);
  OnePole hissTone(5000, sampleRate);
  for (float& s : samples) {
    float v = low.Process(high.Process(s));
    v += 0.6f * presence.Process(v);
    // Dividing by tanh(2.5) maps an input of 1 back to 1 after the drive. The hiss is added after
    // this step, so it is not distorted and is heard under silence too.
    v = std::tanh(2.5f * v) / std::tanh(2.5f);
    s = v + 0.04f * hissTone.High(hiss.Next());
  }
}

std::vector<float> Resample(const std::vector<float>& samples, int fromRate, int toRate) {
  if (fromRate <= 0 || toRate <= 0 || fromRate == toRate || samples.empty()) return samples;
  const double step = double(fromRate) / double(toRate);
  const auto count = std::size_t(double(samples.size()) / step);
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Computed from i rather than summed up, so rounding errors do not build up over a long clip.
    // From 22050 to 44100 the step is 0.5, and output 1 lies halfway between inputs 0 and 1.
    const double at = double(i) * step;
    const auto left = std::size_t(at);
    // The last position may have no right neighbour; the final sample then stands in for it.
    const std::size_t right = std::min(left + 1, samples.size() - 1);
    const float frac = float(at - double(left));
    out[i] = samples[left] + (samples[right] - samples[left]) * frac;
  }
  return out;
}

ClipRef MakeClip(std::string name, int sampleRate, std::vector<float> samples) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->samples = std::move(samples);
  return clip;
}

}  // namespace engine::synth
