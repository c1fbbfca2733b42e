#include "content/sounds.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr int kRate = 22050;

struct Note {
  float frequency;  // 0: noise
  float seconds;
  float gain;
};

// Notes one after another, each with a quick attack and an exponential decay.
engine::ClipRef Sequence(std::string_view name, const std::vector<Note>& notes) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = std::string(name);
  clip->sampleRate = kRate;
  std::uint32_t noise = 0x9E3779B9u;
  for (const Note& n : notes) {
    const int count = int(n.seconds * kRate);
    for (int i = 0; i < count; ++i) {
      const float t = float(i) / kRate;
      const float envelope = std::min(1.0f, t * 200.0f) * std::exp(-4.0f * t / n.seconds);
      float s;
      if (n.frequency > 0) {
        s = std::sin(2 * std::numbers::pi_v<float> * n.frequency * t);
      } else {
        noise = noise * 1664525u + 1013904223u;
        s = float(noise >> 8) / float(1u << 24) * 2 - 1;
      }
      clip->samples.push_back(s * envelope * n.gain);
    }
  }
  return clip;
}

}  // namespace

engine::ClipRef MakeClip(std::string_view name) {
  if (name == "btn_click") return Sequence(name, {{1800, 0.03f, 0.5f}});
  if (name == "beep") return Sequence(name, {{880, 0.18f, 0.6f}});
  if (name == "MC_sound")
    return Sequence(name, {{523, 0.14f, 0.6f}, {659, 0.14f, 0.6f}, {784, 0.14f, 0.6f},
                           {1047, 0.4f, 0.7f}});
  if (name == "MF_sound")
    return Sequence(name, {{392, 0.2f, 0.6f}, {330, 0.2f, 0.6f}, {262, 0.5f, 0.6f}});
  if (name == "Shutter") return Sequence(name, {{0, 0.04f, 0.7f}, {0, 0.06f, 0.5f}});
  if (name == "PistolShot") return Sequence(name, {{0, 0.12f, 0.9f}});
  // Radio calls: a chirp, a burst of static and a chirp; the spoken lines come with the sound work.
  if (name == "HeavyFire" || name == "NeedTransport" || name == "transportIsInway" ||
      name == "persuitOfsuspect")
    return Sequence(name, {{1200, 0.06f, 0.4f}, {0, 0.8f, 0.25f}, {1200, 0.06f, 0.4f}});
  return Sequence(name, {{0, 0.01f, 0.0f}});
}

}  // namespace content
