// The OpenAL backend, heard through a loopback device: the test mixes the output into memory
// and measures it (level per channel, pitch by zero crossings), so no sound card is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/sound/openal_backend.h"

namespace engine::testing {
namespace {

// Output rate of the loopback device, also used to turn sample counts back into seconds.
constexpr int kRate = 44100;

// A tone with peak 0.5. At 441 Hz one second holds 441 whole cycles, so the looped clip joins
// without a jump that would disturb the measurements.
ClipRef Sine(float hz, float seconds, std::string name = "sine") {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->samples.resize(std::size_t(seconds * float(clip->sampleRate)));
  for (std::size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = 0.5f * std::sin(6.2831853f * hz * float(i) / float(clip->sampleRate));
  return clip;
}

// One recording split into its two channels, with the measurements the tests compare.
struct Heard {
  std::vector<float> left, right;
  static float Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0 : float(std::sqrt(sum / double(s.size())));
  }
  float Left() const { return Rms(left); }
  float Right() const { return Rms(right); }
  // Averages the power of the channels, not their levels, which gives the RMS over all samples:
  // 0.3 and 0.4 give the root of 0.125, about 0.354.
  float Both() const { return std::sqrt(0.5f * (Left() * Left() + Right() * Right())); }
  // A sine changes sign twice per cycle, so frequency is half the crossings divided by the
  // duration. For 441 Hz over 0.3 seconds, about 264 crossings / 2 / 0.3 gives 440. Only the left
  // channel is used, so the tone must be audible there.
  float Frequency() const {
    int crossings = 0;
    for (std::size_t i = 1; i < left.size(); ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
    return float(crossings) / 2 / (float(left.size()) / kRate);
  }
};

// Gives each test a fresh device with eight sources. Its clock moves only when Render mixes
// output, so sounds advance by exactly the time asked for, however long the test itself takes.
class OpenAlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    device = OpenAlBackend::CreateLoopback(kRate, 8);
    // Skipping here keeps the test body from running with a null device; TearDown still runs and
    // turns stderr logging back on.
    if (!device) GTEST_SKIP() << "OpenAL cannot make a loopback device here";
  }
  void TearDown() override { log::SetStderrEnabled(true); }

  // Mixes `seconds` of output; what plays in the first `settle` seconds is not measured (a new
  // source fades in over the first few milliseconds to avoid a click).
  Heard Listen(float seconds, float settle = 0.05f) {
    Render(settle);
    Heard heard;
    // Two floats per frame, left then right, while the device counts frames: 0.2 seconds is 17640
    // floats but 8820 frames.
    std::vector<float> buffer(std::size_t(seconds * kRate) * 2);
    device->Render(buffer.data(), int(buffer.size() / 2));
    for (std::size_t i = 0; i < buffer.size(); i += 2) {
      heard.left.push_back(buffer[i]);
      heard.right.push_back(buffer[i + 1]);
    }
    return heard;
  }
  void Render(float seconds) {
    // The extra two floats ask for at least one frame even when `seconds` is 0.
    std::vector<float> buffer(std::size_t(seconds * kRate) * 2 + 2);
    device->Render(buffer.data(), int(buffer.size() / 2));
  }

  std::unique_ptr<OpenAlBackend> device;
};

TEST_F(OpenAlTest, GainAndTheGlobalVolumeScaleWhatIsHeard) {
  ClipRef tone = Sine(441, 1);
  VoiceId reference = device->StartVoice(tone, {}, true);
  // The absolute level depends on the mixer, so later levels are compared as ratios to this full
  // one.
  const float full = Listen(0.2f).Both();
  device->StopVoice(reference);
  ASSERT_GT(full, 0.05f);

  struct Case {
    float gain, volume, heard;
  };
  // Gain and global volume multiply: 0.5 * 0.5 must be heard as 0.25.
  for (Case c : {Case{0.5f, 1, 0.5f}, Case{1, 0.5f, 0.5f}, Case{0.5f, 0.5f, 0.25f}, Case{0, 1, 0}}) {
    device->SetGlobalVolume(c.volume);
    SoundParams sound;
    sound.gain = c.gain;
    VoiceId voice = device->StartVoice(tone, sound, true);
    EXPECT_NEAR(Listen(0.2f).Both() / full, c.heard, 0.03f) << "gain " << c.gain << ", volume " << c.volume;
    device->StopVoice(voice);
  }
}

TEST_F(OpenAlTest, PitchChangesTheRate) {
  ClipRef tone = Sine(441, 1);
  for (float pitch : {0.5f, 1.0f, 2.0f}) {
    SoundParams sound;
    sound.pitch = pitch;
    VoiceId voice = device->StartVoice(tone, sound, true);
    // Expected are 220.5, 441 and 882 Hz, within 3 percent. One crossing more or less over 0.3
    // seconds shifts the result by about 1.7 Hz, well inside that.
    EXPECT_NEAR(Listen(0.3f).Frequency(), 441 * pitch, 441 * pitch * 0.03f) << "pitch " << pitch;
    device->StopVoice(voice);
  }
}

// Engine frame: X right, Y up, Z forward. A wrong conversion to OpenAL's frame swaps sides
// as soon as the listener turns.
TEST_F(OpenAlTest, ASoundOnTheListenersRightIsLouderOnTheRight) {
  enum Side { Left, Right };
  struct Case {
    Vec3 listener, forward, source;
    Side louder;
  };
  // To the right of a forward (x, z) lies (z, -x): facing (1, 1) it is (1, -1), so a source at (5,
  // -5) is directly to the right. The case at x = 100 shows that the side depends on the offset
  // from the listener, since 95 is positive but on the left.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {5, 0, 0}, Right},
      {{0, 0, 0}, {0, 0, 1}, {-5, 0, 0}, Left},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, -5}, Right},  // facing +X, right is -Z
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 5}, Left},
      {{0, 0, 0}, {0, 0, -1}, {5, 0, 0}, Left},  // turned round
      {{100, 0, 50}, {0, 0, 1}, {95, 0, 50}, Left},
      {{0, 0, 0}, {1, 0, 1}, {5, 0, -5}, Right},  // yaw 45 degrees
  };
  ClipRef tone = Sine(441, 1);
  for (const Case& c : cases) {
    device->SetListener(c.listener, c.forward, Vec3Up());
    SoundParams sound;
    sound.spatial = true;
    sound.position = c.source;
    VoiceId voice = device->StartVoice(tone, sound, true);
    Heard heard = Listen(0.1f);
    const float louder = c.louder == Right ? heard.Right() : heard.Left();
    const float other = c.louder == Right ? heard.Left() : heard.Right();
    // The factor asks for a clear lead, so small differences between the channels cannot pass as a
    // direction.
    EXPECT_GT(louder, 1.5f * other) << "source (" << c.source.x << ", " << c.source.z
                                    << "), listener facing (" << c.forward.x << ", " << c.forward.z << ")";
    device->StopVoice(voice);
  }
}

TEST_F(OpenAlTest, SpatialSoundsFallOffWithDistanceAndOthersDoNot) {
  ClipRef tone = Sine(441, 1);
  // Plays the tone straight ahead at the given distance and returns its level; the voice is
  // stopped so that the next measurement hears only its own.
  auto level = [&](float distance, bool spatial) {
    SoundParams sound;
    sound.spatial = spatial;
    sound.position = {0, 0, distance};
    sound.minDistance = 2;
    sound.maxDistance = 10;
    VoiceId voice = device->StartVoice(tone, sound, true);
    const float heard = Listen(0.15f).Both();
    device->StopVoice(voice);
    return heard;
  };
  const float near = level(2, true);
  struct Case {
    float distance;
    bool spatial;
    float heard;  // against the level at the minimum distance
  };
  // The level is minDistance / distance with the distance held between 2 and 10: 2 / 4 = 0.5 and 2
  // / 8 = 0.25, while 20 counts as 10 and gives 0.2, and 1 counts as 2 and gives 1.
  for (Case c : {Case{1, true, 1}, Case{4, true, 0.5f}, Case{8, true, 0.25f}, Case{20, true, 0.2f},
                 Case{50, false, 1}}) {
    EXPECT_NEAR(level(c.distance, c.spatial) / near, c.heard, 0.03f)
        << "at " << c.distance << (c.spatial ? "" : " (not spatial)");
  }
}

TEST_F(OpenAlTest, AVoiceFollowsUpdatesLoopsUntilStoppedAndAnEndedOneIgnoresCalls) {
  ClipRef shortTone = Sine(441, 0.1f);
  VoiceId loop = device->StartVoice(shortTone, {}, true);
  const float full = Listen(0.3f).Both();
  EXPECT_GT(full, 0.05f) << "still sounding three times past the clip's end";
  SoundParams quieter;
  quieter.gain = 0.5f;
  device->UpdateVoice(loop, quieter);
  EXPECT_NEAR(Listen(0.2f).Both() / full, 0.5f, 0.03f);
  device->StopVoice(loop);
  EXPECT_FALSE(device->VoicePlaying(loop));
  EXPECT_LT(Listen(0.1f).Both(), 1e-4f);

  VoiceId once = device->StartVoice(shortTone, {}, false);
  EXPECT_TRUE(device->VoicePlaying(once));
  // Twice the clip's length, so the sound has ended by itself and its source can be taken again.
  Render(0.2f);
  EXPECT_FALSE(device->VoicePlaying(once));
  // Its source goes to the next sound; the old id must not reach it.
  VoiceId next = device->StartVoice(Sine(441, 1), {}, true);
  SoundParams silent;
  silent.gain = 0;
  device->UpdateVoice(once, silent);
  device->StopVoice(once);
  // Both checks are needed: this one notices a stop that reached the wrong voice, the level below
  // notices the gain of 0.
  EXPECT_TRUE(device->VoicePlaying(next));
  EXPECT_GT(Listen(0.1f).Both(), 0.05f);
}

TEST_F(OpenAlTest, OneShotsTakeOverOldOneShotsButNeverAVoice) {
  ClipRef tone = Sine(441, 2);
  VoiceId engineLoop = device->StartVoice(tone, {}, true);
  for (int i = 0; i < 20; ++i) device->PlayOneShot(tone, {});
  // The loop keeps one of the eight sources, so the 20 one-shots share the other seven. Nothing is
  // rendered here, so none of them ends by itself.
  EXPECT_EQ(device->BusySources(), 8);
  EXPECT_TRUE(device->VoicePlaying(engineLoop));

  std::vector<VoiceId> voices;
  // Seven new voices push out the seven one-shots; with the loop, all eight sources then hold
  // voices and StartVoice has to answer 0.
  for (int i = 0; i < 7; ++i) voices.push_back(device->StartVoice(tone, {}, true));
  for (VoiceId v : voices) EXPECT_NE(v, 0u);
  EXPECT_EQ(device->StartVoice(tone, {}, true), 0u) << "every source holds a voice";
  device->PlayOneShot(tone, {});  // nowhere to go: dropped
  EXPECT_TRUE(device->VoicePlaying(engineLoop));
}

TEST_F(OpenAlTest, AClipIsUploadedOnceAndFreedWhenNobodyHoldsIt) {
  ClipRef click = Sine(2000, 0.05f, "click");
  for (int i = 0; i < 5; ++i) device->PlayOneShot(click, {});
  EXPECT_EQ(device->CachedClips(), 1u);
  // The test gives up its own reference, leaving the clip to the sources that play it.
  click.reset();
  EXPECT_EQ(device->CachedClips(), 1u) << "still playing";
  // Mixing past the 0.05 second clip lets all five shots finish, after which the cached copy must
  // go too.
  Render(0.2f);
  EXPECT_EQ(device->CachedClips(), 0u);

  // A clip only lent for the call (the system copies it) plays all the same.
  AudioSystem audio;
  audio.SetBackend(device.get());
  AudioClip local = *Sine(441, 0.5f, "local");
  audio.PlayOneShot(local, 1, 1, 1, Vec3Zero(), 0);
  EXPECT_GT(Listen(0.1f).Both(), 0.05f);
  audio.SetBackend(nullptr);
}

TEST_F(OpenAlTest, AnEmittersPitchReachesTheDeviceInTheNextFrame) {
  AudioSystem audio;
  audio.SetBackend(device.get());
  {
    // The scene has its own block so that it is destroyed while the audio system still has its
    // backend; only then can its teardown stop the voice on the device.
    Scene scene(Services{nullptr, nullptr, &audio, nullptr, nullptr, nullptr});
    AudioSource& engineSound = scene.CreateObject("Car").AddComponent<AudioSource>();
    engineSound.clip = Sine(200, 1, "EngineLoop");
    engineSound.loop = true;
    scene.RunFrame(1.0f / 60);
    engineSound.Play();
    EXPECT_NEAR(Listen(0.3f).Frequency(), 200, 6);
    engineSound.pitch = 1.5f;
    // Setting the pitch only changes the component's field; the frame carries it to the voice,
    // giving 200 * 1.5 = 300 Hz.
    scene.RunFrame(1.0f / 60);
    EXPECT_NEAR(Listen(0.3f).Frequency(), 300, 9);
  }
  EXPECT_EQ(device->BusySources(), 0) << "the scene's teardown stopped the loop";
  audio.SetBackend(nullptr);
}

TEST(OpenAlDevice, AskedForSilenceThereIsNoBackendAndOneInfoLine) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards `before`
  // serves only to tell whether the variable was set.
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  log::SetStderrEnabled(false);
  CaptureLog log;
  EXPECT_EQ(OpenAlBackend::Create(), nullptr);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  log::SetStderrEnabled(true);
  // An unset variable is removed again rather than set to an empty string, as later code could
  // treat the two differently.
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace engine::testing
