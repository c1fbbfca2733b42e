// The game's clips: each is a real sound at a sane level, the loops have no seam, the radio
// calls are spoken when their files are there and still radio chatter when not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "content/sounds.h"
#include "engine/core/log.h"

namespace content {
namespace {

float Peak(const engine::AudioClip& clip) {
  float peak = 0;
  for (float s : clip.samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

float Rms(const engine::AudioClip& clip, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += double(clip.samples[i]) * clip.samples[i];
  return float(std::sqrt(sum / double(count)));
}

std::filesystem::path ShippedSounds() { return std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "data" / "sounds"; }

TEST(GameClips, EveryClipIsAnAudibleSoundWithoutClipping) {
  for (std::string_view name : ClipNames()) {
    engine::ClipRef clip = MakeClip(name, ShippedSounds());
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->name, name);
    EXPECT_TRUE(std::all_of(clip->samples.begin(), clip->samples.end(), [](float s) { return std::isfinite(s); }))
        << name;
    EXPECT_GT(Peak(*clip), 0.3f) << name;
    EXPECT_LE(Peak(*clip), 1.0f) << name;
    EXPECT_GT(clip->Length(), 0.01f) << name;
    EXPECT_LT(clip->Length(), 3.0f) << name;
    if (!IsLoopClip(name)) {
      // One-shots end in silence: no click when the sound stops.
      EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << name;
    }
  }
}

TEST(GameClips, LoopsJoinWithoutAJump) {
  for (std::string_view name : {"BurningLoop", "EngineLoop"}) {
    engine::ClipRef clip = MakeClip(name);
    ASSERT_TRUE(IsLoopClip(name));
    // The step across the seam is no larger than the steps inside the clip.
    float largest = 0;
    for (std::size_t i = 1; i < clip->samples.size(); ++i)
      largest = std::max(largest, std::fabs(clip->samples[i] - clip->samples[i - 1]));
    EXPECT_LE(std::fabs(clip->samples.front() - clip->samples.back()), largest) << name;
    // And the level does not dip or swell where the crossfade is.
    const std::size_t window = std::size_t(clip->sampleRate) / 20;
    const float start = Rms(*clip, 0, window);
    const float middle = Rms(*clip, clip->samples.size() / 2, window);
    EXPECT_NEAR(start / middle, 1.0f, 0.5f) << name;
  }
}

TEST(GameClips, RadioCallsAreSpokenFromTheirFilesOrChatterWithout) {
  engine::log::SetStderrEnabled(false);
  for (const char* name : {"HeavyFire", "NeedTransport", "transportIsInway", "persuitOfsuspect"}) {
    engine::ClipRef spoken = MakeClip(name, ShippedSounds());
    engine::ClipRef fallback = MakeClip(name, "/nonexistent/sounds");
    ASSERT_TRUE(spoken && fallback) << name;
    EXPECT_NE(spoken->samples, fallback->samples) << name << ": the file was not used";
    EXPECT_GT(Peak(*fallback), 0.3f) << name;
  }
  engine::log::SetStderrEnabled(true);
}

TEST(GameClips, AnUnknownNameIsAShortSilenceAndALogLine) {
  engine::log::SetStderrEnabled(false);
  engine::CaptureLog log;
  engine::ClipRef clip = MakeClip("NoSuchSound");
  ASSERT_TRUE(clip);
  EXPECT_EQ(Peak(*clip), 0.0f);
  EXPECT_LE(clip->Length(), 0.05f);
  EXPECT_EQ(log.Lines().size(), 1u);
  engine::log::SetStderrEnabled(true);
}

TEST(GameClips, EnginePitchRisesWithSpeedAndStaysInRange) {
  const struct {
    float speed, top, pitch;
  } cases[] = {{0, 50, 0.6f}, {25, 50, 1.3f}, {50, 50, 2.0f}, {80, 50, 2.0f}, {-25, 50, 1.3f}, {10, 0, 0.6f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(EnginePitch(c.speed, c.top), c.pitch) << c.speed << " of " << c.top;
}

}  // namespace
}  // namespace content
