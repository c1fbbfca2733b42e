// The WAV reader: what it accepts, what it refuses, and the files the game ships.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/wav.h"
#include "engine/core/log.h"

namespace engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, since numbers in a RIFF file are little-endian: 0x4000 goes out as 00 40.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so a shorter name has to be padded by the
// caller, as "fmt " is with its space.
void Tag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}

// The defaults describe 16-bit mono PCM, so Wav({}, data) is the plain case. The tests fill this
// by position (encoding, channels, rate, bits), so reordering the fields would silently change
// what they build.
struct Fmt {
  std::uint16_t encoding = 1, channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
};

// A WAV file with a format chunk, optional chunks before the data, and the data as given.
Bytes Wav(const Fmt& f, const Bytes& data, std::uint32_t declaredData = 0xFFFFFFFF,
          const Bytes& extraChunk = {}) {
  Bytes b;
  Tag(b, "RIFF");
  Put32(b, 0);  // readers must not trust it
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put32(b, 16);
  Put16(b, f.encoding);
  Put16(b, f.channels);
  Put32(b, f.rate);
  // Bytes per second, then bytes per frame. Both multiply before dividing, so 16-bit stereo gives
  // 2 * 16 / 8 = 4 bytes a frame, and the 4-bit case rounds down to 0.
  Put32(b, f.rate * f.channels * f.bits / 8);
  Put16(b, std::uint16_t(f.channels * f.bits / 8));
  Put16(b, f.bits);
  // Goes in raw: the caller supplies the chunk's own tag, size and any pad byte.
  b.insert(b.end(), extraChunk.begin(), extraChunk.end());
  Tag(b, "data");
  // 0xFFFFFFFF stands for "declare the real size". Any other value is written as it is, even when
  // it disagrees with the bytes that follow.
  Put32(b, declaredData == 0xFFFFFFFF ? std::uint32_t(data.size()) : declaredData);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Pcm16(std::initializer_list<int> samples) {
  Bytes b;
  // The step through int16_t keeps the two's complement bits: -16384 becomes 0xC000, stored as 00
  // C0.
  for (int s : samples) Put16(b, std::uint16_t(std::int16_t(s)));
  return b;
}

TEST(Wav, WhatIsEncodedDecodesToTheSameSamples) {
  AudioClip clip{"tone", 22050, {}};
  for (int i = 0; i < 500; ++i) clip.samples.push_back(0.8f * std::sin(float(i) * 0.05f));
  clip.samples.push_back(3.0f);  // clipped to full scale, not wrapped round
  std::string error;
  ClipRef back = DecodeWav("tone", EncodeWav16(clip), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->sampleRate, 22050);
  ASSERT_EQ(back->samples.size(), clip.samples.size());
  // Stops before the last sample, which was out of range and cannot come back unchanged. The
  // tolerance is about two 16-bit steps of 1/32768.
  for (std::size_t i = 0; i + 1 < clip.samples.size(); ++i) ASSERT_NEAR(back->samples[i], clip.samples[i], 1.0f / 16000);
  EXPECT_NEAR(back->samples.back(), 1.0f, 1e-3f);
}

TEST(Wav, ReadsTheCommonLayouts) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<float> samples;
  };
  Bytes list;
  Tag(list, "LIST");
  Put32(list, 3);  // odd size: a pad byte follows
  // Four bytes for a declared three. A reader that went on by the declared size alone would look
  // for the next tag one byte early and miss "data".
  list.insert(list.end(), {'a', 'b', 'c', 0});
  Bytes floats;
  for (float f : {0.5f, -0.25f}) {
    std::uint32_t bits;
    // Copies the float's bit pattern rather than converting its value: 0.5f is written as
    // 0x3F000000.
    std::memcpy(&bits, &f, 4);
    Put32(floats, bits);
  }
  // Full scale is half the range of the sample size: 16384 / 32768 = 0.5, (192 - 128) / 128 = 0.5
  // for unsigned bytes, and 0x400000 / 0x800000 = 0.5 for 24 bits. Stereo is averaged per frame,
  // so 0.5 and 0 give 0.25.
  const Case cases[] = {
      {"16-bit mono", Wav({}, Pcm16({16384, -16384})), {0.5f, -0.5f}},
      {"stereo is mixed down", Wav({1, 2, 22050, 16}, Pcm16({16384, 0, -32768, -32768})), {0.25f, -1}},
      {"8-bit is unsigned", Wav({1, 1, 8000, 8}, {192, 64, 128}), {0.5f, -0.5f, 0}},
      {"24-bit", Wav({1, 1, 48000, 24}, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), {0.5f, -0.5f}},
      {"32-bit float", Wav({3, 1, 44100, 32}, floats), {0.5f, -0.25f}},
      {"a chunk before the data, padded", Wav({}, Pcm16({16384}), 0xFFFFFFFF, list), {0.5f}},
      {"data size larger than the file", Wav({}, Pcm16({16384, 16384}), 1000), {0.5f, 0.5f}},
      {"a half frame at the end is dropped", Wav({}, {0x00, 0x40, 0x00}), {0.5f}},
  };
  for (const Case& c : cases) {
    std::string error;
    ClipRef clip = DecodeWav("x", c.file, &error);
    ASSERT_TRUE(clip) << c.what << ": " << error;
    ASSERT_EQ(clip->samples.size(), c.samples.size()) << c.what;
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(clip->samples[i], c.samples[i], 1e-3f) << c.what;
  }
}

TEST(Wav, RefusesWhatItCannotReadWithAReason) {
  Bytes noData = Wav({}, {});
  // Leaves 36 bytes: the 12-byte RIFF header and the 24-byte format chunk, both whole.
  noData.resize(noData.size() - 8);  // cut the data chunk header off
  Bytes fmtRunsOver = Wav({}, Pcm16({1}));
  // Byte 16 is the low byte of that size, after the 12-byte header and the "fmt " tag. It turns 16
  // into 255 in a file of 46 bytes.
  fmtRunsOver[16] = 0xFF;  // the format chunk's size
  Bytes dataFirst;
  Tag(dataFirst, "RIFF");
  Put32(dataFirst, 0);
  Tag(dataFirst, "WAVE");
  Tag(dataFirst, "data");
  Put32(dataFirst, 2);
  Put16(dataFirst, 0);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", Bytes(64, 'x')},
      {"no data chunk", noData},
      {"data before format", dataFirst},
      {"format chunk past the end", fmtRunsOver},
      {"compressed", Wav({2, 1, 22050, 4}, {1, 2})},
      {"12-bit", Wav({1, 1, 22050, 12}, {1, 2})},
      {"no channels", Wav({1, 0, 22050, 16}, {1, 2})},
      {"no sample rate", Wav({1, 1, 0, 16}, {1, 2})},
      {"too large", Bytes(kMaxWavBytes + 1, 0)},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a reason left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(DecodeWav("x", c.file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Wav, AMissingFileIsQuietAndABrokenOneIsLogged) {
  log::SetStderrEnabled(false);
  CaptureLog log;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("wav_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(LoadWav(dir / "missing.wav", "missing"));
  EXPECT_TRUE(log.Lines().empty());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadWav opens the file.
  std::ofstream(dir / "broken.wav") << "RIFF, but not really";
  EXPECT_FALSE(LoadWav(dir / "broken.wav", "broken"));
  // The log was still empty after the missing file, so this one line belongs to the broken one.
  EXPECT_EQ(log.Lines().size(), 1u);
  std::filesystem::remove_all(dir);
  log::SetStderrEnabled(true);
}

TEST(Wav, TheShippedRadioCallsAreSmallSpokenClips) {
  const auto folder = std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "data" / "sounds";
  for (const char* name : {"HeavyFire", "NeedTransport", "transportIsInway", "persuitOfsuspect"}) {
    const auto file = folder / (std::string(name) + ".wav");
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " (tools/make_sounds.sh makes it)";
    // At 22050 Hz, 16-bit mono takes 44100 bytes a second, so 64 KiB holds just under 1.5 seconds
    // of it.
    EXPECT_LT(std::filesystem::file_size(file), 64u * 1024) << name;
    ClipRef clip = LoadWav(file, name);
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->sampleRate, 22050) << name;
    EXPECT_GT(clip->Length(), 0.5f) << name;
    EXPECT_LT(clip->Length(), 2.0f) << name;
  }
}

}  // namespace
}  // namespace engine::testing
