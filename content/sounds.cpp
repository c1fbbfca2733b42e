#include "content/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "content/game_config.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"

namespace content {
namespace {

namespace synth = engine::synth;
using synth::kTwoPi;
using Buffer = std::vector<float>;

constexpr int kRate = 22050;

constexpr std::array<std::string_view, 18> kNames = {
    "btn_click", "beep", "MC_sound", "MF_sound", "Shutter",                   // interface
    "HeavyFire", "NeedTransport", "transportIsInway", "persuitOfsuspect",     // radio calls
    "PistolShot", "Horn", "SmallHit", "BigHit", "Explosion",                  // one-shots
    "FootstepLeft", "FootstepRight",                                          // on foot
    "BurningLoop", "EngineLoop",                                              // loops
};

std::size_t Samples(float seconds) { return std::size_t(seconds * float(kRate) + 0.5f); }
float TimeOf(std::size_t i) { return float(i) / float(kRate); }

// A struck note: a few partials, the higher ones dying sooner, as a bell or a glockenspiel.
Buffer Bell(float hz, float seconds, float decay) {
  struct Partial {
    float ratio, gain, decayShare;
  };
  constexpr Partial kPartials[] = {{1, 1, 1}, {2, 0.45f, 0.6f}, {3, 0.22f, 0.4f}, {4.2f, 0.1f, 0.25f}};
  Buffer out(Samples(seconds));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = TimeOf(i);
    float s = 0;
    for (const Partial& p : kPartials)
      s += p.gain * std::sin(kTwoPi * hz * p.ratio * t) * synth::Envelope(t, 0.004f, decay * p.decayShare);
    out[i] = s;
  }
  return out;
}

// Noise through a band-pass, with a sharp attack and an exponential decay.
Buffer Burst(float seconds, float centreHz, float q, float decay, std::uint32_t seed) {
  synth::Noise noise(seed);
  synth::Biquad band = synth::Biquad::BandPass(centreHz, q, kRate);
  Buffer out(Samples(seconds));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = band.Process(noise.Next()) * synth::Envelope(TimeOf(i), 0.0005f, decay);
  return out;
}

// A sine whose frequency glides exponentially from `from` to `to`: the body of a thump or boom.
Buffer Thump(float seconds, float from, float to, float decay) {
  Buffer out(Samples(seconds));
  float phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = TimeOf(i);
    const float hz = to + (from - to) * std::exp(-t / (0.3f * seconds));
    phase += kTwoPi * hz / float(kRate);
    out[i] = std::sin(phase) * synth::Envelope(t, 0.001f, decay);
  }
  return out;
}

// Low-passed noise whose cutoff falls from `from` to `to`: the roar of a blast or a crash.
Buffer Roar(float seconds, float from, float to, float attack, float decay, std::uint32_t seed) {
  synth::Noise noise(seed);
  synth::OnePole low(from, kRate), low2(from, kRate);
  Buffer out(Samples(seconds));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = TimeOf(i);
    const float cutoff = to + (from - to) * std::exp(-t / (0.25f * seconds));
    low.SetCutoff(cutoff);
    low2.SetCutoff(cutoff);
    out[i] = 2.5f * low2.Low(low.Low(noise.Next())) * synth::Envelope(t, attack, decay);
  }
  return out;
}

// Short ticks scattered at random: debris after a blast, crackling in a fire.
Buffer Crackles(float seconds, float perSecond, float fadeFrom, float fadeDecay, std::uint32_t seed) {
  synth::Noise pick(seed), noise(seed * 7 + 3);
  Buffer out(Samples(seconds));
  const float chance = perSecond / float(kRate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if ((pick.Next() + 1) * 0.5f >= chance) continue;
    const float t = TimeOf(i);
    const float level = t < fadeFrom ? 1.0f : std::exp(-(t - fadeFrom) / fadeDecay);
    const float centre = 1800 + 2400 * (pick.Next() + 1) * 0.5f;
    Buffer tick = Burst(0.012f, centre, 2.0f, 0.0025f, std::uint32_t(i) ^ seed);
    synth::MixInto(out, tick, i, level * (0.4f + 0.6f * (noise.Next() + 1) * 0.5f));
  }
  out.resize(Samples(seconds));
  return out;
}

Buffer Finish(Buffer b, float peak, float fadeOutSeconds = 0.01f) {
  synth::Normalize(b, peak);
  synth::FadeEdges(b, 16, Samples(fadeOutSeconds));
  return b;
}

// ------------------------------------------------------------------ interface sounds

Buffer Click() {
  Buffer b = Burst(0.03f, 4000, 1.5f, 0.004f, 11);
  Buffer blip(Samples(0.03f));
  for (std::size_t i = 0; i < blip.size(); ++i)
    blip[i] = std::sin(kTwoPi * 2400 * TimeOf(i)) * synth::Envelope(TimeOf(i), 0.0005f, 0.006f);
  synth::MixInto(b, blip, 0, 0.6f);
  return Finish(std::move(b), 0.6f, 0.005f);
}

Buffer Beep() {
  Buffer b(Samples(0.18f));
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = TimeOf(i);
    b[i] = std::sin(kTwoPi * 880 * t) + 0.2f * std::sin(kTwoPi * 2640 * t);
  }
  synth::Normalize(b, 0.55f);
  synth::FadeEdges(b, Samples(0.005f), Samples(0.03f));
  return b;
}

Buffer Shutter() {
  Buffer b = Burst(0.16f, 2500, 2.0f, 0.006f, 21);
  synth::MixInto(b, Burst(0.09f, 1800, 2.0f, 0.01f, 22), Samples(0.07f), 0.8f);
  synth::MixInto(b, Thump(0.05f, 260, 160, 0.015f), 0, 0.5f);
  return Finish(std::move(b), 0.7f);
}

Buffer MissionComplete() {
  Buffer b;
  const float notes[] = {523.25f, 659.25f, 783.99f};  // C5 E5 G5, then a C major chord
  for (int n = 0; n < 3; ++n) synth::MixInto(b, Bell(notes[n], 0.5f, 0.22f), Samples(0.12f * float(n)), 0.8f);
  for (float hz : {1046.5f, 783.99f, 659.25f}) synth::MixInto(b, Bell(hz, 0.95f, 0.45f), Samples(0.36f), 0.6f);
  return Finish(std::move(b), 0.7f, 0.05f);
}

Buffer MissionFailed() {
  Buffer b;
  const float notes[] = {392.0f, 311.13f, 261.63f};  // G4 Eb4 C4: down a minor triad
  for (int n = 0; n < 3; ++n) {
    const float seconds = n == 2 ? 0.9f : 0.35f;
    Buffer note(Samples(seconds));
    float phase = 0;
    for (std::size_t i = 0; i < note.size(); ++i) {
      const float t = TimeOf(i);
      // The last note sags in pitch, the sound of giving up.
      const float hz = notes[n] * (n == 2 ? 1.0f - 0.04f * std::min(1.0f, t / seconds) : 1.0f);
      phase += kTwoPi * hz / float(kRate);
      float s = 0;
      for (int h = 1; h <= 5; ++h) s += std::sin(phase * float(h)) / float(h * h);
      note[i] = s * synth::Envelope(t, 0.01f, n == 2 ? 0.35f : 0.18f);
    }
    synth::MixInto(b, note, Samples(0.22f * float(n)));
  }
  return Finish(std::move(b), 0.65f, 0.05f);
}

// ------------------------------------------------------------------ radio calls

// The key-up burst and the closing "roger" beep with its static tail of a two-way radio.
Buffer Squelched(const Buffer& speech) {
  Buffer b = Burst(0.05f, 2200, 0.8f, 0.02f, 31);
  for (float& s : b) s *= 0.5f;
  synth::MixInto(b, speech, b.size());
  const std::size_t end = b.size();
  Buffer roger(Samples(0.07f));
  for (std::size_t i = 0; i < roger.size(); ++i) roger[i] = 0.35f * std::sin(kTwoPi * 1200 * TimeOf(i));
  synth::FadeEdges(roger, 40, 40);
  synth::MixInto(b, roger, end + Samples(0.03f));
  synth::MixInto(b, Burst(0.16f, 2500, 0.6f, 0.05f, 32), end + Samples(0.1f), 0.4f);
  return b;
}

// Without its recording, a call is still a call: a voice-like babble behind the radio filter,
// buzz through formants that change every syllable.
Buffer RadioChatter(std::uint32_t seed) {
  constexpr float kFormants[][2] = {{700, 1200}, {400, 2000}, {300, 900}, {600, 1700}, {500, 1500}};
  synth::Noise pick(seed);
  Buffer b(Samples(1.3f));
  float phase = 0;
  std::size_t syllable = 0;
  synth::Biquad f1 = synth::Biquad::BandPass(700, 5, kRate), f2 = synth::Biquad::BandPass(1200, 5, kRate);
  const std::size_t perSyllable = Samples(0.13f);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i % perSyllable == 0) {
      const auto& f = kFormants[std::size_t((pick.Next() + 1) * 2.49f) % 5];
      f1 = synth::Biquad::BandPass(f[0], 5, kRate);
      f2 = synth::Biquad::BandPass(f[1], 5, kRate);
      ++syllable;
    }
    const float t = TimeOf(i);
    phase += kTwoPi * (120 + 15 * std::sin(kTwoPi * 1.3f * t)) / float(kRate);
    const float buzz = std::fmod(phase, kTwoPi) / kTwoPi * 2 - 1;
    const float within = float(i % perSyllable) / float(perSyllable);
    const float shape = std::sin(0.5f * kTwoPi * within);
    const float gap = (syllable % 4 == 0) ? 0.2f : 1.0f;  // a pause between "words"
    b[i] = (f1.Process(buzz) + 0.6f * f2.Process(buzz)) * shape * gap;
  }
  synth::Normalize(b, 0.6f);
  synth::RadioFilter(b, kRate, seed);
  return b;
}

engine::ClipRef RadioCall(std::string_view name, const std::filesystem::path& folder) {
  const std::uint32_t seed = std::uint32_t(name.size() * 977u + std::uint8_t(name[0]));
  engine::ClipRef spoken = engine::LoadWav(folder / (std::string(name) + ".wav"), std::string(name));
  if (!spoken) {
    engine::log::Info("sounds: no recording of " + std::string(name) + " in " + folder.string() +
                      "; the radio call is chatter instead");
    return synth::MakeClip(std::string(name), kRate, Finish(Squelched(RadioChatter(seed)), 0.8f));
  }
  // The squelch is made at the game's rate; a recording at another rate is brought to it.
  Buffer speech = synth::Resample(spoken->samples, spoken->sampleRate, kRate);
  return synth::MakeClip(std::string(name), kRate, Finish(Squelched(speech), 0.85f));
}

// ------------------------------------------------------------------ weapons, vehicles, impacts

Buffer PistolShot() {
  Buffer b = Burst(0.4f, 3500, 0.7f, 0.008f, 41);
  synth::MixInto(b, Roar(0.4f, 6000, 400, 0.001f, 0.06f, 42), 0, 0.9f);
  synth::MixInto(b, Thump(0.3f, 150, 55, 0.04f), 0, 0.8f);
  synth::MixInto(b, Roar(0.4f, 1200, 300, 0.01f, 0.15f, 43), 0, 0.15f);  // the street answering
  for (float& s : b) s = std::tanh(1.8f * s);
  return Finish(std::move(b), 0.9f, 0.05f);
}

Buffer Horn() {
  Buffer b(Samples(0.6f));
  synth::Biquad tone = synth::Biquad::LowPass(2500, 0.7f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = TimeOf(i);
    float s = 0;
    for (float hz : {415.0f, 523.0f})  // two horns a major third apart
      for (int h = 1; h <= 7; h += 2) s += std::sin(kTwoPi * hz * float(h) * t) / float(h);
    b[i] = std::tanh(1.5f * tone.Process(s));
  }
  synth::Normalize(b, 0.6f);
  synth::FadeEdges(b, Samples(0.015f), Samples(0.04f));
  return b;
}

Buffer SmallHit() {
  Buffer b = Thump(0.25f, 140, 90, 0.04f);
  synth::MixInto(b, Roar(0.25f, 1500, 600, 0.001f, 0.025f, 51), 0, 0.8f);
  synth::MixInto(b, Burst(0.1f, 3000, 2, 0.015f, 52), Samples(0.01f), 0.3f);
  return Finish(std::move(b), 0.7f, 0.03f);
}

Buffer BigHit() {
  Buffer b = Thump(0.9f, 90, 45, 0.09f);
  synth::MixInto(b, Roar(0.9f, 5000, 800, 0.001f, 0.12f, 61), 0, 1.0f);
  Buffer ring(Samples(0.9f));
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const float t = TimeOf(i);
    float s = 0;
    for (float ratio : {1.0f, 1.37f, 2.11f, 2.93f}) s += std::sin(kTwoPi * 523 * ratio * t) / ratio;
    ring[i] = s * synth::Envelope(t, 0.002f, 0.25f);
  }
  synth::MixInto(b, ring, 0, 0.12f);
  synth::MixInto(b, Crackles(0.6f, 40, 0.05f, 0.15f, 62), Samples(0.08f), 0.5f);
  for (float& s : b) s = std::tanh(1.3f * s);
  return Finish(std::move(b), 0.9f, 0.08f);
}

Buffer Explosion() {
  Buffer b = Burst(2.2f, 3000, 0.5f, 0.015f, 71);
  Buffer boom = Thump(2.2f, 70, 28, 0.4f);
  synth::MixInto(b, boom, 0, 1.2f);
  synth::MixInto(b, Roar(2.2f, 3000, 200, 0.005f, 0.7f, 72), 0, 1.0f);
  synth::MixInto(b, Crackles(2.0f, 30, 0.2f, 0.5f, 73), Samples(0.15f), 0.35f);
  for (float& s : b) s = std::tanh(1.5f * s);
  return Finish(std::move(b), 0.95f, 0.3f);
}

// ------------------------------------------------------------------ on foot

// A shoe on pavement: the heel's dull knock, the scuff of the sole rolling on, and the toe a
// moment later. The two feet differ a little in pitch and grain, so a walk does not sound like
// one sample repeated.
Buffer Footstep(float pitch, std::uint32_t seed) {
  Buffer b = Thump(0.16f, 140 * pitch, 70 * pitch, 0.018f);
  synth::MixInto(b, Burst(0.12f, 900 * pitch, 0.9f, 0.012f, seed), 0, 0.7f);
  synth::MixInto(b, Burst(0.1f, 2600 * pitch, 1.2f, 0.02f, seed + 1), Samples(0.008f), 0.25f);
  synth::MixInto(b, Burst(0.08f, 1300 * pitch, 1.0f, 0.008f, seed + 2), Samples(0.05f), 0.35f);
  return Finish(std::move(b), 0.5f, 0.03f);
}
Buffer FootstepLeft() { return Footstep(1.0f, 101); }
Buffer FootstepRight() { return Footstep(0.93f, 111); }

// ------------------------------------------------------------------ loops

Buffer BurningLoop() {
  const float seconds = 2.2f;
  synth::Noise noise(81), wander(82);
  synth::Biquad roar = synth::Biquad::LowPass(450, 0.7f, kRate);
  synth::Biquad hiss = synth::Biquad::BandPass(3000, 0.8f, kRate);
  synth::OnePole flicker(2.0f, kRate);
  Buffer b(Samples(seconds));
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float level = 0.6f + 4.0f * flicker.Low(wander.Next());  // slow swelling of the flames
    b[i] = 2.0f * roar.Process(noise.Next()) * level + 0.08f * hiss.Process(noise.Next());
  }
  synth::MixInto(b, Crackles(seconds, 25, seconds, 1, 83), 0, 0.4f);
  b.resize(Samples(seconds));
  synth::MakeSeamlessLoop(b, Samples(0.2f));
  synth::Normalize(b, 0.6f);
  return b;
}

// One second holding exactly 50 periods of the firing note (441 samples at 22050 Hz) and three
// periods of the idle's lope, so the loop has no seam; the combustion noise is crossfaded.
Buffer EngineLoop() {
  constexpr float kFiring = 50;  // Hz at pitch 1
  constexpr float kLope = 3;     // Hz
  const std::size_t length = Samples(1.0f);
  Buffer tone(2 * length);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const float t = TimeOf(i);
    float s = 0;
    for (int h = 1; h <= 16; ++h) {
      const float weight = (h == 2 ? 1.4f : 1.0f) / float(h);  // a four-cylinder fires twice a turn
      s += weight * std::sin(kTwoPi * kFiring * float(h) * t + float(h * h) * 0.7f);
    }
    tone[i] = s * (1.0f + 0.15f * std::sin(kTwoPi * kLope * t));
  }
  // Filtered over two periods of the loop and the second kept: the filter has settled.
  synth::Biquad body = synth::Biquad::LowPass(1100, 0.9f, kRate);
  for (float& s : tone) s = body.Process(s);
  Buffer b(tone.begin() + std::ptrdiff_t(length), tone.end());

  synth::Noise noise(91);
  synth::Biquad rumble = synth::Biquad::BandPass(300, 0.8f, kRate);
  const std::size_t overlap = Samples(0.1f);
  Buffer combustion(length + overlap);
  for (std::size_t i = 0; i < combustion.size(); ++i) {
    const float phase = std::fmod(TimeOf(i) * kFiring, 1.0f);
    combustion[i] = rumble.Process(noise.Next()) * std::exp(-6.0f * phase);
  }
  synth::MakeSeamlessLoop(combustion, overlap);
  synth::MixInto(b, combustion, 0, 0.8f);
  for (float& s : b) s = std::tanh(0.8f * s);
  synth::Normalize(b, 0.5f);
  return b;
}

struct Recipe {
  std::string_view name;
  Buffer (*make)();
};
constexpr Recipe kRecipes[] = {
    {"btn_click", Click},         {"beep", Beep},         {"MC_sound", MissionComplete},
    {"MF_sound", MissionFailed},  {"Shutter", Shutter},   {"PistolShot", PistolShot},
    {"Horn", Horn},               {"SmallHit", SmallHit}, {"BigHit", BigHit},
    {"Explosion", Explosion},     {"BurningLoop", BurningLoop}, {"EngineLoop", EngineLoop},
    {"FootstepLeft", FootstepLeft}, {"FootstepRight", FootstepRight},
};

Buffer Synthesised(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (r.name == name) return r.make();
  return {};
}

bool IsRadioCall(std::string_view name) {
  return name == "HeavyFire" || name == "NeedTransport" || name == "transportIsInway" ||
         name == "persuitOfsuspect";
}

}  // namespace

std::span<const std::string_view> ClipNames() { return kNames; }

bool IsLoopClip(std::string_view name) { return name == "BurningLoop" || name == "EngineLoop"; }

float EnginePitch(float speed, float topSpeed) {
  if (!(topSpeed > 0)) return 0.6f;
  return 0.6f + 1.4f * std::clamp(std::fabs(speed) / topSpeed, 0.0f, 1.0f);
}

engine::ClipRef MakeClip(std::string_view name) { return MakeClip(name, DataFolder() / "sounds"); }

engine::ClipRef MakeClip(std::string_view name, const std::filesystem::path& soundFolder) {
  // Clips are immutable, so every scene built in this process can share one copy: a test suite
  // that builds the game scene hundreds of times synthesises each clip once.
  static std::mutex mutex;
  static std::map<std::string, engine::ClipRef, std::less<>> made;
  const std::string key = std::string(name) + '\n' + soundFolder.string();
  std::lock_guard lock(mutex);
  if (auto it = made.find(key); it != made.end()) return it->second;

  engine::ClipRef clip;
  if (IsRadioCall(name)) {
    clip = RadioCall(name, soundFolder);
  } else {
    Buffer samples = Synthesised(name);
    if (samples.empty()) {
      engine::log::Error("sounds: no clip named '" + std::string(name) + "'");
      return synth::MakeClip(std::string(name), kRate, Buffer(Samples(0.01f), 0.0f));
    }
    clip = synth::MakeClip(std::string(name), kRate, std::move(samples));
  }
  made.emplace(key, clip);
  return clip;
}

}  // namespace content
