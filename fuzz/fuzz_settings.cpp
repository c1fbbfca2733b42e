// The settings store opening a damaged database: the bytes are written as settings.db (and,
// when they hold a 0xFF 0xFF 0xFF 0xFF, the rest as its write-ahead log) in a fresh folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/settings/settings_store.h"

namespace {

void Write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::log::SetStderrEnabled(false), true);
  (void)quiet;
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("citydrive-fuzz-settings-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(std::string_view("\xff\xff\xff\xff", 4));
  Write(folder / "settings.db", bytes.substr(0, split));
  if (split != std::string_view::npos) Write(folder / "settings.db-wal", bytes.substr(split + 4));
  {
    auto store = engine::SettingsStore::Open({.file = folder / "settings.db", .flushDelay = {}});
    store->SetInt("Doller", 5);
    store->Flush();
    if (store->GetInt("Doller") != 5) __builtin_trap();
  }
  std::filesystem::remove_all(folder);
  return 0;
}
