/*
 * Converts between WAV bytes and mono float clips. LoadWav reads a whole file and hands it to
 * DecodeWav, which walks the chunks, has ParseFormat check the format and then averages the
 * channels of each frame through SampleAt. ParseFormat must have accepted a format before SampleAt
 * or the frame arithmetic uses it, as both rely on its limits. EncodeWav16 goes the other way and
 * writes a plain 44-byte header followed by the samples.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Also keeps the rate well inside int, which is what AudioClip stores.
constexpr std::uint32_t kMaxSampleRate = 384000;
constexpr std::uint16_t kMaxChannels = 16;

// Assembles the value byte by byte, lowest first as WAV stores it, so neither the machine's byte
// order nor the alignment of p matters. The caller must make sure that four bytes are there.
std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

struct Format {
  std::uint16_t encoding = 0;  // kFormatPcm or kFormatFloat once resolved
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
};

// Reads the "fmt " chunk; a false answer leaves *error saying why.
bool ParseFormat(std::span<const std::uint8_t> chunk, Format* format, std::string* error) {
  if (chunk.size() < 16) {
    *error = "format chunk too short";
    return false;
  }
  format->encoding = Read16(&chunk[0]);
  format->channels = Read16(&chunk[2]);
  format->sampleRate = Read32(&chunk[4]);
  format->bitsPerSample = Read16(&chunk[14]);
  if (format->encoding == kFormatExtensible) {
    // The real encoding is the first two bytes of the sub-format GUID.
    if (chunk.size() < 26) {
      *error = "extensible format chunk too short";
      return false;
    }
    format->encoding = Read16(&chunk[24]);
  }
  const auto bits = format->bitsPerSample;
  // Only whole-byte sizes pass, so bitsPerSample / 8 is exact and at least 1, and SampleAt knows
  // every size it can meet.
  const bool pcm = format->encoding == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floats = format->encoding == kFormatFloat && bits == 32;
  if (!pcm && !floats) {
    *error = "unsupported encoding " + std::to_string(format->encoding) + " with " +
             std::to_string(bits) + " bits per sample";
    return false;
  }
  // A channel count of zero would make the frame size zero, and DecodeWav divides by it.
  if (format->channels == 0 || format->channels > kMaxChannels) {
    *error = "unsupported channel count " + std::to_string(format->channels);
    return false;
  }
  if (format->sampleRate == 0 || format->sampleRate > kMaxSampleRate) {
    *error = "unsupported sample rate " + std::to_string(format->sampleRate);
    return false;
  }
  return true;
}

float SampleAt(const std::uint8_t* p, const Format& f) {
  switch (f.bitsPerSample) {
    case 8: return (float(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return float(std::int16_t(Read16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word and are shifted back down, which copies the
      // sign bit into the upper byte. FF FF FF becomes -1, not 16777215.
      std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                    std::uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    default: {
      if (f.encoding == kFormatFloat) {
        float v;
        std::uint32_t bits = Read32(p);
        std::memcpy(&v, &bits, sizeof v);
        // NaN or infinity becomes silence, since a single one would spoil the sum over the
        // channels.
        return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      }
      return float(double(std::int32_t(Read32(p))) / 2147483648.0);
    }
  }
}

}  // namespace

ClipRef DecodeWav(std::string name, std::span<const std::uint8_t> bytes, std::string* error) {
  std::string why;
  auto fail = [&](std::string text) -> ClipRef {
    if (error) *error = std::move(text);
    return nullptr;
  };
  // why is filled by ParseFormat, while fail copies a reason to the caller only when error is not
  // null.
  if (bytes.size() > kMaxWavBytes) return fail("file larger than " + std::to_string(kMaxWavBytes) + " bytes");
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");

  std::optional<Format> format;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t at = 12;
  // At least 8 bytes must remain for a chunk's id and size. After that, left is what the chunk can
  // really occupy, and each declared size is compared with it before use.
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* header = bytes.data() + at;
    const std::size_t declared = Read32(header + 4);
    at += 8;
    const std::size_t left = bytes.size() - at;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      // Unlike sample data, a format chunk that is cut short is refused, because its fields could
      // not be relied on.
      if (declared > left) return fail("format chunk runs past the end of the file");
      Format f;
      if (!ParseFormat(bytes.subspan(at, declared), &f, &why)) return fail(why);
      format = f;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!format) return fail("data chunk before the format chunk");
      // Writers that stream often leave the size unset or too large: take what is there.
      data = bytes.subspan(at, std::min(declared, left));
      // Kept apart from data.empty(): a data chunk of no bytes is valid and gives a clip without
      // samples, whereas a file with no data chunk is an error.
      haveData = true;
      // Chunks behind the sample data are never looked at.
      break;
    }
    // The next header would lie beyond the end. The checks after the loop then report which chunk
    // was not found.
    if (declared > left) break;
    at += declared + (declared & 1);  // chunks are padded to an even size
  }
  if (!format) return fail("no format chunk");
  if (!haveData) return fail("no data chunk");

  const std::size_t frameBytes = std::size_t(format->channels) * (format->bitsPerSample / 8);
  // Rounds down, so an incomplete last frame is dropped: 16-bit stereo has frames of 4 bytes, and
  // 10 bytes of data give 2 frames.
  const std::size_t frames = data.size() / frameBytes;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = int(format->sampleRate);
  clip->samples.resize(frames);
  const std::size_t sampleBytes = format->bitsPerSample / 8;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = data.data() + i * frameBytes;
    float sum = 0;
    for (std::size_t c = 0; c < format->channels; ++c) sum += SampleAt(frame + c * sampleBytes, *format);
    // The average rather than the sum, so the mix stays within -1..1 however many channels there
    // are.
    clip->samples[i] = sum / float(format->channels);
  }
  return clip;
}

ClipRef LoadWav(const std::filesystem::path& file, std::string name) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  const auto size = std::filesystem::file_size(file, ec);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > kMaxWavBytes) {
    log::Error("audio: cannot use " + file.string() + ": " +
               (ec ? ec.message() : "larger than " + std::to_string(kMaxWavBytes) + " bytes"));
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // Reading fewer bytes than file_size reported also counts as a failure, for instance when the
  // file shrank in between. An empty file gets through here and is turned down by DecodeWav.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    log::Error("audio: cannot read " + file.string());
    return nullptr;
  }
  std::string why;
  ClipRef clip = DecodeWav(std::move(name), bytes, &why);
  if (!clip) log::Error("audio: " + file.string() + ": " + why);
  return clip;
}

std::vector<std::uint8_t> EncodeWav16(const AudioClip& clip) {
  const std::uint32_t dataBytes = std::uint32_t(clip.samples.size() * 2);
  // A rate of zero would produce a file that DecodeWav refuses.
  const std::uint32_t rate = std::uint32_t(std::max(clip.sampleRate, 1));
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8 bytes: 100 samples are 200 bytes of data, so 236 is written
  // and the file is 244 bytes long.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate * 2);  // bytes per second
  Put16(out, 2);         // bytes per frame
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (float s : clip.samples) {
    const float clipped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps +1 inside 16 bits, where 32768 would not fit. SampleAt divides by
    // 32768, so a full-scale sample comes back very slightly smaller.
    Put16(out, std::uint16_t(std::int16_t(std::lround(clipped * 32767.0f))));
  }
  return out;
}

}  // namespace engine
