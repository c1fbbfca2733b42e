// A clip file from the repository or a user's folder: any bytes read as WAV.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  (void)engine::DecodeWav("fuzz", std::span<const std::uint8_t>(data, size), &error);
  return 0;
}
