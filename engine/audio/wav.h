// WAV files for clips: PCM of 8, 16, 24 or 32 bits or 32-bit float, any number of channels
// (mixed down to mono). Files come from the repository or a user's folder, so every size
// and offset in them is checked; bad data is answered with null and a reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine {

// Larger files are refused: clips are short sounds, and a huge file is more likely a mistake.
constexpr std::size_t kMaxWavBytes = 16u << 20;

// null with *error set when the bytes are not a WAV file this reader understands.
ClipRef DecodeWav(std::string name, std::span<const std::uint8_t> bytes, std::string* error);
// null when the file is missing (nothing logged: callers may have a fallback) and, with a
// log line, when it cannot be read or decoded.
ClipRef LoadWav(const std::filesystem::path& file, std::string name);
// 16-bit mono PCM at the clip's rate; samples outside -1..1 are clipped.
std::vector<std::uint8_t> EncodeWav16(const AudioClip& clip);

}  // namespace engine
